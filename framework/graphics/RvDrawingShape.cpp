/*
 * Turns the JSON entries of a shape list into Skia objects and paints them. readDrawingShapes
 * hands each entry to readEntry, which reads the chosen style first and then the entry's own
 * effects, path and bounds, so a later field can override what the style set. The small converters
 * at the top check kind and length before each access and throw on a mismatch, which ends the
 * reading of that entry only. Painting starts at the list's draw, which goes through each shape's
 * draw to drawFill and reads the prepared fields without changing them.
 */
#include "framework/graphics/RvDrawingShape.h"

#include "framework/graphics/RvDrawingJSON.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace juce
{
namespace
{
using json = nlohmann::json;

/// Thrown inside the reader for a malformed entry; caught per entry, never leaves the reader.
struct Malformed
{};

// Checks the length first because nlohmann's const operator[] does not check an array index:
// reading past the end is undefined behaviour, not an exception.
const json& element(const json& array, std::size_t index)
{
    if (!array.is_array() || array.size() <= index)
        throw Malformed{};
    return array[index];
}

/// An array of at least `count` elements.
const json& arrayOf(const json& value, std::size_t count)
{
    if (!value.is_array() || value.size() < count)
        throw Malformed{};
    return value;
}

// The unsigned test must come before the integer one: is_number_integer is also true for unsigned
// values, and reading one above the int64 maximum as signed would turn it negative. Text, null,
// arrays and objects throw.
double number(const json& v)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number_unsigned())
        return double(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return double(v.get<std::int64_t>());
    if (v.is_number_float())
        return v.get<double>();
    throw Malformed{};
}

float asFloat(const json& v) { return float(number(v)); }

/// Clamped into [lo, hi] first, so the conversion is always defined, then truncated toward zero.
template <typename Int>
Int saturate(double d)
{
    // The negated comparison below also catches NaN, which fails every comparison and so becomes
    // the lowest value instead of reaching the cast.
    constexpr double lo = double(std::numeric_limits<Int>::lowest());
    // For int64 this rounds up to 2^63, one more than the type holds. The test against it
    // therefore has to send d == hi to max() as well, since casting 2^63 would be undefined.
    constexpr double hi = double(std::numeric_limits<Int>::max());
    if (!(d > lo))
        return std::numeric_limits<Int>::lowest();
    if (!(d < hi))
        return std::numeric_limits<Int>::max();
    return Int(d);
}

// Integers are clamped, not wrapped: 3000000000 gives 2147483647.
int asInt(const json& v)
{
    if (v.is_number_unsigned())
        return saturate<int>(double(v.get<std::uint64_t>()));
    if (v.is_number_integer())
        return int(std::clamp<std::int64_t>(v.get<std::int64_t>(), std::numeric_limits<int>::lowest(),
                                            std::numeric_limits<int>::max()));
    return saturate<int>(number(v));
}

/// The low 32 bits of the value's integer.
std::uint32_t asColour(const json& v)
{
    if (v.is_number_unsigned())
        return std::uint32_t(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return std::uint32_t(std::uint64_t(v.get<std::int64_t>()));
    // Goes through 64 bits so that a colour written as a float keeps its top bit: 4278190080.0
    // gives 0xFF000000, where saturating to int would give 0x7FFFFFFF.
    return std::uint32_t(std::uint64_t(saturate<std::int64_t>(number(v))));
}

SkPoint asPoint(const json& v)
{
    const json& p = arrayOf(v, 2);
    return {asFloat(p[0]), asFloat(p[1])};
}

void readFill(RvDrawingShape& shape, const json& fill)
{
    const json& kind = element(fill, 0);
    if (!kind.is_string())
        throw Malformed{};
    const std::string& k = kind.get_ref<const std::string&>();
    if (k == "f")
    {
        shape.fillColour = asColour(element(fill, 1));
    }
    else if (k == "g")
    {
        // Two stops are required and further ones are ignored. Each stop is a colour followed by
        // its point.
        const json& stops = arrayOf(element(fill, 1), 2);
        const json& a = arrayOf(stops[0], 2);
        const json& b = arrayOf(stops[1], 2);
        const SkColor colours[2] = {asColour(a[0]), asColour(b[0])};
        const SkPoint points[2] = {asPoint(a[1]), asPoint(b[1])};
        // With no positions given, the first colour sits at the first point and the second at the
        // other, and clamping extends the end colours beyond them. fillColour stays 0, so drawFill
        // takes its gradient branch.
        shape.fillShader = SkGradientShader::MakeLinear(points, colours, nullptr, 2, SkTileMode::kClamp, 0, nullptr);
    }
    // Any other kind: no fill.
}

// NaN fails the first comparison and gives 0. An alpha of 0.5 is 127.5, a tie that goes to the
// even 128.
std::uint8_t alphaByte(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    // Nearest, ties to even (the default rounding mode).
    return std::uint8_t(std::nearbyint(alpha * 255.0f));
}

// The shadow has to be read after the fill, because it clears the plain colour that readFill may
// have set.
void readStyle(RvDrawingShape& shape, const json& style)
{
    if (!style.is_object())
        throw Malformed{};
    if (const auto it = style.find("fill"); it != style.end())
        readFill(shape, *it);
    if (const auto it = style.find("stroke"); it != style.end())
    {
        const json& s = arrayOf(*it, 2);
        // The JSON holds the colour first and the width second, the reverse of the struct's order.
        shape.stroke = RvDrawingShape::Stroke{asFloat(s[1]), asColour(s[0])};
    }
    if (const auto it = style.find("dash"); it != style.end())
    {
        const json& d = arrayOf(*it, 2);
        const json& intervals = d[0];
        if (!intervals.is_array())
            throw Malformed{};
        std::vector<SkScalar> on_off;
        on_off.reserve(intervals.size());
        for (const json& v : intervals)
            on_off.push_back(asFloat(v));
        shape.pathEffect =
            SkDashPathEffect::Make(on_off.data(), int(std::min<std::size_t>(on_off.size(), 1u << 20)), asFloat(d[1]));
    }
    if (const auto it = style.find("shadow"); it != style.end())
    {
        const json& s = arrayOf(*it, 4);
        const int radius = asInt(s[0]);
        const float alpha = asFloat(s[1]);
        const json& r = arrayOf(s[2], 4);
        shape.shadowClip = {asInt(r[0]), asInt(r[1]), asInt(r[2]), asInt(r[3])};
        const std::uint32_t rgb = asColour(s[3]);
        // Any top byte in the RGB value is dropped and replaced by the separate alpha: 0x112233
        // with alpha 0.5 gives 0x80112233.
        const std::uint32_t argb = (rgb & 0xFFFFFFu) | (std::uint32_t(alphaByte(alpha)) << 24);
        // Fields set one by one: JUCE's constructor asserts a positive radius, and 0 is data here.
        DropShadow d;
        d.colour = Colour(argb);
        d.radius = radius;
        d.offset = {0, 0};
        shape.shadow = d;
        shape.shadowBlur =
            SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(float(radius) * 0.5f), true);
        // A shadow never gets a plain fill; a gradient read before stays.
        shape.fillColour = 0;
    }
}

void readPath(RvDrawingShape& shape, const json& entry, const json& points)
{
    const auto verbsIt = entry.find("sk_verbs");
    if (verbsIt == entry.end() || !verbsIt->is_array() || !points.is_array())
        throw Malformed{};
    std::vector<SkPoint> pts;
    pts.reserve(points.size());
    for (const json& p : points)
        pts.push_back(asPoint(p));
    std::vector<std::uint8_t> verbs;
    verbs.reserve(verbsIt->size());
    for (const json& v : *verbsIt)
    {
        // Anything outside 0 to 5 is an illegal verb, which makes the path empty.
        const int verb = asInt(v);
        // The range is checked before narrowing to a byte, since 256 would otherwise wrap to 0, a
        // legal verb.
        verbs.push_back(verb >= 0 && verb <= 5 ? std::uint8_t(verb) : std::uint8_t(255));
    }
    const auto clampCount = [](std::size_t n) {
        return int(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
    };
    shape.path = SkPath::Make(pts.data(), clampCount(pts.size()), verbs.data(), clampCount(verbs.size()), nullptr, 0,
                              SkPathFillType::kWinding, false);
}

/// Reads one entry; false when it is dropped by its hide list.
bool readEntry(RvDrawingShape& shape, const json& entry, const std::string& styleName, const std::set<int>& hidden)
{
    if (!entry.is_object())
        throw Malformed{};
    const auto styleIt = entry.find(styleName);
    // The named style replaces the default one whole; the two are not merged. A "dark" style
    // holding only a fill has no outline, even if "default" has one.
    const auto style = styleIt != entry.end() ? styleIt : entry.find("default");
    if (style == entry.end())
        throw Malformed{};
    readStyle(shape, *style);

    if (const auto it = entry.find("shake"); it != entry.end())
    {
        const json& s = arrayOf(*it, 2);
        // Takes the place of a dash read from the style, as a shape has one path effect. The fixed
        // seed 0 gives the same roughening on each draw.
        shape.pathEffect = SkDiscretePathEffect::Make(asFloat(s[0]), asFloat(s[1]), 0);
    }
    if (const auto it = entry.find("blur"); it != entry.end())
    {
        const json& b = arrayOf(*it, 1);
        // A radius of 6 gives a sigma of 2.
        shape.maskFilter = SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, asFloat(b[0]) / 3.0f, true);
    }
    if (const auto it = entry.find("sk_pts"); it != entry.end())
        readPath(shape, entry, *it);
    if (const auto it = entry.find("bounds"); it != entry.end())
    {
        const json& b = arrayOf(*it, 4);
        shape.bounds = {asFloat(b[0]), asFloat(b[1]), asFloat(b[2]), asFloat(b[3])};
    }
    if (const auto it = entry.find("hideIfParametersVisible"); it != entry.end())
    {
        if (!it->is_array())
            throw Malformed{};
        // The entry stays only if every listed index is hidden: [3, 5] is dropped when just 3 is
        // hidden and kept when both are. An empty list keeps it.
        bool include = true;
        for (const json& index : *it)
            if (hidden.count(asInt(index)) == 0)
                include = false; // keep reading: a malformed later index still makes the entry malformed
        return include;
    }
    return true;
}

SkPaint basePaint()
{
    SkPaint p;
    p.setAntiAlias(true);
    return p;
}
} // namespace

