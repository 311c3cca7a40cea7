// The canvas on cairo. cairo keeps path points in device space once they are added, so each draw
// hands cairo the canvas matrix, builds the path, and then strokes with the matrix still set (the
// stroke width scales with it) or, for hairlines, with the identity (one device pixel).
#include "platform/skia/core/SkCanvas.h"

#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkSurface.h"

#include <cairo.h>

#include <cmath>

namespace
{
cairo_t* ctx(void* p) { return static_cast<cairo_t*>(p); }

cairo_operator_t toCairo(SkBlendMode mode)
{
    switch (mode)
    {
    case SkBlendMode::kClear:
        return CAIRO_OPERATOR_CLEAR;
    case SkBlendMode::kSrc:
        return CAIRO_OPERATOR_SOURCE;
    case SkBlendMode::kSrcOver:
        break;
    }
    return CAIRO_OPERATOR_OVER;
}

/// A matrix cairo can take: affine, finite and invertible.
bool drawable(const SkMatrix& m) { return !m.hasPerspective() && m.invert(nullptr); }

cairo_matrix_t toCairo(const SkMatrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m[SkMatrix::kMScaleX], m[SkMatrix::kMSkewY], m[SkMatrix::kMSkewX], m[SkMatrix::kMScaleY],
                      m[SkMatrix::kMTransX], m[SkMatrix::kMTransY]);
    return c;
}

/// Points of a conic, flattened: cairo has no rational curves.
void addConic(cairo_t* cr, SkPoint p0, SkPoint p1, SkPoint p2, float w)
{
    constexpr int steps = 16;
    for (int k = 1; k <= steps; ++k)
    {
        const double t = double(k) / steps, u = 1 - t;
        const double a = u * u, b = 2 * w * u * t, c = t * t, d = a + b + c;
        cairo_line_to(cr, (a * p0.fX + b * p1.fX + c * p2.fX) / d, (a * p0.fY + b * p1.fY + c * p2.fY) / d);
    }
}
} // namespace

SkCanvas::SkCanvas(SkSurface* owner, void* cairoSurface, int w, int h) : surface(owner), width(w), height(h)
{
    cr = cairo_create(static_cast<cairo_surface_t*>(cairoSurface));
    cairo_set_miter_limit(ctx(cr), 4);
    stack.push_back({});
}

SkCanvas::~SkCanvas()
{
    restoreToCount(1);
    cairo_destroy(ctx(cr));
}

int SkCanvas::save()
{
    const int before = getSaveCount();
    cairo_save(ctx(cr));
    stack.push_back({stack.back().matrix, false, 1, nullptr, stack.back().clipped});
    return before;
}

int SkCanvas::saveLayer(const SkRect*, const SkPaint* paint)
{
    const int before = getSaveCount();
    cairo_push_group(ctx(cr)); // saves the cairo state too
    stack.push_back({stack.back().matrix, true, paint != nullptr ? paint->getAlphaf() : 1.0f,
                     paint != nullptr ? paint->refImageFilter() : nullptr, stack.back().clipped});
    return before;
}

int SkCanvas::saveLayerAlpha(const SkRect* bounds, U8CPU alpha)
{
    SkPaint p;
    p.setAlpha(alpha);
    return saveLayer(bounds, &p);
}

void SkCanvas::restore()
{
    if (stack.size() <= 1)
        return;
    const State top = stack.back();
    stack.pop_back();
    cairo_t* c = ctx(cr);
    if (top.isLayer)
    {
        // Back in the state of the saveLayer call (its matrix and clip), composite the layer,
        // its drop shadow first when its paint has one. The layer started transparent and every
        // drawing into it marked its pixels drawn, so compositing it draws nowhere new.
        cairo_pattern_t* group = cairo_pop_group(c);
        if (top.layerFilter)
            drawLayerShadow(group, top);
        cairo_set_source(c, group);
        cairo_pattern_destroy(group);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        cairo_paint_with_alpha(c, top.layerAlpha);
        cairo_set_source_rgba(c, 0, 0, 0, 0);
    }
    else
        cairo_restore(c);
}

