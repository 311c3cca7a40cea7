/*
 * Turns a requested scale into a window size that fits the wrapper's width limits, and works out
 * which zoom steps lie around the current scale. The width is settled first; the scale in effect
 * and the height are then derived from it, so the proportions survive limiting. The functions
 * share no state, and out-of-range input ends in a limit or a default.
 */
#include "framework/editor/core/RivetWindowSize.h"

#include "framework/graphics/RivetFonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// The texts that hold the label floor at every size hold it at the smallest one.
static_assert(windowSizeStepPercents[0] == int(juce::smallestInterfaceScale * 100.0f + 0.5f));

EditorWidthLimits editorWidthLimits(int wrapperType) noexcept
{
    if (wrapperType == wrapperTypeAAX)
        return {453, 1511};
    return {100, 2000};
}

EditorWindowSize editorWindowSize(bool advancedPaneOpen, float scale, int wrapperType) noexcept
{
    const EditorWidthLimits limits = editorWidthLimits(wrapperType);
    const int base = editorBaseWidth(advancedPaneOpen);
    // A host scale of NaN or a huge factor must not reach an int conversion unchecked.
    const double s = std::isnan(scale) ? 0.0 : std::max(double(scale), 0.0);
    // With a base width of 1000, a scale of 2.5 gives 2500, is limited to 2000 and reports 2.0 as
    // the scale in effect.
    const double raw = std::floor(s * double(base));
    const int width = raw >= double(limits.maxWidth) ? limits.maxWidth : std::max(int(raw), limits.minWidth);
    const float effective = float(width) / float(base);
    const int height = int(std::floor(float(editorBaseHeight) * effective));
    return {width, height, effective};
}

int roundPercent(float percent) noexcept
{
    if (!std::isfinite(percent))
        return std::isnan(percent) ? 0
                                   : (percent > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min());
    const double r = std::round(double(percent));
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

WindowSizeSteps getWindowSizeSteps(int scalePercent, int minWidth, int maxWidth, int baseWidth) noexcept
{
    static constexpr const int(&percents)[5] = windowSizeStepPercents;
    // Paired with `percents` by index, so both arrays must change together.
    static constexpr float factors[] = {0.8f, 1.0f, 1.2f, 1.4f, 2.0f};

    int allowed[5];
    int count = 0;
    for (int i = 0; i < 5; ++i)
    {
        const float width = factors[i] * float(baseWidth);
        if (float(minWidth) <= width && width <= float(maxWidth))
            allowed[count++] = percents[i];
    }

    WindowSizeSteps steps;
    if (count == 0)
        return steps;

    steps.canGrow = scalePercent < allowed[count - 1];
    steps.canShrink = allowed[0] < scalePercent;
    // Steps start from the allowed size nearest the scale, and a tie keeps the smaller one: with
    // all five allowed, 110 counts as 100 and offers 80 and 120. The 64-bit difference cannot
    // overflow.
    int nearest = 0;
    for (int i = 1; i < count; ++i)
        if (std::llabs(static_cast<long long>(allowed[i]) - scalePercent)
            < std::llabs(static_cast<long long>(allowed[nearest]) - scalePercent))
            nearest = i;
    steps.smaller = float(allowed[nearest > 0 ? nearest - 1 : 0]);
    steps.larger = float(allowed[nearest < count - 1 ? nearest + 1 : nearest]);
    return steps;
}
