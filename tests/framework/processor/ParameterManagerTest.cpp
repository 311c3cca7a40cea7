#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetParameterManager.h"
#include "framework/processor/RivetPresetController.h"
#include "framework/processor/RivetUndoManager.h"

#include "tests/framework/processor/PresetTestProcessor.h"
#include "tests/framework/processor/PresetTestSupport.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace PresetTestSupport;

namespace
{
/// Records undoStateChanged and parameterValueChanged.
class ManagerRecorder : public RivetSignals::Trackable
{
public:
    void onUndoState(bool canUndo, bool canRedo)
    {
        undoStates.push_back(std::string(canUndo ? "1" : "0") + (canRedo ? "1" : "0"));
    }
    void onValue(int index, float) { changedIndices.push_back(index); }

    std::vector<std::string> undoStates;
    std::vector<int> changedIndices;
};

class ParameterManagerTest : public ::testing::Test
{
protected:
    std::int64_t clockMs = 1'700'000'000'000;
    PresetTestProcessor processor;
    std::unique_ptr<RivetUndoManager> undo = std::make_unique<RivetUndoManager>([this] { return clockMs; });
    std::unique_ptr<RivetParameterManager> manager = std::make_unique<RivetParameterManager>(processor, *undo);
    ManagerRecorder recorder;

    ParameterManagerTest()
    {
        undo->undoStateChanged.connect(&ManagerRecorder::onUndoState, &recorder);
        manager->parameterValueChanged.connect(&ManagerRecorder::onValue, &recorder);
    }

    ~ParameterManagerTest() override
    {
        manager.reset();
        undo.reset();
    }

    juce::AudioProcessorParameter& parameter(int index) { return *processor.getParameters()[index]; }

    /// A control's drag: gesture begin, the values, gesture end.
    void drag(int index, std::initializer_list<float> values)
    {
        parameter(index).beginChangeGesture();
        for (float v : values)
            parameter(index).setValueNotifyingHost(v);
        parameter(index).endChangeGesture();
    }
};
} // namespace

TEST_F(ParameterManagerTest, ChangesAreFannedOutAndIndicesAbove23Ignored)
{
    processor.set(4, 0.3f);
    EXPECT_EQ(recorder.changedIndices, std::vector<int>({4}));
    manager->audioProcessorParameterChanged(&processor, parameterCount, 0.5f);
    manager->audioProcessorParameterChangeGestureBegin(&processor, parameterCount);
    manager->audioProcessorParameterChangeGestureEnd(&processor, parameterCount);
    EXPECT_EQ(recorder.changedIndices.size(), 1u);
    EXPECT_FALSE(undo->undo());
}

TEST_F(ParameterManagerTest, ADragEndingWhereItBeganLeavesNoStep)
{
    const float start = processor.value(2);
    drag(2, {0.9f, 0.1f, start});
    EXPECT_EQ(undo->getNumSets(), 0u);
    EXPECT_TRUE(recorder.undoStates.empty());

    // A gesture end without its begin is ignored.
    parameter(param::wowFlutterAmount).endChangeGesture();
    EXPECT_EQ(undo->getNumSets(), 0u);
}

TEST_F(ParameterManagerTest, OverlappingDragsBecomeOneActionThatUndoesBoth)
{
    const float start2 = processor.value(2), start3 = processor.value(3);
    parameter(param::compressionAmount).beginChangeGesture();
    parameter(param::compressionAmount).setValueNotifyingHost(0.9f);
    parameter(param::wowFlutterAmount).beginChangeGesture();
    parameter(param::wowFlutterAmount).setValueNotifyingHost(0.7f);
    parameter(param::compressionAmount).endChangeGesture();
    EXPECT_EQ(undo->getNumSets(), 0u); // the second gesture is still open
    parameter(param::wowFlutterAmount).endChangeGesture();
    EXPECT_EQ(undo->getNumSets(), 1u);
    EXPECT_EQ(recorder.undoStates, std::vector<std::string>({"10"}));

    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(2), start2, 1e-6f);
    EXPECT_NEAR(processor.value(3), start3, 1e-6f);
    EXPECT_EQ(recorder.undoStates.back(), "01"); // back at the start
    EXPECT_TRUE(undo->redo());
    EXPECT_NEAR(processor.value(2), 0.9f, 1e-6f);
    EXPECT_NEAR(processor.value(3), 0.7f, 1e-6f);
    EXPECT_EQ(recorder.undoStates.back(), "10");
    EXPECT_FALSE(undo->redo());
}

