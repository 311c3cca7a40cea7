/*
 * Turns styled UTF-8 text into positioned lines of glyphs, draws them and answers hit-test, range
 * and word queries. A builder gathers text and style blocks, and the paragraph takes its own copy
 * of them. The first layout or word query decodes and shapes the whole text. Each layout then
 * breaks the code points into lines from the stored advances, so a new width needs no new shaping
 * of the text. Alignment is a last step that can be redone alone. Blocks and runs are in bytes,
 * while lines, glyph records and query results are in code points, with cpOfByte leading from one
 * to the other.
 */
#include "platform/skia/paragraph/Paragraph.h"

#include "platform/skia/text/SkShaperRuns.h"
#include "platform/skia/text/SkUTF.h"

#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <wordbreak.h>

namespace skia::textlayout
{

namespace
{
// Sets up libunibreak's line and word tables before their first use. The function-local static
// runs the lambda once per process, and a second thread arriving meanwhile waits for it to finish.
void initBreaking()
{
    static const bool done = [] {
        init_linebreak();
        init_wordbreak();
        return true;
    }();
    (void)done;
}

bool isHardBreak(SkUnichar c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Spaces that take no width at the end of a line. U+2007, the figure space, is left out because it
// does not allow a break, and U+00A0 is not listed either, so both keep their width there.
bool isWhitespace(SkUnichar c)
{
    return c == ' ' || c == '\t' || isHardBreak(c) || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007);
}

// Packs a feature name into a tag. A short name is padded with spaces, so "ab" gives 0x61622020,
// and characters after the fourth are dropped.
SkFourByteTag featureTag(const SkString& name)
{
    const char* s = name.c_str();
    char t[4] = {' ', ' ', ' ', ' '};
    for (size_t k = 0; k < 4 && k < name.size(); ++k)
        t[k] = s[k];
    return SkSetFourByteTag(t[0], t[1], t[2], t[3]);
}
} // namespace

// ---- TypefaceFontProvider

size_t TypefaceFontProvider::registerTypeface(sk_sp<SkTypeface> typeface, const SkString& alias)
{
    // A null typeface is refused before a family is made, so a family's list has at least one
    // entry and matchFamilyStyle can take its front.
    if (typeface == nullptr)
        return 0;
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto& [name, list] : families)
        if (name == alias)
        {
            // The result is the number of typefaces now under this alias, not the number of
            // families.
            list.push_back(std::move(typeface));
            return list.size();
        }
    families.push_back({alias, {std::move(typeface)}});
    return 1;
}

size_t TypefaceFontProvider::registerTypeface(sk_sp<SkTypeface> typeface)
{
    if (typeface == nullptr)
        return 0;
    // The mutex is not taken here: the overload called below locks it, and a std::mutex must not
    // be locked twice by one thread.
    std::string name;
    typeface->getFamilyName(&name);
    return registerTypeface(std::move(typeface), SkString(name));
}

// The style is ignored: the first typeface registered under the exact family name is the answer.
// Null for a null or unknown name, which lets matchTypeface go on to its next source.
sk_sp<SkTypeface> TypefaceFontProvider::matchFamilyStyle(const char familyName[], const SkFontStyle&) const
{
    if (familyName == nullptr)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [name, list] : families)
        if (name.equals(familyName))
            return list.front();
    return nullptr;
}

// This provider offers no typeface by character, so fallback for missing glyphs has to come from
// another manager.
sk_sp<SkTypeface> TypefaceFontProvider::matchFamilyStyleCharacter(const char[], const SkFontStyle&, const char*[], int,
                                                                  SkUnichar) const
{
    return nullptr;
}

// Returns copies taken under the lock, in order of first registration, so the caller can walk them
// while other threads register.
std::vector<SkString> TypefaceFontProvider::familyNames() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<SkString> names;
    for (const auto& f : families)
        names.push_back(f.first);
    return names;
}

// ---- FontCollection

void FontCollection::setAssetFontManager(sk_sp<SkFontMgr> mgr)
{
    const std::lock_guard<std::mutex> lock(mutex);
    assetManager = std::move(mgr);
}
void FontCollection::setDefaultFontManager(sk_sp<SkFontMgr> mgr)
{
    const std::lock_guard<std::mutex> lock(mutex);
    defaultManager = std::move(mgr);
}
sk_sp<SkFontMgr> FontCollection::getAssetFontManager() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return assetManager;
}
sk_sp<SkFontMgr> FontCollection::getDefaultFontManager() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return defaultManager;
}

