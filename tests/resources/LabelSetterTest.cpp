// The drawing generator's label setter on its own: right-to-left order of a mixed Arabic label,
// Latin letters without ligatures, a character only the second font has, and a text no font has;
// labels fitted into narrow places never below the language's readable size; and the shipped
// translations file's labels all at that size or larger.
#include "resources/drawing/DrawingGeneratorText.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
LabelLanguage language(const std::string& tag, std::vector<FontFile> fonts)
{
    LabelLanguage l;
    l.tag = tag;
    l.fonts = std::move(fonts);
    return l;
}

const FontFile labelFont{HALDEN_DEJAVU_CONDENSED_BOLD, 0, 0.0f};
const FontFile cjkFont{HALDEN_CJK_FONT, 0, 0.0f};

/// Whether `part`'s outline, moved right by `dx`, is a piece of `whole`'s (same points in order).
bool containsShifted(const PathData& whole, const PathData& part, float dx)
{
    for (std::size_t start = 0; start + part.xy.size() <= whole.xy.size(); start += 2)
    {
        bool same = true;
        for (std::size_t i = 0; i < part.xy.size() && same; i += 2)
            same = std::abs(whole.xy[start + i] - (part.xy[i] + dx)) < 0.01f
                   && std::abs(whole.xy[start + i + 1] - part.xy[i + 1]) < 0.01f;
        if (same)
            return true;
    }
    return false;
}

