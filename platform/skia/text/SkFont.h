// SkFont: a typeface at a size, with the rendering options Skia keeps with it. A null typeface
// stands for the default typeface (SkTypeface::MakeDefault).
//
// Threads: a plain value; reading a font from several threads at once is fine.
#pragma once

#include "platform/skia/core/SkGeometry.h"
#include "platform/skia/text/SkFontTypes.h"
#include "platform/skia/text/SkTypeface.h"

struct SkFontMetrics
{
    SkScalar fTop = 0;       ///< greatest extent above the baseline of any glyph (negative)
    SkScalar fAscent = 0;    ///< distance above the baseline (negative)
    SkScalar fDescent = 0;   ///< distance below the baseline (positive)
    SkScalar fBottom = 0;    ///< greatest extent below the baseline of any glyph (positive)
    SkScalar fLeading = 0;   ///< gap between lines
    SkScalar fXHeight = 0;   ///< height of a lower-case x
    SkScalar fCapHeight = 0; ///< height of a capital letter (OS/2 cap height, else the height of "H")
};

class SkFont
{
public:
    enum class Edging
    {
        kAlias,
        kAntiAlias,
        kSubpixelAntiAlias,
    };

    SkFont() = default;
    SkFont(sk_sp<SkTypeface> typeface, SkScalar size);
    explicit SkFont(sk_sp<SkTypeface> typeface) : SkFont(std::move(typeface), 12) {}

    SkTypeface* getTypeface() const { return typeface.get(); }
    sk_sp<SkTypeface> refTypeface() const { return typeface; }
    /// The typeface, or the default typeface for a null one; never null.
    SkTypeface* getTypefaceOrDefault() const;
    sk_sp<SkTypeface> refTypefaceOrDefault() const;
    void setTypeface(sk_sp<SkTypeface> tf) { typeface = std::move(tf); }

    SkScalar getSize() const { return size; }
    /// Sizes below 0 and NaN become 0 (a size of 0 draws nothing).
    void setSize(SkScalar s);
    SkScalar getScaleX() const { return 1; }
    SkScalar getSkewX() const { return 0; }

    Edging getEdging() const { return edging; }
    void setEdging(Edging e) { edging = e; }
    SkFontHinting getHinting() const { return hinting; }
    void setHinting(SkFontHinting h) { hinting = h; }
    bool isSubpixel() const { return subpixel; }
    void setSubpixel(bool s) { subpixel = s; }

    /// Fills the metrics at this size and returns the recommended line spacing
    /// (descent - ascent + leading).
    SkScalar getMetrics(SkFontMetrics* metrics) const;
    SkScalar getSpacing() const { return getMetrics(nullptr); }

    /// The glyphs of the text by the font's character map (no shaping); returns the number of glyphs
    /// (code points) the text holds, writing at most maxGlyphCount. Invalid UTF-8 bytes are U+FFFD each.
    int textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                     int maxGlyphCount) const;
    SkGlyphID unicharToGlyph(SkUnichar c) const;
    /// Sum of the glyph advances of the text (no shaping); the union of the glyph outlines' bounds
    /// into `bounds` when given.
    SkScalar measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds = nullptr) const;
    void getWidths(const SkGlyphID glyphs[], int count, SkScalar widths[]) const;
    /// The outline of a glyph in pixels at this size, y down, origin on the baseline.
    bool getPath(SkGlyphID glyph, SkPath* path) const;
    /// Calls `proc` with each glyph's outline (in pixels; the matrix is the identity).
    void getPaths(const SkGlyphID glyphs[], int count,
                  void (*proc)(const SkPath* pathOrNull, const SkMatrix& matrix, void* ctx), void* ctx) const;

    bool operator==(const SkFont& o) const
    {
        return typeface == o.typeface && size == o.size && edging == o.edging && hinting == o.hinting
               && subpixel == o.subpixel;
    }

private:
    sk_sp<SkTypeface> typeface;
    SkScalar size = 12;
    Edging edging = Edging::kAntiAlias;
    SkFontHinting hinting = SkFontHinting::kNormal;
    bool subpixel = false;
};
