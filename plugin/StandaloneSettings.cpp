/*
 * Turns the settings file into the inherited property set and back. load() passes the file's bytes
 * to takeIn(), which checks them and fills the set, and records the outcome in `reading`; save()
 * writes what serialise() builds, but only when a property has changed and `reading` permits it.
 * load() has to come before the first save(): until then `reading` is notYet, which lets a file
 * that was never looked at be written over.
 */
#include "plugin/StandaloneSettings.h"

#include "platform/boundedread/TNWBoundedRead.h"

#include "framework/processor/guards/RivetStateGuards.h"

#include <string>

namespace
{
// Shared by takeIn() and serialise(). With another root tag here, existing files would be taken
// for damaged.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The int cast holds for the file's text: maxFileBytes is 4 << 20, or 4,194,304.
juce::String fromUtf8(const std::string& text) { return juce::String::fromUTF8(text.data(), int(text.size())); }
} // namespace

// The false makes key names case-sensitive.
StandaloneSettings::StandaloneSettings(juce::File settingsFile)
    : juce::PropertySet(false),
      file(std::move(settingsFile))
{
}

// PropertySet calls this only when a stored value really differs, so handing over the same session
// every second neither sets `dirty` nor restarts the quiet time measured from `lastChange`.
void StandaloneSettings::propertyChanged()
{
    dirty = true;
    lastChange = juce::Time::getMillisecondCounterHiRes();
}

// Fills the set's own array directly rather than through setValue(), so loading does not count as
// a change to be written. A refusal of the plug-in state comes after the array is filled; the
// caller must then clear it, as load() does.
juce::String StandaloneSettings::takeIn(const std::string& text)
{
    // The checks of a saved state first: JUCE's parser recurses once per level and reads any
    // bytes as UTF-8; a settings file nests four levels at most.
    if (const std::string refusal = RivetStateGuards::checkStateXml(text); !refusal.empty())
        return "it is not a settings file: " + fromUtf8(refusal);
    juce::XmlDocument document(fromUtf8(text));
    const std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
    if (root == nullptr || !root->hasTagName(fileTag))
        return "it is not a settings file";

    juce::StringPairArray& values = getAllProperties();
    for (const juce::XmlElement* e : root->getChildWithTagNameIterator(valueTag))
    {
        // An entry without a name is skipped and does not make the file damaged. When a name
        // occurs twice, the later entry wins.
        const juce::String name = e->getStringAttribute(nameAttribute);
        if (name.isEmpty())
            continue;
        // A child element takes precedence over the attribute: <VALUE name="a"><B/></VALUE> gives
        // the text of <B/>, while <VALUE name="a" val="1"/> gives "1".
        const juce::XmlElement* child = e->getFirstChildElement();
        values.set(name, child != nullptr ? child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                          : e->getStringAttribute(valueAttribute));
    }

    // The plug-in's state as JUCE's window will restore it: a string JUCE's decoder can take
    // ("-1." would make it throw), holding a state the processor takes.
    const juce::String state = values.getValue(stateKey, {});
    // A file without a plug-in state is still a good one.
    if (state.isNotEmpty())
    {
        std::string refusal;
        const std::vector<std::uint8_t> bytes =
            RivetStateGuards::decodeStateString(state.toRawUTF8(), state.getNumBytesAsUTF8(), refusal);
        // The decoded bytes are looked at only if decoding succeeded, so the first reason is the
        // one reported.
        if (refusal.empty())
            refusal = RivetStateGuards::hostStateText(bytes.data(), bytes.size()).refusal;
        if (!refusal.empty())
            return "it holds a plug-in state that could not be read: " + fromUtf8(refusal);
    }
    return {};
}

