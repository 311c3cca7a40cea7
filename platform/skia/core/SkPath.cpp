/*
 * Stores a path as three lists that must stay in step: verbs, points and conic weights. Code that
 * walks a path takes `pointsOfVerb` points for each verb, plus a weight for each conic. The shape
 * builders and the path-adding code append through moveTo, lineTo, quadTo, conicTo, cubicTo and
 * close, so the lists grow together and a segment has a start point. Ovals and rounded corners are
 * built from cubics, not conics.
 */
#include "platform/skia/core/SkPath.h"

#include <cmath>
#include <optional>

namespace
{
// Indexed by verb number. A segment's start point is not counted, because it is the last point of
// the verb before it: a cubic stores 3 points but is drawn through 4.
constexpr int pointsOfVerb[6] = {1, 1, 2, 2, 3, 0};

constexpr float kPi = 3.14159265358979323846f;
} // namespace

// Checks the arrays in a first pass, so that the second can read points and weights without bounds
// checks. The path is rebuilt through the normal builders, so it can differ from the input: a lone
// line verb to (5, 5) gains a move to (0, 0), and a second close in a row is dropped. Points and
// weights beyond those needed are ignored.
SkPath SkPath::Make(const SkPoint points[], int pointCount, const uint8_t verbs[], int verbCount,
                    const SkScalar conicWeights[], int conicWeightCount, SkPathFillType fillType, bool isVolatile)
{
    if (verbCount < 0 || pointCount < 0 || conicWeightCount < 0 || (verbCount > 0 && verbs == nullptr))
        return SkPath();
    long needPoints = 0, needWeights = 0;
    for (int k = 0; k < verbCount; ++k)
    {
        // Must come before the table lookup, which has only six entries.
        if (verbs[k] > 5)
            return SkPath();
        needPoints += pointsOfVerb[verbs[k]];
        needWeights += verbs[k] == uint8_t(SkPathVerb::kConic) ? 1 : 0;
    }
    if (needPoints > pointCount || needWeights > conicWeightCount || (needPoints > 0 && points == nullptr)
        || (needWeights > 0 && conicWeights == nullptr))
        return SkPath();

    SkPath path;
    path.fill = fillType;
    path.volatileFlag = isVolatile;
    const SkPoint* p = points;
    const SkScalar* w = conicWeights;
    for (int k = 0; k < verbCount; ++k)
    {
        switch (SkPathVerb(verbs[k]))
        {
        case SkPathVerb::kMove:
            path.moveTo(p[0]);
            break;
        case SkPathVerb::kLine:
            path.lineTo(p[0]);
            break;
        case SkPathVerb::kQuad:
            path.quadTo(p[0].fX, p[0].fY, p[1].fX, p[1].fY);
            break;
        case SkPathVerb::kConic:
            path.conicTo(p[0].fX, p[0].fY, p[1].fX, p[1].fY, *w++);
            break;
        case SkPathVerb::kCubic:
            path.cubicTo(p[0].fX, p[0].fY, p[1].fX, p[1].fY, p[2].fX, p[2].fY);
            break;
        case SkPathVerb::kClose:
            path.close();
            break;
        }
        p += pointsOfVerb[verbs[k]];
    }
    return path;
}

SkPath SkPath::Polygon(const SkPoint points[], int count, bool isClosed, SkPathFillType fillType, bool isVolatile)
{
    SkPath path;
    path.fill = fillType;
    path.volatileFlag = isVolatile;
    path.addPoly(points, count, isClosed);
    return path;
}

// Called by each segment builder before it appends. An empty path starts at (0, 0); after a close
// the new contour starts where the closed one did. With move (2, 3), line, close, a following line
// first gets a new move to (2, 3).
void SkPath::injectMoveIfNeeded()
{
    if (verbList.empty())
        moveTo(0, 0);
    else if (verbList.back() == SkPathVerb::kClose)
        moveTo(lastMove);
}

