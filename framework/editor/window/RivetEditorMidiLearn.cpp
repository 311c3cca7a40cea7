// The editor's side of MIDI learn: switching the mode and removing mappings.
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "framework/editor/menus/RivetMidiLearnMode.h"

void RivetAudioProcessorEditor::toggleMidiLearn()
{
    midiLearnOn = !midiLearnOn;
    processor->midiLearnActive.store(midiLearnOn);

    // The button pulses on animation slot 1 (the toolbar gave it its 1000 ms cycle) while learning.
    auto& pulse = bannerToolbar->button(taskMidiLearn).painter->animations.at(1);
    if (midiLearnOn)
    {
        pulse.skipToEnd.store(false);
        pulse.start();
    }
    else
    {
        pulse.skipToEnd.store(true);
    }

    for (const auto& control : controls)
        if (control != nullptr)
            RivetMidiLearnMode::applyToControl(*control, midiLearnOn);
    sketch.midiLearn = midiLearnOn; // a click on a sketch element picks a target, it changes no value

    if (midiLearnOn && midiLearnOverlay == nullptr)
    {
        midiLearnOverlay = std::make_shared<RivetMidiLearnOverlay>();
        midiLearnOverlay->setBounds(content.getLocalBounds());
        midiLearnOverlay->setVisible(true);
        content.addChildComponent(*midiLearnOverlay); // the last child, above every view
    }
    else if (!midiLearnOn && midiLearnOverlay != nullptr)
    {
        content.removeChildComponent(midiLearnOverlay.get());
        midiLearnOverlay.reset();
    }
}

void RivetAudioProcessorEditor::midiClearMap(const std::vector<RivetMidiMapRemoval::Key>& keys)
{
    midiMap = midiMapRemoval.clear(*processor, keys);
}

void RivetAudioProcessorEditor::refreshMidiMap() { midiMap = processor->pluginState.getMidiMap(); }
