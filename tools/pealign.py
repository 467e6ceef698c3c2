#!/usr/bin/env python3
"""Moves the resource section of a linked PE image to a file offset that is a
multiple of the page size, so that the loader can map the packages it carries
instead of copying them into private memory (Wine copies every section whose
file offset is not page-aligned). Only the file layout changes: zero bytes go
in before the section, later file offsets move by as much, and the image
checksum is computed again. Addresses in memory stay the same.

The result depends only on the input, so byte-identical builds stay so. An
image that already carries a signature is refused: the signature would
break.
    pealign.py <image.exe>     (rewritten in place)"""
import array
import struct
import sys

PAGE = 0x1000
RESOURCE_DIR = 2
SECURITY_DIR = 4


def fail(message):
    print(f"pealign: {message}", file=sys.stderr)
    sys.exit(1)


def word_sum(data):
    """Sum of the little-endian 16-bit words of data (even length), taken in
    slices so that a large image needs no second copy."""
    total = 0
    view = memoryview(data)
    for start in range(0, len(view), 1 << 24):
        words = array.array("H")
        words.frombytes(view[start:start + (1 << 24)])
        if sys.byteorder != "little":
            words.byteswap()
        total += sum(words)
    return total


def checksum(pieces, off_checksum, head):
    """The PE image checksum of the file made of pieces (each of even
    length; head is the first and holds the checksum field, which counts as
    zero): a 16-bit folded sum of the file's words plus its length."""
    total = sum(word_sum(p) for p in pieces)
    lo, hi = struct.unpack_from("<HH", head, off_checksum)
    total -= lo + hi
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + sum(len(p) for p in pieces)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 2:
        fail("usage: pealign.py <image.exe>")
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        fail(f"{path} is not a PE image")
    off_pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[off_pe:off_pe + 4] != b"PE\0\0":
        fail(f"{path} is not a PE image")
    off_coff = off_pe + 4
    c_sections, = struct.unpack_from("<H", data, off_coff + 2)
    off_symbols, = struct.unpack_from("<I", data, off_coff + 8)
    cb_opt, = struct.unpack_from("<H", data, off_coff + 16)
    off_opt = off_coff + 20
    # PE32 (32-bit) or PE32+ (64-bit): the same fields, the 64-bit ones
    # 16 bytes further on past the wider stack and heap sizes.
    magic, = struct.unpack_from("<H", data, off_opt)
    if magic not in (0x10B, 0x20B):
        fail(f"{path} is not a PE32 or PE32+ image")
    wide = 16 if magic == 0x20B else 0
    off_checksum = off_opt + 64
    c_dirs, = struct.unpack_from("<I", data, off_opt + 92 + wide)
    off_dirs = off_opt + 96 + wide
    if c_dirs <= SECURITY_DIR:
        fail(f"{path} has too few data directories")
    rva_rsrc, = struct.unpack_from("<I", data, off_dirs + 8 * RESOURCE_DIR)
    off_cert, cb_cert = struct.unpack_from("<II", data, off_dirs + 8 * SECURITY_DIR)
    if off_cert or cb_cert:
        fail(f"{path} is signed already; align it before signing")
    if not rva_rsrc:
        return

    off_sections = off_opt + cb_opt
    headers = [off_sections + 40 * i for i in range(c_sections)]
    rsrc = [h for h in headers if struct.unpack_from("<I", data, h + 12)[0] == rva_rsrc]
    if len(rsrc) != 1:
        fail(f"{path}: the resource directory does not start a section")
    off_raw, = struct.unpack_from("<I", data, rsrc[0] + 20)
    pad = -off_raw % PAGE
    if not pad:
        return
    head = bytearray(data[:off_raw])
    for h in headers:
        cb_raw, off = struct.unpack_from("<II", head, h + 16)
        if cb_raw and off >= off_raw:
            struct.pack_into("<I", head, h + 20, off + pad)
    if off_symbols >= off_raw:
        struct.pack_into("<I", head, off_coff + 8, off_symbols + pad)
    rest = memoryview(data)[off_raw:]
    if len(rest) % 2:
        fail(f"{path} has an odd length")
    if struct.unpack_from("<I", head, off_checksum)[0]:
        struct.pack_into("<I", head, off_checksum, checksum([head, bytes(pad), rest], off_checksum, head))
    with open(path, "wb") as f:
        f.write(head)
        f.write(bytes(pad))
        f.write(rest)


if __name__ == "__main__":
    main()
