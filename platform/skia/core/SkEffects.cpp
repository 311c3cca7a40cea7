/*
 * Makes gradient, blur, drop shadow and path effect objects, and gives the drawing side what it
 * needs to apply them. The factories check their arguments and return null for values they cannot
 * use, so the classes rely on those checks and do not repeat them. The two path effects flatten
 * the source path into polylines, measure the running length along each contour, and build a new
 * path by walking that length. The other effects just hold parameters, which the SkEffectsAccess
 * functions read back by dynamic_cast to the concrete class. The mask blur works in place on 8-bit
 * coverage, with three box passes along each axis.
 */
#include "platform/skia/core/SkEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool finite(SkScalar v) { return std::isfinite(v); }

// ---- Gradient ---------------------------------------------------------------------------------
class LinearGradient final : public SkShader
{
public:
    explicit LinearGradient(SkEffectsAccess::LinearGradientParams p) : params(std::move(p)) {}
    // MakeLinear leaves one position per colour, non-decreasing and within [0, 1]. linearGradient
    // hands out a pointer to this field, so it is valid only while the shader lives.
    SkEffectsAccess::LinearGradientParams params;
};

// ---- Blur mask filter -------------------------------------------------------------------------
class BlurMaskFilter final : public SkMaskFilter
{
public:
    BlurMaskFilter(SkScalar s, bool respect) : sigma(s), respectCTM(respect) {}
    const SkScalar sigma;
    // When set, blurSigma multiplies sigma by the scale of the matrix; otherwise sigma is used
    // unchanged at any zoom.
    const bool respectCTM;
};

// ---- Drop shadow ------------------------------------------------------------------------------
class DropShadowFilter final : public SkImageFilter
{
public:
    explicit DropShadowFilter(const SkEffectsAccess::DropShadowParams& p) : params(p) {}
    const SkEffectsAccess::DropShadowParams params;
};

// ---- Path measuring on flattened contours -----------------------------------------------------
/// A polyline with the running length at each point.
struct Measured
{
    std::vector<SkPoint> pts;
    // Same size as pts and never decreasing; a repeated point gives two equal entries, hence a
    // segment of length 0.
    std::vector<float> at; // distance from the start to pts[i]
    bool closed = false;
    float length() const { return at.empty() ? 0.0f : at.back(); }

    explicit Measured(const SkEffectsAccess::Polyline& line) : pts(line.points), closed(line.closed)
    {
        // The closing edge becomes an ordinary segment so that it counts in the length: a closed
        // square given as 4 points with side 10 measures 40, not 30. If the last point already
        // equals the first, nothing is added.
        if (closed && !pts.empty() && !(pts.front() == pts.back()))
            pts.push_back(pts.front());
        at.reserve(pts.size());
        float total = 0.0f;
        for (size_t i = 0; i < pts.size(); ++i)
        {
            if (i > 0)
                total += std::hypot(pts[i].fX - pts[i - 1].fX, pts[i].fY - pts[i - 1].fY);
            at.push_back(total);
        }
    }

    /// Index of the segment holding distance d (pts[i] to pts[i + 1]).
    size_t segmentAt(float d, size_t from = 0) const
    {
        // Needs at least two points. The bound on i keeps the result a real segment even for d
        // past the end, and a distance exactly on a vertex belongs to the segment before it. With
        // at = {0, 10, 30}, d = 10 gives 0, d = 12 gives 1 and d = 99 gives 1.
        size_t i = from;
        while (i + 2 < pts.size() && at[i + 1] < d)
            ++i;
        return i;
    }

    SkPoint pointAt(float d, size_t seg) const
    {
        const float span = at[seg + 1] - at[seg];
        // A segment of length 0 would divide by zero, so its start is used. The clamp holds a
        // distance outside the segment at the nearer end.
        const float t = span > 0 ? std::clamp((d - at[seg]) / span, 0.0f, 1.0f) : 0.0f;
        return {pts[seg].fX + t * (pts[seg + 1].fX - pts[seg].fX), pts[seg].fY + t * (pts[seg + 1].fY - pts[seg].fY)};
    }

