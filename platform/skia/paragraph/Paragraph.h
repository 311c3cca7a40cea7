// The paragraph module of the drawing layer (skia::textlayout): styled text laid out in lines.
//
// Text is broken into lines at the opportunities of Unicode line breaking (libunibreak) and at hard
// breaks; a word wider than the width breaks inside. With an ellipsis in the paragraph style and no
// line limit the paragraph is one line, cut at a cluster boundary and ended by the ellipsis when it
// does not fit. Fonts are found through a FontCollection: the asset font manager first, then the
// default manager, characters the chosen face lacks falling back per character as in SkShaper.
// Each line shows its runs in visual order for the paragraph's base direction (Unicode bidi); its
// trailing spaces take no room where it is aligned, and in a right-to-left paragraph an ellipsis
// ends the line at its left. Text positions in the query functions count code points.
//
// Threads: a paragraph, its builder and its styles belong to one thread at a time; a laid-out
// paragraph may be painted from another thread once handed over. A FontCollection may be shared.
#pragma once

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/paragraph/SkString.h"
#include "platform/skia/text/SkFont.h"
#include "platform/skia/text/SkFontMgr.h"
#include "platform/skia/text/SkTextBlob.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skia::textlayout
{

enum class TextAlign
{
    kLeft,
    kRight,
    kCenter,
    kJustify,
    kStart,
    kEnd,
};

enum class TextDirection
{
    kRtl,
    kLtr,
};

enum class RectHeightStyle
{
    kTight,
    kMax,
};

enum class RectWidthStyle
{
    kTight,
    kMax,
};

enum Affinity
{
    kUpstream,
    kDownstream,
};

struct PositionWithAffinity
{
    int32_t position = 0;
    Affinity affinity = kDownstream;
};

struct TextBox
{
    SkRect rect;
    TextDirection direction = TextDirection::kLtr;
};

template <typename T>
struct SkRange
{
    T start = 0, end = 0;
    T width() const { return end - start; }
    bool operator==(const SkRange& o) const { return start == o.start && end == o.end; }
};

class TextStyle
{
public:
    TextStyle() = default;

    SkColor getColor() const { return colour; }
    void setColor(SkColor c) { colour = c; }
    SkScalar getFontSize() const { return fontSize; }
    void setFontSize(SkScalar size) { fontSize = size; }
    const std::vector<SkString>& getFontFamilies() const { return families; }
    void setFontFamilies(std::vector<SkString> f) { families = std::move(f); }
    SkFontStyle getFontStyle() const { return fontStyle; }
    void setFontStyle(SkFontStyle s) { fontStyle = s; }
    /// An OpenType feature (four-character name) over the text of this style.
    void addFontFeature(const SkString& name, int value) { features.emplace_back(name, value); }
    const std::vector<std::pair<SkString, int>>& getFontFeatures() const { return features; }
    void resetFontFeatures() { features.clear(); }

private:
    SkColor colour = SK_ColorWHITE;
    SkScalar fontSize = 14;
    std::vector<SkString> families{SkString("sans-serif")};
    SkFontStyle fontStyle;
    std::vector<std::pair<SkString, int>> features;
};

class ParagraphStyle
{
public:
    ParagraphStyle() = default;

    void setTextStyle(const TextStyle& style) { textStyle = style; }
    const TextStyle& getTextStyle() const { return textStyle; }
    TextAlign getTextAlign() const { return align; }
    void setTextAlign(TextAlign a) { align = a; }
    /// The paragraph's base direction, which orders its runs and places kStart and kEnd. Without one
    /// set, the text's first strong character decides (left to right without one).
    void setTextDirection(TextDirection d) { direction = d; }
    TextDirection getTextDirection() const { return direction.value_or(TextDirection::kLtr); }
    bool hasTextDirection() const { return direction.has_value(); }
    size_t getMaxLines() const { return maxLines; }
    void setMaxLines(size_t lines) { maxLines = lines; }
    bool unlimited_lines() const { return maxLines == std::numeric_limits<size_t>::max(); }
    /// UTF-8 text that ends a cut line.
    void setEllipsis(const SkString& text) { ellipsis = text; }
    const SkString& getEllipsis() const { return ellipsis; }
    bool ellipsized() const { return !ellipsis.isEmpty(); }

private:
    TextStyle textStyle;
    TextAlign align = TextAlign::kStart;
    std::optional<TextDirection> direction;
    size_t maxLines = std::numeric_limits<size_t>::max();
    SkString ellipsis;
};

/// A font manager of typefaces registered under family names.
class TypefaceFontProvider final : public SkFontMgr
{
public:
    /// Registers the typeface under the name; returns the number of typefaces of that family, 0 for a
    /// null typeface (which is not registered).
    size_t registerTypeface(sk_sp<SkTypeface> typeface, const SkString& alias);
    size_t registerTypeface(sk_sp<SkTypeface> typeface);
    /// The first typeface registered under the name, or null.
    sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const override;
    /// Registered typefaces take part in no character fallback: null.
    sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                                int bcp47Count, SkUnichar character) const override;
    /// Registered family names, in order of first registration.
    std::vector<SkString> familyNames() const;

private:
    mutable std::mutex mutex;
    std::vector<std::pair<SkString, std::vector<sk_sp<SkTypeface>>>> families;
};

