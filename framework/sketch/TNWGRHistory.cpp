/*
 * Keeps a scrolling history of a metered level and paints it as a trace over an optional frame,
 * level grid and time grid. Each record only retargets a glide; the per-frame step samples that
 * glide, shifts the stored points, adds the new one at the entering edge and converts them all to
 * screen coordinates. The two paint callbacks then work from those coordinates and from cached
 * paths and gradients, which the frame step clears or marks stale when the value mapping moves.
 * Settings live in a typed property map, and a change to it refreshes the values derived from it.
 * The mapping must exist before anything is converted to a screen height, so construction runs the
 * whole default map through the same code as later changes.
 */
#include "framework/sketch/TNWGRHistory.h"

#include "framework/controls/RivetControlClock.h"
#include "framework/processor/RivetFrameworkHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{

namespace
{
/// How long the last record's value holds before the trace returns to rest.
constexpr double dataHoldSeconds = 0.25;

// Seconds on the steady clock, in double so that differences of a few milliseconds survive a large
// reading. The times kept from it use 0.0 for "none yet".
double steadySeconds()
{
    return std::chrono::duration<double>(RivetControlClock::steadyNow().time_since_epoch()).count();
}

bool sameRange(const TNWRange<float>& a, const TNWRange<float>& b) { return a.start == b.start && a.end == b.end; }

bool equalValues(const TNWGRHistory::PropertyValue& a, const TNWGRHistory::PropertyValue& b)
{
    // The alternatives must match before the visit, because std::get<T>(b) throws when b holds
    // another type.
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, TNWRange<float>>)
                return sameRange(x, y);
            else
                return x == y;
        },
        a);
}

/// The entry of `key`; std::out_of_range "map::at:  key not found" (the element table's message)
/// when the map has none.
template <typename Map>
auto& propertyAt(Map& map, int32_t key)
{
    const auto it = map.find(key);
    if (it == map.end())
        throw std::out_of_range("map::at:  key not found");
    return it->second;
}

/// Half away from zero, as the grid's pixel snapping and step rule round.
float roundHalfAway(float x) { return std::round(x); }

/// The shortest decimal text of x (-12, -4.5, 0.25).
std::string shortestDecimal(double x)
{
    char text[32];
    // Tries 0 to 6 decimals and keeps the first text that reads back within 1e-6: 0.25 goes
    // through "0" and "0.2" to "0.25". If none is that close, the text with six decimals stays.
    for (int digits = 0; digits < 7; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*f", digits, x);
        if (std::abs(std::strtod(text, nullptr) - x) < 1e-6)
            break;
    }
    return text;
}

// Expects alpha and channels from 0 to 1, since nothing is clamped before the conversion to 8
// bits; 0.5 becomes 128.
SkColor toArgb(SkColor4f c, float alpha)
{
    return SkColorSetARGB(U8CPU(std::lround(alpha * 255.0f)), U8CPU(std::lround(c.fR * 255.0f)),
                          U8CPU(std::lround(c.fG * 255.0f)), U8CPU(std::lround(c.fB * 255.0f)));
}
} // namespace

// ---- glide

void TNWGRHistory::Glide::retarget(float x, float seconds)
{
    // A repeated target must not restart the curve: animate() asks for the rest value again on
    // every frame once the data has stopped.
    if (x == target || x == value)
        return;
    float slope = 0.0f;
    bool moving = false;
    if (t < 1.0f)
    {
        // The slope of the running cubic at t, divided by its duration to give value units per
        // second, so that it can be carried into a glide of another length.
        slope = ((3 * a * t + 2 * b) * t + c) / duration;
        moving = low.isValid() && high.isValid();
    }
    const float oldTarget = target;
    previousTarget = oldTarget;
    duration = seconds;
    target = x;
    d = value;
    // Back to a slope per unit of t, now for the new duration. The cubic starts at the current
    // value with this slope and ends on x with slope 0. From 0 to -10 at rest, a = 20 and b = -30,
    // which gives -5 at t = 0.5.
    const float s = slope * seconds;
    a = 2 * value - 2 * x + s;
    b = 3 * x - 3 * value - 2 * s;
    c = s;
    // The carried slope can push the cubic past its ends. These bounds limit it to the span of the
    // start, the new target and the old one, widened by the bounds of a glide that was
    // interrupted.
    float lo = std::min({value, x, oldTarget}), hi = std::max({value, x, oldTarget});
    if (moving)
    {
        lo = std::min(lo, low.get());
        hi = std::max(hi, high.get());
    }
    low = lo;
    high = hi;
    t = 0.0f;
}

