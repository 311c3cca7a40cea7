// Channel count of each channel-layout index (-1 none of the known sets, 0 mono, 1 stereo ...
// 24 9.1.6). Index -1 counts -1 channels, so a pair with an unknown layout never wins the choice
// of default bus layouts against a pair of known ones.
//
// Threads: built on first use (and at load), never changed; any thread.
#pragma once

#include "product/data/RivetCheckedTables.h"

/// 26 entries, layout index -1 to 24; `at(i)` throws std::out_of_range "map::at:  key not found"
/// for any other index.
const RivetCheckedMap<int, int>& layoutChannelCounts();
