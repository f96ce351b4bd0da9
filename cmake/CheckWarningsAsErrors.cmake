# A CTest script: warnings are errors in the development and CI builds, and
# only there. Configures scratch builds of SOURCE under WORK (removed after):
# a plain `cmake -S SOURCE -B DIR`, as a user or a packager configures, and
# every preset given in PLAIN_PRESETS must compile without -Werror; every
# preset in WERROR_PRESETS must compile each of the project's sources with
# it. Each build is judged by its compile_commands.json, which must hold the
# project's warnings (-Wall) on every source, so that no build passes by
# compiling nothing.
#
#   cmake -DSOURCE=<src> -DWORK=<scratch folder> -DPLAIN_PRESETS=a;b
#         -DWERROR_PRESETS=c;d -P CheckWarningsAsErrors.cmake

foreach(var SOURCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# Configures SOURCE into dir with the further arguments given, and checks
# that each source of compile_commands.json is compiled with the project's
# warnings, and with -Werror exactly when wanted.
function(expect_werror label dir wanted)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -S ${SOURCE} -B ${dir}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label}: the configure failed:\n${output}")
  endif()
  file(READ ${dir}/compile_commands.json json)
  string(JSON count LENGTH "${json}")
  if(count EQUAL 0)
    message(FATAL_ERROR "${label}: compiles nothing")
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    string(JSON command GET "${json}" ${i} command)
    if(NOT command MATCHES " -Wall( |$)")
      message(FATAL_ERROR "${label}: ${file} is compiled without the project's warnings")
    endif()
    if(command MATCHES " -Werror( |$)")
      set(has TRUE)
    else()
      set(has FALSE)
    endif()
    if(wanted AND NOT has)
      message(FATAL_ERROR "${label}: ${file} is compiled without -Werror")
    elseif(NOT wanted AND has)
      message(FATAL_ERROR "${label}: ${file} is compiled with -Werror")
    endif()
  endforeach()
  message(STATUS "${label}: ${count} sources, -Werror ${wanted}")
endfunction()

file(REMOVE_RECURSE ${WORK})
expect_werror("a plain configure" ${WORK}/plain FALSE)
foreach(preset IN LISTS PLAIN_PRESETS)
  expect_werror("the preset ${preset}" ${WORK}/${preset} FALSE --preset ${preset})
endforeach()
foreach(preset IN LISTS WERROR_PRESETS)
  expect_werror("the preset ${preset}" ${WORK}/${preset} TRUE --preset ${preset})
endforeach()
file(REMOVE_RECURSE ${WORK})
