#include "framework/editor/window/RivetTaskButtons.h"

#include "product/data/RivetEditorLayout.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/editor/window/RivetToolbar.h"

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
    case taskGetCurrentSettings: return "Get Current Settings";
    case taskShowPluginOptions: return "Show Plugin Options";
    case taskAdvancedControls: return "Advanced Controls";
    default: return {};
    }
}

void RivetTaskButtons::setUpButton(RvTaskButtonId id)
{
    const bool advanced = id == taskAdvancedControls;
    auto b = std::make_unique<RivetTextButton>(unsigned(id), advanced ? 2u : 1u);
    b->cycleOnClick = advanced;
    b->handCursor = !advanced;
    if (b->handCursor)
        b->setMouseCursor(MouseCursor::PointingHandCursor);
    b->setWantsKeyboardFocus(false);
    b->setMouseClickGrabsKeyboardFocus(false);

    const std::string text = id == taskGetCurrentSettings ? "A"
                             : id == taskShowPluginOptions ? "D"
                                                           : glyphText(0xE118);
    const int fontId = advanced ? 3 : 6;
    const float size = id == taskGetCurrentSettings ? 62.0f : id == taskShowPluginOptions ? 46.0f : 26.0f;
    b->setAllStatesData(text, makeFont(fontId, 0xFFFFFFFFu, 1, 0xFF111111u, 0, size), false);
    {
        auto d = b->painter->data.write();
        d->shadow = false;
        if (!advanced)
            d->style = 1; // rounded; the advanced-pane button keeps the painter's default
    }
    b->setTooltipText(buttonName(id));
    if (buttons.count(id) != 0)
        return; // the first button of an id stays
    addAndMakeVisible(*b);
    buttons.emplace(id, std::move(b));
}

void RivetTaskButtons::resized()
{
    const auto& table = toolbarItemLayout();
    for (auto& [id, b] : buttons)
    {
        const ToolbarItemLayout& item = table.at(id);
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
