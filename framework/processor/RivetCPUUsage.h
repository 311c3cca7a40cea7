// The running mean of a load record: one step per measured pass, shared by the audio thread's
// processing load and the editor's render-thread load, so the two averages cannot drift apart.
//
// Threads: the measuring thread only (it owns every field but `enabled` and `load`).
#pragma once

#include "framework/processor/RivetAudioProcessor.h"

/// Adds one load `x` (percent) to `usage`'s mean with Welford's update and publishes the mean in
/// `load`; the first sample after a restart (count 0) starts the mean afresh. Never allocates.
void addUsageSample(RivetAudioProcessor::CPUUsage& usage, double x) noexcept;