void SkCanvas::restoreToCount(int count)
{
    if (count < 1)
        count = 1;
    while (getSaveCount() > count)
        restore();
}

void SkCanvas::resetMatrix() { stack.back().matrix = SkMatrix(); }
void SkCanvas::setMatrix(const SkMatrix& m) { stack.back().matrix = m; }
void SkCanvas::translate(SkScalar dx, SkScalar dy) { stack.back().matrix.preTranslate(dx, dy); }
void SkCanvas::scale(SkScalar sx, SkScalar sy) { stack.back().matrix.preScale(sx, sy); }
void SkCanvas::rotate(SkScalar degrees) { stack.back().matrix.preConcat(SkMatrix::RotateDeg(degrees)); }
void SkCanvas::rotate(SkScalar degrees, SkScalar px, SkScalar py)
{
    stack.back().matrix.preConcat(SkMatrix::RotateDeg(degrees, {px, py}));
}
void SkCanvas::concat(const SkMatrix& m) { stack.back().matrix.preConcat(m); }

bool SkCanvas::applyMatrix()
{
    const SkMatrix& m = stack.back().matrix;
    if (!drawable(m))
        return false;
    const cairo_matrix_t c = toCairo(m);
    cairo_set_matrix(ctx(cr), &c);
    return true;
}

namespace
{
bool addPath(cairo_t* c, const SkPath& path);
}

bool SkCanvas::buildPath(const SkPath& path) { return addPath(ctx(cr), path); }