// Asks the asset manager first, then the default manager, and ends with the built-in default
// typeface.
sk_sp<SkTypeface> FontCollection::matchTypeface(const SkString& family, SkFontStyle style) const
{
    // The getters lock only while they copy the pointers. The mutex is thus free during the
    // lookups, and the copies keep both managers alive if another thread replaces them meanwhile.
    const sk_sp<SkFontMgr> asset = getAssetFontManager(), fallbackMgr = getDefaultFontManager();
    if (asset != nullptr)
        if (sk_sp<SkTypeface> tf = asset->matchFamilyStyle(family.c_str(), style))
            return tf;
    if (fallbackMgr != nullptr)
        if (sk_sp<SkTypeface> tf = fallbackMgr->matchFamilyStyle(family.c_str(), style))
            return tf;
    return SkTypeface::MakeDefault();
}

// ---- the laid-out paragraph

class ParagraphImpl
{
public:
    struct Glyph
    {
        size_t cp; ///< code point the glyph's cluster starts at
        float x;   ///< left of its advance, from the line's left
        float advance;
    };
    struct Piece
    {
        sk_sp<SkTextBlob> blob; ///< positions from the line's left and baseline
        SkColor colour = 0;
        float ascent = 0, descent = 0; ///< the run font's (ascent positive)
        std::vector<Glyph> glyphs;     ///< in visual order
    };
    struct Line
    {
        size_t begin = 0, end = 0; ///< code points, the hard break included
        float width = 0;           ///< without trailing spaces
        float lead = 0;            ///< room of trailing spaces placed left of the text (right to left)
        float top = 0, height = 0, baseline = 0;
        float offset = 0; ///< alignment shift
        std::vector<Piece> pieces;
    };

    // Copies text, blocks and style out of the builder, so later changes to the builder do not
    // reach this paragraph. The alignment is kept apart from the style because updateTextAlign
    // changes it alone.
    ParagraphImpl(const ParagraphBuilder& b)
        : style(b.paragraphStyle),
          collection(b.collection),
          text(b.text),
          blocks(b.blocks)
    {
        align = style.getTextAlign();
    }

    // Breaks the text for this width, stacks the lines downwards from 0 and then aligns them.
    // Empty text gives no lines and a height of 0.
    void layout(float width)
    {
        shapeOnce();
        maxWidth = width;
        lines.clear();
        if (cps.empty())
        {
            height = 0;
            longest = 0;
            return;
        }
        // An ellipsis without a line limit means one line cut to the width; other styles wrap.
        if (style.ellipsized() && style.unlimited_lines())
            layoutEllipsized(width);
        else
            layoutWrapped(width);
        float y = 0;
        longest = 0;
        for (Line& line : lines)
        {
            line.top = y;
            y += line.height;
            longest = std::max(longest, line.width);
        }
        height = y;
        // Has to follow the loop above, since an unbounded width is aligned against the longest
        // line.
        placeLines();
    }

    // Sets each line's offset from scratch, so it can be called again after a change of alignment
    // without shifts adding up. With a width of 200 and a line of 150, right gives 50 and centre
    // 25.
    void placeLines()
    {
        // An infinite width has no right edge to align to, so the longest line takes its place.
        const float w = std::isfinite(maxWidth) ? maxWidth : longest;
        TextAlign resolved = align;
        // Start and end depend on the base direction, which shaping has found by now. Justified
        // text is placed as start, without stretching spaces.
        if (align == TextAlign::kStart || align == TextAlign::kJustify)
            resolved = rightToLeft ? TextAlign::kRight : TextAlign::kLeft;
        else if (align == TextAlign::kEnd)
            resolved = rightToLeft ? TextAlign::kLeft : TextAlign::kRight;
        for (Line& line : lines)
        {
            switch (resolved)
            {
            case TextAlign::kRight:
                line.offset = w - line.width;
                break;
            case TextAlign::kCenter:
                line.offset = (w - line.width) / 2;
                break;
            default:
                line.offset = 0;
                break;
            }
            // Moves trailing spaces at the left out of the aligned area. With a lead of 5 in a
            // left-aligned line the offset is -5, and the text, whose first glyph is at x = 5,
            // lands on 0.
            line.offset -= line.lead;
        }
    }

