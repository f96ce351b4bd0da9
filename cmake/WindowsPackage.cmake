# The Windows zip: a folder vorlix-VERSION-win64 with the programs and
# libvorlix-1.dll at its top, the example configuration and door file
# beside them (so that `vorlix /L` runs at once after unpacking), the
# library's header under include\ and its import library under lib\, and
# README.txt for the sysop, with CR LF line ends as Notepad has always
# shown them. The programs install themselves (their CMakeLists.txt, into
# CMAKE_INSTALL_BINDIR, the folder's top here).
install(TARGETS vorlix_shared RUNTIME DESTINATION . ARCHIVE DESTINATION lib)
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
