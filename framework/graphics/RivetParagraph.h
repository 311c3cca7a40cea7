// Text that may wrap over several lines: RivetParagraph wraps one paragraph of the drawing layer's
// paragraph module and its builder (text appended in text styles, laid out lazily for a width,
// painted aligned in a box), on one font collection shared by the process in which every font id's
// family name is registered.
//
// Threads: a paragraph is built and laid out by its owner on one thread; painters on the render
// thread paint a paragraph published to them (atomic shared-pointer store) after its layout, and a
// published paragraph is never changed again.
#pragma once

#include "framework/graphics/RivetFonts.h"

#include "platform/skia/paragraph/Paragraph.h"
#include "dsp/checked/TNWChecked.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{

/// The process's font collection: the font ids' typefaces registered under their family names
/// (ids 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13 and 11; 10 and 12 resolve through the fallback), with the
/// system font manager as default. Made once.
sk_sp<skia::textlayout::FontCollection> rivetFontCollection();

class RivetParagraph
{
public:
    RivetParagraph() = default;

    /// Starts a new, empty paragraph; with an ellipsis, text that does not fit one line ends in "…".
    void reset(bool withEllipsis);
    /// Appends text in the style's family, colour and size with tabular figures; the paragraph takes
    /// the style's alignment. Nothing before the first reset.
    void addText(const std::string& text, const RivetTextStyle& style);
    /// Builds and lays out for `width` unless already laid out at that width (or empty).
    void layout(float width);
    /// Paints the laid-out paragraph with its layout-width box placed in `box` (0 start, 1 centre,
    /// 2 end per axis). Nothing without a paragraph or while empty; throws std::runtime_error
    /// "TNWChecked: value not valid" for text that was added after the last layout.
    void paintAligned(SkCanvas* canvas, int horizontal, int vertical, SkRect box);

    /// The laid-out height, or none before a layout.
    TNWChecked<float> height() const;

    std::unique_ptr<skia::textlayout::Paragraph> paragraph;
    std::unique_ptr<skia::textlayout::ParagraphBuilder> builder;
    TNWChecked<float> layoutWidth;
    int32_t alignment = 1;
    bool empty = true;
    SkPoint paintOffset{0, 0};
};

} // namespace juce