SkPath& SkPath::moveTo(SkScalar x, SkScalar y)
{
    verbList.push_back(SkPathVerb::kMove);
    pointList.push_back({x, y});
    // Kept apart from the points because a close stores none, and a segment after it needs this
    // point.
    lastMove = {x, y};
    return *this;
}

SkPath& SkPath::lineTo(SkScalar x, SkScalar y)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kLine);
    pointList.push_back({x, y});
    return *this;
}

SkPath& SkPath::quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kQuad);
    pointList.push_back({x1, y1});
    pointList.push_back({x2, y2});
    return *this;
}

SkPath& SkPath::conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kConic);
    pointList.push_back({x1, y1});
    pointList.push_back({x2, y2});
    weightList.push_back(w);
    return *this;
}

SkPath& SkPath::cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3)
{
    injectMoveIfNeeded();
    verbList.push_back(SkPathVerb::kCubic);
    pointList.push_back({x1, y1});
    pointList.push_back({x2, y2});
    pointList.push_back({x3, y3});
    return *this;
}

// Does nothing on an empty path or directly after another close. No point is added, so the last
// stored point stays the end of the last drawn segment.
SkPath& SkPath::close()
{
    if (!verbList.empty() && verbList.back() != SkPathVerb::kClose)
        verbList.push_back(SkPathVerb::kClose);
    return *this;
}

SkPath& SkPath::addRect(const SkRect& r, SkPathDirection dir)
{
    // Both directions start at the upper-left corner and store four points; the fourth side is the
    // one implied by the close.
    moveTo(r.fLeft, r.fTop);
    if (dir == SkPathDirection::kCW)
        lineTo(r.fRight, r.fTop).lineTo(r.fRight, r.fBottom).lineTo(r.fLeft, r.fBottom);
    else
        lineTo(r.fLeft, r.fBottom).lineTo(r.fRight, r.fBottom).lineTo(r.fRight, r.fTop);
    return close();
}

// Approximates the arc with cubics of at most about a quarter turn each. Without `startWithMove`,
// a line joins the current contour to the arc's start, which is how addRRect gets its straight
// sides.
void SkPath::addEllipticalArc(const SkRect& oval, float startRad, float sweepRad, bool startWithMove)
{
    const float cx = oval.centerX(), cy = oval.centerY(), rx = oval.width() / 2, ry = oval.height() / 2;
    // The small subtraction keeps rounding from adding a segment: a full turn gives 4, not 5,
    // while 100 degrees gives 1.11 and so 2 segments of 50. The minimum of 1 avoids dividing by
    // zero for a tiny sweep.
    const int segments = std::max(1, int(std::ceil(std::fabs(sweepRad) / (kPi / 2) - 1e-4f)));
    const float step = sweepRad / float(segments);
    // Distance of the control points along the tangents, as a fraction of the radius: about 0.5523
    // for a quarter turn. It is negative for a negative sweep, so the same formulas serve both
    // directions.
    const float k = 4.0f / 3.0f * std::tan(step / 4);
    float a0 = startRad;
    const SkPoint start{cx + rx * std::cos(a0), cy + ry * std::sin(a0)};
    if (startWithMove)
        moveTo(start);
    else
        lineTo(start);
    for (int s = 0; s < segments; ++s)
    {
        // Computed from the start each time, so rounding errors do not add up over the segments.
        const float a1 = startRad + step * float(s + 1);
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        cubicTo(cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0), cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1),
                cx + rx * c1, cy + ry * s1);
        a0 = a1;
    }
}

SkPath& SkPath::addOval(const SkRect& oval, SkPathDirection dir)
{
    // Starts at the rightmost point, angle 0. With y pointing down, growing angles run clockwise
    // on screen.
    addEllipticalArc(oval, 0, dir == SkPathDirection::kCW ? 2 * kPi : -2 * kPi, true);
    return close();
}

SkPath& SkPath::addCircle(SkScalar cx, SkScalar cy, SkScalar radius, SkPathDirection dir)
{
    // A NaN radius fails this test too and adds nothing.
    if (radius > 0)
        addOval(SkRect::MakeLTRB(cx - radius, cy - radius, cx + radius, cy + radius), dir);
    return *this;
}

