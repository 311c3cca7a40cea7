// The diagnostics panel: the menu's one item and its fixed size, restarting the load measurements,
// a click through the test editor window's peer, and pictures of the panel in both themes and in the
// copied state.

#include "framework/controls/RivetPopupMenu.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/graphics/RivetLookAndFeel.h"

#include "tests/framework/editor/EditorStoreFixture.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/DiagnosticQuickMap.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

using namespace RivetDiagnostic;
using ControlHarness::TestEditorWindow;

namespace
{
using DiagnosticFixtures::quickMap;

struct Built
{
    juce::PopupMenu menu;
    juce::RivetPopupMenu::CustomComponent* item = nullptr;
    TextCaches* panel = nullptr;
    int id = 0;
    int count = 0;
};

Built build(Map map, const std::shared_ptr<Usage>& dsp, const std::shared_ptr<Usage>& gpu, juce::LookAndFeel& laf,
            std::function<void()> callback)
{
    Built b;
    b.menu = getPopupMenu(std::move(map), dsp, gpu, laf, std::move(callback));
    juce::PopupMenu::MenuItemIterator it(b.menu);
    while (it.next())
    {
        ++b.count;
        b.id = it.getItem().itemID;
        b.item = dynamic_cast<juce::RivetPopupMenu::CustomComponent*>(it.getItem().customComponent.get());
    }
    if (b.item != nullptr)
        b.panel = dynamic_cast<TextCaches*>(b.item->content.get());
    return b;
}

/// The panel painted as JUCE paints it inside the menu, over the menu's background.
juce::Image paintPanel(TextCaches& panel, juce::LookAndFeel& laf)
{
    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(laf.findColour(juce::PopupMenu::backgroundColourId));
    panel.paint(g);
    return image;
}

/// The panel's clock held at the moment its menu restarted the loads: what a test stores in the
/// records is what each paint shows.
void holdClockAtRestart(Built& b)
{
    const std::chrono::steady_clock::time_point restart{
        std::chrono::nanoseconds(b.panel->gpuUsage.lock()->restartedAt.load())};
    b.panel->clock = [restart] { return restart; };
}

struct DiagnosticPanel : ::testing::Test
{
    ScopedBuildId fixedBuild{"1a2b3c4"};
    juce::RivetLookAndFeel laf;
    std::shared_ptr<Usage> dsp = std::make_shared<Usage>();
    std::shared_ptr<Usage> gpu = std::make_shared<Usage>();
    int clicks = 0;
};
} // namespace

TEST_F(DiagnosticPanel, OneFixedSizeItemThatRestartsTheMeasurements)
{
    dsp->load.store(5.5f);
    gpu->load.store(40.0f);
    Built b = build(quickMap(), dsp, gpu, laf, [this] { ++clicks; });
    ASSERT_NE(b.panel, nullptr);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.id, 351);
    EXPECT_TRUE(dsp->enabled.load());
    EXPECT_TRUE(gpu->enabled.load());
    EXPECT_EQ(dsp->load.load(), -1.0f);
    EXPECT_EQ(gpu->load.load(), -1.0f);
    EXPECT_EQ(b.item->dismissDelayMs, 850);

    // Width trunc(w + 20) + 4, height trunc(h) + 4; the wrapper asks for the panel's size.
    EXPECT_EQ(b.panel->getWidth(), int(b.panel->layoutWidth) + 4);
    EXPECT_EQ(b.panel->getHeight(), int(b.panel->contentHeight) + 4);
    int w = 0, h = 0;
    b.item->getIdealSize(w, h);
    EXPECT_EQ(w, b.panel->getWidth());
    EXPECT_EQ(h, b.panel->getHeight());

    // A later, longer load text leaves the size alone.
    const int width = b.panel->getWidth(), height = b.panel->getHeight();
    dsp->load.store(100.0f);
    gpu->load.store(1000.0f);
    (void)paintPanel(*b.panel, laf);
    EXPECT_EQ(b.panel->getWidth(), width);
    EXPECT_EQ(b.panel->getHeight(), height);

    // Building again restarts both means again.
    Built again = build(quickMap(), dsp, gpu, laf, [] {});
    EXPECT_EQ(dsp->load.load(), -1.0f);
    EXPECT_EQ(gpu->load.load(), -1.0f);

    // Without host information the panel is shorter (no Latency line).
    Built shorter = build(quickMap(false), dsp, gpu, laf, [] {});
    EXPECT_LT(shorter.panel->getHeight(), height);
}

