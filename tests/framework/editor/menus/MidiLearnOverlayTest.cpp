// The MIDI learn overlay (a pink glow along the inside of the edge, nothing in the middle, no clicks
// taken from the controls below it) and what learning does to each control's click focus.
#include "framework/controls/RivetNumberControl.h"
#include "framework/editor/menus/RivetMidiLearnMode.h"
#include "framework/editor/menus/RivetMidiLearnOverlay.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

TEST(MidiLearnOverlay, GlowsPinkAlongTheInsideOfTheEdgeOnly)
{
    RivetMidiLearnOverlay overlay;
    overlay.scaffold->bounds = {0, 0, 120, 80};
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = ControlHarness::renderPainter(*overlay.painter, 120, 80, scale);
        const auto at = [&](int x, int y) {
            return PictureCompare::premultipliedAt(image, int(float(x) * scale), int(float(y) * scale));
        };
        const uint32_t edge = at(0, 40);
        const uint32_t inside = at(6, 40);
        const uint32_t middle = at(60, 40);
        SCOPED_TRACE(scale);
        if (scale == 2.0f)
            PictureCompare::writeOutput(image, "editor", "midi_learn_overlay_2x.png"); // for a look
        EXPECT_GT(edge >> 24, 60u);
        EXPECT_GT(edge >> 24, inside >> 24); // fades towards the middle
        EXPECT_GT(inside >> 24, 0u);
        EXPECT_EQ(middle >> 24, 0u);
        // Pink: red at full weight, green low, blue about 58 % of red (premultiplied alike).
        const double a = double(edge >> 24), r = double((edge >> 16) & 0xff), g = double((edge >> 8) & 0xff),
                     b = double(edge & 0xff);
        EXPECT_NEAR(r, a, 2.0);
        EXPECT_NEAR(g, a * 20.0 / 255.0, 2.0);
        EXPECT_NEAR(b, a * 147.0 / 255.0, 2.0);
    }
}

TEST(MidiLearnOverlay, ClicksPassThroughToTheViewsBelow)
{
    juce::Component content;
    content.setBounds(0, 0, 200, 100);
    content.setVisible(true);
    juce::Component control;
    control.setBounds(10, 10, 50, 50);
    content.addAndMakeVisible(control);
    RivetMidiLearnOverlay overlay;
    overlay.setBounds(content.getLocalBounds());
    content.addAndMakeVisible(overlay); // the last child, above every view
    EXPECT_EQ(content.getComponentAt(20, 20), &control);
    EXPECT_EQ(content.getComponentAt(150, 80), &content);
}

TEST(MidiLearnMode, ClickFocusFollowsTheFocusSettingAndSparesHqModeWhileLearning)
{
    ControlHarness::FixtureProcessor processor;
    const struct
    {
        int focusMode;
        bool learning;
        int index;
        bool grabs;
    } cases[] = {{0, false, 6, true},  {0, true, 6, true},  {0, false, 16, true},  {0, true, 16, false},
                 {1, false, 6, false}, {1, true, 6, false}, {1, false, 16, false}, {1, true, 16, false}};
    for (const auto& c : cases)
    {
        juce::RivetNumberControl control(&processor.parameter(c.index), unsigned(c.index));
        control.keyboardFocusMode.store(c.focusMode);
        RivetMidiLearnMode::applyToControl(control, c.learning);
        EXPECT_EQ(control.getMouseClickGrabsKeyboardFocus(), c.grabs) << c.focusMode << c.learning << c.index;
        EXPECT_EQ(control.midiLearnActive.load(), c.learning);
    }
}
