/*
 * vorlix.h: the C interface of the Vorlix library: INI-like profile files
 * read and rewritten, small text files by line number, and the two ANSI
 * art interpreters (a player onto a terminal, a renderer into a buffer of
 * character cells).
 *
 * The header is C11 and C++ alike. Link with the shared library
 * (libvorlix.so.1): `pkg-config --cflags --libs vorlix`, or in CMake
 * find_package(Vorlix CONFIG) and the target Vorlix::vorlix
 * (Vorlix::vorlix_static for libvorlix.a). The manual page is vorlix(3).
 *
 * RESULTS
 *   Every call gives a small unsigned number, as in this table; the numbers
 *   are the interface, the named constants below only spell them, and
 *   vorlix_result_string gives them in words. 0 is success everywhere but in
 *   vorlix_profile_section_exists.
 *
 *   call                           0        1            2             3             4
 *   vorlix_get_profile_string      found    cannot read  not found     -             out of range
 *   vorlix_profile_section_exists  absent   present      cannot read   -             -
 *   vorlix_write_profile_string    written  cannot read  -             cannot write  -
 *   vorlix_delete_profile_key      written  cannot read  -             cannot write  -
 *   vorlix_read_file_line          read     cannot read  no such line  -             out of range
 *   vorlix_replace_file_line       written  cannot read  cannot write  -             out of range
 *   vorlix_render_ansi_to_buffer   done     cannot open  read error    bad size      -
 *   vorlix_render_ansi_bytes       done     no bytes     -             bad size      -
 *   vorlix_ansi_file_height        done     cannot open  read error    bad size      -
 *   vorlix_play_ansi_file          done     cannot open  read error    bad terminal  -
 *
 *   "cannot read": the file cannot be opened for reading (missing, no
 *   permission, no regular file: a directory, a FIFO, a device), or a read
 *   error stopped the call. "cannot write": the new text could not be put
 *   in the file's place (see UPDATES AND LOCKING); the file is unchanged.
 *   "out of range": a size above VORLIX_SIZE_MAX, or a line that
 *   vorlix_replace_file_line does not replace (above 11); nothing is read
 *   or written. "bad size": a width or height outside 1 to 255, or a cell
 *   buffer too small for it; nothing is written.
 *   No call prints anything, and errno is not part of any result.
 *
 * BUFFERS
 *   Every buffer is the caller's, with its size in bytes given with it.
 *   - vorlix_get_profile_string fills value: the value cut to size - 1
 *     bytes, then zero bytes up to and including index size - 1, so every
 *     byte of the buffer is written. When the key is missing or the file
 *     cannot be read, value is untouched. value may be NULL (size is then
 *     not looked at): the result alone tells whether the key exists.
 *   - vorlix_read_file_line writes the line's first size - 1 bytes and a
 *     terminating zero, nothing after it; on result 2 it holds "", on
 *     result 1 it is untouched.
 *   - With a size of 0 (or a NULL buffer) nothing is written; the result
 *     is the same. A size above VORLIX_SIZE_MAX is refused (out of range).
 *   - Cell buffers hold width x height cells, row after row, 2 bytes each:
 *     the code page 437 character, then the PC text attribute (bits 0-3
 *     foreground, 4-6 background, 7 blink): 2 * width * height bytes at
 *     cells, of the cells_size bytes the caller has there.
 *   Text is bytes, passed through unchanged (the files are code page 437).
 *   Paths, names and texts are NUL-terminated strings. A NULL one is
 *   refused, never followed: a NULL path gives 1 (2 in
 *   vorlix_profile_section_exists, 3 in vorlix_write_profile_string); a
 *   NULL section or key gives 2 in vorlix_get_profile_string, 0 in
 *   vorlix_profile_section_exists, 3 in the profile updates; a NULL value
 *   gives 3, a NULL text 2.
 *
 * UPDATES AND LOCKING
 *   vorlix_write_profile_string, vorlix_delete_profile_key and
 *   vorlix_replace_file_line never damage a file: the complete new text is
 *   written and synced into a temporary file and renamed over the file
 *   (symbolic links followed, mode and owner kept). temp_path names that
 *   temporary file; NULL picks a unique name beside the file. Either way it
 *   is gone when the call returns.
 *   Updates of one file are made one after another, across processes and
 *   threads: each takes an exclusive flock(2) on the file, holds it from
 *   the reading of the old text until the rename of the new one, checks
 *   after taking it that the path still names the file it locked (and
 *   starts again if not), and gives up changing nothing (cannot write)
 *   after waiting 10 seconds. Reading calls take no lock and never wait;
 *   they see the old text or the new one, whole. A program that updates the
 *   same files by other means must keep that rule (vorlix-profile(1),
 *   CONCURRENT UPDATES): lock, check, write beside, rename, then unlock;
 *   never write into the file in place. On Windows the lock is the file
 *   .NAME.lock beside NAME, held open without sharing (the same page).
 *
 * THREADS
 *   The profile and line-file calls and the renderers may be called from
 *   several threads at once: each call opens and closes its own
 *   descriptors and keeps nothing between calls. vorlix_play_ansi_file may
 *   not: it is one call at a time in a process, since it records the
 *   terminal it draws on (and the settings it changes for a moment) in
 *   state of the whole process. vorlix_version and vorlix_result_string
 *   may be called any time.
 *
 * VERSIONS
 *   VORLIX_VERSION_MAJOR, _MINOR, _PATCH and VORLIX_VERSION_STRING are the
 *   version of this header; vorlix_version() gives that of the library a
 *   program runs with, the same or a later one of the same major version.
 *   libvorlix.so.1 keeps every call a program was linked with: each call is
 *   in the symbol version of the library version that gave it its present
 *   arguments (VORLIX_1.2, VORLIX_1.3). Version 1.3 gave the calls of sizes,
 *   line numbers and cell buffers the types of their values (size_t,
 *   unsigned) with the out-of-range and bad-size results above; programs
 *   linked with 1.2 keep the 1.2 forms, which take the values as they did.
 */
