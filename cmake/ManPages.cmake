# vorlix_install_man_page(<page> [COMPONENT <component>] [LINKS <name>...])
#
# Installs a roff man page such as docs/vorlix.1 into man<section> of the
# man folder, the section taken from the page's extension, as part of the
# install component given (the default one otherwise). Each name of LINKS
# (the functions a library page describes) becomes a symbolic link
# <name>.<section>.gz to the page beside it, so that `man <name>` finds it.
#
# The source pages carry placeholders in their .TH lines, so that every page
# has the same version and date: @PROJECT_VERSION@ (the project's version
# above) and @VORLIX_MAN_DATE@ (the date of the top entry of
# packaging/changelog, as YYYY-MM-DD). The page made from them is
# <build>/man/<page> (so `man ./build/release/man/vorlix.1` shows it), and
# it is installed compressed, as Debian expects: gzip -9n, best compression
# with neither the file name nor a time stamp inside, so that every build
# gives the same bytes. Every program's CMakeLists.txt installs its pages
# with it.
find_program(VORLIX_GZIP gzip REQUIRED)

# The top entry of the changelog: "vorlix (VERSION) ..." and its trailer
# " -- NAME <MAIL>  Tue, 22 Dec 2026 12:00:00 +0000". Its version must be the
# project's: a release without its entry would date its pages wrongly.
set(vorlix_changelog_file ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${vorlix_changelog_file})
file(STRINGS ${vorlix_changelog_file} vorlix_changelog_heads REGEX "^[a-z0-9.+-]+ \\(")
file(STRINGS ${vorlix_changelog_file} vorlix_changelog_trailers REGEX "^ -- ")
list(GET vorlix_changelog_heads 0 vorlix_changelog_head)
list(GET vorlix_changelog_trailers 0 vorlix_changelog_trailer)
string(REGEX MATCH "\\(([^)]+)\\)" _ "${vorlix_changelog_head}")
set(vorlix_changelog_version "${CMAKE_MATCH_1}")
if(NOT vorlix_changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's top entry is version '${vorlix_changelog_version}', "
                      "the project is ${PROJECT_VERSION}: add the entry of ${PROJECT_VERSION} "
                      "on top (the man pages take their date from it)")
endif()
if(NOT vorlix_changelog_trailer MATCHES
   ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in the top entry's trailer line "
                      "'${vorlix_changelog_trailer}'")
endif()
set(vorlix_day ${CMAKE_MATCH_1})
set(vorlix_month_name ${CMAKE_MATCH_2})
set(vorlix_year ${CMAKE_MATCH_3})
string(REGEX REPLACE "^0" "" vorlix_day "${vorlix_day}")
set(vorlix_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND vorlix_months ${vorlix_month_name} vorlix_month)
if(vorlix_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: '${vorlix_month_name}' is no month")
endif()
math(EXPR vorlix_month "${vorlix_month} + 1")
if(vorlix_month LESS 10)
  set(vorlix_month 0${vorlix_month})
endif()
if(vorlix_day LESS 10)
  set(vorlix_day 0${vorlix_day})
endif()
set(VORLIX_MAN_DATE ${vorlix_year}-${vorlix_month}-${vorlix_day})

function(vorlix_install_man_page page)
  cmake_parse_arguments(MAN "" "COMPONENT" "LINKS" ${ARGN})
  set(component)
  if(MAN_COMPONENT)
    set(component COMPONENT ${MAN_COMPONENT})
  endif()
  get_filename_component(source ${page} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${source} NAME)
  string(REGEX MATCH "[^.]+$" section ${name})
  if(NOT section MATCHES "^[1-9]")
    message(FATAL_ERROR "vorlix_install_man_page: ${page} has no man section as its extension")
  endif()
  set(folder ${PROJECT_BINARY_DIR}/man)
  set(made ${folder}/${name})
  set(compressed ${made}.gz)
  configure_file(${source} ${made} @ONLY)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${VORLIX_GZIP} -9nkf ${made}
    DEPENDS ${made}
    COMMENT "Compressing the man page ${name}"
    VERBATIM)
  add_custom_target(man-${name} ALL DEPENDS ${compressed})
  set(links)
  foreach(link IN LISTS MAN_LINKS)
    set(link_file ${folder}/${link}.${section}.gz)
    file(CREATE_LINK ${name}.gz ${link_file} SYMBOLIC)
    list(APPEND links ${link_file})
  endforeach()
  install(FILES ${compressed} ${links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          ${component})
endfunction()
