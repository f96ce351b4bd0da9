# Cross-building for 32-bit ARM with hardware floating point: Debian's
# armhf, also Raspberry Pi OS (32-bit) on every Raspberry Pi from the 2 on
# (the preset cross-armhf). Its off_t and time_t are 32 bits unless asked
# otherwise; see cmake/FileAndTimeBits.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VORLIX_CROSS_TRIPLET arm-linux-gnueabihf)
set(VORLIX_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/CrossDebian.cmake)
