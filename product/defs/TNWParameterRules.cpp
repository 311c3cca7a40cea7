#include "product/defs/TNWParameterRules.h"

#include "product/defs/TNWUnits.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The float range that converts to int32 without undefined behaviour: 2^31 itself is not an int32,
// and the largest float below it is 2^31 - 128.
constexpr float int32FloatLow = -2147483648.0f;
constexpr float int32FloatHigh = 2147483520.0f;

/// Round half away from zero to int32, saturating at the int32 range; NaN gives 0.
std::int32_t roundToInt32(float t) noexcept
{
    if (!(t == t))
        return 0;
    const float r = std::round(t);
    if (r <= int32FloatLow)
        return std::numeric_limits<std::int32_t>::min();
    if (r >= int32FloatHigh)
        return static_cast<std::int32_t>(int32FloatHigh);
    return static_cast<std::int32_t>(r);
}

std::int32_t saturateToInt32(std::int64_t v) noexcept
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

/// m = round(10^max(0, floor(log10 x) - 2)) in single precision from x itself (not |x|): 1 for
/// x below 1000, zero, negative or NaN. Saturates for values whose m would not fit an int32.
std::int32_t magnitudeMultiplier(float x) noexcept
{
    if (!(x >= 1000.0f))
        return 1;
    const float exponent = std::floor(std::log10(x)) - 2.0f;
    return roundToInt32(std::pow(10.0f, exponent));
}

/// True when n / (10 d) is not below the precision step, compared in double precision.
bool tenfoldFinerStaysAtLeastPrecision(const TNWParameterSpec& spec, std::int32_t n, std::int32_t d) noexcept
{
    return double(n) / (10.0 * double(d)) >= spec.precisionStep.value();
}

const TNWParameterSpec& specAt(int index) noexcept { return parameterSpecs[static_cast<std::size_t>(index)]; }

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

float stepSize(StepRatio r) noexcept { return float(r.numerator) / float(r.denominator); }

/// `v` lies beyond `c` in the direction of `sign`.
bool beyond(float v, float c, float sign) noexcept { return sign > 0.0f ? v > c : v < c; }
} // namespace

// ---- Steps and grids of a row ------------------------------------------------------------------

StepRatio stepRatioForValue(const TNWParameterSpec& spec, int granularity, float x) noexcept
{
    const TNWStepRatio& start = granularity == granularityPrecision ? spec.precisionStep
                                : granularity == granularityCoarse  ? spec.coarseStep
                                                                    : spec.standardStep;
    std::int32_t n = start.numerator;
    std::int32_t d = start.denominator;
    const float absX = std::fabs(x);

    if (spec.scaleStepWithMagnitude || spec.fixedPrecisionStep)
    {
        const auto scaledNumerator = [&] {
            return saturateToInt32(std::int64_t(n) * std::int64_t(magnitudeMultiplier(x)));
        };
        if (granularity == granularityCoarse)
        {
            if (spec.coarseStep.value() > double(absX))
            {
                if (tenfoldFinerStaysAtLeastPrecision(spec, n, d))
                    d *= 10;
            }
            else
            {
                n = scaledNumerator();
            }
        }
        else if (!(granularity == granularityPrecision && spec.fixedPrecisionStep))
        {
            n = scaledNumerator();
        }
        if (spec.extraDecimalBelowTen && spec.fixedPrecisionStep && absX < 10.0f)
            d *= 10;
    }
    else if (spec.extraDecimalBelowTen)
    {
        if (absX < 10.0f)
            d *= 10;
    }
    else if (spec.finerStepBelowOne || spec.finerStepBelowOneAlt)
    {
        if (granularity != granularityPrecision && absX < 1.0f && tenfoldFinerStaysAtLeastPrecision(spec, n, d))
            d *= 10;
    }
    else if (granularity != granularityPrecision && spec.powerOfTwoSteps && n == d)
    {
        // The step follows the magnitude of the value, so it is taken from |x|; zero and non-finite
        // values have no magnitude and keep the unit step. k is limited so that 2^|k| stays an int32.
        float k = 0.0f;
        if (absX > 0.0f && std::isfinite(absX))
            k = std::fmax(-30.0f, std::fmin(30.0f, std::round(std::log2(absX))));
        if (k < 0.0f)
        {
            n = 1;
            d = static_cast<std::int32_t>(std::exp2(-k));
        }
        else
        {
            n = static_cast<std::int32_t>(std::exp2(k));
            d = 1;
        }
    }
    return {n, d};
}

float snapToStepGrid(const TNWParameterSpec& spec, int granularity, float x) noexcept
{
    float lo = spec.minValue;
    float hi = spec.maxValue;
    const float r = spec.rangeDivisor;
    if (r > 0.0f)
    {
        lo = spec.minValue / r >= spec.minValue ? spec.minValue / r : spec.minValue;
        hi = spec.maxValue / r <= spec.maxValue ? spec.maxValue / r : spec.maxValue;
    }
    if (lo > hi)
    {
        const float t = lo;
        lo = hi;
        hi = t;
    }

    // Host values, MIDI, restored state and typed text can carry anything; a value with no place on
    // the grid takes the bound it points at.
    if (!std::isfinite(x))
        return x > 0.0f ? hi : lo;

    const StepRatio step = stepRatioForValue(spec, granularity, x);
    float t = x * float(step.denominator);
    t = t / float(step.numerator);
    const std::int32_t q = roundToInt32(t);
    // q * n in 64 bits: for values in range it equals the 32-bit product.
    const float s = float(std::int64_t(q) * std::int64_t(step.numerator)) / float(step.denominator);

    if (s <= lo)
        return lo;
    if (s >= hi)
        return hi;
    return s;
}

