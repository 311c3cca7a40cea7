/*
 * Folds level records into timed chunks, reduces the recent chunks to one level and shows it as a
 * fading triangle beside a parameter's scale. Control runs in three steps that share the target
 * and shown positions: update sets the target, animate moves position and fade towards their goals
 * and marks the layer, and drawPointer paints whatever they hold then. The bounds recorded by the
 * last two draws tell changedArea what to repaint. The chunk's starting value depends on the
 * statistic, so a change of statistic calls for a reset before the next record.
 */
#include "framework/sketch/TNWLevelIndicator.h"

#include "platform/skia/core/SkEffects.h"

#include "vector/vTNW_Platform.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{

namespace
{
/// Where a glide or a fade has arrived: a ten-thousandth of the scale (0.02 px of a 100 px slider at
/// 200 %) or of full opacity.
constexpr float settledFraction = 1e-4f;
} // namespace

TNWLevelIndicator::TNWLevelIndicator(int32_t elementId, const RvSketchAudioParams& params, float initial)
    : TNWSketch(elementId, {false, false}),
      audioParams(params),
      initialValue(initial)
{
    // One more than the window keeps, because update pushes the new chunk before it drops the
    // oldest.
    window.reserve(windowChunks + 1);
    shadowBlur = SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(0.5f));
    addLayer(0, [this](SkCanvas* canvas) { drawPointer(canvas); });
    layers[0].meterLayer = true; // the pointer goes with the meters when metering is off
    reset();
}

TNWLevelIndicator::~TNWLevelIndicator() = default;

float TNWLevelIndicator::chunkStart() const
{
    // The start value must lose to the first record: the lowest float for a maximum, the largest
    // for a minimum. For the mean it carries no weight, since the first record with frames
    // multiplies it by 1 - dt / dt = 0.
    return statistic == 2 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
}

float TNWLevelIndicator::normalisedPosition(float value) const
{
    return std::clamp(normalisedFromPlain(info->boundParameter.get(), value), 0.0f, 1.0f);
}

void TNWLevelIndicator::update(const MeterData& record)
{
    const auto& values = dynamic_cast<const SharedMeterTypes::DataArray<float>&>(record);
    const float v = values.count > 0 ? values.values[0] : 0.0f;
    // An infinite level never enters the chunk; it only clears valid, which hides the pointer on
    // the next frame until a finite level arrives.
    if (std::isinf(v))
    {
        valid = 0.0f;
        return;
    }
    valid = 1.0f;
    const double frames = values.count > 1 ? double(values.values[1]) : 0.0;
    const double dt = audioParams.sampleRate > 0.0 ? frames / audioParams.sampleRate : 0.0;
    chunkSeconds += dt;
    // The mean is weighted by time, and chunkSeconds already includes this record. With -20 held
    // over 0.075 s and a record of -12 lasting 0.025 s, the result is -12 + (-20 + 12) * (1 -
    // 0.025 / 0.1) = -18.
    if (statistic == 0)
        chunkValue = std::max(chunkValue, v);
    else if (statistic == 2)
        chunkValue = std::min(chunkValue, v);
    else if (chunkSeconds > 0.0)
        chunkValue = v + (chunkValue - v) * float(1.0 - dt / chunkSeconds);
    else
        chunkValue = v; // a record of no frames opening the chunk: nothing to weigh it against
    if (chunkSeconds < chunkMinimumSeconds)
        return;

    window.push_back(chunkValue);
    chunkValue = chunkStart();
    chunkSeconds = 0.0;
    if (window.size() > windowChunks)
        window.erase(window.begin(), window.end() - windowChunks);

    float w = 0.0f;
    if (statistic == 0)
        vTNW_max(window.data(), &w, unsigned(window.size()));
    else if (statistic == 1)
        vTNW_mean(window.data(), &w, unsigned(window.size()));
    else
        vTNW_min(window.data(), &w, unsigned(window.size()));
    const int index = info->boundParameter.get();
    windowValue = snapToDisplayPrecision(index, w);
    targetPosition = normalisedPosition(windowValue);
    // A level at the very bottom of the scale counts as silence, so the pointer fades out there
    // instead of resting on the end.
    levelHeard = targetPosition > 0.0f;
}

float TNWLevelIndicator::fadeGoal() const
{
    return showPointer && levelHeard ? fadeTarget * (faint ? 0.25f : 1.0f) : 0.0f;
}

