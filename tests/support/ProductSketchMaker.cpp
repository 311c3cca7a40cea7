/*
 * Sets the editor's sketch factory from a static initialiser; the check compares the current
 * factory with it, so a later replacement yields false.
 */
#include "tests/support/ProductSketchMaker.h"

#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "plugin/view/TNW0002RivetSketch.h"

namespace
{
const bool installed = [] {
    RivetAudioProcessorEditor::setSketchFactory(juce::TNW0002RivetSketch::make);
    return true;
}();
} // namespace

bool productSketchMakerInstalled()
{
    return installed && RivetAudioProcessorEditor::getSketchFactory() == &juce::TNW0002RivetSketch::make;
}