TEST_F(DiagnosticPanel, ParagraphsByAlignment)
{
    Built b = build(quickMap(), dsp, gpu, laf, [] {});
    std::vector<juce::RivetParagraph> paragraphs;
    b.panel->buildParagraphs(paragraphs, 0xff000000u);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0].alignment, 1);
    EXPECT_EQ(paragraphs[1].alignment, 0);
    EXPECT_EQ(paragraphs[2].alignment, 1);
}

TEST_F(DiagnosticPanel, AClickCopiesOnceAndShowsTheConfirmation)
{
    if (!TestEditorWindow::available())
        GTEST_SKIP() << "no X display";
    ControlHarness::FixtureProcessor processor;
    TestEditorWindow window(processor);
    Built b = build(quickMap(), dsp, gpu, laf, [this] { ++clicks; });
    ASSERT_NE(b.item, nullptr);
    window.add(*b.item, {20, 20, b.panel->getWidth(), b.panel->getHeight()});
    window.click({40, 40}, 1000);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.panel->copied);
    window.editor.removeChildComponent(b.item);
}

TEST_F(DiagnosticPanel, Pictures)
{
    for (int theme : {2, 1})
    {
        laf.setTheme(theme);
        Built b = build(quickMap(), dsp, gpu, laf, [] {});
        holdClockAtRestart(b);
        dsp->load.store(3.2f);
        gpu->load.store(12.0f);
        const std::string name = theme == 1 ? "diagnostics_dark" : "diagnostics_light";
        const juce::Image panel = paintPanel(*b.panel, laf);
        EXPECT_TRUE(PictureCompare::matchesReference(panel, "editor", name));

        // Two separators, the text colour at alpha 0x26 over the background, below the heading and
        // above the hint: probed at the right end of the lines, where no text reaches.
        std::vector<juce::RivetParagraph> paragraphs;
        b.panel->buildParagraphs(paragraphs, 0xff000000u);
        ASSERT_EQ(paragraphs.size(), 3u);
        float y = 4;
        const int x = b.panel->getWidth() - 6;
        const uint32_t background = laf.findColour(juce::PopupMenu::backgroundColourId).getARGB();
        for (int k = 0; k < 2; ++k)
        {
            paragraphs[size_t(k)].layout(b.panel->layoutWidth);
            y += paragraphs[size_t(k)].height().get() + (k == 0 ? 4 : 8);
            int strongest = 0;
            for (int row = int(y) - 1; row <= int(y) + 1; ++row)
                strongest = std::max(strongest, std::abs(int(PictureCompare::premultipliedAt(panel, x, row) & 0xff)
                                                         - int(background & 0xff)));
            EXPECT_GE(strongest, 8) << name << " separator " << k;
            EXPECT_LE(strongest, 0x26) << name << " separator " << k;
        }
        EXPECT_EQ(PictureCompare::premultipliedAt(panel, x, 2) & 0xffffff, background & 0xffffff);
        b.panel->copied = true;
        const juce::Image copied = paintPanel(*b.panel, laf);
        EXPECT_TRUE(PictureCompare::matchesReference(copied, "editor", name + "_copied"));
        // The confirmation covers the panel with the menu background at alpha 0xe6 (over the same
        // background here, so the corner keeps the background's colour).
        const uint32_t corner = PictureCompare::premultipliedAt(copied, 1, 1);
        EXPECT_NEAR(double(corner & 0xff), double(background & 0xff), 2.0);
    }
    laf.setTheme(2);
}

