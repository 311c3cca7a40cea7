// Components and painters of the render tree tests: a framework component that fills its bounds
// (optionally as a rounded panel) and counts its painter's runs, and a mock editor tree on the
// 793 x 402 canvas.
#pragma once

#include "framework/graphics/RivetSkiaComponent.h"

#include <atomic>
#include <memory>
#include <stdexcept>

namespace juce
{

/// Fills its component's bounds with one colour (optionally a rounded panel with an outline) and counts its runs.
struct FillPainter : RivetSkiaComponent::PainterBase
{
    FillPainter(const RivetSkiaComponent::Scaffold* s, SkColor c, bool panel = false)
        : scaffold(s),
          colour(c),
          rounded(panel)
    {
    }
    void paint(SkCanvas* canvas) override
    {
        ++calls;
        if (throwFrom > 0 && calls >= throwFrom)
            throw std::runtime_error("TNWChecked: value not valid");
        const auto w = float(scaffold->bounds.getWidth()), h = float(scaffold->bounds.getHeight());
        SkPaint p;
        p.setColor(colour.load());
        p.setAntiAlias(true);
        if (!rounded)
        {
            canvas->drawRect(SkRect::MakeWH(w, h), p);
            return;
        }
        canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeWH(w, h), 8, 8), p);
        p.setStyle(SkPaint::kStroke_Style);
        p.setStrokeWidth(2);
        p.setColor(0xFF202020);
        canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(1, 1, w - 2, h - 2), 7, 7), p);
        p.setStyle(SkPaint::kFill_Style);
        p.setColor(0xFFFFFFFF);
        canvas->drawCircle(w - 14, 14, 6, p);
    }
    const RivetSkiaComponent::Scaffold* scaffold;
    std::atomic<SkColor> colour;
    bool rounded;
    std::atomic<int> calls{0};
    int throwFrom = 0;
};

/// A framework component with a FillPainter.
struct Box : RivetMetaComponent
{
    explicit Box(SkColor c, bool panel = false) : painter(std::make_shared<FillPainter>(scaffold.get(), c, panel))
    {
        setPainter(painter);
    }
    std::shared_ptr<FillPainter> painter;
};

/// A mock editor on the 793 x 402 canvas: a content container drawn through a forced layer, opaque
/// panels, a translucent overlay, nested clipping and a framework component inside a plain JUCE one.
struct MockEditor
{
    MockEditor()
    {
        root.setSize(793, 402);
        content.setBounds(0, 0, 793, 402);
        content.scaffold->forceLayer = true;
        root.addAndMakeVisible(content);
        left.setBounds(12, 12, 240, 378);
        right.setBounds(264, 12, 517, 250);
        content.addAndMakeVisible(left);
        content.addAndMakeVisible(right);
        inner.setBounds(20, 300, 260, 60); // reaches out of the left panel: clipped by it
        left.addAndMakeVisible(inner);
        deep.setBounds(200, 10, 80, 40); // inside inner, partly outside both
        inner.addAndMakeVisible(deep);
        holder.setBounds(264, 274, 517, 116); // a plain JUCE component
        content.addAndMakeVisible(holder);
        held.setBounds(10, 10, 200, 96);
        holder.addAndMakeVisible(held);
        overlay.setBounds(180, 120, 300, 200);
        overlay.setAlpha(0.6f);
        content.addAndMakeVisible(overlay);
    }
    Component root;
    Box content{0xFF1E1E24};
    Box left{0xFF3A6EA5, true}, right{0xFFD8D8D0, true}, inner{0xFFE0A030, true}, deep{0xFF20A060, true};
    Component holder;
    Box held{0xFFB04050, true};
    Box overlay{0xFF101010, true};
};

} // namespace juce
