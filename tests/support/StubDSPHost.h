// A stand-in for the product's DSP host, for the programs that run the editor on the processor's
// default constructor (the editor window, MIDI learn, end-to-end and lifecycle tests) without
// linking the signal chain. It passes the main input through unchanged and publishes the product's
// five meters as the chain does, in the chain's records: the input and the output block, the key
// (the main input: no sidechain is listened to), a gain reduction that follows the input's peak,
// and the digital reference record. The editor's displays therefore move with the audio as they do
// in the plug-in. It has no latency and never switches its DSP object (HQ Mode changes nothing).
//
// StubDSPHost.cpp also defines RivetAudioProcessor's default constructor with it, in place of
// plugin/RivetPublicDSPHost.cpp: a program links the object library `halden_stub_dsp_host` or
// `halden_dsp_host`, never both.
//
// Threads: as RivetDSPHost; the meter pushes run on the audio thread and allocate nothing.
#pragma once

#include "framework/processor/RivetDSPHost.h"

#include <memory>

/// The factory the default constructor passes (a configuration without a rate is taken as it is).
std::shared_ptr<RivetDSPHost> makeStubDSPHost(const TNWAbstractDSP::HostConfig& config, bool hqOn);
