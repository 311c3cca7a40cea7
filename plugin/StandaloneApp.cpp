// The Standalone's application: JUCE's standalone window around the plug-in, as JUCE's own
// application makes it, with the plug-in's whole session kept between runs.
//
// Its settings file is JUCE's ("~/.config/Halden Compressor 3.settings": the audio device, the
// window's place, the plug-in's state), read and written by StandaloneSettings: only a regular
// file is read, never blocking, and it is written whole or not at all. The plug-in's state there is
// its session state (the host state with the A/B comparison: parameters, preset, MIDI map, both
// comparison slots), written at every way out of the program: the close button, the system's quit
// request and SIGINT, which JUCE's own application does not save at. While the program runs, a
// timer on the message thread looks at the session once a second and puts a changed one into the
// settings, which are written once no change has come for three seconds, and at the latest ten
// seconds after the first change not yet written, so that a crash or a kill loses only the last
// few seconds. JUCE's window restores the state before the editor is made.
//
// What the user is told, in the interface's language (an alert over the window) and on stderr:
// a settings file that cannot be read (kept as it is, and not written in this run), a damaged one
// (kept as "<name>.damaged" and replaced), and a write that failed while the program runs (the
// file keeps what it held; tried again ten seconds later, said once until a write succeeds). A
// write that fails as the program ends is said on stderr alone, the window being gone.
//
// Threads: message thread.
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/processor/RivetAudioProcessor.h"

#include "plugin/StandaloneSettings.h"

// JUCE's Standalone window needs its wrapper's headers in this order (as JUCE's own Standalone
// source includes them): kept out of the include sorting.
// clang-format off
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
// clang-format on

#include <iostream>
#include <memory>
#include <string>

namespace
{
/// How often the session is looked at; how long the settings wait for a quiet moment, and at most.
constexpr int sessionCheckMs = 1000;
constexpr double quietMs = 3000.0;
constexpr double longestUnsavedMs = 10000.0;

/// The settings file JUCE's own standalone application uses.
juce::File settingsFile(const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}

class HaldenStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    HaldenStandaloneApp() : settings(settingsFile(JucePlugin_Name)) {}

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        settings.load();
        if (settings.logText.isNotEmpty())
            std::cerr << settings.logText << std::endl;
        window = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId), &settings,
            false);
        window->setVisible(true);
        startTimer(sessionCheckMs);
        // After the window: its editor has set the interface's language.
        if (settings.report.isNotEmpty())
            showAlert(settings.report);
    }

    void shutdown() override
    {
        stopTimer();
        saveSession();
        // The window puts its place and the audio device into the settings as it goes.
        window = nullptr;
        writeSettings(false);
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
    void showAlert(const juce::String& englishLines)
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, getApplicationName(),
                                               RivetInterfaceText::trJoined(englishLines), RivetInterfaceText::tr("OK"),
                                               window.get());
    }

    void saveSession()
    {
        if (window == nullptr)
            return;
        if (auto* processor = dynamic_cast<RivetAudioProcessor*>(window->getAudioProcessor()))
        {
            juce::MemoryBlock state;
            processor->getSessionStateInformation(state);
            settings.setValue(StandaloneSettings::stateKey, state.toBase64Encoding());
        }
    }

    /// Writes the settings; a failure is said on stderr and, while the window is there, in an
    /// alert, each once until a write succeeds again.
    void writeSettings(bool alertOnFailure)
    {
        const tnw::platform::WholeFileWrite result = settings.save();
        if (result)
        {
            lastFailure.clear();
            return;
        }
        if (result.detail() == lastFailure)
            return;
        lastFailure = result.detail();
        std::cerr << "The settings file \"" << settings.file.getFullPathName()
                  << "\" could not be written: " << result.detail() << " It keeps what it held." << std::endl;
        if (alertOnFailure && window != nullptr)
            showAlert(settings.writeFailureMessage(result));
    }

    /// Puts a changed session into the settings, and writes them once the changes have paused for
    /// a moment, or at the latest a while after the first one not written, as while the session
    /// changes every second (a control held moving, a stream of MIDI). A write that failed is tried
    /// again as late.
    void timerCallback() override
    {
        saveSession();
        if (!settings.needsToBeSaved() || !settings.mayWrite())
        {
            unsavedSince = 0.0;
            return;
        }
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (unsavedSince == 0.0)
            unsavedSince = now;
        const bool due = now - settings.lastChangeMs() >= quietMs || now - unsavedSince >= longestUnsavedMs;
        const bool retryDue = lastFailure.empty() || now - lastAttempt >= longestUnsavedMs;
        if (!due || !retryDue)
            return;
        lastAttempt = now;
        writeSettings(true);
        unsavedSince = settings.needsToBeSaved() ? now : 0.0;
    }

    StandaloneSettings settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    /// When the settings were first seen holding what is not written yet (ms; 0 for never).
    double unsavedSince = 0.0;
    /// When a write was last tried from the timer (ms).
    double lastAttempt = -1.0e12;
    /// The last failure said, empty while writes succeed.
    std::string lastFailure;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication() { return new HaldenStandaloneApp(); }
