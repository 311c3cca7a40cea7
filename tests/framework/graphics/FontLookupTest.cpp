// The fontconfig manager keeps fontconfig's answer to each request: a family and style is matched
// once, a fallback order is sorted once per request and each character's face is found once, and
// the kept answers are the ones fontconfig gives. Two threads laying out paragraphs fill the same
// caches at once (built plain and under ThreadSanitizer).
//
// fontconfig's two search functions are counted here: this executable's definitions take the
// calls of the drawing layer linked into it and pass them on to the library's.
#include "platform/skia/core/SkSurface.h"
#include "platform/skia/paragraph/Paragraph.h"
#include "platform/skia/text/SkFontMgr.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> fontMatchCalls{0}, fontSortCalls{0};

template <typename F>
F nextDefinition(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr)
        std::abort(); // fontconfig is linked: its functions are always there
    return reinterpret_cast<F>(f);
}
} // namespace

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    static const auto real = nextDefinition<FcPattern* (*)(FcConfig*, FcPattern*, FcResult*)>("FcFontMatch");
    fontMatchCalls.fetch_add(1);
    return real(config, pattern, result);
}

extern "C" FcFontSet* FcFontSort(FcConfig* config, FcPattern* pattern, FcBool trim, FcCharSet** csp, FcResult* result)
{
    static const auto real =
        nextDefinition<FcFontSet* (*)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*)>("FcFontSort");
    fontSortCalls.fetch_add(1);
    return real(config, pattern, trim, csp, result);
}

namespace
{
namespace tl = skia::textlayout;

std::string familyOf(const sk_sp<SkTypeface>& tf)
{
    std::string name;
    if (tf != nullptr)
        tf->getFamilyName(&name);
    return name;
}

// Each test asks for requests no other test of this file makes, so its first look-up is fontconfig's.

TEST(FontLookup, EachFamilyAndStyleIsMatchedOnce)
{
    const sk_sp<SkFontMgr> manager = SkFontMgr::RefDefault();
    const SkFontStyle light(300, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant);
    const SkFontStyle bold(700, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant);
    const int before = fontMatchCalls.load();
    const sk_sp<SkTypeface> serif = manager->matchFamilyStyle("DejaVu Serif", light);
    ASSERT_NE(serif, nullptr);
    EXPECT_EQ(familyOf(serif), "DejaVu Serif");
    EXPECT_EQ(fontMatchCalls.load(), before + 1);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(manager->matchFamilyStyle("DejaVu Serif", light), serif);
    EXPECT_EQ(fontMatchCalls.load(), before + 1);

    // Another style or family is its own request, with its own answer.
    const sk_sp<SkTypeface> serifBold = manager->matchFamilyStyle("DejaVu Serif", bold);
    ASSERT_NE(serifBold, nullptr);
    EXPECT_NE(serifBold, serif);
    EXPECT_EQ(serifBold->fontStyle().weight(), int(SkFontStyle::kBold_Weight));
    const sk_sp<SkTypeface> mono = manager->matchFamilyStyle("DejaVu Sans Mono", light);
    EXPECT_EQ(familyOf(mono), "DejaVu Sans Mono");
    // A family name that is a prefix of another is not that family.
    const sk_sp<SkTypeface> sans = manager->matchFamilyStyle("DejaVu Sans", light);
    EXPECT_EQ(familyOf(sans), "DejaVu Sans");
    EXPECT_EQ(fontMatchCalls.load(), before + 4);
    EXPECT_EQ(manager->matchFamilyStyle("DejaVu Serif", light), serif);
    EXPECT_EQ(manager->matchFamilyStyle("DejaVu Serif", bold), serifBold);
    EXPECT_EQ(manager->matchFamilyStyle("DejaVu Sans Mono", light), mono);
    EXPECT_EQ(fontMatchCalls.load(), before + 4);

    // A family fontconfig does not know takes the configuration's default face, also kept.
    const sk_sp<SkTypeface> unknown = manager->matchFamilyStyle("No Such Family At All", light);
    EXPECT_EQ(familyOf(unknown), "DejaVu Sans");
    EXPECT_EQ(manager->matchFamilyStyle("No Such Family At All", light), unknown);
    EXPECT_EQ(fontMatchCalls.load(), before + 5);
}

TEST(FontLookup, FallbackCharactersResolveToTheFaceThatHasThem)
{
    const sk_sp<SkFontMgr> manager = SkFontMgr::RefDefault();
    const SkFontStyle style(500, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant);
    const char* english[] = {"en"};
    const char* hebrew[] = {"he"};
    auto fallback = [&](SkUnichar c, const char** languages = nullptr) {
        return manager->matchFamilyStyleCharacter("DejaVu Sans Mono", style, languages != nullptr ? languages : english,
                                                  1, c);
    };
    const int before = fontSortCalls.load();
    struct Case
    {
        SkUnichar character;
        const char* family; ///< the face that has it first in the order; empty for none
    };
    // Mono lacks Hebrew, which DejaVu Sans has. The tests' configuration is a system without a
    // Japanese, Korean or Chinese face: no face it lists has an ideograph, of the first plane or
    // beyond (the interface takes those letters from the CJK face it installs, through its own font
    // manager, whose fallback the text tests check: Typefaces.FallbackTakesCjkLettersFromTheInstalledFace).
    const Case cases[] = {
        {'A', "DejaVu Sans Mono"}, {0x5D0, "DejaVu Sans"}, {0x65E5, ""}, {0x20000, ""}, {0x2013, "DejaVu Sans Mono"}};
    std::vector<sk_sp<SkTypeface>> first;
    for (const Case& c : cases)
    {
        const sk_sp<SkTypeface> tf = fallback(c.character);
        EXPECT_EQ(familyOf(tf), c.family) << "U+" << std::hex << c.character;
        if (tf != nullptr)
        {
            EXPECT_NE(tf->unicharToGlyph(c.character), 0) << "U+" << std::hex << c.character;
        }
        first.push_back(tf);
    }
    // A math letter only the math and serif faces have: some face with its glyph.
    const sk_sp<SkTypeface> math = fallback(0x1D400);
    ASSERT_NE(math, nullptr);
    EXPECT_NE(math->unicharToGlyph(0x1D400), 0);
    EXPECT_EQ(fontSortCalls.load(), before + 1); // one order for the whole request

    // Asked again, each character has the same face, fontconfig not asked again.
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(fallback(cases[k].character), first[k]) << k;
    EXPECT_EQ(fontSortCalls.load(), before + 1);

    // Another language is another request.
    EXPECT_EQ(familyOf(fallback(0x5D0, hebrew)), "DejaVu Sans");
    EXPECT_EQ(fontSortCalls.load(), before + 2);

    // Many distinct characters (as pasted text may hold) overflow what is kept per request; the
    // answers stay right afterwards.
    for (SkUnichar c = 0x20000; c < 0x20000 + 5000; ++c)
        ASSERT_EQ(fallback(c), nullptr);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(fallback(cases[k].character), first[k]) << k;
    EXPECT_EQ(fallback(0x1D400), math);
    EXPECT_EQ(fontSortCalls.load(), before + 2);
    EXPECT_EQ(fallback(-1), nullptr);
}

/// Lays out and paints a paragraph of text in `family` and a second family, with characters that
/// fall back; returns its height and pixels.
std::pair<float, std::vector<uint8_t>> paragraphPicture(const sk_sp<tl::FontCollection>& collection, const char* family,
                                                        SkFontStyle style)
{
    tl::TextStyle text;
    text.setFontFamilies({SkString(family)});
    text.setFontStyle(style);
    text.setFontSize(15);
    text.setColor(0xFF202020);
    tl::ParagraphStyle paragraphStyle;
    paragraphStyle.setTextStyle(text);
    auto builder = tl::ParagraphBuilder::make(paragraphStyle, collection);
    builder->addText("Preset \u2009\u2013\u2009 \u05D0\u05D1\u05D2 \U0001D400 mix \u65E5 ");
    tl::TextStyle second = text;
    second.setFontFamilies({SkString("DejaVu Serif")});
    builder->pushStyle(second);
    builder->addText("and a note long enough to wrap");
    auto paragraph = builder->Build();
    paragraph->layout(160);
    const int w = 170, h = 80;
    std::vector<uint8_t> pixels(size_t(w * h) * 4);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t(w) * 4);
    paragraph->paint(surface->getCanvas(), 2, 2);
    return {paragraph->getHeight(), pixels};
}

