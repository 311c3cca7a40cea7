// Units of the product's signal processing, spelled once: decibels and nepers of a magnitude,
// percentages and degrees. Constants only (the stage kernels' class sources include it).
//
// Threads: any thread; constants.
#pragma once

namespace tnw_units
{
/// Decibels of a magnitude per neper (the natural logarithm's unit): 20 / ln 10.
inline constexpr double decibelsPerNeper = 8.685889638065037;
/// Nepers per decibel of a magnitude: ln 10 / 20.
inline constexpr double nepersPerDecibel = 0.11512925464970228;

/// A fraction per percent: a percentage times this is the fraction. It rounds apart from the
/// percentage divided by percentPerWhole, so each value keeps the form it is computed in.
inline constexpr double fractionPerPercent = 0.01;
/// The percentage of a whole, for the values divided by it.
inline constexpr double percentPerWhole = 100.0;

/// Degrees in one turn of a phase.
inline constexpr double degreesPerTurn = 360.0;
} // namespace tnw_units
