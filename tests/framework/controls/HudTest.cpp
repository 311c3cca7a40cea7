// HUD: the product's row with a slot that sets the parameter as the editor does, the toggle's
// remembered value, tooltips, labels by language, and pictures of both states.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetHUDControl.h"

#include "tests/framework/controls/WidgetSheet.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/ScopedDrawingDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace juce;
using ControlHarness::FixtureProcessor;

namespace
{
/// The editor's side: sets the parameter without a gesture and hands the value back to the HUD.
struct EditorSlot : RivetSignals::Trackable
{
    // Both are held by reference, so the processor and the HUD must be declared before the slot
    // and outlive it.
    FixtureProcessor& processor;
    RivetHUDControl& hud;
    // Holds what the HUD asked for, in order. Values the tests set themselves go through set and
    // leave no entry, so the size counts the HUD's requests alone.
    std::vector<std::pair<unsigned, float>> requests;

    EditorSlot(FixtureProcessor& p, RivetHUDControl& h) : processor(p), hud(h)
    {
        hud.valueRequested.connect(&EditorSlot::onValue, this);
    }
    // Completes the round trip: the HUD's request becomes the parameter's value and comes back
    // through parameterChanged. That return must not raise another request, or the two would call
    // each other endlessly.
    void onValue(unsigned index, float normalised)
    {
        requests.emplace_back(index, normalised);
        set(index, normalised);
    }
    void set(unsigned index, float normalised)
    {
        auto& parameter = processor.parameter(int(index));
        parameter.setValue(normalised);
        // In JUCE setValue alone does not tell the listeners, so the message is sent separately.
        // The HUD is then given the value read back from the parameter, not the one requested.
        parameter.sendValueChangedMessageToListeners(normalised);
        hud.parameterChanged(index, parameter.getValue());
    }
    void setDecibels(float db) { set(13, normalisedFromPlain(13, db)); }
};

// The dash is written as UTF-8 bytes, so the text has to pass through fromUTF8; a JUCE String
// built from a plain char pointer expects ASCII.
const String noiseOff = String::fromUTF8("Lo-Fi Noise Gain \xe2\x80\x94 Noise Off");
const String noiseOn = String::fromUTF8("Lo-Fi Noise Gain \xe2\x80\x94 Noise On");

void click(RivetHUDControl& hud)
{
    // What a plain click does: next state, pulse, `clicked`.
    RivetTextButton& b = *hud.buttons[0];
    // The state changes before the signal goes out, because the signal carries the new state. The
    // remainder wraps it: with two states, 1 goes to (1 + 1) % 2 = 0.
    b.setState((b.currentState + 1) % b.stateCount, true);
    b.clicked.emit(b.currentState, b.id);
}
} // namespace

TEST(Hud, ToggleFollowsTheParameterAndRestoresTheRememberedLevel)
{
    FixtureProcessor processor;
    RivetHUDControl hud(hudControlSpec());
    EditorSlot editor(processor, hud);
    ASSERT_EQ(hud.buttons.size(), 1u);
    EXPECT_EQ(hud.buttons[0]->getBounds(), Rectangle<int>(0, 0, 46, 26));
    EXPECT_FLOAT_EQ(hud.rememberedValues[0], 0.0f);

    // The lowest level counts as off, which is state 1. The higher level set next brings state 0
    // and is stored in decibels as the one to return to.
    editor.setDecibels(-96.0f);
    EXPECT_EQ(hud.buttons[0]->currentState, 1u);
    EXPECT_EQ(hud.buttons[0]->tooltipText, noiseOff);

    editor.setDecibels(-12.0f);
    EXPECT_EQ(hud.buttons[0]->currentState, 0u);
    EXPECT_FLOAT_EQ(hud.rememberedValues[0], -12.0f);
    EXPECT_EQ(hud.buttons[0]->tooltipText, noiseOn);

    // The first click switches off and requests 0; the second requests the remembered level. Over
    // a range from -96 to 12 dB, -12 dB is 84 / 108 = 0.7777778. The zero that came back after the
    // first click must not have replaced the remembered value.
    click(hud);
    click(hud);
    ASSERT_EQ(editor.requests.size(), 2u);
    EXPECT_EQ(editor.requests[0].first, 13u);
    EXPECT_FLOAT_EQ(editor.requests[0].second, 0.0f);
    EXPECT_NEAR(editor.requests[1].second, 0.7777778f, 1e-6f);
    EXPECT_EQ(hud.buttons[0]->currentState, 0u);

    // A separate HUD with its own slot on the same processor, so nothing remembered above carries
    // over. Here 0 dB comes back as 96 / 108 = 0.8888889.
    RivetHUDControl fresh(hudControlSpec());
    EditorSlot second(processor, fresh);
    second.setDecibels(0.0f);
    click(fresh);
    click(fresh);
    ASSERT_EQ(second.requests.size(), 2u);
    EXPECT_FLOAT_EQ(second.requests[0].second, 0.0f);
    EXPECT_NEAR(second.requests[1].second, 0.8888889f, 1e-6f);

    // Unknown parameters and ids change nothing.
    fresh.parameterChanged(5, 0.0f);
    fresh.buttonClicked(1, 99);
    EXPECT_EQ(second.requests.size(), 2u);
    EXPECT_EQ(fresh.buttons[0]->currentState, 0u);
}

