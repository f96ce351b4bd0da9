/* door_host: a BBS host as far as a door sees one, for the tests under wine.
 *
 *   door_host [OPTION...] DOOR.EXE [ARGUMENT...]
 *
 * Listens on 127.0.0.1 (the port of --port, else one the system picks),
 * prints "port N" on standard output and accepts one caller. It then writes
 * DOOR32.SYS naming that caller's socket (comm type 2, the socket's handle
 * value on line 2), starts the door with inheritable handles inherited, waits
 * for it, closes the caller's connection and ends with the door's exit code.
 * The door runs in the host's current folder, with the host's standard
 * handles and environment.
 *
 *   --port N         listen on port N
 *   --door32 FOLDER  write DOOR32.SYS into FOLDER (default: the current one)
 *   --emulation N    line 10 of DOOR32.SYS (default 1, ANSI)
 *   --node N         line 11 (default 1)
 *   --local          no caller: comm type 0, handle 0, nothing listened on
 *   --serial PORT    the caller on a serial port: opens \\.\PORT and names its
 *                    handle with comm type 1, nothing listened on
 *   --handle N       name N on line 2 instead of the real handle (a handle
 *                    that is not open, or not of the named kind)
 *   --comm N         name comm type N on line 1 instead of the real one
 *   --pipe           name an anonymous pipe's writing end as the caller's
 *                    handle (nobody reads it)
 *   --stdio          the caller's socket as the door's standard input and
 *                    output (as well as named in DOOR32.SYS)
 *   --stdio-pipe     an anonymous pipe as the door's standard output, its
 *                    bytes relayed to the caller; when the caller hangs up
 *                    (what it types is read and dropped), the pipe's
 *                    reading end is closed
 *   --read-after     once the door has ended, print "door ended", then read
 *                    what the caller types next, blocking, and print
 *                    "caller typed TEXT" (or "read failed N")
 *   --not-inherited  keep the caller's handle from the door
 *   --no-overlapped  a listening socket without WSA_FLAG_OVERLAPPED (the
 *                    accepted socket takes its attributes)
 *
 * The host's own failures end it with exit code 120 and a message on
 * standard error. Only Win32 and Winsock are used.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

enum { kHostFailure = 120 };

struct options {
  unsigned short port;
  const wchar_t* door32_folder;
  int emulation;
  int node;
  int local;
  const wchar_t* serial_port;
  const wchar_t* handle_text;
  int comm_type; /* -1: the real one */
  int pipe;
  int stdio;
  int stdio_pipe;
  int read_after;
  int inherited;
  int overlapped;
  int first_door_argument;
};

static void fail(const char* what) {
  fprintf(stderr, "door_host: %s (error %lu)\n", what, (unsigned long)GetLastError());
  fflush(stderr);
  ExitProcess(kHostFailure);
}

static void fail_socket(const char* what) {
  fprintf(stderr, "door_host: %s (Winsock error %d)\n", what, WSAGetLastError());
  fflush(stderr);
  ExitProcess(kHostFailure);
}

static void usage(void) {
  fprintf(stderr,
          "usage: door_host [--port N] [--door32 FOLDER] [--emulation N] [--node N]\n"
          "                 [--local | --serial PORT] [--handle N] [--comm N] [--pipe]\n"
          "                 [--stdio | --stdio-pipe] [--read-after] [--not-inherited]\n"
          "                 [--no-overlapped] DOOR.EXE [ARGUMENT...]\n");
  ExitProcess(kHostFailure);
}

static struct options parse(int argc, wchar_t** argv) {
  struct options o = {0, L".", 1, 1, 0, NULL, NULL, -1, 0, 0, 0, 0, 1, 1, 0};
  int i = 1;
  for (; i < argc && wcsncmp(argv[i], L"--", 2) == 0; ++i) {
    const wchar_t* a = argv[i];
    const int has_value = i + 1 < argc;
    if (wcscmp(a, L"--port") == 0 && has_value)
      o.port = (unsigned short)wcstoul(argv[++i], NULL, 10);
    else if (wcscmp(a, L"--door32") == 0 && has_value)
      o.door32_folder = argv[++i];
    else if (wcscmp(a, L"--emulation") == 0 && has_value)
      o.emulation = (int)wcstol(argv[++i], NULL, 10);
    else if (wcscmp(a, L"--node") == 0 && has_value)
      o.node = (int)wcstol(argv[++i], NULL, 10);
    else if (wcscmp(a, L"--local") == 0)
      o.local = 1;
    else if (wcscmp(a, L"--serial") == 0 && has_value)
      o.serial_port = argv[++i];
    else if (wcscmp(a, L"--handle") == 0 && has_value)
      o.handle_text = argv[++i];
    else if (wcscmp(a, L"--comm") == 0 && has_value)
      o.comm_type = (int)wcstol(argv[++i], NULL, 10);
    else if (wcscmp(a, L"--pipe") == 0)
      o.pipe = 1;
    else if (wcscmp(a, L"--stdio") == 0)
      o.stdio = 1;
    else if (wcscmp(a, L"--stdio-pipe") == 0)
      o.stdio_pipe = 1;
    else if (wcscmp(a, L"--read-after") == 0)
      o.read_after = 1;
    else if (wcscmp(a, L"--not-inherited") == 0)
      o.inherited = 0;
    else if (wcscmp(a, L"--no-overlapped") == 0)
      o.overlapped = 0;
    else
      usage();
  }
  if (i >= argc || (o.local && o.serial_port) || (o.stdio && o.stdio_pipe)) usage();
  o.first_door_argument = i;
  return o;
}

