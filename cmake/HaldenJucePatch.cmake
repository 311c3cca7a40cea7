# Patching a copy of one of JUCE's sources at configure time. The reader of a source sets `var` to its
# text and `var`_FILE to where it came from.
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
