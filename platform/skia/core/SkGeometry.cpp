/*
 * Does the arithmetic behind the drawing layer's value types: colour packing, byte buffers, 3 × 3
 * and 4 × 4 matrices, bounds and rounded rectangles. Matrix builders funnel into one row-major
 * nine-value constructor, and mapping a rectangle maps its corners as points and then takes their
 * bounds. Rounded rectangles are built through one path that sorts the edges, cleans the radii and
 * then shrinks them to fit; insetting goes through that path again, so its result obeys the same
 * limits. Products and inverses are computed in double and rounded to SkScalar at the end.
 */
#include "platform/skia/core/SkGeometry.h"

#include "platform/skia/core/SkRefCnt.h"

#include <cstring>
#include <new>

SkColor SkColor4f::toSkColor() const
{
    auto byte = [](float v) {
        // Written as a negated comparison so that NaN also gives 0 and never reaches the cast to
        // unsigned. In between, adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
        if (!(v > 0))
            return 0u;
        if (v >= 1)
            return 255u;
        return unsigned(v * 255.0f + 0.5f);
    };
    return SkColorSetARGB(byte(fA), byte(fR), byte(fG), byte(fB));
}

SkData::SkData(const void* src, size_t size) : length(size)
{
    // The object owns its own copy of the bytes; a null source with a non-zero size gives a
    // zero-filled buffer.
    if (size > 0)
    {
        bytesPtr = new uint8_t[size];
        if (src != nullptr)
            std::memcpy(bytesPtr, src, size);
        else
            std::memset(bytesPtr, 0, size);
    }
}

SkData::~SkData() { delete[] bytesPtr; }

sk_sp<SkData> SkData::MakeWithCopy(const void* data, size_t size) { return sk_sp<SkData>(new SkData(data, size)); }

// ---- SkMatrix

SkMatrix SkMatrix::MakeAll(SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty, SkScalar p0,
                           SkScalar p1, SkScalar p2)
{
    SkMatrix r;
    const SkScalar v[9] = {sx, kx, tx, ky, sy, ty, p0, p1, p2};
    std::copy(v, v + 9, r.m);
    return r;
}

SkMatrix SkMatrix::Translate(SkScalar dx, SkScalar dy) { return MakeAll(1, 0, dx, 0, 1, dy, 0, 0, 1); }

SkMatrix SkMatrix::Scale(SkScalar sx, SkScalar sy) { return MakeAll(sx, 0, 0, 0, sy, 0, 0, 0, 1); }

SkMatrix& SkMatrix::setScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py)
{
    // The translation cancels the pivot's movement: scaling by 2 about x = 10 gives a translation
    // of 10 - 20 = -10, so 10 maps to 20 - 10 = 10.
    return *this = MakeAll(sx, 0, px - sx * px, 0, sy, py - sy * py, 0, 0, 1);
}

SkMatrix SkMatrix::RotateDeg(SkScalar degrees) { return RotateDeg(degrees, {0, 0}); }

SkMatrix SkMatrix::RotateDeg(SkScalar degrees, SkPoint pivot)
{
    const double rad = double(degrees) * (M_PI / 180.0);
    SkScalar s = SkScalar(std::sin(rad)), c = SkScalar(std::cos(rad));
    // Snap the quarter turns so that rotating by 90 degrees maps pixels onto pixels.
    if (std::fabs(s) < 1e-7f)
        s = 0;
    if (std::fabs(c) < 1e-7f)
        c = 0;
    const SkScalar px = pivot.fX, py = pivot.fY;
    // Equals moving the pivot to the origin, rotating and moving back. For 90 degrees about (10,
    // 0), c = 0 and s = 1, so the translation is (10, -10) and (10, 0) maps to itself.
    return MakeAll(c, -s, px - c * px + s * py, s, c, py - s * px - c * py, 0, 0, 1);
}

SkMatrix SkMatrix::Concat(const SkMatrix& a, const SkMatrix& b)
{
    SkMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(a.m[i * 3 + k]) * double(b.m[k * 3 + j]);
            r.m[i * 3 + j] = SkScalar(sum);
        }
    return r;
}

