// Control base: construction, binding, disabled state, displayed and set values, markers, hit areas,
// language offsets, the per-frame report and the focus-ring record.
#include "platform/skia/core/SkSurface.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControl.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/ProductControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::HostEvent;

namespace
{
// Each test gets a fresh fixture, so parameter flags changed in one test do not reach the next.
// Controls are locals of the test body and therefore go before the processor whose parameters they
// were given.
struct ControlBase : ::testing::Test
{
    FixtureProcessor processor;

    std::unique_ptr<RivetBlankControl> blank(int index, RivetControl::Options o = {})
    {
        return std::make_unique<RivetBlankControl>(&processor.parameter(index), unsigned(index), o);
    }
    // The index still picks the parameter and the control's number, while the record passed in
    // replaces the table row. That lets a test change one rule, such as the unit or the link mode,
    // and keep the rest of the row.
    std::unique_ptr<RivetControl> withRecord(int index, RivetParameterDescription record, RivetControl::Options o = {})
    {
        return std::make_unique<RivetControl>(&processor.parameter(index), unsigned(index), o, std::move(record));
    }
    // Returns a copy, so a test may edit the record without touching the shared table.
    static RivetParameterDescription row(int index) { return parameterDescriptions().at(size_t(index)); }
};
} // namespace

