/*
 * Maps a channel-layout index to its channel count through one constant table, built during static
 * initialisation and shared by const reference.
 */
#include "product/data/RivetLayoutChannelCounts.h"

namespace
{
[[maybe_unused]] const bool builtAtLoad = (layoutChannelCounts(), true);
} // namespace

const RivetCheckedMap<int, int>& layoutChannelCounts()
{
    // Counts neither rise with the index nor identify it: index 8 gives 10 but 9 gives 6, and 3
    // and 4 both give 4.
    static const RivetCheckedMap<int, int> table{{
        {-1, -1}, // none of the sets below
        {0, 1},   // mono
        {1, 2},   // stereo
        {2, 3},   // LCR
        {3, 4},   // LCRS
        {4, 4},   // quadraphonic
        {5, 5},   // 5.0
        {6, 6},   // 5.1
        {7, 8},   // 5.1.2
        {8, 10},  // 5.1.4
        {9, 6},   // 6.0
        {10, 7},  // 6.1
        {11, 7},  // 7.0
        {12, 7},  // 7.0 SDDS
        {13, 9},  // 7.0.2
        {14, 11}, // 7.0.4
        {15, 13}, // 7.0.6
        {16, 8},  // 7.1
        {17, 8},  // 7.1 SDDS
        {18, 10}, // 7.1.2
        {19, 12}, // 7.1.4
        {20, 14}, // 7.1.6
        {21, 13}, // 9.0.4
        {22, 15}, // 9.0.6
        {23, 14}, // 9.1.4
        {24, 16}, // 9.1.6
    }};
    return table;
}
