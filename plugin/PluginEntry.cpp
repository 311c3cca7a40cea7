// The factory function JUCE's format wrappers (VST3, LV2, Standalone, AU) call for each new
// plug-in instance. The plug-in holds the editor and the product's live view, so it installs the
// editor factory the processor's createEditor calls, and the live view's maker the editor calls,
// before the first instance exists.
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "product/view/TNW0002RivetSketch.h"

namespace
{
juce::AudioProcessorEditor* makeEditor(RivetAudioProcessor& processor)
{
    return new RivetAudioProcessorEditor(processor);
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    RivetAudioProcessorEditor::setSketchFactory(juce::TNW0002RivetSketch::make);
    RivetAudioProcessor::setEditorFactory(makeEditor);
    return new RivetAudioProcessor();
}
