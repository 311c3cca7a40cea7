/*
 * Reduces audio blocks to a peak level and shows it as a straight bar, an arc or a round light.
 * Data passes through three stages: update sets targetLevel, animate moves smoothedLevel towards
 * it and maps the result to displayLevel, and the draw callback reads displayLevel and clipAmount
 * without changing them. A new target therefore shows only after the next animate, which marks the
 * layer when the picture differs. TNWLEDMeter keeps this intake and movement but replaces the
 * level range, the mapping and the drawing of layer 0.
 */
#include "framework/sketch/TNWLevelMeter.h"

#include "vector/vTNW_Platform.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"
#include "product/defs/TNWUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{

namespace
{
/// Where a glide has arrived: a ten-thousandth of the level range (a 48 dB bar of 150 px at 200 %
/// moves 0.03 px less), and a thousandth of the clip blend (a quarter of an 8-bit colour step).
constexpr float settledLevelFraction = 1e-4f;
constexpr float settledClipAmount = 1e-3f;
using tnw_units::decibelsPerNeperFloat;

/// A bar of negative length (only without the display clamp) lies on the other side of its start.
SkRect sorted(SkRect r)
{
    r.sort();
    return r;
}

SkColor4f rgb(const float (&c)[3], float alpha) { return {c[0], c[1], c[2], alpha}; }

/// The bound parameter's description; std::out_of_range "array::at" beyond index 23.
const RivetParameterDescription& boundDescription(const MeterElementSpec& row)
{
    return parameterDescriptions().at(size_t(row.boundParameter.get()));
}
} // namespace

// The colours form two triples, the first for the normal style and the second for darkStyle.
// Within a triple come the colour at zero, the colour at full and the colour blended in on
// clipping.
TNWLevelMeter::TNWLevelMeter(int32_t elementId, ColorPreset preset) : TNWSketch(elementId, {false, false})
{
    switch (preset)
    {
    case 0:
        colours[0] = {0, 0, 0, 0.5f};
        colours[1] = {0, 0, 0, 0.5f};
        colours[2] = {1, 0, 0, 0.5f};
        colours[3] = {1, 1, 1, 0.5f};
        colours[4] = {1, 1, 1, 0.5f};
        colours[5] = {1, 0.5f, 0.5f, 0.6f};
        break;
    case 1:
    {
        // This preset needs a bound parameter, because the description is fetched before the
        // isValid test further down.
        const auto& d = parameterDescriptions().at(size_t(info->boundParameter.get()));
        const SkColor4f light = rgb(d.lightColour, 0.5f), dark = rgb(d.darkColour, 0.5f);
        // Lightness here is the HSL one, the mean of the largest and smallest channel. The light
        // colour is darkened to half its lightness and at most 0.3 (0.8 becomes 0.3, 0.5 becomes
        // 0.25), while the dark colour is raised to at least 0.3.
        const float lightL = (std::max({light.fR, light.fG, light.fB}) + std::min({light.fR, light.fG, light.fB})) / 2;
        const float darkL = (std::max({dark.fR, dark.fG, dark.fB}) + std::min({dark.fR, dark.fG, dark.fB})) / 2;
        colours[0] = colours[1] = colourWithHslLightness(light, std::min(0.3f, lightL / 2));
        colours[2] = {1, 0, 0, 0.5f};
        colours[3] = colours[4] = colourWithHslLightness(dark, std::max(0.3f, darkL));
        colours[5] = {1, 0.5f, 0.5f, 0.6f};
        break;
    }
    case 2:
        colours[0] = {105 / 255.0f, 105 / 255.0f, 105 / 255.0f, 0.25f};
        // Full and clip colours are equal, so the clip blend would change nothing; with clipHold
        // off, animate leaves clipAmount alone and no frames are requested for it.
        colours[1] = colours[2] = rgb(info->lightColour, 0.5f);
        colours[3] = {1, 1, 1, 0.2f};
        colours[4] = colours[5] = rgb(info->darkColour, 0.75f);
        clipHold = false;
        break;
    default:
        break;
    }
    // The bound parameter's limits become the level range. An index outside the table collapses
    // the range to 0..0, which pins every later target to 0.
    if (info->boundParameter.isValid())
    {
        const int index = info->boundParameter.get();
        if (index >= 0 && index < int(parameterDescriptions().size()))
        {
            levelMin = parameterDescriptions().at(size_t(index)).minValue;
            levelMax = parameterDescriptions().at(size_t(index)).maxValue;
        }
        else
            levelMin = levelMax = 0.0f;
    }
    targetLevel = smoothedLevel = levelMin;
    addLayer(0, [this](SkCanvas* canvas) { drawBar(canvas); });
}

