// RivetPopupMenuHandler: whether a popup menu of the editor or of one of its controls is showing;
// the editor then takes no hits.
//
// Threads: message thread.
#pragma once

class RivetPopupMenuHandler
{
public:
    /// Slot of the controls' and the preset view's popup signals.
    void setPopupMenuShowing(bool showing) { popupMenuShowing = showing; }

    bool popupMenuShowing = false;
};
