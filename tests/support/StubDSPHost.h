// A stand-in for the product's DSP host, for the programs that run the editor on a processor
// (the editor window, MIDI learn, end-to-end and lifecycle tests) without linking the signal
// chain: they make it with `RivetAudioProcessor processor{makeStubDSPHost};`. It passes the main
// input through unchanged and publishes the product's five meters as the chain does, in the
// chain's records: the input and the output block, the key (the main input: no sidechain is
// listened to), a gain reduction that follows the input's peak, and the digital reference record. The editor's displays therefore move with the audio as they do
// in the plug-in. It has no latency and never switches its DSP object (HQ Mode changes nothing).
//
// Threads: as RivetDSPHost; the meter pushes run on the audio thread and allocate nothing.
#pragma once

#include "framework/processor/RivetDSPHost.h"

#include <memory>

/// The factory (a configuration without a rate is taken as it is).
std::shared_ptr<RivetDSPHost> makeStubDSPHost(const TNWAbstractDSP::HostConfig& config, bool hqOn);
