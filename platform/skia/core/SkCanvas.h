// SkCanvas: draws into a raster surface with a matrix and clip stack and offscreen layers.
//
// The canvas keeps its own matrix and only hands the renderer finite, invertible matrices: while its
// matrix is singular or not finite (a scale of 0, a NaN), and for a drawing with a coordinate that is
// not finite, a draw does nothing and a clip clips everything; the canvas keeps working for what
// follows. Perspective is not drawn (treated like a singular matrix).
//
// Threads: one thread at a time.
#pragma once

#include "platform/skia/core/SkGeometry.h"
#include "platform/skia/core/SkPaint.h"
#include "platform/skia/core/SkPath.h"

#include <array>
#include <memory>
#include <vector>

class GrRecordingContext;
class SkSurface;
class SkFont;
class SkTextBlob;
enum class SkTextEncoding;

enum class SkClipOp
{
    kDifference,
    kIntersect
};

class SkCanvas
{
public:
    enum PointMode
    {
        kPoints_PointMode,
        kLines_PointMode,
        kPolygon_PointMode
    };

    SkCanvas(const SkCanvas&) = delete;
    SkCanvas& operator=(const SkCanvas&) = delete;
    ~SkCanvas();

    /// Saves matrix and clip; returns the save count before the call.
    int save();
    /// Saves, then draws into an offscreen layer that restore composites with the paint's alpha
    /// (bounds are not used: the layer covers the clip). A null paint composites at full strength.
    int saveLayer(const SkRect* bounds, const SkPaint* paint);
    int saveLayerAlpha(const SkRect* bounds, U8CPU alpha);
    /// Undoes the latest save (compositing its layer); nothing when only the base state is left.
    void restore();
    /// Restores until the save count is `count` (at least 1).
    void restoreToCount(int count);
    /// 1 for a canvas with nothing saved.
    int getSaveCount() const { return int(stack.size()); }

    void resetMatrix();
    void setMatrix(const SkMatrix& matrix);
    void setMatrix(const SkM44& matrix) { setMatrix(matrix.asM33()); }
    void translate(SkScalar dx, SkScalar dy);
    void scale(SkScalar sx, SkScalar sy);
    void rotate(SkScalar degrees);
    void rotate(SkScalar degrees, SkScalar px, SkScalar py);
    void concat(const SkMatrix& matrix);
    SkM44 getLocalToDevice() const { return SkM44(stack.back().matrix); }
    SkMatrix getTotalMatrix() const { return stack.back().matrix; }

    void clipRect(const SkRect& rect, SkClipOp op, bool antiAlias);
    void clipRect(const SkRect& rect, bool antiAlias = false) { clipRect(rect, SkClipOp::kIntersect, antiAlias); }
    void clipRRect(const SkRRect& rrect, SkClipOp op, bool antiAlias);
    void clipRRect(const SkRRect& rrect, bool antiAlias = false) { clipRRect(rrect, SkClipOp::kIntersect, antiAlias); }
    void clipPath(const SkPath& path, SkClipOp op, bool antiAlias);
    void clipPath(const SkPath& path, bool antiAlias = false) { clipPath(path, SkClipOp::kIntersect, antiAlias); }

