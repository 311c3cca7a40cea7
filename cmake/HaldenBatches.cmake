# Batches for the targets compiled against JUCE's headers.
#
# A source of ours that includes JUCE's headers spends most of its compile on them: JUCE's classes
# are parsed and their inline functions generated again in every translation unit (about 7 of a
# typical framework source's 10 CPU-seconds). So each target whose code is compiled against JUCE's
# headers compiles its sources in batches: one translation unit includes up to HALDEN_BATCH_SIZE of
# the target's sources, and JUCE's headers cost once a batch instead of once a source. (Four of the
# editor window's sources: 53 CPU-seconds one by one, 15 as one batch.) Targets that compile JUCE's
# modules themselves (halden_juce_core, halden_juce_hosting, the plug-in, the state fuzz test) keep one
# translation unit a source, as JUCE's modules are written to be compiled.
#
# A batch is a file of the build tree, build/<folder>/halden_batches/<target>/batch-<n>.cpp, that
# includes the sources by their path from the repository root (CMake's own unity files name them by
# absolute paths, which ccache would hash, so that no other clone could reuse their objects). A
# source with settings of its own (compile options or definitions, SKIP_UNITY_BUILD_INCLUSION when
# it cannot share a translation unit with the others), and one that includes X11's headers, is
# compiled on its own as before; a target whose sources cannot share translation units at all sets
# its property HALDEN_BATCHES to OFF. In a static library, a source that a program also compiles
# itself (a sanitized copy) stays an object of its own (see _halden_batch_sources).
#
# -DHALDEN_BATCHES=OFF compiles every source on its own.
include_guard(GLOBAL)

option(HALDEN_BATCHES "Compile the sources of the targets built on JUCE's headers in batches" ON)
set(HALDEN_BATCH_SIZE 8 CACHE STRING "Sources a batch of a target built on JUCE's headers includes")