RvDrawingShapeList readDrawingShapes(const nlohmann::json& value, const std::string& styleName,
                                     const std::set<int>& hiddenParameters)
{
    RvDrawingShapeList list;
    // nlohmann iterates a number or a text as one element: only arrays and objects hold entries.
    if (!value.is_array() && !value.is_object())
        return list;
    list.shapes.reserve(value.size());
    for (const json& entry : value)
    {
        // A new shape for each entry, so fields set before a throw are discarded with it and never
        // reach the next entry.
        RvDrawingShape shape;
        try
        {
            if (readEntry(shape, entry, styleName, hiddenParameters))
                list.shapes.push_back(std::move(shape));
        }
        catch (const Malformed&)
        {
            // Skipped whole; the rest of the list is read.
        }
        catch (const json::exception&)
        {
            // A value nlohmann cannot give as the asked kind: malformed, skipped too.
        }
    }
    return list;
}

void RvDrawingShapeList::draw(SkCanvas* canvas) const
{
    // Restoring to this count undoes the save and, when there is one, the alpha layer, so both
    // cases share one exit.
    const int count = canvas->getSaveCount();
    canvas->save();
    if (!(alpha == 1.0f))
    {
        // As a colour's alpha converts: × 255, rounded, clamped (NaN as 0).
        const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha * 255.0f, 0.0f, 255.0f);
        // The layer fades the group as one picture, so overlapping shapes don't show through each
        // other. An alpha of 0.5 gives 127.5, rounded to 128.
        canvas->saveLayerAlpha(nullptr, U8CPU(std::lround(a)));
    }
    for (const RvDrawingShape& shape : shapes)
        shape.draw(canvas);
    canvas->restoreToCount(count);
}

