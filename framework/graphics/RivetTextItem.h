// Shaped single lines of text: a text shaped once into a text blob (bidirectional runs, scripts, the
// locale's language, font fallback, OpenType features) and kept with its bounds, then drawn aligned
// inside a box as often as needed.
//
// Threads: an item belongs to the thread that owns it (message or render thread); shaping and
// drawing may run on both threads at once for different items.
#pragma once

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/text/SkShaper.h"
#include "platform/skia/text/SkTextBlob.h"

#include "framework/graphics/RivetFonts.h"

#include <string>

namespace juce
{

struct RivetTextItem
{
    RivetTextItem();

    std::string text; ///< UTF-8
    SkFont font;      ///< the font shaped with (a copy of the style's)
    RivetTextStyle style;
    sk_sp<SkTextBlob> blob; ///< glyphs relative to the pen origin on the baseline; null for no glyphs
    /// (origin.x, origin.y - largest cap height, origin.x + advance, origin.y)
    SkRect bounds;
};

/// Collects the shaper's runs into a text blob with each run's UTF-8 text and clusters relative to the run.
class RivetSkTextBlobBuilderRunHandler : public SkShaper::RunHandler
{
public:
    RivetSkTextBlobBuilderRunHandler(const char* utf8Text, SkPoint offset);

    void beginLine() override;
    void runInfo(const RunInfo& info) override;
    void commitRunInfo() override;
    Buffer runBuffer(const RunInfo& info) override;
    void commitRunBuffer(const RunInfo& info) override;
    void commitLine() override;

    sk_sp<SkTextBlob> makeBlob() { return builder.make(); }

    SkPoint position;       ///< pen of the current line
    float maxCapHeight = 0; ///< largest cap height of the line's runs
    Buffer lastBuffer{};
    SkTextBlobBuilder builder;
    const char* utf8Text = nullptr;
    uint32_t* clusters = nullptr;
    int32_t clusterOffset = 0;
    int32_t glyphCount = 0;
};

/// Shapes `text` in `style` into `item` with the pen origin at `origin`. Any thread that owns the item.
void makeShapedTextBlob(RivetTextItem& item, const std::string& text, const RivetTextStyle& style, SkPoint origin);

/// Draws the item's blob moved by `offset` and, inside a non-empty box, aligned horizontally by the
/// style's alignment and centred vertically on its cap-height box; an outline pass first when the
/// stroke width is above 0. Returns the bounds where it was drawn.
SkRect drawTextBlob(const RivetTextItem& item, SkCanvas* canvas, SkPoint offset, SkRect box);

} // namespace juce
