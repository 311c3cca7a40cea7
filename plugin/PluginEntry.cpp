// The factory function JUCE's format wrappers (VST3, LV2, Standalone, AU) call for each new
// plug-in instance.
#include "RivetAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RivetAudioProcessor();
}
