// The tooltip side of a control or text button: JUCE's settable tooltip string is non-empty only while
// the tooltip is meant to appear, and the text to show is kept apart from it, in English: it is shown
// in the interface language.
//
// Threads: message thread.
#pragma once

#include "framework/graphics/RivetInterfaceText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

class RivetTooltipClient : public SettableTooltipClient
{
public:
    /// Stores the text; while the tooltip is shown, JUCE's string follows.
    void setTooltipText(const String& text)
    {
        tooltipText = text;
        if (tooltipShown)
            setTooltip(RivetInterfaceText::trJoined(tooltipText));
    }
    /// Hands the text, in the interface language, to JUCE's string.
    void showTooltip()
    {
        setTooltip(RivetInterfaceText::trJoined(tooltipText));
        tooltipShown = true;
    }
    /// Empties JUCE's string when the tooltip was shown.
    void hideTooltip()
    {
        if (tooltipShown)
        {
            setTooltip({});
            tooltipShown = false;
        }
    }

    bool hovering = false;     ///< the pointer is over the element
    bool tooltipShown = false; ///< JUCE's tooltip string holds the text
    String tooltipText;
};

} // namespace juce