/* One argument as the C run-time of the door splits its command line back:
 * quoted when it holds a blank or a quote, backslashes doubled before a
 * quote. */
static void append_argument(wchar_t* line, size_t size, const wchar_t* arg) {
  size_t n = wcslen(line);
  const int quote = arg[0] == L'\0' || wcspbrk(arg, L" \t\"") != NULL;
#define PUT(c)                                   \
  do {                                           \
    if (n + 2 >= size) fail("command too long"); \
    line[n++] = (c);                             \
  } while (0)
  if (n > 0) PUT(L' ');
  if (quote) PUT(L'"');
  for (const wchar_t* p = arg;; ++p) {
    size_t backslashes = 0;
    while (*p == L'\\') {
      ++backslashes;
      ++p;
    }
    if (*p == L'\0') {
      /* Before the closing quote every backslash is doubled. */
      for (size_t k = 0; k < (quote ? 2 * backslashes : backslashes); ++k) PUT(L'\\');
      break;
    }
    if (*p == L'"') {
      for (size_t k = 0; k < 2 * backslashes + 1; ++k) PUT(L'\\');
    } else {
      for (size_t k = 0; k < backslashes; ++k) PUT(L'\\');
    }
    PUT(*p);
  }
  if (quote) PUT(L'"');
#undef PUT
  line[n] = L'\0';
}

/* DOOR32.SYS as hosts write it: CR LF line ends, eleven lines. */
static void write_door32(const struct options* o, int comm_type, const char* handle) {
  wchar_t path[MAX_PATH];
  if (swprintf(path, MAX_PATH, L"%ls\\DOOR32.SYS", o->door32_folder) < 0) fail("folder too long");
  char text[512];
  const int length = snprintf(text, sizeof text,
                              "%d\r\n%s\r\n38400\r\nTest host\r\n1\r\nTest Caller\r\nTester\r\n"
                              "100\r\n60\r\n%d\r\n%d\r\n",
                              comm_type, handle, o->emulation, o->node);
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) fail("cannot write DOOR32.SYS");
  DWORD written = 0;
  if (!WriteFile(file, text, (DWORD)length, &written, NULL) || written != (DWORD)length)
    fail("cannot write DOOR32.SYS");
  CloseHandle(file);
}

/* Listens, tells the port and takes one caller. */
static SOCKET accept_caller(const struct options* o) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) fail_socket("WSAStartup");
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, NULL, 0,
                               o->overlapped ? WSA_FLAG_OVERLAPPED : 0);
  if (listener == INVALID_SOCKET) fail_socket("socket");
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(o->port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0) fail_socket("bind");
  if (listen(listener, 1) != 0) fail_socket("listen");
  int length = sizeof address;
  if (getsockname(listener, (struct sockaddr*)&address, &length) != 0) fail_socket("getsockname");
  printf("port %u\n", (unsigned)ntohs(address.sin_port));
  fflush(stdout);
  SOCKET caller = accept(listener, NULL, NULL);
  if (caller == INVALID_SOCKET) fail_socket("accept");
  closesocket(listener);
  return caller;
}

static HANDLE open_serial(const wchar_t* port) {
  wchar_t path[64];
  if (swprintf(path, 64, L"\\\\.\\%ls", port) < 0) fail("port name too long");
  HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) fail("cannot open the serial port");
  return h;
}

/* --stdio-pipe: what the door writes to its standard output goes to the
 * caller; the caller's hang-up closes the pipe's reading end. */
struct relay {
  SOCKET caller;
  HANDLE pipe_reader;
  HANDLE relay_thread;
  CRITICAL_SECTION lock;
};

static DWORD WINAPI relay_to_caller(void* context) {
  struct relay* r = context;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    EnterCriticalSection(&r->lock);
    HANDLE reader = r->pipe_reader;
    LeaveCriticalSection(&r->lock);
    if (!reader || !ReadFile(reader, buffer, sizeof buffer, &got, NULL) || got == 0) return 0;
    for (DWORD sent = 0; sent < got;) {
      const int n = send(r->caller, buffer + sent, (int)(got - sent), 0);
      if (n <= 0) return 0;
      sent += (DWORD)n;
    }
  }
}

