# Runs a libFuzzer target once on every file of a saved corpus.
# cmake -DFUZZER=<binary> -DCORPUS=<dir> -P ReplayCorpus.cmake
file(GLOB inputs LIST_DIRECTORIES false ${CORPUS}/*)
list(LENGTH inputs count)
if(count EQUAL 0)
  message(FATAL_ERROR "empty corpus: ${CORPUS}")
endif()
execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed on its saved corpus (exit ${rc})")
endif()
message(STATUS "${count} inputs replayed")
