#include "DrawingGeneratorText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

double round2(double v)
{
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0.0 ? 0.0 : r; // no "-0" in the file
}

void PathData::moveTo(float x, float y)
{
    xy.insert(xy.end(), {x, y});
    verbs.push_back(0);
}

void PathData::lineTo(float x, float y)
{
    xy.insert(xy.end(), {x, y});
    verbs.push_back(1);
}

void PathData::quadTo(float x1, float y1, float x2, float y2)
{
    xy.insert(xy.end(), {x1, y1, x2, y2});
    verbs.push_back(2);
}

void PathData::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    xy.insert(xy.end(), {x1, y1, x2, y2, x3, y3});
    verbs.push_back(4);
}

void PathData::close() { verbs.push_back(5); }

void PathData::translate(float dx, float dy)
{
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
    {
        xy[i] += dx;
        xy[i + 1] += dy;
    }
}

Box PathData::pointBounds() const
{
    if (xy.empty())
        return {};
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
    {
        x0 = std::min(x0, xy[i]);
        x1 = std::max(x1, xy[i]);
        y0 = std::min(y0, xy[i + 1]);
        y1 = std::max(y1, xy[i + 1]);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

PathData PathData::rect(const Box& b)
{
    PathData p;
    p.moveTo(b.x, b.y);
    p.lineTo(b.x + b.w, b.y);
    p.lineTo(b.x + b.w, b.y + b.h);
    p.lineTo(b.x, b.y + b.h);
    p.close();
    return p;
}

PathData PathData::roundedRect(const Box& b, float radius)
{
    const float r = std::clamp(radius, 0.0f, 0.5f * std::min(b.w, b.h));
    if (r <= 0.0f)
        return rect(b);
    const float k = 0.5523f * r; // cubic approximation of a quarter circle
    const float l = b.x, t = b.y, rt = b.x + b.w, bt = b.y + b.h;
    PathData p;
    p.moveTo(l + r, t);
    p.lineTo(rt - r, t);
    p.cubicTo(rt - r + k, t, rt, t + r - k, rt, t + r);
    p.lineTo(rt, bt - r);
    p.cubicTo(rt, bt - r + k, rt - r + k, bt, rt - r, bt);
    p.lineTo(l + r, bt);
    p.cubicTo(l + r - k, bt, l, bt - r + k, l, bt - r);
    p.lineTo(l, t + r);
    p.cubicTo(l, t + r - k, l + r - k, t, l + r, t);
    p.close();
    return p;
}

void writePath(nlohmann::json& entry, const PathData& path)
{
    nlohmann::json points = nlohmann::json::array();
    for (std::size_t i = 0; i + 1 < path.xy.size(); i += 2)
        points.push_back(nlohmann::json::array({round2(path.xy[i]), round2(path.xy[i + 1])}));
    entry["sk_pts"] = std::move(points);
    entry["sk_verbs"] = path.verbs;
}

void TextOutline::moveTo(float x, float y)
{
    path.translate(x - ink.x, y - ink.y);
    ink.x = x;
    ink.y = y;
}

struct TextSetter::Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float capHeightUnits = 0.0f;
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

namespace
{
constexpr FT_Int32 loadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

struct Decomposer
{
    PathData* path;
    float x;
    float baseline;
    float scale;
    bool open = false;

    float px(const FT_Vector* v) const { return x + float(v->x) * scale; }
    float py(const FT_Vector* v) const { return baseline - float(v->y) * scale; }
};

int moveTo(const FT_Vector* to, void* user)
{
    auto& d = *static_cast<Decomposer*>(user);
    if (d.open)
        d.path->close();
    d.path->moveTo(d.px(to), d.py(to));
    d.open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto& d = *static_cast<Decomposer*>(user);
    d.path->lineTo(d.px(to), d.py(to));
    return 0;
}

// FreeType's "conic" is the TrueType quadratic segment (no weight): verb 2.
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user)
{
    auto& d = *static_cast<Decomposer*>(user);
    d.path->quadTo(d.px(c), d.py(c), d.px(to), d.py(to));
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto& d = *static_cast<Decomposer*>(user);
    d.path->cubicTo(d.px(c1), d.py(c1), d.px(c2), d.py(c2), d.px(to), d.py(to));
    return 0;
}

/// The UTF-8 text's code points (the labels are ASCII and Latin-1).
std::vector<FT_ULong> codePoints(const std::string& text)
{
    std::vector<FT_ULong> out;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
        {
            out.push_back(c);
            ++i;
        }
        else if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
        {
            out.push_back(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
            i += 2;
        }
        else if ((c & 0xF0) == 0xE0 && i + 2 < text.size())
        {
            out.push_back(((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6)
                          | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));
            i += 3;
        }
        else
            throw std::runtime_error("label text is not UTF-8 of the basic plane: " + text);
    }
    return out;
}
} // namespace

TextSetter::TextSetter(const std::string& fontPath) : face(std::make_unique<Face>())
{
    if (FT_Init_FreeType(&face->library) != 0)
        throw std::runtime_error("FreeType did not start");
    if (FT_New_Face(face->library, fontPath.c_str(), 0, &face->face) != 0)
        throw std::runtime_error("cannot open the label font " + fontPath);
    const FT_UInt h = FT_Get_Char_Index(face->face, 'H');
    if (h == 0 || FT_Load_Glyph(face->face, h, loadFlags) != 0)
        throw std::runtime_error("the label font has no 'H'");
    FT_BBox box;
    FT_Outline_Get_CBox(&face->face->glyph->outline, &box);
    face->capHeightUnits = float(box.yMax);
}

TextSetter::~TextSetter() = default;

float TextSetter::capHeight(float size) const
{
    return face->capHeightUnits * size / float(face->face->units_per_EM);
}

float TextSetter::advance(const std::string& text, float size) const
{
    const float scale = size / float(face->face->units_per_EM);
    FT_Long units = 0;
    FT_UInt previous = 0;
    for (FT_ULong c : codePoints(text))
    {
        const FT_UInt g = FT_Get_Char_Index(face->face, c);
        if (g == 0)
            throw std::runtime_error("the label font lacks a character of: " + text);
        if (previous != 0 && FT_HAS_KERNING(face->face))
        {
            FT_Vector k{};
            FT_Get_Kerning(face->face, previous, g, FT_KERNING_UNSCALED, &k);
            units += k.x;
        }
        if (FT_Load_Glyph(face->face, g, loadFlags) != 0)
            throw std::runtime_error("cannot load a glyph of: " + text);
        units += face->face->glyph->advance.x;
        previous = g;
    }
    return float(units) * scale;
}

TextOutline TextSetter::set(const std::string& text, float size, float x, float baseline) const
{
    TextOutline out;
    const float scale = size / float(face->face->units_per_EM);
    FT_Outline_Funcs funcs{};
    funcs.move_to = &moveTo;
    funcs.line_to = &lineTo;
    funcs.conic_to = &conicTo;
    funcs.cubic_to = &cubicTo;
    FT_UInt previous = 0;
    float pen = 0.0f;
    for (FT_ULong c : codePoints(text))
    {
        const FT_UInt g = FT_Get_Char_Index(face->face, c);
        if (previous != 0 && FT_HAS_KERNING(face->face))
        {
            FT_Vector k{};
            FT_Get_Kerning(face->face, previous, g, FT_KERNING_UNSCALED, &k);
            pen += float(k.x) * scale;
        }
        if (g == 0 || FT_Load_Glyph(face->face, g, loadFlags) != 0)
            throw std::runtime_error("cannot load a glyph of: " + text);
        Decomposer d{&out.path, x + pen, baseline, scale};
        if (FT_Outline_Decompose(&face->face->glyph->outline, &funcs, &d) != 0)
            throw std::runtime_error("cannot read a glyph outline of: " + text);
        if (d.open)
            out.path.close();
        pen += float(face->face->glyph->advance.x) * scale;
        previous = g;
    }
    // The box of the points as they will be written.
    PathData rounded = out.path;
    for (float& v : rounded.xy)
        v = float(round2(v));
    out.ink = rounded.pointBounds();
    return out;
}

TextOutline TextSetter::fit(const std::string& text, float size, const Box& band) const
{
    constexpr float margin = 2.0f;
    float s = size;
    while (s > 4.0f && (advance(text, s) > band.w - 2.0f * margin || capHeight(s) > band.h - 2.0f))
        s -= 0.25f;
    const float w = advance(text, s);
    return set(text, s, band.x + 0.5f * (band.w - w), band.y + 0.5f * band.h + 0.5f * capHeight(s));
}

TextOutline TextSetter::placeCentredX(const std::string& text, float size, float centreX, float top) const
{
    return set(text, size, centreX - 0.5f * advance(text, size), top + capHeight(size));
}

TextOutline TextSetter::placeCentredY(const std::string& text, float size, float left, float centreY) const
{
    return set(text, size, left, centreY + 0.5f * capHeight(size));
}