/// The height of the path's tallest contour: the size of its tallest letter (an accent, a dot and a
/// counter are contours of their own and smaller).
float tallestContour(const std::vector<float>& xy, const std::vector<int>& verbs)
{
    static const std::map<int, std::size_t> points{{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 0}};
    float tallest = 0.0f, top = 0.0f, bottom = 0.0f;
    std::size_t at = 0;
    bool open = false;
    for (const int verb : verbs)
    {
        if (verb == 0 && open)
            tallest = std::max(tallest, bottom - top);
        for (std::size_t k = 0; k < points.at(verb); ++k, at += 2)
        {
            const float y = xy.at(at + 1);
            if (verb == 0)
                top = bottom = y, open = true;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return open ? std::max(tallest, bottom - top) : 0.0f;
}

float tallestContour(const PathData& p) { return tallestContour(p.xy, p.verbs); }

/// The gzip file at `path`, read.
std::string gunzipFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string packed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    z_stream z{};
    if (packed.empty() || inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    std::string out;
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK)
    {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof(buffer);
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof(buffer) - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

/// Every label entry (an object with "label" and a path) below `node`, with the language it is in.
void collectLabels(const nlohmann::json& node, const std::string& tag,
                   std::vector<std::pair<std::string, const nlohmann::json*>>& out)
{
    if (node.is_object())
    {
        if (node.contains("label") && node.contains("sk_pts"))
            out.emplace_back(tag, &node);
        for (const auto& [key, value] : node.items())
            collectLabels(value,
                          tag.empty() && key.size() <= 7 && key.find_first_of("0123456789") == std::string::npos ? key
                                                                                                                 : tag,
                          out);
    }
    else if (node.is_array())
        for (const auto& value : node)
            collectLabels(value, tag, out);
}

int contours(const PathData& p)
{
    int n = 0;
    for (int v : p.verbs)
        n += v == 0 ? 1 : 0;
    return n;
}
} // namespace

// "33.3 دورة" read right to left: the number first, so it stands at the right end, as it is set
// alone; the Arabic word to its left.
TEST(LabelSetter, ANumberInAnArabicLabelStandsAtItsRightEnd)
{
    const TextSetter setter(language("ar", {labelFont}));
    const std::string label = "33.3 \xd8\xaf\xd9\x88\xd8\xb1\xd8\xa9";
    const TextOutline whole = setter.placeCentredY(label, 9.0f, 0.0f, 10.0f);
    const TextOutline number = setter.placeCentredY("33.3", 9.0f, 0.0f, 10.0f);
    const float dx = setter.advance(label, 9.0f) - setter.advance("33.3", 9.0f);
    ASSERT_GT(dx, 5.0f);
    EXPECT_TRUE(containsShifted(whole.path, number.path, dx)) << "the number at the right end";
    EXPECT_FALSE(containsShifted(whole.path, number.path, 0.0f)) << "not at the left";
}

// Latin labels keep every letter ("ff" is no ligature), and a translation replaces the text.
TEST(LabelSetter, LatinWithoutLigaturesAndTranslatedTexts)
{
    LabelLanguage french = language("fr", {labelFont, cjkFont});
    french.texts = {{"INPUT", "ENTR\xc3\x89"
                              "E"}};
    const TextSetter setter(french);
    EXPECT_EQ(contours(setter.placeCentredY("Off", 9.0f, 0.0f, 10.0f).path), 4); // O has two
    EXPECT_EQ(setter.translate("INPUT"), "ENTR\xc3\x89"
                                         "E");
    EXPECT_EQ(setter.translate("OUTPUT"), "OUTPUT");
    EXPECT_GT(setter.advance("INPUT", 9.0f), TextSetter(labelFont.path).advance("INPUT", 9.0f));
}

// A character the first font lacks comes from the next; one that no font has is an error, not a
// label drawn with a hole.
TEST(LabelSetter, FallsBackFontByFontAndRefusesWhatNoFontHas)
{
    const TextSetter latinFirst(language("ja", {labelFont, cjkFont}));
    EXPECT_GT(latinFirst.advance("\xe5\x85\xa5\xe5\x8a\x9b", 9.0f), 12.0f); // 入力
    const TextSetter latinOnly(language("ja", {labelFont}));
    EXPECT_THROW(latinOnly.advance("\xe5\x85\xa5\xe5\x8a\x9b", 9.0f), std::runtime_error);
}

// Accented capitals and a cedilla stay inside the band, however tight it is, and keep the clearance
// from its edges where it has room for that.
TEST(LabelSetter, AccentsStayInsideTheBand)
{
    const TextSetter setter(language("pt", {labelFont}));
    for (const float height : {7.0f, 9.0f, 12.0f, 16.0f})
    {
        const Box band{0.0f, 2.0f, 60.0f, height};
        const TextOutline out = setter.fit("LIBERA\xc3\x87\xc3\x83O", 9.0f, band);
        const float room = height >= 12.0f ? textClearance - 0.02f : 0.0f;
        EXPECT_GE(out.ink.y, band.y + room) << height;
        EXPECT_LE(out.ink.y + out.ink.h, band.y + band.h - room) << height;
        EXPECT_GT(out.ink.h, 0.6f * std::max(height - 2.0f * textClearance, 4.0f)) << height;
    }
}

// A label too long for its place at the language's readable size goes on two lines at that size or
// larger, or is refused (the language needs a shorter text there); one that fits is set as fit sets
// it. Never smaller than the floor: "RELÂCHEMENT" in the French release slider's place was drawn
// with capitals 5 px tall beside 6.6 px ones.
TEST(LabelSetter, NarrowPlacesKeepTheReadableSize)
{
    LabelLanguage french = language("fr", {labelFont});
    french.texts = {{"RELEASE", "REL\xc3\x82"
                                "CHEMENT"},
                    {"DIGITAL REF", "R\xc3\x89"
                                    "F. NUM\xc3\x89RIQUE"}};
    const TextSetter setter(french);
    const float wideWord = setter.advance("NUM\xc3\x89RIQUE", setter.floorSize()) + 6.0f;
    ASSERT_GT(setter.advance("DIGITAL REF", setter.floorSize()), wideWord);
    struct Case
    {
        const char* text;
        Box band;
        int lines; ///< 1, 2, or 0 for refused
    } const cases[] = {
        {"ATTACK", {0.0f, 0.0f, 60.0f, 12.0f}, 1},
        // The circumflex over the capitals, and the clearance above and below.
        {"RELEASE", {0.0f, 0.0f, 80.0f, 16.0f}, 1},
        {"RELEASE", {0.0f, 0.0f, 40.0f, 16.0f}, 0}, // one word, too long at the floor
        // Room for "NUMÉRIQUE" at the floor, not for the whole text.
        {"DIGITAL REF", {0.0f, 0.0f, wideWord, 24.0f}, 2},
        {"DIGITAL REF", {0.0f, 0.0f, wideWord, 9.0f}, 0}, // no room for a second line
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.band.w) + " x " + std::to_string(c.band.h));
        const auto out = setter.fitReadable(c.text, 9.0f, c.band);
        const float floorLetters = tallestContour(setter.placeCentredY(c.text, setter.floorSize(), 0.0f, 10.0f).path);
        const float fullLetters = tallestContour(setter.placeCentredY(c.text, 9.0f, 0.0f, 10.0f).path);
        ASSERT_EQ(out.has_value(), c.lines != 0);
        if (!out)
            continue;
        EXPECT_GE(tallestContour(out->path), floorLetters - 0.05f);
        EXPECT_LE(tallestContour(out->path), fullLetters + 0.05f);
        EXPECT_GE(out->ink.x, c.band.x);
        EXPECT_LE(out->ink.x + out->ink.w, c.band.x + c.band.w);
        EXPECT_GE(out->ink.y, c.band.y - 0.05f);
        EXPECT_LE(out->ink.y + out->ink.h, c.band.y + c.band.h + 0.05f);
        EXPECT_EQ(out->ink.h > 1.6f * floorLetters, c.lines == 2) << "lines";
    }
}

