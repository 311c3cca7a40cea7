# JUCE for the layers below the plug-in target.
#
# Two targets, made once however many folders include this file:
#   halden_juce_headers  INTERFACE: JUCE's include path and the configuration every translation unit
#                        that includes a JUCE module header must share. Libraries link this PUBLIC.
#   halden_juce_core     STATIC: the modules of HALDEN_JUCE_MODULES compiled once with that
#                        configuration, for executables that are not the plug-in (tests, tools), so
#                        each of them does not recompile JUCE.
# The plug-in target (plugin/) compiles the modules that read its own definitions (JucePlugin_...)
# with the same configuration itself, plus JUCE's plug-in client, and takes the objects of the
# others from halden_juce_core (halden_juce_take_shared_modules); it must not link halden_juce_core
# as well (the module sources would be linked twice). So that no JUCE class is compiled two ways,
# the module list and the definitions below are the plug-in's: extend them here, never per target.
include_guard(GLOBAL)

if(NOT TARGET juce::juce_core)
    # Debian's config is exact-version: ask for 7.0.5, and only once per build tree (a second
    # find_package fails on the already defined module targets).
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()
# The OpenGL module, compiled from a patched copy by every target that compiles JUCE's modules.
include(${CMAKE_CURRENT_LIST_DIR}/HaldenJuceOpenGL.cmake)
# The GUI module likewise: a window's refresh timer rests while the window has nothing to do.
include(${CMAKE_CURRENT_LIST_DIR}/HaldenJuceGuiBasics.cmake)

# The Standalone wrapper needs the audio devices, formats and utilities.
set(HALDEN_JUCE_MODULES juce_core juce_events juce_graphics juce_audio_basics juce_audio_processors
    juce_data_structures juce_gui_basics juce_gui_extra juce_opengl
    juce_audio_devices juce_audio_formats juce_audio_utils)

if(NOT TARGET halden_juce_headers)
    add_library(halden_juce_headers INTERFACE)
    target_include_directories(halden_juce_headers SYSTEM INTERFACE ${JUCE_MODULES_DIR})
    set(_halden_juce_module_defs)
    foreach(module IN LISTS HALDEN_JUCE_MODULES)
        list(APPEND _halden_juce_module_defs JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_compile_definitions(halden_juce_headers INTERFACE
        ${_halden_juce_module_defs}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # Nothing reads or writes compressed audio files. Debian's JUCE takes FLAC and Ogg Vorbis
        # from the system libraries, which only an LTO link resolves; with both codecs off every
        # build links.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
        $<$<PLATFORM_ID:Linux>:LINUX=1>)
    unset(_halden_juce_module_defs)
endif()

if(NOT TARGET halden_juce_core)
    add_library(halden_juce_core STATIC)
    # The module targets are INTERFACE libraries that carry their sources; linking them PRIVATE
    # compiles those sources here, while their link dependencies (pthread, dl, rt, zlib, freetype, png, jpeg)
    # still reach the executables that link this library.
    list(TRANSFORM HALDEN_JUCE_MODULES PREPEND juce:: OUTPUT_VARIABLE _halden_juce_module_targets)
    target_link_libraries(halden_juce_core
        PUBLIC halden_juce_headers
        PRIVATE ${_halden_juce_module_targets}
                # Debian's JUCE decodes images with the system libpng and libjpeg.
                juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    unset(_halden_juce_module_targets)
    # JUCE's own sources are not held to this project's warning set.
    target_compile_options(halden_juce_core PRIVATE -w)
    # Hidden symbols, as the plug-in compiles JUCE (juce_add_plugin's settings), so that the plug-in
    # can take the modules below from here (halden_juce_take_shared_modules).
    set_target_properties(halden_juce_core PROPERTIES
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()

# The modules whose sources read none of the plug-in's own definitions (JucePlugin_..., which the
# GUI module reads for the window's splash screen and the accessible name, the audio devices for
# the JACK client's name and the audio processors throughout): compiled with the plug-in's settings
# otherwise, their objects in halden_juce_core are the ones the plug-in would compile.
set(HALDEN_JUCE_SHARED_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_extra
    juce_opengl juce_audio_basics juce_audio_formats juce_audio_utils)

# Gives `target` (the plug-in's shared code, which compiles JUCE's modules itself) the objects of
# HALDEN_JUCE_SHARED_MODULES from halden_juce_core instead of compiling those modules again.
# -DHALDEN_JUCE_SHARE_MODULES=OFF compiles them in the plug-in as well.
option(HALDEN_JUCE_SHARE_MODULES "The plug-in takes the JUCE modules it shares with the tests from halden_juce_core" ON)
function(halden_juce_take_shared_modules target)
    if(NOT HALDEN_JUCE_SHARE_MODULES)
        return()
    endif()
    set(_objects)
    foreach(_module IN LISTS HALDEN_JUCE_SHARED_MODULES)
        get_target_property(_sources ${_module} INTERFACE_SOURCES)
        foreach(_source IN LISTS _sources)
            if(_source MATCHES "\\.(cpp|cc|cxx|c)$")
                # Listed by the module's interface, compiled by halden_juce_core alone.
                set_source_files_properties("${_source}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
                # Its object in halden_juce_core: <folder of the source>/<module>/<name>.o.
                get_filename_component(_name "${_source}" NAME)
                string(REPLACE "." "\\." _name "${_name}")
                list(APPEND _objects "/${_module}/${_name}\\.o$")
            endif()
        endforeach()
    endforeach()
    list(JOIN _objects "|" _pattern)
    target_sources(${target} PRIVATE "$<FILTER:$<TARGET_OBJECTS:halden_juce_core>,INCLUDE,${_pattern}>")
endfunction()
