// Scalars, colours, blend modes, sizes and four-byte tags of the drawing layer.
#pragma once

#include <cstdint>

using SkScalar = float;
using U8CPU = unsigned int;
using SkAlpha = uint8_t;

/// Unpremultiplied 32-bit ARGB (0xAARRGGBB), the same layout as juce::Colour.
using SkColor = uint32_t;

constexpr SkColor SkColorSetARGB(U8CPU a, U8CPU r, U8CPU g, U8CPU b)
{
    return (SkColor(a & 0xFF) << 24) | (SkColor(r & 0xFF) << 16) | (SkColor(g & 0xFF) << 8) | SkColor(b & 0xFF);
}
constexpr SkColor SkColorSetRGB(U8CPU r, U8CPU g, U8CPU b) { return SkColorSetARGB(0xFF, r, g, b); }
constexpr U8CPU SkColorGetA(SkColor c) { return (c >> 24) & 0xFF; }
constexpr U8CPU SkColorGetR(SkColor c) { return (c >> 16) & 0xFF; }
constexpr U8CPU SkColorGetG(SkColor c) { return (c >> 8) & 0xFF; }
constexpr U8CPU SkColorGetB(SkColor c) { return c & 0xFF; }
constexpr SkColor SkColorSetA(SkColor c, U8CPU a) { return (c & 0x00FFFFFFu) | (SkColor(a & 0xFF) << 24); }

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xFF000000;
constexpr SkColor SK_ColorWHITE = 0xFFFFFFFF;
constexpr SkColor SK_ColorRED = 0xFFFF0000;
constexpr SkColor SK_ColorGREEN = 0xFF00FF00;
constexpr SkColor SK_ColorBLUE = 0xFF0000FF;

/// Unpremultiplied colour in floats, 0 to 1 per channel.
struct SkColor4f
{
    float fR = 0, fG = 0, fB = 0, fA = 0;

    static SkColor4f FromColor(SkColor c)
    {
        return {SkColorGetR(c) / 255.0f, SkColorGetG(c) / 255.0f, SkColorGetB(c) / 255.0f, SkColorGetA(c) / 255.0f};
    }
    /// Rounded to the nearest 8-bit value per channel, clamped to 0 to 1 first.
    SkColor toSkColor() const;
    bool operator==(const SkColor4f& o) const { return fR == o.fR && fG == o.fG && fB == o.fB && fA == o.fA; }
};

/// How a drawing is combined with what is already there (Porter-Duff); the layer offers these three.
enum class SkBlendMode
{
    kClear,
    kSrc,
    kSrcOver,
};

struct SkISize
{
    int32_t fWidth = 0, fHeight = 0;
    static constexpr SkISize Make(int32_t w, int32_t h) { return {w, h}; }
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
    bool operator==(const SkISize& o) const { return fWidth == o.fWidth && fHeight == o.fHeight; }
};

/// A font table or variation-axis tag: four characters, the first in the top byte.
using SkFourByteTag = uint32_t;
constexpr SkFourByteTag SkSetFourByteTag(char a, char b, char c, char d)
{
    return (SkFourByteTag(uint8_t(a)) << 24) | (SkFourByteTag(uint8_t(b)) << 16) | (SkFourByteTag(uint8_t(c)) << 8)
           | SkFourByteTag(uint8_t(d));
}