    SkPoint tangentAt(size_t seg) const
    {
        const float dx = pts[seg + 1].fX - pts[seg].fX, dy = pts[seg + 1].fY - pts[seg].fY;
        const float len = std::hypot(dx, dy);
        // A segment of length 0 has no direction; the x axis stands in so that callers still get a
        // unit vector.
        return len > 0 ? SkPoint{dx / len, dy / len} : SkPoint{1, 0};
    }

    /// Appends the stretch from distance d0 to d1 as a new open contour. `seg` is a segment at or
    /// before d0 to search from (calls in increasing distance pass the same variable along, so a
    /// contour is walked once however many pieces it gives).
    void addSegment(float d0, float d1, SkPath* dst, size_t& seg) const
    {
        if (pts.size() < 2 || d1 <= d0)
            return;
        seg = segmentAt(d0, seg);
        dst->moveTo(pointAt(d0, seg));
        // Adds the vertices strictly between d0 and d1. With at = {0, 10, 30}, the stretch 5 to 15
        // moves to 5, adds the vertex at 10 and ends a quarter into segment 1. A vertex exactly at
        // d1 is left to the final lineTo, so it is not added twice. seg ends on the segment
        // holding d1, ready for the next piece.
        while (seg + 1 < pts.size() - 1 && at[seg + 1] < d1)
        {
            ++seg;
            dst->lineTo(pts[seg]);
        }
        dst->lineTo(pointAt(d1, seg));
    }
};

class DashEffect final : public SkPathEffect
{
public:
    // Relies on SkDashPathEffect::Make for an even count, no negative entry and a finite total
    // above 0; fmod by a total of 0 would give NaN.
    DashEffect(std::vector<SkScalar> on_off, SkScalar ph) : intervals(std::move(on_off))
    {
        for (SkScalar v : intervals)
            total += v;
        // Phase into [0, total), as the pattern repeats.
        ph = std::fmod(ph, total);
        // fmod keeps the sign of the phase. For intervals {10, 5} a phase of -4 becomes 11, which
        // is 1 into the gap.
        if (ph < 0)
            ph += total;
        phase = ph;
    }

    // All contours are measured before any is cut, so a refusal returns false with dst untouched.
    // The result is built in a separate path and the fill type is read before dst is assigned, so
    // dst may be the same path as src.
    bool filterPath(SkPath* dst, const SkPath& src) const override
    {
        constexpr double maxPieces = 1000000.0;
        const auto lines = SkEffectsAccess::flatten(src);
        std::vector<Measured> measured;
        measured.reserve(lines.size());
        double pieces = 0;
        for (const auto& line : lines)
        {
            measured.emplace_back(line);
            // Estimates the dashes: repeats of the pattern times dashes per repeat, plus one for a
            // partial dash. Length 100 with {10, 5} gives about 7.7, for 7 real dashes. A NaN
            // length makes the sum NaN, which the negated comparison below also refuses.
            pieces += double(measured.back().length()) / double(total) * double(intervals.size() / 2) + 1.0;
        }
        // Too many pieces to be worth drawing (a pattern far finer than a pixel): draw the path as it is.
        if (!(pieces <= maxPieces))
            return false;
        SkPath out;
        for (const Measured& m : measured)
        {
            const float length = m.length();
            if (length <= 0)
                continue;
            // Each contour starts the pattern afresh at the phase.
            size_t index = 0;
            float into = phase;
            // Stopping at a zero interval loses nothing, because the first step below then comes
            // out negative and d catches up. With {0, 5} and phase 2, d goes to -2 and the gap
            // ends at 3, as it should.
            while (into >= intervals[index] && intervals[index] > 0)
            {
                into -= intervals[index];
                index = (index + 1) % intervals.size();
            }
            // Distances in double: a float sum would stop growing once a step fell below its precision.
            double d = 0;
            size_t seg = 0;
            while (d < length)
            {
                // The phase shortens just the first interval. With {10, 5}, phase 12 and length
                // 20, the walk starts 2 into the gap: gap to 3, dash 3 to 13, gap to 18, dash 18
                // to 20. The total is above 0, so each full cycle moves d forward and the loop
                // ends.
                const double step = double(intervals[index]) - into;
                const double end = std::min(double(length), d + step);
                // Even indexes are dashes and odd ones gaps, which is why the interval count must
                // be even. A dash of length 0 adds nothing.
                if (index % 2 == 0 && end > d)
                    m.addSegment(float(d), float(end), &out, seg);
                d += step;
                into = 0;
                index = (index + 1) % intervals.size();
            }
        }
        out.setFillType(src.getFillType());
        *dst = std::move(out);
        return true;
    }

private:
    std::vector<SkScalar> intervals;
    SkScalar total = 0;
    SkScalar phase = 0;
};

