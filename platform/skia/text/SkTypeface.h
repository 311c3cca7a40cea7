// SkTypeface: one face of a font file, held in memory, with HarfBuzz reading it.
//
// A typeface is immutable once made. Shaping, advances, metrics and outlines go through one HarfBuzz
// font object per typeface (a clone's variation position set on it), which HarfBuzz allows several
// threads to use at once. FreeType only checks that the bytes are a font and reads the family name,
// while the typeface is made. Glyph outlines are cached per typeface in font units (y down), filled
// once per glyph without a lock, so redrawing a text never extracts them again.
//
// Threads: any thread, at once.
#pragma once

#include "platform/skia/core/SkPath.h"
#include "platform/skia/core/SkRefCnt.h"
#include "platform/skia/text/SkFontTypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct hb_face_t;
struct hb_font_t;

class SkTypeface final : public SkRefCnt
{
public:
    /// The face `index` of the font bytes; null when they are not a font.
    static sk_sp<SkTypeface> MakeFromData(sk_sp<SkData> data, int index = 0);
    /// The face `index` of the file; null when it is missing, unreadable or not a font.
    static sk_sp<SkTypeface> MakeFromFile(const char path[], int index = 0);
    /// The default font manager's match for "sans-serif"; a typeface without glyphs when the system
    /// has no font at all. Made once.
    static sk_sp<SkTypeface> MakeDefault();
    /// A typeface without glyphs (every lookup gives glyph 0, no outlines, zero metrics).
    static sk_sp<SkTypeface> MakeEmpty();

    ~SkTypeface() override;

    /// A new typeface of the same data at the arguments' variation position. Axes the font lacks are
    /// ignored and values are limited to each axis's range.
    sk_sp<SkTypeface> makeClone(const SkFontArguments& args) const;

    SkFontStyle fontStyle() const { return style; }
    void getFamilyName(std::string* name) const { *name = family; }
    int countGlyphs() const { return glyphCount; }
    int getUnitsPerEm() const { return unitsPerEm; }
    /// Unique per typeface object (clones get their own).
    uint32_t uniqueID() const { return id; }
    /// The glyph of a code point, 0 when the face lacks it.
    SkGlyphID unicharToGlyph(SkUnichar c) const;
    /// The number of variation axes of the face.
    int variationAxisCount() const;

    // ---- the drawing layer's own access
    /// The immutable HarfBuzz font (scale = units per em).
    hb_font_t* hbFont() const { return font; }
    /// The outline of a glyph in font units, y down; an empty path for a glyph without one or out of range.
    const SkPath& glyphPath(SkGlyphID glyph) const;
    /// Horizontal advance of a glyph in font units.
    float glyphAdvance(SkGlyphID glyph) const;

private:
    SkTypeface(sk_sp<SkData> data, hb_face_t* face, hb_font_t* font, std::string family, SkFontStyle style);

    sk_sp<SkData> bytes;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    std::string family;
    SkFontStyle style;
    int glyphCount = 0;
    int unitsPerEm = 1000;
    uint32_t id = 0;
    /// The variation position set on `font` (axis tag, value), in the order given.
    std::vector<std::pair<uint32_t, float>> variations;
    /// One slot per glyph, filled on first use (compare-and-swap; the loser deletes its copy).
    std::unique_ptr<std::atomic<const SkPath*>[]> outlines;
};
