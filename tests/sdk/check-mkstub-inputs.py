#!/usr/bin/env python3
"""qovo-mkstub refuses every bad input with one line on standard error and
exit code 2, before it builds anything, and writes nothing; no input it is
given runs as code in the build it starts; the resource generator settles
the identity's defaults and keeps the names it is given; --help names every
option with its default and --version prints the tool's own version.
   check-mkstub-inputs.py <qovo-mkstub>"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def png(width, height, colour_type, depth=8):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    channels = {2: 3, 6: 4}[colour_type]
    rows = b"".join(b"\0" + b"\x80" * (width * channels * depth // 8) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def compound_file(clsid, shift=9):
    """The smallest compound file whose root storage has the class CLSID (bytes
    as stored), with sectors of 1 << SHIFT bytes (version 3 has 512, version 4
    4096, whose header sector is padded to that size)."""
    sector = 1 << shift
    head = bytearray(sector)
    head[:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    struct.pack_into("<HHH", head, 0x1A, 3 if shift == 9 else 4, 0xFFFE, shift)
    struct.pack_into("<I", head, 0x30, 0)
    root = bytearray(128)
    root[:20] = "Root Entry".encode("utf-16-le")
    struct.pack_into("<H", root, 0x40, 22)
    root[0x42] = 5
    root[0x50:0x60] = clsid
    return bytes(head) + bytes(root) + bytes(sector - 128)


# The classes of a Windows Installer package and of a patch, as stored.
MSI_CLASS = bytes.fromhex("84100c00" "0000" "0000" "c000000000000046")
PATCH_CLASS = bytes.fromhex("86100c00" "0000" "0000" "c000000000000046")

# A directory whose name closes the bracket argument that a package path was
# once written into, followed by a signing time that runs a command.
INJECTION_DIR = 'D]==] SIGN_TIME "1\\")\\nfile(TOUCH $ENV{QOVO_CANARY})\\n#" OUTPUT [==[D'


def fixtures(d):
    msi = compound_file(MSI_CLASS)
    files = {
        "A.msi": msi,
        "A.cab": b"MSCF" + bytes(32),
        "D": b"the package that the injected path starts with",
        INJECTION_DIR + "/good.msi": msi,
        "ctl\x02dir/good.msi": msi,
        "text.msi": b"a text file that calls itself a package\n",
        "patch.msi": compound_file(PATCH_CLASS),
        "short.msi": compound_file(MSI_CLASS)[:600],
        "text.cab": b"not a cabinet\n",
        "many.ico": struct.pack("<HHH", 0, 1, 65535) + bytes(34),
        "outside.ico": struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, 4096, 22),
        "other/A.MSI": b"the same name in another folder",
        "empty.cab": b"",
        "N" * 224 + ".msi": b"a name of 228 bytes",
        "splash.png": png(800, 200, 6),
        "small.png": png(640, 200, 6),
        "rgb.png": png(800, 200, 2),
        "text.png": b"not a picture at all\n",
        "text.ico": b"not an icon either\n",
        "garbage.der": bytes.fromhex("3010" "3003020101" "0409") + bytes(9),
        "cert.pem": b"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
        "cut.der": bytes.fromhex("30820100" "3003020101") + b"\0" * 12,
        "key.pem": b"-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----\n",

        "TEXT.MSI": b"a text file whose suffix is in capitals\n",
        "X.CAB": b"not a cabinet, in capitals\n",
        # One image that starts at byte 6, inside the directory that lists it.
        "indir.ico": struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, 16, 6) + bytes(16),
        "deep.png": png(800, 200, 6, depth=16),
        "manifest.xml": b"<assembly/>\n",
    }
    for name in HOSTILE_NAMES:
        files[name] = msi
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", os.path.join(d, "cert-key.pem"), "-subj", "/CN=Check", "-days", "1",
                    "-outform", "DER", "-out", os.path.join(d, "cert.der")], check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-inform", "DER", "-in", os.path.join(d, "cert.der"),
                    "-out", os.path.join(d, "real.pem")], check=True, capture_output=True)
    for name, data in files.items():
        path = os.path.join(d, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


# Names Windows opens as devices or rewrites (drops a trailing dot or space).
HOSTILE_NAMES = ["CON", "NUL.msi", "COM1.msi", "lpt9.cab", "con .msi", "aux.tar.msi", "COM\u00b9.msi",
                 "nul"]
TRAILING_NAMES = ["trail.msi.", "trail.msi ", "trail. "]
CONTROL_NAMES = ["ctl\x01.msi", "tab\t.msi", "line\nbreak.msi", "del\x7f.msi"]
HOSTILE_NAMES += TRAILING_NAMES + CONTROL_NAMES

# (what, arguments after -o OUT, text the one line must hold)
CASES = [(f"device name {n!r}", ["--package", f"any={n}"], "is a Windows device name")
         for n in HOSTILE_NAMES if n not in TRAILING_NAMES + CONTROL_NAMES] + [
    (f"trailing dot or space {n!r}", ["--package", f"any={n}"], "ends in a dot or a space") for n in TRAILING_NAMES] + [
    (f"control character {n!r}", ["--package", f"any={n}"], "holds a control character") for n in CONTROL_NAMES] + [
    ("control character in a folder", ["--package", "any=ctl\x02dir/good.msi"], "holds a control character"),
    ("bracket argument closed by a path",
     ["--package", "any=A.msi", "--package", f"any={INJECTION_DIR}/good.msi", "--sign-key", "key.pem",
      "--sign-cert", "cert.pem"], "holds a ';', '[' or ']'"),
    ("signing time with a command",
     ["--package", "any=A.msi", "--sign-key", "key.pem", "--sign-cert", "cert.pem",
      "--sign-time", '1")\nfile(TOUCH $ENV{QOVO_CANARY})\n#'], "is not a Unix time"),
    ("text file named .msi", ["--package", "any=text.msi"], "is not a Windows Installer package (it is not a compound file)"),
    ("patch named .msi", ["--package", "any=patch.msi"], "a compound file of another class"),
    ("cut compound file", ["--package", "any=short.msi"], "has no root storage"),
    ("text file named .cab", ["--package", "any=A.msi", "--package", "any=text.cab"], "is not a cabinet"),
    ("icon claiming 65535 images", ["--package", "any=A.msi", "--icon", "many.ico"], "does not fit its 40 bytes"),
    ("icon image outside the file", ["--package", "any=A.msi", "--icon", "outside.ico"], "image 1 lies outside the file"),
    ("DER-shaped garbage as certificate", ["--package", "any=A.msi", "--package", "any=A.cab", "--cert", "garbage.der"],
     "is not a DER certificate"),
    ("missing package file", ["--package", "any=nothere.msi"], "'nothere.msi' does not exist"),
    ("empty package", ["--package", "any=empty.cab"], "is empty"),
    ("duplicate name", ["--package", "amd64=A.msi", "--package", "arm64=other/A.MSI"], "have the same file name"),
    ("name too long", ["--package", "any=" + "N" * 224 + ".msi"], "is longer than 223 bytes"),
    ("wrong architecture word", ["--package", "ia64=A.msi"], "ARCH one of any, x86, amd64, arm64"),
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
    ("version of three numbers", ["--package", "any=A.msi", "--product-version", "1.2.3"], "is not four numbers"),
    ("version number 65536", ["--package", "any=A.msi", "--product-version", "1.2.3.65536"], "is not four numbers"),
    ("version with a letter", ["--package", "any=A.msi", "--product-version", "1.2.3.x"], "is not four numbers"),
    ("signing key alone", ["--package", "any=A.msi", "--sign-key", "key.pem"], "--sign-key and --sign-cert go together"),
    ("signing time alone", ["--package", "any=A.msi", "--sign-time", "1700000000"], "--sign-time needs"),
    ("unknown option", ["--package", "any=A.msi", "--colour", "red"], "unknown option '--colour'; see --help"),
    ("misspelt required option", ["--pakage", "any=A.msi"], "unknown option '--pakage'; see --help"),
    ("abbreviated option", ["--pack", "any=A.msi"], "unknown option '--pack'; see --help"),
    ("bare argument", ["--package", "any=A.msi", "extra"], "unexpected argument 'extra'; see --help"),
    ("old spelling of the stub's version", ["--package", "any=A.msi", "--version", "7.1.0.1234"],
     "give the stub's version with --product-version"),
    ("old spelling with =", ["--package", "any=A.msi", "--version=7.1.0.1234"], "with --product-version"),
    ("empty product name", ["--package", "any=A.msi", "--product-name="], "product name is empty"),
    ("product name too long", ["--package", "any=A.msi", "--product-name", "Z" * 65],
     "is longer than 64 characters"),
    ("title with a tab", ["--package", "any=A.msi", "--title", "Zentro\tSetup"], "holds a control character"),
    ("company with a line break", ["--package", "any=A.msi", "--company", 'Z")\nfile(TOUCH $ENV{QOVO_CANARY})\n#'],
     "holds a control character"),
    ("copyright with a list separator", ["--package", "any=A.msi", "--copyright", "(C) Zentro;Labs"],
     "holds a ';', '[' or ']'"),
    ("description with a bracket", ["--package", "any=A.msi", "--description", "Zentro [beta"],
     "holds a ';', '[' or ']'"),
    ("title ending in a space", ["--package", "any=A.msi", "--title", "Zentro "], "starts or ends with a space"),
    ("original file name with a folder", ["--package", "any=A.msi", "--original-filename", "bin/Setup.exe"],
     "is not a plain Windows file name"),
    ("original file name of a device", ["--package", "any=A.msi", "--original-filename", "AUX.exe"],
     "is a Windows device name"),
    ("mutex name with a backslash", ["--package", "any=A.msi", "--mutex-name", "Zentro\\Setup"],
     "holds a backslash other than after Global or Local"),
    ("mutex name that is only a namespace", ["--package", "any=A.msi", "--mutex-name", "Global\\"],
     "has no name after its namespace"),
    ("title with a closing bracket", ["--package", "any=A.msi", "--title", "Zentro beta]"], "holds a ';', '[' or ']'"),
    # A refusal by the last check before the build shows that every input
    # check before it let the case through.
    ("compound file with 4096-byte sectors", ["--package", "any=sector4k.msi", "-o", "nodir/Setup.exe"],
     "/nodir' does not exist"),
    ("text file named .MSI", ["--package", "any=TEXT.MSI"], "is not a Windows Installer package (it is not a compound file)"),
    ("text file named .CAB", ["--package", "any=A.msi", "--package", "any=X.CAB"], "is not a cabinet"),
    ("icon image inside its own directory", ["--package", "any=A.msi", "--icon", "indir.ico"],
     "image 1 lies outside the file"),
    ("valid PEM certificate", ["--package", "any=A.msi", "--cert", "real.pem"], "'real.pem' is not a DER certificate"),
    ("splash of 16 bits per channel", ["--package", "any=A.msi", "--splash", "deep.png"],
     "not 8-bit RGBA (bit depth 16, colour type 6)"),
    ("output named after a device", ["--package", "any=A.msi", "-o", "AUX.exe"], "'AUX.exe' is a Windows device name"),
]

# What the resource generator makes of an identity: (what, the fields given,
# fields of the identity it settles on). The stub takes these as they are.
IDENTITIES = [
    ("the project's own", {}, {"PRODUCT_NAME": "Qovolane", "TITLE": "Qovolane Installer",
                               "MUTEX_NAME": "QovoStubInstaller", "LOG_NAME": "QovoInstallLog.txt"}),
    ("product with blanks and reserved characters", {"PRODUCT_NAME": 'Acme Pro: A/B\\C*D?E"F<G>H|I'},
     {"LOG_NAME": "AcmeProABCDEFGHIInstallLog.txt", "MUTEX_NAME": 'QovoStubInstaller-Acme Pro: A/B_C*D?E"F<G>H|I'}),
    ("mutex in the global namespace", {"PRODUCT_NAME": "Acme", "MUTEX_NAME": "Global\\Acme Setup"},
     {"MUTEX_NAME": "Global\\Acme Setup", "LOG_NAME": "AcmeInstallLog.txt"}),
    ("mutex in the session namespace", {"MUTEX_NAME": "Local\\Acme"}, {"MUTEX_NAME": "Local\\Acme"}),
]


def check_identities(mkstubres, d):
    """Failures of the IDENTITIES table, through the generator's --print-identity."""
    failures = []
    for what, given, expected in IDENTITIES:
        identity = os.path.join(d, "identity.txt")
        with open(identity, "w", encoding="utf-8", newline="") as f:
            f.write("".join(f"{k}={v}\n" for k, v in given.items()))
        r = subprocess.run([sys.executable, mkstubres, "--package", "any=A.msi", "--splash", "splash.png",
                            "--icon", "many.ico", "--cert", "cert.der", "--version", "1.0.0.0",
                            "--manifest", "manifest.xml", "--identity", identity, "--print-identity"],
                           cwd=d, capture_output=True, text=True, encoding="utf-8")
        settled = dict(line.partition("=")[::2] for line in r.stdout.splitlines())
        wrong = {k: settled.get(k) for k, v in expected.items() if settled.get(k) != v}
        if r.returncode != 0 or wrong:
            failures.append(f"identity {what}: exit code {r.returncode}, {wrong or r.stderr!r} instead of {expected}")
        os.remove(identity)
    return failures