// ---- Mapping between the scales ----------------------------------------------------------------

namespace
{
/// The plain spans of the percentage parameters (a whole, 0 to 100 %) and of the phase (one turn in
/// degrees), in the single precision the mapping works in.
constexpr float percentFullScale = float(tnw_units::percentPerWhole);
constexpr float degreesFullTurn = float(tnw_units::degreesPerTurn);
} // namespace

// The mapping per index. The constants are written as the single-precision values every reader
// uses (ln 80, ln 10 and 1 / ln 80 for the time constants, so plain = 0.1 * 80^n), and the product
// is formed before the sum, so the DSP, the host state, the presets and the controls agree to the bit.
float plainFromNormalised(int index, float n) noexcept
{
    switch (index)
    {
    case param::masterOnOff:
    case param::compStereoLink:
    case param::hqMode:
    case param::sidechainListen:
    case param::resetMeters:
        return n;
    case param::inputGain:
    case param::outputGain:
        return 36.0f * n - 24.0f;
    case param::compAttack:
    case param::compRelease:
        return std::exp(4.3820267f * n - 2.3025851f);
    case param::wowFlutterSpeed:
    case param::loFiType:
        return 2.0f * n;
    case param::wowFlutterPhase:
        return degreesFullTurn * n;
    case param::loFiNoiseGain:
        return 108.0f * n - 96.0f;
    case param::digitalRefLevel:
        return 36.0f * n - 36.0f;
    case param::sidechainTilt:
        return 200.0f * n - 100.0f;
    case param::preprocessInputGain:
    case param::postprocessOutputGain:
        return 60.0f * n - 30.0f;
    case param::compressionAmount:
    case param::wowFlutterAmount:
    case param::loFiAmount:
    case param::masterMix:
    case param::wowFlutterMix:
    case param::loFiCrunch:
    case param::sidechainExternal:
        return percentFullScale * n;
    default:
        return 0.0f;
    }
}

float normalisedFromPlain(int index, float p) noexcept
{
    switch (index)
    {
    case param::masterOnOff:
    case param::compStereoLink:
    case param::hqMode:
    case param::sidechainListen:
    case param::resetMeters:
        return p;
    case param::inputGain:
    case param::outputGain:
        return (p + 24.0f) / 36.0f;
    case param::compAttack:
    case param::compRelease:
        return (std::log(p) + 2.3025851f) * 0.2282049f;
    case param::wowFlutterSpeed:
    case param::loFiType:
        return 0.5f * p;
    case param::wowFlutterPhase:
        return p / degreesFullTurn;
    case param::loFiNoiseGain:
        return (p + 96.0f) / 108.0f;
    case param::digitalRefLevel:
        return (p + 36.0f) / 36.0f;
    case param::sidechainTilt:
        return (p + 100.0f) / 200.0f;
    case param::preprocessInputGain:
    case param::postprocessOutputGain:
        return (p + 30.0f) / 60.0f;
    case param::compressionAmount:
    case param::wowFlutterAmount:
    case param::loFiAmount:
    case param::masterMix:
    case param::wowFlutterMix:
    case param::loFiCrunch:
    case param::sidechainExternal:
        return p / percentFullScale;
    default:
        return 0.0f;
    }
}

float clampedNormalisedToPlain(int index, float normalised) noexcept
{
    // Outside data (host, MIDI, restored state) is brought into the normalised range first.
    float v = normalised == normalised ? normalised : 0.0f;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return plainFromNormalised(index, v);
}

float normalisedToPlainRounded(int index, float normalised) noexcept
{
    if (!isParameterIndex(index))
        return 0.0f;
    return snapToDisplayPrecision(specAt(index), clampedNormalisedToPlain(index, normalised));
}

float limitToRange(int index, float plain) noexcept
{
    if (!isParameterIndex(index))
        return 0.0f;
    const TNWParameterSpec& spec = specAt(index);
    if (plain <= spec.minValue)
        return spec.minValue;
    if (plain >= spec.maxValue)
        return spec.maxValue;
    return plain;
}

// ---- Steps and grids by index ------------------------------------------------------------------

StepRatio stepRatioForValue(int index, int granularity, float x) noexcept
{
    if (!isParameterIndex(index))
        return {0, 1};
    return stepRatioForValue(specAt(index), granularity, x);
}

float snapToStepGrid(int index, int granularity, float x) noexcept
{
    if (!isParameterIndex(index))
        return 0.0f;
    return snapToStepGrid(specAt(index), granularity, x);
}

float snapToDisplayPrecision(int index, float x) noexcept { return snapToStepGrid(index, granularityPrecision, x); }

StepRatio nextStepValue(int index, bool up, float x) noexcept
{
    if (!isParameterIndex(index))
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

float quantiseNormalised(int index, int granularity, float n, std::span<const float> coarseStops) noexcept
{
    float q = snapToStepGrid(index, granularity, plainFromNormalised(index, n));
    if (granularity == granularityCoarse && !coarseStops.empty())
    {
        std::size_t k = 0;
        while (k < coarseStops.size() && !(coarseStops[k] > q))
            ++k;
        if (k == coarseStops.size())
            q = coarseStops.back();
        else if (k == 0)
            q = coarseStops.front();
        else
            q = (q - coarseStops[k - 1] <= coarseStops[k] - q) ? coarseStops[k - 1] : coarseStops[k];
    }
    if (q == 0.0f)
        q = 0.0f;
    return normalisedFromPlain(index, q);
}
