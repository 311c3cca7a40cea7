// RivetTextBlock: a Skia-drawn component that shows one paragraph.
//
// Threads: the block on the message thread; its painter on the render thread paints the paragraph
// the block published (atomic shared-pointer store) after its layout, which is never changed again.
#pragma once

#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace juce
{

class RivetTextBlock : public RivetComponent
{
public:
    class Painter : public RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(RivetSkiaComponent::Scaffold* scaffold);
        /// Paints the published paragraph at (0, 0) when it has text and a layout.
        void paint(SkCanvas* canvas) override;

        RivetSkiaComponent::Scaffold* scaffold = nullptr;
        std::shared_ptr<RivetParagraph> paragraph; ///< atomic store by the block, atomic load here
    };

    RivetTextBlock();
    ~RivetTextBlock() override;

    /// Appends text in the block's style. A paragraph already handed to the painter is never changed:
    /// the text then goes into a fresh paragraph that repeats the earlier runs.
    void setParagraphText(const std::string& text);
    /// Hands the block's paragraph to the painter and marks the block dirty (after its layout).
    void publishParagraph();
    /// The height of the block's paragraph; none before a layout.
    TNWChecked<float> paragraphHeight() const;
    /// The texts appended so far, in order.
    const std::vector<std::string>& runs() const { return texts; }

    std::shared_ptr<Painter> painter;
    std::shared_ptr<RivetParagraph> paragraph;
    RivetTextStyle style;

private:
    std::vector<std::string> texts; ///< the runs of `paragraph`, to rebuild it fresh
};

} // namespace juce