TEST_F(ParameterManagerTest, StepsJoinWithinHalfASecondOfTheStepsCreation)
{
    const float start = processor.value(2);
    drag(2, {0.2f});
    clockMs += 300;
    drag(3, {0.3f}); // 0.3 s after the step was created: joins it
    EXPECT_EQ(undo->getNumSets(), 1u);
    clockMs += 300;
    drag(4, {0.4f}); // 0.6 s after the creation, though 0.3 s after the last addition: a new step
    EXPECT_EQ(undo->getNumSets(), 2u);
    EXPECT_EQ(recorder.undoStates, std::vector<std::string>({"10", "10", "10"}));

    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(4), 0.5f, 1e-6f);
    EXPECT_NEAR(processor.value(3), 0.3f, 1e-6f);
    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(2), start, 1e-6f);
    EXPECT_NEAR(processor.value(3), 0.15f, 1e-6f);
    recorder.undoStates.clear();
    EXPECT_FALSE(undo->undo());
    EXPECT_TRUE(recorder.undoStates.empty());
}

TEST_F(ParameterManagerTest, ANewActionAfterAnUndoDropsTheRedoTail)
{
    drag(2, {0.2f});
    clockMs += 1000;
    drag(2, {0.3f});
    clockMs += 1000;
    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(2), 0.2f, 1e-6f);

    drag(4, {0.9f});
    EXPECT_EQ(undo->getNumSets(), 2u);
    EXPECT_EQ(recorder.undoStates.back(), "10");
    EXPECT_FALSE(undo->redo());
    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(4), 0.5f, 1e-6f);
    EXPECT_NEAR(processor.value(2), 0.2f, 1e-6f);
    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(2), 0.5f, 1e-6f);
}

TEST_F(ParameterManagerTest, AfterAnUndoOrRedoTheNextActionStartsItsOwnStep)
{
    drag(2, {0.2f});
    EXPECT_TRUE(undo->undo());
    EXPECT_TRUE(undo->redo());
    clockMs += 100; // well within half a second of the step's creation
    drag(3, {0.3f});
    EXPECT_EQ(undo->getNumSets(), 2u);
}

TEST_F(ParameterManagerTest, ABComparison)
{
    // The first switch keeps the values: B starts as a copy of A.
    EXPECT_EQ(manager->toggleAB("", false), 1);
    EXPECT_NEAR(processor.value(2), 0.5f, 1e-6f);

    processor.set(2, 0.9f);                     // B moves
    EXPECT_EQ(manager->toggleAB("", false), 0); // back to A
    EXPECT_NEAR(processor.value(2), 0.5f, 1e-6f);
    EXPECT_EQ(manager->toggleAB("", false), 1); // B again
    EXPECT_NEAR(processor.value(2), 0.9f, 1e-6f);
    EXPECT_EQ(manager->abState, 1);
    EXPECT_EQ(undo->getNumSets(), 0u); // not undo steps

    // Copy from B: both slots take the current values and the state flips to A; nothing is applied.
    EXPECT_EQ(manager->toggleAB("", true), 0);
    processor.set(2, 0.1f);
    EXPECT_EQ(manager->toggleAB("", false), 1);
    EXPECT_NEAR(processor.value(2), 0.9f, 1e-6f);
    EXPECT_EQ(manager->toggleAB("", false), 0);
    EXPECT_NEAR(processor.value(2), 0.1f, 1e-6f);
}

TEST_F(ParameterManagerTest, CopyFromAGivesBothSlotsTheCurrentValues)
{
    processor.set(5, 0.25f);
    EXPECT_EQ(manager->toggleAB("", true), 1);
    EXPECT_NEAR(processor.value(5), 0.25f, 1e-6f);
    processor.set(5, 0.75f);
    EXPECT_EQ(manager->toggleAB("", false), 0); // shows A, the copy
    EXPECT_NEAR(processor.value(5), 0.25f, 1e-6f);
}