TEST_F(DiagnosticPanel, EachPaintShowsTheLatestLoads)
{
    Built b = build(quickMap(), dsp, gpu, laf, [] {});
    holdClockAtRestart(b);
    const juce::Image loading = paintPanel(*b.panel, laf);
    EXPECT_EQ(b.panel->runs[11].text, "Loading...");
    dsp->load.store(7.5f);
    const juce::Image measured = paintPanel(*b.panel, laf);
    EXPECT_EQ(b.panel->runs[11].text, "7.5%");
    const juce::Image again = paintPanel(*b.panel, laf);
    int changed = 0, same = 0;
    for (int y = 0; y < loading.getHeight(); ++y)
        for (int x = 0; x < loading.getWidth(); ++x)
        {
            changed += loading.getPixelAt(x, y) != measured.getPixelAt(x, y) ? 1 : 0;
            same += measured.getPixelAt(x, y) != again.getPixelAt(x, y) ? 1 : 0;
        }
    EXPECT_GT(changed, 20);
    EXPECT_EQ(same, 0);
}

// What the loads say, at the panel's paints after its menu restarted them: the GPU load is the
// share of the wall time the frames took (nothing drawn: below 1 %, however long one frame took),
// and with no audio block in a second the DSP load says so instead of waiting for one.
TEST_F(DiagnosticPanel, LoadsSayWhatIsTrue)
{
    Built b = build(quickMap(), dsp, gpu, laf, [] {});
    ASSERT_NE(b.panel, nullptr);
    const std::chrono::steady_clock::time_point restart{std::chrono::nanoseconds(gpu->restartedAt.load())};
    ASSERT_EQ(dsp->restartedAt.load(), gpu->restartedAt.load());
    std::chrono::milliseconds at{0};
    b.panel->clock = [&] { return restart + at; };
    const auto texts = [&] {
        (void)paintPanel(*b.panel, laf);
        return std::make_pair(b.panel->runs[11].text, b.panel->runs[14].text);
    };
    ASSERT_EQ(b.panel->runs[13].text, "GPU Usage: ");
    EXPECT_EQ(texts(), std::make_pair(juce::String("Loading..."), juce::String("Loading...")));

    at = std::chrono::milliseconds(600); // nothing drawn since the restart
    EXPECT_EQ(texts().second, "< 1%");
    EXPECT_EQ(texts().first, "Loading...") << "a block may still come";

    gpu->busyNanoseconds.store(150'000'000); // frames took 150 ms of the 600
    EXPECT_EQ(texts().second, "25%");
    at = std::chrono::milliseconds(3000); // and then nothing more was drawn
    EXPECT_EQ(texts().second, "5%");
    EXPECT_EQ(texts().first, "No audio") << "no block in three seconds";

    dsp->load.store(4.0f); // blocks came
    EXPECT_EQ(texts().first, "4.0%");

    // Opening the menu again starts over.
    Built again = build(quickMap(), dsp, gpu, laf, [] {});
    EXPECT_FALSE(dsp->idle.load());
    EXPECT_EQ(gpu->busyNanoseconds.load(), 0);
    EXPECT_EQ(dsp->load.load(), -1.0f);
}

TEST_F(DiagnosticPanel, ConfirmationAlphaOverATransparentCanvas)
{
    Built b = build(quickMap(), dsp, gpu, laf, [] {});
    b.panel->copied = true;
    juce::Image image(juce::Image::ARGB, b.panel->getWidth(), b.panel->getHeight(), true);
    juce::Graphics g(image);
    b.panel->paint(g);
    EXPECT_EQ(PictureCompare::premultipliedAt(image, 2, 2) >> 24, 0xe6u);
}
