// The host state of the audio processor: the parameters' normalised values and a copy of the
// plug-in state's element, in one XML document wrapped by JUCE's binary form. The session state is
// the same document with the parameter manager's A/B comparison added.
#include "RivetAudioProcessor.h"

#include <cmath>
#include <memory>

namespace
{
constexpr const char* rootTag = "MYPLUGINSETTINGS";
constexpr const char* pluginStateTag = "PluginState";
constexpr const char* comparisonTag = "Comparison";
constexpr const char* instantiationVersion = "InstantiationVersion";
/// The version an element without "InstantiationVersion" is taken to come from.
constexpr const char* unmarkedVersion = "3.6.4";
} // namespace

void RivetAudioProcessor::getSessionStateInformation(juce::MemoryBlock& destination)
{
    juce::MemoryBlock hostState;
    getStateInformation(hostState);
    std::unique_ptr<juce::XmlElement> root = getXmlFromBinary(hostState.getData(), int(hostState.getSize()));
    root->addChildElement(parameterManager.comparisonToXml().release());
    copyXmlToBinary(*root, destination);
}

void RivetAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::XmlElement root(rootTag);
    root.addChildElement(new juce::XmlElement(pluginState.element));

    const auto& hostParameters = getParameters();
    for (int i = 0; i < parameterCount && i < hostParameters.size(); ++i)
        if (const auto* p = dynamic_cast<const juce::AudioProcessorParameterWithID*>(hostParameters[i]))
            root.setAttribute("_" + p->getParameterID(), double(p->getValue()));

    copyXmlToBinary(root, destination);
}

void RivetAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const std::unique_ptr<juce::XmlElement> root = getXmlFromBinary(data, sizeInBytes);
    if (root == nullptr || !root->hasTagName(rootTag))
        return;

    if (const juce::XmlElement* child = root->getChildByName(pluginStateTag))
    {
        juce::XmlElement restored(*child);
        if (restored.getStringAttribute(instantiationVersion).isEmpty())
            restored.setAttribute(instantiationVersion, unmarkedVersion);
        pluginState.midiMapCache = TNWChecked<RivetMidiMap>();
        pluginState.element = restored;
        pluginState.stateRestored.emit();
    }

    for (RivetAudioParameter* p : parameters)
    {
        float value = p->getValue();
        const juce::String name = "_" + p->getParameterID();
        if (root->hasAttribute(name))
        {
            // A text that is not a number reads as 0; "nan" and "inf" read as what they say and
            // would poison the value, so the current one stays.
            const double read = root->getDoubleAttribute(name);
            if (std::isfinite(read))
                value = static_cast<float>(read);
        }
        p->setValue(value);
        p->sendValueChangedMessageToListeners(value);
    }

    if (const juce::XmlElement* comparison = root->getChildByName(comparisonTag))
        parameterManager.comparisonFromXml(*comparison);
}

RivetMidiMap::node_type RivetAudioProcessor::makeSpareMidiNode()
{
    RivetMidiMap source{{{MidiMessageType(3), 0}, -1}};
    return source.extract(source.begin());
}

void RivetAudioProcessor::midiMapUpdated()
{
    // The ring's slot keeps the callable after it ran: the map and the spare node that the audio
    // thread gives up are swapped into it and freed later here, on the message thread, when the
    // slot is reused. The fresh node lets the audio thread learn its next entry without allocating.
    auto spare = std::make_shared<RivetMidiMap::node_type>(makeSpareMidiNode());
    audioThreadFifo.push([map = pluginState.getMidiMap(), spare](RivetAudioProcessor* processor) mutable {
        std::swap(processor->audioMidiMap, map);
        std::swap(processor->spareMidiNode, *spare);
    });
    midiMapChanged.emit();
}