TEST_F(ParameterManagerTest, AChangeFromAnotherThreadLeavesNoTrace)
{
    std::thread audio([this] {
        parameter(param::compressionAmount).beginChangeGesture();
        parameter(param::compressionAmount).setValueNotifyingHost(0.8f);
        parameter(param::compressionAmount).endChangeGesture();
    });
    audio.join();
    EXPECT_NEAR(processor.value(2), 0.8f, 1e-6f);
    EXPECT_TRUE(recorder.changedIndices.empty());
    EXPECT_EQ(undo->getNumSets(), 0u);

    // A gesture begun elsewhere does not leave a pending action behind either.
    drag(3, {0.6f});
    EXPECT_EQ(undo->getNumSets(), 1u);

    // On the audio thread the manager returns at once: it allocates nothing there.
    std::size_t allocated = 1;
    std::thread host([&] {
        const std::size_t before = CountingAllocator::allocations();
        manager->audioProcessorParameterChangeGestureBegin(&processor, 2);
        manager->audioProcessorParameterChanged(&processor, 2, 0.25f);
        manager->audioProcessorParameterChangeGestureEnd(&processor, 2);
        allocated = CountingAllocator::allocations() - before;
    });
    host.join();
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(undo->getNumSets(), 1u);
}

TEST_F(ParameterManagerTest, DestroyingTheUndoManagerAnnouncesAnEmptyHistory)
{
    drag(2, {0.2f});
    manager.reset();
    undo.reset();
    EXPECT_EQ(recorder.undoStates.back(), "00");
}

TEST_F(ParameterManagerTest, NoParameterOfTheProductIsLinked)
{
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_TRUE(RivetParameterManager::linkedIndices(i).empty()) << i;
}

// ---- Preset recall as one step ---------------------------------------------------------------

namespace
{
class PresetUndoTest : public ParameterManagerTest
{
protected:
    ScratchHome home;
    juce::File factory = home.folder.getChildFile("factory.json");
    std::shared_ptr<RivetPresetController> controller;

    PresetUndoTest()
    {
        writeBytes(factory, R"({"KT3X": {"favorite": "p1", "sections": [{"section": "S", "presets": [
            {"name": "P1", "uuid": "p1", "values": {"2": 50, "3": 15}},
            {"name": "P2", "uuid": "p2", "values": {"2": 80, "3": 60}},
            {"name": "P3", "uuid": "p3", "values": {"2": 80, "3": 60}}]}]}})");
        // Wired as the processor wires them.
        controller = std::make_shared<RivetPresetController>(processor, processor.pluginState);
        controller->presetChangeStarted.connect(&RivetParameterManager::beginPresetChange, manager.get());
        controller->presetChangeFinished.connect(&RivetParameterManager::endPresetChange, manager.get());
        controller->presetUuidChanged.connect(&RivetPluginState::setLastPresetRecorded, &processor.pluginState);
        manager->setPresetController(controller);
        controller->sources = {{presetSourceFactory, factory.getFullPathName()}};
        controller->load();
    }

    ~PresetUndoTest() override
    {
        manager.reset();
        controller.reset();
    }

    juce::String current() const { return controller->presets[controller->currentPresetIndex].uuid; }
};
} // namespace

TEST_F(PresetUndoTest, RecallUndoAndRedoRestoreValuesPresetAndModifiedFlag)
{
    ASSERT_EQ(current(), "p1");
    processor.set(4, 0.9f);
    controller->updateModified(4u, 0.9f); // P1 holds no value for 4: still not modified
    processor.set(2, 0.7f);
    controller->updateModified(2u, 0.7f);
    ASSERT_TRUE(controller->modified);

    EXPECT_TRUE(controller->recallPreset(1, 1, true));
    EXPECT_EQ(undo->getNumSets(), 1u);
    EXPECT_NEAR(processor.value(2), 0.8f, 1e-6f);
    EXPECT_FALSE(controller->modified);

    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(2), 0.7f, 1e-6f);
    EXPECT_NEAR(processor.value(3), 0.15f, 1e-6f);
    EXPECT_NEAR(processor.value(4), 0.9f, 1e-6f);
    EXPECT_EQ(current(), "p1");
    EXPECT_TRUE(controller->modified);
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("LastPresetRecorded"), "p1");
    EXPECT_EQ(undo->getNumSets(), 1u); // the undo itself recorded nothing

    EXPECT_TRUE(undo->redo());
    EXPECT_NEAR(processor.value(2), 0.8f, 1e-6f);
    EXPECT_NEAR(processor.value(3), 0.6f, 1e-6f);
    EXPECT_EQ(current(), "p2");
    EXPECT_FALSE(controller->modified);
}