TEST_F(ControlBase, ConstructionFlagsSlotsAndRecord)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        auto c = blank(i);
        const bool expectBipolar = i == 1 || i == 5 || i == 13 || i == 20 || i == 22 || i == 23;
        EXPECT_EQ(c->bipolar, expectBipolar) << i;
        EXPECT_FALSE(c->tempoUnits) << i;
        EXPECT_FALSE(c->twoLineText) << i;
        EXPECT_EQ(c->displayedValue.load(), processor.parameter(i).getValue()) << i;
        ASSERT_EQ(c->painter->animations.size(), 7u);
        EXPECT_EQ(c->painter->animations[6].durationMs.load(), 90.0f);
        EXPECT_EQ(c->painter->animations[5].durationMs.load(), 500.0f);
        EXPECT_FALSE(c->painter->animations[1].enabled.load());
        EXPECT_FALSE(c->painter->animations[3].enabled.load());
        // Compares addresses: with an unedited row the painter must point into the table itself,
        // not at an equal copy.
        EXPECT_EQ(c->painter->description, &parameterDescriptions().at(size_t(i))) << "the painter reads the table row";
        EXPECT_TRUE(c->getWantsKeyboardFocus());
        EXPECT_EQ(c->tooltipText, String::fromUTF8(parameterDescriptions().at(size_t(i)).name));
        EXPECT_TRUE(c->followedParameters.empty());

        // Only the id is set here, so the comparison also checks that construction left every
        // other compared field at its default.
        RivetFocusRing::Data expected;
        expected.id = i;
        EXPECT_TRUE(*c->focusRingData == expected) << "index, colour 0 and the defaults";
    }
    // The parameter is null and the index is one past the last, so the table lookup has to throw
    // before the parameter is used. The exact text is the one libc++ gives for std::array; another
    // standard library may word it differently.
    try
    {
        RivetBlankControl(nullptr, parameterCount, {});
        FAIL() << "index 24 must throw";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST_F(ControlBase, BlankControlOptions)
{
    auto d = row(19);
    auto o = RivetBlankControl::optionsFor(d);
    EXPECT_EQ(o.entryKind, 0);
    EXPECT_TRUE(o.gestureOnPress);
    EXPECT_FALSE(o.tapTempo || o.tapOnClick || o.ignoreKeyRepeat || o.wrapAround || o.invertWheel);
    // The tap factor alone switches on three options together; all three were off with the row's
    // own factor just above.
    d.tapTempoScale = 2.0f;
    o = RivetBlankControl::optionsFor(d);
    EXPECT_TRUE(o.tapTempo && o.tapOnClick && o.ignoreKeyRepeat);
}

TEST_F(ControlBase, TempoUnitsFollowMillisecondsAndFrequencyWithoutNoteEntry)
{
    // Kind 5 appears with both display modes: mode 0 gives tempo units and mode 1 does not, so the
    // unit alone does not decide.
    struct Case
    {
        int valueKind, displayMode;
        bool tempo;
    } cases[] = {{8, 0, true}, {13, 0, true}, {5, 0, true}, {5, 1, false}, {6, 0, false}, {4, 0, false}};
    for (const auto& k : cases)
    {
        auto r = row(19);
        r.valueKind = k.valueKind;
        r.displayMode = k.displayMode;
        EXPECT_EQ(withRecord(19, r)->tempoUnits, k.tempo) << k.valueKind << "/" << k.displayMode;
    }
}

TEST_F(ControlBase, TapWindowFromTheUnitTheFactorAndTheRange)
{
    struct Case
    {
        int valueKind;
        float tapFactor, minValue, maxValue;
        double window;
    } cases[] = {
        {5, 2.0f, 1.0f, 100.0f, 2.4},     // factor / minimum x 1.2
        {6, 60.0f, 0.1f, 10.0f, 5.0},     // 720 s capped at 5
        {8, 1000.0f, 1.0f, 2000.0f, 2.4}, // maximum / factor x 1.2
        {4, 1.0f, -30.0f, 30.0f, 5.0},    // other units: 5 s (x 1.2, capped)
    };
    for (const auto& k : cases)
    {
        // The window is the longest tap interval the range allows, plus a fifth, and never more
        // than 5 s. Kind 8 grows with the interval, so its maximum counts: 2000 / 1000 x 1.2 =
        // 2.4. Kinds 5 and 6 shrink as it grows, so their minimum counts: 2 / 1 x 1.2 = 2.4. The
        // tolerance of 1e-12 is tight enough that a single-precision 1.2 would fail.
        auto r = row(19);
        r.valueKind = k.valueKind;
        r.tapTempoScale = k.tapFactor;
        r.minValue = k.minValue;
        r.maxValue = k.maxValue;
        RivetControl::Options o;
        o.tapTempo = true;
        auto c = withRecord(19, r, o);
        ASSERT_NE(c->keys.tapTempo, nullptr);
        EXPECT_NEAR(c->keys.tapTempo->window, k.window, 1e-12) << k.valueKind;
    }
    // The tap object exists only when the option asks for it, so code that uses it has to allow
    // for null.
    EXPECT_EQ(blank(19)->keys.tapTempo, nullptr);
}

TEST_F(ControlBase, DisabledStateByLinkMode)
{
    auto plain = blank(19);
    plain->updateDisabledState();
    EXPECT_FALSE(plain->disabled.load());
    // The first, a middle and the last of the 24 entries; each is cleared again so that the next
    // pass tests its entry alone.
    for (int i : {0, 7, 23})
    {
        plain->disabledBy[i].store(true);
        plain->updateDisabledState();
        EXPECT_TRUE(plain->disabled.load()) << "any entry disables a link-mode-0 control: " << i;
        plain->disabledBy[i].store(false);
    }

    // Link mode 1 on parameter 19: row 0 lists it among its dependants, so it follows parameter 0.
    auto r = row(19);
    // In link mode 1 an excluded index has two effects: it is left out of the followed set, and
    // its own disabled entry then disables the control. The checks below set one cause at a time
    // and undo it before the next, so each result has a single reason.
    r.dependencyMode = 1;
    r.dependencyExclusions = {5};
    auto linked = withRecord(19, r);
    ASSERT_EQ(linked->followedParameters.size(), 1u);
    ASSERT_EQ(linked->followedParameters.count(0), 1u);
    linked->updateDisabledState();
    EXPECT_FALSE(linked->disabled.load()) << "followed parameter on and not disabled";
    linked->disabledBy[0].store(true);
    linked->updateDisabledState();
    EXPECT_TRUE(linked->disabled.load()) << "the only followed parameter is disabled";
    linked->disabledBy[0].store(false);
    linked->followedParameters.at(0).store(false);
    linked->updateDisabledState();
    EXPECT_TRUE(linked->disabled.load()) << "no followed parameter on";
    linked->followedParameters.at(0).store(true);
    linked->disabledBy[5].store(true);
    linked->updateDisabledState();
    EXPECT_TRUE(linked->disabled.load()) << "a required parameter disables";
    linked->disabledBy[5].store(false);
    // Entry 7 is neither followed, excluded nor the control's own. It stays set for the next
    // check, which is harmless because it has just been shown to have no effect.
    linked->disabledBy[7].store(true);
    linked->updateDisabledState();
    EXPECT_FALSE(linked->disabled.load()) << "other entries do not count in link mode 1";
    linked->disabledBy[19].store(true);
    linked->updateDisabledState();
    EXPECT_TRUE(linked->disabled.load()) << "the own entry disables";

    // Excluding the only followed parameter leaves an empty set: always disabled.
    r.dependencyExclusions = {0};
    // The followed set is built at construction, so the edited record needs a new control. Link
    // mode 1 wants at least one followed parameter on, and an empty set can never provide it.
    auto orphan = withRecord(19, r);
    EXPECT_TRUE(orphan->followedParameters.empty());
    orphan->updateDisabledState();
    EXPECT_TRUE(orphan->disabled.load());
}

TEST_F(ControlBase, RefreshParameterStateFollowsEnabledAndActive)
{
    auto c = blank(19);
    c->refreshParameterState();
    EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(c->parameterActive.load());
    EXPECT_TRUE(c->painter->data.staging.lockable);
    // Parameter 19 is this control's own. Switching off its active flag disables the component and
    // also sets the control's own entry in disabledBy, which is how the disabled state gets to see
    // it.
    processor.parameter(param::sidechainExternal).active.store(false);
    c->refreshParameterState();
    EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(c->disabledBy[19].load());
    EXPECT_TRUE(c->disabled.load());
    // The active flag is restored first, so the disabled state below comes from the enabled flag
    // alone. That flag is the one reported through parameterActive.
    processor.parameter(param::sidechainExternal).active.store(true);
    processor.parameter(param::sidechainExternal).enabled.store(false);
    c->refreshParameterState();
    EXPECT_FALSE(c->parameterActive.load());
    EXPECT_TRUE(c->disabled.load());

    // Parameters 0 and 21 cannot be locked, and the painter is told so through its staged data.
    auto first = blank(0);
    first->refreshParameterState();
    EXPECT_FALSE(first->painter->data.staging.lockable);
    auto momentary = blank(21);
    momentary->refreshParameterState();
    EXPECT_FALSE(momentary->painter->data.staging.lockable);
}

TEST_F(ControlBase, DisplayedValueCountsNaNAsAChange)
{
    auto c = blank(20);
    c->painter->finishAnimationFrame(); // starts are no longer suppressed
    const float start = c->displayedValue.load();
    EXPECT_FALSE(c->setDisplayedValue(start));
    EXPECT_TRUE(c->setDisplayedValue(0.25f));
    EXPECT_EQ(c->painter->data.staging.displayedValue, 0.25f);
    // A changed value restarts slot 0 from progress 0, so the painter has a full transition to run
    // for it.
    EXPECT_TRUE(c->painter->animations[0].running.load());
    EXPECT_EQ(c->painter->animations[0].progress.load(), 0.0f);
    EXPECT_TRUE(c->valueTextDirty.load());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(c->setDisplayedValue(nan));
    EXPECT_TRUE(c->setDisplayedValue(nan)) << "NaN never equals the stored NaN";
    // Leaving NaN also counts as a change, although 0.25 had been set before: the comparison is
    // with the last stored value only.
    EXPECT_TRUE(c->setDisplayedValue(0.25f));
}

TEST_F(ControlBase, PlainValueIsSnappedSetAndAnnouncedWithoutGesture)
{
    auto c = blank(20); // Sidechain Tilt, -100..100
    // Clears whatever was recorded so far, so the counts below belong to this one call.
    processor.clearEvents();
    const float n = c->setParameterFromPlainValue(true, 12.34f);
    // The plain value is snapped to the parameter's step grid before it is normalised. The return
    // value and the parameter must both equal this result exactly, not the normalised form of
    // 12.34.
    const float expected = normalisedFromPlain(param::sidechainTilt, snapToStepGrid(param::sidechainTilt, 0, 12.34f));
    EXPECT_EQ(n, expected);
    EXPECT_EQ(processor.parameter(param::sidechainTilt).getValue(), expected);
    EXPECT_EQ(processor.count(HostEvent::valueChanged, 20), 1);
    // No gesture is opened here, so a caller that wants the host to see one edit has to bracket
    // the call itself.
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 20), 0);
    EXPECT_TRUE(c->repaintRequested.load());

    // Only the displayed value moves; the parameter still holds the snapped 12.34. Reading 50 back
    // shows that currentPlainValue works from what is displayed, not from the parameter.
    c->setDisplayedValue(normalisedFromPlain(param::sidechainTilt, 50.0f));
    EXPECT_EQ(c->currentPlainValue(), 50.0f);
}

