// RivetLinkOpener: the editor's web links. It opens the manual (at a parameter's or an element's
// anchor, or at its start) and any other address through the URL launcher, and when a link does not
// open it says so in an alert over the editor, "Could Not Open Link", naming the address.
//
// Threads: message thread (the launcher reports a failure there too).
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/editor/window/RivetEditorRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RivetLinkOpener : public RivetSignals::Trackable
{
public:
    /// The links of `owner` (the editor, which owns the opener): the alert is placed around it and
    /// drawn in its look and feel.
    explicit RivetLinkOpener(juce::Component& owner) : owner(owner) {}

    /// The manual at the parameter's or the element's anchor.
    void showInManual(const PopupInfo& info);
    void openManual();
    /// Opens `url` through the URL launcher; when it does not open (no launcher could be started,
    /// or the launcher ended with an error), says so with showAlert.
    void openLink(const juce::String& url);
    /// "Could Not Open Link", naming `url`, in an alert over the owner drawn in its look and feel;
    /// it replaces one shown before.
    void showAlert(juce::String url);
    /// Deletes the alert while it is shown (the owner closes it before it goes).
    void closeAlert();

    /// The alert of a link that could not be opened, while it is shown.
    juce::Component::SafePointer<juce::Component> alert;

private:
    juce::Component& owner;
};
