# ccache for every compile, when it is installed (tools/setup.sh installs it), set so that another
# clone, another worktree or a build folder elsewhere reuses the objects this build compiled:
#
#   base_dir   the folder holding both the sources and the build tree: ccache hashes the paths below
#              it relative to the build folder, so two clones with the same layout (the build tree in
#              build/) hash the same command lines. (The sources never name a folder of the machine
#              either: the patched copies of JUCE's files and the batches of cmake/HaldenBatches.cmake
#              include by relative paths.)
#   hash_dir   off: the build folder's own path, which the debug information of the sanitized tests
#              names, is not hashed.
#   sloppiness time_macros: nothing of ours reads __DATE__ or __TIME__.
#
# The compiler runs through build/halden-ccache, which sets these unless the environment already
# does (CCACHE_BASEDIR, CCACHE_HASHDIR or CCACHE_NOHASHDIR, CCACHE_SLOPPINESS keep theirs, the last
# with time_macros added). -DHALDEN_CCACHE=OFF compiles without ccache.
include_guard(GLOBAL)

option(HALDEN_CCACHE "Compile through ccache when it is installed" ON)
find_program(CCACHE_PROGRAM ccache)
if(HALDEN_CCACHE AND CCACHE_PROGRAM)
    # The deepest folder that holds both trees; the source folder when that is the root.
    set(_base "${PROJECT_SOURCE_DIR}")
    cmake_path(IS_PREFIX _base "${PROJECT_BINARY_DIR}" NORMALIZE _holds)
    while(NOT _holds)
        cmake_path(GET _base PARENT_PATH _base)
        cmake_path(IS_PREFIX _base "${PROJECT_BINARY_DIR}" NORMALIZE _holds)
    endwhile()
    if(_base STREQUAL "/")
        set(_base "${PROJECT_SOURCE_DIR}")
    endif()
    set(HALDEN_CCACHE_BASE_DIR "${_base}")
    set(_launcher "${PROJECT_BINARY_DIR}/halden-ccache")
    file(CONFIGURE OUTPUT "${_launcher}.new" @ONLY CONTENT [[#!/bin/sh
# Written by cmake/HaldenCcache.cmake: the compiler through ccache, set so that other clones reuse
# its objects.
if [ -z "${CCACHE_BASEDIR+set}" ]; then
    CCACHE_BASEDIR='@HALDEN_CCACHE_BASE_DIR@'; export CCACHE_BASEDIR
fi
if [ -z "${CCACHE_HASHDIR+set}" ] && [ -z "${CCACHE_NOHASHDIR+set}" ]; then
    CCACHE_NOHASHDIR=1; export CCACHE_NOHASHDIR
fi
case ",${CCACHE_SLOPPINESS-}," in
    *,time_macros,*) ;;
    *) CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"; export CCACHE_SLOPPINESS ;;
esac
exec '@CCACHE_PROGRAM@' "$@"
]])
    file(COPY_FILE "${_launcher}.new" "${_launcher}" ONLY_IF_DIFFERENT)
    file(CHMOD "${_launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
    set(CMAKE_C_COMPILER_LAUNCHER "${_launcher}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${_launcher}")
    unset(_base)
    unset(_holds)
    unset(_launcher)
endif()
