// Reading and writing a handle: the one place where the system's read and
// write calls are made, so that no caller loops over interrupted calls or
// short counts itself (POSIX: src/os/posix/common/system_io.cpp).
//
// The calls
// ---------
//
// From the smallest up:
//  - write_once: one write, nothing retried. For a loop that must see an
//    interruption itself (the caller's line, whose watchdog interrupts a
//    write that blocks too long).
//  - read_some, write_some: one read or write, retried after EINTR: what
//    the handle gave or took.
//  - write_all: every byte, looping over short writes; a non-blocking
//    handle is waited on until it takes more.
//  - read_full_at, write_full_at: exactly that many bytes at an offset of a
//    file, the handle's own position untouched.
//  - write_now: what the handle takes at once, never waiting (a held or
//    full terminal gets nothing); async-signal-safe, for the end handlers.
// Results
// -------
//
// A count, 0 at the end of a file, or -1 with errno set (EAGAIN from a
// non-blocking handle that has nothing, or no room, now).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "system/native.h"

namespace vorlix {

[[nodiscard]] std::ptrdiff_t write_once(os::Handle h, std::string_view bytes);
[[nodiscard]] std::ptrdiff_t write_some(os::Handle h, std::string_view bytes);
[[nodiscard]] std::ptrdiff_t read_some(os::Handle h, std::span<char> buffer);

// True when every byte was written; false with errno set when the handle
// refused any of them (a full disk, a closed pipe, a line that is gone).
bool write_all(os::Handle h, std::string_view bytes);

// True when all of buffer was read from offset on; false with errno set
// on an error, or with errno 0 when the file ends first.
bool read_full_at(os::Handle h, std::span<unsigned char> buffer, std::uint64_t offset);
// True when every byte was written at offset; false with errno set.
bool write_full_at(os::Handle h, std::span<const unsigned char> bytes, std::uint64_t offset);

// Back to the first byte of a file: true, or false with errno set.
bool rewind(os::Handle h);

// Writes what h takes at once, in a signal handler as anywhere; gives up
// at the first call that takes nothing. errno is kept.
void write_now(os::Handle h, std::string_view bytes);

}  // namespace vorlix