def sector4k_package(source, path):
    """A real package (the end-to-end fixture, made by wixl) whose compound
    file is written anew with 4096-byte sectors, as version 4 files have."""
    sys.path.insert(0, os.path.join(source, "tools"))
    import msiread
    from msifixtures import compound_file as repack, make_msi
    made = make_msi(source, path + ".512")
    with open(made, "rb") as f:
        cfb = msiread.CompoundFile(f.read())
    with open(path, "wb") as f:
        f.write(repack(cfb.clsid, {name: cfb.stream(name) for name in cfb.streams}, 12))
    os.remove(made)


def main():
    mkstub = os.path.abspath(sys.argv[1])
    source = os.path.dirname(os.path.dirname(mkstub))
    failures = []
    with tempfile.TemporaryDirectory(prefix="mkstub-inputs-") as d, \
         tempfile.TemporaryDirectory(prefix="mkstub-tools-") as tools:
        fixtures(d)
        sector4k_package(source, os.path.join(d, "sector4k.msi"))
        before = sorted(os.listdir(d))
        canary = os.path.join(os.path.dirname(d), os.path.basename(d) + ".canary")
        # Only openssl, which the certificate check needs: a case that every
        # check lets through is refused for want of cmake instead of built.
        os.symlink(shutil.which("openssl"), os.path.join(tools, "openssl"))
        env = dict(os.environ, QOVO_CANARY=canary, PATH=tools)
        for what, args, expected in CASES:
            base = ["--cert", "cert.der"] if "--cert" not in args else []
            r = subprocess.run([sys.executable, mkstub, "-o", "Setup.exe", *base, *args],
                               cwd=d, capture_output=True, text=True, env=env)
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
            if os.path.exists(canary):
                os.remove(canary)
                problem = "an input ran as code in the build: the canary file was made"
            if problem:
                failures.append(f"{what}: {problem}")
        failures += check_identities(os.path.join(os.path.dirname(mkstub), "mkstubres.py"), d)
        r = subprocess.run([sys.executable, mkstub, "--help"], capture_output=True, text=True)
        # Every option with its default (or that it is required).
        for option in ("--output", "--package", "--splash", "--icon", "--cert", "--product-version",
                       "--product-name", "--title", "--company", "--copyright", "--description",
                       "--original-filename", "--mutex-name", "--sign-key", "--sign-cert", "--sign-time",
                       "--verbose"):
            m = re.search(rf"^  (-o FILE, )?{option}\b(.*?)(?=^  -|\Z)", r.stdout, re.M | re.S)
            if r.returncode != 0 or not m or not re.search(r"default|required|at\s+least\s+one", m.group(2)):
                failures.append(f"--help does not document {option} with its default")
        for text in ("--version", "--help", "Exit codes"):
            if text not in r.stdout:
                failures.append(f"--help does not mention {text}")
        r = subprocess.run([sys.executable, mkstub, "--version"], capture_output=True, text=True)
        if r.returncode != 0 or not re.fullmatch(r"qovo-mkstub \d+\.\d+\.\d+\n", r.stdout):
            failures.append(f"--version gave {r.returncode} and {r.stdout!r}, not the tool's version")
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