class FontCollection final : public SkRefCnt
{
public:
    FontCollection() = default;

    void setAssetFontManager(sk_sp<SkFontMgr> mgr);
    void setDefaultFontManager(sk_sp<SkFontMgr> mgr);
    sk_sp<SkFontMgr> getAssetFontManager() const;
    sk_sp<SkFontMgr> getDefaultFontManager() const;
    void enableFontFallback() { fallback = true; }
    void disableFontFallback() { fallback = false; }
    bool fontFallbackEnabled() const { return fallback; }

    /// The typeface of a family: the asset manager's, else the default manager's match, else the
    /// default typeface. Never null.
    sk_sp<SkTypeface> matchTypeface(const SkString& family, SkFontStyle style) const;

private:
    mutable std::mutex mutex;
    sk_sp<SkFontMgr> assetManager;
    sk_sp<SkFontMgr> defaultManager;
    bool fallback = true;
};

class ParagraphImpl;

class Paragraph
{
public:
    virtual ~Paragraph();

    /// Lines for the width; the text is shaped once, at the first layout.
    void layout(SkScalar width);
    /// The laid-out lines with the paragraph's top-left at (x, y).
    void paint(SkCanvas* canvas, SkScalar x, SkScalar y);
    /// Places the lines of the current layout anew.
    void updateTextAlign(TextAlign align);
    /// The base direction the text is laid out in (the style's, or the one its text gave).
    TextDirection getTextDirection() const;

    SkScalar getMaxWidth() const;
    SkScalar getHeight() const;
    /// The widest line without its trailing spaces.
    SkScalar getLongestLine() const;
    SkScalar getMaxIntrinsicWidth() const;
    SkScalar getAlphabeticBaseline() const;
    size_t lineNumber() const;
    bool didExceedMaxLines() const;

    /// One rectangle per line piece (a run's part of a line) holding code points [start, end),
    /// from its first to its last glyph, top and bottom from the run's font.
    std::vector<TextBox> getRectsForRange(unsigned start, unsigned end, RectHeightStyle, RectWidthStyle);
    /// The code-point position nearest to (x, y): the line under y (the first or the last beyond
    /// them), the code point whose left half holds x, or the next one for its right half.
    PositionWithAffinity getGlyphPositionAtCoordinate(SkScalar x, SkScalar y);
    /// [start, end) of the word holding the code point at `offset` (Unicode word breaks).
    SkRange<size_t> getWordBoundary(unsigned offset);

private:
    friend class ParagraphBuilder;
    explicit Paragraph(std::unique_ptr<ParagraphImpl> impl);
    std::unique_ptr<ParagraphImpl> impl;
};

class ParagraphBuilder
{
public:
    static std::unique_ptr<ParagraphBuilder> make(const ParagraphStyle& style, sk_sp<FontCollection> fontCollection);

    /// The paragraph style of the paragraphs built from now on (the text and its styles stay).
    void setParagraphStyle(const ParagraphStyle& style) { paragraphStyle = style; }

    void pushStyle(const TextStyle& style);
    /// Removes the style pushed last (nothing when only the paragraph's own is left).
    void pop();
    const TextStyle& peekStyle() const;
    /// Appends null-terminated UTF-8 text in the current style.
    void addText(const char* text);
    void addText(const char* text, size_t length);
    /// A paragraph of the text so far. The builder keeps its text, so it may build again.
    std::unique_ptr<Paragraph> Build();
    /// The UTF-8 text added so far.
    const std::string& getText() const { return text; }

private:
    ParagraphBuilder(const ParagraphStyle& style, sk_sp<FontCollection> collection);

    struct Block
    {
        size_t begin, end; ///< bytes
        TextStyle style;
    };
    ParagraphStyle paragraphStyle;
    sk_sp<FontCollection> collection;
    std::vector<TextStyle> styleStack;
    std::vector<Block> blocks;
    std::string text;
    friend class ParagraphImpl;
};

} // namespace skia::textlayout