TEST_F(ControlBase, LockMarkerAndModalDimming)
{
    for (int i : {0, 21})
    {
        auto c = blank(i);
        c->setLocked(true);
        EXPECT_FALSE(c->painter->data.staging.locked) << "ignored for " << i;
    }
    auto c = blank(19);
    c->setLocked(true);
    EXPECT_TRUE(c->painter->data.staging.locked);
    // The exchange reads the request and clears it in one step, so the check after the repeated
    // call can only see a new request.
    EXPECT_TRUE(c->repaintRequested.exchange(false));
    c->setLocked(true);
    EXPECT_FALSE(c->repaintRequested.load()) << "no change, nothing published";

    // Ends the first frame, during which animation starts are suppressed; without it slot 3 would
    // not run.
    c->painter->finishAnimationFrame();
    c->setModalDimmed(true);
    EXPECT_TRUE(c->painter->data.staging.modalDimmed);
    EXPECT_TRUE(c->painter->animations[3].running.load());
}

TEST_F(ControlBase, HitHolesAndControlAreaEdges)
{
    auto r = row(19);
    // The first hole covers x 10 to 30 and y 10 to 15 with both ends included, unlike JUCE's own
    // Rectangle::contains. The second has no width; with inclusive edges it would still take the
    // column x = 50 if empty holes were not passed over.
    r.hitRects = {{10, 10, 20, 5}, {50, 0, 0, 30}};
    auto c = withRecord(19, r);
    c->setBounds(0, 0, 120, 64);
    EXPECT_FALSE(c->hitTest(10, 10));
    EXPECT_FALSE(c->hitTest(30, 15)) << "right and bottom edges belong to the hole";
    EXPECT_TRUE(c->hitTest(31, 15));
    EXPECT_TRUE(c->hitTest(50, 10)) << "a hole without width takes nothing";
    // With mouse clicks switched off the whole control refuses hits, even at a point outside both
    // holes.
    c->setInterceptsMouseClicks(false, false);
    EXPECT_FALSE(c->hitTest(100, 50));

    // activeBounds of row 19: (12, 13, 96, 26).
    EXPECT_TRUE(c->isInsideControlArea({12.0f, 13.0f}));
    // The area ends at 12 + 96 = 108 and 13 + 26 = 39, and those edges are outside it, the
    // opposite of the hole rule above.
    EXPECT_FALSE(c->isInsideControlArea({108.0f, 20.0f}));
    EXPECT_FALSE(c->isInsideControlArea({50.0f, 39.0f}));
    EXPECT_TRUE(c->isInsideControlArea({107.9f, 38.9f}));
}

