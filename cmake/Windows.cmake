# The Windows build: cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake,
# the preset `windows`) from the same src/ and tools/ as Linux, with
# src/os/win32 as the system's folder. This file gives what only this build
# has: the system's flags, the build-time programs made for the build
# machine, and the helpers the shared CMake files call (the stamp after a
# link; no manual pages). cmake/WindowsPackage.cmake packs the zip.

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

# zlib (for the PNG pictures) linked in too: the mingw package's libz.a,
# not its DLL.
set(ZLIB_USE_STATIC_LIBS ON)

# The unpacked zip is one folder: the programs and the DLL at its top.
set(CMAKE_INSTALL_BINDIR .)

# The programs run at build time are Linux programs: the project configured
# again for the build machine (build/windows/host-tools), building those
# alone. vorlix-stamp writes the integrity stamp; make_glyph_table turns the
# console font into the picture glyphs' table, which src/picture takes from
# VORLIX_HOST_MAKE_GLYPH_TABLE instead of building its own.
include(ExternalProject)
set(VORLIX_HOST_STAMP ${PROJECT_BINARY_DIR}/host-tools/build-tools/vorlix-stamp)
set(VORLIX_HOST_MAKE_GLYPH_TABLE ${PROJECT_BINARY_DIR}/host-tools/src/picture/make_glyph_table)
ExternalProject_Add(vorlix_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/host-tools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVORLIX_TESTS=OFF -DVORLIX_WERROR=${VORLIX_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vorlix-stamp make_glyph_table
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VORLIX_HOST_STAMP} ${VORLIX_HOST_MAKE_GLYPH_TABLE}
  INSTALL_COMMAND ""
  STEP_TARGETS build)

# vorlix_stamp_after_link(TARGET) stamps a program after every link, as
# the Linux build stamps the door.
function(vorlix_stamp_after_link target)
  add_dependencies(${target} vorlix_host_tools)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VORLIX_HOST_STAMP} $<TARGET_FILE:${target}>
    COMMENT "Stamping ${target} with its integrity check")
endfunction()

# The zip holds no manual pages: README.txt stands in for them.
function(vorlix_install_man_page)
endfunction()
