// The generated drawing description against the product tables: every key with its structure and
// counts, the first background entry, control entries inside their boxes, labels clear of every
// control's active area and every scale label's press zone in every language of the interface,
// label boxes from the origin, and the contrast of every text against the authored fills in both
// styles (the banner toolbar's glyphs against the strip under them). The shipped translations
// file: every language with every list, and the table of translations covering every drawn text.
#include "platform/skia/core/SkSurface.h"

#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetLanguageLists.h"
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/core/RivetWindowSize.h"
#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/RvDrawingShape.h"
#include "framework/graphics/language/RivetLanguage.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using nlohmann::json;

namespace
{

const json& document()
{
    static const json doc = juce::gunzipJson(BinaryData::RvDrawing_json_gz, size_t(BinaryData::RvDrawing_json_gzSize));
    return doc;
}

/// The translations file as the build ships it (where the install step copies it from).
const json& translations()
{
    static const json doc = [] {
        const std::string systemRoot = "/Library/Application Support/";
        std::ifstream in(std::filesystem::path(HALDEN_SUPPORT_TREE) / translationsPath().substr(systemRoot.size()),
                         std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return juce::gunzipJson(bytes.data(), bytes.size());
    }();
    return doc;
}

/// The tags of the interface's languages, English first.
std::vector<std::string> interfaceTags()
{
    std::vector<std::string> tags;
    for (int language : interfaceLanguages())
        tags.push_back(RivetLanguage::toLanguageTag(language));
    return tags;
}

/// The language-keyed lists of `tag` under `keys`: English from the description, the others from
/// the translations file.
const json& listOf(const std::string& tag, std::initializer_list<std::string_view> keys)
{
    return juce::rvLookup(juce::rvLookup(tag == "en" ? document() : translations(), keys), {tag});
}

/// The keys of every language-keyed list of the description: group labels, parameter labels,
/// choice labels and HUD labels.
std::vector<std::vector<std::string>> languageKeyedLists()
{
    std::vector<std::vector<std::string>> keys{{"clump-labels"}, {"clump-labels-adv"}};
    for (const auto& [index, byLanguage] : document().at("param-labels").items())
        keys.push_back({"param-labels", index});
    for (const auto& [index, choices] : document().at("param-string-translations").items())
        for (const auto& [choice, byLanguage] : choices.items())
            keys.push_back({"param-string-translations", index, choice});
    for (const auto& [index, states] : document().at("hud-controls").items())
        for (const auto& [state, byLanguage] : states.items())
            keys.push_back({"hud-controls", index, state});
    return keys;
}

const json& listAt(const std::string& tag, const std::vector<std::string>& keys)
{
    const json* at = &(tag == "en" ? document() : translations());
    for (const std::string& key : keys)
        at = &juce::rvLookup(*at, {key});
    return juce::rvLookup(*at, {tag});
}

struct Box
{
    double x, y, w, h;
};

Box boxOf(const json& entry)
{
    const json& b = entry.at("bounds");
    return {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
}

Box boxOf(const juce::Rectangle<float>& r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }

bool overlaps(const Box& a, const Box& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/// Every point of the entry's path and its box inside (0, 0, w, h).
void expectInside(const json& entry, double w, double h, const std::string& what)
{
    constexpr double tolerance = 0.5;
    const Box b = boxOf(entry);
    EXPECT_GE(b.x, -tolerance) << what;
    EXPECT_GE(b.y, -tolerance) << what;
    EXPECT_LE(b.x + b.w, w + tolerance) << what;
    EXPECT_LE(b.y + b.h, h + tolerance) << what;
    for (const json& p : entry.at("sk_pts"))
    {
        EXPECT_GE(p[0].get<double>(), -tolerance) << what;
        EXPECT_LE(p[0].get<double>(), w + tolerance) << what;
        EXPECT_GE(p[1].get<double>(), -tolerance) << what;
        EXPECT_LE(p[1].get<double>(), h + tolerance) << what;
    }
}

double channel(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(double r, double g, double b)
{
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

/// Contrast ratio of `text` (ARGB, alpha blended) over the opaque `fill`.
double contrast(std::uint32_t text, std::uint32_t fill)
{
    const double a = double(text >> 24) / 255.0;
    auto blend = [&](int shift) {
        return a * double((text >> shift) & 0xFF) + (1 - a) * double((fill >> shift) & 0xFF);
    };
    const double lt = luminance(blend(16), blend(8), blend(0));
    const double lf = luminance((fill >> 16) & 0xFF, (fill >> 8) & 0xFF, fill & 0xFF);
    return (std::max(lt, lf) + 0.05) / (std::min(lt, lf) + 0.05);
}

std::uint32_t fillOf(const json& entry, const char* style)
{
    const json& s = entry.contains(style) ? entry.at(style) : entry.at("default");
    return s.contains("fill") ? s.at("fill")[1].get<std::uint32_t>() : 0;
}

struct TextEntry
{
    std::string what;
    const json* entry;
    Box box; ///< in the editor's coordinates
};

/// Every text entry: group labels, parameter labels and scale numbers, with what they
/// are and where they lie in the editor.
std::vector<TextEntry> textEntries()
{
    std::vector<TextEntry> out;
    for (const char* key : {"clump-labels", "clump-labels-adv"})
        for (const json& e : document().at(key).at("en"))
            out.push_back({key, &e, boxOf(e)});
    const auto inEditor = [](const std::string& index, const json& e) {
        const auto& bounds = parameterDescriptions().at(std::stoul(index)).bounds;
        Box b = boxOf(e);
        b.x += bounds.getX();
        b.y += bounds.getY();
        return b;
    };
    for (const auto& [index, byLanguage] : document().at("param-labels").items())
        for (const json& e : byLanguage.at("en"))
            out.push_back({"param-labels " + index, &e, inEditor(index, e)});
    for (const auto& [index, list] : document().at("param-bgs").items())
        for (const json& e : list)
            if (e.at("label").get<std::string>().find(" scale ") != std::string::npos)
                out.push_back({"scale number " + index, &e, inEditor(index, e)});
    return out;
}

/// The first entry of the list under `key` with the label `label`.
const json& namedEntry(const char* key, const std::string& label)
{
    for (const json& e : document().at(key))
        if (e.at("label") == label)
            return e;
    static const json none = json::parse(R"({"sk_pts": [], "default": {}})");
    ADD_FAILURE() << "no entry " << label << " in " << key;
    return none;
}

/// The box of an entry's path points (the backgrounds' entries all have the canvas as bounds).
Box pointsBox(const json& entry)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const json& p : entry.at("sk_pts"))
    {
        x0 = std::min(x0, p[0].get<double>()), x1 = std::max(x1, p[0].get<double>());
        y0 = std::min(y0, p[1].get<double>()), y1 = std::max(y1, p[1].get<double>());
    }
    return x1 < x0 ? Box{0, 0, 0, 0} : Box{x0, y0, x1 - x0, y1 - y0};
}

bool inside(const Box& inner, const Box& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w
           && inner.y + inner.h <= outer.y + outer.h;
}

} // namespace

TEST(GeneratedDrawing, KeysStructureAndCounts)
{
    const json& doc = document();
    ASSERT_TRUE(doc.is_object());
    for (const char* key : {"bg", "bg-adv", "clump-labels", "clump-labels-adv", "param-labels", "param-bgs",
                            "param-string-translations", "hud-controls", "flags"})
        EXPECT_TRUE(doc.contains(key)) << key;
    EXPECT_EQ(doc.at("checksum").get<std::string>().size(), 32u);
    EXPECT_EQ(doc.at("clump-labels").at("en").size(), 5u);
    // The four group labels of the advanced pane and the three names on its bottom strip.
    EXPECT_EQ(doc.at("clump-labels-adv").at("en").size(), 7u);
    EXPECT_EQ(doc.at("flags"), json::parse(R"({"arm": []})"));

    const std::set<int> noLabel{0, 1, 2, 3, 4, 5, 16, 18, 21, 22, 23};
    ASSERT_EQ(doc.at("param-labels").size(), std::size_t(parameterCount));
    for (int p = 0; p < parameterCount; ++p)
        EXPECT_EQ(doc.at("param-labels").at(std::to_string(p)).at("en").size(), noLabel.count(p) ? 0u : 1u) << p;

    EXPECT_EQ(doc.at("param-bgs").size(), 23u);
    EXPECT_FALSE(doc.at("param-bgs").contains("18"));

    const auto& descriptions = parameterDescriptions();
    const json& choices = doc.at("param-string-translations");
    EXPECT_EQ(choices.size(), 7u);
    for (int p : {0, 9, 11, 14, 16, 18, 21})
    {
        const auto& labels = descriptions.at(size_t(p)).valueLabels;
        ASSERT_EQ(choices.at(std::to_string(p)).size(), labels.size()) << p;
        for (size_t c = 0; c < labels.size(); ++c)
        {
            const json& e = choices.at(std::to_string(p)).at(std::to_string(c)).at("en").at(0);
            // The bottom strip's buttons show their name (HQ) and the reset symbol instead of Off and On.
            const std::string drawn = p == 16 ? "HQ" : p == 21 ? "\xE2\x86\xBA" : labels[c];
            EXPECT_EQ(e.at("label"), drawn);
            const Box b = boxOf(e);
            EXPECT_EQ(b.x, 0.0);
            EXPECT_EQ(b.y, 0.0);
            EXPECT_LE(b.w, descriptions.at(size_t(p)).activeBounds.getWidth());
        }
    }

    const json& hud = doc.at("hud-controls").at("0");
    ASSERT_EQ(hud.size(), 2u);
    const auto& texts = hudControlSpec().buttons.at(0).valueTexts;
    for (size_t s = 0; s < 2; ++s)
    {
        const json& e = hud.at(std::to_string(s)).at("en").at(0);
        EXPECT_EQ(e.at("label"), texts[s].text);
        EXPECT_FALSE(e.contains("dark"));
        EXPECT_EQ(boxOf(e).x, 0.0);
        EXPECT_EQ(boxOf(e).y, 0.0);
    }
}

TEST(GeneratedDrawing, EveryEntryLabelledWithHundredthsAndNoConics)
{
    size_t entries = 0;
    std::function<void(const json&)> visit = [&](const json& value) {
        if (value.is_array())
        {
            for (const json& e : value)
            {
                ++entries;
                EXPECT_TRUE(e.contains("label") && e.at("label").is_string());
                for (const json& v : e.at("sk_verbs"))
                    EXPECT_NE(v.get<int>(), 3);
                for (const json& p : e.at("sk_pts"))
                    for (const json& c : p)
                        EXPECT_NEAR(c.get<double>() * 100.0, std::round(c.get<double>() * 100.0), 1e-6);
            }
        }
        else if (value.is_object())
            for (const json& member : value)
                visit(member);
    };
    json lists = document();
    lists.erase("checksum");
    visit(lists);
    EXPECT_GT(entries, 100u);
}

TEST(GeneratedDrawing, FirstBackgroundEntryAndCanvasBounds)
{
    const json& first = document().at("bg").at(0);
    EXPECT_EQ(first.at("sk_pts"), json::parse("[[0, 380], [395, 380], [395, 0], [0, 0], [0, 380]]"));
    EXPECT_EQ(first.at("sk_verbs"), json::parse("[0, 1, 1, 1, 1, 5]"));
    EXPECT_EQ(first.at("default").at("fill"), json::parse(R"(["f", 4294111986])"));
    EXPECT_EQ(first.at("dark").at("fill"), json::parse(R"(["f", 4279045389])"));
    for (const char* key : {"bg", "bg-adv"})
    {
        size_t shadows = 0;
        for (const json& e : document().at(key))
        {
            EXPECT_EQ(e.at("bounds"), json::parse("[0, 0, 793, 402]")) << key;
            EXPECT_TRUE(e.contains("label"));
            if (e.at("default").contains("shadow"))
            {
                ++shadows;
                EXPECT_FALSE(e.contains("dark"));
                EXPECT_EQ(e.at("default").at("fill"), json::parse(R"(["f", 0])"));
            }
        }
        EXPECT_EQ(shadows, 1u) << key;
    }
}

TEST(GeneratedDrawing, ControlEntriesInsideTheirBoxesAndLabelsClearOfControls)
{
    const auto& descriptions = parameterDescriptions();
    std::vector<Box> active;
    std::vector<std::string> names;
    for (const auto& d : descriptions)
    {
        active.push_back(boxOf(d.activeBounds.translated(d.bounds.getX(), d.bounds.getY())));
        names.push_back("control " + std::to_string(d.index));
    }
    // A press on a slider's scale label sets its value: the label's zone runs across the slider's
    // whole box, a pixel past the label on either side along the axis. A title or caption there
    // would move a value when pressed.
    for (const auto& d : descriptions)
        for (const auto& mark : d.scaleMarks)
        {
            const double from = mark.from - 1.0, length = mark.to - mark.from + 2.0;
            const juce::Rectangle<float>& b = d.bounds;
            active.push_back(d.isHorizontal ? Box{b.getX() + from, b.getY(), length, b.getHeight()}
                                            : Box{b.getX(), b.getY() + from, b.getWidth(), length});
            names.push_back("the zone of " + std::string(d.name) + "'s scale label "
                            + juce::String(mark.value).toStdString());
        }

    for (int p = 0; p < parameterCount; ++p)
    {
        const auto& d = descriptions.at(size_t(p));
        const std::string key = std::to_string(p);
        if (document().at("param-bgs").contains(key))
            for (const json& e : document().at("param-bgs").at(key))
                expectInside(e, d.bounds.getWidth(), d.bounds.getHeight(), "param-bgs " + key);
    }
    // The labels in every language of the interface.
    for (const std::string& tag : interfaceTags())
    {
        SCOPED_TRACE(tag);
        for (int p = 0; p < parameterCount; ++p)
        {
            const auto& d = descriptions.at(size_t(p));
            const std::string key = std::to_string(p);
            for (const json& e : listOf(tag, {"param-labels", key}))
            {
                expectInside(e, d.bounds.getWidth(), d.bounds.getHeight(), "param-labels " + key);
                Box b = boxOf(e);
                b.x += d.bounds.getX();
                b.y += d.bounds.getY();
                for (size_t q = 0; q < active.size(); ++q)
                    EXPECT_FALSE(overlaps(b, active[q])) << "label of " << p << " over " << names[q];
            }
        }
        for (const char* key : {"clump-labels", "clump-labels-adv"})
            for (const json& e : listOf(tag, {key}))
            {
                expectInside(e, 793, 402, key);
                for (size_t q = 0; q < active.size(); ++q)
                    EXPECT_FALSE(overlaps(boxOf(e), active[q])) << e.at("label") << " over " << names[q];
            }
        // Choice and HUD labels start at the origin and fit the box they are centred in.
        for (const auto& [index, choices] : document().at("param-string-translations").items())
            for (const auto& [choice, byLanguage] : choices.items())
                for (const json& e : listOf(tag, {"param-string-translations", index, choice}))
                {
                    const auto& d = descriptions.at(size_t(std::stoi(index)));
                    const Box b = boxOf(e);
                    EXPECT_EQ(b.x, 0.0) << e.at("label");
                    EXPECT_EQ(b.y, 0.0) << e.at("label");
                    expectInside(e, d.activeBounds.getWidth(), d.activeBounds.getHeight(), e.at("label"));
                }
        const auto& button = hudControlSpec().buttons.at(0).bounds;
        for (const char* state : {"0", "1"})
            for (const json& e : listOf(tag, {"hud-controls", "0", state}))
                expectInside(e, button.getWidth(), button.getHeight(), e.at("label"));
    }
}

// A vertical slider's value box (20 pixels high, centred on the track's end) rises above the track at
// the top of its travel and hangs below it at the bottom: its title, above or below the track, keeps a
// pixel clear of it in every language, whatever its script's letters reach beyond the capitals.
TEST(GeneratedDrawing, SliderTitlesClearOfTheValueBoxAtEitherEnd)
{
    for (const std::string& tag : interfaceTags())
    {
        SCOPED_TRACE(tag);
        for (const auto& d : parameterDescriptions())
        {
            if (d.controlType != 0 || d.isHorizontal)
                continue;
            const double boxTop = d.activeBounds.getY() - 10.0, boxBottom = d.activeBounds.getBottom() + 10.0;
            for (const json& e : listOf(tag, {"param-labels", std::to_string(d.index)}))
            {
                const Box b = boxOf(e);
                if (b.y < d.activeBounds.getY())
                    EXPECT_LE(b.y + b.h, boxTop - 0.95) << e.at("label") << " on the box at its top";
                else
                    EXPECT_GE(b.y, boxBottom + 0.95) << e.at("label") << " under the box at its bottom";
            }
        }
    }
}

// The advanced pane's bottom strip names its controls in every language: HQ's button shows "HQ",
// Reset Meters' button the reset arrow with "RESET METERS" after it, the pre-gain's name before its
// value and the post-gain's after it, each inside the strip, clear of the controls (and of the
// pixel and a half their focus rings take), of each other and of the window's edges (the strip's
// lower edge is the window's: no mark below a line's baseline may run into it), and set at a readable
// size (one line of capitals at least 6 pixels high, or two lines).
TEST(GeneratedDrawing, BottomStripNamesItsControlsInEveryLanguage)
{
    const auto& d = parameterDescriptions();
    const auto onCanvas = [&](int p, const juce::Rectangle<float>& r) {
        return r + d.at(size_t(p)).bounds.getPosition();
    };
    const Box strip{457, 380, 336, 22};
    for (const std::string& tag : interfaceTags())
    {
        SCOPED_TRACE(tag);
        for (const char* choice : {"0", "1"})
        {
            const json& hq = listOf(tag, {"param-string-translations", "16", choice});
            ASSERT_EQ(hq.size(), 1u);
            EXPECT_EQ(hq.at(0).at("label"), "HQ");
            const json& reset = listOf(tag, {"param-string-translations", "21", choice});
            ASSERT_EQ(reset.size(), 1u);
            EXPECT_EQ(reset.at(0).at("label"), "\xE2\x86\xBA");
        }
        std::map<std::string, Box> names;
        for (const json& e : listOf(tag, {"clump-labels-adv"}))
            names[e.at("label").get<std::string>()] = boxOf(e);
        ASSERT_EQ(names.count("RESET METERS") + names.count("PRE GAIN") + names.count("POST GAIN"), 3u);
        const Box reset = names["RESET METERS"], pre = names["PRE GAIN"], post = names["POST GAIN"];
        for (const Box& b : {reset, pre, post})
        {
            EXPECT_TRUE(inside(b, strip));
            EXPECT_GE(b.h, 6.0) << "too small to read";
            EXPECT_LE(b.x + b.w, 793.0 - 4.0) << "at the window's edge";
            EXPECT_GE(b.y, strip.y + 1.5) << "at the strip's upper edge";
            EXPECT_LE(b.y + b.h, strip.y + strip.h - 1.5) << "at the window's lower edge";
        }
        EXPECT_GE(reset.x, onCanvas(21, d.at(21).activeBounds).getRight() + 2.5);
        EXPECT_LE(reset.x + reset.w, pre.x - 4.0) << "the reset name runs into the pre-gain's";
        EXPECT_LE(pre.x + pre.w, onCanvas(22, d.at(22).activeBounds).getX() - 2.5);
        EXPECT_GE(post.x, onCanvas(23, d.at(23).activeBounds).getRight() + 2.5);
    }
}

// Every language the Language menu offers has every list of the description in the translations
// file, with one entry for each English one, in the same order.
TEST(ShippedTranslations, EveryInterfaceLanguageHasEveryLabel)
{
    ASSERT_TRUE(translations().is_object()) << "no translations file in " << HALDEN_SUPPORT_TREE;
    for (const auto& [key, value] : translations().items())
        EXPECT_TRUE(key == "clump-labels" || key == "clump-labels-adv" || key == "param-labels"
                    || key == "param-string-translations" || key == "hud-controls" || key == "texts")
            << key << ": the file holds the language-keyed lists and the interface's texts only";
    const auto lists = languageKeyedLists();
    ASSERT_GT(lists.size(), 40u);
    for (const std::string& tag : interfaceTags())
    {
        if (tag == "en")
            continue;
        SCOPED_TRACE(tag);
        EXPECT_FALSE(translations().at("clump-labels").contains("en")) << "English is the description's own";
        for (const auto& keys : lists)
        {
            const json& english = listAt("en", keys);
            const json& own = listAt(tag, keys);
            ASSERT_TRUE(own.is_array()) << testing::PrintToString(keys);
            ASSERT_EQ(own.size(), english.size()) << testing::PrintToString(keys);
            for (size_t i = 0; i < own.size(); ++i)
                EXPECT_EQ(own[i].at("label"), english[i].at("label")) << "the English text it translates";
        }
    }
}

// The table of translations gives every text the description draws, in every language of the
// interface, and nothing else; and a text set differently from the English one is drawn so.
TEST(ShippedTranslations, TheTableTranslatesEveryDrawnText)
{
    std::ifstream in(HALDEN_TRANSLATIONS_TABLE, std::ios::binary);
    const json table = json::parse(in);
    std::set<std::string> drawn;
    for (const auto& keys : languageKeyedLists())
        for (const json& e : listAt("en", keys))
            drawn.insert(e.at("label").get<std::string>());
    ASSERT_GT(drawn.size(), 20u);
    for (const std::string& tag : interfaceTags())
    {
        if (tag == "en")
            continue;
        SCOPED_TRACE(tag);
        ASSERT_TRUE(table.contains(tag));
        std::set<std::string> given;
        for (const auto& [english, text] : table.at(tag).items())
        {
            given.insert(english);
            EXPECT_FALSE(text.get<std::string>().empty()) << english;
        }
        for (const std::string& text : drawn)
            EXPECT_TRUE(given.count(text) == 1) << "no translation of \"" << text << "\"";
        for (const std::string& text : given)
            EXPECT_TRUE(drawn.count(text) == 1) << "\"" << text << "\" is not drawn";

        for (const auto& keys : languageKeyedLists())
        {
            const json& english = listAt("en", keys);
            const json& own = listAt(tag, keys);
            for (size_t i = 0; i < std::min(own.size(), english.size()); ++i)
            {
                const std::string text = english[i].at("label").get<std::string>();
                if (table.at(tag).value(text, text) != text)
                    EXPECT_NE(own[i].at("sk_pts"), english[i].at("sk_pts")) << text;
            }
        }
    }
    const std::vector<std::string> tags = interfaceTags();
    for (const auto& [tag, texts] : table.items())
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag << " is not a language of the interface";
}

TEST(GeneratedDrawing, TextContrastAgainstEveryAuthoredFill)
{
    // The advanced pane's bottom strip is dark in both themes: the texts on it are checked against
    // its fill and the fills of the controls on it, every other text against every other fill.
    const Box strip = pointsBox(namedEntry("bg-adv", "advanced bottom strip"));
    ASSERT_GT(strip.w, 0.0);
    const auto onStrip = [&](const Box& b) { return inside(b, strip); };
    const auto& descriptions = parameterDescriptions();

    for (const char* style : {"default", "dark"})
    {
        SCOPED_TRACE(style);
        // The opaque fills of the backgrounds and the controls. The main pane's bottom strip and the
        // task buttons' plates carry no text of the description, only the toolbar's and the task
        // column's near-white glyphs (white at alpha 0xF2 at the least), which need the contrast of
        // an icon, 3:1; the HUD's plate carries the HUD's own labels.
        std::set<std::uint32_t> fills, stripFills{fillOf(namedEntry("bg-adv", "advanced bottom strip"), style)};
        for (const char* key : {"bg", "bg-adv"})
            for (const json& e : document().at(key))
            {
                if (e.at("label") == "bottom strip" || e.at("label") == "pane button plate"
                    || e.at("label") == "options button plate")
                {
                    EXPECT_GE(contrast(0xF2FFFFFFu, fillOf(e, style)), 3.0) << e.at("label");
                    continue;
                }
                if (e.at("label") == "HUD plate")
                {
                    for (const auto& [button, states] : document().at("hud-controls").items())
                        for (const auto& [state, byLanguage] : states.items())
                            for (const json& text : byLanguage.at("en"))
                                EXPECT_GE(contrast(fillOf(text, style), fillOf(e, style)), 4.5)
                                    << "HUD " << button << " state " << state;
                    continue;
                }
                if (e.at("label") != "advanced bottom strip")
                    fills.insert(fillOf(e, style));
            }
        for (const auto& [index, list] : document().at("param-bgs").items())
        {
            const auto& bounds = descriptions.at(std::stoul(index)).bounds;
            for (const json& e : list)
                (onStrip(boxOf(bounds)) ? stripFills : fills).insert(fillOf(e, style));
        }
        for (auto* set : {&fills, &stripFills})
            std::erase_if(*set, [](std::uint32_t c) { return (c >> 24) != 0xFF; });
        ASSERT_GE(fills.size(), 4u);
        ASSERT_GE(stripFills.size(), 2u);

        for (const auto& [what, entry, box] : textEntries())
            for (std::uint32_t fill : onStrip(box) ? stripFills : fills)
                EXPECT_GE(contrast(fillOf(*entry, style), fill), 4.5)
                    << what << " " << entry->at("label") << " on " << std::hex << fill;
    }
}

namespace
{
/// One text of the artwork: what it is, its box on the canvas, and for a scale number its slider
/// and value.
struct ArtworkText
{
    std::string what;
    juce::Rectangle<float> box;
    int slider = -1;
    float value = 0.0f;
};

/// A slider's value box standing at `value`: 20 px high and the row's handle size wide, centred on
/// the track where the value puts it (a horizontal slider's turned by 44 degrees, its right end up).
struct ValueBox
{
    int slider;
    float value;
    juce::Point<float> centre; ///< canvas
    float width;
    bool turned;

    /// How far the canvas point `p` lies outside the box (0 inside).
    float distance(juce::Point<float> p) const
    {
        juce::Point<float> q = p - centre;
        if (turned)
        {
            const float a = 44.0f * 3.14159265358979f / 180.0f; // undo the turn
            q = {q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)};
        }
        const float dx = std::max(std::abs(q.x) - 0.5f * width, 0.0f), dy = std::max(std::abs(q.y) - 10.0f, 0.0f);
        return std::hypot(dx, dy);
    }
};

/// Where a slider's value box stops: at both ends of its travel, at each scale mark and at its
/// default value.
std::vector<ValueBox> valueBoxes()
{
    std::vector<ValueBox> out;
    for (const auto& d : parameterDescriptions())
    {
        if (d.controlType != 0 || d.handleSize <= 0)
            continue;
        std::vector<float> values{d.minValue, d.maxValue, d.defaultValue};
        for (const auto& mark : d.scaleMarks)
            values.push_back(mark.value);
        const auto& a = d.activeBounds;
        for (const float v : values)
        {
            const float n = normalisedFromPlain(d.index, v);
            const juce::Point<float> centre =
                d.isHorizontal ? juce::Point<float>(a.getX() + n * a.getWidth(), a.getCentreY())
                               : juce::Point<float>(a.getCentreX(), a.getBottom() - n * a.getHeight());
            out.push_back({d.index, v, centre + d.bounds.getPosition(), float(d.handleSize), d.isHorizontal});
        }
    }
    return out;
}

/// The artwork and its texts drawn at one window size, each into a picture of its own: the lines,
/// boxes and fills (both backgrounds, every control's track, well or outline) in colour, and the
/// texts (group labels, parameter labels, scale numbers) as a coverage mask.
struct ArtworkAtSize
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> art;  ///< BGRA
    std::vector<std::uint8_t> text; ///< BGRA: its alpha is the texts' coverage
    std::vector<ArtworkText> texts;
};

void drawList(SkCanvas* canvas, const json& list, const std::string& style, juce::Point<float> at)
{
    const int saved = canvas->save();
    canvas->translate(at.x, at.y);
    juce::RvDrawingData::readDrawingData(list, style, {}).draw(canvas);
    canvas->restoreToCount(saved);
}

ArtworkAtSize drawArtwork(const std::string& tag, const std::string& style, float scale)
{
    ArtworkAtSize out;
    out.width = int(std::ceil(793.0f * scale));
    out.height = int(std::ceil(402.0f * scale));
    out.art.assign(size_t(out.width * out.height) * 4, 0);
    out.text.assign(out.art.size(), 0);
    const SkImageInfo info = SkImageInfo::Make(out.width, out.height, kBGRA_8888_SkColorType, kPremul_SkAlphaType);
    auto art = SkSurface::MakeRasterDirect(info, out.art.data(), size_t(out.width) * 4);
    auto text = SkSurface::MakeRasterDirect(info, out.text.data(), size_t(out.width) * 4);
    art->getCanvas()->scale(scale, scale);
    text->getCanvas()->scale(scale, scale);

    drawList(art->getCanvas(), document().at("bg"), style, {});
    drawList(art->getCanvas(), document().at("bg-adv"), style, {});
    const auto addTexts = [&](const json& list, juce::Point<float> at, int slider) {
        drawList(text->getCanvas(), list, style, at);
        for (const json& e : list)
        {
            const Box b = boxOf(e);
            const std::string what = e.at("label").get<std::string>();
            const auto scaleAt = what.find(" scale ");
            out.texts.push_back({what, juce::Rectangle<float>(float(b.x), float(b.y), float(b.w), float(b.h)) + at,
                                 slider, scaleAt != std::string::npos ? std::stof(what.substr(scaleAt + 7)) : 0.0f});
        }
    };
    addTexts(listOf(tag, {"clump-labels"}), {}, -1);
    addTexts(listOf(tag, {"clump-labels-adv"}), {}, -1);
    for (const auto& d : parameterDescriptions())
    {
        const std::string key = std::to_string(d.index);
        const juce::Point<float> at = d.bounds.getPosition();
        if (document().at("param-bgs").contains(key))
        {
            json shapes = json::array(), numbers = json::array();
            for (const json& e : document().at("param-bgs").at(key))
                (e.at("label").get<std::string>().find(" scale ") != std::string::npos ? numbers : shapes).push_back(e);
            drawList(art->getCanvas(), shapes, style, at);
            addTexts(numbers, at, d.index);
        }
        addTexts(listOf(tag, {"param-labels", key}), at, -1);
    }
    return out;
}
} // namespace

// No text of the artwork stands within 2 device pixels of a line, of a box's edge (a track, a well,
// an outline) or of the window's edge, at any size of the Window Size menu, in any language of the
// interface, in either theme: drawn at each size, no pixel that a text covers by half or more has a
// pixel of a colour edge of the artwork beside it. Nor of a slider's value box: a title keeps 2 px
// from the box at either end of its travel, a scale number from the box standing at the slider's
// other marks, ends and default value (standing on its own mark the box hides it whole). French
// "COMPRESSION" ran to within 1.5 px of its column's line at 80 %, "SIDE-CHAIN" to the pane's edge,
// the Arabic "EXTERNAL" stood on its well, the noise scale's "12" touched the box.
TEST(GeneratedDrawing, TextsKeepTwoPixelsFromLinesBoxesAndEdgesAtEverySize)
{
    const std::vector<ValueBox> boxes = valueBoxes();
    for (const std::string& tag : interfaceTags())
        for (const char* style : {"default", "dark"})
            for (const int percent : windowSizeStepPercents)
            {
                SCOPED_TRACE(tag + ", " + style + ", " + std::to_string(percent) + " %");
                const float s = float(percent) / 100.0f;
                const ArtworkAtSize a = drawArtwork(tag, style, s);
                const int w = a.width, h = a.height;
                // Colour edges: a pixel that differs from the one right of it or below it by more than
                // 10 in a channel (a well differs from its panel by 18, a line by 29), and that one too.
                std::vector<std::uint8_t> edge(size_t(w * h), 0);
                const auto differs = [&](int p, int q) {
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(int(a.art[size_t(p) * 4 + c]) - int(a.art[size_t(q) * 4 + c])) > 10)
                            return true;
                    return false;
                };
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        const int p = y * w + x;
                        if (x + 1 < w && differs(p, p + 1))
                            edge[size_t(p)] = edge[size_t(p + 1)] = 1;
                        if (y + 1 < h && differs(p, p + w))
                            edge[size_t(p)] = edge[size_t(p + w)] = 1;
                    }
                std::map<std::string, std::pair<int, juce::Point<int>>> close; // text: pixels, first one
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        if (a.text[size_t(y * w + x) * 4 + 3] < 128)
                            continue;
                        // The text the pixel belongs to: the smallest whose box holds it.
                        const ArtworkText* owner = nullptr;
                        for (const ArtworkText& t : a.texts)
                            if ((t.box * s).expanded(1.0f).contains(float(x), float(y))
                                && (owner == nullptr
                                    || t.box.getWidth() * t.box.getHeight()
                                           < owner->box.getWidth() * owner->box.getHeight()))
                                owner = &t;
                        // Two pixels from a pixel of an edge, and from the window's edge.
                        bool near = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
                        for (int dy = -1; dy <= 1 && !near; ++dy)
                            for (int dx = -1; dx <= 1 && !near; ++dx)
                                near = edge[size_t((y + dy) * w + x + dx)] != 0;
                        // And two from a value box where it stops.
                        const juce::Point<float> centre((float(x) + 0.5f) / s, (float(y) + 0.5f) / s);
                        for (const ValueBox& b : boxes)
                        {
                            if (near)
                                break;
                            const bool ownMark =
                                owner != nullptr && owner->slider == b.slider && owner->value == b.value;
                            const bool applies =
                                owner == nullptr || owner->slider < 0
                                    ? b.value == parameterDescriptions().at(size_t(b.slider)).minValue
                                          || b.value == parameterDescriptions().at(size_t(b.slider)).maxValue
                                    : owner->slider == b.slider && !ownMark;
                            // (Half covered or more, the pixel has ink at its centre.)
                            near = applies && b.distance(centre) * s < 2.0f;
                        }
                        if (!near)
                            continue;
                        auto& [count, first] = close[owner != nullptr ? owner->what : "a text"];
                        if (count++ == 0)
                            first = {x, y};
                    }
                for (const auto& [what, where] : close)
                    ADD_FAILURE() << "\"" << what << "\": " << where.first
                                  << " pixels within 2 px of an edge, the first at (" << where.second.x << ", "
                                  << where.second.y << ")";
            }
}
