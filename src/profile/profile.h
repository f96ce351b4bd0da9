// Profiles: sectioned text files of "[SECTION]" headers and "KEY=VALUE"
// lines, looked up and rewritten one whole call at a time. Nothing is cached:
// every call opens, scans and closes the file. The format and the matching
// of names are described in profile_format.h, the reading of lines (line
// ends, carriage returns, Ctrl-Z, long lines, zero bytes) in line_reader.h.
//
// Reading
// -------
//
// Files are read only when they are regular files (symbolic links
// followed), opened without waiting: a FIFO, a socket, a device or a
// directory where a profile is expected cannot be opened for reading, and
// nothing waits on it. A file replaced by rename(2) while a call reads it
// gives the call its old text or its new one, never a mix (one open file
// a call). Memory in use does not depend on the file: lines of any length
// are matched while they stream past (see line_reader.h, profile_scan.h),
// and those an update carries over are copied through in pieces.
//
// Updates
// -------
//
// Updates of one file are serialised across processes by a lock on the
// file, held from the reading of the old text to the rename of the new one
// (see file_update.h and the man page of vorlix-profile); lookups take no
// lock and never wait.
//
// Results
// -------
//
// Each operation gives a result of its own type (profile_results.h), whose
// value is its small result code. No call prints anything; reporting is the
// caller's.
#pragma once

#include <cstdint>

#include "profile/profile_results.h"

namespace vorlix::profile {

// Looks up key in section: the first header of section opens the first body
// searched, and in a body the first key line of key gives the value. When a
// body lacks the key, the line beginning with '[' that ended it is examined
// as a header too, so a repeat of the section (directly after the body or
// further down) is searched next.
//   kFound (0): when value is given, it holds the value cut to size - 1 bytes,
//      followed by zero bytes up to and including index size - 1, so that
//      every byte of the buffer is written (with size < 1 nothing is written)
//   kCannotRead (1): the profile cannot be opened for reading, or a read
//      error ended the scan: value untouched
//   kNotFound (2): no such section, or no such key in it: value untouched
// value may be null (size is then not looked at): the result alone tells
// whether the key exists.
LookupResult get_profile_string(const char* profile_path, const char* section, const char* key,
                                char* value, std::int16_t size);

// Tells whether a header of section is present anywhere in the profile.
//   kPresent (1): a header of that section is present
//   kAbsent (0): the profile was read to its end without one
//   kCannotRead (2): the profile cannot be opened for reading, or a read
//      error ended the scan before such a header was found
SectionResult profile_section_exists(const char* profile_path, const char* section);

// Sets key to value in section, creating the file, the section or the key
// as needed, and rewrites the whole profile:
//  - the first key line of key in the first occurrence of section is
//    replaced by "key=value", with the key as given here;
//  - a section without the key gets the key line directly in front of the
//    next line beginning with '[' (after any blank lines or remarks that end
//    the body), or at the end when its body runs to the end;
//  - a missing section is appended as "[section]" and the key line (no
//    blank line before them); a missing profile is created with exactly
//    these two lines, without a temporary file;
//  - every other line keeps its text, whatever its length or bytes; every
//    line now ends with CR LF, and a Ctrl-Z and all after it are gone.
// The new text takes the profile's place whole or not at all (see
// file_update.h: temporary file, rename, symbolic links, permissions).
// temp_path names the temporary file; null picks a unique name beside the
// profile. Either way it is gone when the call returns.
//   kWritten (0)
//   kCannotRead (1): the profile exists but cannot be opened for reading (or
//      a read error stopped the update), or it is no regular file (a
//      directory too, as for every other operation): the profile unchanged
//   kCannotWrite (3): the temporary file cannot be created or written (a full disk, a size
//      limit, an I/O error), a new profile cannot be created, the profile
//      cannot be opened for writing (also when its directory would allow
//      the rename), or it cannot be replaced; also when section, key or
//      value holds a line feed, carriage return or Ctrl-Z, or key holds "="
//      or begins with "[" (the line could not be read back as written):
//      the profile unchanged
UpdateResult write_profile_string(const char* profile_path, const char* section, const char* key,
                                  const char* value, const char* temp_path);

// Removes the first key line of key in the first occurrence of section
// (a repeated key line or a repeat of the section stays), and rewrites the
// whole profile as write_profile_string does: every other line keeps its
// text and now ends with CR LF; a Ctrl-Z and all after it are gone.
//   kWritten (0): the key line is gone if it was there (an absent section or
//      key is no failure)
//   kCannotRead (1): the profile cannot be opened for reading (a missing
//      profile included; or a read error stopped the update), or it is no
//      regular file: the profile unchanged
//   kCannotWrite (3): the temporary file cannot be created or written, the
//      profile cannot be opened for writing, or it cannot be replaced: the
//      profile unchanged
UpdateResult delete_profile_key(const char* profile_path, const char* section, const char* key,
                                const char* temp_path);

}  // namespace vorlix::profile
