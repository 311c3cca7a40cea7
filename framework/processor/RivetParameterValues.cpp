#include "framework/processor/RivetParameterValues.h"

#include "product/data/RivetParameterDescription.h"

#include <cstdint>

namespace
{
bool validIndex(int index) noexcept
{
    return index >= 0 && index < parameterCount;
}

const TNWParameterSpec& specAt(int index) noexcept
{
    return parameterSpecs[static_cast<std::size_t>(index)];
}

/// a < b as fractions, cross-multiplied with positive denominators.
bool smallerStep(StepRatio a, StepRatio b) noexcept
{
    std::int64_t an = a.numerator, ad = a.denominator, bn = b.numerator, bd = b.denominator;
    if (ad < 0)
    {
        an = -an;
        ad = -ad;
    }
    if (bd < 0)
    {
        bn = -bn;
        bd = -bd;
    }
    return an * bd < bn * ad;
}

float stepSize(StepRatio r) noexcept
{
    return float(r.numerator) / float(r.denominator);
}

/// `v` lies beyond `c` in the direction of `sign`.
bool beyond(float v, float c, float sign) noexcept
{
    return sign > 0.0f ? v > c : v < c;
}
} // namespace

StepRatio stepRatioForValue(int index, int mode, float x) noexcept
{
    if (!validIndex(index))
        return {0, 1};
    return stepRatio(specAt(index), x, mode);
}

float snapToStepGrid(int index, int mode, float x) noexcept
{
    if (!validIndex(index))
        return 0.0f;
    return roundToGrid(specAt(index), x, mode);
}

float snapToDisplayPrecision(int index, float x) noexcept
{
    return snapToStepGrid(index, granularityPrecision, x);
}

StepRatio nextStepValue(int index, bool up, float x) noexcept
{
    if (!validIndex(index))
        return {0, 1};
    const float lo = plainFromNormalised(index, 0.0f);
    const float hi = plainFromNormalised(index, 1.0f);
    const auto clamp = [lo, hi](float v) { return v < lo ? lo : (v > hi ? hi : v); };
    const auto snap = [index](float v) { return snapToDisplayPrecision(index, v); };
    const auto ratioAt = [index](float v) { return stepRatioForValue(index, granularityPrecision, v); };
    const float s = up ? 1.0f : -1.0f;

    const float c = snap(x);
    const StepRatio s0 = ratioAt(c);
    const float p1 = snap(clamp(c + s * stepSize(s0)));
    const StepRatio s1 = ratioAt(p1);

    if (smallerStep(s1, s0))
    {
        // The grid gets finer where the step lands: take the finer step if it moves the value and
        // the grid does not get finer still.
        const float p2 = snap(clamp(c + s * stepSize(s1)));
        const StepRatio s2 = ratioAt(p2);
        if (p2 != c && !smallerStep(s2, s1))
            return s1;
    }
    else if (p1 != c)
    {
        return s0;
    }

    // Walk back from p1 towards c until one more step would no longer lie beyond c.
    if (!beyond(p1, c, s))
        return s0;
    float v = p1;
    for (;;)
    {
        const StepRatio r = ratioAt(v);
        const float next = snap(clamp(v - s * stepSize(r)));
        // A step that no longer moves the value ends the walk too, rather than looping forever.
        if (!beyond(next, c, s) || next == v)
            return r;
        v = next;
    }
}

float quantiseNormalised(int index, int mode, float n)
{
    const RivetParameterDescription& description = parameterDescriptions().at(index);
    float q = snapToStepGrid(index, mode, plainFromNormalised(index, n));

    const std::vector<float>& stops = description.snapValues;
    if (mode == granularityCoarse && !stops.empty())
    {
        std::size_t k = 0;
        while (k < stops.size() && !(stops[k] > q))
            ++k;
        if (k == stops.size())
            q = stops.back();
        else if (k == 0)
            q = stops.front();
        else
            q = (q - stops[k - 1] <= stops[k] - q) ? stops[k - 1] : stops[k];
    }
    if (q == 0.0f)
        q = 0.0f;
    return normalisedFromPlain(index, q);
}
