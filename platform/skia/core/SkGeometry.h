// Points, rectangles, matrices and rounded rectangles of the drawing layer.
#pragma once

#include "platform/skia/core/SkTypes.h"

#include <algorithm>
#include <cmath>

struct SkPoint
{
    SkScalar fX = 0, fY = 0;

    static constexpr SkPoint Make(SkScalar x, SkScalar y) { return {x, y}; }
    SkScalar x() const { return fX; }
    SkScalar y() const { return fY; }
    void set(SkScalar x, SkScalar y) { fX = x, fY = y; }
    void offset(SkScalar dx, SkScalar dy) { fX += dx, fY += dy; }
    bool isFinite() const { return std::isfinite(fX) && std::isfinite(fY); }
    SkPoint operator+(const SkPoint& o) const { return {fX + o.fX, fY + o.fY}; }
    SkPoint operator-(const SkPoint& o) const { return {fX - o.fX, fY - o.fY}; }
    bool operator==(const SkPoint& o) const { return fX == o.fX && fY == o.fY; }
};
using SkVector = SkPoint;

struct SkIRect
{
    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

    static constexpr SkIRect MakeXYWH(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w, y + h}; }
    static constexpr SkIRect MakeLTRB(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
    static constexpr SkIRect MakeWH(int32_t w, int32_t h) { return {0, 0, w, h}; }
    int32_t width() const { return fRight - fLeft; }
    int32_t height() const { return fBottom - fTop; }
    bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
    bool operator==(const SkIRect& o) const
    {
        return fLeft == o.fLeft && fTop == o.fTop && fRight == o.fRight && fBottom == o.fBottom;
    }
};

struct SkRect
{
    SkScalar fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

    static constexpr SkRect MakeXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { return {x, y, x + w, y + h}; }
    static constexpr SkRect MakeLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return {l, t, r, b}; }
    static constexpr SkRect MakeWH(SkScalar w, SkScalar h) { return {0, 0, w, h}; }
    static constexpr SkRect MakeEmpty() { return {}; }
    /// The smallest rectangle holding every point; empty for no points.
    static SkRect Bounds(const SkPoint pts[], int count);
    static SkRect Make(const SkIRect& r)
    {
        return {SkScalar(r.fLeft), SkScalar(r.fTop), SkScalar(r.fRight), SkScalar(r.fBottom)};
    }

    SkScalar x() const { return fLeft; }
    SkScalar y() const { return fTop; }
    SkScalar left() const { return fLeft; }
    SkScalar top() const { return fTop; }
    SkScalar right() const { return fRight; }
    SkScalar bottom() const { return fBottom; }
    SkScalar width() const { return fRight - fLeft; }
    SkScalar height() const { return fBottom - fTop; }
    SkScalar centerX() const { return 0.5f * (fLeft + fRight); }
    SkScalar centerY() const { return 0.5f * (fTop + fBottom); }
    /// True unless left < right and top < bottom (so a rectangle with a NaN edge is empty).
    bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
    bool isFinite() const
    {
        return std::isfinite(fLeft) && std::isfinite(fTop) && std::isfinite(fRight) && std::isfinite(fBottom);
    }

    void setLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { *this = {l, t, r, b}; }
    void setXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { *this = MakeXYWH(x, y, w, h); }
    void setEmpty() { *this = {}; }
    void offset(SkScalar dx, SkScalar dy) { fLeft += dx, fTop += dy, fRight += dx, fBottom += dy; }
    /// Moves every edge inwards (negative values move them out).
    void inset(SkScalar dx, SkScalar dy) { fLeft += dx, fTop += dy, fRight -= dx, fBottom -= dy; }
    void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy); }
    SkRect makeOffset(SkScalar dx, SkScalar dy) const { return {fLeft + dx, fTop + dy, fRight + dx, fBottom + dy}; }
    SkRect makeInset(SkScalar dx, SkScalar dy) const { return {fLeft + dx, fTop + dy, fRight - dx, fBottom - dy}; }
    SkRect makeOutset(SkScalar dx, SkScalar dy) const { return makeInset(-dx, -dy); }
    /// Grows to enclose r; an empty r changes nothing, an empty this becomes r.
    void join(const SkRect& r)
    {
        if (r.isEmpty())
            return;
        if (isEmpty())
            *this = r;
        else
            *this = {std::min(fLeft, r.fLeft), std::min(fTop, r.fTop), std::max(fRight, r.fRight),
                     std::max(fBottom, r.fBottom)};
    }
    /// Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool contains(SkScalar x, SkScalar y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
    bool contains(const SkRect& r) const
    {
        return !isEmpty() && !r.isEmpty() && fLeft <= r.fLeft && fTop <= r.fTop && fRight >= r.fRight
               && fBottom >= r.fBottom;
    }
    /// Becomes the overlap with r and returns true, or stays unchanged and returns false when they
    /// do not overlap.
    bool intersect(const SkRect& r)
    {
        SkRect o{std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight),
                 std::min(fBottom, r.fBottom)};
        if (o.isEmpty())
            return false;
        *this = o;
        return true;
    }
    /// Swaps edges so that left <= right and top <= bottom.
    void sort()
    {
        if (fLeft > fRight)
            std::swap(fLeft, fRight);
        if (fTop > fBottom)
            std::swap(fTop, fBottom);
    }
    SkIRect roundOut() const
    {
        return {int32_t(std::floor(fLeft)), int32_t(std::floor(fTop)), int32_t(std::ceil(fRight)),
                int32_t(std::ceil(fBottom))};
    }
    bool operator==(const SkRect& o) const
    {
        return fLeft == o.fLeft && fTop == o.fTop && fRight == o.fRight && fBottom == o.fBottom;
    }
};

