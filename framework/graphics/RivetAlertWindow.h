// RivetAlertWindow: the alerts of the interface, laid out as the look and feel sets their text.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/// JUCE's alert window sized to its text as the look and feel sets it (JUCE measures it in its own
/// faces, with a blank line under the title, which left an empty band above the buttons), its
/// buttons in a row under the text, in reading order (the first at the right in a right-to-left
/// interface).
class RivetAlertWindow : public AlertWindow
{
public:
    using AlertWindow::AlertWindow;

    /// Where the text starts: from the top edge, and from the window's sides.
    static constexpr int textTop = 14, textSide = 10;
    /// The gap between the text and the buttons, and under the buttons.
    static constexpr int gapAboveButtons = 18, gapBelowButtons = 14;

    /// The room JUCE's icon takes left of the text: 80 px, none without an icon.
    static int iconRoom(const AlertWindow& alert)
    {
        return alert.getAlertType() != MessageBoxIconType::NoIcon ? 80 : 0;
    }
    /// Sizes the window to its text at the width JUCE chose and places the buttons under it.
    void layOutForText();
    void lookAndFeelChanged() override;
};

} // namespace juce
