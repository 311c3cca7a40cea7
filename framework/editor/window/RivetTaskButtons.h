// RivetTaskButtons: the column on the right edge of the main pane with the task buttons (advanced
// pane, plug-in options, current settings). It builds, styles and places them from the item table
// (the rows of toolbarItemLayout() in bar 0); the editor connects their clicks. The column takes no
// clicks itself: a click between its buttons reaches what lies beneath. Message thread.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetTextButton.h"
#include "framework/editor/ids/RvTaskButtonId.h"

#include <map>
#include <memory>
#include <string>

namespace juce
{
class RivetTaskButtons : public RivetComponent, public RivetSignals::Trackable
{
public:
    RivetTaskButtons();
    ~RivetTaskButtons() override;

    /// Creates, styles and adds the button of `id`; when the column already has one for the id, the
    /// new one is dropped and the first stays.
    void setUpButton(RvTaskButtonId id);
    /// The tooltip of a task button; empty for any other id.
    static std::string buttonName(RvTaskButtonId id);
    /// The glyphs' colours for a theme (1 dark, else light): the current-settings disc, which has no
    /// plate of its own, is the plates' dark grey on the light sidebar and white on the dark one.
    void applyTheme(int theme);
    /// The current-settings glyph's colour in a theme.
    static uint32_t settingsGlyphColour(int theme);

    /// Each button at its table rectangle less the column's x position.
    void resized() override;
    /// Every button's animate; reports false (the buttons mark themselves for redrawing).
    bool animate(bool force) override;

    RivetTextButton& button(RvTaskButtonId id) const { return *buttons.at(id); }

    std::map<RvTaskButtonId, std::unique_ptr<RivetTextButton>> buttons;
};
} // namespace juce
