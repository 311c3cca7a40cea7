/*
 * Builds a column of buttons from the item-table rows whose bar is 0 and owns them in a map by id.
 * The constructor creates and styles them, resized() places them from the same table, and
 * applyTheme() recolours the one glyph that depends on the theme.
 */
#include "framework/editor/window/RivetTaskButtons.h"

#include "product/data/RivetEditorLayout.h"

#include "framework/editor/window/RivetToolbar.h"
#include "framework/graphics/RivetFonts.h"

namespace juce
{
RivetTaskButtons::RivetTaskButtons()
{
    for (const auto& [itemId, item] : toolbarItemLayout())
        if (item.bar == 0)
            setUpButton(RvTaskButtonId(itemId));
    setInterceptsMouseClicks(false, true);
}

RivetTaskButtons::~RivetTaskButtons() = default;

std::string RivetTaskButtons::buttonName(RvTaskButtonId id)
{
    switch (id)
    {
    case taskGetCurrentSettings:
        return "Get Current Settings";
    case taskShowPluginOptions:
        return "Show Plugin Options";
    case taskAdvancedControls:
        return "Advanced Controls";
    default:
        return {};
    }
}

void RivetTaskButtons::setUpButton(RvTaskButtonId id)
{
    const bool advanced = id == taskAdvancedControls;
    // The advanced-pane button has two states and steps between them on a click; the others have
    // one and nothing to step to.
    auto b = std::make_unique<RivetTextButton>(unsigned(id), advanced ? 2u : 1u);
    b->cycleOnClick = advanced;
    b->handCursor = !advanced;
    if (b->handCursor)
        b->setMouseCursor(MouseCursor::PointingHandCursor);
    b->setWantsKeyboardFocus(false);
    b->setMouseClickGrabsKeyboardFocus(false);

    const std::string text = id == taskGetCurrentSettings ? "A" : id == taskShowPluginOptions ? "D" : glyphText(0xE118);
    const int fontId = advanced ? 3 : 6;
    const float size = id == taskGetCurrentSettings ? 62.0f : id == taskShowPluginOptions ? 46.0f : 26.0f;
    const uint32_t colour = id == taskGetCurrentSettings ? settingsGlyphColour(0) : 0xFFFFFFFFu;
    b->setAllStatesData(text, makeFont(fontId, colour, 1, 0xFF111111u, 0, size), false);
    {
        auto d = b->painter->data.write();
        d->shadow = false;
        if (!advanced)
            d->style = 1; // rounded; the advanced-pane button keeps the painter's default
    }
    b->setTooltipText(buttonName(id));
    // Checked before the button gets a parent: a duplicate is destroyed when b goes out of scope,
    // without ever having been a child of the column.
    if (buttons.count(id) != 0)
        return; // the first button of an id stays
    addAndMakeVisible(*b);
    buttons.emplace(id, std::move(b));
}

uint32_t RivetTaskButtons::settingsGlyphColour(int theme)
{
    // On the light sidebar a white disc is lost (1.3:1); the plates' grey keeps its cut-out arrow
    // plain (about 5.5:1 against the sidebar showing through it).
    return theme == 1 ? 0xFFFFFFFFu : 0xFF595959u;
}

void RivetTaskButtons::applyTheme(int theme)
{
    const auto found = buttons.find(taskGetCurrentSettings);
    if (found == buttons.end())
        return;
    // The call supplies text and font together, so the letter, font 6 and size 62 must match those
    // in setUpButton.
    found->second->setAllStatesData("A", makeFont(6, settingsGlyphColour(theme), 1, 0xFF111111u, 0, 62.0f), false);
}

void RivetTaskButtons::resized()
{
    const auto& table = toolbarItemLayout();
    for (auto& [id, b] : buttons)
    {
        const ToolbarItemLayout& item = table.at(id);
        // Table positions are not relative to the column: an item at x 912 in a column at x 900
        // lands at 12. y is used as it stands, which suits a column whose top is at 0.
        b->setBounds(int(item.x - float(getX())), int(item.y), int(item.width), int(item.height));
    }
}

bool RivetTaskButtons::animate(bool force)
{
    for (auto& [id, b] : buttons)
        b->animate(force);
    return false;
}
} // namespace juce
