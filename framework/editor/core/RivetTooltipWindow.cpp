/*
 * The outer 12 pixels take no mouse hits: at width 100, only x from 12 to 87 reaches JUCE's test.
 */
#include "framework/editor/core/RivetTooltipWindow.h"

RivetTooltipWindow::RivetTooltipWindow(int delayMs) : juce::TooltipWindow(nullptr, delayMs) {}

RivetTooltipWindow::~RivetTooltipWindow() = default;

bool RivetTooltipWindow::hitTest(int x, int y)
{
    constexpr int margin = 12;
    if (x < margin || x >= getWidth() - margin || y < margin || y >= getHeight() - margin)
        return false;
    return juce::TooltipWindow::hitTest(x, y);
}