# Sets `result` to TRUE when `target` links halden_juce_headers, directly or through the targets it
# links; the answers are kept, so that each target is looked at once.
function(_halden_reaches_juce_headers target result)
    get_target_property(_aliased ${target} ALIASED_TARGET)
    if(_aliased)
        set(target ${_aliased})
    endif()
    get_property(_known GLOBAL PROPERTY _halden_reaches_juce_headers_${target} SET)
    if(_known)
        get_property(_answer GLOBAL PROPERTY _halden_reaches_juce_headers_${target})
        set(${result} ${_answer} PARENT_SCOPE)
        return()
    endif()
    # FALSE while the links are walked, so that a cycle of static libraries ends.
    set_property(GLOBAL PROPERTY _halden_reaches_juce_headers_${target} FALSE)
    set(_answer FALSE)
    if(target STREQUAL "halden_juce_headers")
        set(_answer TRUE)
    else()
        get_target_property(_links ${target} LINK_LIBRARIES)
        get_target_property(_interface_links ${target} INTERFACE_LINK_LIBRARIES)
        foreach(_link IN LISTS _links _interface_links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
            if(TARGET "${_link}")
                _halden_reaches_juce_headers(${_link} _reaches)
                if(_reaches)
                    set(_answer TRUE)
                    break()
                endif()
            endif()
        endforeach()
    endif()
    set_property(GLOBAL PROPERTY _halden_reaches_juce_headers_${target} ${_answer})
    set(${result} ${_answer} PARENT_SCOPE)
endfunction()

# Sets `var` to the full path of the source `source` of a target defined in `source_dir`.
function(_halden_source_path var source source_dir)
    set(_path "${source}")
    if(NOT _path MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${_path}")
        set(_path "${source_dir}/${_path}")
    endif()
    cmake_path(NORMAL_PATH _path)
    set(${var} "${_path}" PARENT_SCOPE)
endfunction()

# Counts, for each source of every target of `dir` and the folders below it, the targets that
# compile it (global property _halden_compiled_by_<path>).
function(_halden_count_sources dir)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(_sources ${_target} SOURCES)
        get_target_property(_source_dir ${_target} SOURCE_DIR)
        foreach(_source IN LISTS _sources)
            _halden_source_path(_path "${_source}" "${_source_dir}")
            set_property(GLOBAL APPEND PROPERTY "_halden_compiled_by_${_path}" ${_target})
            set_property(GLOBAL APPEND PROPERTY "_halden_sources_of_${_target}" "${_path}")
        endforeach()
    endforeach()
    get_property(_folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_folder IN LISTS _folders)
        _halden_count_sources(${_folder})
    endforeach()
endfunction()

# Replaces the C++ sources of `target` in the repository that have no settings of their own by
# batches of HALDEN_BATCH_SIZE, in the order the target lists them.
function(_halden_batch_sources target)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_source_dir ${target} SOURCE_DIR)
    get_target_property(_binary_dir ${target} BINARY_DIR)
    get_target_property(_type ${target} TYPE)
    set(_kept)
    set(_batched)
    foreach(_source IN LISTS _sources)
        _halden_source_path(_path "${_source}" "${_source_dir}")
        set(_alone TRUE)
        if(_path MATCHES "\\.(cpp|cc|cxx)$" AND _path MATCHES "^${PROJECT_SOURCE_DIR}/" AND EXISTS "${_path}")
            set(_alone FALSE)
            # A program that compiles its own copy of some of a library's sources (with a
            # sanitizer) and links the library for the rest takes the rest from the library's
            # archive object by object: in a static library such a source stays an object of its
            # own, so that no batch brings a second definition of what the program compiled itself.
            # (A program that compiles all of the library's sources takes nothing from its archive.)
            if(_type STREQUAL "STATIC_LIBRARY")
                get_property(_compilers GLOBAL PROPERTY "_halden_compiled_by_${_path}")
                get_property(_all GLOBAL PROPERTY "_halden_sources_of_${target}")
                foreach(_compiler IN LISTS _compilers)
                    if(NOT _compiler STREQUAL target)
                        get_property(_theirs GLOBAL PROPERTY "_halden_sources_of_${_compiler}")
                        set(_missing ${_all})
                        list(REMOVE_ITEM _missing ${_theirs})
                        list(FILTER _missing INCLUDE REGEX "\\.(cpp|cc|cxx)$")
                        if(_missing)
                            set(_alone TRUE)
                        endif()
                    endif()
                endforeach()
            endif()
            foreach(_property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                              SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY)
                get_source_file_property(_value "${_path}" DIRECTORY "${_source_dir}" ${_property})
                if(_value)
                    set(_alone TRUE)
                endif()
            endforeach()
            # X11's, GLX's and EGL's headers define macros (None, Bool, Status, True, Always ...)
            # that would reach the sources after them in a batch, and JUCE's X11 declarations are
            # switched on before JUCE's first header: such a source stays on its own.
            file(STRINGS "${_path}" _x11 REGEX
                 "^[ \t]*#[ \t]*(include[ \t]*<(X11|GL|EGL)/|define[ \t]+JUCE_GUI_BASICS_INCLUDE_XHEADERS)")
            if(_x11)
                set(_alone TRUE)
            endif()
        endif()
        if(_alone)
            list(APPEND _kept "${_source}")
        else()
            file(RELATIVE_PATH _from_root "${PROJECT_SOURCE_DIR}" "${_path}")
            list(APPEND _batched "${_from_root}")
        endif()
    endforeach()
    list(LENGTH _batched _count)
    if(_count LESS 2)
        return()
    endif()
    # As many batches as HALDEN_BATCH_SIZE asks for, the sources shared out evenly between them.
    math(EXPR _batches "(${_count} + ${HALDEN_BATCH_SIZE} - 1) / ${HALDEN_BATCH_SIZE}")
    math(EXPR _size "(${_count} + ${_batches} - 1) / ${_batches}")
    set(_batch_dir "${_binary_dir}/halden_batches/${target}")
    set(_index 0)
    set(_first 0)
    while(_first LESS _count)
        list(SUBLIST _batched ${_first} ${_size} _members)
        set(_text "// Generated by cmake/HaldenBatches.cmake: sources of ${target} compiled as one.\n")
        foreach(_member IN LISTS _members)
            string(APPEND _text "#include \"${_member}\"\n")
        endforeach()
        set(_batch "${_batch_dir}/batch-${_index}.cpp")
        file(WRITE "${_batch}.new" "${_text}")
        configure_file("${_batch}.new" "${_batch}" COPYONLY)
        list(APPEND _kept "${_batch}")
        math(EXPR _index "${_index} + 1")
        math(EXPR _first "${_first} + ${_size}")
    endwhile()
    # Batches of an earlier configuration that this one no longer has.
    file(GLOB _old "${_batch_dir}/batch-*.cpp")
    foreach(_file IN LISTS _old)
        if(NOT _file IN_LIST _kept)
            file(REMOVE "${_file}" "${_file}.new")
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${_kept})
endfunction()

# Compiles in batches every target of `dir` and the folders below it that is built on JUCE's
# headers and compiles no JUCE module itself.
function(halden_batch_juce_targets dir)
    if(NOT HALDEN_BATCHES)
        return()
    endif()
    get_property(_counted GLOBAL PROPERTY _halden_sources_counted)
    if(NOT _counted)
        set_property(GLOBAL PROPERTY _halden_sources_counted TRUE)
        _halden_count_sources(${dir})
    endif()
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(_links ${_target} LINK_LIBRARIES)
        if(_target STREQUAL "halden_juce_core" OR _links MATCHES "(^|;)(juce::)?juce_[A-Za-z0-9_]+(;|$)")
            continue()
        endif()
        # A target whose sources cannot share translation units sets HALDEN_BATCHES to OFF.
        get_target_property(_wanted ${_target} HALDEN_BATCHES)
        if(NOT _wanted AND NOT _wanted MATCHES "NOTFOUND$")
            continue()
        endif()
        _halden_reaches_juce_headers(${_target} _reaches)
        if(_reaches)
            _halden_batch_sources(${_target})
        endif()
    endforeach()
    get_property(_folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_folder IN LISTS _folders)
        halden_batch_juce_targets(${_folder})
    endforeach()
endfunction()
