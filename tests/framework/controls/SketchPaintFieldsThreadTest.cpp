// The sketch control's painter fields under two threads, as the owner and the render thread use them:
// one thread replaces the rectangles, flags and the drawing hook while the other reads them and calls
// the hook. Run plain and under ThreadSanitizer; no JUCE.
#include "framework/controls/RivetSketchPaintFields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
struct FakePainter : juce::RivetSketchPaintFields<FakePainter>
{};
} // namespace

TEST(SketchPaintFields, ReplacingWhileTheRenderThreadReadsAndCalls)
{
    FakePainter painter;
    std::atomic<bool> done{false};
    std::atomic<long> calls{0};

    std::thread render([&] {
        long tornRectangles = 0;
        while (!done.load())
        {
            const juce::RivetRect16 r = painter.drawBounds.load();
            // Every rectangle the writer stores has width = 2 x and height = 3 x.
            if (r.width != 2.0f * r.x || r.height != 3.0f * r.x)
                ++tornRectangles;
            (void)painter.hitBounds.load();
            (void)painter.hidden.load();
            (void)painter.cornerRadius.load();
            (void)painter.angle.load();
            if (const auto hook = painter.loadDrawHook())
                (*hook)(nullptr, &painter);
        }
        EXPECT_EQ(tornRectangles, 0);
    });

    for (int i = 0; i < 20000; ++i)
    {
        const float x = float(i % 97);
        painter.drawBounds.store(juce::RivetRect16{x, x, 2.0f * x, 3.0f * x});
        painter.hitBounds.store(juce::RivetRect16{x, 0.0f, 1.0f, 1.0f});
        painter.hidden.store(i % 3 == 0);
        painter.cornerRadius.store(x);
        painter.angle.store(x * 0.01f);
        // Each hook owns state that dies with it: a call into a freed hook is what TSan and ASan see.
        auto owned = std::make_shared<int>(i);
        painter.setDrawHook([owned, &calls](SkCanvas*, FakePainter*) { calls.fetch_add(*owned >= 0 ? 1 : 0); });
    }
    painter.setDrawHook({});
    done.store(true);
    render.join();
    EXPECT_EQ(painter.loadDrawHook(), nullptr);
}