void StandaloneSettings::load()
{
    const std::string path = file.getFullPathName().toStdString();
    const juce::String shown = file.getFullPathName();
    report.clear();
    logText.clear();
    // Temporary files left beside it by a run that was killed while it wrote.
    tnw::platform::removeLeftoverTemporaries(path);

    const tnw::platform::BoundedRead read = tnw::platform::readBoundedFile(path, maxFileBytes);
    if (read.status == tnw::platform::BoundedReadStatus::missing
        || (read.status == tnw::platform::BoundedReadStatus::ok && read.bytes.empty()))
    {
        // An empty file counts as missing too: it holds nothing worth a copy or a message, and may
        // be written over.
        reading = Reading::missing;
        return;
    }
    if (read.status != tnw::platform::BoundedReadStatus::ok)
    {
        reading = Reading::unreadable;
        report = "The settings file could not be read: " + shown + "\n"
                 + "It is left as it is, and the settings of this run are not saved.";
        logText = "The settings file \"" + shown + "\" " + fromUtf8(read.problem)
                  + ", so the Standalone starts with its default settings and leaves the file as it is: the "
                    "settings of this run are not saved.";
        return;
    }

    const juce::String problem = takeIn(read.bytes);
    if (problem.isEmpty())
    {
        reading = Reading::read;
        return;
    }

    // Damaged: nothing of it is used, and a copy is kept before anything can replace it.
    getAllProperties().clear();
    const juce::File kept = file.getSiblingFile(file.getFileName() + ".damaged");
    const tnw::platform::WholeFileWrite copy =
        tnw::platform::writeWholeFile(kept.getFullPathName().toStdString(), read.bytes);
    if (!copy)
    {
        // Without a copy the file itself is the only one left, so mayWrite() must turn false.
        reading = Reading::unreadable;
        report = "The settings file is damaged: " + shown + "\n"
                 + "No copy of it could be kept: " + kept.getFullPathName() + "\n" + fromUtf8(copy.reason()) + "\n"
                 + "It is left as it is, and the settings of this run are not saved.";
        logText = "The settings file \"" + shown + "\" could not be read (" + problem
                  + "), and no copy of it could be kept as \"" + kept.getFullPathName() + "\" ("
                  + fromUtf8(copy.detail())
                  + "), so the Standalone starts with its default settings and leaves the file as it is: the settings "
                    "of this run are not saved.";
        return;
    }
    // `dirty` is still false here, so the damaged file stays in place until a property changes and
    // save() runs.
    reading = Reading::damaged;
    report = "The settings file is damaged: " + shown + "\n" + "A copy of it is kept: " + kept.getFullPathName() + "\n"
             + "The Standalone starts with its default settings.";
    logText = "The settings file \"" + shown + "\" could not be read (" + problem
              + "), so the Standalone starts with its default settings and writes a new file in its place. The damaged "
                "file is kept as \""
              + kept.getFullPathName() + "\".";
}

juce::String StandaloneSettings::serialise()
{
    juce::XmlElement document(fileTag);
    const juce::StringPairArray& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        // The document owns the new element, which in turn takes over the child released to it
        // below.
        juce::XmlElement* e = document.createNewChildElement(valueTag);
        e->setAttribute(nameAttribute, values.getAllKeys()[i]);
        // A value that is XML itself (the audio device's settings) is kept as an element.
        if (auto child = juce::parseXML(values.getAllValues()[i]))
            e->addChildElement(child.release());
        else
            e->setAttribute(valueAttribute, values.getAllValues()[i]);
    }
    return document.toString();
}

tnw::platform::WholeFileWrite StandaloneSettings::save()
{
    if (!dirty || !mayWrite())
        return {};
    const tnw::platform::WholeFileWrite result =
        tnw::platform::writeWholeFile(file.getFullPathName().toStdString(), serialise().toStdString(), true);
    // After a failure `dirty` stays set, so the next save() tries again with the values held by
    // then.
    if (result)
        dirty = false;
    return result;
}

juce::String StandaloneSettings::writeFailureMessage(const tnw::platform::WholeFileWrite& failure) const
{
    return "Could not write the settings file: " + file.getFullPathName() + "\n" + fromUtf8(failure.reason()) + "\n"
           + "The file keeps what it held, and the Standalone tries again later.";
}
