/*
 * Builds the buttons of one toolbar from the item-table rows that carry its bar number, and keeps
 * their look, state and tooltips current. setUpItem serves both construction and a change of look
 * and feel. Styling sets the fixed looks; what depends on the moment, such as the preset name, the
 * copy glyph and the zoom steps, is put in by separate update methods. The main toolbar therefore
 * has to repeat the name and glyph updates after a restyle.
 */
#include "framework/editor/window/RivetToolbar.h"

#include "product/data/RivetEditorLayout.h"

#include "framework/editor/core/RivetWindowSize.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/language/RivetLanguage.h"

#include <cmath>

namespace juce
{
namespace
{
constexpr uint32_t transparent = 0x00FFFFFFu;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t secondColour = 0xFF111111u;
constexpr int themeTextColourId = 0x3000005;

enum ButtonStyle : int32_t
{
    roundedStyle = 1,
    rectangleStyle = 3
};

// Colours carry alpha in the top byte: 0xFF111111 with alpha 0x26 becomes 0x26111111. An alpha
// above 0xFF loses its upper bits in the shift.
uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

RivetTextStyle centredStyle(int fontId, uint32_t colour, float size)
{
    return makeFont(fontId, colour, 1, secondColour, 0, size);
}

void setShape(RivetTextButton& b, int32_t style, bool outlined)
{
    auto d = b.painter->data.write();
    d->style = style;
    d->outlined = outlined;
}

/// One decimal of percent / 100, then "x", with the interface language's decimal separator: 120 ->
/// "1.2x", "1,2x" in French.
std::string zoomText(float percent)
{
    // Dividing by 10, rounding and dividing by 10 again gives the nearest tenth, with halves going
    // up: 125 becomes 12.5, then 13, then "1.3x"; 100 gives "1.0x".
    return RivetLanguage::withDecimalSeparator(String(std::round(double(percent) / 10.0) / 10.0, 1).toStdString() + "x",
                                               RivetInterfaceText::language());
}

void setTooltipIfDifferent(RivetTextButton& b, const String& text)
{
    if (b.tooltipText != text)
        b.setTooltipText(text);
}
} // namespace

std::string glyphText(juce_wchar codePoint) { return String::charToString(codePoint).toStdString(); }

RivetToolbar::RivetToolbar(int id) : toolbarId(id)
{
    for (const auto& [itemId, item] : toolbarItemLayout())
        if (item.bar == toolbarId)
            setUpItem(RvTaskButtonId(itemId));
}

RivetToolbar::~RivetToolbar() = default;

uint32_t RivetToolbar::textColour() const { return scaffold->findColour(themeTextColourId); }

namespace
{
// The looks of the toolbar's items, by kind; `c` is the theme's text colour.

/// A glyph, `dim` in state 0 and `bright` in state 1, on a transparent body (undo, redo, zoom).
void styleTwoStateGlyph(RivetTextButton& b, juce_wchar codePoint, uint32_t dim, uint32_t bright, int32_t shape)
{
    const std::string glyph = glyphText(codePoint);
    b.cycleOnClick = false;
    b.setStateData(0, glyph, centredStyle(3, dim, 14.0f), false);
    b.setStateData(1, glyph, centredStyle(3, bright, 14.0f), false);
    setShape(b, shape, false);
    b.scaffold->setColour(0, transparent);
    b.scaffold->setColour(2, transparent);
}

void stylePresetArrow(RivetTextButton& b, RvTaskButtonId id, uint32_t c)
{
    b.cycleOnClick = false;
    b.setAllStatesData(glyphText(id == taskPrevPreset ? 0xE80A : 0xE80B), centredStyle(3, c, 18.0f), false);
    setShape(b, rectangleStyle, false);
    b.scaffold->setColour(4, withAlpha(c, 0x26));
}

void stylePresetsButton(RivetTextButton& b, uint32_t c)
{
    b.cycleOnClick = true;
    // The text stays empty here because updatePresetName fills it in; a restyle therefore wipes
    // the shown name until that method runs again.
    b.setAllStatesData("", centredStyle(0, c, 14.0f), false);
    setShape(b, rectangleStyle, false);
    b.scaffold->setColour(0, transparent);
    b.scaffold->setColour(1, transparent);
    b.scaffold->setColour(2, withAlpha(c, 0x26));
    b.scaffold->setColour(3, transparent);
    b.scaffold->setColour(4, withAlpha(c, 0x26));
    b.scaffold->setColour(5, transparent);
}

void styleABToggle(RivetTextButton& b, RvTaskButtonId id, uint32_t c)
{
    const std::string letter = id == taskToggleA ? "A" : "B";
    // A click must not flip the letter by itself: setABState sets both toggles from the side that
    // is active.
    b.cycleOnClick = false;
    b.setStateData(0, letter, centredStyle(3, withAlpha(c, 0x59), 15.0f), false);
    b.setStateData(1, letter, centredStyle(3, c, 15.0f), false);
    setShape(b, roundedStyle, true);
    b.scaffold->setColour(0, transparent);
    b.scaffold->setColour(1, withAlpha(c, 0));
    b.scaffold->setColour(2, transparent);
    b.scaffold->setColour(3, withAlpha(c, 0x80));
    b.scaffold->setColour(4, withAlpha(c, 0x26));
}

/// Preferences, Diagnostics, Manual, Language, Settings URL and MIDI Learn: a glyph on white.
void styleIconButton(RivetTextButton& b, RvTaskButtonId id)
{
    static const std::map<int, juce_wchar> glyphs = {{taskPreferences, 0xE104}, {taskDiagnostics, 0xE11E},
                                                     {taskManual, 0xE11B},      {taskLanguage, 0xE11C},
                                                     {taskSettingsURL, 0xE11D}, {taskMidiLearn, 0xE120}};
    // Manual and Settings URL open something and have no state to hold. The other four move to
    // state 1 on a click, and resetMenuButtons puts them back to 0.
    b.cycleOnClick = id != taskManual && id != taskSettingsURL;
    b.setAllStatesData(glyphText(glyphs.at(id)), centredStyle(3, withAlpha(white, 0xF2), 14.0f), false);
    setShape(b, roundedStyle, false);
}

void styleItem(RivetTextButton& b, RvTaskButtonId id, uint32_t c)
{
    switch (id)
    {
    case taskUndo:
    case taskRedo:
        styleTwoStateGlyph(b, id == taskUndo ? 0xE110 : 0xE111, withAlpha(c, 0x59), withAlpha(c, 0xFF), rectangleStyle);
        break;
    case taskPrevPreset:
    case taskNextPreset:
        stylePresetArrow(b, id, c);
        break;
    case taskPresets:
        stylePresetsButton(b, c);
        break;
    case taskToggleA:
    case taskToggleB:
        styleABToggle(b, id, c);
        break;
    case taskCopyAB:
        // No glyph is set here, since it depends on the active side; setABState supplies it
        // together with the tooltip.
        b.cycleOnClick = false;
        setShape(b, roundedStyle, false);
        break;
    case taskPreferences:
    case taskDiagnostics:
    case taskManual:
    case taskLanguage:
    case taskSettingsURL:
    case taskMidiLearn:
        styleIconButton(b, id);
        break;
    case taskZoomIn:
    case taskZoomOut:
        styleTwoStateGlyph(b, id == taskZoomIn ? 0xE23B : 0xE23A, withAlpha(white, 0x3F), withAlpha(white, 0xF2),
                           roundedStyle);
        break;
    default:
        break;
    }
}

/// Undo, redo and zoom look and act disabled in state 0; MIDI Learn pulses once a second.
void setUpItemBehaviour(RivetTextButton& b, RvTaskButtonId id)
{
    if (id == taskUndo || id == taskRedo || id == taskZoomIn || id == taskZoomOut)
        b.addUnclickableState();
    if (id == taskMidiLearn)
    {
        auto& pulse = b.painter->animations[1];
        if (pulse.durationMs.load() != 1000.0f)
            pulse.setDuration(1000.0f);
        pulse.repeats = 1;
        pulse.repeatIncrement = 0;
    }
}
} // namespace

void RivetToolbar::setUpItem(RvTaskButtonId id)
{
    auto& slot = buttons[id];
    // An existing button is kept and restyled in place, so pointers to it and connections to its
    // signals survive a change of look and feel.
    if (slot == nullptr)
        slot = std::make_unique<RivetTextButton>(unsigned(id), 2u);
    RivetTextButton& b = *slot;
    b.setWantsKeyboardFocus(false);
    b.setMouseClickGrabsKeyboardFocus(false);
    styleItem(b, id, textColour());
    setUpItemBehaviour(b, id);
    b.setTooltipText(itemName(id));
    if (b.getParentComponent() != this)
        addAndMakeVisible(b);
    b.dirty = true;
}

std::string RivetToolbar::itemName(RvTaskButtonId id) const
{
    switch (id)
    {
    case taskUndo:
        return "Undo";
    case taskRedo:
        return "Redo";
    case taskPrevPreset:
        return "Prev Preset";
    case taskPresets:
        return "Presets";
    case taskNextPreset:
        return "Next Preset";
    case taskToggleA:
    case taskToggleB:
        return "Toggle A/B";
    case taskPreferences:
        return "Preferences";
    case taskDiagnostics:
        return "Diagnostics";
    case taskManual:
        return "Manual";
    case taskLanguage:
        return "Language";
    case taskSettingsURL:
        return "Settings URL";
    case taskZoomIn:
    case taskZoomOut:
        return "Zoom";
    case taskMidiLearn:
        return "MIDI Learn";
    default:
        return {};
    }
}

void RivetToolbar::resetMenuButtons()
{
    for (RvTaskButtonId id : {taskPreferences, taskDiagnostics, taskLanguage, taskMidiLearn})
        buttons.at(id)->setState(0, false);
}

void RivetToolbar::updateZoomButtons(int scalePercent, int minWidth, int maxWidth, int baseWidth)
{
    // A toolbar without both zoom buttons leaves here, before lastZoom is stored, so
    // updateZoomTooltips does nothing for it either.
    if (buttons.count(taskZoomIn) == 0 || buttons.count(taskZoomOut) == 0)
        return;
    lastZoom = std::array<int, 4>{scalePercent, minWidth, maxWidth, baseWidth};
    const WindowSizeSteps steps = getWindowSizeSteps(scalePercent, minWidth, maxWidth, baseWidth);
    RivetTextButton& in = *buttons.at(taskZoomIn);
    RivetTextButton& out = *buttons.at(taskZoomOut);
    // When no further step is possible in a direction, its button goes to state 0 and takes no
    // click. A larger step of 120 gives the tooltip "Zoom: 1.2x".
    in.setState(steps.canGrow ? 1 : 0, false);
    out.setState(steps.canShrink ? 1 : 0, false);
    setTooltipIfDifferent(in, itemName(taskZoomIn) + ": " + zoomText(steps.larger));
    setTooltipIfDifferent(out, itemName(taskZoomOut) + ": " + zoomText(steps.smaller));
}

// The decimal separator follows the interface language, so a language change replays the last
// figures; before the first updateZoomButtons there are none and nothing happens.
void RivetToolbar::updateZoomTooltips()
{
    if (lastZoom)
        updateZoomButtons((*lastZoom)[0], (*lastZoom)[1], (*lastZoom)[2], (*lastZoom)[3]);
}

void RivetToolbar::resized()
{
    const auto& table = toolbarItemLayout();
    for (auto& [id, b] : buttons)
    {
        const ToolbarItemLayout& item = table.at(id);
        // Table positions share the coordinates of the bar's own position: with the bar at 200, 10
        // an item at 230, 14 is placed at 30, 4.
        b->setBounds(int(item.x - float(getX())), int(item.y - float(getY())), int(item.width), int(item.height));
    }
}

void RivetToolbar::lookAndFeelChanged()
{
    for (const auto& [itemId, item] : toolbarItemLayout())
        if (item.bar == toolbarId)
            setUpItem(RvTaskButtonId(itemId));
}

bool RivetToolbar::animate(bool force)
{
    bool any = false;
    // The call has to stand before the ||: the other way round, the first button to report true
    // would keep the rest from being animated.
    for (auto& [id, b] : buttons)
        any = b->animate(force) || any;
    return any;
}

// ---- main toolbar

RivetMainToolbar::RivetMainToolbar(bool bActive) : RivetToolbar(1), delayedUpdate([this] { updatePresetName(false); })
{
    setABState(bActive);
}

// The delayed update captures this, so it is stopped before the members it would use are
// destroyed.
RivetMainToolbar::~RivetMainToolbar() { delayedUpdate.stop(); }

void RivetMainToolbar::setPresetName(const String& name, bool force)
{
    if (presetName.isValid() && presetName.get() == name)
        return;
    presetName = name;
    updatePresetName(force);
}

void RivetMainToolbar::setPresetModified(bool modified)
{
    if (presetModified.isValid() && presetModified.get() == modified)
        return;
    presetModified = modified;
    if (!presetName.isValid())
        return;
    // Turning the mark on waits, turning it off is handled at once. A pending update is not
    // restarted, so repeated changes cannot keep postponing it. It reads the flag when it fires,
    // so if the mark was withdrawn in the meantime it finds nothing to change.
    if (modified && shownOnce)
    {
        if (!delayedUpdate.isPending())
            delayedUpdate.start(300);
    }
    else
    {
        updatePresetName(false);
    }
}

void RivetMainToolbar::updatePresetName(bool force)
{
    const String name = presetName.get().isEmpty() ? RivetInterfaceText::tr("None")
                        : presetNameShown          ? presetNameShown(presetName.get())
                                                   : presetName.get();
    const bool modified = presetModified.get();
    // The comparison uses the text as displayed, not the raw name, so a new language or a
    // different result from presetNameShown is noticed; force skips it.
    if (shownOnce && shownName == name && shownModified == modified && !force)
        return;
    shownName = name;
    shownModified = modified;
    shownOnce = true;

    RivetTextButton& b = *buttons.at(taskPresets);
    auto content = std::make_shared<RivetTextButton::ButtonData>();
    content->paragraph = std::make_unique<RivetParagraph>();
    content->paragraph->reset(true);
    content->paragraph->addText(name.toStdString(), centredStyle(modified ? 1 : 0, textColour(), 14.0f));
    // The modified state shows as a change of font, 1 instead of 0. The layout leaves 20 of the
    // button's width free: a button 220 wide gives the text 200.
    content->paragraph->layout(float(b.getWidth() - 20));
    std::shared_ptr<const RivetTextButton::ButtonData> shared = std::move(content);
    for (unsigned int s = 0; s < b.stateCount; ++s)
        b.storeStateData(s, shared, false);
}

void RivetMainToolbar::setABState(bool bActive)
{
    RivetTextButton& copy = *buttons.at(taskCopyAB);
    copy.setAllStatesData(glyphText(bActive ? 0xE208 : 0xE207), centredStyle(3, textColour(), 17.0f), false);
    // One of the two is always bright and the other dim: with B active, A goes to state 0, B to
    // state 1, and the copy button offers "Copy B to A".
    buttons.at(taskToggleA)->setState(bActive ? 0 : 1, false);
    buttons.at(taskToggleB)->setState(bActive ? 1 : 0, false);
    setTooltipIfDifferent(copy, bActive ? "Copy B to A" : "Copy A to B");
}

void RivetMainToolbar::setUndoRedoState(bool canUndo, bool canRedo)
{
    buttons.at(taskUndo)->setState(canUndo ? 1 : 0, false);
    buttons.at(taskRedo)->setState(canRedo ? 1 : 0, false);
}

void RivetMainToolbar::lookAndFeelChanged()
{
    RivetToolbar::lookAndFeelChanged();
    // The active side is read back from toggle A, where any state but 1 means B. The call is
    // needed because the restyle leaves the copy glyph in the old text colour.
    setABState(buttons.at(taskToggleA)->currentState != 1);
    // The restyle has emptied the presets button, so the record of what was shown is dropped;
    // otherwise updatePresetName would find nothing new and leave the button blank.
    shownOnce = false;
    if (presetName.isValid() && presetModified.isValid())
        updatePresetName(false);
}

RivetBannerToolbar::RivetBannerToolbar() : RivetToolbar(2) {}
} // namespace juce