void TNWGRHistory::Glide::step()
{
    if (t >= 1.0f)
        return;
    // Progress counts frames, not measured time: at a frameRate of 60 a glide of 0.25 s takes
    // about 15 steps. duration must not be zero here; reset() sets it to zero but also sets t to
    // 1, which returns above.
    t += 1.0f / (frameRate * duration);
    if (t >= 1.0f)
    {
        // Lands exactly on the target, so that secondsUntilChange() can compare the value with the
        // rest value by equality.
        value = target;
        low = TNWChecked<float>();
        high = TNWChecked<float>();
        return;
    }
    value = std::clamp(((a * t + b) * t + c) * t + d, low.get(), high.get());
}

// ---- element

std::map<int32_t, TNWGRHistory::PropertyValue> TNWGRHistory::defaultProperties()
{
    // Every key that is read later needs an entry here, as a lookup of an absent key throws. The
    // type given here is also binding: setProperties() skips a value of another type.
    return {{AutoRange, false},
            {ShowZeroShadow, false},
            {ShowBorder, false},
            {ShowTimeGrid, false},
            {ShowLevelGrid, false},
            {ShowLevelLabels, true},
            {HighlightLevelGrid, false},
            {HighlightTimeGrid, false},
            {SlowDirectionKey, SlowDirection::rising},
            {BaselineModeKey, BaselineMode::none},
            {ScrollDirectionKey, ScrollDirection::enterLeft},
            {LineInsetKey, LineInset::halfLineWidth},
            {RestValue, 0.0f},
            {BaselineValue, 0.0f},
            {LineWidth, 2.0f},
            {TimeSpan, 1.5f},
            {AutoRangeLimits, TNWRange<float>{-48.0f, -24.0f}},
            {DisplayRange, TNWRange<float>{-36.0f, 0.0f}},
            {Insets, TNWRange<float>{0.0f, 0.0f}},
            {AboveZeroColour, Colour32{0}}};
}

TNWGRHistory::TNWGRHistory(int32_t elementId, bool clickResets, TNWRange<float> range)
    : TNWSketch(elementId, {clickResets, false})
{
    capacity = int32_t(std::round(width()));
    displayRange = range;
    height = info->bounds.getHeight();
    // Room for two points per unit of width, at two floats a point; the history below reserves the
    // same number of points.
    screenPoints.reserve(size_t(std::max(capacity, 1)) * 4);
    history.reserve(size_t(std::max(capacity, 1)) * 2);
    levelAnimation.setDuration(500.0f);
    timeAnimation.setDuration(500.0f);
    layers.resize(2);
    for (auto& layer : layers)
        layer.meterLayer = info->hideWhenMeteringOff;
    addLayer(1, [this](SkCanvas* canvas) { drawTrace(canvas); });
    addLayer(0, [this](SkCanvas* canvas) { drawFrameAndGrid(canvas); });
    // Keeps the grid layer repainting while a highlight fades, even when neither the range nor a
    // setting changes.
    layers[0].needsRedraw = [this] { return levelAnimation.running.load() || timeAnimation.running.load(); };
    // Needs the height and both layers set up, because it computes the mapping and writes to layer
    // states. With initialised still false the map is taken whole, and as it holds every key, each
    // derived value below is set once.
    setProperties(defaultProperties());
    initialised = true;
}

TNWGRHistory::~TNWGRHistory() = default;

template <typename T>
T TNWGRHistory::property(int32_t key) const
{
    // Throws std::out_of_range for an unknown key and std::runtime_error when the stored type is
    // not T; there is no conversion, so an int does not pass for a float.
    const PropertyValue& value = propertyAt(properties, key);
    if (const T* p = std::get_if<T>(&value))
        return *p;
    throw std::runtime_error("TNWChecked: value not valid");
}

