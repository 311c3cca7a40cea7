# JUCE 7.0.5's GUI module, compiled from a copy made at configure time in which a window's refresh
# timer rests while the window has nothing to do, and a menu read right to left opens its submenus
# to the left (see below).
#
# On Linux every window (LinuxComponentPeer) runs a timer at the display's refresh rate, or at 100 Hz
# when the display reports none (Xvfb, VNC). Each tick asks the window's repainter for deferred
# repaints and calls the window's VBlankListeners. A window whose content an OpenGL context draws
# (the editor) has no repaints to defer while it stands still, yet its timer wakes JUCE's timer
# thread and the message thread a hundred times a second: more than half of what an idle editor
# costs. In the copy the timer stops at a tick that finds no listener, no region waiting to be
# painted, no paint in flight and no image left to release; a repaint of the window (and a
# VBlankAttachment joining it) starts it again, so every repaint and listener is served as before.
#
# Every target that compiles JUCE's modules compiles this copy in place of juce_gui_basics.cpp.
# Configuring fails when JUCE's text is not what the patch expects. Apple's builds compile
# juce_gui_basics.mm, which is left as it is.
include_guard(GLOBAL)

get_target_property(_halden_gui_sources juce_gui_basics INTERFACE_SOURCES)
set(_halden_gui_module_source "${_halden_gui_sources}")
list(FILTER _halden_gui_module_source INCLUDE REGEX "/juce_gui_basics\\.cpp$")
if(_halden_gui_module_source)
    get_filename_component(_halden_gui_dir "${_halden_gui_module_source}" DIRECTORY)
    set(_halden_gui_windowing "${_halden_gui_dir}/native/juce_linux_Windowing.cpp")
    set(_halden_gui_vblank "${_halden_gui_dir}/windows/juce_VBlankAttachement.cpp")
    set(_halden_gui_popup "${_halden_gui_dir}/menus/juce_PopupMenu.cpp")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_halden_gui_module_source}" "${_halden_gui_windowing}" "${_halden_gui_vblank}"
                 "${_halden_gui_popup}")

    include(${CMAKE_CURRENT_LIST_DIR}/HaldenJucePatch.cmake)

    file(READ "${_halden_gui_windowing}" _halden_windowing)
    set(_halden_windowing_FILE "${_halden_gui_windowing}")
    halden_patch_text(_halden_windowing "the repaint request"
"        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }"
"        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        // Patched: a resting refresh timer runs again.
        if (! vBlankManager.isTimerRunning())
            updateVBlankTimer();
    }")
    halden_patch_text(_halden_windowing "the refresh tick"
"        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }"
"        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        // Patched: with no listener and nothing left for the repainter, the timer rests until the
        // next repaint request.
        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->hasNothingToDo()))
            vBlankManager.stopTimer();
    }")
    halden_patch_text(_halden_windowing "the repainter's state"
"        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }"
"        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }

        // Patched: no region waiting, no paint in flight, no image kept for later paints.
        bool hasNothingToDo()
        {
            return regionsNeedingRepaint.isEmpty() && image.isNull()
                   && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }")

    file(READ "${_halden_gui_vblank}" _halden_vblank)
    set(_halden_vblank_FILE "${_halden_gui_vblank}")
    halden_patch_text(_halden_vblank "the listener registration"
"            peer->addVBlankListener (this);
"
"            peer->addVBlankListener (this);
           #if JUCE_LINUX || JUCE_BSD
            peer->repaint ({}); // Patched: wakes the window's refresh timer when it rests
           #endif
")

    # A menu read right to left: its look and feel marks each menu window with the property
    # "readsRightToLeft" (preparePopupMenuWindow), and such a window opens its submenus to the left
    # where they fit there, and takes the Left key for opening a submenu and Right for closing it.
    file(READ "${_halden_gui_popup}" _halden_popup)
    set(_halden_popup_FILE "${_halden_gui_popup}")
    halden_patch_text(_halden_popup "a submenu's side"
"                else if (target.getRight() + widthToUse < parentArea.getRight() - 32)
                {
                    tendTowardsRight = true;
                }
            }
"
"                else if (target.getRight() + widthToUse < parentArea.getRight() - 32)
                {
                    tendTowardsRight = true;
                }
            }

            // Patched: the submenu of a menu read right to left opens to the left where it fits.
            if (parent != nullptr && parent->readsRightToLeft())
                tendTowardsRight = target.getX() - parentArea.getX() < widthToUse + 4;
")
    halden_patch_text(_halden_popup "the key that closes a submenu"
"        else if (key.isKeyCode (KeyPress::leftKey))
        {
            if (parent != nullptr)"
"        else if (key.isKeyCode (readsRightToLeft() ? KeyPress::rightKey : KeyPress::leftKey)) // Patched: mirrored
        {
            if (parent != nullptr)")
    halden_patch_text(_halden_popup "the key that opens a submenu"
"        else if (key.isKeyCode (KeyPress::rightKey))
        {
            disableTimerUntilMouseMoves();"
"        else if (key.isKeyCode (readsRightToLeft() ? KeyPress::leftKey : KeyPress::rightKey)) // Patched: mirrored
        {
            disableTimerUntilMouseMoves();")
    halden_patch_text(_halden_popup "the window's reading direction"
"    bool keyPressed (const KeyPress& key) override
    {"
"    // Patched: whether the look and feel marked this window as read right to left.
    bool readsRightToLeft() const
    {
        return static_cast<bool> (getProperties().getWithDefault (\"readsRightToLeft\", false));
    }

    bool keyPressed (const KeyPress& key) override
    {")

    file(READ "${_halden_gui_module_source}" _halden_gui)
    set(_halden_gui_FILE "${_halden_gui_module_source}")
    # Includes relative to the module become module paths, so that the copy compiles from the build tree.
    string(REGEX REPLACE "#include \"([a-z0-9_]+/[^\"]+)\"" "#include <juce_gui_basics/\\1>" _halden_gui "${_halden_gui}")
    string(REPLACE "#include \"juce_gui_basics.h\"" "#include <juce_gui_basics/juce_gui_basics.h>"
           _halden_gui "${_halden_gui}")
    set(_halden_gui_out_dir ${CMAKE_BINARY_DIR}/juce_patched/juce_gui_basics)
    halden_patch_text(_halden_gui "the Linux windows"
        "#include <juce_gui_basics/native/juce_linux_Windowing.cpp>"
        "#include \"${_halden_gui_out_dir}/juce_linux_Windowing.cpp\"")
    halden_patch_text(_halden_gui "the VBlank attachment"
        "#include <juce_gui_basics/windows/juce_VBlankAttachement.cpp>"
        "#include \"${_halden_gui_out_dir}/juce_VBlankAttachement.cpp\"")
    halden_patch_text(_halden_gui "the popup menus"
        "#include <juce_gui_basics/menus/juce_PopupMenu.cpp>"
        "#include \"${_halden_gui_out_dir}/juce_PopupMenu.cpp\"")

    halden_write_patched(${_halden_gui_out_dir} juce_linux_Windowing.cpp _halden_windowing
                         juce_VBlankAttachement.cpp _halden_vblank juce_PopupMenu.cpp _halden_popup
                         juce_gui_basics.cpp _halden_gui)
    list(TRANSFORM _halden_gui_sources REPLACE ".*/juce_gui_basics\\.cpp$" "${_halden_gui_out_dir}/juce_gui_basics.cpp")
    set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${_halden_gui_sources}")
    unset(_halden_gui)
    unset(_halden_windowing)
    unset(_halden_vblank)
    unset(_halden_popup)
endif()