    // Gives one box per piece that has a glyph starting in [start, end), counted in code points.
    // The box runs from the leftmost to the rightmost matching glyph: glyphs at 0 and 10 with
    // advances 10 and 12 give 0 to 22. Its height comes from the piece's own font, so boxes in a
    // line of mixed sizes differ.
    std::vector<TextBox> rectsForRange(size_t start, size_t end) const
    {
        std::vector<TextBox> boxes;
        for (const Line& line : lines)
            for (const Piece& piece : line.pieces)
            {
                float left = 0, right = 0;
                bool any = false;
                for (const Glyph& g : piece.glyphs)
                    if (g.cp >= start && g.cp < end)
                    {
                        left = any ? std::min(left, g.x) : g.x;
                        right = any ? std::max(right, g.x + g.advance) : g.x + g.advance;
                        any = true;
                    }
                if (any)
                    boxes.push_back({{line.offset + left, line.top + line.baseline - piece.ascent, line.offset + right,
                                      line.top + line.baseline + piece.descent},
                                     TextDirection::kLtr});
            }
        return boxes;
    }

    // Finds the code point for a point in paragraph coordinates. A y above the text picks the
    // first line and one below it the last; with no lines the result is 0.
    PositionWithAffinity positionAt(float x, float y) const
    {
        if (lines.empty())
            return {0, kDownstream};
        const Line* line = &lines.back();
        for (const Line& l : lines)
            if (y < l.top + l.height)
            {
                line = &l;
                break;
            }
        std::vector<Glyph> glyphs;
        for (const Piece& piece : line->pieces)
            for (const Glyph& g : piece.glyphs)
                glyphs.push_back({g.cp, g.x + line->offset, g.advance});
        // Pieces were stored in line coordinates, and the search needs left-to-right order. The
        // stable sort keeps glyphs at the same x, such as marks without an advance, in their
        // stored order.
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; });
        // A line holding just a hard break, or nothing, has no glyph records, so its own start is
        // the answer.
        if (glyphs.empty())
            return {int32_t(line->begin), kDownstream};
        for (const Glyph& g : glyphs)
            if (x < g.x + g.advance / 2)
                return {int32_t(g.cp), kDownstream};
        // Beyond the middle of the last glyph: after it.
        size_t after = glyphs.back().cp + 1;
        // Steps over code points inside the same cluster: if the last glyph is a ligature of code
        // points 4 and 5, the position is 6, not 5.
        while (after < line->end && after < cps.size() && clusterStart.size() > after && !clusterStart[after])
            ++after;
        return {int32_t(after), kUpstream};
    }

    // Returns the word-break segment around a code point, which may be a run of spaces as well as
    // a word. An offset at or past the end gives the empty range {n, n}. It shapes on demand, so
    // it works before any layout.
    SkRange<size_t> wordBoundary(size_t offset)
    {
        shapeOnce();
        const size_t n = cps.size();
        if (offset >= n)
            return {n, n};
        // Word breaks are found on the first query and kept, as the text does not change.
        if (wordBreaks.size() != n)
        {
            initBreaking();
            std::vector<utf32_t> chars(cps.begin(), cps.end());
            wordBreaks.assign(n, WORDBREAK_NOBREAK);
            set_wordbreaks_utf32(chars.data(), n, "", wordBreaks.data());
        }
        size_t start = offset, end = offset + 1;
        // Entry k tells whether a break follows code point k, so the walk left looks at start - 1.
        // In "ab cd" breaks follow 1, 2 and 4, and offset 3 gives {3, 5}.
        while (start > 0 && wordBreaks[start - 1] != WORDBREAK_BREAK)
            --start;
        while (end < n && wordBreaks[end - 1] != WORDBREAK_BREAK)
            ++end;
        return {start, end};
    }

    ParagraphStyle style;
    sk_sp<FontCollection> collection;
    std::string text;
    std::vector<ParagraphBuilder::Block> blocks;
    TextAlign align;
    float maxWidth = 0, height = 0, longest = 0, intrinsic = 0;
    bool rightToLeft = false; ///< the base direction, known once shaped
    std::vector<Line> lines;

