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
# Every target that compiles JUCE's modules compiles this copy in place of juce_gui_basics.cpp: JUCE's
# files with the patches of cmake/juce-patches/ listed below applied in order (HaldenJucePatch.cmake;
# each patch file opens with a line saying why). Configuring fails when JUCE's text is not what a
# patch expects. Apple's builds compile juce_gui_basics.mm, which is left as it is.
include_guard(GLOBAL)

get_target_property(_halden_gui_sources juce_gui_basics INTERFACE_SOURCES)
if(_halden_gui_sources MATCHES "/juce_gui_basics\\.cpp(;|$)")
    include(${CMAKE_CURRENT_LIST_DIR}/HaldenJucePatch.cmake)
    set(_halden_gui_out_dir ${CMAKE_BINARY_DIR}/juce_patched/juce_gui_basics)
    set(_halden_gui_patches ${CMAKE_CURRENT_LIST_DIR}/juce-patches)
    halden_juce_copy(juce_gui_basics/native/juce_linux_Windowing.cpp ${_halden_gui_out_dir}/juce_linux_Windowing.cpp
        ${_halden_gui_patches}/gui-refresh-timer-rests.patch)
    halden_juce_copy(juce_gui_basics/windows/juce_VBlankAttachement.cpp ${_halden_gui_out_dir}/juce_VBlankAttachement.cpp
        ${_halden_gui_patches}/gui-vblank-attachment-wakes-timer.patch)
    # A menu read right to left: its look and feel marks each menu window with the property
    # "readsRightToLeft" (preparePopupMenuWindow), and such a window opens its submenus to the left
    # where they fit there, and takes the Left key for opening a submenu and Right for closing it.
    halden_juce_copy(juce_gui_basics/menus/juce_PopupMenu.cpp ${_halden_gui_out_dir}/juce_PopupMenu.cpp
        ${_halden_gui_patches}/gui-menus-right-to-left.patch)
    # A settings reader JUCE runs (gsettings, dconf) that has not answered in time is ended and
    # reaped, not left to end later as a zombie child of the host.
    halden_juce_copy(juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp ${_halden_gui_out_dir}/juce_linux_XWindowSystem.cpp
        ${_halden_gui_patches}/gui-settings-readers-reaped.patch)
    # The module's source, including the four copies in place of JUCE's files.
    halden_juce_copy(juce_gui_basics/juce_gui_basics.cpp ${_halden_gui_out_dir}/juce_gui_basics.cpp
        ${_halden_gui_patches}/gui-module-copies.patch)
    list(TRANSFORM _halden_gui_sources REPLACE ".*/juce_gui_basics\\.cpp$" "${_halden_gui_out_dir}/juce_gui_basics.cpp")
    set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${_halden_gui_sources}")
endif()
