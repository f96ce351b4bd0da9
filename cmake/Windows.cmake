# The Windows build: cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake,
# the preset `windows`), packed as vorlix-VERSION-win64.zip by CPack.
#
# What it builds grows as the door's system folder for Windows does; today
# it makes the test programs that the Linux test suite runs under wine
# (tests/windows) and the zip's frame: README.txt and the example files.

# Windows 10 and later: the console's Virtual Terminal sequences, WSAPoll
# and the wide-character calls are there without a fallback.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                        NOMINMAX)

# Every program needs no DLL beyond Windows' own: libstdc++, libgcc,
# winpthread and the stack protector's libssp are linked in (-static).
# ASLR with high entropy and DEP, as Windows' own programs have them.
# (-fstack-protector-strong at the link too, which brings libssp in.)
add_compile_options($<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-fstack-protector-strong>)
add_link_options(-static $<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-fstack-protector-strong>
                 LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va)

# The PE stamp's format code, shared with the Linux stamp tool; the door's
# self-check links it once the door is built here.
add_library(vorlix_integrity_pe STATIC src/integrity/pe_image.cpp)
target_include_directories(vorlix_integrity_pe PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vorlix_integrity_pe PRIVATE vorlix_warnings)

# vorlix-stamp runs at build time, so it is a Linux program: the project
# configured again for the build machine (build/windows/host-tools),
# building that one tool. vorlix_stamp_after_link(TARGET) stamps a program
# after every link, as the Linux build stamps the door.
include(ExternalProject)
set(VORLIX_HOST_STAMP ${PROJECT_BINARY_DIR}/host-tools/build-tools/vorlix-stamp)
ExternalProject_Add(vorlix_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/host-tools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVORLIX_TESTS=OFF -DVORLIX_WERROR=${VORLIX_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vorlix-stamp
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VORLIX_HOST_STAMP}
  INSTALL_COMMAND ""
  STEP_TARGETS build)

function(vorlix_stamp_after_link target)
  add_dependencies(${target} vorlix_host_tools)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VORLIX_HOST_STAMP} $<TARGET_FILE:${target}>
    COMMENT "Stamping ${target} with its integrity check")
endfunction()

add_subdirectory(tests/windows)

# The zip: a folder vorlix-VERSION-win64 with the programs at its top, the
# example configuration and door file beside them (so that `vorlix /L`
# runs at once after unpacking), the library's header under include\, and
# README.txt for the sysop, with CR LF line ends as Notepad has always
# shown them.
set(vorlix_windows_readme ${PROJECT_BINARY_DIR}/packaging/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${vorlix_windows_readme}
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${vorlix_windows_readme} examples/vorlix.CTL examples/DORINFO1.DEF DESTINATION .)
install(FILES include/vorlix/vorlix.h DESTINATION include/vorlix)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vorlix-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Stripped with the target's strip: the integrity stamp covers only what
# the loader maps, so the stripped programs still pass their check.
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