TEST_F(ControlBase, VisibilityFollowsTheHiddenFlag)
{
    auto c = blank(19);
    c->setVisible(true);
    EXPECT_TRUE(c->isVisible());
    // The flag overrides the request: even setVisible(true) now hides the control.
    // visibilityRequested keeps what the caller asked for apart from what is shown.
    processor.parameter(param::sidechainExternal).layoutUnavailable.store(true);
    c->setVisible(true);
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(c->visibilityRequested);
}

TEST_F(ControlBase, LanguageOffsetsMoveTheControl)
{
    auto r = row(19);
    r.languageOffsets = {{"ja", {3.0f, -2.0f}}};
    auto c = withRecord(19, r);
    // The pair is language index and theme, and index 2 resolves to the tag "ja". The last
    // argument switches the hover markers.
    c->applyLanguageAndTheme({2, 1}, false);
    EXPECT_EQ(c->getTransform(), AffineTransform::translation(3.0f, -2.0f));
    EXPECT_EQ(c->painter->data.staging.language, 2);
    EXPECT_EQ(c->painter->data.staging.theme, 1);
    EXPECT_FALSE(c->painter->data.staging.hoverMarkersEnabled);
    // The offset is replaced only when the record has an entry for the language, so a control that
    // was moved for one language keeps that position in the next one without an entry.
    c->applyLanguageAndTheme({4, 0}, true);
    EXPECT_EQ(c->getTransform(), AffineTransform::translation(3.0f, -2.0f)) << "no entry: the transform stays";
    c->applyLanguageAndTheme({99, 0}, true);
    EXPECT_EQ(c->getTransform(), AffineTransform::translation(3.0f, -2.0f)) << "an unknown index has no tag";
}

