// The Standalone's application: JUCE's standalone window around the plug-in, as JUCE's own
// application makes it, with the plug-in's whole session kept between runs.
//
// Its settings file is JUCE's ("~/.config/Halden Compressor 3.settings": the audio device, the
// window's place, the plug-in's state), replaced whole through a temporary file at each save. The
// plug-in's state there is its session state (the host state with the A/B comparison: parameters,
// preset, MIDI map, both comparison slots), written at every way out of the program: the close
// button, the system's quit request and SIGINT, which JUCE's own application does not save at.
// While the program runs, a timer on the message thread looks at the session once a second and
// puts a changed one into the settings, which JUCE's settings file writes once no change has come
// for its three seconds (and this timer at the latest ten seconds after the first change it has not
// written), so that a crash or a kill loses only the last few seconds. JUCE's window restores the
// state before the editor is made. A settings file that cannot be read, or whose plug-in state is
// a string JUCE's decoder cannot take (RivetStateGuards; "-1." would make it throw), is reported
// (on stderr and in an alert over the window), kept beside itself as "<name>.damaged" and
// otherwise ignored: the program starts from the defaults and writes a fresh file with its first
// save.
//
// Threads: message thread.
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/guards/RivetStateGuards.h"

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>
#include <memory>
#include <string>

namespace
{
/// JUCE's key for the plug-in's state in the settings file.
constexpr const char* stateKey = "filterState";

/// How often the session is looked at, and how long a change may wait for a quiet moment.
constexpr int sessionCheckMs = 1000;
constexpr double longestUnsavedSeconds = 10.0;

class HaldenStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    HaldenStandaloneApp()
    {
        // The options of JUCE's own standalone application, so that its settings file is read.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        juce::PropertiesFile* settings = properties.getUserSettings();
        const juce::String damage = reportDamage(*settings);
        window = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId), settings,
            false);
        window->setVisible(true);
        startTimer(sessionCheckMs);
        if (damage.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, getApplicationName(), damage,
                                                   {}, window.get());
    }

    void shutdown() override
    {
        stopTimer();
        saveSession();
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // As JUCE's application: open modal windows close first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    /// Empty when `settings` was read (or there was no file); otherwise the report, also written to
    /// stderr, after keeping a copy of the damaged file. A plug-in state that cannot be decoded is
    /// taken out of `settings`, so that JUCE's window does not decode it.
    static juce::String reportDamage(juce::PropertiesFile& settings)
    {
        const juce::File file = settings.getFile();
        if (!file.existsAsFile())
            return {};
        juce::String problem = "could not be read";
        if (settings.isValidFile())
        {
            const juce::String state = settings.getValue(stateKey);
            std::string refusal;
            if (state.isNotEmpty())
                RivetStateGuards::decodeStateString(state.toRawUTF8(), state.getNumBytesAsUTF8(), refusal);
            if (refusal.empty())
                return {};
            problem = "holds a plug-in state that could not be read (" + juce::String(refusal) + ")";
            settings.removeValue(stateKey);
            // JUCE's settings for all users are this same file here (the folder is under "~"), read
            // a second time as the fallback, which would hand the state back.
            settings.setFallbackPropertySet(nullptr);
        }
        const juce::File kept = file.getSiblingFile(file.getFileName() + ".damaged");
        const bool copied = file.copyFileTo(kept);
        const juce::String report = "The settings file \"" + file.getFullPathName() + "\" " + problem
                                    + ", so the Standalone starts with its default settings and writes a new file "
                                      "in its place."
                                    + (copied ? " The damaged file is kept as \"" + kept.getFullPathName() + "\"." : "");
        std::cerr << report << std::endl;
        return report;
    }

    void saveSession()
    {
        if (window == nullptr)
            return;
        if (auto* processor = dynamic_cast<RivetAudioProcessor*>(window->getAudioProcessor()))
        {
            juce::MemoryBlock state;
            processor->getSessionStateInformation(state);
            properties.getUserSettings()->setValue(stateKey, state.toBase64Encoding());
        }
    }

    /// Puts a changed session into the settings (JUCE's settings file then writes itself a few
    /// seconds later), and writes the settings at once when a change has waited too long, as it
    /// does while the session changes every second (a control held moving, a stream of MIDI).
    void timerCallback() override
    {
        saveSession();
        juce::PropertiesFile* settings = properties.getUserSettings();
        if (!settings->needsToBeSaved())
        {
            unsavedSince = 0.0;
            return;
        }
        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        if (unsavedSince == 0.0)
            unsavedSince = now;
        else if (now - unsavedSince >= longestUnsavedSeconds)
        {
            settings->saveIfNeeded();
            unsavedSince = now; // a write that failed is tried again as late
        }
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    /// When the settings were first seen holding what is not written yet (seconds; 0 for never).
    double unsavedSince = 0.0;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication() { return new HaldenStandaloneApp(); }