namespace
{
/// Builds `path` in `c` under its current matrix; false when a point is not finite.
bool addPath(cairo_t* c, const SkPath& path)
{
    cairo_new_path(c);
    if (!path.isFinite())
        return false;
    const auto& pts = path.points();
    size_t pi = 0, wi = 0;
    SkPoint last{};
    for (SkPathVerb v : path.verbs())
    {
        switch (v)
        {
        case SkPathVerb::kMove:
            cairo_move_to(c, pts[pi].fX, pts[pi].fY);
            last = pts[pi++];
            break;
        case SkPathVerb::kLine:
            cairo_line_to(c, pts[pi].fX, pts[pi].fY);
            last = pts[pi++];
            break;
        case SkPathVerb::kQuad:
        {
            // A quadratic as the cubic with the same curve.
            const SkPoint q = pts[pi], e = pts[pi + 1];
            cairo_curve_to(c, last.fX + 2.0 / 3 * (q.fX - last.fX), last.fY + 2.0 / 3 * (q.fY - last.fY),
                           e.fX + 2.0 / 3 * (q.fX - e.fX), e.fY + 2.0 / 3 * (q.fY - e.fY), e.fX, e.fY);
            last = e;
            pi += 2;
            break;
        }
        case SkPathVerb::kConic:
            addConic(c, last, pts[pi], pts[pi + 1], path.conicWeights()[wi++]);
            last = pts[pi + 1];
            pi += 2;
            break;
        case SkPathVerb::kCubic:
            cairo_curve_to(c, pts[pi].fX, pts[pi].fY, pts[pi + 1].fX, pts[pi + 1].fY, pts[pi + 2].fX, pts[pi + 2].fY);
            last = pts[pi + 2];
            pi += 3;
            break;
        case SkPathVerb::kClose:
            cairo_close_path(c);
            double x, y;
            cairo_get_current_point(c, &x, &y);
            last = {float(x), float(y)};
            break;
        }
    }
    return true;
}

/// The paint's source: its gradient (colours scaled by the paint's alpha) or its colour. Set while
/// the canvas matrix is current, so a gradient lies in local coordinates.
void setSource(cairo_t* c, const SkPaint& paint)
{
    const SkColor4f col = paint.getColor4f();
    const SkEffectsAccess::LinearGradientParams* g = SkEffectsAccess::linearGradient(paint.getShader());
    if (g == nullptr)
    {
        cairo_set_source_rgba(c, col.fR, col.fG, col.fB, col.fA);
        return;
    }
    cairo_pattern_t* p = cairo_pattern_create_linear(g->pts[0].fX, g->pts[0].fY, g->pts[1].fX, g->pts[1].fY);
    for (size_t i = 0; i < g->colors.size(); ++i)
    {
        const SkColor4f s = SkColor4f::FromColor(g->colors[i]);
        cairo_pattern_add_color_stop_rgba(p, g->positions[i], s.fR, s.fG, s.fB, s.fA * col.fA);
    }
    static constexpr cairo_extend_t extends[] = {CAIRO_EXTEND_PAD, CAIRO_EXTEND_REPEAT, CAIRO_EXTEND_REFLECT,
                                                 CAIRO_EXTEND_NONE};
    cairo_pattern_set_extend(p, extends[int(g->mode)]);
    SkMatrix inverse;
    if (g->localMatrix.invert(&inverse))
    {
        // cairo's pattern matrix maps user space to pattern space: the inverse of the local matrix.
        const cairo_matrix_t m = toCairo(inverse);
        cairo_pattern_set_matrix(p, &m);
    }
    cairo_set_source(c, p);
    cairo_pattern_destroy(p);
}

/// Fills and strokes the path built in `c` as the paint asks (no source or operator set here).
void renderPath(cairo_t* c, const SkPaint& paint, bool closedShape, SkPathFillType fillType)
{
    const SkPaint::Style style = paint.getStyle();
    const bool fill = closedShape && (style == SkPaint::kFill_Style || style == SkPaint::kStrokeAndFill_Style);
    const bool stroke = style != SkPaint::kFill_Style || !closedShape;
    if (fill)
    {
        cairo_set_fill_rule(c, (fillType == SkPathFillType::kEvenOdd || fillType == SkPathFillType::kInverseEvenOdd)
                                   ? CAIRO_FILL_RULE_EVEN_ODD
                                   : CAIRO_FILL_RULE_WINDING);
        if (stroke)
            cairo_fill_preserve(c);
        else
            cairo_fill(c);
    }
    if (stroke)
    {
        static constexpr cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
        static constexpr cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                      CAIRO_LINE_JOIN_BEVEL};
        cairo_set_line_cap(c, caps[paint.getStrokeCap()]);
        cairo_set_line_join(c, joins[paint.getStrokeJoin()]);
        cairo_set_miter_limit(c, paint.getStrokeMiter());
        if (paint.getStrokeWidth() == 0)
        {
            // The path is already in device space: stroke it one device pixel wide.
            cairo_identity_matrix(c);
            cairo_set_line_width(c, 1.0);
        }
        else
            cairo_set_line_width(c, paint.getStrokeWidth());
        cairo_stroke(c);
    }
    cairo_new_path(c);
}

/// The path after the paint's path effect (the path itself when there is none or it declines).
const SkPath& effected(const SkPath& path, const SkPaint& paint, SkPath* storage)
{
    const SkPathEffect* effect = paint.getPathEffect();
    return effect != nullptr && effect->filterPath(storage, path) ? *storage : path;
}

/// Device pixels of blur margin kept around a mask: beyond three sigmas nothing shows, and the
/// cap keeps the mask's size bounded for any sigma.
int blurMargin(float sigma) { return int(std::ceil(std::min(3.0f * sigma, 256.0f))) + 1; }

/// The clip's device rectangle, in whole pixels.
void deviceClip(cairo_t* c, int* x0, int* y0, int* x1, int* y1)
{
    cairo_save(c);
    cairo_identity_matrix(c);
    double a, b, e, f;
    cairo_clip_extents(c, &a, &b, &e, &f);
    cairo_restore(c);
    *x0 = int(std::floor(a));
    *y0 = int(std::floor(b));
    *x1 = int(std::ceil(e));
    *y1 = int(std::ceil(f));
}

