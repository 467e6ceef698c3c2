#!/usr/bin/env python3
"""qovo-mkstub refuses every bad input with one line on standard error and
exit code 2, before it builds anything, and writes nothing; --help names
every option.   check-mkstub-inputs.py <qovo-mkstub>"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def png(width, height, colour_type):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    channels = {2: 3, 6: 4}[colour_type]
    rows = b"".join(b"\0" + b"\x80" * (width * channels) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def fixtures(d):
    files = {
        "A.msi": b"package bytes",
        "other/A.MSI": b"the same name in another folder",
        "empty.cab": b"",
        "N" * 224 + ".msi": b"a name of 228 bytes",
        "splash.png": png(800, 200, 6),
        "small.png": png(640, 200, 6),
        "rgb.png": png(800, 200, 2),
        "text.png": b"not a picture at all\n",
        "text.ico": b"not an icon either\n",
        "cert.der": bytes.fromhex("3082000a" "3003020101" "0403000000"),
        "cert.pem": b"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
        "cut.der": bytes.fromhex("30820100" "3003020101") + b"\0" * 12,
        "key.pem": b"-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----\n",
    }
    for name, data in files.items():
        path = os.path.join(d, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


# (what, arguments after -o OUT, text the one line must hold)
CASES = [
    ("missing package file", ["--package", "any=nothere.msi"], "'nothere.msi' does not exist"),
    ("empty package", ["--package", "any=empty.cab"], "is empty"),
    ("duplicate name", ["--package", "amd64=A.msi", "--package", "arm64=other/A.MSI"], "have the same file name"),
    ("name too long", ["--package", "any=" + "N" * 224 + ".msi"], "is longer than 223 bytes"),
    ("wrong architecture word", ["--package", "x64=A.msi"], "ARCH one of any, x86, amd64, arm64"),
    ("no architecture", ["--package", "A.msi"], "is not ARCH=FILE"),
    ("no package", [], "--package"),
    ("splash of the wrong size", ["--package", "any=A.msi", "--splash", "small.png"], "640 x 200 pixels, not 800 x 200"),
    ("splash without alpha", ["--package", "any=A.msi", "--splash", "rgb.png"], "not 8-bit RGBA"),
    ("splash that is no PNG", ["--package", "any=A.msi", "--splash", "text.png"], "is not a PNG picture"),
    ("missing splash", ["--package", "any=A.msi", "--splash", "none.png"], "splash file 'none.png' does not exist"),
    ("missing icon", ["--package", "any=A.msi", "--icon", "none.ico"], "icon file 'none.ico' does not exist"),
    ("icon that is no .ico", ["--package", "any=A.msi", "--icon", "text.ico"], "is not a Windows .ico file"),
    ("PEM certificate", ["--package", "any=A.msi", "--cert", "cert.pem"], "is not a DER certificate"),
    ("cut DER certificate", ["--package", "any=A.msi", "--cert", "cut.der"], "is not a DER certificate"),
    ("missing certificate", ["--package", "any=A.msi", "--cert", "none.der"], "certificate file 'none.der' does not exist"),
    ("version of three numbers", ["--package", "any=A.msi", "--version", "1.2.3"], "is not four numbers"),
    ("version number 65536", ["--package", "any=A.msi", "--version", "1.2.3.65536"], "is not four numbers"),
    ("version with a letter", ["--package", "any=A.msi", "--version", "1.2.3.x"], "is not four numbers"),
    ("signing key alone", ["--package", "any=A.msi", "--sign-key", "key.pem"], "--sign-key and --sign-cert go together"),
    ("signing time alone", ["--package", "any=A.msi", "--sign-time", "1700000000"], "--sign-time needs"),
    ("unknown option", ["--package", "any=A.msi", "--colour", "red"], "unrecognized arguments"),
]


def main():
    mkstub = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="mkstub-inputs-") as d:
        fixtures(d)
        before = sorted(os.listdir(d))
        for what, args, expected in CASES:
            base = ["--cert", "cert.der"] if "--cert" not in args else []
            r = subprocess.run([sys.executable, mkstub, "-o", "Setup.exe", *base, *args],
                               cwd=d, capture_output=True, text=True)
            lines = r.stderr.splitlines()
            problem = None
            if r.returncode != 2:
                problem = f"exit code {r.returncode}, not 2"
            elif len(lines) != 1 or not lines[0].startswith("qovo-mkstub: ") or expected not in lines[0]:
                problem = f"standard error is {r.stderr!r}, not one line with {expected!r}"
            elif r.stdout:
                problem = f"it printed {r.stdout!r} before refusing"
            elif sorted(os.listdir(d)) != before:
                problem = "it left files behind"
            if problem:
                failures.append(f"{what}: {problem}")
        r = subprocess.run([sys.executable, mkstub, "--help"], capture_output=True, text=True)
        for option in ("--output", "--package", "--splash", "--icon", "--cert", "--version",
                       "--sign-key", "--sign-cert", "--sign-time", "--verbose", "Exit codes"):
            if r.returncode != 0 or option not in r.stdout:
                failures.append(f"--help does not document {option}")
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