static DWORD WINAPI watch_caller(void* context) {
  struct relay* r = context;
  char typed[256];
  while (recv(r->caller, typed, sizeof typed, 0) > 0) {
  }
  /* The relay ends first: a read under way would keep the pipe open. */
  EnterCriticalSection(&r->lock);
  HANDLE reader = r->pipe_reader;
  r->pipe_reader = NULL;
  LeaveCriticalSection(&r->lock);
  do CancelSynchronousIo(r->relay_thread);
  while (WaitForSingleObject(r->relay_thread, 10) == WAIT_TIMEOUT);
  CloseHandle(reader);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  const struct options o = parse(argc, argv);

  SOCKET caller = INVALID_SOCKET;
  HANDLE line = NULL;
  int comm_type = 0;
  if (o.serial_port) {
    line = open_serial(o.serial_port);
    comm_type = 1;
  } else if (!o.local) {
    caller = accept_caller(&o);
    line = (HANDLE)caller;
    comm_type = 2;
  }
  HANDLE pipe_reader = NULL;
  HANDLE pipe_writer = NULL;
  if (o.pipe || o.stdio_pipe) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    if (!CreatePipe(&pipe_reader, &pipe_writer, &inherited, 0)) fail("cannot make a pipe");
    if (!SetHandleInformation(pipe_reader, HANDLE_FLAG_INHERIT, 0)) fail("cannot keep the pipe");
  }
  if (o.pipe) line = pipe_writer;
  if (o.comm_type >= 0) comm_type = o.comm_type;
  /* Sockets are made inheritable: --not-inherited has to say otherwise. */
  if (line &&
      !SetHandleInformation(line, HANDLE_FLAG_INHERIT, o.inherited ? HANDLE_FLAG_INHERIT : 0))
    fail("cannot set whether the door inherits the caller's handle");

  char handle[32];
  if (o.handle_text)
    snprintf(handle, sizeof handle, "%ls", o.handle_text);
  else
    snprintf(handle, sizeof handle, "%llu", (unsigned long long)(ULONG_PTR)line);
  write_door32(&o, comm_type, handle);

  static wchar_t command[32768];
  command[0] = L'\0';
  for (int i = o.first_door_argument; i < argc; ++i)
    append_argument(command, sizeof command / sizeof command[0], argv[i]);
  STARTUPINFOW startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (o.stdio || o.stdio_pipe) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      fail("cannot hand down standard error");
    if (o.stdio && !SetHandleInformation((HANDLE)caller, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      fail("cannot hand down the caller's socket");
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = o.stdio ? (HANDLE)caller : NULL;
    startup.hStdOutput = o.stdio ? (HANDLE)caller : pipe_writer;
    startup.hStdError = error;
  }
  static struct relay relay;
  if (o.stdio_pipe) {
    if (caller == INVALID_SOCKET) usage();
    relay.caller = caller;
    relay.pipe_reader = pipe_reader;
    InitializeCriticalSection(&relay.lock);
    relay.relay_thread = CreateThread(NULL, 0, relay_to_caller, &relay, 0, NULL);
    if (!relay.relay_thread || !CreateThread(NULL, 0, watch_caller, &relay, 0, NULL))
      fail("cannot relay the pipe");
  }
  PROCESS_INFORMATION door;
  if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &door))
    fail("cannot start the door");
  CloseHandle(door.hThread);
  if (pipe_writer) CloseHandle(pipe_writer);
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD code = kHostFailure;
  if (!GetExitCodeProcess(door.hProcess, &code)) fail("no exit code of the door");
  CloseHandle(door.hProcess);
  /* Every byte the door wrote to the pipe reaches the caller before the
   * host hangs up: the relay ends at the pipe's end. */
  if (o.stdio_pipe) WaitForSingleObject(relay.relay_thread, INFINITE);

  if (o.read_after && caller != INVALID_SOCKET) {
    printf("door ended\n");
    fflush(stdout);
    char typed[64];
    const int n = recv(caller, typed, sizeof typed - 1, 0);
    if (n >= 0) {
      typed[n] = '\0';
      printf("caller typed %s\n", typed);
    } else {
      printf("read failed %d\n", WSAGetLastError());
    }
    fflush(stdout);
  }

  /* The caller's connection ends with the host: an orderly close, so that
   * the caller reads every byte the door sent before the end. */
  if (caller != INVALID_SOCKET) {
    shutdown(caller, SD_SEND);
    closesocket(caller);
    WSACleanup();
  } else if (line) {
    CloseHandle(line);
  }
  return (int)code;
}