TNWLevelMeter::~TNWLevelMeter() = default;

unsigned int TNWLevelMeter::update(const MeterData& record)
{
    const auto& block = dynamic_cast<const SharedMeterTypes::TNWAudioBufferMeter<double>&>(record);
    // The record's sample count may exceed what its buffer holds, so reading stops at the
    // capacity, while the return value stays the full count.
    const unsigned int frames = std::min<unsigned int>(block.numSamples, block.capacity());
    double peak = 0.0;
    for (unsigned int channel = 0; channel < block.buffer->numChannels(); ++channel)
    {
        double channelPeak = 0.0;
        if (frames > 0)
        {
            vTNW_maxMag(block.buffer->channel(channel), &channelPeak, frames);
            // A block with NaN in it has no peak: the magnitude kernel may skip the NaN or return it, and
            // clamping a NaN would pick an empty or a full bar. The sum shows it either way (an infinite
            // sample keeps its full bar).
            double sum = 0.0;
            vTNW_sum(block.buffer->channel(channel), &sum, frames);
            // One bad channel discards the whole block: targetLevel keeps its previous value and
            // the samples still count as consumed.
            if (std::isnan(channelPeak) || (std::isnan(sum) && !std::isinf(channelPeak)))
                return block.numSamples;
        }
        peak = std::max(peak, channelPeak);
    }
    float level = float(peak);
    if (toDecibels)
        level = std::log(level) * decibelsPerNeperFloat; // silence: -infinity, limited below
    targetLevel = std::min(levelMax, std::max(level, levelMin));
    return block.numSamples;
}

// When the range ends at 0, the limit in update holds louder peaks at exactly 0, so the comparison
// has to include equality to catch them.
float TNWLevelMeter::clipTarget() const { return targetLevel >= 0.0f ? 1.0f : 0.0f; }

void TNWLevelMeter::animate(float dt)
{
    const float shownLevel = displayLevel, shownClip = clipAmount;
    if (ballistics)
    {
        // An inverted meter grows as its level falls, so there a falling level takes the attack
        // time and a rising one the release time.
        const bool rising = inverted == 0 ? targetLevel > smoothedLevel : targetLevel < smoothedLevel;
        const float t = rising ? attackMs : releaseMs;
        // The remaining distance shrinks by the same factor for equal frame times, whatever the
        // distance. With t = 100 ms and a 20 ms frame, 82 % remains, so -10 heading for -30 moves
        // to about -13.6.
        smoothedLevel = targetLevel + (smoothedLevel - targetLevel) * std::exp(-1000.0f / t * dt);
        if (std::abs(smoothedLevel - targetLevel) <= std::abs(levelMax - levelMin) * settledLevelFraction)
            smoothedLevel = targetLevel;
        if (clipHold)
        {
            // Clipping lights up with a time constant of 10 ms and dies away with one of 1 s, so
            // that a short over stays visible.
            if (targetLevel >= 0.0f)
                clipAmount = 1.0f + (clipAmount - 1.0f) * std::exp(-100.0f * dt);
            else
                clipAmount = clipAmount * std::exp(-dt);
            if (std::abs(clipAmount - clipTarget()) <= settledClipAmount)
                clipAmount = clipTarget();
        }
    }
    else
        smoothedLevel = targetLevel;

    float d;
    // A custom mapping wins over the bound parameter's scale; with neither, or with rawDisplay,
    // the level itself is taken as the bar's fraction.
    if (mapping)
        d = mapping(smoothedLevel);
    else if (info->boundParameter.isValid() && !rawDisplay)
        d = normalisedFromPlain(info->boundParameter.get(), smoothedLevel);
    else
        d = smoothedLevel;
    displayLevel = clampDisplay ? std::clamp(d, 0.0f, 1.0f) : d;
    // NaN never equals itself: a level that is not a number keeps the layer drawing, as before.
    if (!layers.empty() && !(displayLevel == shownLevel && clipAmount == shownClip))
        layers[0].state = std::max(layers[0].state, 1);
}

