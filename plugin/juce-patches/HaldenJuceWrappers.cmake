# JUCE 7.0.5's LV2 and VST3 wrappers, compiled from copies made at configure time: each copy is
# JUCE's file with the patches of this folder applied in the order listed below (each patch file
# opens with a line saying why; docs/juce-patches.md tells each in full). Configuring fails when
# JUCE's text is not what a patch expects.
#
# Adding a patch: write it as a unified diff of the file as the patches listed before it leave it
# (diff -u of the copy in build/plugin/juce_patched/ and your edited copy, with its includes of
# "../utility/" as JUCE writes them), give it a first line that says why, and add its name at the
# end of that file's list. A patch includes our headers by their path from the repository root.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/HaldenJucePatch.cmake)

set(_juce_patches_dir ${CMAKE_CURRENT_LIST_DIR})
set(_juce_patched_dir ${CMAKE_CURRENT_BINARY_DIR}/juce_patched)

# Writes juce_patched/`name`: JUCE's `source` (a path in JUCE's modules folder) with the patches
# named after it applied (halden_juce_copy).
function(halden_patched_juce_copy source name)
    list(TRANSFORM ARGN PREPEND "${_juce_patches_dir}/" OUTPUT_VARIABLE _patches)
    halden_juce_copy(${source} ${_juce_patched_dir}/${name} ${_patches})
endfunction()

# JUCE's plug-in message thread, which both wrappers include from beside them.
halden_patched_juce_copy(juce_audio_plugin_client/utility/juce_LinuxMessageThread.h juce_LinuxMessageThread.h
    message-thread-waits-in-poll.patch
    message-thread-short-name.patch
    message-thread-display-on-demand.patch)

halden_patched_juce_copy(juce_audio_plugin_client/LV2/juce_LV2_Client.cpp juce_audio_plugin_client_LV2.cpp
    lv2-message-thread-copy.patch
    lv2-unconnected-ports.patch
    lv2-run-without-callback-lock.patch
    lv2-long-blocks-in-parts.patch
    lv2-host-values-without-listeners.patch
    lv2-numeric-parameter-names.patch
    lv2-state-string-checks.patch
    lv2-callback-guards.patch
    lv2-changed-parameters-flag.patch
    lv2-activate-resets.patch
    lv2-ports-in-place.patch
    lv2-latency-of-the-block.patch
    lv2-buffer-by-the-chunk.patch
    lv2-position-port.patch)

halden_patched_juce_copy(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp juce_audio_plugin_client_VST3.cpp
    vst3-message-thread-copy.patch
    vst3-state-checks-and-guards.patch
    vst3-host-values-without-listeners.patch
    vst3-process-without-callback-lock.patch
    vst3-common-copy.patch
    vst3-buffers-in-place.patch)

# JUCE's VST3 channel mapping, which in the plug-in only the VST3 wrapper includes (from beside it).
halden_patched_juce_copy(juce_audio_processors/format_types/juce_VST3Common.h juce_VST3Common.h
    vst3-common-mapping-by-reference.patch)

# Each format compiles its copy in place of JUCE's juce_audio_plugin_client_<format>.cpp.
foreach(_format IN ITEMS LV2 VST3)
    get_target_property(_sources juce_audio_plugin_client_${_format} INTERFACE_SOURCES)
    list(TRANSFORM _sources REPLACE ".*/juce_audio_plugin_client_${_format}\\.cpp$"
         "${_juce_patched_dir}/juce_audio_plugin_client_${_format}.cpp")
    set_property(TARGET juce_audio_plugin_client_${_format} PROPERTY INTERFACE_SOURCES "${_sources}")
endforeach()