TEST(FontLookup, ParagraphsOnTwoThreadsFillTheCachesTogether)
{
    auto collection = sk_make_sp<tl::FontCollection>();
    collection->setDefaultFontManager(SkFontMgr::RefDefault());
    const char* families[] = {"DejaVu Sans Mono", "DejaVu Sans", "Unknown Family"};
    auto run = [&](std::vector<std::pair<float, std::vector<uint8_t>>>& out, std::vector<int> weights) {
        for (const char* family : families)
            for (int weight : weights)
                out.push_back(paragraphPicture(
                    collection, family, SkFontStyle(weight, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant)));
    };
    // Every face the threads use is made and shaped with once here, under requests of other
    // weights: HarfBuzz fills its own lazy tables with atomics ThreadSanitizer cannot see (it is
    // not instrumented). The threads' requests are new, so both make and read the manager's
    // entries at the same time.
    std::vector<std::pair<float, std::vector<uint8_t>>> warm;
    run(warm, {150, 450, 750});
    const std::vector<int> weights = {100, 200, 400, 600, 800, 900};
    std::vector<std::pair<float, std::vector<uint8_t>>> a, b, again;
    std::thread first([&] { run(a, weights); });
    std::thread second([&] { run(b, weights); });
    first.join();
    second.join();
    run(again, weights);
    ASSERT_EQ(a.size(), again.size());
    for (size_t k = 0; k < a.size(); ++k)
    {
        EXPECT_GT(a[k].first, 30.0f) << k; // wrapped
        EXPECT_EQ(a[k].first, b[k].first) << k;
        EXPECT_EQ(a[k].second, b[k].second) << k;
        EXPECT_EQ(a[k].second, again[k].second) << k;
    }
}
} // namespace
