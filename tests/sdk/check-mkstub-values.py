#!/usr/bin/env python3
"""qovo-mkstub of an installed SDK hands every identity value to the stub as
it was given: a trailing backslash, a value that spells an argument keyword
of qovo_add_stub(), quotes; the stub's version block, and the description of
its signature, show each one unchanged.
   check-mkstub-values.py <win build> <work dir> <msi> <der certificate> <pem key> <pem certificate>"""
import os
import re
import shutil
import struct
import subprocess
import sys

# (what, identity options, version block values the stub must carry)
CASES = [
    ("product name ending in a backslash", ["--product-name", "Acme\\"],
     {"ProductName": "Acme\\", "CompanyName": "Acme\\", "FileDescription": "Acme\\ Installer"}),
    ("values that spell keywords of qovo_add_stub()", ["--product-name", "OUTPUT", "--title", "PACKAGES",
                                                       "--company", "CERT"],
     {"ProductName": "OUTPUT", "FileDescription": "PACKAGES", "CompanyName": "CERT",
      "LegalCopyright": "Copyright (C) CERT"}),
    ("company ending in four backslashes", ["--product-name", "Acme", "--company", "Acme\\\\\\\\"],
     {"ProductName": "Acme", "CompanyName": "Acme\\\\\\\\"}),
    ("quotes and backslashes inside", ["--copyright", '(C) "Acme" \\ Ltd', "--description", '\\"Setup\\"'],
     {"LegalCopyright": '(C) "Acme" \\ Ltd', "FileDescription": '\\"Setup\\"', "ProductName": "Qovolane"}),
    # The signature takes its description from the settings file of the build.
    ("signed, with a title ending in a backslash", ["--title", "Acme Setup\\", "--sign-key", "{key}",
                                                    "--sign-cert", "{pem}"],
     {"FileDescription": "Acme Setup\\", "signature": "Acme Setup\\"}),
]


def version_strings(path):
    """The StringFileInfo values of the executable at PATH, by key."""
    with open(path, "rb") as f:
        data = f.read()
    found = {}
    for key in ("CompanyName", "FileDescription", "LegalCopyright", "ProductName"):
        name = key.encode("utf-16-le") + b"\0\0"
        at = data.find(name)
        if at < 6:
            continue
        start = at - 6
        length, = struct.unpack_from("<H", data, start)
        value = start + 6 + len(name)
        value += -(value - start) % 4
        text = data[value:start + length].decode("utf-16-le")
        found[key] = text.split("\0", 1)[0]
    return found


def main():
    build, work, msi, cert, key, pem = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    prefix = os.path.join(work, "prefix")
    r = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if r.returncode != 0:
        print(f"FAIL cmake --install: {r.stdout}{r.stderr}")
        return 1
    failures = []
    for i, (what, options, expected) in enumerate(CASES):
        out = os.path.join(work, f"Setup{i}.exe")
        options = [o.format(key=key, pem=pem) for o in options]
        r = subprocess.run([os.path.join(prefix, "bin", "qovo-mkstub"), "-o", out, "--package", f"amd64={msi}",
                            "--cert", cert, *options], capture_output=True, text=True)
        if r.returncode != 0:
            failures.append(f"{what}: qovo-mkstub gave {r.returncode}: {r.stdout}{r.stderr}")
            continue
        found = version_strings(out)
        if "signature" in expected:
            r = subprocess.run(["osslsigncode", "verify", "-in", out, "-CAfile", pem], capture_output=True, text=True)
            m = re.search(r"^\tText description: (.*)$", r.stdout, re.M)
            found["signature"] = m.group(1) if r.returncode == 0 and m else None
        wrong = {k: found.get(k) for k, v in expected.items() if found.get(k) != v}
        if wrong:
            failures.append(f"{what}: the version block holds {wrong}, not {expected}")
    for f in failures:
        print("FAIL " + f)
    if not failures:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
