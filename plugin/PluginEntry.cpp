// The factory function JUCE's format wrappers (VST3, LV2, Standalone, AU) call for each new
// plug-in instance. The plug-in holds the editor, so it installs the editor factory the
// processor's createEditor calls before the first instance exists.
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"

namespace
{
juce::AudioProcessorEditor* makeEditor(RivetAudioProcessor& processor)
{
    return new RivetAudioProcessorEditor(processor);
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    RivetAudioProcessor::setEditorFactory(makeEditor);
    return new RivetAudioProcessor();
}
