// Popup-menu items with components of their own: section headers above each group of a context
// menu, and an item around a live content component (the diagnostics view) that can close every open
// menu a moment after a click.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace juce
{

namespace RivetPopupMenu
{

/// A section header: its text is the component's name (and the item's title). Clicking it neither
/// triggers nor closes anything.
class Header : public PopupMenu::CustomComponent
{
public:
    explicit Header(const String& text);
    ~Header() override;
    /// With RivetLookAndFeel: the bold text's size plus the header margins; otherwise unchanged.
    void getIdealSize(int& idealWidth, int& idealHeight) override;
    /// With RivetLookAndFeel: the header item drawn by the look and feel; otherwise nothing.
    void paint(Graphics& g) override;
};

/// An item that shows `content` (owned) at the size it had at construction and repaints every second.
class CustomComponent : public PopupMenu::CustomComponent, private Timer
{
public:
    /// `dismissDelayMs` after a press every open menu is dismissed; 0 keeps the menu open.
    CustomComponent(std::unique_ptr<Component> content, int dismissDelayMs);
    ~CustomComponent() override;

    void mouseDown(const MouseEvent& e) override;
    void paint(Graphics& g) override;
    void getIdealSize(int& idealWidth, int& idealHeight) override;

    std::unique_ptr<Component> content;
    int32_t idealWidth = 0;
    int32_t idealHeight = 0;
    int32_t dismissDelayMs = 0;

private:
    void timerCallback() override;
};

} // namespace RivetPopupMenu

/// Adds a section header item (id -1) titled `text`.
void addMenuHeader(PopupMenu& menu, const String& text);

} // namespace juce
