// The product's signal-processing data: the compressor's threshold, makeup, gain and timing
// tables, the output shaper's soft-clip curve and the lo-fi tone curves.
//
// The threshold and makeup tables and the tuning points of the gain and timing tables are the
// product's measured data. The full gain and timing tables are filled from those points by
// monotone cubic (PCHIP) interpolation along the level and linear interpolation along the amount;
// the shaper and the tone curves are computed from their closed forms. Everything is built once,
// on first use, in TNWProductDspTables.cpp; a reader never sees a table unbuilt.
//
// Threads: any thread; the first call of each accessor builds its table (a function-local static,
// so the first call takes the runtime's initialisation guard). DSP objects touch them while they
// are built, never first on the audio thread.
#pragma once

#include <array>
#include <cstddef>

namespace TNWProductDspTables
{
/// Rows of the compressor tables: the compression amount 0 to 20 (the parameter divided by 5).
inline constexpr std::size_t compAmountRows = 21;
/// Columns of compGainTable: the level above threshold, 0 to 63 dB in 1 dB steps.
inline constexpr std::size_t compGainColumns = 64;
/// Columns of the timing tables: column j stands for a level of 3 x (j - 22) dB.
inline constexpr std::size_t compTimingColumns = 23;

using CompAmountTable = std::array<double, compAmountRows>;
using CompGainTable = std::array<std::array<double, compGainColumns>, compAmountRows>;
using CompTimingTable = std::array<std::array<double, compTimingColumns>, compAmountRows>;

/// Threshold in dB by amount.
inline constexpr CompAmountTable compThresholdTable = {-62.24801, -62.24081, -62.22401, -62.1544,  -62.09799, -62.01039,
                                                       -61.90958, -61.80877, -61.61435, -61.61435, -61.71156, -61.69595,
                                                       -61.25551, -60.65905, -60.35302, -60.2298,  -59.56373, -59.07648,
                                                       -59.08368, -59.08608, -59.07888};

/// Makeup gain in dB by amount.
inline constexpr CompAmountTable compMakeupTable = {
    11.68705, 11.69091, 11.74047, 12.60447, 13.67275, 15.03922, 16.61962, 17.95877, 19.74512, 20.90464, 22.29148,
    23.57345, 24.88959, 26.20834, 26.88359, 27.63623, 28.44581, 29.1169,  29.76122, 29.76488, 29.75937};

/// Target gain reduction in dB by amount (row) and level above threshold (column): 0 in column 0,
/// rising along every row and with the amount in every column.
CompGainTable const& compGainTable();

/// Timing coefficients by amount and level: A scales the target and B its distance from the recent
/// average inside the exponential of the time constant; C sets the overshoot of the target.
/// Columns 0 to 7 (levels of -66 to -45 dB) hold one value in every row.
CompTimingTable const& compTimingTableA();
CompTimingTable const& compTimingTableB();
CompTimingTable const& compTimingTableC();

/// Output shaper: 2047 values, entry k at input (k - 1023) / 511.5, so the table spans -2 to 2.
/// An odd cubic soft clip, the identity up to about 0.54, flat at +-shaperCeiling beyond +-1.3.
inline constexpr std::size_t shaperTableSize = 2047;
inline constexpr double shaperCeiling = 1.04613;
std::array<double, shaperTableSize> const& shaperTable();

/// Tone curves in dB, one entry per 11.71875 Hz from 0 Hz: the fixed base curve (falls to -45 dB
/// at 30 kHz), the amount curve that lo-fi 50 % selects (-60 dB from 21.1 kHz) and the one that
/// lo-fi 100 % selects (-62 dB from 20 kHz).
inline constexpr double toneTableSpacingHz = 11.71875;
inline constexpr std::size_t toneBaseSize = 3029;
inline constexpr std::size_t toneHalfAmountSize = 1806;
inline constexpr std::size_t toneFullAmountSize = 1713;
std::array<double, toneBaseSize> const& toneBaseCurve();
std::array<double, toneHalfAmountSize> const& toneHalfAmountCurve();
std::array<double, toneFullAmountSize> const& toneFullAmountCurve();
} // namespace TNWProductDspTables
