# Cross-building for 64-bit Windows with Debian's mingw-w64, in its posix
# thread flavour (std::thread and std::mutex over winpthread, which the
# programs link statically).
#
#   cmake --preset windows      (CMakePresets.json names this file)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIX_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VORLIX_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VORLIX_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${VORLIX_MINGW_TRIPLET}-strip CACHE FILEPATH "")

# Headers and libraries of the target (the mingw zlib among them) come from
# the target's own tree; programs run at build time come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORLIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the cross build run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
