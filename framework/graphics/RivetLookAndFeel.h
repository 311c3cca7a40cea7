// RivetLookAndFeel: the process-wide look and feel as far as colours go: its theme, the interface
// scale and the theme palette that every component's colour lookup falls back to. One instance is
// shared by every editor and component of the process (RivetLookAndFeelWrapper::getShared) and is
// JUCE's default look and feel while it lives.
//
// Threads: construction, setTheme and getShared on the message thread; the palette's values,
// `theme` and `uiScalePercent` are atomics that the render thread reads.
#pragma once

#include "RivetColorPalette.h"

#include <TNWChecked.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace juce
{

class RivetLookAndFeel : public LookAndFeel_V4
{
public:
    /// Palette from the base list followed by the light list; theme 2 (drawn light); scale 100 %;
    /// every palette pair copied into JUCE's colour table.
    RivetLookAndFeel();

    /// The base list for an empty theme, the dark list for 1, the light list for any other value.
    static RivetColourPairs themeColours(TNWChecked<int> theme);

    /// Stores the theme, writes the theme list's colours into the palette entries it already has
    /// (other ids are ignored), then mirrors the palette into JUCE's colour table again.
    void setTheme(int value);

    /// 1 dark; any other value light.
    std::atomic<int> theme{0};
    /// Interface scale in percent, written by the editor.
    std::atomic<int> uiScalePercent{0};
    RivetColorPalette palette;

private:
    void mirrorPaletteIntoJuce();
};

/// The shared RivetLookAndFeel: JUCE's default look and feel from construction until destruction.
class RivetLookAndFeelWrapper : public RivetLookAndFeel
{
public:
    RivetLookAndFeelWrapper();
    ~RivetLookAndFeelWrapper() override;

    /// The live instance, or a new one when nobody holds one (then JUCE's default as well).
    /// Message thread; serialised by a spin lock.
    static std::shared_ptr<RivetLookAndFeelWrapper> getShared();
};

/// The theme colour constants (0xAARRGGBB).
namespace RivetThemeColours
{
extern const RivetColourPairs base;
extern const RivetColourPairs light;
extern const RivetColourPairs dark;
} // namespace RivetThemeColours

} // namespace juce