private:
    // One shaped stretch of text and the index of its style block, from which addLine takes the
    // colour.
    struct Run
    {
        SkShaperRuns::ShapedRun shaped;
        size_t block;
    };

    // Decodes, shapes and measures the text on the first call and returns at once afterwards.
    // Everything it fills depends on text and style, not on the layout width.
    void shapeOnce()
    {
        if (shaped)
            return;
        shaped = true;
        const SkUTF::Decoded decoded = SkUTF::DecodeUTF8(text.data(), text.size());
        cps = decoded.codePoints;
        offsets = decoded.offsets;
        cpOfByte.assign(text.size() + 1, 0);
        // Gives each byte of a code point that code point's index. The extra entry after the last
        // byte maps the end of the text to cps.size(), so a run's end can be looked up like its
        // start. For "é!" the table is 0, 0, 1, 2.
        for (size_t k = 0; k < cps.size(); ++k)
            for (size_t b = offsets[k]; b < offsets[k + 1]; ++b)
                cpOfByte[b] = k;
        cpOfByte[text.size()] = cps.size();
        advances.assign(cps.size(), 0);
        clusterStart.assign(cps.size(), false);
        if (cps.empty())
            return;

        std::vector<SkShaperRuns::Run<uint8_t>> levels;
        // A direction set in the style fixes the base level at 1 or 0. Without one, 0xFE is passed
        // instead, and the level used comes back in paragraphLevel.
        const uint8_t requested = !style.hasTextDirection()                         ? 0xFE
                                  : style.getTextDirection() == TextDirection::kRtl ? 1
                                                                                    : 0;
        uint8_t paragraphLevel = 0;
        // If the bidi analysis fails, the whole text becomes one left-to-right run, so shaping
        // still has levels covering it.
        if (!SkShaperRuns::bidiRuns(text.data(), text.size(), requested, levels, &paragraphLevel))
            levels = {{text.size(), 0}}, paragraphLevel = 0;
        rightToLeft = paragraphLevel == 1;
        const auto scripts = SkShaperRuns::scriptRuns(text.data(), text.size(), SkSetFourByteTag('Z', 'y', 'y', 'y'));
        const std::string language = SkShaperRuns::stdLanguage();
        const sk_sp<SkFontMgr> fallback = collection != nullptr ? collection->getDefaultFontManager() : nullptr;
        for (size_t bi = 0; bi < blocks.size(); ++bi)
        {
            const auto& block = blocks[bi];
            if (block.begin >= block.end)
                continue;
            const TextStyle& ts = block.style;
            const SkString family =
                ts.getFontFamilies().empty() ? SkString("sans-serif") : ts.getFontFamilies().front();
            sk_sp<SkTypeface> tf = collection != nullptr ? collection->matchTypeface(family, ts.getFontStyle())
                                                         : SkTypeface::MakeDefault();
            SkFont font(tf, ts.getFontSize());
            font.setEdging(SkFont::Edging::kAntiAlias);
            font.setSubpixel(true);
            font.setHinting(SkFontHinting::kNone);
            // A null fallback manager is how font fallback is switched off for these runs.
            const auto fonts = SkShaperRuns::fontRuns(
                text.data(), block.begin, block.end, font,
                collection != nullptr && collection->fontFallbackEnabled() ? fallback.get() : nullptr, family.c_str(),
                ts.getFontStyle(), language.c_str());
            std::vector<SkShaper::Feature> features;
            // Features are limited to the block's bytes, as neighbouring blocks may set others.
            for (const auto& [name, value] : ts.getFontFeatures())
                features.push_back({featureTag(name), uint32_t(value), block.begin, block.end});
            auto shapedRuns = SkShaperRuns::shape(text.data(), text.size(), block.begin, block.end, fonts, levels,
                                                  scripts, language.c_str(), features.data(), features.size());
            for (auto& r : shapedRuns)
            {
                for (size_t g = 0; g < r.glyphs.size(); ++g)
                {
                    // Glyph clusters are byte offsets. An offset clamped to the end of the text
                    // maps to cps.size(), and the check below drops it.
                    const size_t cp = cpOfByte[std::min<size_t>(r.clusters[g], text.size())];
                    if (cp < cps.size())
                    {
                        clusterStart[cp] = true;
                        // Hard breaks get no width. Several glyphs of one cluster add up on its
                        // first code point, and the cluster's other code points keep an advance of
                        // 0.
                        if (!isHardBreak(cps[cp]))
                            advances[cp] += r.advances[g];
                    }
                }
                runs.push_back({std::move(r), bi});
            }
        }
        // Running sums make the width of any range one subtraction. Advances 5, 3, 4 give 0, 5, 8,
        // 12, so code points 1 to 2 measure 12 - 5 = 7.
        prefix.assign(cps.size() + 1, 0);
        for (size_t k = 0; k < cps.size(); ++k)
            prefix[k + 1] = prefix[k] + advances[k];
        intrinsic = 0;
        initBreaking();
        std::vector<utf32_t> chars(cps.begin(), cps.end());
        lineBreaks.assign(cps.size(), LINEBREAK_NOBREAK);
        set_linebreaks_utf32(chars.data(), chars.size(), "", lineBreaks.data());
    }

    /// Width of code points [a, b) without trailing whitespace.
    float trimmedWidth(size_t a, size_t b) const
    {
        while (b > a && isWhitespace(cps[b - 1]))
            --b;
        return prefix[b] - prefix[a];
    }

    // Fills lines greedily: each takes code points until the next one would pass the width or a
    // hard break ends it. Each line takes at least one code point, so the loop ends even for a
    // width of 0.
    void layoutWrapped(float width)
    {
        const size_t n = cps.size();
        size_t start = 0;
        while (start < n)
        {
            size_t end = n, lastBreak = 0;
            bool haveBreak = false;
            for (size_t i = start; i < n; ++i)
            {
                // The width leaves out trailing whitespace, so spaces may hang past the edge
                // without starting a new line.
                if (i > start && trimmedWidth(start, i + 1) > width)
                {
                    if (haveBreak)
                        end = lastBreak;
                    else
                    {
                        end = i; // a word wider than the line breaks inside, at a cluster boundary
                        // Splitting inside a cluster would separate code points that share glyphs.
                        // The walk back stops at start + 1 to keep the line from being empty.
                        while (end > start + 1 && !clusterStart[end])
                            --end;
                    }
                    break;
                }
                // At the last code point end is already n, so no break is needed there.
                if (lineBreaks[i] == LINEBREAK_MUSTBREAK && i + 1 < n)
                {
                    end = i + 1;
                    break;
                }
                if (lineBreaks[i] == LINEBREAK_ALLOWBREAK)
                    lastBreak = i + 1, haveBreak = true;
            }
            addLine(start, end, std::nullopt);
            start = end;
        }
        // A text ending in a hard break has an empty last line.
        if (n > 0 && isHardBreak(cps[n - 1]))
            addLine(n, n, std::nullopt);
    }

    // Keeps one line, dropping clusters from the end until the rest and the ellipsis fit. With
    // advances 10, 10, 10, an ellipsis of 8 and a width of 25, the sums are 38, 28 and 18, so one
    // code point stays.
    void layoutEllipsized(float width)
    {
        const size_t n = cps.size();
        if (trimmedWidth(0, n) <= width)
        {
            addLine(0, n, std::nullopt);
            return;
        }
        size_t cut = n;
        for (;;)
        {
            // The style of the last code point kept shapes the ellipsis.
            const size_t styleCp = cut > 0 ? cut - 1 : 0;
            const float ellipsisWidth = measureEllipsis(blockOf(styleCp));
            // At a cut of 0 the ellipsis stands alone, even when it is wider than the line.
            if (cut == 0 || prefix[cut] + ellipsisWidth <= width)
                break;
            --cut;
            while (cut > 0 && !clusterStart[cut])
                --cut;
        }
        // Picks the block the same way as the loop, so the ellipsis drawn is the one that was
        // measured.
        addLine(0, cut, blockOf(cut > 0 ? cut - 1 : 0));
    }

    // Finds the style block holding a code point, by its byte offset. A position at the end of the
    // text lies in no block and gets the last one.
    size_t blockOf(size_t cp) const
    {
        const size_t byte = cp < offsets.size() ? offsets[cp] : text.size();
        for (size_t k = 0; k < blocks.size(); ++k)
            if (byte >= blocks[k].begin && byte < blocks[k].end)
                return k;
        return blocks.empty() ? 0 : blocks.size() - 1;
    }

    // Uses the font of the first run shaped for the block. A block without runs gets a font with
    // no typeface, in the block's size, or 14 when there are no blocks.
    SkFont fontOfBlock(size_t bi) const
    {
        for (const Run& r : runs)
            if (r.block == bi)
                return r.shaped.font;
        return SkFont(nullptr, blocks.empty() ? 14 : blocks[bi].style.getFontSize());
    }

    // Shapes the ellipsis string as a text of its own, in the block's font and as one
    // left-to-right run. Byte offsets in the result refer to the ellipsis, not to the paragraph.
    std::vector<SkShaperRuns::ShapedRun> shapeEllipsis(size_t bi) const
    {
        const SkString& e = style.getEllipsis();
        const SkFont font = fontOfBlock(bi);
        const sk_sp<SkFontMgr> fallback = collection != nullptr ? collection->getDefaultFontManager() : nullptr;
        const SkString family = blocks.empty() || blocks[bi].style.getFontFamilies().empty()
                                    ? SkString("sans-serif")
                                    : blocks[bi].style.getFontFamilies().front();
        const std::string language = SkShaperRuns::stdLanguage();
        const auto fonts = SkShaperRuns::fontRuns(e.c_str(), 0, e.size(), font, fallback.get(), family.c_str(),
                                                  SkFontStyle(), language.c_str());
        const std::vector<SkShaperRuns::Run<uint8_t>> levels{{e.size(), 0}};
        const auto scripts = SkShaperRuns::scriptRuns(e.c_str(), e.size(), SkSetFourByteTag('Z', 'y', 'y', 'y'));
        return SkShaperRuns::shape(e.c_str(), e.size(), 0, e.size(), fonts, levels, scripts, language.c_str(), nullptr,
                                   0);
    }

    float measureEllipsis(size_t bi) const
    {
        float w = 0;
        for (const auto& r : shapeEllipsis(bi))
            w += r.advance;
        return w;
    }

    // Builds one drawable piece from chosen glyphs of a run. glyphIndices and glyphCps run in
    // parallel and must have the same length.
    static Piece makePiece(const SkShaperRuns::ShapedRun& run, const std::vector<size_t>& glyphIndices,
                           const std::vector<size_t>& glyphCps, float x, SkColor colour)
    {
        Piece piece;
        piece.colour = colour;
        SkFontMetrics m;
        run.font.getMetrics(&m);
        // Skia's ascent is negative upwards; the sign is turned so that ascents can be compared
        // and added as heights.
        piece.ascent = -m.fAscent;
        piece.descent = m.fDescent;
        SkTextBlobBuilder builder;
        const auto& buffer = builder.allocRunPos(run.font, int(glyphIndices.size()));
        float pen = x;
        for (size_t k = 0; k < glyphIndices.size(); ++k)
        {
            const size_t g = glyphIndices[k];
            buffer.glyphs[k] = run.glyphs[g];
            // A glyph's offset moves its drawing but not the pen, so hit testing and ranges work
            // on plain advances. From x = 10, advances 6 and 7 put the pens at 10 and 16.
            buffer.points()[k] = {pen + run.offsets[g].fX, run.offsets[g].fY};
            piece.glyphs.push_back({glyphCps[k], pen, run.advances[g]});
            pen += run.advances[g];
        }
        piece.blob = builder.make();
        return piece;
    }

    // Builds the line for code points [a, b) and appends it; layout sets its top and placeLines
    // its offset. With an ellipsisBlock the ellipsis is added in that block's font and colour.
    void addLine(size_t a, size_t b, std::optional<size_t> ellipsisBlock)
    {
        Line line;
        line.begin = a;
        line.end = b;
        line.width = trimmedWidth(a, b);
        // Pieces: every run's glyphs whose code point lies in the line, runs in visual order.
        std::vector<size_t> runIndices;
        std::vector<uint8_t> levels;
        for (size_t r = 0; r < runs.size(); ++r)
        {
            const size_t ra = cpOfByte[runs[r].shaped.begin], rb = cpOfByte[runs[r].shaped.end];
            // A run crossing a line break overlaps both lines and is taken for each. The glyph
            // filter below then picks the part belonging to this line.
            if (ra < b && rb > a)
                runIndices.push_back(r), levels.push_back(runs[r].shaped.level);
        }
        const std::vector<size_t> order = SkShaperRuns::visualOrder(levels);
        // In a right-to-left line the ellipsis, ending it, stands at its left.
        const bool ellipsisFirst = ellipsisBlock.has_value() && rightToLeft;
        // Leaves room at the left for an ellipsis standing there, so the text pieces start after
        // it.
        float x = ellipsisFirst ? measureEllipsis(*ellipsisBlock) : 0, ascent = 0, descentLeading = 0, leading = 0;
        size_t visibleEnd = b;
        while (visibleEnd > a && isWhitespace(cps[visibleEnd - 1]))
            --visibleEnd;
        std::optional<float> textLeft;
        auto measureFont = [&](const SkFont& font) {
            SkFontMetrics m;
            font.getMetrics(&m);
            ascent = std::max(ascent, -m.fAscent);
            descentLeading = std::max(descentLeading, m.fDescent + m.fLeading);
            leading = std::max(leading, m.fLeading);
        };
        for (size_t v : order)
        {
            const Run& run = runs[runIndices[v]];
            std::vector<size_t> indices, glyphCps;
            for (size_t g = 0; g < run.shaped.glyphs.size(); ++g)
            {
                const size_t cp = cpOfByte[std::min<size_t>(run.shaped.clusters[g], text.size())];
                if (cp >= a && cp < b && !isHardBreak(cps[cp]))
                    indices.push_back(g), glyphCps.push_back(cp);
            }
            // Measured before the empty check, so a run that adds just its hard break to this line
            // still counts towards the height.
            measureFont(run.shaped.font);
            if (indices.empty())
                continue;
            Piece piece = makePiece(run.shaped, indices, glyphCps, x, blocks[run.block].style.getColor());
            for (const Glyph& g : piece.glyphs)
            {
                x = std::max(x, g.x + g.advance);
                // Tracks the left edge of the glyphs that are not trailing whitespace; whatever
                // lies before it becomes the lead.
                if (g.cp < visibleEnd)
                    textLeft = std::min(textLeft.value_or(g.x), g.x);
            }
            line.pieces.push_back(std::move(piece));
        }
        // Trailing spaces the bidi order put left of the text take no room where the line is aligned.
        if (!ellipsisBlock.has_value() && textLeft.has_value())
            line.lead = *textLeft;
        if (ellipsisBlock.has_value())
        {
            const float end = x;
            if (ellipsisFirst)
                x = 0;
            for (const auto& r : shapeEllipsis(*ellipsisBlock))
            {
                std::vector<size_t> indices, glyphCps;
                for (size_t g = 0; g < r.glyphs.size(); ++g)
                    indices.push_back(g), glyphCps.push_back(b);
                measureFont(r.font);
                Piece piece = makePiece(r, indices, glyphCps, x, blocks[*ellipsisBlock].style.getColor());
                x += r.advance;
                piece.glyphs.clear(); // the ellipsis stands for no code point of the text
                line.pieces.push_back(std::move(piece));
            }
            // Here the width takes in the ellipsis on either side. For a text of 50 and an
            // ellipsis of 8, x ends at 58 when it follows the text; when it comes first, the text
            // ends at 58 and x at 8.
            line.width = std::max(x, end);
        }
        // An empty line has no run to measure. It takes its height from the block of the code
        // point before it, such as the hard break that opened the line.
        if (order.empty() && !ellipsisBlock.has_value())
            measureFont(fontOfBlock(blockOf(a > 0 ? a - 1 : 0)));
        line.height = ascent + descentLeading;
        // Half the leading goes above the text and the rest below. Ascent 12, descent 3 and
        // leading 2 give a height of 17 with the baseline at 13.
        line.baseline = leading / 2 + ascent;
        lines.push_back(std::move(line));
    }

    bool shaped = false;
    std::vector<SkUnichar> cps;
    std::vector<size_t> offsets;
    std::vector<size_t> cpOfByte;
    std::vector<float> advances, prefix;
    std::vector<bool> clusterStart;
    std::vector<char> lineBreaks, wordBreaks;
    std::vector<Run> runs;
};