void TNWGRHistory::setProperties(const std::map<int32_t, PropertyValue>& changes)
{
    if (initialised)
    {
        bool changed = false;
        for (const auto& [key, value] : changes)
        {
            PropertyValue& stored = propertyAt(properties, key);
            // A value of the wrong type is skipped without an error, whereas an unknown key has
            // already thrown in the lookup above.
            if (stored.index() == value.index() && !equalValues(stored, value))
            {
                stored = value;
                changed = true;
            }
        }
        if (!changed)
            return;
    }
    else
        properties = changes;

    if (layers.size() == 2)
        layers[1].state = 2;
    // Tests whether the key was passed, not whether its value differs. Once one entry has changed,
    // an unchanged RestValue sent along with it still clears the history.
    auto has = [&](int32_t key) { return changes.count(key) != 0; };

    auto highlight = [&](int32_t key, bool& current, RivetSkiaComponent::PainterBase::Animation& animation) {
        const bool value = property<bool>(key);
        if (value == current)
            return;
        current = value;
        animation.start();
        layers[0].state = 2;
    };
    if (has(HighlightLevelGrid))
        highlight(HighlightLevelGrid, levelHighlight, levelAnimation);
    if (has(HighlightTimeGrid))
        highlight(HighlightTimeGrid, timeHighlight, timeAnimation);
    // The line's inset and width count too, because the mapping leaves half a line width free at
    // the top. This also returns displayRange to the stored property, dropping any shift made by
    // the automatic range.
    if (has(DisplayRange) || has(LineInsetKey) || has(LineWidth))
    {
        displayRange = property<TNWRange<float>>(DisplayRange);
        updateMapping();
    }
    if (has(AutoRangeLimits))
        autoRangeLimits = property<TNWRange<float>>(AutoRangeLimits);
    if (has(TimeSpan))
    {
        const float span = property<float>(TimeSpan);
        if (span != timeSpan)
        {
            timeSpan = span;
            // The tick path was built for the old span; an empty path makes drawTimeGrid() build
            // it again.
            timeTicks.reset();
            layers[0].state = 2;
        }
    }
    // animate() drags one end of the baseline along with the oldest point, and which end depends
    // on the direction, so a new direction needs both ends back at the edges.
    if (has(BaselineModeKey) || has(ScrollDirectionKey))
        updateBaseline();
    if (has(AboveZeroColour))
        gradientsStale = true;
    // Stored x positions only make sense for the direction they were scrolled in, so the trace
    // starts afresh.
    if (has(RestValue) || has(ScrollDirectionKey))
        reset();
}

void TNWGRHistory::updateMapping()
{
    const float lo = displayRange.start, hi = displayRange.end;
    const float h = height;
    const TNWRange<float> insets = property<TNWRange<float>>(Insets);
    topInset = property<LineInset>(LineInsetKey) == LineInset::halfLineWidth ? property<float>(LineWidth) / 2 : 0.0f;
    const float top = insets.start + topInset, bottom = insets.end;
    if (top == 0.0f && bottom == 0.0f)
        mappedRange = TNWRange<float>{lo, hi};
    else
    {
        // Widens the range so that hi lands at y = top and lo at y = h - bottom. For -36 to 0, a
        // height of 100 and a top inset of 1, A is 1 and V is 0.01, giving about -36 to 0.36: 0
        // maps to y = 1 and -36 to y = 100. The insets together must be smaller than the height,
        // or A - V is not positive.
        const float A = (h - bottom) / h, V = top / h;
        mappedRange = TNWRange<float>{(lo - hi - lo * V + hi * A) / (A - V), (hi * A - lo * V) / (A - V)};
    }
    // A baseline at a value is placed through yOf(), so it has to follow the new mapping.
    updateBaseline();
}

void TNWGRHistory::updateBaseline()
{
    const float w = width();
    switch (property<BaselineMode>(BaselineModeKey))
    {
    case BaselineMode::topEdge:
        baseline[0] = {w, 0.0f};
        baseline[1] = {0.0f, 0.0f};
        break;
    case BaselineMode::bottomEdge:
        baseline[0] = {w, height};
        baseline[1] = {0.0f, height};
        break;
    case BaselineMode::atValue:
    {
        const float y = yOf(property<float>(BaselineValue));
        baseline[0] = {w, y};
        baseline[1] = {0.0f, y};
        break;
    }
    case BaselineMode::none:
        // The old points may stay, since drawTrace() paints no fill in this mode.
        break;
    }
}

float TNWGRHistory::yOf(float v) const
{
    const TNWRange<float> r = mappedRange.get();
    // Linear, with the range's start at the bottom edge and its end at y = 0. The result is not
    // clamped, and the range must not be empty.
    return height - height * (v - r.start) / (r.end - r.start);
}

void TNWGRHistory::update(const MeterData& record)
{
    // The reference cast throws std::bad_cast for a record of any other type.
    const float v = dynamic_cast<const SharedMeterTypes::DataPoint<float>&>(record).value;
    // Infinities and NaN carry no level; a NaN target would never be reached and blank the trace for good.
    if (!std::isfinite(v))
        return;
    lastValue = v;
    lastDataTime = steadySeconds();
    const bool slowRising = property<SlowDirection>(SlowDirectionKey) == SlowDirection::rising;
    const bool slow = slowRising ? v >= currentValue : v <= currentValue;
    // A slow glide lasts as long as the trace takes to scroll 12 units: a span of 1.5 s over a
    // width of 180 gives 0.1 s. The direction is judged against the value now shown, not against
    // the glide's target.
    const float duration = slow ? property<float>(TimeSpan) * 12.0f / width() : 0.083333336f;
    glide.retarget(v, duration);
}