/// A 3 × 3 matrix mapping column vectors (x, y, 1); the drawing layer draws with its affine part.
class SkMatrix
{
public:
    enum
    {
        kMScaleX,
        kMSkewX,
        kMTransX,
        kMSkewY,
        kMScaleY,
        kMTransY,
        kMPersp0,
        kMPersp1,
        kMPersp2
    };

    constexpr SkMatrix() = default;
    static SkMatrix I() { return {}; }
    static SkMatrix Translate(SkScalar dx, SkScalar dy);
    static SkMatrix Scale(SkScalar sx, SkScalar sy);
    static SkMatrix RotateDeg(SkScalar degrees);
    static SkMatrix RotateDeg(SkScalar degrees, SkPoint pivot);
    static SkMatrix MakeAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
                            SkScalar transY, SkScalar p0, SkScalar p1, SkScalar p2);
    /// a × b: b applies first.
    static SkMatrix Concat(const SkMatrix& a, const SkMatrix& b);

    SkMatrix& reset() { return *this = SkMatrix(); }
    SkMatrix& setIdentity() { return reset(); }
    SkMatrix& setTranslate(SkScalar dx, SkScalar dy) { return *this = Translate(dx, dy); }
    SkMatrix& setScale(SkScalar sx, SkScalar sy) { return *this = Scale(sx, sy); }
    /// Scale about the pivot (px, py), which stays where it is.
    SkMatrix& setScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py);
    SkMatrix& setRotate(SkScalar degrees) { return *this = RotateDeg(degrees); }
    SkMatrix& setRotate(SkScalar degrees, SkScalar px, SkScalar py) { return *this = RotateDeg(degrees, {px, py}); }
    SkMatrix& setConcat(const SkMatrix& a, const SkMatrix& b) { return *this = Concat(a, b); }
    /// this = this × other (other applies first).
    SkMatrix& preConcat(const SkMatrix& other) { return *this = Concat(*this, other); }
    /// this = other × this (other applies last).
    SkMatrix& postConcat(const SkMatrix& other) { return *this = Concat(other, *this); }
    SkMatrix& preTranslate(SkScalar dx, SkScalar dy) { return preConcat(Translate(dx, dy)); }
    SkMatrix& preScale(SkScalar sx, SkScalar sy) { return preConcat(Scale(sx, sy)); }
    SkMatrix& postTranslate(SkScalar dx, SkScalar dy) { return postConcat(Translate(dx, dy)); }
    SkMatrix& postScale(SkScalar sx, SkScalar sy) { return postConcat(Scale(sx, sy)); }

    SkScalar get(int i) const { return m[i]; }
    SkScalar operator[](int i) const { return m[i]; }
    SkMatrix& set(int i, SkScalar v)
    {
        m[i] = v;
        return *this;
    }
    SkScalar getScaleX() const { return m[kMScaleX]; }
    SkScalar getScaleY() const { return m[kMScaleY]; }
    SkScalar getSkewX() const { return m[kMSkewX]; }
    SkScalar getSkewY() const { return m[kMSkewY]; }
    SkScalar getTranslateX() const { return m[kMTransX]; }
    SkScalar getTranslateY() const { return m[kMTransY]; }

    bool isIdentity() const { return *this == SkMatrix(); }
    bool hasPerspective() const { return m[kMPersp0] != 0 || m[kMPersp1] != 0 || m[kMPersp2] != 1; }
    bool isFinite() const;
    /// Writes the inverse to `inverse` (when not null) and returns true; false for a singular or
    /// non-finite matrix (nothing written).
    bool invert(SkMatrix* inverse) const;

    SkPoint mapXY(SkScalar x, SkScalar y) const;
    SkPoint mapPoint(SkPoint p) const { return mapXY(p.fX, p.fY); }
    void mapPoints(SkPoint dst[], const SkPoint src[], int count) const;
    void mapPoints(SkPoint pts[], int count) const { mapPoints(pts, pts, count); }
    /// The bounds of the four mapped corners.
    SkRect mapRect(const SkRect& r) const;

    bool operator==(const SkMatrix& o) const { return std::equal(m, m + 9, o.m); }

