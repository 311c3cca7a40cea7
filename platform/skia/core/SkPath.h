// SkPath: contours of lines and curves with a fill rule.
//
// Threads: a plain value; one thread at a time.
#pragma once

#include "platform/skia/core/SkGeometry.h"

#include <cstdint>
#include <vector>

enum class SkPathFillType
{
    kWinding,
    kEvenOdd,
    kInverseWinding,
    kInverseEvenOdd
};

enum class SkPathDirection
{
    kCW,
    kCCW
};

/// The verbs of a path; the numbers are those SkPath::Make reads.
enum class SkPathVerb : uint8_t
{
    kMove = 0,  ///< 1 point
    kLine = 1,  ///< 1 point
    kQuad = 2,  ///< 2 points
    kConic = 3, ///< 2 points and a weight
    kCubic = 4, ///< 3 points
    kClose = 5, ///< 0 points
};

class SkPath
{
public:
    enum AddPathMode
    {
        /// The added contours start as they were.
        kAppend_AddPathMode,
        /// The added path's first move becomes a line from the last point, when a contour is open.
        kExtend_AddPathMode
    };

    SkPath() = default;

    /// A path from raw arrays: `verbs` are SkPathVerb numbers 0 to 5. An empty path comes back for a
    /// verb outside 0 to 5, for verbs needing more points than `pointCount`, or for conics needing more
    /// weights than `conicWeightCount`.
    static SkPath Make(const SkPoint points[], int pointCount, const uint8_t verbs[], int verbCount,
                       const SkScalar conicWeights[], int conicWeightCount, SkPathFillType fillType,
                       bool isVolatile = false);
    /// A contour through the points, closed when asked.
    static SkPath Polygon(const SkPoint points[], int count, bool isClosed,
                          SkPathFillType fillType = SkPathFillType::kWinding, bool isVolatile = false);

    SkPath& moveTo(SkScalar x, SkScalar y);
    SkPath& moveTo(SkPoint p) { return moveTo(p.fX, p.fY); }
    SkPath& lineTo(SkScalar x, SkScalar y);
    SkPath& lineTo(SkPoint p) { return lineTo(p.fX, p.fY); }
    SkPath& quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2);
    SkPath& conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w);
    SkPath& cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3);
    SkPath& close();

    SkPath& addRect(const SkRect& rect, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addOval(const SkRect& oval, SkPathDirection dir = SkPathDirection::kCW);
    SkPath& addRRect(const SkRRect& rrect, SkPathDirection dir = SkPathDirection::kCW);
    /// A circle; nothing for a radius of 0 or less.
    SkPath& addCircle(SkScalar cx, SkScalar cy, SkScalar radius, SkPathDirection dir = SkPathDirection::kCW);
    /// A new contour along the oval from startAngle, sweeping sweepAngle (degrees, clockwise on screen);
    /// a sweep of 360 or more adds the whole oval.
    SkPath& addArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle);
    SkPath& addPoly(const SkPoint points[], int count, bool close);
    SkPath& addPath(const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode = kAppend_AddPathMode);
    SkPath& addPath(const SkPath& src, AddPathMode mode = kAppend_AddPathMode);
    SkPath& addPath(const SkPath& src, const SkMatrix& matrix, AddPathMode mode = kAppend_AddPathMode);

    void transform(const SkMatrix& matrix) { transform(matrix, this); }
    void transform(const SkMatrix& matrix, SkPath* dst) const;
    void offset(SkScalar dx, SkScalar dy) { transform(SkMatrix::Translate(dx, dy)); }
    SkPath makeTransform(const SkMatrix& matrix) const
    {
        SkPath p;
        transform(matrix, &p);
        return p;
    }

    /// Bounds of every point, control points included; empty for an empty path.
    SkRect getBounds() const;
    bool isEmpty() const { return verbList.empty(); }
    bool isFinite() const;
    int countPoints() const { return int(pointList.size()); }
    int countVerbs() const { return int(verbList.size()); }
    SkPoint getPoint(int i) const { return pointList[size_t(i)]; }
    bool getLastPt(SkPoint* last) const;

    SkPathFillType getFillType() const { return fill; }
    void setFillType(SkPathFillType f) { fill = f; }
    bool isInverseFillType() const
    {
        return fill == SkPathFillType::kInverseWinding || fill == SkPathFillType::kInverseEvenOdd;
    }
    bool isVolatile() const { return volatileFlag; }
    SkPath& setIsVolatile(bool v)
    {
        volatileFlag = v;
        return *this;
    }

    /// Empties the path and frees its storage; the fill type returns to winding.
    SkPath& reset();
    /// Empties the path and keeps its storage, so a path refilled every frame stops allocating once
    /// it has grown; the fill type returns to winding.
    SkPath& rewind();

    const std::vector<SkPathVerb>& verbs() const { return verbList; }
    const std::vector<SkPoint>& points() const { return pointList; }
    const std::vector<SkScalar>& conicWeights() const { return weightList; }

    bool operator==(const SkPath& o) const
    {
        return fill == o.fill && verbList == o.verbList && pointList == o.pointList && weightList == o.weightList;
    }

private:
    /// Starts a contour at the last move point when the previous verb closed one.
    void injectMoveIfNeeded();
    void addEllipticalArc(const SkRect& oval, float startRad, float sweepRad, bool startWithMove);

    std::vector<SkPathVerb> verbList;
    std::vector<SkPoint> pointList;
    std::vector<SkScalar> weightList;
    SkPoint lastMove;
    SkPathFillType fill = SkPathFillType::kWinding;
    bool volatileFlag = false;
};
