/*
 * Shapes one line of UTF-8 text in stages. Free functions cut the text into lists of runs, each
 * stored as a value and the byte offset where it ends. SkShaperRuns::shape walks the font, level
 * and script lists side by side and gives every overlap to HarfBuzz, and visualOrder then arranges
 * the shaped runs from left to right. The Make functions wrap the lists in iterators, and
 * SkShaper::shape drains iterators back into lists before shaping, so it also accepts iterators
 * written elsewhere. HarfBuzz buffers belong to one thread each and are renewed through a shared
 * generation counter.
 */
#include "platform/skia/text/SkShaper.h"

#include "platform/skia/text/SkShaperRuns.h"
#include "platform/skia/text/SkUTF.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <locale>

namespace SkShaperRuns
{

namespace
{
hb_unicode_funcs_t* unicode() { return hb_unicode_funcs_get_default(); }

/// A run list as an iterator over itself.
template <typename Base, typename T>
class ListIterator : public Base
{
public:
    explicit ListIterator(std::vector<Run<T>> list) : runs(std::move(list)) {}
    void consume() override { ++index; }
    // `index` is one past the current run, so 0 means that nothing has been consumed yet and the
    // end is 0.
    size_t endOfCurrentRun() const override { return index > 0 ? runs[index - 1].end : 0; }
    bool atEnd() const override { return index >= runs.size(); }

protected:
    // Before the first consume this gives the first run's value. The list must not be empty, which
    // is why the derived classes test for that before calling.
    const T& current() const { return runs[index > 0 ? index - 1 : 0].value; }
    std::vector<Run<T>> runs;
    size_t index = 0;
};

class BiDiIterator final : public ListIterator<SkShaper::BiDiRunIterator, uint8_t>
{
public:
    using ListIterator::ListIterator;
    uint8_t currentLevel() const override { return runs.empty() ? 0 : current(); }
};

class ScriptIterator final : public ListIterator<SkShaper::ScriptRunIterator, SkFourByteTag>
{
public:
    using ListIterator::ListIterator;
    SkFourByteTag currentScript() const override { return runs.empty() ? 0 : current(); }
};

class FontIterator final : public ListIterator<SkShaper::FontRunIterator, SkFont>
{
public:
    // Keeps its own copy of the requested font, because currentFont returns a reference and needs
    // something to refer to when the text gave no runs.
    FontIterator(std::vector<Run<SkFont>> list, const SkFont& requested)
        : ListIterator(std::move(list)),
          font(requested)
    {
    }
    const SkFont& currentFont() const override { return runs.empty() ? font : current(); }

private:
    SkFont font;
};

// A single run over the whole text. Unlike the list iterators it still yields one run, ending at
// 0, when the text is empty. The pointer from currentLanguage lives as long as the iterator.
class LanguageIterator final : public SkShaper::LanguageRunIterator
{
public:
    LanguageIterator(size_t length, std::string lang) : end(length), language(std::move(lang)) {}
    void consume() override { consumed = true; }
    size_t endOfCurrentRun() const override { return consumed ? end : 0; }
    bool atEnd() const override { return consumed; }
    const char* currentLanguage() const override { return language.c_str(); }

private:
    size_t end;
    std::string language;
    bool consumed = false;
};

// Extends the last run or starts a new one. A run's start isn't stored: it is the end of the run
// before, so calls must come in text order without gaps. The caller decides `same` because fonts
// are compared by typeface and other values directly.
template <typename T>
void appendRun(std::vector<Run<T>>& runs, size_t end, const T& value, bool same)
{
    if (!runs.empty() && same)
        runs.back().end = end;
    else
        runs.push_back({end, value});
}

/// Characters that stay in the font of the run they follow: controls, spaces, marks and joiners.
bool followsNeighbour(SkUnichar c)
{
    // The zero width joiner, for instance, is a FORMAT character, so a joined emoji sequence isn't
    // split between fonts, which would keep HarfBuzz from forming its ligature.
    const auto category = hb_unicode_general_category(unicode(), hb_codepoint_t(c));
    return category == HB_UNICODE_GENERAL_CATEGORY_CONTROL || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT
           || category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK
           || category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK
           || category == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR || (c >= 0xFE00 && c <= 0xFE0F);
}

/// The shaper's reusable HarfBuzz buffer, one per thread; PurgeCaches makes every thread drop its own.
std::atomic<uint32_t> cacheGeneration{0};

struct BufferCache
{
    hb_buffer_t* buffer = nullptr;
    uint32_t generation = 0;
    ~BufferCache() { hb_buffer_destroy(buffer); }
    hb_buffer_t* get()
    {
        // Relaxed order is enough: the counter publishes no other data, and each buffer is touched
        // by its own thread only. A thread notices a purge at its next call here, so an idle
        // thread holds its buffer until then or until it exits.
        const uint32_t g = cacheGeneration.load(std::memory_order_relaxed);
        if (buffer != nullptr && generation != g)
        {
            hb_buffer_destroy(buffer);
            buffer = nullptr;
        }
        if (buffer == nullptr)
        {
            buffer = hb_buffer_create();
            generation = g;
        }
        // Clearing also resets direction, script and language, so these must be set again for each
        // run. The allocated memory is kept, which is the gain of reusing the buffer.
        hb_buffer_clear_contents(buffer);
        return buffer;
    }
};
} // namespace

// Resolves levels per code point, then merges equal neighbours into runs ending at byte offsets.
// For a one-byte Latin letter followed by a two-byte Hebrew letter, with direction taken from the
// text, the levels are 0 and 1 and the runs end at 1 and 3. On failure it returns false with `out`
// empty.
bool bidiRuns(const char* utf8, size_t length, uint8_t bidiLevel, std::vector<Run<uint8_t>>& out,
              uint8_t* paragraphLevel)
{
    out.clear();
    // Set before the early return so that an empty text also has a level: 0xFF gives 1, 0xFE gives
    // 0, and other values give their parity, such as 1 for 3.
    if (paragraphLevel != nullptr)
        *paragraphLevel = bidiLevel == 0xFF || (bidiLevel != 0xFE && (bidiLevel & 1) != 0) ? 1 : 0;
    if (length == 0)
        return true;
    const SkUTF::Decoded text = SkUTF::DecodeUTF8(utf8, length);
    const auto n = FriBidiStrIndex(text.codePoints.size());
    std::vector<FriBidiChar> chars(text.codePoints.begin(), text.codePoints.end());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_WLTR;
    if (bidiLevel == 0xFF)
        direction = FRIBIDI_PAR_WRTL;
    else if (bidiLevel != 0xFE)
        direction = (bidiLevel & 1) != 0 ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // The first strong character of the whole text decides a direction taken from the text.
    if (direction == FRIBIDI_PAR_WLTR || direction == FRIBIDI_PAR_WRTL)
    {
        // ON means that no strong character was found, and then the weak direction becomes the
        // firm one of the same side. After this step `direction` is plainly left to right or right
        // to left.
        const FriBidiParType found = fribidi_get_par_direction(types.data(), n);
        direction = found != FRIBIDI_PAR_ON ? found : direction == FRIBIDI_PAR_WRTL ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    }
    // FriBidi resolves one paragraph at a time (given several, it misplaces the later ones' runs):
    // each piece up to and including a paragraph separator is resolved on its own, in that direction.
    for (FriBidiStrIndex start = 0; start < n;)
    {
        FriBidiStrIndex end = start;
        while (end < n && types[size_t(end)] != FRIBIDI_TYPE_BS)
            ++end;
        // The separator belongs to the paragraph it ends. Stepping over it also guarantees
        // progress when a paragraph holds nothing else.
        if (end < n)
            ++end;
        // FriBidi writes the resolved direction back through this pointer, so each paragraph gets
        // a copy and `direction` stays the same for all of them. A result of 0 means failure.
        FriBidiParType own = direction;
        if (fribidi_get_par_embedding_levels_ex(types.data() + start, brackets.data() + start, end - start, &own,
                                                levels.data() + start)
            == 0)
            return false;
        start = end;
    }
    if (paragraphLevel != nullptr)
        *paragraphLevel = FRIBIDI_IS_RTL(direction) ? 1 : 0;
    // offsets[k + 1] is the byte just past code point k, which turns code point indices into byte
    // ends.
    for (size_t k = 0; k < chars.size(); ++k)
        appendRun(out, text.offsets[k + 1], uint8_t(levels[k]), !out.empty() && out.back().value == levels[k]);
    return true;
}

// Stops at the first match. Right to left covers both the Hebrew-like and the Arabic letter types;
// digits count for neither side.
bool holdsStrong(const char* utf8, size_t length, bool rightToLeft)
{
    for (size_t i = 0; i < length;)
    {
        const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(SkUTF::NextUTF8(utf8, length, i)));
        if (rightToLeft ? (type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL) : type == FRIBIDI_TYPE_LTR)
            return true;
    }
    return false;
}