TEST_F(PresetUndoTest, ARecallIsAStepOfItsOwnEvenWithoutChangedValues)
{
    drag(5, {0.1f});
    controller->updateModified({}, {});
    EXPECT_TRUE(controller->recallPreset(1, 1, true)); // within 0.5 s of the drag, still its own step
    EXPECT_EQ(undo->getNumSets(), 2u);
    EXPECT_TRUE(controller->recallPreset(2, 1, true)); // P3 holds P2's values
    EXPECT_EQ(undo->getNumSets(), 3u);
    EXPECT_TRUE(undo->undo());
    EXPECT_EQ(current(), "p2");
    EXPECT_TRUE(undo->undo());
    EXPECT_EQ(current(), "p1");
    EXPECT_NEAR(processor.value(5), 0.1f, 1e-6f);
}

TEST_F(PresetUndoTest, ARecallDiscardsAnUnfinishedGesture)
{
    parameter(param::outputGain).beginChangeGesture();
    parameter(param::outputGain).setValueNotifyingHost(0.1f);
    EXPECT_TRUE(controller->recallPreset(1, 1, true));
    parameter(param::outputGain).endChangeGesture(); // its action went with the recall: ignored
    EXPECT_EQ(undo->getNumSets(), 1u);
}

// The issue's sequence with a user preset: chosen from the factory presets, made default, saved as a
// user preset, renamed and made default; the factory default again; another preset chosen; Reset
// All to Defaults; the user preset deleted; undo twice. The second undo brings back the user
// preset's values, but its preset is gone: it falls back to the default preset, as a load does when
// the preset it should select is gone (marked modified), instead of leaving the name of the preset
// whose step was undone over values that are not its own.
namespace
{
/// What the editor's toolbar shows (the preset's name, italic while modified), and the editor's
/// update of the modified flag at every change it observes.
struct ToolbarStandIn : RivetSignals::Trackable
{
    RivetPresetController* controller = nullptr;
    juce::String name;
    bool modified = false;
    void onName(const juce::String& n, bool) { name = n; }
    void onModified(bool m) { modified = m; }
    void onValue(int index, float value) { controller->updateModified(unsigned(index), value); }
};
} // namespace

TEST_F(PresetUndoTest, UndoToAStepWhosePresetWasDeletedNamesTheDefault)
{
    controller->sources = {{presetSourceUser, RivetPresetFiles::userFilePath},
                           {presetSourceFactory, factory.getFullPathName()}};
    controller->load();
    ToolbarStandIn toolbar;
    toolbar.controller = controller.get();
    controller->presetNameChanged.connect(&ToolbarStandIn::onName, &toolbar);
    controller->modifiedChanged.connect(&ToolbarStandIn::onModified, &toolbar);
    manager->parameterValueChanged.connect(&ToolbarStandIn::onValue, &toolbar);
    auto indexOf = [&](const juce::String& uuid) { return controller->findPresetByKey(uuid).get(); };
    auto recall = [&](unsigned index) {
        EXPECT_TRUE(controller->recallPreset(index, 1, true));
        clockMs += 2000;
    };

    recall(indexOf("p2"));
    controller->makeDefaultPreset(indexOf("p2"));
    RivetPresetController::Values values{};
    for (int i = 0; i < parameterCount; ++i)
        values[std::size_t(i)] = plainFromNormalised(i, processor.value(i));
    values[param::wowFlutterAmount] = 40.0f; // the user preset's own
    const juce::String mine = controller->saveNewPreset("Mine", "", "", values);
    clockMs += 2000;
    controller->editPreset(mine, "Mine Renamed", "");
    controller->makeDefaultPreset(indexOf(mine));
    controller->makeDefaultPreset(indexOf("p1"));
    ASSERT_EQ(toolbar.name, "Mine Renamed");
    recall(indexOf("p3"));
    recall(controller->defaultPresetIndex); // Reset All to Defaults
    ASSERT_EQ(toolbar.name, "P1");
    controller->deletePreset(indexOf(mine));

    EXPECT_TRUE(undo->undo());
    EXPECT_EQ(toolbar.name, "P3");
    EXPECT_FALSE(toolbar.modified);
    EXPECT_TRUE(undo->undo());
    EXPECT_NEAR(processor.value(2), 0.8f, 1e-6f); // the deleted preset's values
    EXPECT_NEAR(processor.value(3), 0.4f, 1e-6f);
    EXPECT_EQ(toolbar.name, "P1") << "the values are the deleted preset's, not this preset's";
    EXPECT_TRUE(toolbar.modified);
    EXPECT_EQ(current(), "p1");
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("LastPresetRecorded"), "p1");

    EXPECT_TRUE(undo->redo());
    EXPECT_EQ(toolbar.name, "P3");
    EXPECT_FALSE(toolbar.modified);
    EXPECT_NEAR(processor.value(3), 0.6f, 1e-6f);
}
