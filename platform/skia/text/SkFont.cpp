/*
 * Turns a typeface's outlines, advances and metrics from font units into pixels by the factor size
 * / unitsPerEm, worked out anew in each call. Text is decoded to code points, or taken as glyph
 * ids directly, and each code point maps to one glyph, so kerning and ligatures play no part. The
 * typeface is reached through getTypefaceOrDefault, which lets a font without one measure and draw
 * like any other.
 */
#include "platform/skia/text/SkFont.h"

#include "platform/skia/text/SkUTF.h"

#include <hb.h>

#include <cmath>
#include <hb-ot.h>

namespace
{
/// Code points of a text in any of the text encodings (glyph ids give none).
template <typename Fn>
void forEachCodePoint(const void* text, size_t byteLength, SkTextEncoding encoding, Fn&& fn)
{
    if (text == nullptr)
        return;
    switch (encoding)
    {
    case SkTextEncoding::kUTF8:
    {
        const auto* s = static_cast<const char*>(text);
        // NextUTF8 moves i past the bytes it reads, so the loop has no step of its own.
        for (size_t i = 0; i < byteLength;)
            fn(SkUTF::NextUTF8(s, byteLength, i));
        break;
    }
    case SkTextEncoding::kUTF16:
    {
        const auto* s = static_cast<const uint16_t*>(text);
        // Counts whole units; an odd last byte is ignored.
        const size_t n = byteLength / 2;
        for (size_t i = 0; i < n; ++i)
        {
            SkUnichar c = s[i];
            // A high surrogate joins the low one after it, and ++i consumes both: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i + 1 < n test keeps a high surrogate
            // at the end from reading past the text; unpaired halves become the replacement
            // character.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = SkUTF::kReplacement;
            fn(c);
        }
        break;
    }
    case SkTextEncoding::kUTF32:
    {
        const auto* s = static_cast<const int32_t*>(text);
        for (size_t i = 0; i < byteLength / 4; ++i)
            fn(SkUnichar(s[i]));
        break;
    }
    case SkTextEncoding::kGlyphID:
        break;
    }
}
} // namespace

SkFont::SkFont(sk_sp<SkTypeface> tf, SkScalar s) : typeface(std::move(tf)) { setSize(s); }

// NaN fails s >= 0 and so lands on 0 with the negatives; testing s < 0 instead would let it
// through.
void SkFont::setSize(SkScalar s) { size = (s >= 0) ? s : 0; }

SkTypeface* SkFont::getTypefaceOrDefault() const
{
    return typeface != nullptr ? typeface.get() : SkTypeface::MakeDefault().get();
}

sk_sp<SkTypeface> SkFont::refTypefaceOrDefault() const
{
    return typeface != nullptr ? typeface : SkTypeface::MakeDefault();
}

SkScalar SkFont::getMetrics(SkFontMetrics* metrics) const
{
    SkTypeface* tf = getTypefaceOrDefault();
    hb_font_t* font = tf->hbFont();
    const float scale = size / float(tf->getUnitsPerEm());
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font, &ext);
    SkFontMetrics m;
    // HarfBuzz measures y upwards and Skia downwards, hence the flipped signs. With 1000 units per
    // em at size 20, ascender 800, descender -200 and line gap 100 give -16, 4 and 2, and a
    // returned spacing of 22.
    m.fAscent = -float(ext.ascender) * scale;
    m.fDescent = -float(ext.descender) * scale;
    m.fLeading = float(ext.line_gap) * scale;
    m.fTop = m.fAscent;
    m.fBottom = m.fDescent;
    // OS/2 cap and x heights; fonts without them measure the outlines of "H" and "x".
    auto heightOf = [&](hb_ot_metrics_tag_t tag, SkUnichar probe) {
        hb_position_t v = 0;
        // A table value of 0 counts as absent, so the outline is measured instead.
        if (hb_ot_metrics_get_position(font, tag, &v) && v > 0)
            return float(v) * scale;
        hb_glyph_extents_t g{};
        const SkGlyphID glyph = tf->unicharToGlyph(probe);
        // Glyph 0 stands for a missing character; its box would give a false height. y_bearing is
        // the outline's top above the baseline.
        if (glyph != 0 && hb_font_get_glyph_extents(font, glyph, &g))
            return float(g.y_bearing) * scale;
        return 0.0f;
    };
    m.fCapHeight = heightOf(HB_OT_METRICS_TAG_CAP_HEIGHT, 'H');
    m.fXHeight = heightOf(HB_OT_METRICS_TAG_X_HEIGHT, 'x');
    if (metrics != nullptr)
        *metrics = m;
    return m.fDescent - m.fAscent + m.fLeading;
}