// Two passes over the code points. In "(a я" the bracket has no script before it and takes Latin
// from the letter after it, and the space takes Latin from the letter before it, so the runs are
// Latin up to byte 3 and Cyrillic up to byte 5.
std::vector<Run<SkFourByteTag>> scriptRuns(const char* utf8, size_t length, SkFourByteTag defaultScript)
{
    const SkUTF::Decoded text = SkUTF::DecodeUTF8(utf8, length);
    const size_t n = text.codePoints.size();
    std::vector<SkFourByteTag> scripts(n, defaultScript);
    // Real scripts first; Common and Inherited take the script before them, or after them at the start.
    SkFourByteTag last = 0;
    for (size_t k = 0; k < n; ++k)
    {
        const hb_script_t s = hb_unicode_script(unicode(), hb_codepoint_t(text.codePoints[k]));
        const bool joins = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
        if (!joins)
            last = SkFourByteTag(s);
        // While no real script has been seen `last` is 0, and that 0 marks the position for the
        // backward pass.
        scripts[k] = joins ? last : SkFourByteTag(s);
    }
    // Walking backwards carries the first real script over the marked positions at the start. If
    // the text has no real script, `next` is still the default and fills them all.
    SkFourByteTag next = defaultScript;
    for (size_t k = n; k-- > 0;)
    {
        if (scripts[k] == 0)
            scripts[k] = next;
        else
            next = scripts[k];
    }
    std::vector<Run<SkFourByteTag>> runs;
    for (size_t k = 0; k < n; ++k)
        appendRun(runs, text.offsets[k + 1], scripts[k], !runs.empty() && runs.back().value == scripts[k]);
    return runs;
}

