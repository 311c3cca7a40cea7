// The modal viewer: Escape with and without a dismissible content (keys through the test editor
// window's peer), the Dismiss button, a content cleared from inside its own handler staying alive until
// the message loop has run, the settings' equality, and the background picture.

#include "framework/editor/core/RivetModalViewer.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

namespace juce
{
// JUCE's message-loop step on Linux (no modal loops in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using ControlHarness::TestEditorWindow;

namespace
{
/// A content that records the keys it is given and can close the viewer from its own handler.
class Content : public juce::RivetComponent
{
public:
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys.push_back(key.getKeyCode());
        return true;
    }
    void confirm() { viewer->clearContent(); }

    std::vector<int> keys;
    RivetModalViewer* viewer = nullptr;
};

/// The Dismiss button as the editor builds it: the close glyph, tooltip "Dismiss".
std::shared_ptr<juce::RivetTextButton> makeDismissButton()
{
    auto button = std::make_shared<juce::RivetTextButton>(0, 1);
    button->setAllStatesData("\xee\xa4\x86", juce::makeFont(3, 0xffffffffu, 1, 0, 0, 16.0f), false);
    button->setTooltipText("Dismiss");
    return button;
}

/// Runs the message loop once: every message waiting on the system queue.
void runMessageLoopOnce()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

struct Counter : RivetSignals::Trackable
{
    void dismissed() { ++count; }
    int count = 0;
};

/// What the editor's RivetModalSurfaces::showModal does.
void show(RivetModalViewer& viewer, const std::shared_ptr<Content>& content, bool dismissible)
{
    viewer.clearContent();
    viewer.painter->alpha.store(0.925f);
    RivetModalViewer::ModalSettings settings;
    settings.dismissible = dismissible ? 1 : 0;
    settings.entries[0] = 2;
    viewer.setSettings(settings);
    viewer.content = content;
    content->viewer = &viewer;
    viewer.addChild(content);
    if (dismissible)
        viewer.addChild(viewer.dismissButton);
    viewer.setBounds(0, 0, 457, 402);
    // JUCE calls resized only when the size changes; a viewer shown again at its size must still
    // place the new content.
    viewer.resized();
    viewer.dismissButton->setBounds(425, 4, 28, 28);
    viewer.setVisible(true);
    viewer.shown.store(true);
}
} // namespace

TEST(ModalViewer, EscapeAndTheDismissButton)
{
    if (!TestEditorWindow::available())
        GTEST_SKIP() << "no X display";
    ControlHarness::FixtureProcessor processor;
    TestEditorWindow window(processor);
    RivetModalViewer viewer(makeDismissButton());
    Counter counter;
    viewer.dismissed.connect(&Counter::dismissed, &counter);
    window.add(viewer, {0, 0, 457, 402});

    auto dismissible = std::make_shared<Content>();
    show(viewer, dismissible, true);
    EXPECT_EQ(viewer.getChildComponent(0), dismissible.get());
    EXPECT_EQ(dismissible->getBounds(), juce::Rectangle<int>(0, 0, 457, 402));
    EXPECT_TRUE(viewer.dismissButton->isVisible());
    window.focus(viewer);
    EXPECT_TRUE(window.key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(dismissible->keys.empty());
    window.key(juce::KeyPress('n'));
    EXPECT_EQ(dismissible->keys, std::vector<int>{'n'});

    // A click on the Dismiss button emits too.
    window.click({439, 18}, 1000);
    EXPECT_EQ(counter.count, 2);

    auto fixed = std::make_shared<Content>();
    show(viewer, fixed, false);
    EXPECT_FALSE(viewer.dismissButton->isVisible());
    EXPECT_EQ(viewer.getNumChildComponents(), 1);
    window.focus(viewer);
    window.key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(fixed->keys, std::vector<int>{juce::KeyPress::escapeKey});

    viewer.clearContent();
    EXPECT_FALSE(viewer.keyPressed(juce::KeyPress('x'))); // no content: not taken
    window.editor.removeChildComponent(&viewer);
}

TEST(ModalViewer, ContentClearedFromItsOwnHandlerLivesUntilTheLoopRuns)
{
    RivetModalViewer viewer(makeDismissButton());
    std::weak_ptr<Content> watch;
    {
        auto content = std::make_shared<Content>();
        watch = content;
        show(viewer, content, true);
    }
    ASSERT_FALSE(watch.expired());
    watch.lock()->confirm(); // the dialog's confirm handler closes the viewer
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(viewer.content, nullptr);
    EXPECT_EQ(viewer.getNumChildComponents(), 0);
    EXPECT_EQ(viewer.settings, RivetModalViewer::ModalSettings());
    runMessageLoopOnce();
    EXPECT_TRUE(watch.expired());

    // Clearing an empty viewer still posts an update, which finds nothing to release.
    viewer.clearContent();
    runMessageLoopOnce();
    EXPECT_TRUE(viewer.retired.empty());
}

TEST(ModalViewer, SettingsEquality)
{
    RivetModalViewer::ModalSettings a, b;
    EXPECT_EQ(a, b);
    a.entries[3] = "key";
    EXPECT_NE(a, b);
    b.entries[3] = "key";
    EXPECT_EQ(a, b);
    b.dismissible = 1;
    EXPECT_NE(a, b);
    a.dismissible = 1;
    a.entries[1] = 2;
    EXPECT_NE(a, b);
}

TEST(ModalViewer, BackgroundReplacesWhatIsBelow)
{
    RivetModalViewer viewer(makeDismissButton());
    viewer.painter->alpha.store(0.925f);
    // Over an opaque white canvas: kSrc leaves alpha 236, not the blend's 255.
    const juce::Image image = ControlHarness::renderPainter(*viewer.painter, 20, 10, 1.0f, 0xffffffffu);
    const uint32_t p = PictureCompare::premultipliedAt(image, 5, 5);
    EXPECT_EQ(p >> 24, 236u);
    EXPECT_NEAR(double((p >> 16) & 0xff), 0x91 * 236 / 255.0, 1.0);
    EXPECT_NEAR(double((p >> 8) & 0xff), 0x3B * 236 / 255.0, 1.0);
    EXPECT_NEAR(double(p & 0xff), 0x40 * 236 / 255.0, 1.0);

    const std::pair<float, uint32_t> alphas[] = {{0.925f, 236}, {0.5f, 128}, {-1.0f, 0},
                                                 {0.0f, 0},     {1.0f, 255}, {7.0f, 255}};
    for (const auto& [a, byte] : alphas)
        EXPECT_EQ(RivetModalViewer::Painter::backgroundColour(0xFF913B40u, a) >> 24, byte) << a;
}
