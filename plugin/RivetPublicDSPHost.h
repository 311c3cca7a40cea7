// The plug-in's DSP host: the product's TNWPublicDSP behind the processor's narrow interface. The
// plug-in's entry point passes makePublicDSPHost to every processor it makes, as do the programs
// that run the processor on the real signal chain (the real-host tests, the benchmarks). Kept beside
// the plug-in, so that the processor library never links the signal chain.
//
// Threads: as RivetDSPHost.
#pragma once

#include "framework/processor/RivetDSPHost.h"

#include <memory>

/// Builds the product's DSP host for a configuration and the HQ flag; throws for a rate the
/// signal chain refuses.
std::shared_ptr<RivetDSPHost> makePublicDSPHost(const TNWAbstractDSP::HostConfig& config, bool hqOn);