#ifndef VORLIX_VORLIX_H
#define VORLIX_VORLIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VORLIX_API __attribute__((visibility("default")))
#else
#define VORLIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header (see VERSIONS). */
#define VORLIX_VERSION_MAJOR 1
#define VORLIX_VERSION_MINOR 3
#define VORLIX_VERSION_PATCH 0
#define VORLIX_VERSION_STRING "1.3.0"

/* Results of the profile and line-file calls. */
#define VORLIX_OK 0
#define VORLIX_CANNOT_READ 1
#define VORLIX_NOT_FOUND 2        /* vorlix_get_profile_string */
#define VORLIX_CANNOT_WRITE 3     /* vorlix_write_profile_string, vorlix_delete_profile_key */
#define VORLIX_NO_SUCH_LINE 2     /* vorlix_read_file_line */
#define VORLIX_LINE_NOT_WRITTEN 2 /* vorlix_replace_file_line: cannot write */
#define VORLIX_OUT_OF_RANGE 4     /* a size above VORLIX_SIZE_MAX, a line not replaced */

/* The largest value or line buffer the calls take, in bytes. */
#define VORLIX_SIZE_MAX 32767

/* Results of vorlix_profile_section_exists. */
#define VORLIX_SECTION_ABSENT 0
#define VORLIX_SECTION_PRESENT 1
#define VORLIX_SECTION_UNREADABLE 2

/* Results of the ANSI art calls. */
#define VORLIX_ART_DONE 0
#define VORLIX_ART_CANNOT_OPEN 1
#define VORLIX_ART_READ_ERROR 2
#define VORLIX_ART_BAD_SIZE 3     /* width or height not 1 to 255, no or too small cells */
#define VORLIX_ART_BAD_TERMINAL 3 /* vorlix_play_ansi_file: no descriptor open for writing */

/*
 * Looks up key in section of the profile. Section and key names match
 * without regard to case; nothing is trimmed. The first header of section
 * opens the first body searched, the first key line of key in it gives the
 * value; a body without the key goes on to a repeat of the section further
 * down. 0 found (value filled, see BUFFERS), 1 cannot read, 2 no such
 * section or key in it (value untouched), 4 size above VORLIX_SIZE_MAX with
 * a value buffer (nothing read, value untouched).
 */
VORLIX_API uint8_t vorlix_get_profile_string(const char* profile_path, const char* section,
                                             const char* key, char* value, size_t size);

/* 1 when a header of section is anywhere in the profile, 0 when the profile
 * was read to its end without one, 2 when it cannot be read. */
VORLIX_API uint8_t vorlix_profile_section_exists(const char* profile_path, const char* section);

/*
 * Sets key to value in section, creating the profile, the section or the
 * key as needed (a missing section is appended; a missing profile is
 * created holding "[section]" and "key=value"). Every other line keeps its
 * text; every line now ends with CR LF; a Ctrl-Z and all after it are gone.
 * 0 written, 1 cannot read, 3 cannot write (also when section, key or value
 * holds a line feed, carriage return or Ctrl-Z, or key holds "=" or begins
 * with "[").
 */