// Chooses a font per character in a fixed order: the requested font, the fallback used last, then
// the manager. If none has the character it stays in the requested font and shapes to the missing
// glyph. Run ends are offsets into the whole text, even when `begin` isn't 0.
std::vector<Run<SkFont>> fontRuns(const char* utf8, size_t begin, size_t end, const SkFont& font,
                                  const SkFontMgr* fallback, const char* requestName, SkFontStyle requestStyle,
                                  const char* language)
{
    std::vector<Run<SkFont>> runs;
    SkTypeface* requested = font.getTypefaceOrDefault();
    SkFont lastFallback;
    bool haveFallback = false;
    const char* languages[] = {language};
    for (size_t i = begin; i < end;)
    {
        const SkUnichar c = SkUTF::NextUTF8(utf8, end, i);
        const SkFont* chosen = &font;
        if (followsNeighbour(c) && !runs.empty())
        {
            // Joins the previous run without checking that its font has the character. At the
            // start there is no run to join, so such a character goes through the normal choice
            // below.
            runs.back().end = i;
            continue;
        }
        if (requested->unicharToGlyph(c) == 0)
        {
            // Trying the last fallback first saves a manager lookup per character and keeps a
            // stretch of foreign text in one typeface where possible.
            if (haveFallback && lastFallback.getTypefaceOrDefault()->unicharToGlyph(c) != 0)
                chosen = &lastFallback;
            else if (fallback != nullptr)
            {
                sk_sp<SkTypeface> tf = fallback->matchFamilyStyleCharacter(
                    requestName, requestStyle, languages, language != nullptr && language[0] != '\0' ? 1 : 0, c);
                if (tf != nullptr)
                {
                    // Copying the requested font keeps its size and other settings; only the
                    // typeface differs. Earlier runs hold their own copies, so overwriting this
                    // one doesn't change them.
                    lastFallback = font;
                    lastFallback.setTypeface(std::move(tf));
                    haveFallback = true;
                    chosen = &lastFallback;
                }
            }
        }
        // Comparing typefaces is enough, since every font here is the requested one or a copy of
        // it with another typeface.
        const bool same = !runs.empty() && runs.back().value.getTypeface() == chosen->getTypeface();
        appendRun(runs, i, *chosen, same);
    }
    return runs;
}