class DiscreteEffect final : public SkPathEffect
{
public:
    DiscreteEffect(SkScalar seg, SkScalar dev, uint32_t seed) : segLength(seg), deviation(dev), seedAssist(seed) {}

    // Cuts each contour into pieces of equal length near segLength, moves every cut point sideways
    // by a pseudo-random share of the deviation, and joins the points with straight lines.
    bool filterPath(SkPath* dst, const SkPath& src) const override
    {
        constexpr int maxSegments = 10000;
        SkPath out;
        uint32_t contour = 0;
        for (const auto& line : SkEffectsAccess::flatten(src))
        {
            const Measured m(line);
            const float length = m.length();
            if (m.pts.size() < 2)
                continue;
            // A linear congruential sequence per contour: the same seed gives the same path.
            uint32_t state = seedAssist * 2654435761u + 0x9E3779B9u * ++contour;
            auto jitter = [&]() {
                state = state * 1664525u + 1013904223u;
                // The top 24 bits fit a float exactly, so the quotient stays below 1 and the
                // result never rounds up to 1.
                return (float(state >> 8) / float(1u << 24)) * 2.0f - 1.0f; // [-1, 1)
            };
            if (segLength * 2 > length)
            {
                // Too short to roughen: kept as it is.
                size_t seg = 0;
                m.addSegment(0, length, &out, seg);
                if (m.closed)
                    out.close();
                continue;
            }
            // Rounds to a whole number of pieces and stretches them to fit: length 23 with
            // segLength 5 gives 5 pieces of 4.6. The cap is applied before the conversion to int,
            // so a huge ratio cannot overflow it.
            int n = int(std::lround(std::min(double(length) / double(segLength), double(maxSegments))));
            n = std::clamp(n, 1, maxSegments);
            const float delta = length / float(n);
            float distance = 0;
            if (m.closed)
            {
                // A closed contour starts half a piece in, and close() draws its last piece.
                // Length 40 with segLength 10 places points at 5, 15, 25 and 35, where an open
                // contour gets 0, 10, 20, 30 and 40.
                n -= 1;
                distance += delta / 2;
            }
            size_t seg = 0;
            auto place = [&](float d) {
                seg = m.segmentAt(d, seg);
                const SkPoint p = m.pointAt(d, seg);
                const SkPoint t = m.tangentAt(seg);
                const float k = jitter() * deviation;
                // The offset runs along the tangent turned by 90 degrees, so the point moves
                // across the path and by no more than the deviation's magnitude.
                return SkPoint{p.fX - t.fY * k, p.fY + t.fX * k};
            };
            out.moveTo(place(distance));
            while (--n >= 0)
            {
                distance += delta;
                // The repeated float additions can end slightly past the length, so the distance
                // is capped.
                out.lineTo(place(std::min(distance, length)));
            }
            if (m.closed)
                out.close();
        }
        out.setFillType(src.getFillType());
        *dst = std::move(out);
        return true;
    }

private:
    SkScalar segLength;
    SkScalar deviation;
    uint32_t seedAssist;
};

