/*
 * Collects positioned glyph runs into a blob and paints them as glyph outlines. Each alloc call
 * appends a run to the blob under construction and hands out raw pointers into its storage; the
 * caller writes glyphs and positions through them before the next alloc or make, and make gives
 * the blob away. Drawing a blob or a plain string ends in SkDrawGlyphs, which scales the
 * typeface's cached outlines from font units to the font size and sends one path per run to the
 * canvas.
 */
#include "platform/skia/text/SkTextBlob.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/text/SkUTF.h"

#include <algorithm>
#include <climits>

SkRect SkTextBlob::bounds() const
{
    SkRect box = SkRect::MakeEmpty();
    for (const Run& run : runList)
    {
        SkTypeface* tf = run.font.getTypefaceOrDefault();
        // Outlines are in font units: size 20 with 1000 units per em gives 0.02, so an edge at 500
        // lies 10 from the glyph's position.
        const float scale = run.font.getSize() / float(tf->getUnitsPerEm());
        for (size_t k = 0; k < run.glyphs.size(); ++k)
        {
            SkRect b = tf->glyphPath(run.glyphs[k]).getBounds();
            if (!b.isEmpty())
                box.join({run.positions[k].fX + b.fLeft * scale, run.positions[k].fY + b.fTop * scale,
                          run.positions[k].fX + b.fRight * scale, run.positions[k].fY + b.fBottom * scale});
        }
    }
    return box;
}

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunPos(const SkFont& font, int count, const SkRect*)
{
    return allocRunTextPos(font, count, 0, nullptr);
}

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunTextPos(const SkFont& font, int count, int textByteCount,
                                                                       const SkRect*)
{
    if (blob == nullptr)
        blob.reset(new SkTextBlob());
    const size_t n = size_t(std::max(count, 0));
    const size_t bytes = size_t(std::max(textByteCount, 0));
    // Growing the list can move earlier runs, and a short string may keep its bytes inside the run
    // itself, so pointers from a previous alloc must not be used after this.
    SkTextBlob::Run& run = blob->runList.emplace_back();
    run.font = font;
    run.glyphs.assign(n, 0);
    run.positions.assign(n, SkPoint{});
    run.utf8.assign(bytes, '\0');
    run.clusters.assign(bytes > 0 ? n : 0, 0);
    current.glyphs = run.glyphs.data();
    // The points are read as consecutive floats: glyph k has its x at pos[2k] and its y at pos[2k
    // + 1].
    current.pos = reinterpret_cast<SkScalar*>(run.positions.data());
    current.utf8text = bytes > 0 ? run.utf8.data() : nullptr;
    current.clusters = bytes > 0 ? run.clusters.data() : nullptr;
    return current;
}

sk_sp<SkTextBlob> SkTextBlobBuilder::make()
{
    // Taking the blob first leaves the builder empty on every return path below.
    std::unique_ptr<SkTextBlob> made = std::move(blob);
    current = {};
    if (made == nullptr)
        return nullptr;
    auto& runs = made->runList;
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const SkTextBlob::Run& r) { return r.glyphs.empty(); }),
               runs.end());
    if (runs.empty())
        return nullptr;
    return sk_sp<SkTextBlob>(made.release());
}

void SkDrawGlyphs(SkCanvas* canvas, const SkFont& font, const SkGlyphID glyphs[], const SkPoint positions[],
                  size_t count, SkPoint origin, const SkPaint& paint)
{
    // Written as a negated comparison so that a NaN size is refused too.
    if (canvas == nullptr || count == 0 || !(font.getSize() > 0))
        return;
    SkTypeface* tf = font.getTypefaceOrDefault();
    const float scale = font.getSize() / float(tf->getUnitsPerEm());
    // All glyphs of the run in one path, so overlapping outlines of neighbours are filled once and a
    // translucent text does not darken where glyphs touch.
    SkPath path;
    for (size_t k = 0; k < count; ++k)
    {
        const SkPath& outline = tf->glyphPath(glyphs[k]);
        if (outline.isEmpty())
            continue;
        // Scales first, then moves: with scale 0.02, origin x 100 and position x 30, an outline
        // point at 500 lands at 140.
        path.addPath(outline, SkMatrix::MakeAll(scale, 0, origin.fX + positions[k].fX, 0, scale,
                                                origin.fY + positions[k].fY, 0, 0, 1));
    }
    if (!path.isEmpty())
        canvas->drawPath(path, paint);
}

void SkCanvas::drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint)
{
    if (blob == nullptr)
        return;
    for (const SkTextBlob::Run& run : blob->runs())
        SkDrawGlyphs(this, run.font, run.glyphs.data(), run.positions.data(), run.glyphs.size(), {x, y}, paint);
}

void SkCanvas::drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                              const SkFont& font, const SkPaint& paint)
{
    if (text == nullptr || byteLength == 0)
        return;
    // The first call has no output storage and only sizes the vector; the second fills it.
    const int n = font.textToGlyphs(text, byteLength, encoding, nullptr, 0);
    std::vector<SkGlyphID> glyphs(size_t(std::max(n, 0)));
    font.textToGlyphs(text, byteLength, encoding, glyphs.data(), n);
    std::vector<SkScalar> widths(glyphs.size());
    font.getWidths(glyphs.data(), int(glyphs.size()), widths.data());
    std::vector<SkPoint> positions(glyphs.size());
    float pen = 0;
    // Glyphs are placed by their widths alone, without shaping: widths 10 and 12 put the first
    // three at 0, 10 and 22.
    for (size_t k = 0; k < glyphs.size(); ++k)
        positions[k] = {pen, 0}, pen += widths[k];
    SkDrawGlyphs(this, font, glyphs.data(), positions.data(), glyphs.size(), {x, y}, paint);
}