// Every label the shipped translations file draws, in every language, has letters as tall as its
// text set at the language's readable size, or taller.
TEST(LabelSetter, EveryShippedLabelReadsAtOneHundredPercent)
{
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HALDEN_SUPPORT_TREE))
        if (entry.path().filename().string().find("_i18n.gz") != std::string::npos)
            file = entry.path();
    ASSERT_FALSE(file.empty()) << "no translations file below " << HALDEN_SUPPORT_TREE;
    const nlohmann::json shipped = nlohmann::json::parse(gunzipFile(file));
    std::ifstream tableIn(HALDEN_TRANSLATIONS_TABLE, std::ios::binary);
    const nlohmann::json table = nlohmann::json::parse(tableIn);

    std::vector<std::pair<std::string, const nlohmann::json*>> labels;
    for (const auto& [key, value] : shipped.items())
        if (key != "texts")
            collectLabels(value, "", labels);
    std::map<std::string, std::unique_ptr<TextSetter>> setters;
    std::set<std::string> tags;
    for (const auto& [tag, entry] : labels)
    {
        ASSERT_TRUE(table.contains(tag)) << tag;
        tags.insert(tag);
        if (setters.count(tag) == 0)
        {
            const bool cjk = tag == "ja" || tag == "ko" || tag == "zh-Hans" || tag == "zh-Hant";
            LabelLanguage l = language(tag, cjk ? std::vector<FontFile>{{HALDEN_CJK_FONT, 0, 0.035f}, labelFont}
                                                : std::vector<FontFile>{labelFont, {HALDEN_CJK_FONT, 0, 0.035f}});
            l.texts = table.at(tag).get<std::map<std::string, std::string>>();
            setters[tag] = std::make_unique<TextSetter>(l);
        }
        const TextSetter& setter = *setters.at(tag);
        const std::string english = entry->at("label").get<std::string>();
        std::vector<float> xy;
        for (const auto& point : entry->at("sk_pts"))
        {
            xy.push_back(point.at(0).get<float>());
            xy.push_back(point.at(1).get<float>());
        }
        const float drawn = tallestContour(xy, entry->at("sk_verbs").get<std::vector<int>>());
        // On one line or two, the same letters: the tallest of them at the floor.
        const std::string text = setter.translate(english);
        const float least = tallestContour(setter.placeCentredY(english, setter.floorSize(), 0.0f, 10.0f).path);
        EXPECT_GE(drawn, least - 0.1f) << tag << ": \"" << text << "\" (for \"" << english << "\")";
    }
    EXPECT_EQ(tags.size(), 9u) << "every language but English";
}
