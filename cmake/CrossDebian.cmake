# The common part of the cross toolchains (cross-arm64.cmake,
# cross-armhf.cmake): Debian's cross compilers for VORLIX_CROSS_TRIPLET
# (crossbuild-essential-<arch>), building against that architecture's -dev
# packages installed beside the machine's own (multiarch: dpkg
# --add-architecture, then libpng-dev:<arch> and the rest; scripts/install-deps
# does both). The headers and libraries lie in the system's folders under
# the triplet's name (/usr/include/<triplet>, /usr/lib/<triplet>), where the
# cross compilers and CMake already look, so no sysroot is needed; programs
# found are the machine's own.
#
# The programs built run under qemu-user: CMake starts build steps and
# tests through CMAKE_CROSSCOMPILING_EMULATOR, and the kernel starts the
# rest (the programs the tests start) through binfmt_misc where the machine
# has qemu registered there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VORLIX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORLIX_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VORLIX_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${VORLIX_CROSS_TRIPLET}-pkg-config CACHE FILEPATH
    "pkg-config for the target's .pc files")
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLIX_CROSS_QEMU})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
