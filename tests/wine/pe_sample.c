/* A small Windows program carrying the integrity stamp's section, built
 * with debug information, for the PE stamp tests that run on Linux. The
 * section is written as the door's is: 12 zero bytes, read-only data. */
#include <stdio.h>

__asm__(
    ".section .vlxstmp,\"dr\"\n"
    ".balign 4\n"
    ".zero 12\n"
    ".text\n");

static const char kGreeting[] = "a stamped program";

int main(void) {
  puts(kGreeting);
  return 0;
}