SkGlyphID SkFont::unicharToGlyph(SkUnichar c) const { return getTypefaceOrDefault()->unicharToGlyph(c); }

int SkFont::textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                         int maxGlyphCount) const
{
    if (encoding == SkTextEncoding::kGlyphID)
    {
        const int n = int(byteLength / 2);
        for (int k = 0; glyphs != nullptr && k < n && k < maxGlyphCount; ++k)
            glyphs[k] = static_cast<const SkGlyphID*>(text)[k];
        return n;
    }
    SkTypeface* tf = getTypefaceOrDefault();
    int count = 0;
    forEachCodePoint(text, byteLength, encoding, [&](SkUnichar c) {
        if (glyphs != nullptr && count < maxGlyphCount)
            glyphs[count] = tf->unicharToGlyph(c);
        // Counts beyond maxGlyphCount too, so a call with null glyphs tells how large the array
        // must be.
        ++count;
    });
    return count;
}

void SkFont::getWidths(const SkGlyphID glyphs[], int count, SkScalar widths[]) const
{
    SkTypeface* tf = getTypefaceOrDefault();
    const float scale = size / float(tf->getUnitsPerEm());
    for (int k = 0; k < count; ++k)
        widths[k] = tf->glyphAdvance(glyphs[k]) * scale;
}

SkScalar SkFont::measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds) const
{
    SkTypeface* tf = getTypefaceOrDefault();
    const float scale = size / float(tf->getUnitsPerEm());
    float x = 0;
    SkRect box = SkRect::MakeEmpty();
    auto add = [&](SkGlyphID g) {
        if (bounds != nullptr)
        {
            SkRect b = tf->glyphPath(g).getBounds();
            // A blank glyph such as a space leaves the box alone but still advances x.
            if (!b.isEmpty())
                box.join({x + b.fLeft * scale, b.fTop * scale, x + b.fRight * scale, b.fBottom * scale});
        }
        x += tf->glyphAdvance(g) * scale;
    };
    if (encoding == SkTextEncoding::kGlyphID)
        for (size_t k = 0; k < byteLength / 2; ++k)
            add(static_cast<const SkGlyphID*>(text)[k]);
    else
        forEachCodePoint(text, byteLength, encoding, [&](SkUnichar c) { add(tf->unicharToGlyph(c)); });
    if (bounds != nullptr)
        *bounds = box;
    return x;
}

bool SkFont::getPath(SkGlyphID glyph, SkPath* path) const
{
    if (path == nullptr)
        return false;
    SkTypeface* tf = getTypefaceOrDefault();
    const float scale = size / float(tf->getUnitsPerEm());
    tf->glyphPath(glyph).transform(SkMatrix::Scale(scale, scale), path);
    return true;
}

void SkFont::getPaths(const SkGlyphID glyphs[], int count,
                      void (*proc)(const SkPath* pathOrNull, const SkMatrix& matrix, void* ctx), void* ctx) const
{
    // One path is reused for all glyphs, so proc must copy what it wants to keep after it returns.
    SkPath path;
    for (int k = 0; k < count; ++k)
    {
        getPath(glyphs[k], &path);
        proc(&path, SkMatrix::I(), ctx);
    }
}