// ---- Paragraph

Paragraph::Paragraph(std::unique_ptr<ParagraphImpl> i) : impl(std::move(i)) {}
// Defined here because destroying the unique_ptr needs the complete ParagraphImpl.
Paragraph::~Paragraph() = default;

void Paragraph::layout(SkScalar width) { impl->layout(width); }
void Paragraph::paint(SkCanvas* canvas, SkScalar x, SkScalar y)
{
    // Each line's baseline is relative to its own top.
    if (canvas == nullptr)
        return;
    SkPaint p;
    p.setAntiAlias(true);
    // Draws the lines as the last layout left them; before a first layout there are none and
    // nothing is drawn.
    for (const auto& line : impl->lines)
        for (const auto& piece : line.pieces)
        {
            p.setColor(piece.colour);
            canvas->drawTextBlob(piece.blob, x + line.offset, y + line.top + line.baseline, p);
        }
}
void Paragraph::updateTextAlign(TextAlign align)
{
    impl->align = align;
    // Only the offsets change: line breaks do not depend on the alignment, so neither shaping nor
    // layout is repeated.
    impl->placeLines();
}
TextDirection Paragraph::getTextDirection() const
{
    // The base direction is found by shaping, so this reads left to right until a layout or word
    // query has run.
    return impl->rightToLeft ? TextDirection::kRtl : TextDirection::kLtr;
}
SkScalar Paragraph::getMaxWidth() const { return impl->maxWidth; }
SkScalar Paragraph::getHeight() const { return impl->height; }
SkScalar Paragraph::getLongestLine() const { return impl->longest; }
SkScalar Paragraph::getMaxIntrinsicWidth() const { return impl->longest; }
// The first line's top is 0, so its baseline is also the distance from the paragraph's top.
SkScalar Paragraph::getAlphabeticBaseline() const { return impl->lines.empty() ? 0 : impl->lines.front().baseline; }
size_t Paragraph::lineNumber() const { return impl->lines.size(); }
bool Paragraph::didExceedMaxLines() const { return false; }