/// An 8-bit coverage mask of the device pixels (x0, y0) to (x1, y1): `draw` draws into a context
/// whose origin is the device origin, then the mask is blurred by (sx, sy). Null when cairo cannot
/// make it; the caller destroys it.
template <typename Draw>
cairo_surface_t* blurredMask(int x0, int y0, int x1, int y1, float sx, float sy, Draw&& draw)
{
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    cairo_t* t = cairo_create(mask);
    cairo_translate(t, -x0, -y0);
    draw(t);
    cairo_destroy(t);
    cairo_surface_flush(mask);
    SkEffectsAccess::blurMask(cairo_image_surface_get_data(mask), x1 - x0, y1 - y0,
                              cairo_image_surface_get_stride(mask), sx, sy);
    cairo_surface_mark_dirty(mask);
    return mask;
}
} // namespace

void SkCanvas::applyPaint(const SkPaint& paint)
{
    cairo_t* c = ctx(cr);
    setSource(c, paint);
    cairo_set_operator(c, toCairo(paint.getBlendMode()));
    cairo_set_antialias(c, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void SkCanvas::drawCurrentPath(const SkPaint& paint, bool closedShape, SkPathFillType fillType)
{
    applyPaint(paint);
    markCurrentPath(paint, closedShape);
    renderPath(ctx(cr), paint, closedShape, fillType);
}

void SkCanvas::DrawnArea::add(double x0, double y0, double x1, double y1, int width, int height)
{
    if (anywhere)
        return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    {
        markAll();
        return;
    }
    const std::array<int, 4> r{int(std::max(0.0, std::floor(x0))), int(std::max(0.0, std::floor(y0))),
                               int(std::min(double(width), std::ceil(x1))),
                               int(std::min(double(height), std::ceil(y1)))};
    if (r[0] >= r[2] || r[1] >= r[3])
        return;
    for (const auto& q : rects)
        if (q[0] <= r[0] && q[1] <= r[1] && q[2] >= r[2] && q[3] >= r[3])
            return;
    if (rects.size() < maxRects)
    {
        rects.push_back(r);
        return;
    }
    // Too many pieces: one rectangle around them all.
    std::array<int, 4> all = r;
    for (const auto& q : rects)
        all = {std::min(all[0], q[0]), std::min(all[1], q[1]), std::max(all[2], q[2]), std::max(all[3], q[3])};
    rects.assign(1, all);
}

void SkCanvas::markCurrentPath(const SkPaint& paint, bool closedShape)
{
    if (drawn.anywhere)
        return;
    cairo_t* c = ctx(cr);
    // The path's bounds (curves included) in the canvas matrix's space, taken to device space.
    double x0, y0, x1, y1;
    cairo_path_extents(c, &x0, &y0, &x1, &y1);
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int k = 0; k < 4; ++k)
    {
        cairo_user_to_device(c, &xs[k], &ys[k]);
        left = std::min(left, xs[k]);
        right = std::max(right, xs[k]);
        top = std::min(top, ys[k]);
        bottom = std::max(bottom, ys[k]);
    }
    // Anti-aliasing reaches a pixel beyond; a stroke reaches its full width times the miter limit
    // (joins and caps included), a hairline one device pixel.
    double margin = 2;
    if (paint.getStyle() != SkPaint::kFill_Style || !closedShape)
    {
        const SkMatrix& m = stack.back().matrix;
        const double scale = std::max(std::fabs(m[SkMatrix::kMScaleX]) + std::fabs(m[SkMatrix::kMSkewX]),
                                      std::fabs(m[SkMatrix::kMSkewY]) + std::fabs(m[SkMatrix::kMScaleY]));
        margin += paint.getStrokeWidth() == 0
                      ? 1.0
                      : double(paint.getStrokeWidth()) * scale * std::max(1.0, double(paint.getStrokeMiter()));
    }
    drawn.add(left - margin, top - margin, right + margin, bottom + margin, width, height);
}

void SkCanvas::markClip()
{
    if (drawn.anywhere)
        return;
    cairo_t* c = ctx(cr);
    cairo_save(c);
    cairo_identity_matrix(c);
    double x0, y0, x1, y1;
    cairo_clip_extents(c, &x0, &y0, &x1, &y1);
    cairo_restore(c);
    drawn.add(x0, y0, x1, y1, width, height);
}

bool SkCanvas::clearsWholeSurface(const SkPaint& paint) const
{
    const SkBlendMode mode = paint.getBlendMode();
    const bool clears = mode == SkBlendMode::kClear
                        || (mode == SkBlendMode::kSrc && paint.getShader() == nullptr && paint.getAlphaf() == 0);
    if (!clears || stack.back().clipped)
        return false;
    for (const State& s : stack)
        if (s.isLayer)
            return false;
    return true;
}

void SkCanvas::drawBlurred(const SkPath& path, const SkPaint& paint, float sigma)
{
    cairo_t* c = ctx(cr);
    // Only the part of the blurred coverage inside the clip shows; the path around it (within the
    // blur's reach) still contributes.
    int cx0, cy0, cx1, cy1;
    deviceClip(c, &cx0, &cy0, &cx1, &cy1);
    const SkMatrix& m = stack.back().matrix;
    SkRect bounds = m.mapRect(path.getBounds());
    if (paint.getStyle() != SkPaint::kFill_Style)
    {
        const float half = std::max(paint.getStrokeWidth(), 1.0f)
                           * std::max(1.0f, std::fabs(m.getScaleX()) + std::fabs(m[SkMatrix::kMSkewX]))
                           * paint.getStrokeMiter();
        bounds = {bounds.fLeft - half, bounds.fTop - half, bounds.fRight + half, bounds.fBottom + half};
    }
    const int margin = blurMargin(sigma);
    const int x0 = std::max(cx0 - margin, int(std::floor(bounds.fLeft)) - margin);
    const int y0 = std::max(cy0 - margin, int(std::floor(bounds.fTop)) - margin);
    const int x1 = std::min(cx1 + margin, int(std::ceil(bounds.fRight)) + margin);
    const int y1 = std::min(cy1 + margin, int(std::ceil(bounds.fBottom)) + margin);
    if (x1 <= x0 || y1 <= y0)
        return;
    const cairo_matrix_t cm = toCairo(m);
    cairo_surface_t* mask = blurredMask(x0, y0, x1, y1, sigma, sigma, [&](cairo_t* t) {
        cairo_transform(t, &cm);
        cairo_set_antialias(t, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        if (addPath(t, path))
            renderPath(t, paint, true, path.getFillType());
    });
    if (mask == nullptr)
        return;

    applyPaint(paint); // with the canvas matrix current, so a gradient lies in local space
    cairo_identity_matrix(c);
    drawn.add(x0, y0, x1, y1, width, height);
    cairo_mask_surface(c, mask, x0, y0);
    cairo_surface_destroy(mask);
}

void SkCanvas::drawLayerShadow(void* groupPattern, const State& layer)
{
    SkEffectsAccess::DropShadowParams p;
    if (!SkEffectsAccess::dropShadow(layer.layerFilter.get(), &p))
        return;
    cairo_t* c = ctx(cr);
    auto* group = static_cast<cairo_pattern_t*>(groupPattern);
    const SkMatrix& m = layer.matrix;
    const float scale = [&] {
        const float det = m[SkMatrix::kMScaleX] * m[SkMatrix::kMScaleY] - m[SkMatrix::kMSkewX] * m[SkMatrix::kMSkewY];
        const float s = std::sqrt(std::fabs(det));
        return std::isfinite(s) ? s : 0.0f;
    }();
    const float sx = p.sigmaX * scale, sy = p.sigmaY * scale;
    // The offset is a vector: the matrix without its translation.
    const double odx = m[SkMatrix::kMScaleX] * p.dx + m[SkMatrix::kMSkewX] * p.dy;
    const double ody = m[SkMatrix::kMSkewY] * p.dx + m[SkMatrix::kMScaleY] * p.dy;
    if (!std::isfinite(odx) || !std::isfinite(ody) || !drawable(m))
        return;
    int cx0, cy0, cx1, cy1;
    deviceClip(c, &cx0, &cy0, &cx1, &cy1);
    // The layer pixels that land in the clip once offset, with the blur's reach around them.
    const int mx = blurMargin(sx), my = blurMargin(sy);
    const int x0 = cx0 - int(std::ceil(odx)) - mx, y0 = cy0 - int(std::ceil(ody)) - my;
    const int x1 = cx1 - int(std::floor(odx)) + mx, y1 = cy1 - int(std::floor(ody)) + my;
    if (x1 <= x0 || y1 <= y0 || x1 - x0 > 1 << 14 || y1 - y0 > 1 << 14)
        return;
    // The popped group is placed for the user space `c` had when it was popped (whatever matrix the
    // last drawing left there): read it through that same space.
    cairo_matrix_t groupSpace;
    cairo_get_matrix(c, &groupSpace);
    cairo_surface_t* mask = blurredMask(x0, y0, x1, y1, sx, sy, [group, &groupSpace](cairo_t* t) {
        cairo_transform(t, &groupSpace);
        cairo_set_source(t, group);
        cairo_paint(t);
    });
    if (mask == nullptr)
        return;

    cairo_save(c);
    if (p.hasCrop)
    {
        const cairo_matrix_t cm = toCairo(m);
        cairo_set_matrix(c, &cm);
        cairo_new_path(c);
        cairo_rectangle(c, p.crop.fLeft, p.crop.fTop, p.crop.width(), p.crop.height());
        cairo_clip(c);
    }
    cairo_identity_matrix(c);
    const SkColor4f col = SkColor4f::FromColor(p.color);
    cairo_set_source_rgba(c, col.fR, col.fG, col.fB, col.fA * layer.layerAlpha);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    drawn.add(x0 + odx, y0 + ody, x1 + odx, y1 + ody, width, height);
    cairo_mask_surface(c, mask, x0 + odx, y0 + ody);
    cairo_restore(c);
    cairo_surface_destroy(mask);
}

void SkCanvas::clipEverything()
{
    stack.back().clipped = true;
    cairo_t* c = ctx(cr);
    cairo_identity_matrix(c);
    cairo_new_path(c);
    cairo_rectangle(c, 0, 0, 0, 0);
    cairo_clip(c);
}

void SkCanvas::clipCurrentPath(SkClipOp op, bool antiAlias, SkPathFillType fillType)
{
    stack.back().clipped = true;
    cairo_t* c = ctx(cr);
    cairo_set_antialias(c, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (op == SkClipOp::kDifference)
    {
        // The complement: the current clip bounds plus the shape, even-odd, so the shape is a hole.
        cairo_identity_matrix(c);
        double x0, y0, x1, y1;
        cairo_clip_extents(c, &x0, &y0, &x1, &y1);
        cairo_rectangle(c, x0, y0, x1 - x0, y1 - y0);
        cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    }
    else
        cairo_set_fill_rule(c, (fillType == SkPathFillType::kEvenOdd || fillType == SkPathFillType::kInverseEvenOdd)
                                   ? CAIRO_FILL_RULE_EVEN_ODD
                                   : CAIRO_FILL_RULE_WINDING);
    cairo_clip(c);
}

void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool antiAlias)
{
    if (!applyMatrix() || !buildPath(path))
    {
        clipEverything();
        return;
    }
    clipCurrentPath(op, antiAlias, path.getFillType());
}

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool antiAlias)
{
    SkPath p;
    SkRect r = rect;
    r.sort();
    p.addRect(r);
    clipPath(p, op, antiAlias);
}

void SkCanvas::clipRRect(const SkRRect& rrect, SkClipOp op, bool antiAlias)
{
    SkPath p;
    p.addRRect(rrect);
    clipPath(p, op, antiAlias);
}

void SkCanvas::drawColor(SkColor color, SkBlendMode mode) { drawColor(SkColor4f::FromColor(color), mode); }

void SkCanvas::drawColor(const SkColor4f& color, SkBlendMode mode)
{
    SkPaint p(color);
    p.setBlendMode(mode);
    drawPaint(p);
}

void SkCanvas::drawPaint(const SkPaint& paint)
{
    cairo_t* c = ctx(cr);
    if (clearsWholeSurface(paint))
    {
        if (drawn.anywhere)
        {
            applyPaint(paint);
            cairo_paint(c);
        }
        else if (!drawn.rects.empty())
        {
            // Everything else is transparent already.
            cairo_save(c);
            cairo_identity_matrix(c);
            cairo_new_path(c);
            for (const auto& r : drawn.rects)
                cairo_rectangle(c, r[0], r[1], r[2] - r[0], r[3] - r[1]);
            cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
            cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
            cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
            cairo_fill(c);
            cairo_restore(c);
        }
        drawn.markCleared();
        return;
    }
    applyPaint(paint);
    cairo_paint(c);
    markClip();
}

void SkCanvas::drawPath(const SkPath& path, const SkPaint& paint)
{
    SkPath storage;
    const SkPath& shape = effected(path, paint, &storage);
    if (!applyMatrix() || !shape.isFinite())
        return;
    if (const float sigma = SkEffectsAccess::blurSigma(paint.getMaskFilter(), stack.back().matrix); sigma > 0)
    {
        drawBlurred(shape, paint, sigma);
        return;
    }
    if (!buildPath(shape))
        return;
    drawCurrentPath(paint, true, shape.getFillType());
}

void SkCanvas::drawRect(const SkRect& rect, const SkPaint& paint)
{
    SkPath p;
    SkRect r = rect;
    r.sort();
    p.addRect(r);
    drawPath(p, paint);
}

void SkCanvas::drawRRect(const SkRRect& rrect, const SkPaint& paint)
{
    SkPath p;
    p.addRRect(rrect);
    drawPath(p, paint);
}

void SkCanvas::drawOval(const SkRect& oval, const SkPaint& paint)
{
    SkPath p;
    p.addOval(oval);
    drawPath(p, paint);
}

void SkCanvas::drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint)
{
    SkPath p;
    p.addCircle(cx, cy, radius);
    drawPath(p, paint);
}

