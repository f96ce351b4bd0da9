# The same warnings for every target of the project, with g++ and clang++
# alike. They are errors only where VORLIX_WERROR asks for it: make check,
# make bench, make fuzz and their presets in CMakePresets.json (dev,
# check-release, bench, fuzz), which CI runs.
# A user's or a packager's build of a release leaves it off, so that a
# warning a newer compiler has learnt does not break their build.
option(VORLIX_WERROR "Make every warning an error (development and CI builds)" OFF)

function(vorlix_set_warnings target)
  target_compile_options(${target} INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference
    -Wimplicit-fallthrough -Wformat=2 $<$<BOOL:${VORLIX_WERROR}>:-Werror>)
endfunction()
