# Cross-building for 64-bit ARM: Debian's arm64, also Raspberry Pi OS
# (64-bit) on a Raspberry Pi 3, 4 or 5 (the preset cross-arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORLIX_CROSS_TRIPLET aarch64-linux-gnu)
set(VORLIX_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossDebian.cmake)
