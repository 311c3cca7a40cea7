// The layout component: what each kind of change rebuilds, languages without labels (drawn in
// English), the
// translations file left alone in English, the two variants, and the full editor background
// (advanced component first, main over it) in both themes at scale 1 and 2.
#include "framework/graphics/RivetLayoutComponent.h"

#include "tests/support/PictureCompare.h"
#include "tests/support/ScopedDrawingDocument.h"
#include "tests/support/SupportFolderFixture.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

using juce::RivetLayoutComponent;

namespace
{

/// A document with one labelled shape per list, told apart by colour.
const char* const fixtureText = R"({
    "bg": [{"default": {"fill": ["f", 4294901760]}, "dark": {"fill": ["f", 4278255360]},
            "sk_pts": [[0, 0], [10, 0], [10, 10], [0, 10]], "sk_verbs": [0, 1, 1, 1, 5]},
           {"default": {"fill": ["f", 4278190335]}, "hideIfParametersVisible": [18],
            "sk_pts": [[10, 0], [20, 0], [20, 10], [10, 10]], "sk_verbs": [0, 1, 1, 1, 5]}],
    "bg-adv": [{"default": {"fill": ["f", 4294967040]},
            "sk_pts": [[0, 10], [10, 10], [10, 20], [0, 20]], "sk_verbs": [0, 1, 1, 1, 5]}],
    "clump-labels": {"en": [{"default": {"fill": ["f", 4278190080]},
            "sk_pts": [[20, 0], [30, 0], [30, 10], [20, 10]], "sk_verbs": [0, 1, 1, 1, 5]}]},
    "clump-labels-adv": {"en": [{"default": {"fill": ["f", 4286578816]},
            "sk_pts": [[20, 10], [30, 10], [30, 20], [20, 20]], "sk_verbs": [0, 1, 1, 1, 5]}]}
})";

void paint(RivetLayoutComponent& layout, Raster& r) { layout.paintSkia(r.canvas); }

} // namespace

class LayoutComponent : public ::testing::Test
{
protected:
    SupportFolderFixture support;
    ScopedDrawingDocument fixture{nlohmann::json::parse(fixtureText)};
};

TEST_F(LayoutComponent, EachChangeRebuildsWhatDependsOnIt)
{
    RivetLayoutComponent layout(0, 0, false);
    bool self = true, children = true;
    layout.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children || layout.getWantsKeyboardFocus());
    EXPECT_TRUE(layout.background.shapes.empty()); // nothing read before the first paint
    Raster r(40, 30);
    paint(layout, r);
    EXPECT_EQ(layout.labelRebuilds, 1);
    EXPECT_EQ(layout.backgroundRebuilds, 1);
    EXPECT_EQ(r.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(r.at(25, 5), 0xFF000000u);
    EXPECT_EQ(r.at(15, 5), 0u); // hidden only while parameter 18 is hidden
    paint(layout, r);
    EXPECT_EQ(layout.labelRebuilds, 1); // unchanged: only drawn
    EXPECT_EQ(layout.backgroundRebuilds, 1);

    // Language: the labels only (Korean has none here: the English ones are drawn).
    layout.dataMover.staging.language = 1;
    layout.dataMover.publish();
    paint(layout, r);
    EXPECT_EQ(layout.labelRebuilds, 2);
    EXPECT_EQ(layout.backgroundRebuilds, 1);
    EXPECT_EQ(r.at(25, 5), 0xFF000000u);
    layout.dataMover.staging.language = 0;
    layout.dataMover.publish();
    paint(layout, r);
    EXPECT_EQ(layout.labelRebuilds, 3);
    EXPECT_EQ(layout.backgroundRebuilds, 1);

    // Theme: both, in the dark style.
    layout.dataMover.staging.theme = 1;
    layout.dataMover.publish();
    Raster dark(40, 30);
    paint(layout, dark);
    EXPECT_EQ(layout.labelRebuilds, 4);
    EXPECT_EQ(layout.backgroundRebuilds, 2);
    EXPECT_EQ(dark.at(5, 5), 0xFF00FF00u);

    // Hidden set: both, and the hide list now lets its entry in.
    layout.setHiddenParameters({18});
    Raster hidden(40, 30);
    paint(layout, hidden);
    EXPECT_EQ(layout.labelRebuilds, 5);
    EXPECT_EQ(layout.backgroundRebuilds, 3);
    EXPECT_EQ(hidden.at(15, 5), 0xFF0000FFu);
    EXPECT_EQ(layout.lastDrawn.hiddenParameters, std::set<int>{18});
}

