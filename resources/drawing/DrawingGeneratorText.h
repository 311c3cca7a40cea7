// Paths and text outlines for the drawing generator: contours as the drawing description stores
// them (points and verbs 0 move, 1 line, 2 quadratic, 4 cubic, 5 close) and labels set as glyph
// outlines of one font, read unhinted with FreeType.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

/// Coordinates are written to the hundredth of a pixel.
double round2(double v);

struct Box
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    Box inset(float d) const { return {x + d, y + d, w - 2.0f * d, h - 2.0f * d}; }
};

struct PathData
{
    std::vector<float> xy;   ///< x, y pairs
    std::vector<int> verbs;

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadTo(float x1, float y1, float x2, float y2);
    void cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void close();
    void translate(float dx, float dy);
    /// Box of every point (control points included).
    Box pointBounds() const;

    static PathData rect(const Box& b);
    static PathData roundedRect(const Box& b, float radius);
};

/// "sk_pts" and "sk_verbs" of an entry.
void writePath(nlohmann::json& entry, const PathData& path);

struct TextOutline
{
    PathData path;
    Box ink; ///< box of the outline's points
    /// Moves the outline so that its box starts at (x, y).
    void moveTo(float x, float y);
};

class TextSetter
{
public:
    /// Opens the font; throws std::runtime_error when it cannot be read.
    explicit TextSetter(const std::string& fontPath);
    ~TextSetter();

    /// `text` centred in `band` at `size` px, made smaller in quarter-pixel steps until its advance
    /// fits the band's width and its capital height the band's height.
    TextOutline fit(const std::string& text, float size, const Box& band) const;
    /// `text` centred on `centreX` with its capitals' top at `top`.
    TextOutline placeCentredX(const std::string& text, float size, float centreX, float top) const;
    /// `text` starting at `left`, its capitals centred on `centreY`.
    TextOutline placeCentredY(const std::string& text, float size, float left, float centreY) const;

    /// Advance width of `text` at `size` px, kerning included.
    float advance(const std::string& text, float size) const;
    /// Height of the capitals at `size` px.
    float capHeight(float size) const;

private:
    TextOutline set(const std::string& text, float size, float x, float baseline) const;

    struct Face;
    std::unique_ptr<Face> face;
};
