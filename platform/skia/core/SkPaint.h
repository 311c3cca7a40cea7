// SkPaint: how a shape is drawn (colour, fill or stroke, anti-aliasing, blend mode), plus the slots
// for shaders, path effects, mask filters and image filters.
#pragma once

#include "platform/skia/core/SkRefCnt.h"
#include "platform/skia/core/SkTypes.h"

class SkColorSpace;

/// Colour source of a paint (gradients); kinds derive from it.
class SkShader : public SkRefCnt
{};
class SkPath;

/// Changes a path before it is drawn (dashes, roughening); kinds derive from it (SkEffects.h).
class SkPathEffect : public SkRefCnt
{
public:
    /// Writes the changed `src` into `dst`; false when the effect leaves the path as it is (then
    /// `dst` is not used).
    virtual bool filterPath(SkPath* dst, const SkPath& src) const = 0;
};

enum SkBlurStyle
{
    kNormal_SkBlurStyle, ///< blurred inside and outside
    kSolid_SkBlurStyle,
    kOuter_SkBlurStyle,
    kInner_SkBlurStyle
};

/// Changes the coverage mask of a drawing (blur); kinds derive from it.
class SkMaskFilter : public SkRefCnt
{
public:
    /// A Gaussian blur of the coverage with `sigma` (local units scaled by the canvas matrix when
    /// `respectCTM`, else device pixels). Only the normal style is drawn; null for another style
    /// and for a sigma of 0 or less or not finite.
    static sk_sp<SkMaskFilter> MakeBlur(SkBlurStyle style, SkScalar sigma, bool respectCTM = true);
};
/// Filters a drawing's result image; kinds derive from it.
class SkImageFilter : public SkRefCnt
{};

class SkPaint
{
public:
    enum Style : uint8_t
    {
        kFill_Style,
        kStroke_Style,
        kStrokeAndFill_Style
    };
    enum Cap : uint8_t
    {
        kButt_Cap,
        kRound_Cap,
        kSquare_Cap
    };
    enum Join : uint8_t
    {
        kMiter_Join,
        kRound_Join,
        kBevel_Join
    };

    SkPaint() = default;
    explicit SkPaint(const SkColor4f& color) : colour(color) {}

    bool isAntiAlias() const { return antiAlias; }
    void setAntiAlias(bool aa) { antiAlias = aa; }

    SkColor getColor() const { return colour.toSkColor(); }
    SkColor4f getColor4f() const { return colour; }
    void setColor(SkColor c) { colour = SkColor4f::FromColor(c); }
    void setColor(const SkColor4f& c, SkColorSpace* = nullptr) { colour = c; }
    void setARGB(U8CPU a, U8CPU r, U8CPU g, U8CPU b) { setColor(SkColorSetARGB(a, r, g, b)); }
    uint8_t getAlpha() const;
    float getAlphaf() const { return colour.fA; }
    void setAlpha(U8CPU a) { colour.fA = float(a & 0xFF) / 255.0f; }
    void setAlphaf(float a) { colour.fA = a < 0 ? 0 : (a > 1 ? 1 : a); }

    Style getStyle() const { return style; }
    void setStyle(Style s) { style = s; }
    void setStroke(bool stroke) { style = stroke ? kStroke_Style : kFill_Style; }
    /// 0 draws a hairline: one device pixel wide whatever the matrix.
    SkScalar getStrokeWidth() const { return strokeWidth; }
    void setStrokeWidth(SkScalar w)
    {
        if (w >= 0)
            strokeWidth = w;
    }
    SkScalar getStrokeMiter() const { return miterLimit; }
    void setStrokeMiter(SkScalar m)
    {
        if (m >= 0)
            miterLimit = m;
    }
    Cap getStrokeCap() const { return cap; }
    void setStrokeCap(Cap c) { cap = c; }
    Join getStrokeJoin() const { return join; }
    void setStrokeJoin(Join j) { join = j; }

    SkBlendMode getBlendMode() const { return blendMode; }
    void setBlendMode(SkBlendMode m) { blendMode = m; }

    SkShader* getShader() const { return shader.get(); }
    sk_sp<SkShader> refShader() const { return shader; }
    void setShader(sk_sp<SkShader> s) { shader = std::move(s); }
    SkPathEffect* getPathEffect() const { return pathEffect.get(); }
    sk_sp<SkPathEffect> refPathEffect() const { return pathEffect; }
    void setPathEffect(sk_sp<SkPathEffect> e) { pathEffect = std::move(e); }
    SkMaskFilter* getMaskFilter() const { return maskFilter.get(); }
    sk_sp<SkMaskFilter> refMaskFilter() const { return maskFilter; }
    void setMaskFilter(sk_sp<SkMaskFilter> f) { maskFilter = std::move(f); }
    SkImageFilter* getImageFilter() const { return imageFilter.get(); }
    sk_sp<SkImageFilter> refImageFilter() const { return imageFilter; }
    void setImageFilter(sk_sp<SkImageFilter> f) { imageFilter = std::move(f); }

private:
    SkColor4f colour{0, 0, 0, 1};
    sk_sp<SkShader> shader;
    sk_sp<SkPathEffect> pathEffect;
    sk_sp<SkMaskFilter> maskFilter;
    sk_sp<SkImageFilter> imageFilter;
    SkScalar strokeWidth = 0;
    SkScalar miterLimit = 4;
    SkBlendMode blendMode = SkBlendMode::kSrcOver;
    Style style = kFill_Style;
    Cap cap = kButt_Cap;
    Join join = kMiter_Join;
    bool antiAlias = false;
};
