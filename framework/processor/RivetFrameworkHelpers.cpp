#include "framework/processor/RivetFrameworkHelpers.h"

#include <cmath>
#include <limits>

namespace
{
struct UnitGlyphs
{
    const char* unit;
    juce::juce_wchar style1;
    juce::juce_wchar style2;
    juce::juce_wchar fallback;
};

// Private-use code points of the symbols font; 0 = the style has no glyph of its own.
constexpr UnitGlyphs glyphTable[] = {
    {"dB/Oct", 0xEB00, 0xEC00, 0xE800},
    {"kHz", 0xEB01, 0xEC01, 0xE801},
    {"Hz", 0xEB02, 0xEC02, 0xE802},
    {"dB", 0xEB03, 0xEC03, 0xE803},
    {"%", 0xEB04, 0xEC04, 0xE804},
    {"s", 0xEB05, 0xEC05, 0xE805},
    {"ms", 0xEB06, 0xEC06, 0xE806},
    {"BPM", 0, 0, 0xE808},
    {"x", 0, 0, 0xE809},
    {"#", 0, 0, 0x266F},
    {"b", 0, 0, 0x266D},
};
} // namespace

juce::String unitToSymbolGlyphs(const juce::String& unit, int style)
{
    for (const UnitGlyphs& g : glyphTable)
    {
        if (unit != g.unit)
            continue;
        juce::juce_wchar glyph = g.fallback;
        if (style == 1 && g.style1 != 0)
            glyph = g.style1;
        else if (style == 2 && g.style2 != 0)
            glyph = g.style2;
        return juce::String::charToString(glyph);
    }
    return unit;
}

juce::String addCurlyQuotes(const juce::String& text)
{
    return juce::String::charToString(0x201C) + text + juce::String::charToString(0x201D);
}

float physicalPixelSizeFor(int widthOnWindow, float displayScale, int componentWidth) noexcept
{
    const float span = std::ceil(float(widthOnWindow) * displayScale);
    int pixels = 0; // a NaN span (no usable scale) covers nothing
    if (span >= float(std::numeric_limits<int>::max()))
        pixels = std::numeric_limits<int>::max();
    else if (span <= float(std::numeric_limits<int>::min()))
        pixels = std::numeric_limits<int>::min();
    else if (span == span)
        pixels = int(span);
    return float(pixels) / float(componentWidth);
}

float getPhysicalPixelSize(const juce::Component* component)
{
    if (component == nullptr)
        return 0.0f;
    // Without a window there is no display to ask (and no need to reach the windowing system).
    juce::ComponentPeer* peer = component->getPeer();
    if (peer == nullptr)
        return 0.0f;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();

    // The component's bounds carried up to the desktop, through every level's position and
    // transform, locate the display it is on.
    juce::Rectangle<int> area(0, 0, component->getWidth(), component->getHeight());
    for (const juce::Component* c = component; c != nullptr; c = c->getParentComponent())
    {
        area += c->getPosition();
        if (c->isTransformed())
            area = area.transformedBy(c->getTransform());
    }
    const juce::Displays::Display* display = displays.getDisplayForRect(area);
    if (display == nullptr)
        return 0.0f;

    const float scale = float(display->scale);
    const int widthOnWindow = peer->getComponent().getLocalArea(component, component->getLocalBounds()).getWidth();
    return physicalPixelSizeFor(widthOnWindow, scale, component->getWidth());
}