float TNWLevelMeter::secondsUntilChange() const
{
    const bool gliding = smoothedLevel != targetLevel || (clipHold && clipAmount != clipTarget());
    // Without ballistics animate reaches the target in a single step, so there is never a glide to
    // wait for.
    return ballistics && gliding ? 0.0f : std::numeric_limits<float>::infinity();
}

// An inverted bar is empty at the top of the range, since drawing uses 1 - displayLevel. The
// picture follows at the next animate, and clipAmount is left as it is.
void TNWLevelMeter::reset() { targetLevel = smoothedLevel = inverted != 0 ? levelMax : levelMin; }

SkColor4f TNWLevelMeter::meterColour(float v) const
{
    const SkColor4f* triple = darkStyle ? colours + 3 : colours;
    const SkColor4f c = interpolateColourHsl(triple[0], triple[1], v);
    return interpolateColourHsl(c, triple[2], clipAmount);
}

void TNWLevelMeter::addRoundEnd(float cx, float cy, float angle, float filled)
{
    // A cap of radius r bulging along `angle` (radians, the direction away from the bar) from the
    // centre (cx, cy); `filled` below the diameter keeps only the segment up to the fill line,
    // measured from the cap's far point back towards the bar.
    const float r = thickness / 2;
    float half = float(M_PI) / 2;
    // The meaning of (cx, cy) depends on the fill: a full cap is given its circle's centre, a
    // partial one its far point, from which the centre is then derived.
    float centreShift = 0.0f;
    if (filled < thickness)
    {
        // The segment of a circle whose far point lies at the bar's start: its chord lies `filled`
        // in from that point.
        half = std::asin(std::min(1.0f, std::sqrt(std::max(0.0f, (thickness - filled) * filled)) / r));
        // asin yields at most a quarter turn, so a fill line past the centre needs the
        // supplementary angle. With thickness 10, fills of 2 and 8 both give asin(4 / 5), about 53
        // degrees, and the second becomes 127.
        if (filled > r)
            half = float(M_PI) - half;
        centreShift = r; // the circle's centre lies r in from the far point
    }
    const float ux = std::cos(angle), uy = std::sin(angle);
    const float ox = cx - ux * centreShift, oy = cy - uy * centreShift;
    // Roughly one point per pixel of thickness, limited by the fixed array. Dividing by n - 1 puts
    // points on both ends of the arc, and closing the polygon draws the chord between them.
    const int points = int(std::ceil(thickness)) + 1;
    SkPoint poly[64];
    const int n = std::min(points, 64);
    for (int i = 0; i < n; ++i)
    {
        const float a = angle - half + 2 * half * float(i) / float(n - 1);
        poly[i] = {ox + r * std::cos(a), oy + r * std::sin(a)};
    }
    barPath.addPoly(poly, n, true);
}

