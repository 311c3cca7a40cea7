// Small helpers that the controls, the sketch view, the preset browser and the editor share: a
// unit's glyph in the embedded symbols font, typographic quotes, and the physical pixel size of a
// component on screen. They keep no state.
//
// Threads: unitToSymbolGlyphs and addCurlyQuotes any thread; getPhysicalPixelSize message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// The one-character glyph text of `unit` in the symbols font ("PluginSymbols.otf") for `style`
/// (1 and 2 have sets of their own; every other style, and a unit missing from the style's set,
/// uses the default set), or `unit` itself when no set has it. Whole-text, case-sensitive match.
juce::String unitToSymbolGlyphs(const juce::String& unit, int style);

/// `text` between U+201C and U+201D.
juce::String addCurlyQuotes(const juce::String& text);

/// Physical screen pixels per horizontal pixel of `component`: 0 for a null component, one that
/// is on no window, or one on no display; a component of width 0 gives a non-finite result.
float getPhysicalPixelSize(const juce::Component* component);

/// The arithmetic of getPhysicalPixelSize: ceil(widthOnWindow * displayScale), limited to the
/// largest int, divided by componentWidth. `widthOnWindow` is the component's width in the
/// coordinates of its window's top-level component.
float physicalPixelSizeFor(int widthOnWindow, float displayScale, int componentWidth) noexcept;