bool SkMatrix::isFinite() const
{
    for (SkScalar v : m)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool SkMatrix::invert(SkMatrix* inverse) const
{
    if (!isFinite())
        return false;
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    // Cofactors of the first row; they give the determinant and, divided by it, the first column
    // of the inverse.
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    // A determinant can be non-zero yet so small that its reciprocal overflows, so the reciprocal
    // is tested too.
    if (det == 0 || !std::isfinite(det) || !std::isfinite(1.0 / det))
        return false;
    const double inv = 1.0 / det;
    const double r[9] = {A * inv, -(b * i - c * h) * inv, (b * f - c * e) * inv,
                         B * inv, (a * i - c * g) * inv,  -(a * f - c * d) * inv,
                         C * inv, -(a * h - b * g) * inv, (a * e - b * d) * inv};
    // All nine entries are tested as floats before any is written, so a failure leaves the output
    // untouched. An x scale of 1e-39 fails here, since 1e39 exceeds the float range.
    for (double v : r)
        if (!std::isfinite(float(v)))
            return false;
    if (inverse != nullptr)
        for (int k = 0; k < 9; ++k)
            inverse->m[k] = SkScalar(r[k]);
    return true;
}

SkPoint SkMatrix::mapXY(SkScalar x, SkScalar y) const
{
    const SkScalar X = m[0] * x + m[1] * y + m[2];
    const SkScalar Y = m[3] * x + m[4] * y + m[5];
    if (!hasPerspective())
        return {X, Y};
    const SkScalar W = m[6] * x + m[7] * y + m[8];
    return {X / W, Y / W};
}

void SkMatrix::mapPoints(SkPoint dst[], const SkPoint src[], int count) const
{
    // Each source point is passed by value before its slot is written, so dst may be the same
    // array as src, as the in-place overload relies on.
    for (int k = 0; k < count; ++k)
        dst[k] = mapXY(src[k].fX, src[k].fY);
}

SkRect SkMatrix::mapRect(const SkRect& r) const
{
    // All four corners are needed because a rotation can make any of them extreme: (0, 0, 2, 1)
    // turned by 90 degrees becomes (-1, 0, 0, 2).
    const SkPoint c[4] = {mapXY(r.fLeft, r.fTop), mapXY(r.fRight, r.fTop), mapXY(r.fRight, r.fBottom),
                          mapXY(r.fLeft, r.fBottom)};
    return SkRect::Bounds(c, 4);
}

SkRect SkRect::Bounds(const SkPoint pts[], int count)
{
    if (count <= 0)
        return SkRect();
    // Starts from the first point rather than zeros, which would pull the origin into the bounds.
    SkRect out{pts[0].fX, pts[0].fY, pts[0].fX, pts[0].fY};
    for (int k = 1; k < count; ++k)
    {
        out.fLeft = std::min(out.fLeft, pts[k].fX);
        out.fTop = std::min(out.fTop, pts[k].fY);
        out.fRight = std::max(out.fRight, pts[k].fX);
        out.fBottom = std::max(out.fBottom, pts[k].fY);
    }
    return out;
}

// ---- SkM44

SkM44::SkM44(const SkMatrix& m)
{
    // The 2-D matrix's third row and column go to index 3; index 2, the z axis, keeps its identity
    // values.
    setRC(0, 0, m[SkMatrix::kMScaleX]);
    setRC(0, 1, m[SkMatrix::kMSkewX]);
    setRC(0, 3, m[SkMatrix::kMTransX]);
    setRC(1, 0, m[SkMatrix::kMSkewY]);
    setRC(1, 1, m[SkMatrix::kMScaleY]);
    setRC(1, 3, m[SkMatrix::kMTransY]);
    setRC(3, 0, m[SkMatrix::kMPersp0]);
    setRC(3, 1, m[SkMatrix::kMPersp1]);
    setRC(3, 3, m[SkMatrix::kMPersp2]);
}

SkMatrix SkM44::asM33() const
{
    return SkMatrix::MakeAll(rc(0, 0), rc(0, 1), rc(0, 3), rc(1, 0), rc(1, 1), rc(1, 3), rc(3, 0), rc(3, 1), rc(3, 3));
}

// ---- SkRRect

SkRRect SkRRect::MakeRectXY(const SkRect& rect, SkScalar xRad, SkScalar yRad)
{
    const SkVector r{xRad, yRad};
    const SkVector radii[4] = {r, r, r, r};
    return MakeRectRadii(rect, radii);
}

SkRRect SkRRect::MakeRectRadii(const SkRect& rect, const SkVector radii[4])
{
    SkRRect rr;
    rr.bounds = rect;
    // Sorted first, so that the side lengths used to limit the radii are not negative.
    rr.bounds.sort();
    for (int k = 0; k < 4; ++k)
    {
        SkVector v = radii[k];
        // A corner needs both radii positive and finite; otherwise both become 0 and it is square.
        // The negated comparisons catch NaN as well.
        if (!(v.fX > 0) || !(v.fY > 0) || !std::isfinite(v.fX) || !std::isfinite(v.fY))
            v = {0, 0};
        rr.corners[k] = v;
    }
    rr.scaleRadii();
    return rr;
}

void SkRRect::scaleRadii()
{
    // Two corners on one side together may take at most that side's length.
    double scale = 1.0;
    auto limit = [&](double a, double b, double side) {
        // The smallest ratio over the four sides wins: radii 8 and 12 on a side of 10 give 10 / 20
        // = 0.5, so they become 4 and 6.
        if (a + b > side && a + b > 0)
            scale = std::min(scale, side / (a + b));
    };
    const double w = bounds.width(), h = bounds.height();
    limit(corners[kUpperLeft_Corner].fX, corners[kUpperRight_Corner].fX, w);
    limit(corners[kLowerLeft_Corner].fX, corners[kLowerRight_Corner].fX, w);
    limit(corners[kUpperLeft_Corner].fY, corners[kLowerLeft_Corner].fY, h);
    limit(corners[kUpperRight_Corner].fY, corners[kLowerRight_Corner].fY, h);
    // One factor for every radius on both axes keeps each corner's ellipse in proportion.
    if (scale < 1.0)
        for (SkVector& v : corners)
            v = {SkScalar(v.fX * scale), SkScalar(v.fY * scale)};
}

void SkRRect::inset(SkScalar dx, SkScalar dy, SkRRect* dst) const
{
    SkRect r = bounds.makeInset(dx, dy);
    if (r.isEmpty())
    {
        *dst = SkRRect();
        return;
    }
    // Collected in a local array because dst may be this object; its corners must be read before
    // it is overwritten. With dx = 2 a radius of 5 becomes 3, with dx = 7 it stops at 0, and with
    // dx = -2 it grows to 7.
    SkVector radii[4];
    // A square corner stays square; a rounded one follows the edges (grows when outset).
    for (int k = 0; k < 4; ++k)
        radii[k] = {corners[k].fX != 0 ? std::max(0.0f, corners[k].fX - dx) : 0.0f,
                    corners[k].fY != 0 ? std::max(0.0f, corners[k].fY - dy) : 0.0f};
    *dst = MakeRectRadii(r, radii);
}