void SkCanvas::drawArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool useCenter,
                       const SkPaint& paint)
{
    SkPath p;
    if (useCenter)
    {
        p.moveTo(oval.centerX(), oval.centerY());
        SkPath arc;
        arc.addArc(oval, startAngle, sweepAngle);
        p.addPath(arc, SkPath::kExtend_AddPathMode);
        p.close();
    }
    else
        p.addArc(oval, startAngle, sweepAngle);
    if (!applyMatrix() || !buildPath(p))
        return;
    // An arc without its centre is an open curve: filled it is closed by its chord, as a stroke it stays open.
    drawCurrentPath(paint, true, p.getFillType());
}

void SkCanvas::drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint)
{
    const SkPoint pts[2] = {{x0, y0}, {x1, y1}};
    drawPoints(kLines_PointMode, 2, pts, paint);
}

void SkCanvas::drawPoints(PointMode mode, size_t count, const SkPoint points[], const SkPaint& paint)
{
    if (count == 0 || points == nullptr)
        return;
    SkPath p;
    if (mode == kLines_PointMode)
        for (size_t k = 0; k + 1 < count; k += 2)
            p.moveTo(points[k]).lineTo(points[k + 1]);
    else if (mode == kPolygon_PointMode)
        p.addPoly(points, int(count), false);
    else
        for (size_t k = 0; k < count; ++k)
            p.moveTo(points[k]).lineTo(points[k]);
    SkPath storage;
    const SkPath& shape = effected(p, paint, &storage);
    if (shape.isEmpty() || !applyMatrix() || !buildPath(shape))
        return;
    SkPaint stroke = paint;
    stroke.setStyle(SkPaint::kStroke_Style);
    if (mode == kPoints_PointMode && stroke.getStrokeCap() == SkPaint::kButt_Cap)
        stroke.setStrokeCap(SkPaint::kSquare_Cap); // a zero-length segment shows only with a cap
    drawCurrentPath(stroke, false, SkPathFillType::kWinding);
}

SkISize SkCanvas::getBaseLayerSize() const { return {width, height}; }

void SkCanvas::flush()
{
    cairo_surface_flush(cairo_get_target(ctx(cr)));
    if (surface != nullptr)
        surface->flushToTexture();
}
