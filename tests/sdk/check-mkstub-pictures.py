#!/usr/bin/env python3
"""qovo-mkstub decodes the splash picture and the icon's images before it
builds anything: a PNG with a good header and broken data (a bad CRC, image
data that does not inflate, too little or too much of it, an undefined
filter type, chunks out of place) and a bitmap whose header claims more
than its data are each refused with one line and exit code 2; pictures that
decode pass (interlaced, palette, bitmaps of 1 and 32 bits).
   check-mkstub-pictures.py <qovo-mkstub> <work dir>"""
import os
import shutil
import struct
import subprocess
import sys
import zlib


def chunk(kind, data, crc=None):
    crc = zlib.crc32(kind + data) if crc is None else crc
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def png(width=800, height=200, colour=6, depth=8, interlace=0, rows=None, idat=None, tail=b"", extra=b"",
        palette=True):
    """A PNG; ROWS (the filtered rows before deflating) or IDAT (its data as
    stored) replace the picture's own."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if rows is None:
        if interlace:
            rows = b""
            for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                                   (0, 1, 1, 2)):
                cols, lines = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
                if cols and lines:
                    rows += (b"\0" + bytes((cols * channels * depth + 7) // 8)) * lines
        else:
            rows = (b"\1" + b"\x40" * ((width * channels * depth + 7) // 8)) * height
    data = zlib.compress(rows) if idat is None else idat
    plte = chunk(b"PLTE", bytes(range(6))) if colour == 3 and palette else b""
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    return b"\x89PNG\r\n\x1a\n" + header + plte + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"") + tail


def bmp(width, height, bits, cut=0):
    """An icon image as a bitmap without file header: colour rows and mask."""
    colours = 1 << bits if bits <= 8 else 0
    stride, mask = (width * bits + 31) // 32 * 4, (width + 31) // 32 * 4
    data = (struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, 0, 0, 0, 0, 0) + bytes(4 * colours)
            + bytes(stride * height) + bytes(mask * height))
    return data[:len(data) - cut]


def ico(*images):
    table, body = b"", b""
    offset = 6 + 16 * len(images)
    for image in images:
        table += struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), offset + len(body))
        body += image
    return struct.pack("<HHH", 0, 1, len(images)) + table + body


GOOD_ROWS = (b"\0" + bytes(3200)) * 200
# (what, splash bytes or None, icon bytes or None, text of the refusal or None when it passes)
CASES = [
    ("image data that is not zlib", png(idat=b"\x78\x9c" + b"\xff" * 40), None, "does not inflate"),
    ("image data cut short", png(idat=zlib.compress(GOOD_ROWS)[:-30]), None, "not one whole zlib stream"),
    ("image data of too few rows", png(rows=GOOD_ROWS[:-3201]), None, "too few for 800 x 200 pixels"),
    ("image data with a row too many", png(rows=GOOD_ROWS + GOOD_ROWS[:3201]), None, "not the 640200 of"),
    ("filter type 5", png(rows=b"\5" + GOOD_ROWS[1:]), None, "filter type 5"),
    ("a CRC that does not fit", png()[:29] + b"\0\0\0\0" + png()[33:], None, "chunk IHDR fails its CRC"),
    ("IDAT with a bad CRC", png(idat=zlib.compress(GOOD_ROWS))[:-16] + b"\0\0\0\0" + png()[-12:], None,
     "fails its CRC"),
    ("bytes after IEND", png(tail=b"trailing"), None, "does not end with its IEND chunk"),
    ("no IEND", png()[:-12], None, "does not end with its IEND chunk"),
    ("a chunk cut short", png()[:-12] + struct.pack(">I", 100) + b"tEXt", None, "cut short"),
    ("icon PNG that does not inflate", None, ico(png(16, 16, idat=b"junk")), "image 1: its image data does not inflate"),
    ("icon PNG of colour type 3 without palette", None, ico(png(16, 16, 3, palette=False)), "has no palette"),
    ("icon PNG of colour type 2 at bit depth 4", None, ico(png(16, 16, 2, 4)), "do not go together"),
    ("icon bitmap cut short", None, ico(bmp(32, 32, 32), bmp(16, 16, 32, cut=1)), "image 2: its bitmap of 16 x 16"),
    ("icon bitmap of 7 bits", None, ico(struct.pack("<IiiHH", 40, 16, 32, 1, 7) + bytes(200)), "7 bits per pixel"),
    ("icon bitmap header cut short", None, ico(bytes(20)), "its bitmap header is cut short"),
    ("interlaced splash", png(interlace=1), None, None),
    ("splash with a text chunk", png(extra=chunk(b"tEXt", b"Comment\0made here")), None, None),
    ("icon of bitmaps of 1 and 32 bits and PNGs", None,
     ico(bmp(32, 32, 1), bmp(16, 16, 32), png(16, 16, 3), png(48, 48, 6, interlace=1), png(16, 16, 0, 1)), None),
]


def main():
    mkstub, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    package = os.path.join(work, "common.cab")
    with open(package, "wb") as f:
        f.write(b"MSCF" + bytes(32))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", os.path.join(work, "key.pem"), "-subj", "/CN=Check", "-days", "1", "-outform", "DER",
                    "-out", os.path.join(work, "cert.der")], check=True, capture_output=True)
    # The output's folder does not exist: inputs that pass end there, with its own line.
    out = os.path.join(work, "no-such-folder", "Setup.exe")
    passed = "output directory"
    failures = []
    for what, splash, icon, expected in CASES:
        args = [sys.executable, mkstub, "-o", out, "--cert", os.path.join(work, "cert.der"), "--package",
                f"any={package}", "--splash", os.path.join(work, "splash.png"), "--icon", os.path.join(work, "icon.ico")]
        with open(os.path.join(work, "splash.png"), "wb") as f:
            f.write(splash or png())
        with open(os.path.join(work, "icon.ico"), "wb") as f:
            f.write(icon or ico(png(16, 16)))
        r = subprocess.run(args, capture_output=True, text=True)
        lines = r.stderr.splitlines()
        refusal = [line for line in lines if "warning" not in line]
        text = expected or passed
        if r.returncode != 2 or len(refusal) != 1 or text not in refusal[0]:
            failures.append(f"{what}: exit code {r.returncode}, standard error {r.stderr!r}, not one line with {text!r}")
    for f in failures:
        print("FAIL " + f)
    if not failures:
        shutil.rmtree(work)
    print(f"pictures: {len(CASES)} cases")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