void TNWGRHistory::animate(float elapsedSeconds)
{
    const double now = steadySeconds();
    if (now - lastDataTime > dataHoldSeconds)
        glide.retarget(property<float>(RestValue), 0.25f);
    // The first frame after a reset has no earlier time to measure from, so it takes the caller's
    // figure.
    const float dt = lastFrameTime == 0.0 ? elapsedSeconds : float(now - lastFrameTime);
    lastFrameTime = now;

    glide.step();
    currentValue = glide.value;

    const float w = width();
    const float span = property<float>(TimeSpan);
    const bool enterRight = property<ScrollDirection>(ScrollDirectionKey) == ScrollDirection::enterRight;
    // The distance scrolled in this frame: 0.015 s of a 1.5 s span over a width of 300 is 3 units.
    // Measured time keeps the scroll speed right when frames are late.
    const float dx = enterRight ? -(dt / span * w) : dt / span * w;
    for (auto& point : history)
        point.first += dx;
    // Keep the first point that has left the box (the trace reaches the edge through it), drop the older.
    const auto beyond = std::find_if(history.begin(), history.end(),
                                     [&](const auto& p) { return enterRight ? p.first < 0.0f : p.first > w; });
    if (beyond != history.end())
        history.erase(beyond + 1, history.end());
    // Inserted after the shift, so the new point sits exactly on the entering edge. The list stays
    // ordered from newest to oldest, which the search above relies on.
    history.insert(history.begin(), {enterRight ? w : 0.0f, currentValue});

    rangeMoving = false;
    if (property<bool>(AutoRange))
    {
        float lowest = std::numeric_limits<float>::infinity();
        for (const auto& point : history)
            lowest = std::min(lowest, point.second);
        // Eases the lower end towards 1 below the lowest visible value with a time constant of 2
        // s, whatever the frame rate. From -36 with a lowest value of -41, a frame of 0.02 s moves
        // it to about -36.06.
        float lo = (lowest - 1.0f) + (displayRange.start - (lowest - 1.0f)) * std::exp(-dt / 2);
        lo = std::min(std::max(lo, autoRangeLimits.start), autoRangeLimits.end);
        // Compared before the new start is stored; while it differs, secondsUntilChange() keeps
        // frames coming.
        rangeMoving = lo != displayRange.start;
        displayRange.start = lo;
    }
    // Must run before the points are converted and before the baseline's open end is set below,
    // because updateMapping() puts both baseline ends back at the edges.
    if (!mappedRange.isValid() || !sameRange(mappedRange.get(), displayRange) || property<bool>(AutoRange))
        updateMapping();

    screenPoints.clear();
    for (const auto& point : history)
    {
        // Flat x, y pairs, which drawTrace() reads as an array of points. The clamp makes values
        // outside the range run along the edge.
        screenPoints.push_back(point.first);
        screenPoints.push_back(std::clamp(yOf(point.second), topInset, height));
    }
    // The fill's open end follows the oldest point.
    if (!history.empty())
    {
        if (enterRight)
            baseline[1].fX = history.back().first;
        else
            baseline[0].fX = history.back().first;
    }

    // How far the mapped range reaches below 0, such as 36 for a start of -36. The cached grid
    // paths are built for this depth, so they are dropped as soon as it changes.
    const float key = -mappedRange.get().start;
    if (key != gridKey)
    {
        gridKey = key;
        leftTicks.reset();
        rightTicks.reset();
        labelledLines.reset();
        zeroHatch.reset();
        layers[0].state = 2;
    }
    if (!reportedRange.isValid() || !sameRange(reportedRange.get(), mappedRange.get()))
        gradientsStale = true;
    reportedRange = mappedRange.get();
    const TNWChecked<float> line = levelLineY();
    // The trace layer may rest only while a level line spans the whole width at the height last
    // painted; scrolling such a line changes nothing on screen.
    if (gradientsStale || !line.isValid() || !drawnLineY.isValid() || line.get() != drawnLineY.get())
        layers[1].state = 2;
}

TNWChecked<float> TNWGRHistory::levelLineY() const
{
    if (screenPoints.empty())
        return {};
    // Takes the first point's height and requires all the others to equal it. Clamped heights are
    // compared, so differing values beyond the same edge still count as level.
    const float y = screenPoints[1];
    float left = std::numeric_limits<float>::infinity(), right = -left;
    for (size_t i = 0; i + 1 < screenPoints.size(); i += 2)
    {
        if (screenPoints[i + 1] != y)
            return {};
        left = std::min(left, screenPoints[i]);
        right = std::max(right, screenPoints[i]);
    }
    // A line that has not yet reached both edges is still growing: points from 0 to 40 in a width
    // of 300 give no result.
    if (left > 0.0f || right < width())
        return {};
    return y;
}