void TNWLevelMeter::drawBar(SkCanvas* canvas)
{
    if (canvas == nullptr)
        return;
    SkPaint paint;
    // Only round ends and the arc have curved edges to smooth; straight bars are drawn without
    // anti-aliasing.
    paint.setAntiAlias(capStyle == 1 || shape == 2);
    const float v = inverted != 0 ? 1.0f - displayLevel : displayLevel;
    paint.setColor(meterColour(v));

    const auto& d = boundDescription(*info);
    const Rectangle<float>& R = info->bounds;
    const Rectangle<float>& A = d.activeBounds;
    float areaLeft = d.bounds.getX() - R.getX() + offsetX + A.getX();
    const float areaTop = d.bounds.getY() - R.getY() - offsetY + A.getY();
    // The gap between the active area's lower edge and the element's. An element 100 high with an
    // 80 high area starting at 10 leaves 10.
    float bottomMargin = R.getHeight() - A.getHeight() - areaTop;
    const bool edge = d.lookVariant == RivetLook::sliderTextBeside;
    const bool round = capStyle == 1;

    // For the arc the length is an angle in degrees, not a distance.
    float length = shape == 0 ? A.getHeight() : shape == 1 ? A.getWidth() : 270.0f;
    if (round)
        length += thickness;
    const float fill = v * length;
    barPath.rewind();

    if (shape == 0)
    {
        // h is the straight part between the caps. With thickness 10 in an area 100 high, length
        // is 110: a full level gives fill 110 and h limited to 100, while v = 0.02 gives fill 2.2
        // and a negative h, which leaves only a partial cap.
        const float h = std::min(fill - (round ? thickness / 2 : 0.0f), A.getHeight());
        // Raising the margin makes an inverted bar hang from the area's top: bottom - h then
        // equals the top edge for any h.
        if (inverted != 0)
            bottomMargin = A.getHeight() + bottomMargin - h;
        const float x = areaLeft + (edge ? 0.0f : (A.getWidth() - thickness) / 2);
        const float bottom = R.getHeight() - bottomMargin;
        // A negative h is drawn only for square ends, where an unclamped display can fall below
        // zero; with round ends it means the fill has not got past the first cap.
        if (h > 0.0f || (!round && h < 0.0f))
            barPath.addRect(sorted(SkRect::MakeLTRB(x, bottom - h, x + thickness, bottom)));
        if (round && fill > 0.0f)
        {
            const float r = thickness / 2;
            // The second branch passes bottom + r, the cap's lowest point, because addRoundEnd
            // measures a partial cap from there.
            if (h > 0.0f)
            {
                addRoundEnd(x + r, bottom, float(M_PI) / 2, thickness);
                addRoundEnd(x + r, bottom - h, -float(M_PI) / 2, thickness);
            }
            else
                addRoundEnd(x + r, bottom + r, float(M_PI) / 2, fill);
        }
    }
    else if (shape == 1)
    {
        const float w = std::min(fill - (round ? thickness / 2 : 0.0f), A.getWidth());
        // Mirrors the vertical case: the inverted bar keeps its right end on the area's right edge
        // and grows leftwards.
        if (inverted != 0)
            areaLeft = A.getWidth() + areaLeft - w;
        const float margin = bottomMargin + (edge ? 0.0f : (A.getHeight() - thickness) / 2);
        const float top = R.getHeight() - thickness - margin;
        if (w > 0.0f || (!round && w < 0.0f))
            barPath.addRect(sorted(SkRect::MakeLTRB(areaLeft, top, areaLeft + w, R.getHeight() - margin)));
        if (round && fill > 0.0f)
        {
            const float r = thickness / 2;
            if (w > 0.0f)
            {
                addRoundEnd(areaLeft, top + r, float(M_PI), thickness);
                addRoundEnd(areaLeft + w, top + r, 0.0f, thickness);
            }
            else
                addRoundEnd(areaLeft - r, top + r, float(M_PI), fill);
        }
    }
    else if (shape == 2)
    {
        if (fill > 0.0f)
        {
            // The inset of 2 keeps the 3 wide stroke, which reaches 1.5 to either side of its
            // path, within the active area.
            const SkRect oval = SkRect::MakeLTRB(areaLeft, R.getHeight() - A.getHeight() - bottomMargin,
                                                 areaLeft + A.getWidth(), R.getHeight() - bottomMargin)
                                    .makeInset(2.0f, 2.0f);
            paint.setStyle(SkPaint::kStroke_Style);
            paint.setStrokeWidth(3.0f);
            // Skia's angles run clockwise from the right, so the arc starts at the lower left and
            // passes over the top to the lower right. The inverted one starts at the lower right
            // and sweeps back.
            barPath.addArc(oval, inverted != 0 ? 45.0f : 135.0f, inverted != 0 ? -fill : fill);
        }
    }
    if (!barPath.isEmpty())
        canvas->drawPath(barPath, paint);
    // Recorded even when nothing was drawn: the empty box together with the previous one lets
    // changedArea cover a bar that has just vanished.
    previousBar = drawnBar;
    drawnBar = barPath.isEmpty() ? SkRect::MakeEmpty() : barPath.getBounds();
}

