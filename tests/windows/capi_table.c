/*
 * The C calls of <vorlix/vorlix.h> driven by a table: one call a line on
 * standard input (its fields separated by tabs, "\xNN" for any byte, "-"
 * for NULL), one answer a line on standard output. The same source is
 * built on Linux against libvorlix.so and with mingw-w64 against the
 * Windows zip's import library, so that a test runs one table through
 * both libraries and compares the answers and the files they leave.
 *
 *   get PATH SECTION KEY SIZE          result and the value buffer (hex)
 *   getnull PATH SECTION KEY           result, with a NULL value buffer
 *   exists PATH SECTION                result
 *   write PATH SECTION KEY VALUE TEMP  result
 *   delete PATH SECTION KEY TEMP       result
 *   line PATH SKIP SIZE                result and the line buffer (hex)
 *   replace PATH N TEXT TEMP           result
 *   height PATH WIDTH                  result and the height
 *   render PATH WIDTH HEIGHT           result and the cells (hex)
 *   result CALL N                      vorlix_result_string
 *   writers PATH N                     N threads at once, each setting key
 *                                      Ki to i in section [W]: how many failed
 *   hold PATH MS SHARING               a thread holds PATH open for MS ms,
 *                                      sharing "all" or "no-delete" of it
 *                                      (Windows; an open on Linux)
 *   release                            waits for that thread
 * Buffers are shown whole, with GUARD bytes after them that no call may
 * touch: every byte starts as 0xAA.
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L
#endif
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vorlix/vorlix.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#endif

#define FIELDS 8
#define GUARD 8

static char* fields[FIELDS];
static int field_count;

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Decodes "\xNN" in place. */
static void unescape(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (in[0] == '\\' && in[1] == 'x' && hex_value(in[2]) >= 0 && hex_value(in[3]) >= 0) {
      *out++ = (char)(hex_value(in[2]) * 16 + hex_value(in[3]));
      in += 3;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
}

static void split(char* line) {
  field_count = 0;
  for (char* at = line; field_count < FIELDS;) {
    char* tab = strchr(at, '\t');
    fields[field_count++] = at;
    if (tab == NULL) break;
    *tab = '\0';
    at = tab + 1;
  }
  for (int i = 0; i < field_count; ++i) unescape(fields[i]);
}

/* Field i, or NULL for "-" and for a field that is not there. */
static const char* arg(int i) {
  if (i >= field_count || strcmp(fields[i], "-") == 0) return NULL;
  return fields[i];
}

static unsigned long number(int i) {
  return i < field_count ? strtoul(fields[i], NULL, 10) : 0;
}

static void show_buffer(unsigned result, const unsigned char* bytes, size_t n) {
  printf("%u ", result);
  for (size_t i = 0; i < n; ++i) printf("%02x", bytes[i]);
  printf("\n");
}

static unsigned char* fresh(size_t size) {
  unsigned char* buffer = malloc(size + GUARD);
  if (buffer != NULL) memset(buffer, 0xAA, size + GUARD);
  return buffer;
}

struct Writer {
  const char* path;
  int index;
  unsigned result;
};

static void write_own_key(struct Writer* w) {
  char key[16];
  char value[16];
  snprintf(key, sizeof key, "K%d", w->index);
  snprintf(value, sizeof value, "%d", w->index);
  w->result = vorlix_write_profile_string(w->path, "W", key, value, NULL);
}

struct Hold {
  char path[1024];
  unsigned long ms;
  int share_delete;
  int opened;
};

static struct Hold hold;

#ifdef _WIN32
static DWORD WINAPI writer_thread(LPVOID p) {
  write_own_key(p);
  return 0;
}

static HANDLE hold_handle = INVALID_HANDLE_VALUE;
static HANDLE hold_thread;
static HANDLE hold_ready;

static DWORD WINAPI hold_body(LPVOID unused) {
  (void)unused;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (hold.share_delete) share |= FILE_SHARE_DELETE;
  hold_handle = CreateFileA(hold.path, GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
  hold.opened = hold_handle != INVALID_HANDLE_VALUE;
  SetEvent(hold_ready);
  Sleep((DWORD)hold.ms);
  if (hold.opened) CloseHandle(hold_handle);
  return 0;
}

static void run_writers(struct Writer* writers, int n) {
  HANDLE* threads = calloc((size_t)n, sizeof *threads);
  for (int i = 0; i < n; ++i)
    threads[i] = CreateThread(NULL, 0, writer_thread, &writers[i], 0, NULL);
  for (int i = 0; i < n; ++i) {
    WaitForSingleObject(threads[i], INFINITE);
    CloseHandle(threads[i]);
  }
  free(threads);
}

static int start_hold(void) {
  hold_ready = CreateEventA(NULL, TRUE, FALSE, NULL);
  hold_thread = CreateThread(NULL, 0, hold_body, NULL, 0, NULL);
  WaitForSingleObject(hold_ready, INFINITE);
  CloseHandle(hold_ready);
  return hold.opened;
}

static void end_hold(void) {
  WaitForSingleObject(hold_thread, INFINITE);
  CloseHandle(hold_thread);
}
#else
static void* writer_thread(void* p) {
  write_own_key(p);
  return NULL;
}

static pthread_t hold_thread;

static void* hold_body(void* unused) {
  (void)unused;
  const int fd = open(hold.path, O_RDONLY | O_CLOEXEC);
  const struct timespec pause = {(time_t)(hold.ms / 1000), (long)(hold.ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
  if (fd >= 0) close(fd);
  return NULL;
}

static void run_writers(struct Writer* writers, int n) {
  pthread_t* threads = calloc((size_t)n, sizeof *threads);
  for (int i = 0; i < n; ++i) pthread_create(&threads[i], NULL, writer_thread, &writers[i]);
  for (int i = 0; i < n; ++i) pthread_join(threads[i], NULL);
  free(threads);
}

static int start_hold(void) {
  return pthread_create(&hold_thread, NULL, hold_body, NULL) == 0;
}

static void end_hold(void) {
  pthread_join(hold_thread, NULL);
}
#endif

static void call(void) {
  const char* name = fields[0];
  if (strcmp(name, "get") == 0 || strcmp(name, "line") == 0) {
    const int get = strcmp(name, "get") == 0;
    const size_t size = number(get ? 4 : 3);
    unsigned char* buffer = fresh(size);
    const unsigned result =
        get ? vorlix_get_profile_string(arg(1), arg(2), arg(3), (char*)buffer, size)
            : vorlix_read_file_line(arg(1), (unsigned)number(2), (char*)buffer, size);
    show_buffer(result, buffer, size + GUARD);
    free(buffer);
  } else if (strcmp(name, "getnull") == 0) {
    printf("%u\n", vorlix_get_profile_string(arg(1), arg(2), arg(3), NULL, 80));
  } else if (strcmp(name, "exists") == 0) {
    printf("%u\n", vorlix_profile_section_exists(arg(1), arg(2)));
  } else if (strcmp(name, "write") == 0) {
    printf("%u\n", vorlix_write_profile_string(arg(1), arg(2), arg(3), arg(4), arg(5)));
  } else if (strcmp(name, "delete") == 0) {
    printf("%u\n", vorlix_delete_profile_key(arg(1), arg(2), arg(3), arg(4)));
  } else if (strcmp(name, "replace") == 0) {
    printf("%u\n", vorlix_replace_file_line(arg(1), (unsigned)number(2), arg(3), arg(4)));
  } else if (strcmp(name, "height") == 0) {
    unsigned height = 0;
    const unsigned result = vorlix_ansi_file_height(arg(1), (unsigned)number(2), &height);
    printf("%u %u\n", result, height);
  } else if (strcmp(name, "render") == 0) {
    const unsigned width = (unsigned)number(2);
    const unsigned height = (unsigned)number(3);
    const size_t size = 2 * (size_t)width * height;
    unsigned char* cells = fresh(size);
    show_buffer(vorlix_render_ansi_to_buffer(arg(1), cells, size, width, height), cells,
                size + GUARD);
    free(cells);
  } else if (strcmp(name, "result") == 0) {
    printf("%s\n", vorlix_result_string(arg(1), (unsigned)number(2)));
  } else if (strcmp(name, "writers") == 0) {
    const int n = (int)number(2);
    struct Writer* writers = calloc((size_t)n, sizeof *writers);
    for (int i = 0; i < n; ++i) {
      writers[i].path = arg(1);
      writers[i].index = i;
    }
    run_writers(writers, n);
    int failed = 0;
    for (int i = 0; i < n; ++i) failed += writers[i].result != 0;
    printf("failed %d\n", failed);
    free(writers);
  } else if (strcmp(name, "hold") == 0) {
    snprintf(hold.path, sizeof hold.path, "%s", arg(1));
    hold.ms = number(2);
    hold.share_delete = arg(3) != NULL && strcmp(arg(3), "all") == 0;
    printf("%s\n", start_hold() ? "held" : "not held");
  } else if (strcmp(name, "release") == 0) {
    end_hold();
    printf("released\n");
  } else {
    printf("unknown call %s\n", name);
  }
  fflush(stdout);
}

int main(void) {
  static char line[65536];
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    if (n == 0) continue;
    split(line);
    call();
  }
  return 0;
}