    /// Fills the clip with the colour through the blend mode.
    void drawColor(SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver);
    void drawColor(const SkColor4f& color, SkBlendMode mode = SkBlendMode::kSrcOver);
    /// drawColor with kSrc: every pixel in the clip becomes the colour.
    void clear(SkColor color) { drawColor(color, SkBlendMode::kSrc); }
    void clear(const SkColor4f& color) { drawColor(color, SkBlendMode::kSrc); }
    void drawPaint(const SkPaint& paint);
    void drawRect(const SkRect& rect, const SkPaint& paint);
    void drawRRect(const SkRRect& rrect, const SkPaint& paint);
    void drawOval(const SkRect& oval, const SkPaint& paint);
    void drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint);
    void drawCircle(SkPoint center, SkScalar radius, const SkPaint& paint)
    {
        drawCircle(center.fX, center.fY, radius, paint);
    }
    /// The arc of the oval from startAngle sweeping sweepAngle (degrees); with useCenter a wedge.
    void drawArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool useCenter, const SkPaint& paint);
    void drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint);
    void drawLine(SkPoint p0, SkPoint p1, const SkPaint& paint) { drawLine(p0.fX, p0.fY, p1.fX, p1.fY, paint); }
    /// kLines_PointMode: each pair of points is one stroked segment; an odd last point is ignored.
    /// kPolygon_PointMode: one open polyline. kPoints_PointMode: a dot per point.
    void drawPoints(PointMode mode, size_t count, const SkPoint points[], const SkPaint& paint);
    void drawPath(const SkPath& path, const SkPaint& paint);

    // ---- text (the text library, tnw_skia_text, draws these)
    /// The blob's glyph outlines with the blob's origin at (x, y), filled or stroked as the paint says.
    /// Positions are not rounded; anti-aliasing is grayscale (a raster surface has no LCD information).
    void drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint);
    void drawTextBlob(const sk_sp<SkTextBlob>& blob, SkScalar x, SkScalar y, const SkPaint& paint)
    {
        drawTextBlob(blob.get(), x, y, paint);
    }
    /// The text's glyphs by the font's character map, advanced by their widths (no shaping), the
    /// baseline's start at (x, y).
    void drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                        const SkFont& font, const SkPaint& paint);

    /// Size of the surface drawn into.
    SkISize getBaseLayerSize() const;
    /// The GPU context of a GPU-backed surface's canvas; null for a raster canvas.
    GrRecordingContext* recordingContext() const { return context; }
    /// Finishes pending work; for a GPU-backed surface also hands the pixels to its texture.
    void flush();

    /// The renderer's drawing context (cairo_t*), for the drawing layer's own extensions. The canvas
    /// cannot see what is drawn through it, so from then on it takes any pixel to be drawn.
    void* nativeContext() const
    {
        drawn.markAll();
        return cr;
    }

private:
    friend class SkSurface;
    SkCanvas(SkSurface* owner, void* cairoSurface, int width, int height);

    struct State
    {
        SkMatrix matrix;
        bool isLayer = false;
        float layerAlpha = 1;
        sk_sp<SkImageFilter> layerFilter; ///< applied to the layer at restore (drop shadow)
        bool clipped = false;             ///< a clip was set in this state or one it was saved from
    };

    /// Where pixels may have been drawn since the surface was last all transparent: a few device
    /// rectangles (each drawing adds a rectangle holding every pixel it may change), or anywhere.
    /// A clear of the whole surface then clears only those rectangles: a tall component whose
    /// painter draws a strip at its top is not cleared over its full height on every frame.
    struct DrawnArea
    {
        static constexpr size_t maxRects = 8;
        bool anywhere = true;                  ///< nothing known (caller memory, pixels written from outside)
        std::vector<std::array<int, 4>> rects; ///< x0, y0, x1, y1, within the surface

        void markAll()
        {
            anywhere = true;
            rects.clear();
        }
        void markCleared()
        {
            anywhere = false;
            rects.clear();
        }
        /// Adds the device rectangle (clamped to the surface); a non-finite one marks everything.
        void add(double x0, double y0, double x1, double y1, int width, int height);
    };

    /// Adds the path built in the renderer, as the paint fills or strokes it, to the drawn area.
    void markCurrentPath(const SkPaint& paint, bool closedShape);
    /// Adds the current clip's device extents to the drawn area.
    void markClip();
    /// True for a paint that leaves every pixel it covers transparent, drawn over the whole surface
    /// (no clip, no layer).
    bool clearsWholeSurface(const SkPaint& paint) const;

    /// Gives the renderer the current matrix; false (nothing drawn) when it is not drawable.
    bool applyMatrix();
    /// Builds `path` in the renderer (device space after applyMatrix); false when a point is not finite.
    bool buildPath(const SkPath& path);
    void drawCurrentPath(const SkPaint& paint, bool closedShape, SkPathFillType fillType);
    void applyPaint(const SkPaint& paint);
    void clipCurrentPath(SkClipOp op, bool antiAlias, SkPathFillType fillType);
    void clipEverything();
    /// The path's coverage, blurred by `sigma` device pixels, painted through the paint's source.
    void drawBlurred(const SkPath& path, const SkPaint& paint, float sigma);
    /// A layer's drop shadow under the layer's content (`group` is its cairo pattern).
    void drawLayerShadow(void* group, const State& layer);

    SkSurface* surface = nullptr;
    GrRecordingContext* context = nullptr;
    void* cr = nullptr; // cairo_t
    int width = 0, height = 0;
    std::vector<State> stack;
    mutable DrawnArea drawn;
};