float TNWGRHistory::secondsUntilChange() const
{
    if (glide.t < 1.0f || rangeMoving || levelAnimation.running.load() || timeAnimation.running.load()
        || !levelLineY().isValid())
        return 0.0f;
    // A level line away from rest stays until the hold runs out: 0.1 s after the last record, 0.15
    // s remain. At rest the answer is infinity, as only new data or a setting can change the
    // picture.
    if (currentValue != property<float>(RestValue))
        return float(std::max(0.0, lastDataTime + dataHoldSeconds - steadySeconds()));
    return std::numeric_limits<float>::infinity();
}

void TNWGRHistory::reset()
{
    const float rest = property<float>(RestValue);
    currentValue = rest;
    history.clear();
    lastDataTime = lastFrameTime = 0.0;
    glide.value = glide.target = rest;
    glide.duration = 0.0f;
    // Marks the glide as finished, so the zero duration is never divided by and the next
    // retarget() starts without a carried slope.
    glide.t = 1.0f;
    glide.low = TNWChecked<float>();
    glide.high = TNWChecked<float>();
    glide.previousTarget = TNWChecked<float>();
}

// The gradients contain the trace colour. The stale flag is enough, as animate() sees it and marks
// the trace layer.
void TNWGRHistory::themeChanged() { gradientsStale = true; }

SkColor4f TNWGRHistory::traceColour() const
{
    const float* c = darkStyle ? info->darkColour : info->lightColour;
    return {c[0], c[1], c[2], 1.0f};
}

void TNWGRHistory::drawTrace(SkCanvas* canvas)
{
    // Remembers the height being painted for the comparison in animate(). A call without a canvas
    // paints nothing, so it clears the height and the next frame marks the layer again.
    drawnLineY = canvas != nullptr ? levelLineY() : TNWChecked<float>();
    const SkColor4f colour = traceColour();
    if (gradientsStale)
    {
        const uint32_t z = property<Colour32>(AboveZeroColour).argb;
        if (z != 0)
        {
            const float y0 = yOf(0.0f);
            // The stops lie only half a unit apart and the ends are clamped, which gives a nearly
            // hard switch: the trace colour from 0 down, the other colour above it.
            const SkPoint points[2] = {{0.0f, y0}, {0.0f, y0 - 0.5f}};
            const SkColor strong[2] = {toArgb(colour, 1.0f), SkColor(z)};
            // The fill's versions at 0.3 opacity: 0x4D is 77 of 255, and an opaque second colour
            // also comes to 77.
            const U8CPU weakAlpha = U8CPU(std::lround(SkColorGetA(z) * 0.3f));
            const SkColor weak[2] = {SkColorSetA(toArgb(colour, 1.0f), 0x4D), SkColorSetA(SkColor(z), weakAlpha)};
            strongGradient = SkGradientShader::MakeLinear(points, strong, nullptr, 2, SkTileMode::kClamp);
            weakGradient = SkGradientShader::MakeLinear(points, weak, nullptr, 2, SkTileMode::kClamp);
        }
        else
        {
            strongGradient.reset();
            weakGradient.reset();
        }
        gradientsStale = false;
    }
    if (canvas == nullptr)
        return;
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setStrokeJoin(SkPaint::kRound_Join);
    tracePath.rewind();
    const int count = int(screenPoints.size() / 2);
    if (count > 0)
        tracePath.addPoly(reinterpret_cast<const SkPoint*>(screenPoints.data()), count, false);

    if (property<BaselineMode>(BaselineModeKey) != BaselineMode::none && count > 0)
    {
        fillPath.rewind();
        fillPath.moveTo(baseline[0]);
        fillPath.lineTo(baseline[1]);
        // Extending joins the trace to the baseline in one contour, so closing it encloses the
        // area between them; as a separate contour the trace would close on itself.
        fillPath.addPath(tracePath, SkPath::kExtend_AddPathMode);
        fillPath.close();
        SkPaint fill = paint;
        fill.setStyle(SkPaint::kFill_Style);
        if (weakGradient != nullptr)
            fill.setShader(weakGradient);
        else
            fill.setColor(SkColor4f{colour.fR, colour.fG, colour.fB, 0.3f});
        canvas->drawPath(fillPath, fill);
    }
    const float lineWidth = property<float>(LineWidth);
    // Skia draws a stroke of width 0 as a hairline, so a zero width has to be skipped to hide the
    // line.
    if (lineWidth > 0.0f && count > 0)
    {
        SkPaint stroke = paint;
        stroke.setStyle(SkPaint::kStroke_Style);
        stroke.setStrokeWidth(lineWidth);
        if (strongGradient != nullptr)
            stroke.setShader(strongGradient);
        else
            stroke.setColor(colour);
        canvas->drawPath(tracePath, stroke);
    }
}

