// Paths and text outlines for the drawing generator: contours as the drawing description stores
// them (points and verbs 0 move, 1 line, 2 quadratic, 4 cubic, 5 close) and labels set as glyph
// outlines, shaped with HarfBuzz and read unhinted with FreeType.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// Coordinates are written to the hundredth of a pixel.
double round2(double v);

/// The room every label keeps from the edges of its place (a line, a box, the window's edge): two
/// pixels on the screen at the smallest window size (80 %), and a little for the anti-aliased edges.
constexpr float textClearance = 2.75f;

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
    std::vector<float> xy; ///< x, y pairs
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

/// One font of a label language: a file, the face in it (collections hold several), and how much
/// each outline is made bolder, in ems (a regular face set beside the bold labels).
struct FontFile
{
    std::string path;
    int faceIndex = 0;
    float embolden = 0.0f;
};

/// How the labels of one interface language are set: its tag, its fonts in the order they are tried
/// for each character (the first is the language's own face), and its texts by English text.
struct LabelLanguage
{
    std::string tag = "en";
    std::vector<FontFile> fonts;
    std::map<std::string, std::string> texts;
};

/// Sets label texts as outlines: each text is first replaced by the language's own (when it has
/// one), each character takes the first font that has it, right-to-left runs are ordered as the
/// Unicode bidirectional algorithm orders them (FriBidi), and each run is shaped (HarfBuzz), so
/// joining scripts get their joined forms.
class TextSetter
{
public:
    /// English in one font. Throws std::runtime_error when the font cannot be read.
    explicit TextSetter(const std::string& fontPath);
    /// One language; throws when a font cannot be read or the language has none.
    explicit TextSetter(const LabelLanguage& language);
    ~TextSetter();

    const std::string& tag() const { return languageTag; }
    /// The language's text for the English `text`, or `text` itself when it has none.
    const std::string& translate(const std::string& text) const;

    /// `text` centred in `band` at `size` px, made smaller in quarter-pixel steps until its advance
    /// fits the band's width and its capital height the band's height, each with textClearance to
    /// spare on either side. When its ink still comes nearer the band's edges than that (accents over
    /// capitals, other scripts' letters), the ink is centred in the band, made smaller while it is
    /// taller than that leaves room for. The size it took goes to `used` when given.
    TextOutline fit(const std::string& text, float size, const Box& band, float* used = nullptr) const;
    /// The smallest size at which the language's labels still read at 100 % (capitals about 5.8 px
    /// tall beside the 6.6 px of a label at full size): 8 px, and 8.5 px for Arabic, whose letters
    /// stand small beside capitals of the same size.
    float floorSize() const;
    /// The language's text for `text` split at the space that leaves the longer of its two lines
    /// shortest at `size` px; two empty lines for a text without a space between words.
    std::pair<std::string, std::string> splitInTwo(const std::string& text, float size) const;
    /// `text` fitted into `band` as fit sets it when that keeps it at floorSize() or more; else, for
    /// a text of several words, on two lines centred one under the other (the first words on top)
    /// at the largest size from `size` down to the floor at which both fit; nothing when neither
    /// does (the language needs a shorter text in that place).
    std::optional<TextOutline> fitReadable(const std::string& text, float size, const Box& band) const;
    /// `text` centred on `centreX` with its capitals' top at `top`.
    TextOutline placeCentredX(const std::string& text, float size, float centreX, float top) const;
    /// `text` starting at `left`, its capitals centred on `centreY`.
    TextOutline placeCentredY(const std::string& text, float size, float left, float centreY) const;

    /// Advance width of `text` at `size` px, kerning included.
    float advance(const std::string& text, float size) const;
    /// Height of the first font's capitals at `size` px.
    float capHeight(float size) const;

private:
    struct Glyph
    {
        std::size_t font;
        unsigned id;
        float x, y; ///< pen position in px, y up
    };
    /// The glyphs of the (already translated) `text` in visual order at `size` px, and its advance.
    std::vector<Glyph> shape(const std::string& text, float size, float& width) const;
    TextOutline set(const std::string& text, float size, float x, float baseline) const;

    struct Face;
    std::unique_ptr<Face> face;
    std::string languageTag = "en";
    std::map<std::string, std::string> texts;
};
