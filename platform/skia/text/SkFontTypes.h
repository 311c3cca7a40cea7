// Small types of the text part of the drawing layer: glyph ids, code points, text encodings, font
// styles and the arguments of a variable-font instance.
#pragma once

#include "platform/skia/core/SkTypes.h"

#include <cstddef>
#include <cstdint>

using SkGlyphID = uint16_t;
using SkUnichar = int32_t;

enum class SkTextEncoding
{
    kUTF8,
    kUTF16,
    kUTF32,
    kGlyphID,
};

enum class SkFontHinting
{
    kNone,
    kSlight,
    kNormal,
    kFull,
};

/// Weight (100 to 1000), width (1 to 9) and slant of a face, as fonts describe themselves.
class SkFontStyle
{
public:
    enum Weight
    {
        kThin_Weight = 100,
        kLight_Weight = 300,
        kNormal_Weight = 400,
        kMedium_Weight = 500,
        kSemiBold_Weight = 600,
        kBold_Weight = 700,
        kBlack_Weight = 900,
    };
    enum Width
    {
        kCondensed_Width = 3,
        kNormal_Width = 5,
        kExpanded_Width = 7,
    };
    enum Slant
    {
        kUpright_Slant,
        kItalic_Slant,
        kOblique_Slant,
    };

    constexpr SkFontStyle() = default;
    constexpr SkFontStyle(int weight, int width, Slant slant) : w(weight), wd(width), s(slant) {}
    static constexpr SkFontStyle Normal() { return {}; }
    static constexpr SkFontStyle Bold() { return {kBold_Weight, kNormal_Width, kUpright_Slant}; }

    int weight() const { return w; }
    int width() const { return wd; }
    Slant slant() const { return s; }
    bool operator==(const SkFontStyle& o) const { return w == o.w && wd == o.wd && s == o.s; }

private:
    int w = kNormal_Weight;
    int wd = kNormal_Width;
    Slant s = kUpright_Slant;
};

/// What a typeface clone changes: the variation design position (axis tag and value per coordinate).
struct SkFontArguments
{
    struct VariationPosition
    {
        struct Coordinate
        {
            SkFourByteTag axis;
            float value;
        };
        const Coordinate* coordinates = nullptr;
        int coordinateCount = 0;
    };

    SkFontArguments& setCollectionIndex(int index)
    {
        collectionIndex = index;
        return *this;
    }
    SkFontArguments& setVariationDesignPosition(VariationPosition position)
    {
        variationPosition = position;
        return *this;
    }
    int getCollectionIndex() const { return collectionIndex; }
    VariationPosition getVariationDesignPosition() const { return variationPosition; }

private:
    int collectionIndex = 0;
    VariationPosition variationPosition;
};
