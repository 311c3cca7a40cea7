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
