/*
 * Turns label text into vector outlines in drawing coordinates, with y growing downward, and
 * writes paths into JSON as points and verb numbers. TextSetter looks a label up in its language's
 * table, splits it into runs by font and bidirectional level, shapes them with HarfBuzz, and has
 * FreeType hand each glyph's contours to callbacks that fill a PathData. Shaping and glyph loading
 * share the opened fonts and work in font units, scaled by size / unitsPerEm. The fitting and
 * placing methods build on this: they measure with advance(), draw with set(), then shrink, split
 * or centre the text.
 */
#include "resources/drawing/DrawingGeneratorText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// Rounds to hundredths, halves away from zero: 1.125 becomes 1.13. A value such as -0.004 rounds
// to -0.0, which compares equal to 0.0 and is replaced by it.
double round2(double v)
{
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0.0 ? 0.0 : r; // no "-0" in the file
}

void PathData::moveTo(float x, float y)
{
    // A path is two parallel streams, and a reader pairs them by how many points each verb takes:
    // 0 and 1 take one, 2 takes two, 4 takes three, 5 takes none. Points and verb must therefore
    // be appended together and in order.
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

// The box covers the control points too, so it can be larger than the drawn curve. Points (1, 2)
// and (4, 6) give x 1, y 2, width 3, height 4; a path without points gives a default Box.
Box PathData::pointBounds() const
{
    if (xy.empty())
        return {};
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    // lowest() and not min(), which for a float is the smallest positive value and would be wrong
    // for points that are all negative.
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
    // The radius is held to half the shorter side so that opposite corners cannot overlap: 10
    // asked for on a 30 by 8 box becomes 4. The box's sides must not be negative, because
    // std::clamp needs its lower limit to be no greater than its upper one.
    const float r = std::clamp(radius, 0.0f, 0.5f * std::min(b.w, b.h));
    if (r <= 0.0f)
        return rect(b);
    const float k = 0.5523f * r; // cubic approximation of a quarter circle
    const float l = b.x, t = b.y, rt = b.x + b.w, bt = b.y + b.h;
    PathData p;
    // Runs from the left end of the top edge through the right, bottom and left edges; each curve
    // starts where the preceding line ends, and the last one returns to the first point.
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
    // The shift is measured from the old ink corner, so the path has to move before ink is
    // overwritten.
    path.translate(x - ink.x, y - ink.y);
    ink.x = x;
    ink.y = y;
}

// Owns the FreeType library and the FreeType and HarfBuzz handles of every opened font. Font
// itself is a plain copyable record that frees nothing.
struct TextSetter::Face
{
    struct Font
    {
        FT_Face ft = nullptr;
        hb_font_t* hb = nullptr;
        float unitsPerEm = 0.0f;
        FT_Pos embolden = 0; ///< font units
    };
    FT_Library library = nullptr;
    std::vector<Font> fonts;
    float capHeightUnits = 0.0f;
    // The library goes last, since FT_Done_FreeType also destroys the faces still open in it. The
    // null checks matter when the constructor throws halfway and some handles were never made.
    ~Face()
    {
        for (Font& f : fonts)
        {
            if (f.hb != nullptr)
                hb_font_destroy(f.hb);
            if (f.ft != nullptr)
                FT_Done_Face(f.ft);
        }
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

namespace
{
// Outlines arrive unscaled in font units, so whoever loads a glyph with these flags must apply
// size / unitsPerEm.
constexpr FT_Int32 loadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

struct Decomposer
{
    PathData* path;
    float x;
    float baseline;
    float scale;
    bool open = false;

    float px(const FT_Vector* v) const { return x + float(v->x) * scale; }
    // Font y grows upward and drawing y downward, hence the minus: a point 700 units up at scale
    // 0.01 and baseline 50 lands at 43.
    float py(const FT_Vector* v) const { return baseline - float(v->y) * scale; }
};

int moveTo(const FT_Vector* to, void* user)
{
    auto& d = *static_cast<Decomposer*>(user);
    // FreeType reports no end of contour, so a new contour closes the one before it. The last
    // contour of a glyph is left for set() to close.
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

/// The UTF-8 text's code points (the labels use the basic plane only).
std::vector<FriBidiChar> codePoints(const std::string& text)
{
    std::vector<FriBidiChar> out;
    for (std::size_t i = 0; i < text.size();)
    {
        // The lead byte gives the sequence length. A four-byte lead, a stray continuation byte or
        // a sequence cut off by the end of the text reaches the throw below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
        {
            out.push_back(c);
            ++i;
        }
        else if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
        {
            // The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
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

/// A stretch of the text in one font and one bidirectional level.
struct Run
{
    // start and length count code points, not bytes; font is an index into Face::fonts.
    std::size_t start, length, font;
    FriBidiLevel level;
};

/// Rule L2 of the bidirectional algorithm on whole runs: from the highest level down to the lowest
/// odd one, every stretch of runs at that level or above is reversed.
void reorderRuns(std::vector<Run>& runs)
{
    if (runs.empty())
        return;
    int highest = 0, lowestOdd = std::numeric_limits<int>::max(); // FriBidiLevel is a signed char
    for (const Run& r : runs)
    {
        highest = std::max(highest, int(r.level));
        if ((r.level & 1) != 0)
            lowestOdd = std::min(lowestOdd, int(r.level));
    }
    // Runs A B C D at levels 0, 1, 2, 1: level 2 reverses C alone, level 1 reverses B C D, and the
    // order becomes A D C B. Without an odd level lowestOdd stays at the int maximum and nothing
    // moves.
    for (int level = highest; level >= lowestOdd; --level)
        for (auto it = runs.begin(); it != runs.end();)
        {
            if (int(it->level) < level)
            {
                ++it;
                continue;
            }
            auto end = std::find_if(it, runs.end(), [level](const Run& r) { return int(r.level) < level; });
            std::reverse(it, end);
            it = end;
        }
}
} // namespace

// Opens face 0 of a single font under the tag "en", for which floorSize() gives 8.0.
TextSetter::TextSetter(const std::string& fontPath) : TextSetter(LabelLanguage{"en", {{fontPath, 0}}, {}}) {}

TextSetter::TextSetter(const LabelLanguage& language)
    : face(std::make_unique<Face>()),
      languageTag(language.tag),
      texts(language.texts)
{
    if (language.fonts.empty())
        throw std::runtime_error("no label font for " + language.tag);
    if (FT_Init_FreeType(&face->library) != 0)
        throw std::runtime_error("FreeType did not start");
    for (const FontFile& file : language.fonts)
    {
        Face::Font font;
        if (FT_New_Face(face->library, file.path.c_str(), file.faceIndex, &font.ft) != 0)
            throw std::runtime_error("cannot open the label font " + file.path);
        // Stored before the HarfBuzz part is built, so that Face's destructor releases the
        // FreeType face if a later step throws.
        face->fonts.push_back(font);
        Face::Font& f = face->fonts.back();
        f.unitsPerEm = float(f.ft->units_per_EM);
        // The strength is given as a fraction of the em: 0.02 in a font of 1000 units per em
        // becomes 20 units.
        f.embolden = FT_Pos(std::lround(file.embolden * f.unitsPerEm));
        hb_blob_t* blob = hb_blob_create_from_file(file.path.c_str());
        hb_face_t* hbFace = hb_face_create(blob, unsigned(file.faceIndex));
        f.hb = hb_font_create(hbFace);
        // HarfBuzz counts references: the font keeps the face and the face keeps the blob, so
        // these calls drop just the local references.
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
        hb_font_set_scale(f.hb, int(f.unitsPerEm), int(f.unitsPerEm)); // positions in font units
    }
    // Cap height is measured on the first font alone, from the top of its 'H' before any
    // emboldening, and serves labels set in the other fonts too.
    FT_Face first = face->fonts.front().ft;
    const FT_UInt h = FT_Get_Char_Index(first, 'H');
    if (h == 0 || FT_Load_Glyph(first, h, loadFlags) != 0)
        throw std::runtime_error("the label font has no 'H'");
    FT_BBox box;
    FT_Outline_Get_CBox(&first->glyph->outline, &box);
    face->capHeightUnits = float(box.yMax);
}

// Defined here because destroying the unique_ptr needs Face to be a complete type.
TextSetter::~TextSetter() = default;

// A text without an entry is returned as it is. The result then refers to the argument itself, so
// it must not outlive it.
const std::string& TextSetter::translate(const std::string& text) const
{
    const auto it = texts.find(text);
    return it != texts.end() ? it->second : text;
}

float TextSetter::capHeight(float size) const { return face->capHeightUnits * size / face->fonts.front().unitsPerEm; }

// Returns the glyphs in visual order, placed relative to a pen starting at 0 on the baseline, with
// y offsets upward. width receives the final pen position, the sum of the advances and not the
// width of the ink. Empty text gives no glyphs and width 0.
std::vector<TextSetter::Glyph> TextSetter::shape(const std::string& text, float size, float& width) const
{
    const std::vector<FriBidiChar> chars = codePoints(text);
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON; // from the first strong character
    if (n > 0 && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
        throw std::runtime_error("FriBidi could not order: " + text);

    // Each character in the first font that has it; a space, digit or punctuation mark stays in the
    // font of the character before it when that font has it too.
    const auto has = [this](std::size_t font, FriBidiChar c) {
        return FT_Get_Char_Index(face->fonts[font].ft, c) != 0;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < chars.size(); ++i)
    {
        // fonts.size() stands for "none found yet"; the search below stops as soon as font differs
        // from it, so earlier fonts win.
        std::size_t font = face->fonts.size();
        if (!runs.empty() && !FRIBIDI_IS_STRONG(types[i]) && has(runs.back().font, chars[i]))
            font = runs.back().font;
        for (std::size_t f = 0; font == face->fonts.size() && f < face->fonts.size(); ++f)
            if (has(f, chars[i]))
                font = f;
        if (font == face->fonts.size())
            throw std::runtime_error("no label font has a character of: " + text);
        // A change of font or level starts a new run, because HarfBuzz shapes a buffer with one
        // font and in one direction.
        if (!runs.empty() && runs.back().font == font && runs.back().level == levels[i])
            ++runs.back().length;
        else
            runs.push_back({i, 1, font, levels[i]});
    }
    reorderRuns(runs);

    std::vector<Glyph> glyphs;
    float pen = 0.0f;
    hb_buffer_t* buffer = hb_buffer_create();
    for (const Run& run : runs)
    {
        const Face::Font& font = face->fonts[run.font];
        hb_buffer_clear_contents(buffer);
        // The whole text as context, so that a run's first and last letters join as they should.
        hb_buffer_add_utf32(buffer, chars.data(), int(chars.size()), unsigned(run.start), int(run.length));
        // Clearing the buffer also resets its direction and language, so both are set again for
        // each run. The guess afterwards fills in just what is still unset, here the script that
        // the Latin test reads.
        hb_buffer_set_direction(buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_language(buffer, hb_language_from_string(languageTag.c_str(), -1));
        hb_buffer_guess_segment_properties(buffer);
        // Latin letters keep their own shapes ("ff" in "Off" stays two letters); the ligatures of a
        // joining script, such as lam-alef, are part of its spelling and stay.
        hb_feature_t noLigatures{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
        const bool latin = hb_buffer_get_script(buffer) == HB_SCRIPT_LATIN;
        hb_shape(font.hb, buffer, latin ? &noLigatures : nullptr, latin ? 1u : 0u);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        const float scale = size / font.unitsPerEm;
        for (unsigned g = 0; g < count; ++g) // in visual order, left to right, whatever the direction
        {
            // After shaping, codepoint holds a glyph index, and 0 is the font's missing glyph. The
            // buffer is a raw handle, so it is released by hand before the throw.
            if (info[g].codepoint == 0)
            {
                hb_buffer_destroy(buffer);
                throw std::runtime_error("a label font lacks a glyph of: " + text);
            }
            // Offsets shift this glyph alone, while the advance moves the pen for those after it:
            // 600 units at size 10 in a 1000-unit font move it by 6.
            glyphs.push_back({run.font, info[g].codepoint, pen + float(position[g].x_offset) * scale,
                              float(position[g].y_offset) * scale});
            pen += float(position[g].x_advance) * scale;
        }
    }
    hb_buffer_destroy(buffer);
    width = pen;
    return glyphs;
}

float TextSetter::advance(const std::string& text, float size) const
{
    float width = 0.0f;
    shape(translate(text), size, width);
    return width;
}

// Draws the text with its pen starting at x. Loading a glyph overwrites the font's shared glyph
// slot although the method is const, so one TextSetter must not be used from two threads at once.
TextOutline TextSetter::set(const std::string& text, float size, float x, float baseline) const
{
    TextOutline out;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &moveTo;
    funcs.line_to = &lineTo;
    funcs.conic_to = &conicTo;
    funcs.cubic_to = &cubicTo;
    float width = 0.0f;
    for (const Glyph& g : shape(translate(text), size, width))
    {
        const Face::Font& font = face->fonts[g.font];
        if (FT_Load_Glyph(font.ft, g.id, loadFlags) != 0)
            throw std::runtime_error("cannot load a glyph of: " + text);
        // Changes the outline in the glyph slot, which the next load replaces, so the strength
        // does not add up. The advances from shape() do not include it.
        if (font.embolden > 0 && FT_Outline_EmboldenXY(&font.ft->glyph->outline, font.embolden, font.embolden) != 0)
            throw std::runtime_error("cannot embolden a glyph of: " + text);
        Decomposer d{&out.path, x + g.x, baseline - g.y, size / font.unitsPerEm};
        if (FT_Outline_Decompose(&font.ft->glyph->outline, &funcs, &d) != 0)
            throw std::runtime_error("cannot read a glyph outline of: " + text);
        if (d.open)
            out.path.close();
    }
    // The box of the points as they will be written.
    PathData rounded = out.path;
    for (float& v : rounded.xy)
        v = float(round2(v));
    // Only the copy is rounded; the returned path keeps its full precision until writePath()
    // rounds it.
    out.ink = rounded.pointBounds();
    return out;
}

// Never sets the text larger than size. Once a step of 0.25 reaches 4.0 or less the shrinking
// ends, and the outline is returned even if it still overflows the band.
TextOutline TextSetter::fit(const std::string& text, float size, const Box& band, float* used) const
{
    constexpr float margin = textClearance;
    float s = size;
    while (s > 4.0f && (advance(text, s) > band.w - 2.0f * margin || capHeight(s) > band.h - 2.0f * margin))
        s -= 0.25f;
    for (;;)
    {
        // Written on every pass, so at either return it holds the size of the returned outline.
        if (used != nullptr)
            *used = s;
        const float w = advance(text, s);
        // Centres the advance width across the band and the capitals in its height: in a band from
        // 0 to 20 with a cap height of 7 the baseline is 13.5 and the capitals span 6.5 to 13.5.
        TextOutline out = set(text, s, band.x + 0.5f * (band.w - w), band.y + 0.5f * band.h + 0.5f * capHeight(s));
        // Marks above the capitals or below the baseline (accents, cedillas, the letters of other
        // scripts) that come nearer the band's edges than the capitals may: the ink centred in the
        // band instead, with the room above and below that the capitals keep, smaller while it is
        // taller than that.
        // (The outline's points are rounded to hundredths.)
        if (out.ink.y >= band.y + margin - 0.01f && out.ink.y + out.ink.h <= band.y + band.h - margin + 0.01f)
            return out;
        if (out.ink.h <= band.h - 2.0f * margin || s <= 4.0f)
        {
            out.moveTo(out.ink.x, float(round2(band.y + 0.5f * (band.h - out.ink.h))));
            return out;
        }
        s -= 0.25f;
    }
}

// The smallest size fitReadable() accepts, for one line or two.
float TextSetter::floorSize() const { return languageTag == "ar" ? 8.5f : 8.0f; }

// Tries every space and keeps the split whose longer line is shortest, the earliest on a tie. With
// equally wide characters "aa bb cccc" splits after "bb", giving 5 and 4 rather than 2 and 7. Both
// strings stay empty when no space has text on both sides.
std::pair<std::string, std::string> TextSetter::splitInTwo(const std::string& text, float size) const
{
    const std::string words = translate(text);
    std::pair<std::string, std::string> lines;
    float longest = std::numeric_limits<float>::infinity();
    for (std::size_t at = words.find(' '); at != std::string::npos; at = words.find(' ', at + 1))
    {
        const std::string a = words.substr(0, at), b = words.substr(at + 1);
        const float l = std::max(advance(a, size), advance(b, size));
        if (!a.empty() && !b.empty() && l < longest)
            longest = l, lines = {a, b};
    }
    return lines;
}

// Prefers one line, then two, and returns nullopt when neither fits at floorSize() or above. A
// size already below the floor gives nullopt as well.
std::optional<TextOutline> TextSetter::fitReadable(const std::string& text, float size, const Box& band) const
{
    constexpr float margin = textClearance;
    float used = 0.0f;
    TextOutline one = fit(text, size, band, &used);
    if (used >= floorSize())
        return one;

    // One split serves all the sizes tried below, since unhinted widths grow in proportion to the
    // size.
    const auto [first, second] = splitInTwo(text, size);
    if (first.empty())
        return std::nullopt;
    for (float s = size; s >= floorSize(); s -= 0.25f)
    {
        const float w1 = advance(first, s), w2 = advance(second, s);
        if (std::max(w1, w2) > band.w - 2.0f * margin)
            continue;
        const float lineStep = 1.45f * capHeight(s);
        // The lines are first set around a provisional baseline of 0, with the second 1.45 cap
        // heights lower; the whole block moves into the band once its ink height is known.
        TextOutline top = set(first, s, band.x + 0.5f * (band.w - w1), 0.0f);
        const TextOutline bottom = set(second, s, band.x + 0.5f * (band.w - w2), lineStep);
        const float y0 = std::min(top.ink.y, bottom.ink.y);
        const float y1 = std::max(top.ink.y + top.ink.h, bottom.ink.y + bottom.ink.h);
        if (y1 - y0 > band.h - 2.0f * margin)
            continue;
        // One outline of both lines, its ink centred in the band.
        top.path.xy.insert(top.path.xy.end(), bottom.path.xy.begin(), bottom.path.xy.end());
        top.path.verbs.insert(top.path.verbs.end(), bottom.path.verbs.begin(), bottom.path.verbs.end());
        // Ink from -7 to 10 in a band at y 100 of height 25 moves by 100 + 4 + 7 = 111, leaving 4
        // above and below.
        top.path.translate(0.0f, band.y + 0.5f * (band.h - (y1 - y0)) - y0);
        PathData rounded = top.path;
        for (float& v : rounded.xy)
            v = float(round2(v));
        // Until here top.ink describes the first line alone at its provisional place.
        top.ink = rounded.pointBounds();
        return top;
    }
    return std::nullopt;
}

TextOutline TextSetter::placeCentredX(const std::string& text, float size, float centreX, float top) const
{
    // Centres the advance width, not the ink, and puts the top of the capitals at top: with top 20
    // and a cap height of 7 the baseline is 27, and accents may rise above 20.
    return set(text, size, centreX - 0.5f * advance(text, size), top + capHeight(size));
}

TextOutline TextSetter::placeCentredY(const std::string& text, float size, float left, float centreY) const
{
    // left is where the pen starts, so the ink may begin slightly beside it. With centreY 50 and a
    // cap height of 7 the baseline is 53.5.
    return set(text, size, left, centreY + 0.5f * capHeight(size));
}