private:
    SkScalar m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

/// A 4 × 4 matrix; the canvas reports its matrix as one, and asM33 takes the 2-D part back out.
class SkM44
{
public:
    SkM44() = default;
    explicit SkM44(const SkMatrix& m);
    /// Row r, column c.
    SkScalar rc(int r, int c) const { return v[c * 4 + r]; }
    void setRC(int r, int c, SkScalar value) { v[c * 4 + r] = value; }
    /// Drops the third row and column.
    SkMatrix asM33() const;

private:
    SkScalar v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column major
};

/// A rectangle with an elliptical radius per corner (upper left, upper right, lower right, lower left).
class SkRRect
{
public:
    enum Corner
    {
        kUpperLeft_Corner,
        kUpperRight_Corner,
        kLowerRight_Corner,
        kLowerLeft_Corner
    };

    SkRRect() = default;
    /// Radii are clamped to 0 and scaled down together when two corners would overlap on a side.
    static SkRRect MakeRectXY(const SkRect& rect, SkScalar xRad, SkScalar yRad);
    static SkRRect MakeRect(const SkRect& rect) { return MakeRectXY(rect, 0, 0); }
    static SkRRect MakeOval(const SkRect& oval) { return MakeRectXY(oval, oval.width() / 2, oval.height() / 2); }
    static SkRRect MakeRectRadii(const SkRect& rect, const SkVector radii[4]);
    void setRectXY(const SkRect& rect, SkScalar xRad, SkScalar yRad) { *this = MakeRectXY(rect, xRad, yRad); }

    const SkRect& rect() const { return bounds; }
    const SkRect& getBounds() const { return bounds; }
    SkScalar width() const { return bounds.width(); }
    SkScalar height() const { return bounds.height(); }
    SkVector radii(Corner c) const { return corners[c]; }
    bool isEmpty() const { return bounds.isEmpty(); }

    /// Moves the edges in by (dx, dy) and shrinks every non-zero radius by the same amounts (to no less
    /// than 0); square corners stay square, also when outset.
    void inset(SkScalar dx, SkScalar dy, SkRRect* dst) const;
    void inset(SkScalar dx, SkScalar dy) { inset(dx, dy, this); }
    void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy, this); }
    SkRRect makeOffset(SkScalar dx, SkScalar dy) const
    {
        SkRRect r = *this;
        r.bounds.offset(dx, dy);
        return r;
    }

private:
    void scaleRadii();

    SkRect bounds;
    SkVector corners[4];
};
