# Compiling patched copies of JUCE's sources: each copy is written at configure time from JUCE's file
# with patch files (unified diffs) applied in order, and the targets compile the copy in place of
# JUCE's file. One way for every copy: the GUI and OpenGL modules (cmake/juce-patches/, listed in
# HaldenJuceGuiBasics.cmake and HaldenJuceOpenGL.cmake) and the plug-in's wrappers
# (plugin/juce-patches/, listed in HaldenJuceWrappers.cmake). Configuring fails when JUCE's text is
# not what a patch expects.
include_guard(GLOBAL)

find_program(HALDEN_PATCH_PROGRAM patch)

# Sets `var` to the text of JUCE's file `source` with the patch files after it applied in order, and
# `var`_FILE to `source`. The patches are unified diffs of the text as CMake reads it (without the
# carriage returns of Debian's copy); each must apply exactly, with no fuzz (it may stand at other
# line numbers), or configuring fails naming it. Editing a patch or the source reconfigures.
function(halden_apply_patches var source)
    if(NOT HALDEN_PATCH_PROGRAM)
        message(FATAL_ERROR "The program patch is needed to patch JUCE's sources (Debian's package patch).")
    endif()
    get_filename_component(_name "${source}" NAME)
    set(_work "${CMAKE_CURRENT_BINARY_DIR}/juce_patch_work/${_name}")
    file(READ "${source}" _text)
    file(WRITE "${_work}" "${_text}")
    foreach(_patch IN LISTS ARGN)
        execute_process(
            COMMAND "${HALDEN_PATCH_PROGRAM}" --force --fuzz=0 --silent --no-backup-if-mismatch
                    --reject-file=- --output=${_work}.next ${_work} ${_patch}
            RESULT_VARIABLE _result OUTPUT_VARIABLE _said ERROR_VARIABLE _said)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR
                "Patching JUCE's source (${source}) failed: ${_patch} does not apply. This JUCE version "
                "differs from 7.0.5, or a patch before it in the list changed the same lines; check "
                "whether it still needs the patch. patch said:\n${_said}")
        endif()
        file(RENAME ${_work}.next ${_work})
    endforeach()
    file(READ "${_work}" _text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}" ${ARGN})
    set(${var} "${_text}" PARENT_SCOPE)
    set(${var}_FILE "${source}" PARENT_SCOPE)
endfunction()

# Writes the file `copy`: JUCE's `source` (a path in JUCE's modules folder) with the patch files
# after it applied in order (halden_apply_patches). So that the copy compiles from the build tree,
# each include of a JUCE file named relative to `source` becomes a module path
# ("native/x.cpp" in juce_gui_basics/ becomes <juce_gui_basics/native/x.cpp>); a patch makes a
# copy include another copy by its name alone (the copies of a folder stand side by side), and our
# own headers by their path from the repository root, so that the copy's text names no folder of
# this machine's and ccache can reuse its object in another clone. The copy is replaced only when
# its text changed, so that a reconfigure rebuilds nothing.
# halden_juce_copy(<source> <copy> [<patch file>...]).
function(halden_juce_copy source copy)
    halden_apply_patches(_text "${JUCE_MODULES_DIR}/${source}" ${ARGN})
    get_filename_component(_source_dir "${source}" DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\"" _includes "${_text}")
    list(REMOVE_DUPLICATES _includes)
    foreach(_include IN LISTS _includes)
        string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" _named "${_include}")
        set(_module_path "${_source_dir}/${_named}")
        cmake_path(NORMAL_PATH _module_path)
        if(EXISTS "${JUCE_MODULES_DIR}/${_module_path}" AND NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${_module_path}")
            string(REPLACE "${_include}" "#include <${_module_path}>" _text "${_text}")
        endif()
    endforeach()
    file(WRITE "${copy}.new" "${_text}")
    configure_file("${copy}.new" "${copy}" COPYONLY)
endfunction()
