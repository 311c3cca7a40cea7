// A plug-in's LV2 UI shown in an X window of the test's own, as a host that shows LV2 UIs does:
// the UI binary loaded from the plug-in's data, with the features JUCE's LV2 UIs need (urid:map,
// ui:parent, instance-access, ui:idleInterface, ui:resize). The host core (Lv2Host.h) hosts the
// plug-in; this adds its editor.
//
// Threads: construction, idle and destruction on one thread, which becomes the UI's (for a JUCE
// UI, the plug-in's message thread).
#pragma once

#include "tools/lv2render/Lv2Host.h"

#include <lv2/ui/ui.h>
#include <X11/Xlib.h>

class Lv2EditorHost
{
public:
    /// Opens `host`'s X11 UI in a new top-level window at the screen's top left. Throws
    /// HaldenLv2::HostError when the plug-in has no X11 UI or it cannot be made.
    Lv2EditorHost(HaldenLv2::Host& host, Display* display);
    ~Lv2EditorHost();
    Lv2EditorHost(const Lv2EditorHost&) = delete;
    Lv2EditorHost& operator=(const Lv2EditorHost&) = delete;

    /// The UI's turn: it handles its events, timers and drawing requests.
    void idle();
    /// The UI's top left corner on the screen.
    void origin(int& x, int& y) const;
    /// The size the UI asked for.
    int width() const { return uiWidth; }
    int height() const { return uiHeight; }

private:
    static int resizeRequest(LV2UI_Feature_Handle handle, int width, int height);

    Display* display;
    Window window = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resize{};
    int uiWidth = 0;
    int uiHeight = 0;
};
