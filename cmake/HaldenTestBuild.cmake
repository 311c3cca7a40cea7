# How the test programs are compiled.
#
# The test programs' own code is compiled with -O1 instead of the build's -O3: a test checks what
# the code does, not how fast, and GCC spends a good part of a test source's compile on the -O2 and
# -O3 passes over JUCE's and GoogleTest's inline functions. Results do not depend on it (no
# fast-math, no contraction: every sum and product rounds as written at any level). The programs
# still link the libraries of the plug-in as the plug-in's build compiles them, with -O3.
#
# Kept at the build's level:
#   - the real-time proofs (the programs that link or preload halden_rt_probe, and the probe), and the
#     JUCE hosting build (halden_juce_hosting) with the programs on it, one of which is a proof:
#     what runs on a checked audio thread is compiled as it is shipped or as a host builds it;
#   - what a benchmark links (bench/ uses some of the tests' support libraries).
#
# The sanitized programs (the targets compiled with -fsanitize=...) compile the code they check
# themselves: -O1 as well, the level the sanitizers' own documentation suggests, and -g1 for -g
# (line tables: a report's stack still names file and line, without the variables' descriptions
# that make up most of the debug information).
#
# -DHALDEN_TEST_OPTIMISATION=OFF compiles the tests as the rest of the build.
include_guard(GLOBAL)

option(HALDEN_TEST_OPTIMISATION "Compile the test programs' own code with -O1 (and sanitized code with -g1)" ON)

# Appends to the global property `list` the targets `target` links, directly or through the
# targets it links.
function(_halden_test_build_links target list)
    get_target_property(_aliased ${target} ALIASED_TARGET)
    if(_aliased)
        set(target ${_aliased})
    endif()
    get_property(_seen GLOBAL PROPERTY ${list})
    if(target IN_LIST _seen)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY ${list} ${target})
    get_target_property(_links ${target} LINK_LIBRARIES)
    get_target_property(_interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(_link IN LISTS _links _interface_links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
        if(TARGET "${_link}")
            _halden_test_build_links(${_link} ${list})
        endif()
    endforeach()
endfunction()

# The compiled targets of `dir` and the folders below it, appended to `var`.
function(_halden_test_build_targets dir var)
    set(_found ${${var}})
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            list(APPEND _found ${_target})
        endif()
    endforeach()
    get_property(_folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_folder IN LISTS _folders)
        _halden_test_build_targets(${_folder} _found)
    endforeach()
    set(${var} ${_found} PARENT_SCOPE)
endfunction()

# Applies the settings above to the targets defined in `tests_dir` and the folders below it;
# `bench_dir`, when it has targets, names the benchmarks whose links stay as they are.
function(halden_test_build tests_dir bench_dir)
    if(NOT HALDEN_TEST_OPTIMISATION OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    set(_tests)
    _halden_test_build_targets(${tests_dir} _tests)
    set(_kept_roots)
    foreach(_target IN LISTS _tests)
        # Linked, or preloaded (a dependency only).
        get_target_property(_links ${_target} LINK_LIBRARIES)
        get_target_property(_depends ${_target} MANUALLY_ADDED_DEPENDENCIES)
        if(_target MATCHES "^(halden_rt_probe|halden_juce_hosting)$"
           OR "${_links};${_depends}" MATCHES "(^|;)(halden_rt_probe|halden_juce_hosting)(;|$)")
            list(APPEND _kept_roots ${_target})
        endif()
    endforeach()
    if(bench_dir AND IS_DIRECTORY "${bench_dir}")
        get_property(_has_bench DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
        if(bench_dir IN_LIST _has_bench)
            set(_benches)
            _halden_test_build_targets(${bench_dir} _benches)
            list(APPEND _kept_roots ${_benches})
        endif()
    endif()
    set_property(GLOBAL PROPERTY _halden_test_build_kept "")
    foreach(_root IN LISTS _kept_roots)
        _halden_test_build_links(${_root} _halden_test_build_kept)
    endforeach()
    get_property(_kept GLOBAL PROPERTY _halden_test_build_kept)
    foreach(_target IN LISTS _tests)
        if(_target IN_LIST _kept)
            continue()
        endif()
        get_target_property(_options ${_target} COMPILE_OPTIONS)
        if(NOT _options)
            set(_options)
        endif()
        if(_options MATCHES "(^|;)-fsanitize=")
            list(TRANSFORM _options REPLACE "^-g$" "-g1")
        endif()
        # After the build type's flags on the command line, so the last -O is this one.
        list(APPEND _options -O1)
        set_property(TARGET ${_target} PROPERTY COMPILE_OPTIONS ${_options})
    endforeach()
endfunction()
