# Checks that docs/example.gif, the picture at the top of the README, is what
# the built vorlix-preview draws from examples/ today, byte for byte.
#   cmake -DPREVIEW=<vorlix-preview> -DSOURCE=<source dir> -DOUT=<scratch.gif>
#         -P CheckExampleGif.cmake
# The preview runs as `make example-gif` runs it: the example configuration,
# started in examples/ (its DOORINFO is relative).
file(REMOVE ${OUT})
execute_process(
  COMMAND ${PREVIEW} ${SOURCE}/examples/vorlix.CTL --dir ${SOURCE}/examples --gif ${OUT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vorlix-preview failed on the example (exit ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SOURCE}/docs/example.gif
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR
          "docs/example.gif is out of date: vorlix-preview now draws the example otherwise "
          "(the new animation is ${OUT}). Run `make example-gif` to draw it again, look at it, "
          "and commit it.")
endif()
message(STATUS "docs/example.gif is what vorlix-preview draws from examples/")