/// The frame and grid's colours and device-pixel grid for one frame.
struct TNWGRHistory::GridLook
{
    float W = 0.0f, H = 0.0f;
    bool dark = false;
    Colour label, tick; ///< the labels' and ticks' colours at rest
    Colour accent;      ///< the colour they fade to while highlighted
    SkColor4f trace{};  ///< the trace's colour, which the border takes
    float pixel = 1.0f; ///< one device pixel in local units

    /// y snapped to the device-pixel grid.
    float snap(float y) const { return roundHalfAway(y / pixel) * pixel; }
};

namespace
{
/// The highlight fade of a grid this frame (1 highlighted), eased while its animation runs.
float gridFade(bool highlight, RivetSkiaComponent::PainterBase::Animation& animation, float& fade)
{
    float f = highlight ? 1.0f : 0.0f;
    // Moves the last fade towards its goal: with a coefficient of 0.8, a fade of 0 and a goal of
    // 1, the result is 0.2. The result is stored for the next frame to continue from.
    if (animation.running.load() && animation.progress.load() != 1.0f)
        f = f + animation.smoothingCoefficient.load() * (fade - f);
    fade = f;
    return f;
}

SkPaint strokePaint(Colour c, float w)
{
    SkPaint p;
    p.setAntiAlias(true);
    p.setStyle(SkPaint::kStroke_Style);
    p.setStrokeWidth(w);
    p.setColor(SkColor(c.getARGB()));
    return p;
}

/// The level grid's step in dB for a range of `D` dB over `H` pixels: 1 to 3, else the nearer of
/// 3 and 5 times a power of two (5 from a range of 40 dB up).
float levelGridStep(float D, float H)
{
    // Asks for lines about 18 units apart, spread up to a third wider as the range grows from 40
    // to 80. A range of 36 over a height of 180 gives raw = 4; 3 and 5 are equally near, and the
    // tie goes to 5.
    const float m = std::clamp(1.0f - 0.25f * (D - 40.0f) / 40.0f, 0.75f, 1.0f);
    const float raw = std::ceil(D / (m * H / 18.0f));
    if (raw <= 3.0f)
        return std::max(raw, 1.0f);
    const float c3 = std::max(3.0f * std::exp2(roundHalfAway(std::log2(raw / 3.0f))), 3.0f);
    const float c5 = std::max(5.0f * std::exp2(roundHalfAway(std::log2(raw / 5.0f))), 5.0f);
    return D < 40.0f && std::abs(c3 - raw) < std::abs(c5 - raw) ? c3 : c5;
}

/// The time grid's minor and major tick spacing in seconds for ticks at least `M` seconds apart:
/// powers of two up to 1 s, else 1 s minor and a major of 2, 5, 10, 25, 50 ... s.
std::pair<float, float> timeGridSteps(float M)
{
    if (M <= 1.0f)
    {
        // Rounds to the nearest power of two on a logarithmic scale: 0.15 gives ticks of 0.125 and
        // 0.25.
        const float minor = std::exp2(roundHalfAway(std::log2(M)));
        return {minor, 2 * minor};
    }
    if (M < 2.0f)
        return {1.0f, 2.0f};
    float major = 5.0f;
    // Stops at the first candidate strictly above M: 3 gives 5, 7 gives 10, and 30 passes 25 and
    // ends at 50 in the next decade.
    for (float decade = 1.0f; major <= M; decade *= 10.0f)
        for (float k : {5.0f, 10.0f, 25.0f})
            if ((major = k * decade) > M)
                break;
    return {1.0f, major};
}
} // namespace

void TNWGRHistory::drawFrameAndGrid(SkCanvas* canvas)
{
    const bool border = property<bool>(ShowBorder);
    const bool timeGrid = property<bool>(ShowTimeGrid);
    const bool levelGrid = property<bool>(ShowLevelGrid);
    if (!border && !timeGrid && !levelGrid)
        return;
    for (auto* animation : {&levelAnimation, &timeAnimation})
    {
        animation->frameEnd();
        animation->suppressNextStart = false;
        animation->restartRequested = false;
    }

    const GridLook look = gridLook(canvas);
    const int saved = canvas != nullptr ? canvas->getSaveCount() : 0;
    // The border and the shadow come before the level grid, whose clip around the zero label would
    // otherwise cut into them.
    if (border && canvas != nullptr)
        drawBorder(canvas, look);
    if (property<bool>(ShowZeroShadow) && canvas != nullptr)
        drawZeroShadow(canvas, look);
    // Both grids also run without a canvas, which fills their cached paths and updates their
    // fades.
    if (levelGrid)
        drawLevelGrid(canvas, look);
    if (timeGrid)
        drawTimeGrid(canvas, look);
    if (canvas != nullptr)
        canvas->restoreToCount(saved);
    levelAnimation.advance();
    timeAnimation.advance();
}

