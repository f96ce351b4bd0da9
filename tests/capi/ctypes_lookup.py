#!/usr/bin/env python3
"""vorlix_get_profile_string from Python, through ctypes, as a script of a
BBS's would call it: the library loaded by its path, the result type
declared (one byte: without it ctypes would read an int, whose upper bytes
the call does not set) and the size a size_t, a buffer of ctypes' own.

    ctypes_lookup.py LIBRARY VERSION
"""
import ctypes
import os
import sys
import tempfile


def main():
    library_path, version = sys.argv[1], sys.argv[2]
    vorlix = ctypes.CDLL(library_path)
    get = vorlix.vorlix_get_profile_string
    get.restype = ctypes.c_uint8
    get.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                    ctypes.c_size_t]
    vorlix.vorlix_version.restype = ctypes.c_char_p
    words = vorlix.vorlix_result_string
    words.restype = ctypes.c_char_p
    words.argtypes = [ctypes.c_char_p, ctypes.c_uint]

    failures = []

    def check(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: got {got!r}, wanted {wanted!r}")

    check("vorlix_version()", vorlix.vorlix_version(), version.encode())
    with tempfile.TemporaryDirectory(prefix="vorlix-ctypes-") as folder:
        profile = os.path.join(folder, "door.ctl").encode()
        with open(profile, "wb") as f:
            f.write(b"[MAIN]\r\nSTRINGANZ=5\r\nSTRING=\xb0\xb1\xb2 glow\r\n[main]\r\nLATER=x\r\n")

        value = ctypes.create_string_buffer(80)
        check("found", get(profile, b"main", b"stringanz", value, len(value)), 0)
        check("its value", value.value, b"5")
        check("code page 437 bytes, unchanged",
              (get(profile, b"MAIN", b"STRING", value, len(value)), value.value),
              (0, b"\xb0\xb1\xb2 glow"))
        check("the repeat of a section", get(profile, b"MAIN", b"LATER", value, len(value)), 0)
        small = ctypes.create_string_buffer(b"\xaa" * 4, 4)
        check("cut to the buffer, zero-filled",
              (get(profile, b"MAIN", b"STRING", small, len(small)), small.raw),
              (0, b"\xb0\xb1\xb2\x00"))
        untouched = ctypes.create_string_buffer(b"\xaa" * 8, 8)
        check("no such key: buffer untouched",
              (get(profile, b"MAIN", b"NOPE", untouched, len(untouched)), untouched.raw),
              (2, b"\xaa" * 8))
        check("no such file", get(os.path.join(folder, "none").encode(), b"MAIN", b"STRINGANZ",
                                  value, len(value)), 1)
        check("None for the path", get(None, b"MAIN", b"STRINGANZ", value, len(value)), 1)
        check("None for the buffer: the result alone",
              get(profile, b"MAIN", b"STRINGANZ", None, 0), 0)
        large = ctypes.create_string_buffer(b"\xaa" * 40000, 40000)
        check("a size above 32767: out of range, untouched",
              (get(profile, b"MAIN", b"STRINGANZ", large, len(large)), large.raw[:1]),
              (4, b"\xaa"))
        check("the result in words", words(b"vorlix_get_profile_string", 4),
              b"the buffer size is above VORLIX_SIZE_MAX")

    for failure in failures:
        print(f"ctypes_lookup: FAILED: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("ctypes_lookup: vorlix_get_profile_string answers from Python")
    return 0


if __name__ == "__main__":
    sys.exit(main())