// Shapes bytes [begin, end) and returns the runs in text order; reordering is left to the caller.
// The list ends must be offsets into the whole text. With fonts ending at 5 and 12, levels at 8
// and 12 and one script to 12, the pieces are 0 to 5, 5 to 8 and 8 to 12.
std::vector<ShapedRun> shape(const char* utf8, size_t length, size_t begin, size_t end,
                             const std::vector<Run<SkFont>>& fonts, const std::vector<Run<uint8_t>>& levels,
                             const std::vector<Run<SkFourByteTag>>& scripts, const char* language,
                             const SkShaper::Feature* features, size_t featureCount)
{
    static thread_local BufferCache cache;
    std::vector<ShapedRun> out;
    std::vector<hb_feature_t> hbFeatures;
    // HarfBuzz takes 32-bit offsets, so larger ones are clamped. The largest value is its mark for
    // the end of the text, so a feature given a huge end applies through to the end.
    for (size_t k = 0; features != nullptr && k < featureCount; ++k)
        hbFeatures.push_back({hb_tag_t(features[k].tag), features[k].value,
                              unsigned(std::min<size_t>(features[k].start, 0xFFFFFFFFu)),
                              unsigned(std::min<size_t>(features[k].end, 0xFFFFFFFFu))});
    const hb_language_t lang = hb_language_from_string(language != nullptr ? language : "", -1);
    size_t fi = 0, li = 0, si = 0;
    for (size_t pos = begin; pos < end;)
    {
        // The three cursors only move forward, since `pos` only grows. Each stops at the run that
        // contains `pos`, or past the list when that list is too short.
        while (fi < fonts.size() && fonts[fi].end <= pos)
            ++fi;
        while (li < levels.size() && levels[li].end <= pos)
            ++li;
        while (si < scripts.size() && scripts[si].end <= pos)
            ++si;
        size_t next = end;
        if (fi < fonts.size())
            next = std::min(next, fonts[fi].end);
        if (li < levels.size())
            next = std::min(next, levels[li].end);
        if (si < scripts.size())
            next = std::min(next, scripts[si].end);
        if (next <= pos)
            next = end;

        ShapedRun run;
        // Past the end of a list the last font carries on, the level is 0 and the script is left
        // open.
        run.font = fi < fonts.size() ? fonts[fi].value : (fonts.empty() ? SkFont() : fonts.back().value);
        run.level = li < levels.size() ? levels[li].value : 0;
        run.begin = pos;
        run.end = next;
        const SkFourByteTag script = si < scripts.size() ? scripts[si].value : 0;

        hb_buffer_t* buffer = cache.get();
        // HarfBuzz gets the whole text with the piece marked inside it. It thus sees the
        // neighbouring characters, which Arabic joining needs at a piece's edges, and its clusters
        // are byte offsets into the whole text.
        hb_buffer_add_utf8(buffer, utf8, int(length), unsigned(pos), int(next - pos));
        hb_buffer_set_direction(buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (script != 0 && script != SkSetFourByteTag('Z', 'y', 'y', 'y'))
            hb_buffer_set_script(buffer, hb_script_t(script));
        hb_buffer_set_language(buffer, lang);
        // Fills in only the properties still unset, such as a script skipped above, which it takes
        // from the characters in the buffer.
        hb_buffer_guess_segment_properties(buffer);
        SkTypeface* tf = run.font.getTypefaceOrDefault();
        hb_shape(tf->hbFont(), buffer, hbFeatures.data(), unsigned(hbFeatures.size()));

        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* glyphPos = hb_buffer_get_glyph_positions(buffer, &count);
        // Converts font units to the font's size: at size 16 with 1000 units per em, an advance of
        // 500 becomes 8.
        const float scale = run.font.getSize() / float(tf->getUnitsPerEm());
        // The pen starts at 0 in every run, so positions are relative to the run's own start.
        // HarfBuzz returns right-to-left glyphs already in left-to-right order, so the pen moves
        // right for both directions.
        float pen = 0;
        run.glyphs.reserve(count);
        for (unsigned g = 0; g < count; ++g)
        {
            // Glyph ids are 16 bits wide here, so a larger one becomes 0, the missing glyph,
            // instead of wrapping round to an unrelated glyph.
            run.glyphs.push_back(info[g].codepoint <= 0xFFFF ? SkGlyphID(info[g].codepoint) : 0);
            // HarfBuzz's y axis points up and the drawing layer's points down, hence the changed
            // sign.
            const SkPoint offset{float(glyphPos[g].x_offset) * scale, -float(glyphPos[g].y_offset) * scale};
            run.offsets.push_back(offset);
            run.positions.push_back({pen + offset.fX, offset.fY});
            run.clusters.push_back(info[g].cluster);
            const float advance = float(glyphPos[g].x_advance) * scale;
            run.advances.push_back(advance);
            pen += advance;
        }
        run.advance = pen;
        out.push_back(std::move(run));
        pos = next;
    }
    return out;
}

// Returns, for each place from left to right, the index of the run to put there. From the highest
// level down to the lowest odd one, every stretch at or above that level is reversed. Levels 1, 2,
// 2 start as 0, 1, 2, become 0, 2, 1 at level 2 and 1, 2, 0 at level 1.
std::vector<size_t> visualOrder(const std::vector<uint8_t>& levels)
{
    std::vector<size_t> order(levels.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    if (levels.empty())
        return order;
    // With no odd level `lowestOdd` stays 0xFF, the loop below doesn't run, and text order is
    // kept.
    uint8_t highest = 0, lowestOdd = 0xFF;
    for (uint8_t l : levels)
    {
        highest = std::max(highest, l);
        if ((l & 1) != 0)
            lowestOdd = std::min(lowestOdd, l);
    }
    for (int level = highest; level >= int(lowestOdd) && level > 0; --level)
        for (size_t k = 0; k < order.size();)
        {
            // Levels are looked up through `order`, since earlier rounds have already moved runs.
            if (levels[order[k]] < level)
            {
                ++k;
                continue;
            }
            size_t j = k;
            while (j < order.size() && levels[order[j]] >= level)
                ++j;
            std::reverse(order.begin() + long(k), order.begin() + long(j));
            k = j;
        }
    return order;
}

// Reads the global C++ locale at the time of the call; its name is "C" until the program installs
// another.
std::string stdLanguage() { return std::locale().name(); }

} // namespace SkShaperRuns

using namespace SkShaperRuns;

std::unique_ptr<SkShaper> SkShaper::Make(sk_sp<SkFontMgr> fontMgr)
{
    // The constructor is private, so std::make_unique can't be used here.
    return std::unique_ptr<SkShaper>(new SkShaper(fontMgr != nullptr ? std::move(fontMgr) : SkFontMgr::RefDefault()));
}

// Frees nothing itself: each thread replaces its buffer the next time it shapes, so this may be
// called from any thread.
void SkShaper::PurgeCaches() { cacheGeneration.fetch_add(1, std::memory_order_relaxed); }

std::unique_ptr<SkShaper::BiDiRunIterator> SkShaper::MakeBiDiRunIterator(const char* utf8, size_t utf8Bytes,
                                                                         uint8_t bidiLevel)
{
    std::vector<Run<uint8_t>> runs;
    if (utf8 == nullptr && utf8Bytes > 0)
        return nullptr;
    if (!bidiRuns(utf8, utf8Bytes, bidiLevel, runs))
        return nullptr;
    return std::make_unique<BiDiIterator>(std::move(runs));
}

std::unique_ptr<SkShaper::ScriptRunIterator> SkShaper::MakeScriptRunIterator(const char* utf8, size_t utf8Bytes,
                                                                             SkFourByteTag script)
{
    if (utf8 == nullptr && utf8Bytes > 0)
        return nullptr;
    return std::make_unique<ScriptIterator>(scriptRuns(utf8, utf8Bytes, script));
}

std::unique_ptr<SkShaper::LanguageRunIterator> SkShaper::MakeStdLanguageRunIterator(const char*, size_t utf8Bytes)
{
    return std::make_unique<LanguageIterator>(utf8Bytes, stdLanguage());
}

std::unique_ptr<SkShaper::FontRunIterator>
SkShaper::MakeFontMgrRunIterator(const char* utf8, size_t utf8Bytes, const SkFont& font, sk_sp<SkFontMgr> fallback,
                                 const char* requestName, SkFontStyle requestStyle, const LanguageRunIterator* language)
{
    if (utf8 == nullptr && utf8Bytes > 0)
        return nullptr;
    // The language is read once, from the iterator's current run, and serves every fallback lookup
    // in the text.
    return std::make_unique<FontIterator>(fontRuns(utf8, 0, utf8Bytes, font, fallback.get(), requestName, requestStyle,
                                                   language != nullptr ? language->currentLanguage() : nullptr),
                                          font);
}

namespace
{
// Consumes before reading, because an iterator starts in front of its first run. The iterator is
// used up afterwards, so a second pass over it gives an empty list.
template <typename T, typename It, typename Get>
std::vector<Run<T>> collect(It& it, Get get)
{
    std::vector<Run<T>> runs;
    while (!it.atEnd())
    {
        it.consume();
        runs.push_back({it.endOfCurrentRun(), get(it)});
    }
    return runs;
}
} // namespace

// Calls the handler in a fixed order: beginLine, runInfo for every run, commitRunInfo, then
// runBuffer and commitRunBuffer per run, and commitLine. An empty text still gets beginLine,
// commitRunInfo and commitLine.
void SkShaper::shape(const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi,
                     ScriptRunIterator& script, LanguageRunIterator& language, const Feature* features,
                     size_t featuresSize, SkScalar, RunHandler* handler) const
{
    if (handler == nullptr)
        return;
    const auto fonts = collect<SkFont>(font, [](FontRunIterator& i) { return i.currentFont(); });
    const auto levels = collect<uint8_t>(bidi, [](BiDiRunIterator& i) { return i.currentLevel(); });
    const auto scripts = collect<SkFourByteTag>(script, [](ScriptRunIterator& i) { return i.currentScript(); });
    std::string lang;
    // Only the first language run is taken, and it applies to the whole text.
    if (!language.atEnd())
        language.consume();
    lang = language.currentLanguage() != nullptr ? language.currentLanguage() : "";

    std::vector<ShapedRun> runs = (utf8 != nullptr && utf8Bytes > 0)
                                      ? SkShaperRuns::shape(utf8, utf8Bytes, 0, utf8Bytes, fonts, levels, scripts,
                                                            lang.c_str(), features, featuresSize)
                                      : std::vector<ShapedRun>{};
    std::vector<uint8_t> runLevels;
    for (const ShapedRun& r : runs)
        runLevels.push_back(r.level);
    // Only whole runs move here; the glyphs inside each are already in visual order.
    const std::vector<size_t> order = visualOrder(runLevels);

    handler->beginLine();
    std::vector<RunHandler::RunInfo> infos;
    // Reserving up front keeps the elements in place while runInfo receives references to them.
    // Each info also refers to the font inside `runs`, so `runs` must stay unchanged until the
    // last callback.
    infos.reserve(runs.size());
    for (size_t k : order)
    {
        const ShapedRun& r = runs[k];
        infos.push_back({r.font, r.level, {r.advance, 0}, r.glyphs.size(), {r.begin, r.end - r.begin}});
        handler->runInfo(infos.back());
    }
    handler->commitRunInfo();
    for (size_t v = 0; v < order.size(); ++v)
    {
        // `infos` is already in visual order and takes v, while `runs` is in text order and is
        // reached through `order`.
        const ShapedRun& r = runs[order[v]];
        const RunHandler::Buffer buffer = handler->runBuffer(infos[v]);
        for (size_t g = 0; g < r.glyphs.size(); ++g)
        {
            if (buffer.glyphs != nullptr)
                buffer.glyphs[g] = r.glyphs[g];
            // Stored positions include the glyph offset, so it is taken out when the handler
            // receives offsets separately. With the pen at 10 and an offset of 2, the handler gets
            // 12 alone, or 10 and 2, with `point` added to the position in both cases.
            if (buffer.positions != nullptr)
                buffer.positions[g] =
                    buffer.point + (buffer.offsets != nullptr ? r.positions[g] - r.offsets[g] : r.positions[g]);
            if (buffer.offsets != nullptr)
                buffer.offsets[g] = r.offsets[g];
            if (buffer.clusters != nullptr)
                buffer.clusters[g] = r.clusters[g];
        }
        handler->commitRunBuffer(infos[v]);
    }
    handler->commitLine();
}