SkPath& SkPath::addRRect(const SkRRect& rr, SkPathDirection dir)
{
    const SkRect& r = rr.rect();
    bool square = true;
    for (int c = 0; c < 4; ++c)
        square = square && rr.radii(SkRRect::Corner(c)).fX == 0;
    if (square || r.isEmpty())
        return addRect(r, dir);

    // Built clockwise from the end of the upper-left corner; a counter-clockwise contour is the
    // same contour reversed.
    SkPath cw;
    const SkVector ul = rr.radii(SkRRect::kUpperLeft_Corner), ur = rr.radii(SkRRect::kUpperRight_Corner),
                   lr = rr.radii(SkRRect::kLowerRight_Corner), ll = rr.radii(SkRRect::kLowerLeft_Corner);
    cw.moveTo(r.fLeft + ul.fX, r.fTop);
    // Adds the side leading to a corner and then the corner itself. When both radii are 0, the
    // centre passed in is the corner point, so one line does both.
    auto corner = [&](SkVector rad, float cx, float cy, float startRad) {
        if (rad.fX > 0 && rad.fY > 0)
            cw.addEllipticalArc(SkRect::MakeLTRB(cx - rad.fX, cy - rad.fY, cx + rad.fX, cy + rad.fY), startRad, kPi / 2,
                                false);
        else
            cw.lineTo(cx, cy);
    };
    // The start angles -90, 0, 90 and 180 degrees are the top, right, bottom and left of each
    // corner's oval, so each clockwise quarter begins where the side before it ends.
    corner(ur, r.fRight - ur.fX, r.fTop + ur.fY, -kPi / 2);
    corner(lr, r.fRight - lr.fX, r.fBottom - lr.fY, 0);
    corner(ll, r.fLeft + ll.fX, r.fBottom - ll.fY, kPi / 2);
    corner(ul, r.fLeft + ul.fX, r.fTop + ul.fY, kPi);
    cw.close();

    // Appends, so contours already in this path are kept.
    if (dir == SkPathDirection::kCW)
        return addPath(cw);

    // Reverse the single contour: the points in reverse order, each segment's verb kept with the
    // segment it draws.
    const auto& v = cw.verbList;
    const auto& p = cw.pointList;
    moveTo(p.back());
    // `pi` is the index of the current segment's end point. For a cubic ending at index 5, `seg`
    // starts at index 2; afterwards `pi` is 2, the end of the segment before it.
    size_t pi = p.size() - 1;
    for (size_t k = v.size() - 2; k >= 1; --k) // skip the close and the move
    {
        const int n = pointsOfVerb[int(v[k])];
        const SkPoint* seg = &p[pi - size_t(n)]; // the segment's start point followed by its points
        // Lines and cubics are the only segments `cw` can hold. A reversed cubic swaps its two
        // control points and ends at its former start.
        if (v[k] == SkPathVerb::kLine)
            lineTo(seg[0]);
        else if (v[k] == SkPathVerb::kCubic)
            cubicTo(seg[2].fX, seg[2].fY, seg[1].fX, seg[1].fY, seg[0].fX, seg[0].fY);
        pi -= size_t(n);
    }
    return close();
}