/// Widths of three boxes whose repeated average approximates a Gaussian of `sigma`.
void boxesForGauss(float sigma, int widths[3])
{
    // For sigma 2 this gives 4.12, so wl is 3 and wu is 5; mIdeal is 1.5, m rounds to 2, and the
    // widths are 3, 3 and 5. A small sigma such as 0.3 gives 1, 1 and 1, which boxPass leaves
    // unblurred.
    const double ideal = std::sqrt(12.0 * double(sigma) * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    // Widths must be odd so that each box is centred on its value; an even one would shift the
    // result by half a pixel.
    if (wl % 2 == 0)
        --wl;
    wl = std::max(wl, 1);
    const int wu = wl + 2;
    const double mIdeal = (12.0 * double(sigma) * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = int(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i)
        widths[i] = i < m ? wl : wu;
}

/// One box pass over `n` values `stride` apart: each becomes the mean of the `width` values around
/// it, with zeros beyond the ends. Running sums, so the width does not change the cost.
void boxPass(float* data, int n, int stride, int width, std::vector<double>& prefix, std::vector<float>& copy)
{
    if (width <= 1 || n <= 0)
        return;
    const int r = width / 2;
    // prefix[i] is the sum of the values before i, so any window's sum is one subtraction. Doubles
    // keep that difference accurate on long lines.
    prefix.assign(size_t(n) + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + data[size_t(i) * size_t(stride)];
    copy.resize(size_t(n));
    const double scale = 1.0 / width;
    for (int i = 0; i < n; ++i)
    {
        const int lo = std::max(0, i - r);
        // The window is cut at the ends but still divided by the full width, which is what counts
        // the outside as zeros: {90, 0, 0} with width 3 becomes {30, 30, 0}.
        const int hi = std::min(n, i + r + 1);
        copy[size_t(i)] = float((prefix[size_t(hi)] - prefix[size_t(lo)]) * scale);
    }
    for (int i = 0; i < n; ++i)
        data[size_t(i) * size_t(stride)] = copy[size_t(i)];
}

/// The largest width worth using on a line of `n` pixels: wider boxes only spread the same sum thinner.
int limitWidth(int width, int n) { return std::min(width, 2 * n + 1); }

float matrixScale(const SkMatrix& m)
{
    // The root of the determinant's magnitude is the geometric mean of the two axis scales:
    // scaling by 4 and 9 gives 6. Rotation and mirroring do not change it, and a result that is
    // not finite becomes 0, meaning no blur.
    const float det = m[SkMatrix::kMScaleX] * m[SkMatrix::kMScaleY] - m[SkMatrix::kMSkewX] * m[SkMatrix::kMSkewY];
    const float s = std::sqrt(std::fabs(det));
    return std::isfinite(s) ? s : 0.0f;
}
} // namespace

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint pts[2], const SkColor colors[], const SkScalar pos[],
                                             int count, SkTileMode mode, uint32_t, const SkMatrix* localMatrix)
{
    if (pts == nullptr || colors == nullptr || count < 2)
        return nullptr;
    if (!finite(pts[0].fX) || !finite(pts[0].fY) || !finite(pts[1].fX) || !finite(pts[1].fY))
        return nullptr;
    SkEffectsAccess::LinearGradientParams p;
    p.pts[0] = pts[0];
    p.pts[1] = pts[1];
    p.colors.assign(colors, colors + count);
    p.mode = mode;
    for (int i = 0; i < count; ++i)
    {
        // Without positions the stops are evenly spaced: 0, 0.5 and 1 for three colours. Given
        // positions {0, 0.7, 0.4, 2} end up as 0, 0.7, 0.7 and 1.
        float t = pos != nullptr ? pos[i] : float(i) / float(count - 1);
        // A NaN would pass through the clamp and become the lower bound for the next stop. As 0 it
        // is raised to the previous position instead.
        if (!finite(t))
            t = 0;
        // Stops never go backwards.
        t = std::clamp(t, p.positions.empty() ? 0.0f : p.positions.back(), 1.0f);
        p.positions.push_back(t);
    }
    if (localMatrix != nullptr)
        p.localMatrix = *localMatrix;
    return sk_sp<SkShader>(new LinearGradient(std::move(p)));
}

sk_sp<SkPathEffect> SkDashPathEffect::Make(const SkScalar intervals[], int count, SkScalar phase)
{
    if (intervals == nullptr || count < 2 || count % 2 != 0 || !finite(phase))
        return nullptr;
    SkScalar total = 0;
    for (int i = 0; i < count; ++i)
    {
        // Written as a negation so that NaN is refused along with negative values.
        if (!(intervals[i] >= 0))
            return nullptr;
        total += intervals[i];
    }
    // A pattern of total length 0 would never advance along the path, and a sum that overflowed to
    // infinity cannot be used for the phase.
    if (!(total > 0) || !finite(total))
        return nullptr;
    return sk_sp<SkPathEffect>(new DashEffect(std::vector<SkScalar>(intervals, intervals + count), phase));
}

sk_sp<SkPathEffect> SkDiscretePathEffect::Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist)
{
    // segLength is a divisor in filterPath, so it must be above 0. The deviation may be 0 or
    // negative; its sign merely flips the side of each offset.
    if (!finite(segLength) || !finite(deviation) || !(segLength > 0))
        return nullptr;
    return sk_sp<SkPathEffect>(new DiscreteEffect(segLength, deviation, seedAssist));
}

