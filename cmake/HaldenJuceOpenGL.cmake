# JUCE 7.0.5's OpenGL module, compiled from a copy made at configure time with one fault mended, one
# choice added and the buffer swap left to the renderer where it presented a frame itself.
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
# The presentation: a renderer that copied the parts its frame changed to the window itself
# (GLX_MESA_copy_sub_buffer, RivetGLWindow.h) says so with juce_leaveOutNextBufferSwap on the render
# thread, and the buffer swap that ends the frame, which copies the whole back buffer to the window,
# is left out; an expose of the window since the last swap still gets the swap, so the window shows
# the whole frame again. A focus ring marching or a meter moving then costs its own pixels at every
# frame, not the window's.
#
# Every target that compiles JUCE's modules (halden_juce_core, the plug-in) compiles this copy in
# place of juce_opengl.cpp: JUCE's files with the patches of cmake/juce-patches/ listed below applied
# in order (HaldenJucePatch.cmake; each patch file opens with a line saying why). Configuring fails
# when JUCE's text is not what a patch expects.
include_guard(GLOBAL)

get_target_property(_halden_gl_sources juce_opengl INTERFACE_SOURCES)
set(_halden_gl_module_source "${_halden_gl_sources}")
list(FILTER _halden_gl_module_source INCLUDE REGEX "/juce_opengl\\.cpp$")
if(NOT _halden_gl_module_source)
    message(FATAL_ERROR "JUCE's OpenGL module source juce_opengl.cpp was not found")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/HaldenJucePatch.cmake)
set(_halden_gl_out_dir ${CMAKE_BINARY_DIR}/juce_patched/juce_opengl)
set(_halden_gl_patches ${CMAKE_CURRENT_LIST_DIR}/juce-patches)
halden_juce_copy(juce_opengl/native/juce_OpenGL_linux_X11.h ${_halden_gl_out_dir}/juce_OpenGL_linux_X11.h
    ${_halden_gl_patches}/opengl-swap-keeps-back-buffer.patch
    ${_halden_gl_patches}/opengl-context-leaves-its-own-peer.patch
    ${_halden_gl_patches}/opengl-swap-left-out-when-presented.patch)
# The module's source, including the copy in place of JUCE's file.
halden_juce_copy(juce_opengl/juce_opengl.cpp ${_halden_gl_out_dir}/juce_opengl.cpp
    ${_halden_gl_patches}/opengl-module-copy.patch)
list(TRANSFORM _halden_gl_sources REPLACE ".*/juce_opengl\\.cpp$" "${_halden_gl_out_dir}/juce_opengl.cpp")
set_property(TARGET juce_opengl PROPERTY INTERFACE_SOURCES "${_halden_gl_sources}")