TEST_F(ControlBase, AnimateJumpsTheDisabledLevelAndQuantisesTheRingColour)
{
    auto r = row(19);
    r.lightColour[0] = 0.5f; // 127.5 -> 128
    r.lightColour[1] = 1.7f; // clamped
    r.lightColour[2] = -0.2f;
    auto c = withRecord(19, r);
    // Forcing the frame makes animate work although the control is on no window; the unforced call
    // at the end returns false for that reason. Ring colours go through 8-bit steps: 0.5 x 255 =
    // 127.5 becomes 128, so the ring gets 128 / 255, about 0.502, instead of 0.5.
    EXPECT_TRUE(c->animate(true));
    EXPECT_FLOAT_EQ(c->focusRingData->colour[0], 128.0f / 255.0f);
    EXPECT_EQ(c->focusRingData->colour[1], 1.0f);
    EXPECT_EQ(c->focusRingData->colour[2], 0.0f);
    EXPECT_EQ(c->focusRingData->colour[3], 1.0f);

    c->disabledBy[3].store(true);
    c->updateDisabledState();
    c->animate(true);
    EXPECT_EQ(c->painter->data.staging.disabledLevel, 1.0f) << "slot 1 is disabled, so the fade jumps";

    EXPECT_FALSE(c->animate(false)) << "not showing and not forced";
}

TEST_F(ControlBase, FinishedSignalsComeAtFrameEnd)
{
    // Declared before the control, so it outlives the signal that is connected to it.
    struct Receiver : RivetSignals::Trackable
    {
        int calls = 0;
        void finished() { ++calls; }
    } receiver;
    auto c = blank(19);
    c->painter->animations[0].finished.connect(&Receiver::finished, &receiver);
    c->animate(true);
    c->painter->animations[0].start();
    // Twelve advances are enough to finish slot 0. This loop stands for the render thread, while
    // animate is the message thread's half and the place where the signal is emitted, so receivers
    // are not called from the render thread.
    for (int i = 0; i < 12; ++i)
        c->painter->advanceAnimations();
    EXPECT_EQ(receiver.calls, 0) << "the render thread only marks it";
    c->animate(true);
    EXPECT_EQ(receiver.calls, 1);
}

TEST_F(ControlBase, CompleteAnimationsEndsEverySlot)
{
    auto c = blank(19);
    c->animate(true);
    c->painter->animations[5].start();
    // This only marks the slots and asks for a repaint; progress moves in the next advance. Slot 5
    // lasts 500 ms, so reaching 1 after a single advance can only come from the mark.
    c->completeAnimations();
    for (const auto& a : c->painter->animations)
        EXPECT_TRUE(a.skipToEnd.load());
    EXPECT_TRUE(c->repaintRequested.load());
    c->painter->advanceAnimations();
    EXPECT_EQ(c->painter->animations[5].progress.load(), 1.0f);
}

