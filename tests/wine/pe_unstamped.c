/* A small Windows program without the stamp's section. */
#include <stdio.h>

int main(void) {
  puts("no stamp here");
  return 0;
}
