// The product's meter identifiers: the key under which the DSP publishes each meter's records and
// the editor registers its consumers. Each equals the element id of the display that shows it
// (meterElements()).
//
// Threads: constants; any thread.
#pragma once

#include <cstdint>

namespace MeterId
{
/// A meter identifier; converts to the registry's unsigned 32-bit meter number.
enum Value : std::uint32_t
{
    Input = 0,           ///< input level: the working block after the input gain
    Output = 1,          ///< output level: the working block after the output stage
    GainReduction = 2,   ///< the block's compressor gain change in dB (zero or negative)
    Sidechain = 3,       ///< the compressor's key signal after its tilt filter
    DigitalReference = 4 ///< input peak in dB and block length in samples
};

/// Number of product meters; the DSP's registry is built for this many.
inline constexpr std::uint32_t count = 5;

/// The DigitalReference meter's floor, -36 dB as a gain: a quieter or silent input shows it.
inline constexpr float digitalReferenceFloor = 0.015848933f;
} // namespace MeterId