void RvDrawingShape::draw(SkCanvas* canvas) const
{
    if (shadow.isValid())
    {
        const DropShadow& s = shadow.get();
        // The save limits the clip to the fill and shadow; the outline below is drawn after the
        // restore and is not cut by it.
        canvas->save();
        canvas->clipRect(SkRect::MakeXYWH(float(shadowClip.getX()), float(shadowClip.getY()),
                                          float(shadowClip.getWidth()), float(shadowClip.getHeight())),
                         SkClipOp::kIntersect, true);
        // The fill goes first, so the shadow lies on top of it. For a shape made by the reader
        // this can only be a gradient, as readStyle has cleared the plain colour.
        drawFill(canvas);
        SkPaint p = basePaint();
        p.setColor(s.colour.getARGB());
        p.setStyle(SkPaint::kFill_Style);
        p.setMaskFilter(shadowBlur);
        // Applied after the clip, so an offset would move the shadow but not the clip rectangle.
        if (s.offset.x != 0 || s.offset.y != 0)
            canvas->concat(SkMatrix::Translate(float(s.offset.x), float(s.offset.y)));
        canvas->drawPath(path, p);
        canvas->restore();
    }
    else
        drawFill(canvas);

    if (stroke.isValid())
    {
        SkPaint p = basePaint();
        p.setColor(stroke.get().colour);
        p.setStyle(SkPaint::kStroke_Style);
        p.setStrokeWidth(stroke.get().width);
        // The same effect is used by the plain fill, so a roughened shape has both its fill and
        // its outline roughened.
        if (pathEffect)
            p.setPathEffect(pathEffect);
        canvas->drawPath(path, p);
    }
}

void RvDrawingShape::drawFill(SkCanvas* canvas) const
{
    // Tests the whole ARGB value, not its alpha: 0x00112233 still takes this branch and hides a
    // gradient behind a fully transparent paint.
    if (fillColour != 0)
    {
        SkPaint p = basePaint();
        p.setColor(fillColour);
        p.setStyle(SkPaint::kFill_Style);
        if (fillShader)
            p.setShader(fillShader);
        if (pathEffect)
            p.setPathEffect(pathEffect);
        if (maskFilter)
            p.setMaskFilter(maskFilter);
        canvas->drawPath(path, p);
    }
    else if (fillShader)
    {
        // The paint keeps its default opaque colour, so the gradient shows with its own alpha. The
        // path effect and blur are not applied here.
        SkPaint p = basePaint();
        p.setShader(fillShader);
        canvas->drawPath(path, p);
    }
}

} // namespace juce
