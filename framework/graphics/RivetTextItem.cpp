/*
 * Text goes in once through makeShapedTextBlob and comes out as often as needed through
 * drawTextBlob. Shaping splits the text by direction, language, script and font, and the run
 * handler copies the resulting glyphs into a blob while it tracks the pen and the largest cap
 * height. Those two values become the item's bounds, which drawing uses both to align the item and
 * to find its pen origin again.
 */
#include "framework/graphics/RivetTextItem.h"

#include "platform/skia/text/SkFontMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace juce
{

namespace
{
int clampCount(size_t n) { return int(std::min<size_t>(n, size_t(std::numeric_limits<int32_t>::max()))); }

void report(const char* message)
{
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

RivetTextItem::RivetTextItem() : style(makeFont(0, 0xFF111111, 1, 0xFF111111, 0, 24)) { font = style.font; }

RivetSkTextBlobBuilderRunHandler::RivetSkTextBlobBuilderRunHandler(const char* text, SkPoint offset)
    : position(offset),
      utf8Text(text)
{
}

// The pen restarts at zero, not at the constructor's offset, so glyph positions in the blob are
// relative to the origin. The origin itself enters only through the item's bounds.
void RivetSkTextBlobBuilderRunHandler::beginLine()
{
    position = {0, 0};
    maxCapHeight = 0;
}

void RivetSkTextBlobBuilderRunHandler::runInfo(const RunInfo& info)
{
    SkFontMetrics metrics;
    info.fFont.getMetrics(&metrics);
    maxCapHeight = std::max(maxCapHeight, metrics.fCapHeight);
}

void RivetSkTextBlobBuilderRunHandler::commitRunInfo() {}

SkShaper::RunHandler::Buffer RivetSkTextBlobBuilderRunHandler::runBuffer(const RunInfo& info)
{
    const int count = clampCount(info.glyphCount);
    const int bytes = clampCount(info.utf8Range.size());
    const auto& run = builder.allocRunTextPos(info.fFont, count, bytes, nullptr);
    // The range counts bytes of the whole text, so its start is the place to copy this run from.
    if (run.utf8text != nullptr && utf8Text != nullptr)
        std::memcpy(run.utf8text, utf8Text + info.utf8Range.begin(), size_t(bytes));
    clusters = run.clusters;
    glyphCount = count;
    clusterOffset = int32_t(std::min<size_t>(info.utf8Range.begin(), size_t(std::numeric_limits<int32_t>::max())));
    // The shaper writes glyphs, positions and clusters straight into the builder's memory. Passing
    // the pen as the buffer's point places this run after the earlier ones.
    lastBuffer = {run.glyphs, run.points(), nullptr, run.clusters, position};
    return lastBuffer;
}

void RivetSkTextBlobBuilderRunHandler::commitRunBuffer(const RunInfo& info)
{
    // The shaper's clusters are byte offsets into the whole text, but the blob stores only the
    // run's own bytes: in a run that starts at byte 6, cluster 8 becomes 2.
    for (int k = 0; clusters != nullptr && k < glyphCount; ++k)
        clusters[k] -= uint32_t(clusterOffset);
    position.fX += info.fAdvance.fX;
    position.fY += info.fAdvance.fY;
}

void RivetSkTextBlobBuilderRunHandler::commitLine() {}

void makeShapedTextBlob(RivetTextItem& item, const std::string& text, const RivetTextStyle& style, SkPoint origin)
{
    item.text = text;
    item.style = style;
    item.font = style.font;
    // The shaper's caches are dropped before every shaping: texts are shaped rarely, memory counts more.
    SkShaper::PurgeCaches();
    // The handler keeps this raw pointer, so it is given the item's own copy, which must stay
    // unchanged until shaping ends.
    RivetSkTextBlobBuilderRunHandler handler(item.text.c_str(), origin);
    const std::unique_ptr<SkShaper> shaper = SkShaper::Make(interfaceFontManager());

    const char* utf8 = item.text.c_str();
    const size_t length = std::strlen(utf8);
    std::unique_ptr<SkShaper::BiDiRunIterator> bidi = SkShaper::MakeBiDiRunIterator(utf8, length, 0xFE);
    if (bidi == nullptr)
        report("no bidi");
    std::unique_ptr<SkShaper::LanguageRunIterator> language = SkShaper::MakeStdLanguageRunIterator(utf8, length);
    if (language == nullptr)
        report("no lang");
    std::unique_ptr<SkShaper::ScriptRunIterator> script =
        SkShaper::MakeScriptRunIterator(utf8, length, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    if (script == nullptr)
        report("no script");
    std::unique_ptr<SkShaper::FontRunIterator> font = SkShaper::MakeFontMgrRunIterator(
        utf8, length, item.font, interfaceFontManager(), "Times",
        SkFontStyle(SkFontStyle::kBold_Weight, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant),
        language.get());
    if (font == nullptr)
        report("no font");

    if (bidi == nullptr || language == nullptr || script == nullptr || font == nullptr)
    {
        // Nothing to shape with: the item keeps no glyphs.
        item.blob = nullptr;
        // Empty bounds at the origin still let drawTextBlob work out a position and return it,
        // though it draws nothing.
        item.bounds = SkRect::MakeLTRB(origin.fX, origin.fY, origin.fX, origin.fY);
        return;
    }

    std::vector<SkShaper::Feature> features;
    // One font asks for its first stylistic set; the others get equal-width figures and kerning.
    // The last two numbers are the range of text bytes a feature covers.
    if (style.fontId == fontNumbersNarrow)
        features.push_back({SkSetFourByteTag('s', 's', '0', '1'), 1, 0, 100});
    else
    {
        features.push_back({SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100});
        features.push_back({SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, 1000});
    }
    shaper->shape(utf8, length, *font, *bidi, *script, *language, features.data(), features.size(), 5000, &handler);
    item.blob = handler.makeBlob();
    item.bounds =
        SkRect::MakeLTRB(origin.fX, origin.fY - handler.maxCapHeight, origin.fX + handler.position.fX, origin.fY);
}

SkRect drawTextBlob(const RivetTextItem& item, SkCanvas* canvas, SkPoint offset, SkRect box)
{
    SkPoint t = offset;
    const SkRect& b = item.bounds;
    // With an empty box there is nothing to align to, and the item moves by `offset` alone.
    if (box.fLeft < box.fRight && box.fTop < box.fBottom)
    {
        if (item.style.alignment == 0)
            t.fX += box.fLeft - b.fLeft;
        else if (item.style.alignment == 2)
            t.fX += box.fRight - b.fRight;
        else
            t.fX += box.fLeft + box.width() / 2 - (b.fLeft + b.fRight) / 2;
        // For bounds from -10 to 0 and a box from 0 to 30 this adds 15 + 5 = 20, so the baseline
        // lands at 20 and the capitals fill 10 to 20.
        t.fY += box.fTop + box.height() / 2 - (b.fTop + b.fBottom) / 2;
    }
    if (canvas != nullptr && item.blob != nullptr)
    {
        // The left and bottom edges of the bounds are the pen origin given at shaping, which the
        // blob's glyphs are relative to.
        const float x = b.fLeft + t.fX, y = b.fBottom + t.fY;
        if (item.style.strokeWidth > 0)
        {
            // Drawn before the fill, so the fill covers the inner half of the outline.
            SkPaint stroke;
            stroke.setAntiAlias(true);
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setStrokeWidth(float(item.style.strokeWidth));
            stroke.setColor(item.style.strokeColour);
            canvas->drawTextBlob(item.blob, x, y, stroke);
        }
        SkPaint fill;
        fill.setAntiAlias(true);
        fill.setColor(item.style.colour);
        canvas->drawTextBlob(item.blob, x, y, fill);
    }
    return b.makeOffset(t.fX, t.fY);
}

} // namespace juce