void TNWLevelIndicator::animate(float dt)
{
    const float shownPosition = position, shownFade = fade;
    // A hidden pointer has no place to glide from: it appears where the level is.
    if (fade == 0.0f)
        position = targetPosition;
    else
        position = targetPosition + (position - targetPosition) * std::exp(-1000.0f / glideMs * dt);
    if (std::abs(position - targetPosition) <= settledFraction)
        position = targetPosition;
    // Position is handled before fade on purpose: the jump above tests the fade of the previous
    // frame, so a pointer about to appear is placed first.
    const float goal = fadeGoal();
    float f = goal;
    // Until the first draw there is nothing on screen to fade from, so the goal is taken at once.
    if (drawn)
    {
        f = goal + std::exp(-4.0f * dt) * (fade - goal);
        if (std::abs(f - goal) <= settledFraction)
            f = goal;
    }
    // The stored fade includes valid, so an infinite level blanks the pointer in one frame, and it
    // later fades in again from zero.
    fade = f * valid;
    if (!(position == shownPosition && fade == shownFade))
        layers[0].state = std::max(layers[0].state, 1);
}

float TNWLevelIndicator::secondsUntilChange() const
{
    // Exact comparison works only because animate snaps both values onto their targets; without
    // that, frames would be requested long after the movement became invisible.
    const bool moving = position != targetPosition || fade != fadeGoal() * valid;
    return moving ? 0.0f : std::numeric_limits<float>::infinity();
}

void TNWLevelIndicator::reset()
{
    chunkValue = chunkStart();
    chunkSeconds = 0.0;
    windowValue = initialValue;
    targetPosition = position = normalisedPosition(initialValue);
    levelHeard = false;
    fadeTarget = 1.0f;
    // A zero fade also makes the next animate place the pointer directly instead of gliding from
    // the old position.
    fade = 0.0f;
}

void TNWLevelIndicator::drawPointer(SkCanvas* canvas)
{
    drawn = true;
    // The bounds shift before the early return, so a draw that paints nothing records an empty box
    // and the place the pointer left is still repainted.
    previousPointer = drawnPointer;
    drawnPointer = SkRect::MakeEmpty();
    if (canvas == nullptr || fade < 0.001f)
        return;
    const auto& d = parameterDescriptions().at(size_t(info->boundParameter.get()));
    const Rectangle<float>& R = info->bounds;
    const Rectangle<float>& A = d.activeBounds;
    // Converts to the element's own coordinates: a control at x 100 with its active area 4 further
    // in, under an element at x 90, gives 14.
    const float x0 = d.bounds.getX() - R.getX() + A.getX();
    const float y0 = d.bounds.getY() - R.getY() + A.getY();
    const float s = pointerSize, k = 0.70710677f;

    triangle.rewind();
    if (!vertical)
    {
        const float x = x0 + A.getWidth() * position;
        if (pointerSide == 3)
        {
            triangle.moveTo(x - s * k, 0.0f);
            triangle.lineTo(x, s);
            triangle.lineTo(x + s * k, 0.0f);
        }
        else
        {
            const float y = y0 + A.getHeight();
            triangle.moveTo(x - s * k, y);
            triangle.lineTo(x, y - s);
            triangle.lineTo(x + s * k, y);
        }
    }
    else
    {
        // y grows downwards, so position 1 lies at the top of the area.
        const float y = y0 + A.getHeight() * (1.0f - position);
        if (pointerSide == 0)
        {
            const float x = x0 + A.getWidth();
            triangle.moveTo(x, y - s * k);
            triangle.lineTo(x - s, y);
            triangle.lineTo(x, y + s * k);
        }
        else
        {
            triangle.moveTo(0.0f, y - s * k);
            triangle.lineTo(s, y);
            triangle.lineTo(0.0f, y + s * k);
        }
    }
    triangle.close();

    const int saved = canvas->getSaveCount();
    // Shadow and body fade as one layer; fading each paint separately would let the shadow show
    // through the body.
    if (fade < 1.0f)
        canvas->saveLayerAlpha(nullptr, U8CPU(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255.0f)));
    SkPaint shadow;
    shadow.setAntiAlias(true);
    shadow.setStyle(SkPaint::kStroke_Style);
    shadow.setStrokeWidth(0.5f);
    shadow.setColor(SkColorSetARGB(0x2B, 0, 0, 0));
    shadow.setMaskFilter(shadowBlur);
    canvas->drawPath(triangle, shadow);
    SkPaint body;
    body.setAntiAlias(true);
    body.setColor(pointerColour);
    canvas->drawPath(triangle, body);
    canvas->restoreToCount(saved);
    drawnPointer = triangle.getBounds();
}

Rectangle<float> TNWLevelIndicator::changedArea() const
{
    // The shadow's half-pixel stroke and its blur, anti-aliasing a pixel further.
    return changedBetween(drawnPointer, previousPointer, 4.0f);
}

} // namespace juce
