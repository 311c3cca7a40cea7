// Text that may wrap over several lines: RivetParagraph wraps one paragraph of the drawing layer's
// paragraph module and its builder (text appended in text styles, laid out lazily for a width,
// painted aligned in a box), on one font collection shared by the process in which every font id's
// family name is registered.
//
// An interface text reads as the interface language does: in Arabic (or Hebrew) a paragraph that
// holds a letter of a right-to-left script is laid out right to left (names, numbers and addresses
// in it keeping their own order), and its start-aligned lines stand at the right. A paragraph made
// to show what is being typed reads as its own first letter does, start-aligned at the left.
//
// Threads: a paragraph is built and laid out by its owner on one thread; painters on the render
// thread paint a paragraph published to them (atomic shared-pointer store) after its layout, and a
// published paragraph is never changed again.
#pragma once

#include "platform/skia/paragraph/Paragraph.h"

#include "dsp/checked/TNWChecked.h"

#include "framework/graphics/RivetFonts.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{

/// The process's font collection: the font ids' typefaces registered under their family names
/// (ids 0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13 and 11; 10 and 12 resolve through the fallback), with the
/// system font manager as default. Made once.
sk_sp<skia::textlayout::FontCollection> rivetFontCollection();

/// How a paragraph takes its reading direction (see the file's comment).
enum class RivetReading
{
    interface, ///< the interface language's, where the text holds a letter of it
    text       ///< its first letter's, left to right without one; alignment 0 at the left
};

class RivetParagraph
{
public:
    RivetParagraph() = default;

    /// Starts a new, empty paragraph; with an ellipsis, text that does not fit one line ends in "…".
    /// The interface's reading direction is taken now (RivetInterfaceText::rightToLeft).
    void reset(bool withEllipsis, RivetReading reading = RivetReading::interface);
    /// Appends text in the style's family, colour and size with tabular figures; the paragraph takes
    /// the style's alignment. Nothing before the first reset.
    void addText(const std::string& text, const RivetTextStyle& style);
    /// Builds and lays out for `width` unless already laid out at that width (or empty). Alignment 0
    /// is the reading start: the right in a right-to-left interface.
    void layout(float width);
    /// Paints the laid-out paragraph with its layout-width box placed in `box` (0 start, 1 centre,
    /// 2 end per axis). Nothing without a paragraph or while empty; throws std::runtime_error
    /// "TNWChecked: value not valid" for text that was added after the last layout.
    void paintAligned(SkCanvas* canvas, int horizontal, int vertical, SkRect box);

    /// The laid-out height, or none before a layout.
    TNWChecked<float> height() const;
    /// Where the widest laid-out line begins, from the left of the layout width: 0 for lines at the
    /// left, more for lines aligned at the centre or the right. None before a layout.
    TNWChecked<float> linesLeft() const;

    std::unique_ptr<skia::textlayout::Paragraph> paragraph;
    std::unique_ptr<skia::textlayout::ParagraphBuilder> builder;
    TNWChecked<float> layoutWidth;
    int32_t alignment = 1;
    bool empty = true;
    /// Set at reset: an interface text in a right-to-left interface.
    bool rightToLeft = false;
    /// The style the builder builds with: the ellipsis and, for an interface text, the interface's
    /// direction (dropped at a layout whose text holds no letter of it).
    skia::textlayout::ParagraphStyle style;
    SkPoint paintOffset{0, 0};
};

} // namespace juce