TNWGRHistory::GridLook TNWGRHistory::gridLook(SkCanvas* canvas) const
{
    GridLook look;
    look.W = width();
    look.H = height;
    look.dark = darkStyle;
    look.label = Colour(look.dark ? 0xFF707070u : 0xFF8C8C8Cu);
    look.tick = Colour(look.dark ? 0xFF6B6B6Bu : 0xFF949494u);
    const SkColor4f C = traceColour();
    look.trace = C;
    const int alpha = look.dark ? 34 : 42;
    // Darkens the trace colour a little: a full channel becomes 220 in the dark style and 212 in
    // the light one.
    auto accentChannel = [&](float c) { return uint8(std::floor(std::lround(c * 255.0f) * (255 - alpha) / 256.0)); };
    look.accent = Colour(accentChannel(C.fR), accentChannel(C.fG), accentChannel(C.fB));
    // At a scale of 2 a device pixel is 0.5 units, so snap(10.3) gives 10.5. Only the horizontal
    // scale is read, and it must not be zero.
    look.pixel = canvas != nullptr ? 1.0f / canvas->getLocalToDevice().asM33().getScaleX() : 1.0f;
    return look;
}

void TNWGRHistory::drawBorder(SkCanvas* canvas, const GridLook& look) const
{
    const float W = look.W, H = look.H;
    const SkColor4f C = look.trace;
    // Taken in pairs, the points give two horizontal lines just inside the bottom and top edges;
    // the sides stay open.
    const SkPoint points[4] = {{0.0f, H - 0.5f}, {W, H - 0.5f}, {0.0f, 0.5f}, {W, 0.5f}};
    SkPaint p;
    p.setAntiAlias(true);
    p.setStrokeWidth(0.5f);
    p.setColor(SkColor4f{C.fR, C.fG, C.fB, 0.4f});
    canvas->drawPoints(SkCanvas::kLines_PointMode, 4, points, p);
}

void TNWGRHistory::drawZeroShadow(SkCanvas* canvas, const GridLook& look) const
{
    const float y0 = look.snap(yOf(0.0f));
    const SkRect r = SkRect::MakeLTRB(0.25f, y0 + 0.25f, look.W - 0.25f, look.H - 0.25f);
    canvas->save();
    // Clipping to the same rectangle that is stroked cuts off the outer half of the blur, leaving
    // a shadow that falls inwards.
    canvas->clipRect(r, true);
    SkPaint p;
    p.setAntiAlias(true);
    p.setStyle(SkPaint::kStroke_Style);
    p.setStrokeWidth(0.5f);
    p.setColor(SkColor4f{0, 0, 0, 0.25f});
    p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(1.0f)));
    canvas->drawRect(r, p);
    canvas->restore();
}

void TNWGRHistory::drawLevelGrid(SkCanvas* canvas, const GridLook& look)
{
    const float W = look.W, H = look.H;
    const float f = gridFade(levelHighlight, levelAnimation, levelFade);
    const Colour label = look.label.interpolatedWith(look.accent, f);
    const Colour grid = look.tick.interpolatedWith(look.accent, f);
    const float D = gridKey;
    const float step = levelGridStep(D, H);
    // Read once before the loop, because the first tick added makes a path non-empty and would
    // stop the filling after one line.
    const bool fillLeft = leftTicks.isEmpty(), fillRight = rightTicks.isEmpty();
    const bool fillLines = labelledLines.isEmpty();
    const bool labels = property<bool>(ShowLevelLabels);
    // Has no height until the zero line is drawn, so the clip further down cuts nothing out when
    // there is none.
    SkRRect zeroNotch = SkRRect::MakeRectXY(SkRect::MakeLTRB(W - 14, 0, W - 4, 0), 5, 5);
    const int lines = int(roundHalfAway(D / step)) + 1;
    for (int i = 0; i <= lines; ++i)
    {
        const float v = i == 0 ? 0.0f : -float(i) * step;
        const float y = look.snap(yOf(v));
        // Leaves out lines too near the top or bottom edge for their labels. When the range ends
        // at 0 this drops the zero line as well, since it lies within 10 units of the top.
        if (y < 10.0f || std::abs(y - H) < 10.0f)
            continue;
        // Every second line gets a label and the others get edge ticks: with a step of 5, -5 is a
        // tick and -10 a label.
        const bool labelled = labels && i % 2 == 0;
        if (!labelled)
        {
            if (fillLeft)
                leftTicks.moveTo(0, y).lineTo(6, y);
            if (fillRight)
                rightTicks.moveTo(W - 6, y).lineTo(W, y);
        }
        else if (v != 0.0f)
        {
            const std::string text = shortestDecimal(std::round(2.0 * v) / 2.0);
            const SkRect box = drawTextInBox(canvas, text, SkColor(label.getARGB()), 2,
                                             SkRect::MakeLTRB(W - 14, y - 6.5f, W - 2, y + 5.5f), 12.0f);
            if (fillLines && std::abs(y - H) >= 15.0f)
                labelledLines.moveTo(0, y).lineTo(W - (box.width() + 5), y);
        }
        else
        {
            if (y - 7.5f > 2.0f)
                drawTextInBox(canvas, unitToSymbolGlyphs("dB", 0).toStdString(), SkColor(label.getARGB()), 1,
                              SkRect::MakeLTRB(W - 15, y - 7.5f, W - 3, y + 1.5f), 15.0f);
            if (fillLines)
                labelledLines.moveTo(0, y).lineTo(W, y);
        }
        if (v == 0.0f && canvas != nullptr)
        {
            zeroNotch = SkRRect::MakeRectXY(SkRect::MakeLTRB(W - 14, y - 6, W - 4, y + 4.5f), 5, 5);
            drawZeroLine(canvas, look, zeroNotch);
        }
    }
    if (canvas != nullptr)
    {
        if (!labelledLines.isEmpty())
        {
            canvas->save();
            canvas->clipRRect(zeroNotch, SkClipOp::kDifference, true);
            canvas->drawPath(labelledLines, strokePaint(look.tick.withAlpha(uint8(64)), 0.5f));
            canvas->restore();
        }
        canvas->drawPath(leftTicks, strokePaint(look.tick, 1.0f));
        // Only the right-hand ticks, next to the labels, take the highlight colour; the left-hand
        // ones keep the resting colour.
        canvas->drawPath(rightTicks, strokePaint(grid, 1.0f));
    }
}