VORLIX_API uint8_t vorlix_write_profile_string(const char* profile_path, const char* section,
                                               const char* key, const char* value,
                                               const char* temp_path);

/* Removes the first key line of key in the first occurrence of section and
 * rewrites the profile as vorlix_write_profile_string does. 0 rewritten (an
 * absent section or key is no failure), 1 cannot read (a missing profile
 * too), 3 cannot write. */
VORLIX_API uint8_t vorlix_delete_profile_key(const char* profile_path, const char* section,
                                             const char* key, const char* temp_path);

/* Reads the line that follows skip lines (lines count from 0) into line,
 * without its line end; carriage returns are dropped and a Ctrl-Z ends the
 * text. 0 read, 1 cannot read, 2 the file ends before that line, 4 size
 * above VORLIX_SIZE_MAX with a line buffer (nothing read, line untouched). */
VORLIX_API uint8_t vorlix_read_file_line(const char* path, unsigned skip, char* line, size_t size);

/* Replaces line line_number (from 0: lines 0 to 11, the lines of a door
 * information file) by text, padding a shorter file with empty lines; every
 * line now ends with CR LF, and lines after the twelfth are kept. 0
 * written, 1 cannot read, 2 cannot write (also when text holds a line feed,
 * carriage return or Ctrl-Z), 4 line_number above 11 (the file is not
 * touched). */
VORLIX_API uint8_t vorlix_replace_file_line(const char* path, unsigned line_number,
                                            const char* text, const char* temp_path);

/*
 * Renders the ANSI art file at path into the cells_size bytes at cells, a
 * picture of width x height cells (each 1 to 255), starting from blanks in
 * attribute 7 with the cursor at the top left; below the last row the
 * buffer scrolls up. 0 done, 1 cannot open (cells untouched), 2 read error
 * (cells hold what was rendered until then), 3 width or height outside 1
 * to 255, cells NULL, or cells_size below 2 * width * height (nothing
 * written).
 */
VORLIX_API uint8_t vorlix_render_ansi_to_buffer(const char* path, uint8_t* cells, size_t cells_size,
                                                unsigned width, unsigned height);

/* The same over length bytes of art in memory. 0 done, 1 bytes NULL with a
 * length above 0 (nothing written), 3 as above. */
VORLIX_API uint8_t vorlix_render_ansi_bytes(const uint8_t* bytes, size_t length, uint8_t* cells,
                                            size_t cells_size, unsigned width, unsigned height);

/*
 * The height of the ANSI art file at path at width cells (1 to 255): the
 * rows down to the last one it draws on that holds anything but a blank in
 * attribute 7, at least 1 and at most 32767, into *height. The file is
 * read as the renderers read it, so rendering it at that height loses no
 * row (as vorlix-ansi(1) render --height auto draws it, but for a SAUCE
 * record, which the tool takes off and the renderers draw). 0 done, 1
 * cannot open (*height untouched), 2 read error (the height of what was
 * read), 3 width outside 1 to 255 or height NULL.
 */
VORLIX_API uint8_t vorlix_ansi_file_height(const char* path, unsigned width, unsigned* height);

/*
 * Plays the ANSI art file at path onto the terminal open on terminal_fd,
 * as vorlix-ansi(1) play does: glyphs in UTF-8 and colours in ECMA-48
 * sequences, at the terminal's size (TIOCGWINSZ) from its cursor position
 * (asked with a report read back from terminal_fd, for at most 0.2 s, when
 * the caller is in the terminal's foreground; the top left cell without an
 * answer; at most 255 x 255 cells). Afterwards the terminal has
 * its own colours and a visible cursor again; the cells stay. A descriptor
 * that is no terminal gets the glyphs as plain text. 0 done, 1 cannot open
 * (nothing written to the terminal), 2 read error (what was shown stays),
 * 3 terminal_fd is not open for writing. Write errors of the terminal are
 * not reported. One call at a time in a process (see THREADS).
 */
VORLIX_API uint8_t vorlix_play_ansi_file(const char* path, int terminal_fd);

/* The library's version, "MAJOR.MINOR.PATCH" (static storage). */
VORLIX_API const char* vorlix_version(void);

/*
 * What result means when call gives it, in a few English words (static
 * storage, never NULL): call is the call's name, such as
 * "vorlix_get_profile_string", since the same number means different
 * things to different calls. "unknown call" for a name (or NULL) that is no
 * call of this header, "unknown result" for a number the call never gives.
 */
VORLIX_API const char* vorlix_result_string(const char* call, unsigned result);

#ifdef __cplusplus
}
#endif

#endif /* VORLIX_VORLIX_H */
