// The editor's tooltip window: JUCE's tooltip window, drawn by the look and feel, that lets the mouse
// through along a 12-pixel margin at its edges (the drop shadow's room), so a pointer resting near a
// tooltip's edge still reaches the control below.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RivetTooltipWindow : public juce::TooltipWindow
{
public:
    /// No parent component; `delayMs` before a tooltip shows (the editor uses 700).
    explicit RivetTooltipWindow(int delayMs = 700);
    ~RivetTooltipWindow() override;

    /// False unless 12 <= x < width - 12 and 12 <= y < height - 12; inside, JUCE's default.
    bool hitTest(int x, int y) override;
};
