#!/usr/bin/env python3
"""Draws the stub's default artwork: the application icon (ten sizes, 32 bits
per pixel, each stored as PNG) and the 800 x 200 RGBA splash picture. Pure Python and fully
deterministic, so two builds give the same bytes."""
import argparse
import math
import struct
import zlib

ICON_SIZES = (256, 128, 96, 80, 72, 64, 48, 32, 24, 16)
BLUE = (0x1F, 0x4E, 0x9A)
NAVY = (0x00, 0x00, 0x64)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_rows(rows, width, kind):
    """The rows under one PNG filter type, each led by its type byte."""
    bpp = 4
    out = bytearray()
    prev = [0] * (width * 4)
    for row in rows:
        left = [0] * bpp + row[:-bpp]
        upleft = [0] * bpp + prev[:-bpp]
        if kind == 0:
            cand = row
        elif kind == 1:
            cand = [(x - a) & 0xFF for x, a in zip(row, left)]
        elif kind == 2:
            cand = [(x - b) & 0xFF for x, b in zip(row, prev)]
        elif kind == 3:
            cand = [(x - ((a + b) >> 1)) & 0xFF for x, a, b in zip(row, left, prev)]
        else:
            cand = [(x - paeth(a, b, c)) & 0xFF for x, a, b, c in zip(row, left, prev, upleft)]
        out.append(kind)
        out += bytes(cand)
        prev = row
    return bytes(out)


def png(width, height, rgba_rows):
    """An RGBA PNG; of the five filter types, the one that compresses best."""
    rows = [list(row) for row in rgba_rows]
    idat = min((zlib.compress(filter_rows(rows, width, kind), 9) for kind in range(5)), key=len)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def coverage(d, edge):
    """Anti-aliased inside test: 1 well inside, 0 outside, a ramp of one pixel."""
    return max(0.0, min(1.0, edge - d + 0.5))


def icon_pixel(x, y, n):
    """A rounded blue tile with a white ring and a dot: the product mark."""
    c = (n - 1) / 2.0
    px, py = x - c, y - c
    r_tile = n * 0.5 - 0.5
    corner = n * 0.2
    qx, qy = max(abs(px) - (r_tile - corner), 0.0), max(abs(py) - (r_tile - corner), 0.0)
    a_tile = coverage(math.hypot(qx, qy), corner)
    if a_tile <= 0.0:
        return (0, 0, 0, 0)
    d = math.hypot(px, py)
    ring = coverage(abs(d - n * 0.26), max(n * 0.07, 0.75))
    dot = coverage(math.hypot(px - n * 0.2, py - n * 0.2), max(n * 0.08, 0.8))
    white = max(ring, dot)
    rgb = tuple(round(b * (1 - white) + 255 * white) for b in BLUE)
    return rgb + (round(255 * a_tile),)


def icon_image(n):
    return [[icon_pixel(x, y, n) for x in range(n)] for y in range(n)]


def ico(sizes):
    entries, blobs = [], []
    for n in sizes:
        # Every size as PNG (read by Windows Vista and later, which the
        # manifest requires anyway): a tenth of the bytes of bitmaps.
        pixels = icon_image(n)
        blob = png(n, n, [[v for p in row for v in p] for row in pixels])
        entries.append((n, blob))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for n, blob in entries:
        dim = 0 if n >= 256 else n
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blob for _, blob in entries)


def splash_rows(width=800, height=200):
    """A light panel with the product mark on the left and bands on the right;
    the middle below the centre stays calm for the progress dot."""
    rows = []
    mark = 120
    mx, my = 40, (height - mark) // 2
    for y in range(height):
        row = []
        for x in range(width):
            t = x / (width - 1)
            base = (round(246 - 20 * t), round(248 - 14 * t), 255)
            r, g, b = base
            if mx <= x < mx + mark and my <= y < my + mark:
                ir, ig, ib, ia = icon_pixel(x - mx, y - my, mark)
                a = ia / 255.0
                r, g, b = (round(ir * a + r * (1 - a)), round(ig * a + g * (1 - a)), round(ib * a + b * (1 - a)))
            for i, top in enumerate((60, 92, 124)):
                length = (420, 320, 260)[i]
                if 200 <= x < 200 + length and top <= y < top + 14 - 4 * i:
                    r, g, b = NAVY if i == 0 else BLUE
            row.extend((r, g, b, 255))
        rows.append(row)
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--icon", help="write the application icon (.ico) here")
    ap.add_argument("--splash", help="write the splash picture (.png) here")
    args = ap.parse_args()
    if args.icon:
        with open(args.icon, "wb") as f:
            f.write(ico(ICON_SIZES))
    if args.splash:
        with open(args.splash, "wb") as f:
            f.write(png(800, 200, splash_rows()))


if __name__ == "__main__":
    main()
