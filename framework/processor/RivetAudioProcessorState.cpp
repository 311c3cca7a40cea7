// The host state of the audio processor: the parameters' normalised values and a copy of the
// plug-in state's element, in one XML document wrapped by JUCE's binary form. The session state is
// the same document with the parameter manager's A/B comparison added. A restore reads only a blob
// that RivetStateGuards accepted, so that JUCE's XML parser never sees malformed UTF-8, an
// unterminated text, deep nesting or XML that is not well-formed, and JUCE's number reading never
// a parameter value that is not a number as the plug-in writes one.
#include "framework/processor/RivetAudioProcessor.h"

#include <cmath>
#include <exception>
#include <memory>

namespace
{
constexpr const char* rootTag = "MYPLUGINSETTINGS";
constexpr const char* pluginStateTag = "PluginState";
constexpr const char* comparisonTag = "Comparison";
constexpr const char* instantiationVersion = "InstantiationVersion";
/// The version an element without "InstantiationVersion" is taken to come from.
constexpr const char* unmarkedVersion = "3.6.4";

void logStateProblem(const juce::String& what) { juce::Logger::writeToLog("Halden Compressor 3: " + what); }

/// The message of the exception being handled.
juce::String currentExceptionText()
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "an unknown exception";
    }
}
} // namespace

void RivetAudioProcessor::getSessionStateInformation(juce::MemoryBlock& destination)
{
    juce::MemoryBlock hostState;
    getStateInformation(hostState);
    std::unique_ptr<juce::XmlElement> root = getXmlFromBinary(hostState.getData(), int(hostState.getSize()));
    if (root == nullptr) // the host state could not be saved (logged)
    {
        destination.reset();
        return;
    }
    root->addChildElement(parameterManager.comparisonToXml().release());
    copyXmlToBinary(*root, destination);
}

void RivetAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    try
    {
        saveHostState(destination);
    }
    catch (...)
    {
        destination.reset();
        logStateProblem("the state could not be saved: " + currentExceptionText());
    }
}

void RivetAudioProcessor::saveHostState(juce::MemoryBlock& destination)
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
    restoreCheckedState(data, sizeInBytes < 0 ? 0 : std::size_t(sizeInBytes));
}

bool RivetAudioProcessor::restoreCheckedState(const void* data, std::size_t size)
{
    try
    {
        const RivetStateGuards::HostStateText checked = RivetStateGuards::hostStateText(data, size);
        if (!checked.refusal.empty())
        {
            logStateProblem("the saved state was not restored: " + juce::String(checked.refusal));
            return false;
        }
        juce::XmlDocument document(juce::String::fromUTF8(checked.text.data(), int(checked.text.size())));
        const std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
        if (root == nullptr || !root->hasTagName(rootTag))
        {
            logStateProblem("the saved state was not restored: "
                            + (root == nullptr ? "its XML does not parse (" + document.getLastParseError() + ")"
                                               : "its root element is not " + juce::String(rootTag)));
            return false;
        }
        restoreHostState(*root);
        blockRunner.handHqModeOverBeforeFirstBlock();
        return true;
    }
    catch (...)
    {
        logStateProblem("restoring the saved state failed, perhaps part-way: " + currentExceptionText());
        return false;
    }
}

void RivetAudioProcessor::restoreHostState(const juce::XmlElement& root)
{
    if (const juce::XmlElement* child = root.getChildByName(pluginStateTag))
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
        if (root.hasAttribute(name))
        {
            // The checks took only finite numbers as the plug-in writes them (a text JUCE would
            // read as 0, "nan" or "inf" refuses the whole state); a value that is not finite would
            // poison the parameter, so the current one would stay.
            const double read = root.getDoubleAttribute(name);
            if (std::isfinite(read))
                value = static_cast<float>(read);
        }
        p->setValue(value);
        p->sendValueChangedMessageToListeners(value);
    }

    if (const juce::XmlElement* comparison = root.getChildByName(comparisonTag))
        parameterManager.comparisonFromXml(*comparison);
}

void RivetAudioProcessor::midiMapUpdated()
{
    // The ring's slot keeps the callable after it ran: the map and the spare node that the audio
    // thread gives up are swapped into it and freed later here, on the message thread, when the
    // slot is reused. The fresh node lets the audio thread learn its next entry without allocating.
    auto spare = std::make_shared<RivetMidiMap::node_type>(RivetBlockRunner::makeSpareMidiNode());
    audioThreadFifo.push([map = pluginState.getMidiMap(), spare](RivetAudioProcessor* processor) mutable {
        processor->runner().swapMidiMap(map);
        processor->runner().swapSpareMidiNode(*spare);
    });
    midiMapChanged.emit();
}
