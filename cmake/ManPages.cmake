# vorlix_install_man_page(<page>)
#
# Installs a roff man page such as docs/vorlix.1 into man<section> of the
# man folder, the section taken from the page's extension. The page is
# installed compressed, as Debian expects: gzip -9n, best compression with
# neither the file name nor a time stamp inside, so that every build gives
# the same bytes. Every program's CMakeLists.txt installs its pages with it.
find_program(VORLIX_GZIP gzip REQUIRED)

function(vorlix_install_man_page page)
  get_filename_component(source ${page} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${source} NAME)
  string(REGEX MATCH "[^.]+$" section ${name})
  if(NOT section MATCHES "^[1-9]")
    message(FATAL_ERROR "vorlix_install_man_page: ${page} has no man section as its extension")
  endif()
  set(folder ${PROJECT_BINARY_DIR}/man)
  set(compressed ${folder}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
    COMMAND ${VORLIX_GZIP} -9nf ${folder}/${name}
    DEPENDS ${source}
    COMMENT "Compressing the man page ${name}"
    VERBATIM)
  add_custom_target(man-${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