std::vector<TextBox> Paragraph::getRectsForRange(unsigned start, unsigned end, RectHeightStyle, RectWidthStyle)
{
    return impl->rectsForRange(start, end);
}

PositionWithAffinity Paragraph::getGlyphPositionAtCoordinate(SkScalar x, SkScalar y) { return impl->positionAt(x, y); }

SkRange<size_t> Paragraph::getWordBoundary(unsigned offset) { return impl->wordBoundary(offset); }

// ---- ParagraphBuilder

ParagraphBuilder::ParagraphBuilder(const ParagraphStyle& style, sk_sp<FontCollection> fc)
    : paragraphStyle(style),
      collection(std::move(fc))
{
    // The paragraph's own text style is the bottom of the stack, in force for text added before
    // any pushStyle.
    styleStack.push_back(style.getTextStyle());
}

std::unique_ptr<ParagraphBuilder> ParagraphBuilder::make(const ParagraphStyle& style, sk_sp<FontCollection> fc)
{
    return std::unique_ptr<ParagraphBuilder>(new ParagraphBuilder(style, std::move(fc)));
}

void ParagraphBuilder::pushStyle(const TextStyle& style) { styleStack.push_back(style); }

void ParagraphBuilder::pop()
{
    // The bottom entry stays, so peekStyle and addText find a style even after more pops than
    // pushes.
    if (styleStack.size() > 1)
        styleStack.pop_back();
}

const TextStyle& ParagraphBuilder::peekStyle() const { return styleStack.back(); }

void ParagraphBuilder::addText(const char* t)
{
    if (t != nullptr)
        addText(t, std::strlen(t));
}

void ParagraphBuilder::addText(const char* t, size_t length)
{
    if (t == nullptr || length == 0)
        return;
    const size_t begin = text.size();
    text.append(t, length);
    // Each call makes a block of its own with a copy of the current style. Blocks follow one
    // another without gaps, and later pushes or pops do not affect text already added.
    blocks.push_back({begin, text.size(), styleStack.back()});
}

std::unique_ptr<Paragraph> ParagraphBuilder::Build()
{
    return std::unique_ptr<Paragraph>(new Paragraph(std::make_unique<ParagraphImpl>(*this)));
}

} // namespace skia::textlayout