sk_sp<SkMaskFilter> SkMaskFilter::MakeBlur(SkBlurStyle style, SkScalar sigma, bool respectCTM)
{
    // Styles other than the normal one give null, and blurSigma reports 0 for a null filter.
    if (style != kNormal_SkBlurStyle || !finite(sigma) || !(sigma > 0))
        return nullptr;
    return sk_sp<SkMaskFilter>(new BlurMaskFilter(sigma, respectCTM));
}

// A radius of 10 gives about 6.27. Zero, negative and NaN radii give 0, which MakeBlur refuses.
SkScalar SkBlurMask::ConvertRadiusToSigma(SkScalar radius) { return radius > 0 ? 0.57735f * radius + 0.5f : 0.0f; }

sk_sp<SkImageFilter> SkImageFilters::DropShadow(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY,
                                                SkColor color, sk_sp<SkImageFilter> input, const SkRect* cropRect)
{
    // Chaining onto an input filter is not supported and gives null. A sigma of 0 is accepted,
    // unlike in MakeBlur.
    if (input || !finite(dx) || !finite(dy) || !finite(sigmaX) || !finite(sigmaY) || sigmaX < 0 || sigmaY < 0)
        return nullptr;
    // Aggregate initialisation, so the values must follow the field order of DropShadowParams.
    SkEffectsAccess::DropShadowParams p{dx, dy, sigmaX, sigmaY, color, cropRect != nullptr, {}};
    if (cropRect != nullptr)
        p.crop = *cropRect;
    return sk_sp<SkImageFilter>(new DropShadowFilter(p));
}

