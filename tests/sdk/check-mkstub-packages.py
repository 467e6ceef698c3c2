#!/usr/bin/env python3
"""What the build reads from the MSI packages themselves: qovo-mkstub and
the strict resource generator refuse an MSI whose platform does not fit its
architecture word, in one line naming the file, the word and the platform;
the accepted words (x64 and x86_64 for amd64, any case) pass; a host
architecture that no MSI fits is one warning line; the generator writes the
names of every MSI's MsiHiddenProperties into the build data.
   check-mkstub-packages.py <source tree> <work dir>"""
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

from msifixtures import MSI_CLASS, compound_file, make_msi, run

# (label, wixl arch, Template or None, properties)
PACKAGES = [("x64", "x64", None, ()), ("intel", "x86", None, ()), ("arm64", "x64", "Arm64;1033", ()),
            ("itanium", "x64", "Intel64;1033", ()), ("oldamd64", "x64", "AMD64;1033", ()),
            ("hidden1", "x86", None, [("MsiHiddenProperties", "PASSWORD;LICENSEKEY")]),
            ("hidden2", "x64", None, [("MsiHiddenProperties", " LICENSEKEY;;TOKEN;PASSWORD ")])]

# (word, package, platform) that qovo-mkstub and the strict generator refuse.
MISMATCHES = [("x86", "x64", "x64"), ("amd64", "intel", "Intel"), ("x86_64", "intel", "Intel"),
              ("x64", "arm64", "Arm64"), ("arm64", "x64", "x64"), ("AMD64", "itanium", "Intel64"),
              ("x86", "itanium", "Intel64"), ("Arm64", "oldamd64", "AMD64")]
# (word, package) that fit.
FITS = [("amd64", "x64"), ("x64", "x64"), ("x86_64", "x64"), ("AMD64", "x64"), ("amd64", "oldamd64"),
        ("x86", "intel"), ("X86", "intel"), ("arm64", "arm64"), ("ARM64", "arm64"), ("any", "itanium"),
        ("Any", "intel"), ("any", "arm64")]
# (packages as word=label, hosts warned of).
COVERAGE = [(["amd64=x64", "arm64=arm64", "any=cab"], ["x86"]),
            (["any=intel"], []),
            (["x86=intel", "x64=x64", "arm64=arm64"], []),
            (["x86=intel"], ["x86_64", "arm64"]),
            (["any=cab"], ["x86", "x86_64", "arm64"])]
# (packages, the generated lines of the hidden properties).
HIDDEN = [(["x86=hidden1", "amd64=hidden2", "arm64=arm64"],
           ['extern const char *const g_apszHiddenProperties[] = { "PASSWORD", "LICENSEKEY", "TOKEN", nullptr };',
            "extern const unsigned g_cHiddenProperties = 3;"]),
          (["amd64=x64", "any=cab"],
           ["extern const char *const g_apszHiddenProperties[] = { nullptr };",
            "extern const unsigned g_cHiddenProperties = 0;"])]


