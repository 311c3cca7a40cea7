// The drawing layer's effects: a two-or-more colour linear gradient shader, the dash and discrete
// ("roughen") path effects, the normal-style blur mask filter and the drop-shadow image filter of a
// layer. Each is an immutable object shared by reference count; a factory gives null for parameters
// it refuses, and a paint without the effect draws as if it had never been set.
//
// Path effects work on the path as given, before the canvas matrix; blur sigmas are in local units
// and scaled by the matrix where the effect respects it. All work is bounded whatever the values:
// a blur costs the same for any sigma, a dash that would make more than 1,000,000 pieces leaves the
// path undashed, and a discrete effect makes at most 10,000 segments per contour.
//
// Threads: the objects are immutable; any thread may use them at once.
#pragma once

#include "platform/skia/core/SkPaint.h"
#include "platform/skia/core/SkPath.h"

#include <vector>

enum class SkTileMode
{
    kClamp,
    kRepeat,
    kMirror,
    kDecal
};

class SkGradientShader
{
public:
    /// A linear gradient from pts[0] to pts[1] through `count` colours at `pos` (evenly spread when
    /// null). Colours are interpolated premultiplied. Null for fewer than 2 colours, null arrays or
    /// a point that is not finite.
    static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor colors[], const SkScalar pos[], int count,
                                      SkTileMode mode, uint32_t flags = 0, const SkMatrix* localMatrix = nullptr);
};

class SkDashPathEffect
{
public:
    /// On and off lengths, alternating (even indices on), starting `phase` into the pattern. Null
    /// for an odd count or a count below 2, a negative interval, or a total that is 0 or not finite
    /// (or a phase that is not finite).
    static sk_sp<SkPathEffect> Make(const SkScalar intervals[], int count, SkScalar phase);
};

class SkDiscretePathEffect
{
public:
    /// Breaks each contour into segments of about `segLength` and moves their ends across the path by
    /// up to `deviation`, the same way for the same seed. Null for a segment length of 0 or less or
    /// not finite, or a deviation that is not finite.
    static sk_sp<SkPathEffect> Make(SkScalar segLength, SkScalar deviation, uint32_t seedAssist = 0);
};

class SkBlurMask
{
public:
    /// Sigma of a blur "radius": 0.57735 × radius + 0.5 for a radius above 0, else 0.
    static SkScalar ConvertRadiusToSigma(SkScalar radius);
};

class SkImageFilters
{
public:
    /// For a layer's paint: at restore the layer's coverage, blurred by (sigmaX, sigmaY) and tinted
    /// with `color`, is drawn offset by (dx, dy) under the layer, within `cropRect` when one is given.
    /// `input` must be null (the layer itself). Null for a sigma that is negative or not finite.
    static sk_sp<SkImageFilter> DropShadow(SkScalar dx, SkScalar dy, SkScalar sigmaX, SkScalar sigmaY, SkColor color,
                                           sk_sp<SkImageFilter> input, const SkRect* cropRect = nullptr);
};

/// What the canvas reads of the effects.
namespace SkEffectsAccess
{
/// Device-space sigma of a blur mask filter under `matrix`; 0 when the filter is not a blur.
float blurSigma(const SkMaskFilter* filter, const SkMatrix& matrix);

struct DropShadowParams
{
    SkScalar dx = 0, dy = 0, sigmaX = 0, sigmaY = 0;
    SkColor color = 0;
    bool hasCrop = false;
    SkRect crop{};
};
/// True with the parameters when `filter` is a drop shadow.
bool dropShadow(const SkImageFilter* filter, DropShadowParams* params);

/// The gradient's colour stops, for the renderer: null when `shader` is not a linear gradient.
struct LinearGradientParams
{
    SkPoint pts[2];
    std::vector<SkColor> colors;
    std::vector<SkScalar> positions;
    SkTileMode mode = SkTileMode::kClamp;
    SkMatrix localMatrix;
};
const LinearGradientParams* linearGradient(const SkShader* shader);

/// Blurs an 8-bit coverage mask in place with a Gaussian of (sigmaX, sigmaY) device pixels, three
/// box passes per axis; outside the mask counts as 0. The cost depends on the size only.
void blurMask(uint8_t* pixels, int width, int height, int stride, float sigmaX, float sigmaY);

/// The contours of `path` as polylines (curves flattened), each with its closed flag.
struct Polyline
{
    std::vector<SkPoint> points;
    bool closed = false;
};
std::vector<Polyline> flatten(const SkPath& path);
} // namespace SkEffectsAccess