namespace SkEffectsAccess
{
float blurSigma(const SkMaskFilter* filter, const SkMatrix& matrix)
{
    const auto* blur = dynamic_cast<const BlurMaskFilter*>(filter);
    // The cast also yields null for a null filter, so no filter and a foreign type both mean a
    // sigma of 0.
    if (blur == nullptr)
        return 0.0f;
    return blur->respectCTM ? blur->sigma * matrixScale(matrix) : blur->sigma;
}

// Writes params only when it returns true; the caller's struct is otherwise unchanged.
bool dropShadow(const SkImageFilter* filter, DropShadowParams* params)
{
    const auto* shadow = dynamic_cast<const DropShadowFilter*>(filter);
    if (shadow == nullptr)
        return false;
    *params = shadow->params;
    return true;
}

const LinearGradientParams* linearGradient(const SkShader* shader)
{
    const auto* g = dynamic_cast<const LinearGradient*>(shader);
    return g != nullptr ? &g->params : nullptr;
}

void blurMask(uint8_t* pixels, int width, int height, int stride, float sigmaX, float sigmaY)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    // Works on a tightly packed float copy, so the six passes do not each round to 8 bits. Bytes
    // between width and stride are neither read nor written.
    std::vector<float> data(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data[size_t(y) * size_t(width) + size_t(x)] = pixels[size_t(y) * size_t(stride) + size_t(x)];
    std::vector<double> prefix;
    std::vector<float> copy;
    // A width of 1 makes a pass do nothing, so an axis whose sigma is 0, negative or not finite
    // stays sharp.
    int wx[3] = {1, 1, 1}, wy[3] = {1, 1, 1};
    if (sigmaX > 0 && std::isfinite(sigmaX))
        boxesForGauss(sigmaX, wx);
    if (sigmaY > 0 && std::isfinite(sigmaY))
        boxesForGauss(sigmaY, wy);
    // A Gaussian separates into rows and columns, so each axis is blurred alone. limitWidth caps a
    // box at 2n + 1, which is still odd and already covers the whole line from any pixel.
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < height; ++y)
            boxPass(&data[size_t(y) * size_t(width)], width, 1, limitWidth(wx[pass], width), prefix, copy);
    for (int pass = 0; pass < 3; ++pass)
        for (int x = 0; x < width; ++x)
            boxPass(&data[size_t(x)], height, width, limitWidth(wy[pass], height), prefix, copy);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float v = data[size_t(y) * size_t(width) + size_t(x)];
            pixels[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
}

std::vector<Polyline> flatten(const SkPath& path)
{
    std::vector<Polyline> out;
    const auto& pts = path.points();
    const auto& weights = path.conicWeights();
    // Cursors into the point and weight lists. Each verb must consume exactly its own entries (1
    // for move and line, 2 for quad and conic, 3 for cubic, none for close), or everything after
    // it is read wrongly.
    size_t pi = 0, wi = 0;
    SkPoint last{}, start{};
    // A drawing verb with no move before it starts a contour at the current point, which is
    // initially (0, 0).
    auto current = [&]() -> Polyline& {
        if (out.empty())
        {
            out.push_back({});
            out.back().points.push_back(last);
        }
        return out.back();
    };
    // One piece per 1.5 units of control polygon, which is at least as long as the curve, held
    // between 4 and 64: length 30 gives 20 pieces, length 3 gives 4. A length that is not finite
    // cannot be converted to int and gives a single piece.
    auto steps = [](std::initializer_list<SkPoint> ctrl) {
        float len = 0;
        const SkPoint* prev = nullptr;
        for (const SkPoint& p : ctrl)
        {
            if (prev != nullptr)
                len += std::hypot(p.fX - prev->fX, p.fY - prev->fY);
            prev = &p;
        }
        if (!std::isfinite(len))
            return 1;
        return std::clamp(int(std::ceil(len / 1.5f)), 4, 64);
    };
    for (SkPathVerb v : path.verbs())
    {
        switch (v)
        {
        case SkPathVerb::kMove:
            last = start = pts[pi++];
            out.push_back({});
            out.back().points.push_back(last);
            break;
        case SkPathVerb::kLine:
            last = pts[pi++];
            current().points.push_back(last);
            break;
        case SkPathVerb::kQuad:
        case SkPathVerb::kConic:
        {
            const SkPoint p0 = last, p1 = pts[pi], p2 = pts[pi + 1];
            const float w = v == SkPathVerb::kConic ? weights[wi++] : 1.0f;
            const int n = steps({p0, p1, p2});
            auto& line = current();
            for (int k = 1; k <= n; ++k)
            {
                const float t = float(k) / float(n), u = 1 - t;
                // Rational quadratic form; with w = 1 the divisor d is 1 up to rounding and this
                // is a plain quadratic. At k = n the point is exactly p2, so the next verb joins
                // without a gap.
                const float a = u * u, b = 2 * w * u * t, c = t * t, d = a + b + c;
                line.points.push_back(
                    {(a * p0.fX + b * p1.fX + c * p2.fX) / d, (a * p0.fY + b * p1.fY + c * p2.fY) / d});
            }
            last = p2;
            pi += 2;
            break;
        }
        case SkPathVerb::kCubic:
        {
            const SkPoint p0 = last, p1 = pts[pi], p2 = pts[pi + 1], p3 = pts[pi + 2];
            const int n = steps({p0, p1, p2, p3});
            auto& line = current();
            for (int k = 1; k <= n; ++k)
            {
                const float t = float(k) / float(n), u = 1 - t;
                const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                line.points.push_back(
                    {a * p0.fX + b * p1.fX + c * p2.fX + d * p3.fX, a * p0.fY + b * p1.fY + c * p2.fY + d * p3.fY});
            }
            last = p3;
            pi += 3;
            break;
        }
        case SkPathVerb::kClose:
            // A contour closed right after its move keeps its single point, because the filter at
            // the end spares closed ones. Code that walks segments must therefore check the point
            // count or the length first.
            if (!out.empty())
                out.back().closed = true;
            last = start;
            // A drawing verb after a close starts a new contour at the same start point.
            out.push_back({});
            out.back().points.push_back(start);
            break;
        }
    }
    // Drop the lone start points left by a close or a move with nothing after it.
    std::erase_if(out, [](const Polyline& l) { return l.points.size() < 2 && !l.closed; });
    return out;
}
} // namespace SkEffectsAccess
