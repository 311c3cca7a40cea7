// The factory function JUCE's format wrappers (VST3, LV2, Standalone, AU) call for each new
// plug-in instance. The plug-in holds the editor and the product's live view, so it installs the
// editor factory the processor's createEditor calls, and the live view's maker the editor calls,
// before the first instance exists.
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/processor/RivetAudioProcessor.h"

#include "plugin/RivetPublicDSPHost.h"
#include "plugin/view/TNW0002RivetSketch.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace
{
juce::AudioProcessorEditor* makeEditor(RivetAudioProcessor& processor)
{
    return new RivetAudioProcessorEditor(processor);
}

/// pixman, which cairo draws with, sets up its implementations in a library constructor and never
/// frees them (about 12 KB). Loaded and unloaded with this library, it would leave them behind at
/// every load of ours: once it is loaded it is kept for the life of the process (its state is its
/// own, and every later load uses it). Nothing of ours is kept.
void keepPixmanLoaded()
{
#if defined(__linux__)
    if (void* pixman = dlopen("libpixman-1.so.0", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(pixman);
#endif
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    keepPixmanLoaded();
    RivetAudioProcessorEditor::setSketchFactory(juce::TNW0002RivetSketch::make);
    RivetAudioProcessor::setEditorFactory(makeEditor);
    return new RivetAudioProcessor(makePublicDSPHost);
}