TEST(Hud, AnimateReportsNothingWhileAButtonFlashes)
{
    RivetHUDControl hud(hudControlSpec());
    // This first call takes up whatever the new HUD has to report, so the result after the flash
    // concerns the flash alone.
    hud.animate(false);
    hud.buttons[0]->flash();
    EXPECT_FALSE(hud.animate(false));
    EXPECT_TRUE(hud.buttons[0]->painter->animations[1].running.load());
    EXPECT_TRUE(hud.buttons[0]->animate(false)) << "the button reports its own frames";
}

TEST(Hud, LabelsByLanguageInTheDefaultStyleOnly)
{
    // One closed outline: the three points serve a move and two lines, and the closing verb takes
    // none. The two themes have different colours, so a lookup in the wrong one shows in
    // fillColour.
    const nlohmann::json entry = {{"default", {{"fill", {"f", 0xFF00FF00u}}}},
                                  {"dark", {{"fill", {"f", 0xFFFF0000u}}}},
                                  {"sk_pts", {{0, 0}, {10, 0}, {10, 10}}},
                                  {"sk_verbs", {0, 1, 1, 5}},
                                  {"bounds", {0, 0, 10, 10}}};
    nlohmann::json fixture;
    // Spelled out with json::array because a braced single element can be read as a copy of that
    // element instead of a list holding it.
    fixture["hud-controls"]["0"]["0"]["en"] = nlohmann::json::array({entry});
    fixture["hud-controls"]["0"]["1"]["en"] = nlohmann::json::array({entry});
    // Must be in place before loadLabels is called, since the labels are taken from the document
    // at that moment.
    ScopedDrawingDocument document(fixture);
    RivetHUDControl hud(hudControlSpec());
    EXPECT_EQ(hud.buttons[0]->states[0], nullptr) << "empty until the labels are loaded";

    hud.loadLabels(0);
    for (unsigned s : {0u, 1u})
    {
        const auto& state = hud.buttons[0]->states[s];
        ASSERT_TRUE(state != nullptr && state->shapes != nullptr);
        ASSERT_EQ(state->shapes->shapes.size(), 1u);
        EXPECT_EQ(state->shapes->shapes[0].fillColour, 0xFF00FF00u) << "the HUD reads \"default\" in both themes";
    }

    // A language without drawings, or no language at all: the English labels, never empty buttons.
    for (unsigned language : {3u, 99u})
        for (unsigned s : {0u, 1u})
        {
            hud.loadLabels(language);
            const auto& state = hud.buttons[0]->states[s];
            ASSERT_TRUE(state != nullptr && state->shapes != nullptr);
            ASSERT_EQ(state->shapes->shapes.size(), 1u) << language;
            EXPECT_EQ(state->shapes->shapes[0].fillColour, 0xFF00FF00u);
        }
    // Its own drawings where it has them.
    nlohmann::json own = fixture;
    // Language 3 reads the "pt" key. Two entries make these drawings distinguishable from the
    // English single one, and state 1 gets none, which shows that the fallback is decided for each
    // state separately.
    own["hud-controls"]["0"]["0"]["pt"] = nlohmann::json::array({entry, entry});
    ScopedDrawingDocument portuguese(own);
    hud.loadLabels(3);
    EXPECT_EQ(hud.buttons[0]->states[0]->shapes->shapes.size(), 2u);
    EXPECT_EQ(hud.buttons[0]->states[1]->shapes->shapes.size(), 1u);
}

// The product's HUD in state 0 ("Noise On") and state 1 ("Noise Off"), side by side over the
// editor's light panel colour, with the drawings of the generated document.
TEST(Hud, Pictures)
{
    // The cells keep raw pointers to the painters, so every HUD has to stay alive until the
    // pictures are rendered. Growing this vector moves the owning pointers, not the HUDs
    // themselves.
    std::vector<std::unique_ptr<RivetHUDControl>> huds;
    std::vector<WidgetSheet::Cell> cells;
    for (unsigned state : {0u, 1u})
    {
        auto hud = std::make_unique<RivetHUDControl>(hudControlSpec());
        hud->loadLabels(0);
        hud->scaffold->bounds = {0, 0, 46, 26};
        RivetTextButton& b = *hud->buttons[0];
        b.scaffold->bounds = {0, 0, 46, 26};
        b.setState(state, false);
        // Set straight to its end value, so that the picture shows a settled state rather than a
        // point in a transition.
        b.painter->smoothedOn = state == 1 ? 1.0f : 0.0f;
        // The button covers the whole 46 by 26 HUD, so both painters share one position. The
        // second pair starts at 10 + 60 = 70 and ends at 116, which leaves a margin of 10 in the
        // width of 126.
        cells.push_back({hud->painter.get(), {10 + int(state) * 60, 8}});
        cells.push_back({b.painter.get(), {10 + int(state) * 60, 8}});
        huds.push_back(std::move(hud));
    }
    for (float scale : {1.0f, 2.0f})
    {
        // On the HUD's plate as the light theme's background draws it.
        const Image image = WidgetSheet::render(126, 42, scale, 0xFF595959u, cells);
        EXPECT_TRUE(PictureCompare::matchesReference(image, "controls", scale == 1.0f ? "hud_1x" : "hud_2x"));
    }
}
