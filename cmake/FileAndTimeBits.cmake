# Where off_t and time_t are 32 bits (armhf and the other 32-bit systems),
# the door and the tools are built with 64-bit file offsets: otherwise
# readdir(3) fails with EOVERFLOW on a file system whose inode numbers or
# directory positions do not fit 32 bits (as under qemu-user, where the host
# kernel hands out 64-bit ones), and so do stat(2) and open(2) on large
# files.
#
# 64-bit time (_TIME_BITS=64) is taken only where the C library's
# fortified headers call the 64-bit ppoll with it. Debian 12's glibc
# (2.36) does not: with _FORTIFY_SOURCE (the optimised builds) its ppoll
# wrapper calls the 32-bit ppoll@GLIBC_2.4 with the 64-bit timespec, which
# reads as a time-out of whole seconds, so every pause shorter than a
# second would return at once and the door would spin to its deadline. A
# compiler whose library has it right gives __ppoll64; the check below
# compiles one ppoll as the optimised builds do and looks at the symbol it
# calls. A compiler that already defines _TIME_BITS=64 by itself (Debian
# 13's armhf) is left as it is.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
add_compile_definitions(_FILE_OFFSET_BITS=64)

set(vorlix_probe_dir ${PROJECT_BINARY_DIR}/CMakeFiles/time-bits)
file(WRITE ${vorlix_probe_dir}/ppoll.c [=[
#define _GNU_SOURCE
#include <poll.h>
#include <time.h>
int vorlix_wait(struct pollfd *fds, nfds_t count, const struct timespec *timeout) {
  return ppoll(fds, count, timeout, 0);
}
int main(void) { return (int)sizeof(time_t); }
]=])
try_compile(vorlix_ppoll_builds ${vorlix_probe_dir}/build ${vorlix_probe_dir}/ppoll.c
            COMPILE_DEFINITIONS -O2 -D_FORTIFY_SOURCE=2 -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64
            COPY_FILE ${vorlix_probe_dir}/ppoll
            OUTPUT_VARIABLE vorlix_probe_log)
set(vorlix_ppoll_symbols "")
if(vorlix_ppoll_builds)
  execute_process(COMMAND ${CMAKE_NM} --undefined-only ${vorlix_probe_dir}/ppoll
                  OUTPUT_VARIABLE vorlix_ppoll_symbols ERROR_QUIET)
endif()
if(vorlix_ppoll_symbols MATCHES "__ppoll64")
  set(VORLIX_TIME_BITS 64)
  add_compile_definitions(_TIME_BITS=64)
else()
  set(VORLIX_TIME_BITS 32)
endif()
string(REGEX MATCHALL "[_A-Za-z0-9]*ppoll[_A-Za-z0-9]*" vorlix_ppoll_symbols
       "${vorlix_ppoll_symbols}")
message(STATUS "off_t 64 bits, time_t ${VORLIX_TIME_BITS} bits (a fortified ppoll with "
               "_TIME_BITS=64 calls: ${vorlix_ppoll_symbols})")
