# JUCE 7.0.5's OpenGL module, compiled from a copy made at configure time with one fault mended and one
# choice added.
#
# On X11 an OpenGL context puts a child window of its own into the window of the component it is
# attached to, and registers with that window's peer so that the peer's expose events repaint the
# context. When the context goes, it unregisters from, and destroys its child window in, the peer
# the component has *now*. A host that takes the editor out of its window before deleting it (or
# moves it to another window) leaves the component with no peer, or another one, at that moment:
# the old peer keeps a pointer into the destroyed context, and its next expose event calls through
# it, and the child window stays on the host's window. In the copy the context remembers the peer it
# registered with and, while that peer still exists, unregisters from it and destroys its window.
#
# The choice: among the window configurations that fit the requested pixel format, one whose buffer
# swap copies the back buffer and keeps it (GLX_OML_swap_method) is taken first, any other as before
# when there is none. A renderer can then redraw only what changed since its last frame (the editor
# asks the configuration, RivetGLWindow.h), which under software OpenGL is most of a frame's cost.
#
# Every target that compiles JUCE's modules (halden_juce_core, the plug-in) compiles this copy in
# place of juce_opengl.cpp. Configuring fails when JUCE's text is not what the patch expects.
include_guard(GLOBAL)

get_target_property(_halden_gl_sources juce_opengl INTERFACE_SOURCES)
set(_halden_gl_module_source "${_halden_gl_sources}")
list(FILTER _halden_gl_module_source INCLUDE REGEX "/juce_opengl\\.cpp$")
if(NOT _halden_gl_module_source)
    message(FATAL_ERROR "JUCE's OpenGL module source juce_opengl.cpp was not found")
endif()
get_filename_component(_halden_gl_dir "${_halden_gl_module_source}" DIRECTORY)
set(_halden_gl_native "${_halden_gl_dir}/native/juce_OpenGL_linux_X11.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_halden_gl_module_source}" "${_halden_gl_native}")

include(${CMAKE_CURRENT_LIST_DIR}/HaldenJucePatch.cmake)

file(READ "${_halden_gl_native}" _halden_x11)
set(_halden_x11_FILE "${_halden_gl_native}")
halden_patch_text(_halden_x11 "the peer registration"
"        juce_LinuxAddRepaintListener (peer, &dummy);
    }"
"        juce_LinuxAddRepaintListener (peer, &dummy);
        repaintPeer = peer; // Patched: the peer to unregister from, whatever the component's is then
    }")
halden_patch_text(_halden_x11 "the unregistration"
"        if (auto* peer = component.getPeer())
        {
            juce_LinuxRemoveRepaintListener (peer, &dummy);
"
"        // Patched: the peer registered with, not the component's current one (none when a host took
        // the component out of its window first). A peer that is gone took its listeners and, with
        // its window, this context's child window along.
        if (auto* peer = repaintPeer; peer != nullptr && ComponentPeer::isValidPeer (peer))
        {
            juce_LinuxRemoveRepaintListener (peer, &dummy);
")
halden_patch_text(_halden_x11 "the configuration choice"
"        if (! tryChooseVisual (cPixelFormat, optionalAttribs) && ! tryChooseVisual (cPixelFormat, {}))
            return;"
"        // Patched: a configuration whose swap copies the back buffer and keeps it, first.
        auto keepingBackBuffer = optionalAttribs;
        keepingBackBuffer.insert (keepingBackBuffer.end(), { 0x8060 /* GLX_SWAP_METHOD_OML */, 0x8062 /* GLX_SWAP_COPY_OML */ });

        if (! tryChooseVisual (cPixelFormat, keepingBackBuffer) && ! tryChooseVisual (cPixelFormat, optionalAttribs)
            && ! tryChooseVisual (cPixelFormat, {}))
            return;")
halden_patch_text(_halden_x11 "the peer member"
"    OpenGLContext* context = nullptr;
    DummyComponent dummy;"
"    OpenGLContext* context = nullptr;
    ComponentPeer* repaintPeer = nullptr;
    // Patched: set by an expose of the window (message thread), cleared by a swap (render thread).
    std::atomic<bool> exposedSinceSwap { true };
    DummyComponent dummy;")
halden_patch_text(_halden_x11 "the expose"
"            if (commandId == 0)
                native.triggerRepaint();"
"            if (commandId == 0)
            {
                native.exposedSinceSwap = true; // Patched: the next swap shows the whole back buffer
                native.triggerRepaint();
            }")
halden_patch_text(_halden_x11 "the swap"
"    void swapBuffers()
    {
        XWindowSystemUtilities::ScopedXLock xLock;
        glXSwapBuffers (display, embeddedWindow);
    }"
"    void swapBuffers()
    {
        // Patched: a renderer that copied the parts its frame changed to the window itself (or found
        // none) said so on this thread; the swap is left out then, unless the window was exposed
        // since the last swap, which lost what the window showed.
        const bool presentedByRenderer = std::exchange (framePresentedByRenderer, false);

        if (presentedByRenderer && ! exposedSinceSwap.load())
            return;

        XWindowSystemUtilities::ScopedXLock xLock;
        exposedSinceSwap = false;
        glXSwapBuffers (display, embeddedWindow);
    }")
halden_patch_text(_halden_x11 "the renderer's own presentation"
"//==============================================================================
// Defined juce_linux_Windowing.cpp"
"// Patched: what juce_leaveOutNextBufferSwap says to the next buffer swap on the render thread.
static thread_local bool framePresentedByRenderer = false;

// Patched: called on the render thread by a renderer (from renderOpenGL) that has copied what its
// frame changed to the window itself: the buffer swap that ends the frame is left out, unless the
// window was exposed since the last swap. The back buffer must then hold the whole frame.
void juce_leaveOutNextBufferSwap() noexcept { framePresentedByRenderer = true; }

//==============================================================================
// Defined juce_linux_Windowing.cpp")

file(READ "${_halden_gl_module_source}" _halden_gl)
set(_halden_gl_FILE "${_halden_gl_module_source}")
# Includes relative to the module become module paths, so that the copy compiles from the build tree.
string(REGEX REPLACE "#include \"((opengl|native|utils|geometry)/[^\"]+)\"" "#include <juce_opengl/\\1>"
       _halden_gl "${_halden_gl}")
string(REPLACE "#include \"juce_opengl.h\"" "#include <juce_opengl/juce_opengl.h>" _halden_gl "${_halden_gl}")
set(_halden_gl_out_dir ${CMAKE_BINARY_DIR}/juce_patched/juce_opengl)
halden_patch_text(_halden_gl "the X11 context"
    "#include <juce_opengl/native/juce_OpenGL_linux_X11.h>"
    "#include \"${_halden_gl_out_dir}/juce_OpenGL_linux_X11.h\"")

halden_write_patched(${_halden_gl_out_dir} juce_OpenGL_linux_X11.h _halden_x11 juce_opengl.cpp _halden_gl)
list(TRANSFORM _halden_gl_sources REPLACE ".*/juce_opengl\\.cpp$" "${_halden_gl_out_dir}/juce_opengl.cpp")
set_property(TARGET juce_opengl PROPERTY INTERFACE_SOURCES "${_halden_gl_sources}")
unset(_halden_gl)
unset(_halden_x11)
