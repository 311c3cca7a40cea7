# Patching a copy of one of JUCE's sources at configure time. The reader of a source sets `var` to its
# text and `var`_FILE to where it came from. Two ways: halden_patch_text replaces one text written in
# the CMake file (the GUI and OpenGL modules), halden_apply_patches applies patch files (unified
# diffs, the plug-in's wrappers: plugin/juce-patches/). Either fails the configuration when JUCE's
# text is not what the patch expects.
include_guard(GLOBAL)

# Replaces `old` by `new` in `var`; configuring fails when `old` is not there.
function(halden_patch_text var what old new)
    string(FIND "${${var}}" "${old}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR
            "Patching JUCE's source (${${var}_FILE}) failed: the text for ${what} was not found. "
            "This JUCE version differs from 7.0.5; check whether it still needs the patch.")
    endif()
    string(REPLACE "${old}" "${new}" _patched "${${var}}")
    set(${var} "${_patched}" PARENT_SCOPE)
endfunction()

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

# Writes patched texts into `dir`: the arguments after it are pairs of a file name and the variable
# holding its text. Each file is replaced only when its text changed, so that a reconfigure rebuilds
# nothing.
function(halden_write_patched dir)
    set(_pairs ${ARGN})
    while(_pairs)
        list(POP_FRONT _pairs _name _text)
        file(WRITE ${dir}/${_name}.new "${${_text}}")
        configure_file(${dir}/${_name}.new ${dir}/${_name} COPYONLY)
    endwhile()
endfunction()
