// The tooltip window lets the mouse through along a 12-pixel margin.

#include "framework/editor/core/RivetTooltipWindow.h"

#include <gtest/gtest.h>

TEST(TooltipWindow, HitTestMargin)
{
    RivetTooltipWindow window;
    window.setSize(100, 60);
    const bool inside = window.juce::TooltipWindow::hitTest(50, 30);
    struct Row
    {
        int x, y;
        bool hit;
    };
    const Row rows[] = {{11, 30, false}, {12, 30, inside}, {87, 30, inside}, {88, 30, false},
                        {50, 11, false}, {50, 12, inside}, {50, 47, inside}, {50, 48, false}};
    for (const Row& r : rows)
        EXPECT_EQ(window.hitTest(r.x, r.y), r.hit) << r.x << "," << r.y;

    // 24 pixels or less: never hit.
    window.setSize(24, 60);
    for (int x = -1; x <= 25; ++x)
        EXPECT_FALSE(window.hitTest(x, 30)) << x;
}
