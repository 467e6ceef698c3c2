#!/usr/bin/env python3
"""Makes an MSI package reproducible: sets the creation and last-saved times
of its summary information to a fixed time and, when given, its package code
(the revision number), in place. wixl writes the clock's time and a random
package code there; everything else it writes depends only on its inputs.

  msistamp.py MSI --time UNIX_TIME [--package-code {GUID}]

The summary information is rewritten at the same size, sector by sector where
the compound file keeps it, so no other byte of the file changes."""
import argparse
import re
import struct
import sys

SIGNATURE = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
END_OF_CHAIN = 0xFFFFFFFE
SUMMARY_STREAM = "\x05SummaryInformation"
PID_REVNUMBER = 9
PID_CREATE_DTM = 12
PID_LASTSAVE_DTM = 13
VT_LPSTR = 30
VT_FILETIME = 64
FILETIME_UNIX_OFFSET = 11644473600


class Fail(Exception):
    pass


def chain(table, start, limit):
    """The sector numbers of a chain through a FAT or mini FAT."""
    sectors = []
    s = start
    while s != END_OF_CHAIN:
        if s >= len(table) or len(sectors) > limit:
            raise Fail("broken sector chain")
        sectors.append(s)
        s = table[s]
    return sectors


def stream_offsets(data):
    """File offset of every byte of the summary information stream."""
    if len(data) < 512 or data[:8] != SIGNATURE:
        raise Fail("not a compound file")
    shift, mini_shift = struct.unpack_from("<HH", data, 0x1E)
    size = 1 << shift
    mini_size = 1 << mini_shift
    n_fat, dir_start, _, cutoff, mini_fat_start, _, _, _ = struct.unpack_from("<IIIIIIII", data, 0x2C)
    difat = list(struct.unpack_from("<109I", data, 0x4C))[:n_fat]
    if n_fat > 109:
        raise Fail("FAT larger than the header's list (not written by wixl)")

    def sector(n):
        # The header fills sector -1 (512 bytes, padded to a whole sector).
        return (n + 1) * size

    fat = []
    for s in difat:
        fat += struct.unpack_from(f"<{size // 4}I", data, sector(s))
    limit = len(data) // size + 1
    entries = []
    for s in chain(fat, dir_start, limit):
        for i in range(size // 128):
            off = sector(s) + i * 128
            name_len = struct.unpack_from("<H", data, off + 64)[0]
            name = data[off:off + max(name_len - 2, 0)].decode("utf-16-le", "replace")
            start, length = struct.unpack_from("<II", data, off + 116)
            entries.append((name, start, length))
    root = entries[0]
    found = [e for e in entries if e[0] == SUMMARY_STREAM]
    if not found:
        raise Fail("no summary information stream")
    _, start, length = found[0]
    if length >= cutoff:
        sectors = chain(fat, start, limit)
        return [sector(s) + i for s in sectors for i in range(size)][:length]
    mini_fat = []
    for s in chain(fat, mini_fat_start, limit):
        mini_fat += struct.unpack_from(f"<{size // 4}I", data, sector(s))
    root_bytes = [sector(s) + i for s in chain(fat, root[1], limit) for i in range(size)]
    offsets = []
    for m in chain(mini_fat, start, limit * (size // mini_size)):
        offsets += root_bytes[m * mini_size:(m + 1) * mini_size]
    if len(offsets) < length:
        raise Fail("summary information stream is cut short")
    return offsets[:length]


def restamp(stream, unix_time, package_code):
    """The summary information property set with the new values."""
    out = bytearray(stream)
    if struct.unpack_from("<H", out, 0)[0] != 0xFFFE:
        raise Fail("summary information is not a property set")
    section = struct.unpack_from("<I", out, 44)[0]
    count = struct.unpack_from("<I", out, section + 4)[0]
    filetime = (unix_time + FILETIME_UNIX_OFFSET) * 10_000_000
    seen = set()
    for i in range(count):
        pid, off = struct.unpack_from("<II", out, section + 8 + 8 * i)
        at = section + off
        kind = struct.unpack_from("<I", out, at)[0]
        if pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and kind == VT_FILETIME:
            struct.pack_into("<Q", out, at + 4, filetime)
            seen.add(pid)
        elif pid == PID_REVNUMBER and kind == VT_LPSTR and package_code:
            length = struct.unpack_from("<I", out, at + 4)[0]
            text = package_code.encode("ascii") + b"\0"
            if len(text) != length:
                raise Fail(f"package code field holds {length} bytes, not {len(text)}")
            out[at + 8:at + 8 + length] = text
            seen.add(pid)
    wanted = {PID_CREATE_DTM, PID_LASTSAVE_DTM} | ({PID_REVNUMBER} if package_code else set())
    if seen != wanted:
        raise Fail("summary information lacks the times or the package code")
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("msi")
    ap.add_argument("--time", type=int, required=True, help="Unix time for the creation and saving times")
    ap.add_argument("--package-code", help="package code, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}")
    args = ap.parse_args()
    code = args.package_code.upper() if args.package_code else None
    if code and not re.fullmatch(r"\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}", code):
        print(f"msistamp: package code '{args.package_code}' is not a braced GUID", file=sys.stderr)
        return 1
    try:
        with open(args.msi, "r+b") as f:
            data = f.read()
            offsets = stream_offsets(data)
            new = restamp(bytes(data[o] for o in offsets), args.time, code)
            for o, b in zip(offsets, new):
                if data[o] != b:
                    f.seek(o)
                    f.write(bytes([b]))
    except (OSError, Fail, struct.error) as e:
        print(f"msistamp: {args.msi}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
