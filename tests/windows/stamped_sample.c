/* stamped_sample: a Windows program carrying the integrity stamp's section
 * as the door does, stamped after its link; it prints one line. */
#include <stdio.h>

/* 12 zero bytes, read-only data, that vorlix-stamp fills. */
__attribute__((section(".vlxstmp"), used)) static const unsigned char kStamp[12] = {0};

int main(void) {
  printf("stamped sample, stamp at %p\n", (const void*)kStamp);
  return 0;
}
