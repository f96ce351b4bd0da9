# The Debian package (make deb): CPack's DEB generator over what
# cmake --install puts in place, with the prefix /usr and the run-time
# dependencies found by dpkg-shlibdeps. The package's copyright file and its
# changelog (gzip -9n, as Debian expects) are installed with the rest.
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "glowing-text BBS door with a configuration checker")
# The extended description; CPack puts the summary above it and indents it
# as a control file wants (an empty line becomes the paragraph mark ".").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vorlix is a bulletin-board door: a BBS host starts it while a caller is on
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
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Files are owned by root in the package, whoever builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
