// The two toolbars under the main pane, rows of small text buttons drawn with symbol glyphs or short
// texts: the main toolbar (undo, redo, previous preset, the preset name, next preset, the A/B group)
// and the banner toolbar (preferences, diagnostics, manual, settings URL, language, MIDI learn, the
// zoom buttons). A toolbar builds, styles, places and relabels its buttons from the item table
// (toolbarItemLayout()); the editor connects the buttons' signals and feeds the toolbar its values.
//
// Threads: message thread; the buttons hand their drawing to the render thread themselves.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/checked/TNWChecked.h"

#include "framework/controls/RivetTextButton.h"
#include "framework/editor/ids/RvTaskButtonId.h"
#include "framework/editor/window/RivetAsyncFunction.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace juce
{
class RivetToolbar : public RivetComponent, public RivetSignals::Trackable
{
public:
    /// Builds the buttons of every item of toolbar `toolbarId` (1 main, 2 banner), in ascending id.
    explicit RivetToolbar(int toolbarId);
    ~RivetToolbar() override;

    /// Creates the item's two-state button when the toolbar has none for `id`, styles it (again, in
    /// place, for an existing one), sets its tooltip to itemName and makes it a visible child.
    void setUpItem(RvTaskButtonId id);
    /// The item's tooltip name; empty for ids without one.
    virtual std::string itemName(RvTaskButtonId id) const;
    /// The menu buttons (12, 13, 15, 19) back to state 0, without a flash.
    void resetMenuButtons();
    /// Zoom buttons' states and tooltips for the scale `scalePercent` and the width limits; only on a
    /// toolbar that has both zoom buttons.
    void updateZoomButtons(int scalePercent, int minWidth, int maxWidth, int baseWidth);
    /// The zoom tooltips again for the last scale, their factors ("0.8x") written with the decimal
    /// separator of the interface language now set.
    void updateZoomTooltips();

    /// Each button at its table rectangle less the toolbar's position.
    void resized() override;
    /// Restyles every item so glyph colours follow the theme.
    void lookAndFeelChanged() override;
    /// Every button's animate; true while any still animates.
    bool animate(bool force) override;

    /// The button of `id`; throws std::out_of_range when the toolbar has none.
    RivetTextButton& button(RvTaskButtonId id) const { return *buttons.at(id); }

    const int toolbarId;
    std::map<RvTaskButtonId, std::unique_ptr<RivetTextButton>> buttons;

protected:
    /// The theme's text colour, read through the scaffold each time.
    uint32_t textColour() const;

private:
    /// The arguments of the last updateZoomButtons (scale percent, width limits, base width).
    std::optional<std::array<int, 4>> lastZoom;
};

class RivetMainToolbar : public RivetToolbar
{
public:
    /// `bActive`: B is the active snapshot.
    explicit RivetMainToolbar(bool bActive);
    ~RivetMainToolbar() override;

    /// A stored name equal to `name` leaves everything as it is, whatever `force` says. An empty
    /// name (no preset) shows as "None" in the interface's language.
    void setPresetName(const String& name, bool force);
    /// Stores the flag; a modified name turns italic 300 ms later (not restarted while pending), a
    /// cleared flag shows at once.
    void setPresetModified(bool modified);
    /// Lays the stored name out as the content of every state of the preset button. Throws
    /// std::runtime_error "TNWChecked: value not valid" before both values are stored.
    void updatePresetName(bool force);
    void setABState(bool bActive);
    void setUndoRedoState(bool canUndo, bool canRedo);

    void lookAndFeelChanged() override;

    /// The name a preset's name shows as (its own, or the interface's word for it); unset: as it is.
    std::function<String(const String&)> presetNameShown;
    TNWChecked<String> presetName;
    TNWChecked<bool> presetModified;
    String shownName;
    bool shownModified = false;
    bool shownOnce = false;
    RivetHelpers::AsyncFunction delayedUpdate;
};

/// The banner toolbar: toolbar 2 with nothing of its own.
class RivetBannerToolbar : public RivetToolbar
{
public:
    RivetBannerToolbar();
};

/// The text of a code point, UTF-8.
std::string glyphText(juce_wchar codePoint);
} // namespace juce