def png(width, height):
    """An 8-bit RGBA PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\x80" * (width * 4) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def icon():
    """A .ico of one 16 x 16 PNG image."""
    image = png(16, 16)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


def main():
    source, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    mkstub = os.path.join(source, "tools", "qovo-mkstub")
    mkstubres = os.path.join(source, "tools", "mkstubres.py")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    files = {label: make_msi(source, os.path.join(work, f"{label}.msi"), arch, template, props, f"{i + 1:02x}")
             for i, (label, arch, template, props) in enumerate(PACKAGES)}
    files["cab"] = os.path.join(work, "common.cab")
    with open(files["cab"], "wb") as f:
        f.write(b"MSCF" + bytes(32))
    files["text"] = os.path.join(work, "text.msi")
    with open(files["text"], "w") as f:
        f.write("a text file that calls itself a package\n")
    # A compound file of the package class with nothing in it.
    files["hollow"] = os.path.join(work, "hollow.msi")
    with open(files["hollow"], "wb") as f:
        f.write(compound_file(MSI_CLASS, {}, 9))
    run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", os.path.join(work, "key.pem"), "-subj", "/CN=Check", "-days", "1", "-outform", "DER",
         "-out", os.path.join(work, "cert.der")])
    inputs = {}
    for name, data in (("splash.png", png(800, 200)), ("QovoStub.ico", icon()), ("QovoStub.manifest", b"<a/>")):
        inputs[name] = os.path.join(work, name)
        with open(inputs[name], "wb") as f:
            f.write(data)
    generator = [sys.executable, mkstubres, "--splash", inputs["splash.png"], "--icon", inputs["QovoStub.ico"],
                 "--cert", os.path.join(work, "cert.der"), "--version", "1.2.3.4",
                 "--manifest", inputs["QovoStub.manifest"]]

    def packages(specs):
        return [a for s in specs for a in ("--package", s.split("=")[0] + "=" + files[s.split("=")[1]])]

    failures = []
    # The output's folder does not exist: a build that a missed check let
    # start would be refused there, with another line.
    out = os.path.join(work, "no-such-folder", "Setup.exe")
    for word, label, platform in MISMATCHES:
        what = f"{word}={label}.msi"
        r = subprocess.run([sys.executable, mkstub, "-o", out, "--cert", os.path.join(work, "cert.der"),
                            "--package", f"{word}={files[label]}"], capture_output=True, text=True)
        lines = r.stderr.splitlines()
        if r.returncode != 2 or len(lines) != 1 or not all(t in lines[0] for t in (
                f"'{files[label]}'", f"for the platform {platform} ", f"architecture word '{word}'")):
            failures.append(f"qovo-mkstub {what}: exit code {r.returncode}, standard error {r.stderr!r}")
        r = subprocess.run(generator + ["--strict", "--package", f"{word}={files[label]}"],
                           capture_output=True, text=True)
        if r.returncode != 1 or f"for the platform {platform} " not in r.stderr:
            failures.append(f"mkstubres --strict {what}: exit code {r.returncode}, standard error {r.stderr!r}")
        # Without --strict (test fixtures) it is a warning, and the build data is written.
        gen = os.path.join(work, "gen-mismatch")
        r = subprocess.run(generator + ["--package", f"{word}={files[label]}", "--out", gen],
                           capture_output=True, text=True)
        if (r.returncode != 0 or not r.stderr.startswith("mkstubres: warning: ")
                or f"for the platform {platform} " not in r.stderr
                or not os.path.exists(os.path.join(gen, "QovoStubBuildData.cpp"))):
            failures.append(f"mkstubres {what}: exit code {r.returncode}, standard error {r.stderr!r}")
        shutil.rmtree(gen, ignore_errors=True)
    for word, label in FITS:
        r = subprocess.run(generator + ["--strict", "--package", f"{word}={files[label]}"],
                           capture_output=True, text=True)
        if r.returncode != 0 or "platform" in r.stderr:
            failures.append(f"mkstubres --strict {word}={label}.msi: exit code {r.returncode}, {r.stderr!r}")
    # A word that is not accepted: the refusal lists the accepted ones.
    r = subprocess.run([sys.executable, mkstub, "-o", out, "--package", f"ia64={files['x64']}"],
                       capture_output=True, text=True)
    if r.returncode != 2 or "ARCH one of any, x86, amd64, arm64 (x64 and x86_64 also mean amd64" not in r.stderr:
        failures.append(f"qovo-mkstub ia64=: exit code {r.returncode}, standard error {r.stderr!r}")
    for specs, hosts in COVERAGE:
        r = subprocess.run(generator + packages(specs), capture_output=True, text=True)
        warned = re.findall(r"^mkstubres: warning: no Windows Installer package fits an (\S+) host", r.stderr, re.M)
        if r.returncode != 0 or warned != hosts or len(r.stderr.splitlines()) != len(hosts):
            failures.append(f"{specs}: exit code {r.returncode}, warnings {r.stderr!r}, not for {hosts}")
    for specs, expected in HIDDEN:
        gen = os.path.join(work, "gen")
        r = subprocess.run(generator + packages(specs) + ["--out", gen], capture_output=True, text=True)
        with open(os.path.join(gen, "QovoStubBuildData.cpp")) as f:
            data = f.read()
        if r.returncode != 0 or any(line not in data.splitlines() for line in expected):
            failures.append(f"hidden properties of {specs}: exit code {r.returncode}, {r.stderr!r}, not {expected}")
        shutil.rmtree(gen)
    # An .msi that cannot be read cannot have its hidden properties kept out
    # of the log: the build data is refused, even without --strict.
    r = subprocess.run(generator + ["--package", f"any={files['text']}", "--out", os.path.join(work, "gen")],
                       capture_output=True, text=True)
    if r.returncode != 1 or "cannot be read as a Windows Installer package" not in r.stderr:
        failures.append(f"unreadable .msi: exit code {r.returncode}, standard error {r.stderr!r}")
    r = subprocess.run([sys.executable, mkstub, "-o", out, "--package", f"any={files['hollow']}"],
                       capture_output=True, text=True)
    if r.returncode != 2 or len(r.stderr.splitlines()) != 1 or (
            "cannot be read as a Windows Installer package: it has no summary information" not in r.stderr):
        failures.append(f"qovo-mkstub of a hollow package: exit code {r.returncode}, standard error {r.stderr!r}")
    for f in failures:
        print("FAIL " + f)
    if not failures:
        shutil.rmtree(work)
    print(f"packages: {len(MISMATCHES)} mismatches, {len(FITS)} fits, {len(COVERAGE)} package sets, "
          f"{len(HIDDEN)} hidden-property sets")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
