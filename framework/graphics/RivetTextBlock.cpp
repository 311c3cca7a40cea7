/*
 * Text is gathered in one paragraph and painted through a second pointer to it. setParagraphText
 * appends runs, the caller lays the paragraph out, and publishParagraph stores it for the painter
 * and raises the dirty flag. From then on both sides share one object, so the next append builds a
 * new one.
 */
#include "framework/graphics/RivetTextBlock.h"

namespace juce
{

RivetTextBlock::Painter::Painter(RivetSkiaComponent::Scaffold* s) : scaffold(s) {}

void RivetTextBlock::Painter::paint(SkCanvas* canvas)
{
    // This local reference keeps the paragraph alive for the whole paint, even if another is
    // published meanwhile.
    const std::shared_ptr<RivetParagraph> p = std::atomic_load(&paragraph);
    if (p != nullptr && !p->empty && p->paragraph != nullptr)
        p->paragraph->paint(canvas, 0, 0);
}

RivetTextBlock::RivetTextBlock() : style(makeFont(1, 0xFFFFFFFF, 0, 0xFF111111, 0, 14))
{
    painter = std::make_shared<Painter>(scaffold.get());
    setPainter(painter);
}

RivetTextBlock::~RivetTextBlock()
{
    style.font.setTypeface(nullptr);
    paragraph.reset();
    painter.reset();
}

void RivetTextBlock::setParagraphText(const std::string& text)
{
    const bool published = paragraph != nullptr && std::atomic_load(&painter->paragraph) == paragraph;
    if (paragraph == nullptr || paragraph->empty || published)
    {
        auto fresh = std::make_shared<RivetParagraph>();
        fresh->reset(false);
        // The replay uses the current `style`, so a style changed since the earlier calls applies
        // to their runs too.
        if (published && !paragraph->empty)
            for (const std::string& earlier : texts)
                fresh->addText(earlier, style);
        else
            texts.clear();
        paragraph = std::move(fresh);
    }
    paragraph->addText(text, style);
    texts.push_back(text);
}

void RivetTextBlock::publishParagraph()
{
    // Stored before the flag is raised, so a repaint that sees the flag finds the new paragraph.
    std::atomic_store(&painter->paragraph, paragraph);
    scaffold->dirty.store(true);
}

TNWChecked<float> RivetTextBlock::paragraphHeight() const
{
    return paragraph != nullptr ? paragraph->height() : TNWChecked<float>();
}

} // namespace juce
