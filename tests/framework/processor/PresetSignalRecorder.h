// Records the preset controller's nine signals as one text per emission, in emission order, so a
// test can compare whole sequences: "name(Warm,1)", "uuid(u1)", "started(u0)", ...
#pragma once

#include "framework/processor/RivetPresetController.h"

#include <string>
#include <vector>

// Turns controller signals into text that a test can compare. The constructor connects private
// handlers to the controller it is given, and the handlers append to one shared vector as signals
// arrive. A test constructs the recorder before the action it examines, since earlier emissions
// are not captured, then calls take() to read and empty the vector.
class PresetSignalRecorder : public RivetSignals::Trackable
{
public:
    explicit PresetSignalRecorder(RivetPresetController& c)
    {
        c.presetsChanged.connect(&PresetSignalRecorder::onPresetsChanged, this);
        c.modifiedChanged.connect(&PresetSignalRecorder::onModified, this);
        c.presetNameChanged.connect(&PresetSignalRecorder::onName, this);
        c.presetUuidChanged.connect(&PresetSignalRecorder::onUuid, this);
        c.presetChangeStarted.connect(&PresetSignalRecorder::onStarted, this);
        c.presetRecalled.connect(&PresetSignalRecorder::onRecalled, this);
        c.sectionExpanded.connect(&PresetSignalRecorder::onSection, this);
        c.presetChangeFinished.connect(&PresetSignalRecorder::onFinished, this);
        c.presetsLoaded.connect(&PresetSignalRecorder::onLoaded, this);
    }

    /// The recorded texts joined by blanks, and cleared.
    std::string take()
    {
        std::string out;
        // The separator depends on `out` being empty, so the first text gets no leading blank:
        // "loaded" then "uuid(u1)" gives "loaded uuid(u1)". Blanks inside a preset name are kept
        // unescaped.
        for (const std::string& e : events)
            out += (out.empty() ? "" : " ") + e;
        // Without this, the next take() would repeat these texts; with nothing recorded since, it
        // returns an empty string.
        events.clear();
        return out;
    }

    // Public, so a test can look at single entries without clearing them.
    std::vector<std::string> events;

private:
    void onPresetsChanged() { events.push_back("presetsChanged"); }
    void onModified(bool m) { events.push_back(std::string("modified(") + (m ? "1" : "0") + ")"); }
    void onName(const juce::String& n, bool recall)
    {
        events.push_back("name(" + n.toStdString() + "," + (recall ? "1" : "0") + ")");
    }
    void onUuid(const juce::String& u) { events.push_back("uuid(" + u.toStdString() + ")"); }
    void onStarted(juce::String u) { events.push_back("started(" + u.toStdString() + ")"); }
    // The index is printed as received, with no offset: 0 gives "recalled(0)".
    void onRecalled(unsigned i) { events.push_back("recalled(" + std::to_string(i) + ")"); }
    void onSection(unsigned i) { events.push_back("section(" + std::to_string(i) + ")"); }
    void onFinished(juce::String u) { events.push_back("finished(" + u.toStdString() + ")"); }
    void onLoaded() { events.push_back("loaded"); }
};
