// ARGB colours of the controls' drawing: a colour's red, green and blue with a new alpha.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace juce
{

/// `rgb`'s colour channels with alpha byte `alpha` (0..255).
constexpr uint32_t argbWithAlpha(uint32_t rgb, uint32_t alpha) { return (alpha << 24) | (rgb & 0x00FFFFFFu); }

/// `rgb`'s colour channels with alpha `alpha` (0..1, clamped, rounded to a byte).
inline uint32_t argbWithAlphaf(uint32_t rgb, float alpha)
{
    return argbWithAlpha(rgb, uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)));
}

} // namespace juce