void TNWGRHistory::drawZeroLine(SkCanvas* canvas, const GridLook& look, const SkRRect& zeroNotch)
{
    // The notch stays cut out of the canvas for the rest of the frame's grid.
    canvas->clipRRect(zeroNotch, SkClipOp::kDifference, true);
    const float y0 = look.snap(yOf(0.0f));
    if (zeroHatch.isEmpty())
        for (float x = -y0; x < look.W; x += 4.0f)
            zeroHatch.moveTo(x, y0).lineTo(x + y0, 0.0f);
    SkPaint hatch = strokePaint(Colour(), 0.5f);
    hatch.setColor(look.dark ? SkColor4f{1, 1, 1, 0.2f} : SkColor4f{0, 0, 0, 0.1f});
    hatch.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(0.075f)));
    canvas->drawPath(zeroHatch, hatch);
    SkPaint line = strokePaint(Colour(), 0.5f);
    line.setColor(look.dark ? SkColor4f{1, 1, 1, 0.24f} : SkColor4f{0, 0, 0, 0.12f});
    canvas->drawLine(0, y0, look.W, y0, line);
}

void TNWGRHistory::drawTimeGrid(SkCanvas* canvas, const GridLook& look)
{
    const float W = look.W, H = look.H;
    const float g = gridFade(timeHighlight, timeAnimation, timeFade);
    const Colour label = look.label.interpolatedWith(look.accent, g);
    const Colour tick = look.tick.interpolatedWith(look.accent, g);
    const float span = property<float>(TimeSpan);
    // Aims at about ten ticks: a span of 1.5 s gives a minor step of 0.125 and a major one of
    // 0.25, so every second tick is labelled.
    const auto [minor, major] = timeGridSteps(timeSpan / 10.0f);
    const bool fillTicks = timeTicks.isEmpty();
    const int count = int(std::floor(timeSpan / minor));
    for (int i = 0; i <= count; ++i)
    {
        const float t = float(i) * minor;
        // No tick on either side edge. For a step that is a power of two the multiples are exact,
        // so the last tick of a 1.5 s span, 12 * 0.125, is caught by the plain comparison.
        if (t == 0.0f || t == timeSpan)
            continue;
        const float x = look.snap(t * W / span);
        const float q = t / major;
        if (q - std::floor(q) < 0.1f)
        {
            const std::string text = shortestDecimal(t) + unitToSymbolGlyphs("s", 0).toStdString();
            drawTextInBox(canvas, text, SkColor(label.getARGB()), 1,
                          SkRect::MakeLTRB(x - 5.5f, H - 15, x + 6.5f, H - 3), 12.0f);
            // Only the path is cached; the labels are drawn again on each call. This tick is 3
            // units high to stay below its label, against 6 for an unlabelled one.
            if (fillTicks)
                timeTicks.moveTo(x, H).lineTo(x, H - 3);
        }
        else if (fillTicks)
            timeTicks.moveTo(x, H - 6).lineTo(x, H);
    }
    if (canvas != nullptr)
        canvas->drawPath(timeTicks, strokePaint(tick, 1.0f));
}

} // namespace juce