TEST(FocusRingData, DefaultsNoRingAndFieldEquality)
{
    const RivetFocusRing::Data none = RivetFocusRing::Data::none();
    EXPECT_EQ(none.id, -1);
    EXPECT_FALSE(none.visible);
    EXPECT_EQ(none.dashOn, 4.0f);
    EXPECT_EQ(none.dashOff, 3.0f);
    EXPECT_EQ(none.margin, 3.0f);
    EXPECT_EQ(none.strokeWidth, 2.0f);
    EXPECT_EQ(none.shape, 0);
    // Two rows of three, with the translation last in each row; transform[5] is therefore the
    // vertical shift.
    const float identity[6] = {1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(none.transform[i], identity[i]);

    // Copies the default record and lets the caller edit it, so each failed equality below points
    // to the one field that was changed.
    auto changed = [&none](auto edit) {
        RivetFocusRing::Data d = none;
        edit(d);
        return d;
    };
    EXPECT_TRUE(none == RivetFocusRing::Data());
    EXPECT_FALSE(none == changed([](auto& d) { d.id = 3; }));
    EXPECT_FALSE(none == changed([](auto& d) { d.colour[3] = 0.5f; }));
    EXPECT_FALSE(none == changed([](auto& d) { d.transform[5] = 1.0f; }));
    EXPECT_FALSE(none == changed([](auto& d) { d.visible = true; }));
    EXPECT_FALSE(none == changed([](auto& d) { d.shape = 2; }));
    EXPECT_FALSE(none == changed([](auto& d) { d.height = 1.0f; }));
    // A bytewise comparison would get both this and the -0.0 case wrong: NaN must differ from
    // itself, and -0.0 must equal 0.0. A ring record holding NaN therefore counts as changed at
    // every comparison.
    const auto withNaN = changed([](auto& d) { d.x = std::numeric_limits<float>::quiet_NaN(); });
    EXPECT_FALSE(withNaN == withNaN) << "floats compare as floats";
    EXPECT_TRUE(none == changed([](auto& d) { d.y = -0.0f; }));
}

TEST_F(ControlBase, KeysReachOnlyTheFocusedTarget)
{
    auto c = blank(20);
    auto other = blank(19);
    RivetKeyHandler& handler = *c;
    EXPECT_FALSE(handler.isKeyTarget(nullptr));
    EXPECT_FALSE(handler.isKeyTarget(other.get()));
    EXPECT_TRUE(handler.isKeyTarget(c.get()));
    c->popupOpen = true;
    EXPECT_FALSE(handler.isKeyTarget(c.get())) << "nothing while the control's popup menu is open";
    c->popupOpen = false;
    // Not focused: the control leaves the key alone and nothing is held.
    EXPECT_FALSE(handler.keyPressed(KeyPress(KeyPress::upKey), c.get()));
    EXPECT_TRUE(c->heldKeys.empty());
    EXPECT_FALSE(handler.keyPressed(KeyPress(KeyPress::upKey), other.get()));
}

TEST_F(ControlBase, IdleEditorTickAllocatesNothing)
{
    // The editor calls animate (false) on all 24 controls every frame; with nothing changed that frame
    // must not touch the heap (the benchmark times it).
    auto controls = ControlHarness::makeProductControls(
        [this](unsigned int i) -> RivetAudioParameter& { return processor.parameter(int(i)); });
    ASSERT_EQ(controls.size(), std::size_t(parameterCount));
    if (!ControlHarness::TestEditorWindow::available())
        GTEST_SKIP() << "no X display";
    // A control animates only while it is showing: on the window at its place, as in the editor.
    ControlHarness::TestEditorWindow window(processor);
    for (auto& c : controls)
    {
        window.add(*c, c->description.bounds.toNearestInt());
        // The one-off work is done before anything is counted: language and theme, the first
        // forced frame, and the end of every running animation.
        c->applyLanguageAndTheme({0, 0}, true);
        c->animate(true);
        c->completeAnimations();
    }
    ASSERT_TRUE(controls.front()->isShowing());
    // The render thread ends the animations as it paints: a few frames of each painter settle them.
    std::vector<uint32_t> pixels(size_t(400 * 300));
    // The surface draws straight into the vector and does not own it, so the vector has to live
    // longer. A row is 400 pixels of 4 bytes.
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(400, 300), pixels.data(), 400 * 4);
    for (int frame = 0; frame < 5; ++frame)
        for (auto& c : controls)
        {
            c->animate(false);
            for (int paint = 0; paint < 3; ++paint)
                c->painter->paint(surface->getCanvas());
        }

    // Hidden anywhere up the chain, or off the desktop: the frame does nothing.
    auto& probe = *controls.front();
    // Set by hand so that the hidden frames have something to lose: animate must return early and
    // leave the request standing.
    probe.repaintRequested.store(true);
    window.editor.setVisible(false);
    EXPECT_FALSE(probe.animate(false));
    window.editor.setVisible(true);
    // Visible itself but on no window, so a child of it is not showing either. Adding the probe
    // here also takes it out of the test window, which is why it is put back below.
    Component offDesktop;
    offDesktop.setVisible(true);
    offDesktop.addAndMakeVisible(probe);
    EXPECT_FALSE(probe.animate(false));
    EXPECT_TRUE(probe.repaintRequested.load()) << "the change waits for a shown frame";
    window.add(probe, probe.description.bounds.toNearestInt());
    // Uses up the request left pending above; otherwise the counted frames would start with work
    // to do.
    probe.animate(false);

    // The count is per thread, so allocations made by other threads meanwhile do not disturb it.
    const size_t before = CountingAllocator::threadAllocations();
    bool animating = false;
    // Ten frames over 24 controls make 240 calls. Results are gathered with |=, which does not
    // short-circuit, so every control is called and no assertion runs between the two readings of
    // the counter.
    for (int frame = 0; frame < 10; ++frame)
        for (auto& c : controls)
            animating |= c->animate(false);
    EXPECT_EQ(CountingAllocator::threadAllocations() - before, 0u);
    EXPECT_FALSE(animating) << "a settled editor asks for no further frames";
}
