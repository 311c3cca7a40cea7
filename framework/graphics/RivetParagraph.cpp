/*
 * Collects styled text in a builder, turns it into a laid-out paragraph for a given width, then
 * paints or measures the result. A reset must come before text is added, and a layout before
 * painting or measuring. The layout width doubles as the mark of a current layout: reset and added
 * text clear it, layout sets it, and the measurements return none while it is cleared.
 */
#include "framework/graphics/RivetParagraph.h"

#include "platform/skia/text/SkFontMgr.h"
#include "platform/skia/text/SkShaperRuns.h"

#include "framework/graphics/RivetInterfaceText.h"

namespace juce
{

namespace tl = skia::textlayout;

sk_sp<tl::FontCollection> rivetFontCollection()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const sk_sp<tl::FontCollection> collection = [] {
        auto provider = sk_make_sp<tl::TypefaceFontProvider>();
        for (int id : {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11})
            provider->registerTypeface(typefaceForFont(id), SkString(fontFamilyName(id)));
        auto fc = sk_make_sp<tl::FontCollection>();
        fc->setDefaultFontManager(interfaceFontManager());
        fc->setAssetFontManager(provider);
        return fc;
    }();
    return collection;
}

void RivetParagraph::reset(bool withEllipsis, RivetReading reading)
{
    layoutWidth = TNWChecked<float>();
    alignment = 1;
    empty = true;
    style = tl::ParagraphStyle();
    if (withEllipsis)
        style.setEllipsis(SkString("\xE2\x80\xA6"));
    rightToLeft = false;
    if (reading == RivetReading::interface)
    {
        // Decided again at each layout from the text: a text without a letter of the interface's
        // direction (a Latin name in Arabic) keeps its own.
        rightToLeft = RivetInterfaceText::rightToLeft();
        style.setTextDirection(rightToLeft ? tl::TextDirection::kRtl : tl::TextDirection::kLtr);
    }
    builder = tl::ParagraphBuilder::make(style, rivetFontCollection());
    // Without a paragraph, painting draws nothing until the next layout.
    paragraph.reset();
}

void RivetParagraph::addText(const std::string& text, const RivetTextStyle& style)
{
    if (builder == nullptr)
        return;
    tl::TextStyle ts;
    ts.setFontFamilies({SkString(fontFamilyName(style.fontId))});
    // The bold ids ask for bold letters where they fall back to another face (an Arabic title is
    // set in the system's face, bold as the Latin title around it).
    const int id = style.fontId;
    if (id == fontTextBold || id == fontTextBoldNarrow || id == fontTextBoldNumbers || id == fontSwissNumbers)
        ts.setFontStyle(
            SkFontStyle(SkFontStyle::kBold_Weight, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant));
    ts.setColor(style.colour);
    ts.setFontSize(style.size);
    ts.addFontFeature(SkString("tnum"), 1);
    // Alignment belongs to the whole paragraph, so the last text added decides it: styles with 0
    // and then 2 give 2.
    alignment = style.alignment;
    builder->pushStyle(ts);
    builder->addText(text.c_str());
    builder->pop();
    // Makes the next layout build again even at an unchanged width, since the old paragraph lacks
    // this text.
    layoutWidth = TNWChecked<float>();
    empty = false;
}

void RivetParagraph::layout(float width)
{
    if (empty || builder == nullptr)
        return;
    if (layoutWidth.isValid() && layoutWidth.get() == width)
        return;
    layoutWidth = width;
    if (style.hasTextDirection())
    {
        const std::string& text = builder->getText();
        tl::ParagraphStyle own = style;
        // Only the local copy loses its direction. The member style keeps it, so text added later
        // can bring the direction back.
        if (!SkShaperRuns::holdsStrong(text.data(), text.size(), rightToLeft))
            own = tl::ParagraphStyle(), own.setEllipsis(style.getEllipsis());
        builder->setParagraphStyle(own);
    }
    paragraph = builder->Build();
    // Follows the interface, not the direction just chosen from the text: a Latin name in an
    // Arabic interface still stands at the right.
    const tl::TextAlign start = rightToLeft ? tl::TextAlign::kRight : tl::TextAlign::kLeft;
    paragraph->updateTextAlign(alignment == 2   ? tl::TextAlign::kRight
                               : alignment == 1 ? tl::TextAlign::kCenter
                                                : start);
    paragraph->layout(width);
}

void RivetParagraph::paintAligned(SkCanvas* canvas, int horizontal, int vertical, SkRect box)
{
    if (paragraph == nullptr || empty)
        return;
    const float width = layoutWidth.get(); // throws for text added since the last layout
    const float h = paragraph->getHeight();
    // Places the whole layout width, not the visible lines. With a box from 10 to 210 and a layout
    // width of 150, x is 10, 60 for the end and 35 for the centre.
    const float x = horizontal == 0   ? box.fLeft
                    : horizontal == 2 ? box.fRight - width
                                      : box.fLeft + (box.width() - width) / 2;
    // Text taller than the box overflows it: centred, a height of 30 in a box of 20 starts 5 above
    // the top.
    const float y = vertical == 0 ? box.fTop : vertical == 2 ? box.fBottom - h : box.fTop + (box.height() - h) / 2;
    paragraph->paint(canvas, x + paintOffset.fX, y + paintOffset.fY);
}

TNWChecked<float> RivetParagraph::height() const
{
    if (paragraph == nullptr || !layoutWidth.isValid())
        return {};
    return paragraph->getHeight();
}

TNWChecked<float> RivetParagraph::linesLeft() const
{
    if (paragraph == nullptr || !layoutWidth.isValid())
        return {};
    // With a width of 200 and a longest line of 120, 80 is spare: centred lines begin at 40,
    // right-aligned ones at 80.
    const float spare = layoutWidth.get() - paragraph->getLongestLine();
    if (alignment == 1)
        return spare / 2;
    return alignment == 2 || rightToLeft ? spare : 0.0f;
}

} // namespace juce