SkPath& SkPath::addArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle)
{
    if (oval.isEmpty() || sweepAngle == 0 || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return *this;
    // The whole oval is closed and starts at angle 0, whatever `startAngle` is; a shorter sweep
    // stays an open contour.
    if (std::fabs(sweepAngle) >= 360)
        return addOval(oval, sweepAngle > 0 ? SkPathDirection::kCW : SkPathDirection::kCCW);
    addEllipticalArc(oval, startAngle * kPi / 180, sweepAngle * kPi / 180, true);
    return *this;
}

SkPath& SkPath::addPoly(const SkPoint points[], int count, bool closeIt)
{
    // A single point passes and gives a lone move.
    if (count <= 0 || points == nullptr)
        return *this;
    moveTo(points[0]);
    for (int k = 1; k < count; ++k)
        lineTo(points[k]);
    if (closeIt)
        close();
    return *this;
}

SkPath& SkPath::addPath(const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode)
{
    return addPath(src, SkMatrix::Translate(dx, dy), mode);
}

SkPath& SkPath::addPath(const SkPath& src, AddPathMode mode) { return addPath(src, SkMatrix(), mode); }

// Maps the source's points and appends them through the builders; conic weights are copied
// unchanged. The source's fill type is not taken over.
SkPath& SkPath::addPath(const SkPath& srcIn, const SkMatrix& matrix, AddPathMode mode)
{
    // A path added to itself is read from a copy; any other source is read in place (text adds
    // every glyph's outline to its run's path, and a copy of each would cost an allocation).
    std::optional<SkPath> selfCopy;
    // Appending can reallocate the very lists the loop below is reading.
    if (&srcIn == this)
        selfCopy.emplace(srcIn);
    const SkPath& src = selfCopy.has_value() ? *selfCopy : srcIn;
    // Extending needs an open contour to continue. `lastMove` then stays that contour's start, so
    // a close from the source closes the joined contour.
    bool extend = mode == kExtend_AddPathMode && !verbList.empty() && verbList.back() != SkPathVerb::kClose;
    size_t pi = 0, wi = 0;
    for (SkPathVerb v : src.verbList)
    {
        const int n = pointsOfVerb[int(v)];
        SkPoint q[3];
        for (int k = 0; k < n; ++k)
            q[k] = matrix.mapPoint(src.pointList[pi + size_t(k)]);
        pi += size_t(n);
        switch (v)
        {
        case SkPathVerb::kMove:
            if (extend)
                lineTo(q[0]);
            else
                moveTo(q[0]);
            break;
        case SkPathVerb::kLine:
            lineTo(q[0]);
            break;
        case SkPathVerb::kQuad:
            quadTo(q[0].fX, q[0].fY, q[1].fX, q[1].fY);
            break;
        case SkPathVerb::kConic:
            conicTo(q[0].fX, q[0].fY, q[1].fX, q[1].fY, src.weightList[wi++]);
            break;
        case SkPathVerb::kCubic:
            cubicTo(q[0].fX, q[0].fY, q[1].fX, q[1].fY, q[2].fX, q[2].fY);
            break;
        case SkPathVerb::kClose:
            close();
            break;
        }
        // Only the source's first verb can be joined on; later moves start contours of their own.
        extend = false;
    }
    return *this;
}

// `dst` must not be null and may be this path, which is then changed in place.
void SkPath::transform(const SkMatrix& matrix, SkPath* dst) const
{
    if (dst != this)
        *dst = *this;
    matrix.mapPoints(dst->pointList.data(), int(dst->pointList.size()));
    // Without this, a segment added after a close would start at the unmapped point.
    dst->lastMove = matrix.mapPoint(dst->lastMove);
}

SkRect SkPath::getBounds() const { return SkRect::Bounds(pointList.data(), int(pointList.size())); }

bool SkPath::isFinite() const
{
    for (const SkPoint& p : pointList)
        if (!p.isFinite())
            return false;
    for (SkScalar w : weightList)
        if (!std::isfinite(w))
            return false;
    return true;
}

// After a close this is still the last stored point, not the contour's start. `last` may be null
// when only the answer is wanted.
bool SkPath::getLastPt(SkPoint* last) const
{
    if (pointList.empty())
        return false;
    if (last != nullptr)
        *last = pointList.back();
    return true;
}

SkPath& SkPath::reset()
{
    // Swapping with a temporary releases the memory, which clear() does not promise. The volatile
    // flag is left as it was, here and in rewind.
    std::vector<SkPathVerb>().swap(verbList);
    std::vector<SkPoint>().swap(pointList);
    std::vector<SkScalar>().swap(weightList);
    lastMove = {};
    fill = SkPathFillType::kWinding;
    return *this;
}

SkPath& SkPath::rewind()
{
    verbList.clear();
    pointList.clear();
    weightList.clear();
    lastMove = {};
    fill = SkPathFillType::kWinding;
    return *this;
}
