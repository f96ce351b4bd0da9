# The Debian packages (make deb): CPack's DEB generator over what
# cmake --install puts in place, with the prefix /usr and the run-time
# dependencies found by dpkg-shlibdeps, one package for each install
# component: vorlix (the door, the tools, section 1), libvorlix1 (the
# shared library) and libvorlix-dev (what programs build against it with).
# Each package's copyright file and changelog (gzip -9n, as Debian expects)
# are installed with the rest.
#
# The programs are stripped as they are installed (CPACK_STRIP_FILES, the
# same as cmake --install --strip), as Debian wants them. The door's
# integrity stamp lies in an allocated note and covers only what is loaded,
# so the stripped door still passes its check.

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(vorlix_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${vorlix_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMAND ${VORLIX_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(vorlix-changelog ALL DEPENDS ${vorlix_changelog})
install(FILES ${vorlix_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Vorlix maintainers <maintainers@vorlix.org>")
# CPack puts this summary above the description of every package unless it
# is its own default; each package's description below begins with its own
# summary line instead.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
# The extended descriptions; CPack indents them as a control file wants (an
# empty line becomes the paragraph mark ".").
set(CPACK_DEBIAN_VORLIX_DESCRIPTION
    "glowing-text BBS door with a configuration checker
Vorlix is a bulletin-board door: a BBS host starts it while a caller is on
line, and it draws configured strings at fixed places on the caller's
screen and on the local screen at once, each string again and again in the
next colour pair of its list, so that it seems to glow. It runs on a serial
port, a USB serial adapter or the pseudo-terminal of a telnet or SSH front
end, and locally in any terminal.

The package holds the door (vorlix), its configuration checker
(vorlix-check), a tool for INI-like profile files (vorlix-profile), an
ANSI art player that also draws art as PNG pictures (vorlix-ansi) and a
preview that draws a presentation as an animated GIF (vorlix-preview),
with their manual pages and an example configuration.")
set(vorlix_library_description
    "The Vorlix library reads and rewrites INI-like profile files such as the
configuration files of BBS doors, reads and replaces numbered lines of
small text files such as door information files, and interprets ANSI art
into a buffer of character cells or onto a terminal. Updates never damage
a file, and updates from several processes take turns under a lock. Its
interface is C, for door programs in C and for any language that can call
C functions.")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "profile files, line files and ANSI art for BBS doors (library)
${vorlix_library_description}

This package holds the shared library, libvorlix.so.1.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "profile files, line files and ANSI art for BBS doors (development)
${vorlix_library_description}

This package holds what programs are built with: the C header
vorlix/vorlix.h, the static library, the pkg-config file vorlix.pc, the
CMake package Vorlix and the manual page vorlix(3).")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A cross build's packages are of its target's Debian architecture (arm64,
# armhf: make deb ARCH=...), not the machine's; dpkg-shlibdeps then looks
# for the libraries they need among that architecture's packages
# (cmake/LibraryDepends.cmake.in).
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture of ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Files are owned by root in the package, whoever builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# One package a component. The library's packages carry their own copy of
# the copyright file and the changelog, as every Debian package does.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vorlix library development)
set(vorlix_library_package libvorlix${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_VORLIX_PACKAGE_NAME vorlix)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${vorlix_library_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvorlix-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${vorlix_library_package} (= ${PROJECT_VERSION})")
foreach(component IN ITEMS library development)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${vorlix_changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component})
endforeach()

# The shared library's package is made as Debian's own library packages
# are: a shlibs file and a symbols file (every call of the version script,
# with the version it came with, and the older forms it keeps) tell dpkg-shlibdeps what a program linked
# with it needs; ldconfig runs by dpkg's trigger; no maintainer scripts.
# CPack would generate shlibs and scripts calling ldconfig as soon as it
# looks into the package for its own dependencies, so for this package it
# does not: dpkg-shlibdeps is run on the library at cpack time instead
# (cmake/LibraryDepends.cmake.in).
set(vorlix_control ${PROJECT_BINARY_DIR}/packaging/${vorlix_library_package})
set(vorlix_shlibs "libvorlix ${PROJECT_VERSION_MAJOR} ${vorlix_library_package} (>= ${PROJECT_VERSION})\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/capi/libvorlix.map)
file(STRINGS ${PROJECT_SOURCE_DIR}/src/capi/libvorlix.map vorlix_map_lines)
set(vorlix_symbols "libvorlix.so.${PROJECT_VERSION_MAJOR} ${vorlix_library_package} #MINVER#\n")
string(APPEND vorlix_symbols "* Build-Depends-Package: libvorlix-dev\n")
foreach(line IN LISTS vorlix_map_lines)
  if(line MATCHES "^(VORLIX_([0-9.]+)) {")
    set(node ${CMAKE_MATCH_1})
    set(since ${CMAKE_MATCH_2}.0)
    string(APPEND vorlix_symbols " ${node}@${node} ${since}\n")
  elseif(line MATCHES "^ +(vorlix_[a-z0-9_]+);")
    string(APPEND vorlix_symbols " ${CMAKE_MATCH_1}@${node} ${since}\n")
  elseif(line MATCHES "^ +(vorlix_[a-z0-9_]+)@VORLIX_([0-9.]+)$")
    # An older form of a call, kept under the node it came with.
    string(APPEND vorlix_symbols " ${CMAKE_MATCH_1}@VORLIX_${CMAKE_MATCH_2} ${CMAKE_MATCH_2}.0\n")
  endif()
endforeach()
file(WRITE ${vorlix_control}/shlibs.new "${vorlix_shlibs}")
file(WRITE ${vorlix_control}/symbols.new "${vorlix_symbols}")
file(WRITE ${vorlix_control}/triggers.new "activate-noawait ldconfig\n")
foreach(name IN ITEMS shlibs symbols triggers)
  file(COPY_FILE ${vorlix_control}/${name}.new ${vorlix_control}/${name} ONLY_IF_DIFFERENT)
  file(REMOVE ${vorlix_control}/${name}.new)
endforeach()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${vorlix_control}/shlibs ${vorlix_control}/symbols ${vorlix_control}/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/LibraryDepends.cmake
     INPUT ${PROJECT_SOURCE_DIR}/cmake/LibraryDepends.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/LibraryDepends.cmake)
include(CPack)