Rectangle<float> TNWLevelMeter::changedArea() const
{
    // The arc's stroke reaches 1.5 beyond its path, anti-aliasing a pixel further.
    return changedBetween(drawnBar, previousBar, 3.0f);
}

// ---- LED

TNWLEDMeter::TNWLEDMeter(int32_t elementId) : TNWLevelMeter(elementId, 0)
{
    // The base constructor has already applied preset 0 and any bound parameter's range. Both are
    // overridden here, and the levels must be set again to start from the new minimum.
    colours[0] = {0, 0, 0, 0.2f};
    colours[1] = colours[2] = {1, 0, 0, 0.8f};
    colours[3] = {1, 1, 1, 0.2f};
    colours[4] = colours[5] = {1, 0.5f, 0.5f, 0.8f};
    levelMin = -60.0f;
    levelMax = 0.0f;
    targetLevel = smoothedLevel = levelMin;
    clipHold = false;
    // Squaring keeps the light dim through the lower range: -30 in the range -60..0 is 0.5 of the
    // way and shows as 0.25. The limits are read at each call, so a later change of range takes
    // effect.
    mapping = [this](float x) {
        const float t = (x - levelMin) / (levelMax - levelMin);
        return t * t;
    };
    // Replaces the callback of the layer the base class added, so drawBar no longer runs and the
    // light needs no layer of its own.
    layers[0].draw = [this](SkCanvas* canvas) { drawLed(canvas); };
}

TNWLEDMeter::~TNWLEDMeter() = default;

// drawLed does not record the bar bounds the inherited version relies on, so the general sketch
// area is used instead.
Rectangle<float> TNWLEDMeter::changedArea() const { return TNWSketch::changedArea(); }

void TNWLEDMeter::drawLed(SkCanvas* canvas)
{
    if (canvas == nullptr)
        return;
    const Rectangle<float>& R = info->bounds;
    const float cx = R.getWidth() / 2 + ledOffsetX, cy = R.getHeight() / 2 - ledOffsetY;
    SkPaint ring;
    ring.setAntiAlias(true);
    ring.setStyle(SkPaint::kStroke_Style);
    ring.setStrokeWidth(1.5f);
    ring.setColor({0, 0, 0, ledAlpha});
    ledPath.rewind();
    // The 1.5 wide ring is centred half a pixel outside the body, so its inner quarter pixel lies
    // under the body's rim and no gap shows between them.
    ledPath.addCircle(cx, cy, ledRadius + 0.5f);
    canvas->drawPath(ledPath, ring);
    SkColor4f body = meterColour(inverted != 0 ? 1.0f - displayLevel : displayLevel);
    // ledAlpha scales the colour's own alpha, so ring and body dim together.
    body.fA *= ledAlpha;
    SkPaint fill;
    fill.setAntiAlias(true);
    fill.setColor(body);
    ledPath.rewind();
    ledPath.addCircle(cx, cy, ledRadius);
    canvas->drawPath(ledPath, fill);
}

} // namespace juce