// Without a translations file, French draws the English labels (never none), read once.
TEST_F(LayoutComponent, FrenchWithoutTranslationsDrawsTheEnglishLabels)
{
    for (const bool advanced : {false, true})
    {
        SCOPED_TRACE(advanced ? "advanced" : "main");
        RivetLayoutComponent layout(4, 0, advanced);
        for (int frame = 1; frame <= 3; ++frame)
        {
            Raster r(40, 30);
            paint(layout, r);
            if (advanced)
                EXPECT_EQ(r.at(25, 15), 0xFF800080u);
            else
            {
                EXPECT_EQ(r.at(5, 5), 0xFFFF0000u);
                EXPECT_EQ(r.at(25, 5), 0xFF000000u);
            }
            EXPECT_EQ(layout.labelRebuilds, 1);
            EXPECT_EQ(layout.backgroundRebuilds, 1);
        }
    }
}

// A translations file that has French for one list and not the other: the French list where there
// is one, the English one elsewhere.
TEST_F(LayoutComponent, AListMissingFromTheTranslationsFallsBackToEnglish)
{
    support.writeTranslations(SupportFolderFixture::gzip(R"({
        "clump-labels": {"fr": [{"default": {"fill": ["f", 4278255615]}, "sk_pts": [[20, 0], [30, 0], [30, 10], [20, 10]], "sk_verbs": [0, 1, 1, 1, 5]}]}
    })"));
    RivetLayoutComponent main(4, 0, false), advanced(4, 0, true);
    Raster r(40, 30);
    paint(main, r);
    paint(advanced, r);
    EXPECT_EQ(r.at(25, 5), 0xFF00FFFFu) << "French";
    EXPECT_EQ(r.at(25, 15), 0xFF800080u) << "English";
}

TEST_F(LayoutComponent, EnglishNeverTouchesTheTranslationsFile)
{
    support.writeTranslations(SupportFolderFixture::gzip(R"({"bg": []})"));
    const auto before = fixture.shared().document();
    RivetLayoutComponent layout(0, 0, false);
    Raster r(40, 30);
    paint(layout, r);
    EXPECT_EQ(fixture.shared().translationsReads(), 0);
    EXPECT_EQ(fixture.shared().document(), before);
}

TEST_F(LayoutComponent, OtherLanguagesMergeTheTranslationsOnce)
{
    // Asemic and None look up "zxx" and "none"; a "bg" list in the file replaces the background.
    support.writeTranslations(SupportFolderFixture::gzip(R"({
        "clump-labels": {
            "zxx": [{"default": {"fill": ["f", 4278255615]}, "sk_pts": [[20, 0], [30, 0], [30, 10], [20, 10]], "sk_verbs": [0, 1, 1, 1, 5]}],
            "none": [{"default": {"fill": ["f", 4294902015]}, "sk_pts": [[20, 0], [30, 0], [30, 10], [20, 10]], "sk_verbs": [0, 1, 1, 1, 5]}]},
        "bg": [{"default": {"fill": ["f", 4286611584]}, "sk_pts": [[0, 0], [10, 0], [10, 10], [0, 10]], "sk_verbs": [0, 1, 1, 1, 5]}]
    })"));
    RivetLayoutComponent layout(10, 0, false);
    Raster r(40, 30);
    paint(layout, r);
    EXPECT_EQ(r.at(25, 5), 0xFF00FFFFu);
    EXPECT_EQ(r.at(5, 5), 0xFF808080u);
    layout.dataMover.staging.language = 12;
    layout.dataMover.publish();
    paint(layout, r);
    EXPECT_EQ(r.at(25, 5), 0xFFFF00FFu);
    EXPECT_EQ(fixture.shared().translationsReads(), 1);
}

TEST_F(LayoutComponent, AdvancedVariantReadsItsOwnLists)
{
    RivetLayoutComponent layout(0, 0, true);
    Raster r(40, 30);
    paint(layout, r);
    EXPECT_EQ(r.at(5, 15), 0xFFFFFF00u);
    EXPECT_EQ(r.at(25, 15), 0xFF800080u);
    EXPECT_EQ(r.at(5, 5), 0u);
    EXPECT_EQ(r.at(25, 5), 0u);
}

TEST(EditorBackground, BothLayoutsInBothThemesAtScale1And2)
{
    // The generated document: the advanced component first, the main one over it, as the editor does.
    for (int theme : {0, 1})
        for (int scale : {1, 2})
        {
            RivetLayoutComponent advanced(0, theme, true), main(0, theme, false);
            Raster r(793 * scale, 402 * scale);
            r.canvas->scale(float(scale), float(scale));
            advanced.paintSkia(r.canvas);
            main.paintSkia(r.canvas);
            EXPECT_FALSE(advanced.labels.shapes.empty());
            EXPECT_TRUE(PictureCompare::matchesReference(
                r.image(), "graphics",
                std::string("editor_background_") + (theme == 1 ? "dark_" : "light_") + std::to_string(scale) + "x"));
        }
}
