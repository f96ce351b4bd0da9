/* stand_in_door: the least a door does, for trying the test host.
 *
 *   stand_in_door TEXT [EXIT-CODE]
 *
 * Reads DOOR32.SYS in the current folder, writes TEXT to the line it names
 * (WriteFile on the inherited handle of comm types 1 and 2; standard output
 * for comm type 0) and ends with EXIT-CODE (default 0). A handle it cannot
 * write to ends it with exit code 3, a missing or short DOOR32.SYS with 2.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* door32 = fopen("DOOR32.SYS", "rb");
  if (!door32) return 2;
  char comm[32] = "", handle[32] = "";
  const int complete = fgets(comm, sizeof comm, door32) && fgets(handle, sizeof handle, door32);
  fclose(door32);
  if (!complete) return 2;

  HANDLE line = GetStdHandle(STD_OUTPUT_HANDLE);
  if (atoi(comm) != 0) line = (HANDLE)(ULONG_PTR)_strtoui64(handle, NULL, 10);
  const DWORD length = (DWORD)strlen(argv[1]);
  DWORD written = 0;
  if (!WriteFile(line, argv[1], length, &written, NULL) || written != length) {
    fprintf(stderr, "stand_in_door: WriteFile: error %lu\n", (unsigned long)GetLastError());
    return 3;
  }
  return argc > 2 ? atoi(argv[2]) : 0;
}
