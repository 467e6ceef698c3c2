#!/usr/bin/env python3
"""Generates the resources and build constants that make QovoStub.exe carry a
product: the package container (MANIFEST, HDR_nn, BIN_nn), the splash picture,
the icon, the version block, the application manifest, the publisher
certificate, the version numbers and the product's identity (names, title,
single-instance mutex, log file name).

Packages are given in install order as ARCH=FILE, where ARCH is any, x86,
amd64 or arm64 (x64 and x86_64 also mean amd64; any case). The file's own
name is the name it is extracted under. Each .msi is read: its platform
must fit its word, and the names in its MsiHiddenProperties go into the
build data, so that the stub keeps their values out of its log.
The output depends only on the inputs: no time stamps, no absolute paths
other than the input files' own."""
import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

import msiread


def find_layout_header():
    """The installer's header that defines the package container: beside an
    installed SDK's include/qovostub/, or anywhere under a checkout's Installer/."""
    installed = os.path.join(HERE, "..", "..", "..", "include", "qovostub", LAYOUT_HEADER)
    if os.path.isfile(installed):
        return installed
    for folder, _, files in os.walk(os.path.join(HERE, "..", "Installer")):
        if LAYOUT_HEADER in files:
            return os.path.join(folder, LAYOUT_HEADER)
    sys.exit(f"mkstubres: {LAYOUT_HEADER} is neither in the SDK nor in the source tree")


def read_layout(path):
    """The container's constants as the C++ header defines them."""
    with open(path, encoding="utf-8") as f:
        text = f.read()

    def number(pattern):
        m = re.search(pattern, text)
        if not m:
            sys.exit(f"mkstubres: {path} has no match for {pattern}")
        return m

    codes = {w: int(number(rf"QOVO_ARCH_{w.upper()} = (\d+);").group(1)) for w in ("any", "x86", "amd64", "arm64")}
    payload = number(r"QOVO_MAX_PAYLOAD = (\d+)u? << (\d+);")
    magic = number(r'char magic\[(\d+)\];\s*// "([^"]+)"')
    return {
        "arch_codes": dict(codes, x86_64=codes["amd64"], x64=codes["amd64"]),
        "magic": magic.group(2).encode("ascii"),
        "magic_field": int(magic.group(1)),
        "manifest_size": int(number(r"sizeof\(PackageManifest\) == (\d+)").group(1)),
        "header_size": int(number(r"sizeof\(PackageHeader\) == (\d+)").group(1)),
        "resource_field": int(number(r"char resourceName\[(\d+)\];").group(1)),
        "file_name_field": int(number(r"char fileName\[(\d+)\];").group(1)),
        "max_payload": int(payload.group(1)) << int(payload.group(2)),
    }


HERE = os.path.dirname(os.path.realpath(__file__))
LAYOUT_HEADER = "QovoStubPackages.h"
_LAYOUT = read_layout(find_layout_header())
ARCH_CODES = _LAYOUT["arch_codes"]
MANIFEST_MAGIC = _LAYOUT["magic"]
HEADER_SIZE = _LAYOUT["header_size"]
RESOURCE_NAME_FIELD = _LAYOUT["resource_field"]
FILE_NAME_FIELD = _LAYOUT["file_name_field"]
MAX_PAYLOAD = _LAYOUT["max_payload"]
if 4 + RESOURCE_NAME_FIELD + FILE_NAME_FIELD != HEADER_SIZE or _LAYOUT["magic_field"] + 1 != _LAYOUT["manifest_size"]:
    sys.exit(f"mkstubres: the fields in {LAYOUT_HEADER} do not add up to its record sizes")


class InputError(Exception):
    """An input that the stub cannot carry; the text says which and why."""


def fail(message):
    raise InputError(message)


# Names that Windows opens as devices in any folder and with any extension.
DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | {
    f"{kind}{n}" for kind in ("COM", "LPT") for n in "0123456789\u00b9\u00b2\u00b3"}
# The class of the root storage of a Windows Installer package (patches and
# transforms are compound files too, with classes of their own).
MSI_CLASS = bytes.fromhex("84100c00" "0000" "0000" "c000000000000046")
CFB_MAGIC = bytes.fromhex("d0cf11e0a1b11ae1")


def shown(text):
    """TEXT for a one-line message: control characters as escapes."""
    return "".join(c if c.isprintable() or c == " " else ascii(c)[1:-1] for c in text)


def has_control(text):
    return any(ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0 for c in text)


def check_path_text(path):
    """Refuses a path that no build step could pass on as it is: one with a
    control character, or with a ';', '[' or ']', which CMake reads as list
    syntax."""
    if has_control(path):
        fail(f"path '{shown(path)}' holds a control character")
    if any(c in path for c in ";[]"):
        fail(f"path '{path}' holds a ';', '[' or ']', which the build cannot pass on")


def check_file_name(name, what="package file name", limit=FILE_NAME_FIELD - 1):
    """Refuses a name that Windows would not create as it is in the
    extraction directory: separators and wildcards, device names (with any
    extension), a trailing dot or space (which Windows drops), control
    characters, more than LIMIT bytes. Returns its UTF-8 bytes."""
    try:
        encoded = name.encode("utf-8")
    except UnicodeEncodeError:
        fail(f"{what} '{shown(name)}' is not valid text")
    if has_control(name):
        fail(f"{what} '{shown(name)}' holds a control character")
    if len(encoded) > limit:
        fail(f"{what} '{name}' is longer than {limit} bytes")
    if any(c in name for c in '\\/:*?"<>|') or name in (".", ".."):
        fail(f"{what} '{name}' is not a plain Windows file name")
    if name.endswith((".", " ")):
        fail(f"{what} '{name}' ends in a dot or a space, which Windows drops")
    if name.split(".")[0].rstrip(" ").upper() in DEVICE_NAMES:
        fail(f"{what} '{name}' is a Windows device name")
    return encoded


def check_msi(path, f):
    """Refuses a .msi that is not a compound file whose root storage has the
    Windows Installer package class."""
    what = f"package file '{path}' is not a Windows Installer package"
    head = f.read(512)
    if len(head) < 512 or head[:8] != CFB_MAGIC:
        fail(f"{what} (it is not a compound file)")
    shift, = struct.unpack_from("<H", head, 0x1E)
    first_dir, = struct.unpack_from("<I", head, 0x30)
    if shift not in (9, 12):
        fail(f"{what} (its compound file header is broken)")
    f.seek((first_dir + 1) << shift)
    root = f.read(128)
    if len(root) < 128 or root[0x42] != 5:
        fail(f"{what} (its compound file has no root storage)")
    if root[0x50:0x60] != MSI_CLASS:
        fail(f"{what} (a compound file of another class, such as a patch or a transform)")


def check_cab(path, f):
    if f.read(4) != b"MSCF":
        fail(f"package file '{path}' is not a cabinet (it does not start with MSCF)")


# What the content of a package must be, by its suffix (the stub decides what
# to do with a file by its suffix alike).
PACKAGE_CHECKS = {".msi": check_msi, ".cab": check_cab}


def check_package_content(path):
    check = PACKAGE_CHECKS.get(os.path.splitext(path)[1].lower())
    if check:
        with open(path, "rb") as f:
            check(path, f)


# The words a package's architecture is given with, as a refusal lists them.
ARCH_WORDS = "any, x86, amd64, arm64 (x64 and x86_64 also mean amd64; any case)"
# The platforms of an MSI's summary information Template that each word
# takes (AMD64 is the Windows Installer's older name of x64); any takes all.
PLATFORMS = {"x86": ("Intel",), "amd64": ("x64", "AMD64"), "arm64": ("Arm64",)}
# The hosts a stub tells apart, by the word that fits each.
HOSTS = (("x86", "x86"), ("x86_64", "amd64"), ("arm64", "arm64"))


def arch_word(word):
    """The canonical word (any, x86, amd64, arm64) of an accepted one."""
    return {"x64": "amd64", "x86_64": "amd64"}.get(word.lower(), word.lower())


def is_msi(path):
    return os.path.splitext(path)[1].lower() == ".msi"


def read_msis(package_specs, later=()):
    """[(word, path, msiread.Package)] of every .msi among the packages
    (ARCH=FILE, already checked) that exists now, in order; refuses one that
    the Windows Installer would not read as a package."""
    msis = []
    for spec in package_specs:
        word, _, path = spec.partition("=")
        if path in later or not is_msi(path):
            continue
        try:
            package = msiread.read_package(path)
            package.platform()
            package.properties()
        except (msiread.MsiError, OSError) as e:
            fail(f"package file '{path}' cannot be read as a Windows Installer package: {e}")
        msis.append((word, path, package))
    return msis


def platform_mismatch(word, path, package):
    """Why the MSI PACKAGE at PATH does not fit its architecture WORD, or None when it does."""
    canonical = arch_word(word)
    platform = package.platform()
    if canonical == "any" or platform in PLATFORMS[canonical]:
        return None
    fitting = [w for w, platforms in PLATFORMS.items() if platform in platforms]
    hint = f"give it as {fitting[0]}=" if fitting else "only any= takes it"
    return (f"package file '{path}' is for the platform {platform} (Template '{package.template()}'), "
            f"which does not fit its architecture word '{word}'; {hint}")


def host_warnings(packages):
    """One line for each host architecture that no .msi among PACKAGES
    ((code, path, name) as parse_package gives them) fits."""
    lines = []
    for host, word in HOSTS:
        codes = (ARCH_CODES[word], ARCH_CODES["any"])
        if not any(code in codes and is_msi(path) for code, path, _ in packages):
            lines.append(f"warning: no Windows Installer package fits an {host} host (none is given as "
                         f"{word} or any): a setup run there installs nothing")
    return lines


def hidden_properties(msis):
    """The property names that the MSIs' MsiHiddenProperties list (';'
    between names), each once, in the order first seen."""
    names = []
    for _, _, package in msis:
        for name in package.properties().get("MsiHiddenProperties", "").split(";"):
            name = name.strip()
            if name and name not in names:
                names.append(name)
    return names


# The setup program's command line as a deployment tool uses it: each switch
# with its other forms, its argument and what it does.
SETUP_SWITCHES = [
    ("--silent", ["-silent", "/silent", "-s", "/quiet", "/q", "/S", "--quiet"], None,
     "no window; every message on the console; the Windows Installer without UI; the publisher "
     "certificate added to the local machine's TrustedPublisher store first"),
    ("--log-file", ["/log-file"], "<file>", "the installer's own log, appended to the file"),
    ("--msi-log-file", ["-msilogfile"], "<file>", "the Windows Installer log, into the file"),
    ("--logging", ["-logging", "/logging", "-l"], None,
     "a verbose Windows Installer log {LOG_NAME} in the extraction directory, which then stays"),
    ("--msi-prop", [], "<name> <value>", "adds the property name=value (quoted for the Windows Installer)"),
    ("--msiparams", ["-msiparams", "-m"], "<text>", "Windows Installer command-line text, passed unchanged"),
    ("--path", ["-path", "/path", "-p"], "<dir>", "the extraction directory"),
    ("--extract", ["-extract", "/extract", "-x"], None, "only extract every package and say where"),
    ("--reinstall", ["-reinstall", "/reinstall", "-f"], None, "adds REINSTALLMODE=vomus REINSTALL=ALL"),
    ("--no-silent-cert", ["-no-silent-cert", "/no-silent-cert", "-c"], None,
     "does not add the certificate in silent mode"),
    ("--ignore-reboot", ["-r"], None, "exit code 0 instead of 3010 when a reboot is needed"),
    ("--verbose", ["-verbose", "/verbose", "-v"], None, "prints a summary of the run"),
    ("--version", ["-version", "/version", "-V"], None, "shows the version and exits"),
    ("--help", ["-help", "/help", "/?", "-?", "-h"], None, "shows the help and exits"),
]
SETUP_EXIT_CODES = [(0, "success (also when a reboot is needed and --ignore-reboot was given)"),
                    (1, "failure; the reason was shown"), (2, "command-line syntax error"),
                    (3, "the runtime could not initialise"), (3010, "installed; a reboot is required to finish")]
# The Property table's entries that tell a deployment tool which product a package is.
SUMMARY_PROPERTIES = ("ProductCode", "UpgradeCode", "ProductName", "ProductVersion", "Manufacturer")


def file_digest(path):
    """(size in bytes, SHA-256 in hex) of the file at PATH."""
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            digest.update(chunk)
            size += len(chunk)
    return size, digest.hexdigest()


def setup_summary(setup, ident, version, package_specs):
    """The summary of the setup program at SETUP for deployment tools: its
    file, identity, switches, exit codes and packages (each .msi's product
    as its Property table names it), as JSON text."""
    size, sha256 = file_digest(setup)
    packages = []
    for spec in package_specs:
        word, _, path = spec.partition("=")
        entry = {"file": os.path.basename(path), "architecture": arch_word(word)}
        if is_msi(path):
            (_, _, package), = read_msis([spec])
            props = package.properties()
            entry["platform"] = package.platform()
            entry.update({name: props.get(name) for name in SUMMARY_PROPERTIES})
        packages.append(entry)
    summary = {
        "setup": {"file": os.path.basename(setup), "size": size, "sha256": sha256},
        "identity": {"version": version, **{k.lower(): v for k, v in ident.items()}},
        "switches": [{"switch": name, "forms": forms, "argument": argument,
                      "effect": effect.replace("{LOG_NAME}", ident["LOG_NAME"])}
                     for name, forms, argument, effect in SETUP_SWITCHES],
        "exit_codes": [{"code": code, "meaning": meaning} for code, meaning in SETUP_EXIT_CODES],
        "packages": packages,
    }
    return json.dumps(summary, indent=2, ensure_ascii=False) + "\n"


def parse_package(spec, allow_empty=False, later=()):
    """(architecture code, path, UTF-8 name) of ARCH=FILE. A path in LATER is
    made by the build afterwards: only its name is checked now."""
    arch, sep, path = spec.partition("=")
    if not sep or arch.lower() not in ARCH_CODES:
        fail(f"package '{shown(spec)}' is not ARCH=FILE with ARCH one of {ARCH_WORDS}")
    check_path_text(path)
    encoded = check_file_name(os.path.basename(path))
    if path not in later:
        if not os.path.isfile(path):
            fail(f"package file '{path}' does not exist")
        if os.path.getsize(path) == 0 and not allow_empty:
            fail(f"package file '{path}' is empty; the stub cannot carry an empty package")
    return ARCH_CODES[arch.lower()], path, encoded


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Channels of each PNG colour type, with the bit depths it may have.
PNG_COLOUR_TYPES = {0: (1, (1, 2, 4, 8, 16)), 2: (3, (8, 16)), 3: (1, (1, 2, 4, 8)), 4: (2, (8, 16)),
                    6: (4, (8, 16))}
# The passes of Adam7 interlacing: (first column, first row, column step, row step).
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def png_fault(data):
    """Why DATA is not a PNG picture that decodes, or None: its chunks and
    their CRCs, IHDR first and IEND last, a palette where the colour type
    needs one, and the image data inflated to exactly the rows that the
    width, height, bit depth, colour type and interlacing give, each led by
    a filter byte of 0 to 4."""
    if data[:8] != PNG_SIGNATURE:
        return "it does not start with the PNG signature"
    at, chunks = 8, []
    while at < len(data):
        if at + 12 > len(data):
            return "its last chunk is cut short"
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 4:at + 8 + length]
        if at + 12 + length > len(data):
            return f"its chunk {shown(kind.decode('latin-1'))} is cut short"
        if struct.unpack_from(">I", data, at + 8 + length)[0] != zlib.crc32(body):
            return f"its chunk {shown(kind.decode('latin-1'))} fails its CRC"
        chunks.append((kind, body[4:]))
        at += 12 + length
        if kind == b"IEND":
            break
    if not chunks or chunks[0][0] != b"IHDR" or len(chunks[0][1]) != 13:
        return "it does not begin with an IHDR chunk of 13 bytes"
    if chunks[-1][0] != b"IEND" or at != len(data):
        return "it does not end with its IEND chunk"
    width, height, depth, colour, method, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if colour not in PNG_COLOUR_TYPES or depth not in PNG_COLOUR_TYPES[colour][1]:
        return f"its bit depth {depth} and colour type {colour} do not go together"
    if width == 0 or height == 0 or (method, filtering) != (0, 0) or interlace not in (0, 1):
        return "its header is broken"
    if colour == 3 and not any(kind == b"PLTE" for kind, _ in chunks):
        return "it has no palette for its colour type 3"
    inflater = zlib.decompressobj()
    try:
        pixels = inflater.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    except zlib.error as e:
        return f"its image data does not inflate ({e})"
    if not inflater.eof or inflater.unused_data:
        return "its image data is not one whole zlib stream"
    bits = PNG_COLOUR_TYPES[colour][0] * depth
    passes = ADAM7 if interlace else ((0, 0, 1, 1),)
    at = 0
    for x0, y0, dx, dy in passes:
        columns, rows = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if columns == 0 or rows == 0:
            continue
        stride = 1 + (columns * bits + 7) // 8
        for _ in range(rows):
            if at >= len(pixels):
                return f"its image data inflates to {len(pixels)} bytes, too few for {width} x {height} pixels"
            if pixels[at] > 4:
                return f"its image data has the filter type {pixels[at]}, which PNG does not define"
            at += stride
    if at != len(pixels):
        return f"its image data inflates to {len(pixels)} bytes, not the {at} of {width} x {height} pixels"
    return None


def bmp_fault(data):
    """Why DATA, an icon image without a file header, is not a device-independent
    bitmap whose header fits its data (colour and mask rows of its height,
    half the header's height), or None."""
    if len(data) < 40:
        return "its bitmap header is cut short"
    size, width, height, planes, bits, compression, _, _, _, used = struct.unpack_from("<IiiHHIIiiI", data)
    if size < 40 or size > len(data) or width <= 0 or height <= 0 or height % 2 or planes != 1:
        return "its bitmap header is broken"
    if bits not in (1, 4, 8, 16, 24, 32) or compression not in (0, 3):
        return f"its bitmap of {bits} bits per pixel, compression {compression}, is not one an icon holds"
    colours = used or (1 << bits if bits <= 8 else 0)
    masks = 12 if compression == 3 and size == 40 else 0
    rows = height // 2
    need = size + masks + 4 * colours + rows * ((width * bits + 31) // 32 * 4) + rows * ((width + 31) // 32 * 4)
    if need > len(data):
        return f"its bitmap of {width} x {rows} pixels at {bits} bits needs {need} bytes, not {len(data)}"
    return None


def check_splash(path):
    """Refuses a splash file that is not an 800 x 200 PNG, 8 bits per channel
    with alpha, that decodes."""
    with open(path, "rb") as f:
        data = f.read()
    head = data[:33]
    if len(head) < 33 or head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        fail(f"splash '{path}' is not a PNG picture")
    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
    if (width, height) != (800, 200):
        fail(f"splash '{path}' is {width} x {height} pixels, not 800 x 200")
    if (depth, colour) != (8, 6):
        fail(f"splash '{path}' is not 8-bit RGBA (bit depth {depth}, colour type {colour})")
    fault = png_fault(data)
    if fault:
        fail(f"splash '{path}' is not a PNG picture that decodes: {fault}")


def check_icon(path):
    """Refuses an icon file that is not a Windows .ico whose directory fits
    the file (header 0, 1, a count, and every image inside the file) and
    whose every image decodes: a PNG through its data, a bitmap by its header
    against its size."""
    with open(path, "rb") as f:
        data = f.read()
    what = f"icon '{path}' is not a Windows .ico file"
    if len(data) < 6 or struct.unpack_from("<HH", data) != (0, 1):
        fail(what)
    count, = struct.unpack_from("<H", data, 4)
    table_end = 6 + 16 * count
    if count == 0 or table_end > len(data):
        fail(f"{what} (its directory of {count} images does not fit its {len(data)} bytes)")
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        if size == 0 or offset < table_end or offset + size > len(data):
            fail(f"{what} (image {i + 1} lies outside the file)")
        image = data[offset:offset + size]
        fault = png_fault(image) if image.startswith(PNG_SIGNATURE) else bmp_fault(image)
        if fault:
            fail(f"{what} (image {i + 1}: {fault})")


def check_certificate(path, openssl):
    """Refuses a certificate file that openssl does not read as one DER X.509 certificate."""
    r = subprocess.run([openssl, "x509", "-inform", "DER", "-noout", "-in", path],
                       stdin=subprocess.DEVNULL, capture_output=True)
    if r.returncode != 0:
        fail(f"certificate '{path}' is not a DER certificate (from PEM: "
             "openssl x509 -in cert.pem -outform DER -out cert.der)")


def check_signing(key, cert, time, later=()):
    """The signing inputs: key and certificate together, files that exist
    (or are in LATER, made by the build), a Unix time."""
    if key or cert:
        if not (key and cert):
            fail("--sign-key and --sign-cert go together")
        for what, path in (("signing key", key), ("signing certificate", cert)):
            check_path_text(path)
            if path not in later and not os.path.isfile(path):
                fail(f"{what} file '{path}' does not exist")
    elif time:
        fail("--sign-time needs --sign-key and --sign-cert")
    if time and not re.fullmatch(r"[0-9]{1,19}", time):
        fail(f"signing time '{shown(time)}' is not a Unix time")


def header(arch, resource, file_name):
    res = resource.encode("ascii")
    assert len(res) < RESOURCE_NAME_FIELD
    return (arch.to_bytes(4, "little") + res.ljust(RESOURCE_NAME_FIELD, b"\0")
            + file_name.ljust(FILE_NAME_FIELD, b"\0"))


def rc_path(path):
    """A path as a windres string literal (forward slashes need no escaping)."""
    return '"' + os.path.abspath(path).replace("\\", "/").replace('"', '\\"') + '"'


def rc_text(text):
    """TEXT as a windres string literal: quotes doubled, backslashes escaped
    (the file's code page is UTF-8 from the version block on)."""
    return '"' + text.replace("\\", "\\\\").replace('"', '""') + '"'


def c_text(text):
    """TEXT as a C++ narrow string literal of its UTF-8 bytes: everything but
    plain printable ASCII as three-digit octal escapes."""
    return '"' + "".join(chr(b) if 0x20 <= b < 0x7F and chr(b) not in '"\\?' else f"\\{b:03o}"
                         for b in text.encode("utf-8")) + '"'


def c_wide(text):
    """TEXT as the initialiser of a wchar_t array: its UTF-16 code units and the terminator."""
    data = text.encode("utf-16-le")
    units = struct.unpack(f"<{len(data) // 2}H", data)
    return "{ " + ", ".join(f"0x{u:04x}" for u in units + (0,)) + " }"


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def parse_version(text):
    """The four numbers of MAJOR.MINOR.BUILD.REVISION, each 0..65535."""
    m = re.fullmatch(r"(\d{1,5})\.(\d{1,5})\.(\d{1,5})\.(\d{1,5})", text)
    if not m or any(int(v) > 65535 for v in m.groups()):
        fail(f"version '{text}' is not four numbers 0..65535 separated by dots")
    return tuple(int(v) for v in m.groups())


# The product's identity: what its setup program is called in the version
# block, the signature, its boxes, its windows and its help, given as one
# file of NAME=value lines (values pass through no command line, so no
# character in them changes what a build step does). Fields left out take
# their defaults, which give the project's own stub.
DEFAULT_PRODUCT = "Qovolane"
DEFAULT_MUTEX = "QovoStubInstaller"
DEFAULT_LOG_NAME = "QovoInstallLog.txt"
IDENTITY_FIELDS = ("PRODUCT_NAME", "TITLE", "COMPANY", "COPYRIGHT", "DESCRIPTION", "ORIGINAL_FILENAME",
                   "MUTEX_NAME", "DEFAULT_LOG_FILE", "MSI_EXIT_CODES")
# Longest text of each field, in characters.
IDENTITY_LIMITS = {"PRODUCT_NAME": 64, "MUTEX_NAME": 200}
TEXT_LIMIT = 256
IDENTITY_WORDS = {"PRODUCT_NAME": "product name", "TITLE": "title", "COMPANY": "company",
                  "COPYRIGHT": "copyright", "DESCRIPTION": "file description",
                  "ORIGINAL_FILENAME": "original file name", "MUTEX_NAME": "mutex name",
                  "DEFAULT_LOG_FILE": "default log file", "MSI_EXIT_CODES": "MSI exit codes setting"}


def read_identity(path):
    """The fields that the identity file at PATH gives (empty ones left out)."""
    try:
        with open(path, encoding="utf-8", newline="") as f:
            lines = f.read().removesuffix("\n").split("\n")
    except UnicodeDecodeError:
        fail(f"identity file '{path}' is not UTF-8 text")
    given = {}
    for line in lines if lines != [""] else []:
        key, sep, value = line.partition("=")
        if not sep or key not in IDENTITY_FIELDS:
            fail(f"identity file '{path}' has a line that is not FIELD=value with FIELD one of "
                 + ", ".join(IDENTITY_FIELDS))
        if key in given:
            fail(f"identity file '{path}' gives {key} twice")
        if value:
            given[key] = value
    return given


def check_identity_text(key, value):
    what = IDENTITY_WORDS[key]
    limit = IDENTITY_LIMITS.get(key, TEXT_LIMIT)
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        fail(f"{what} '{shown(value)}' is not valid text")
    if has_control(value):
        fail(f"{what} '{shown(value)}' holds a control character")
    if not value.strip(" "):
        fail(f"{what} is empty")
    if value != value.strip(" "):
        fail(f"{what} '{value}' starts or ends with a space")
    # CMake takes these as list separators and brackets on the way to the
    # build, where a long value may have been split into short ones.
    if any(c in value for c in ";[]"):
        fail(f"{what} '{value}' holds a ';', '[' or ']', which the build cannot pass on")
    if len(value) > limit:
        fail(f"{what} '{value}' is longer than {limit} characters")


def derived_name(product, forbidden):
    """PRODUCT without the characters in FORBIDDEN, for names made from it."""
    return "".join(c for c in product if c not in forbidden)


def check_identity(given, original_filename="QovoStub.exe"):
    """The whole identity from the GIVEN fields and the defaults; raises
    InputError on the first field that the stub cannot carry."""
    for key, value in given.items():
        check_identity_text(key, value)
    product = given.get("PRODUCT_NAME", DEFAULT_PRODUCT)
    ident = {"PRODUCT_NAME": product, "TITLE": given.get("TITLE", f"{product} Installer")}
    ident["COMPANY"] = given.get("COMPANY", product)
    ident["COPYRIGHT"] = given.get("COPYRIGHT", f"Copyright (C) {ident['COMPANY']}")
    ident["DESCRIPTION"] = given.get("DESCRIPTION", ident["TITLE"])
    ident["ORIGINAL_FILENAME"] = given.get("ORIGINAL_FILENAME", original_filename)
    check_file_name(ident["ORIGINAL_FILENAME"], "original file name", TEXT_LIMIT)
    # Each product its own single-instance mutex, so that one product's
    # setup never waits for another's; the project's own keeps its name.
    if product == DEFAULT_PRODUCT:
        mutex, log_name = DEFAULT_MUTEX, DEFAULT_LOG_NAME
    else:
        mutex = f"{DEFAULT_MUTEX}-" + product.replace("\\", "_")
        log_name = derived_name(product, ' \\/:*?"<>|') + "InstallLog.txt"
    ident["MUTEX_NAME"] = given.get("MUTEX_NAME", mutex)
    ident["LOG_NAME"] = log_name
    namespace, sep, bare = ident["MUTEX_NAME"].rpartition("\\")
    if sep and namespace not in ("Global", "Local"):
        fail(f"mutex name '{ident['MUTEX_NAME']}' holds a backslash other than after Global or Local")
    if not bare:
        fail(f"mutex name '{ident['MUTEX_NAME']}' has no name after its namespace")
    # Run settings a release engineer may give the setup: a log used when the
    # command line names none (%VAR% expanded at run time), and the Windows
    # Installer's codes as exit codes. Neither is set by default.
    ident["DEFAULT_LOG_FILE"] = given.get("DEFAULT_LOG_FILE", "")
    log = ident["DEFAULT_LOG_FILE"]
    if log and not (re.match(r"^[A-Za-z]:\\", log) or log.startswith("\\\\") or log.startswith("%")):
        fail(f"default log file '{log}' is not an absolute Windows path (C:\\..., \\\\server\\..., or one "
             "that starts with a variable such as %TEMP%)")
    exit_codes = given.get("MSI_EXIT_CODES", "")
    if exit_codes not in ("", "0", "1", "OFF", "ON"):
        fail(f"MSI exit codes setting '{exit_codes}' is not ON or OFF")
    ident["MSI_EXIT_CODES"] = "1" if exit_codes in ("1", "ON") else ""
    return ident


def check_inputs(package_specs, splash, icon, cert, version, manifest=None, strict=False, allow_empty=False,
                 later=(), openssl=None):
    """Checks everything the stub will carry before anything is built.
    Returns (packages, version numbers); raises InputError on the first fault.
    STRICT also checks what each file is: an .msi a Windows Installer package
    whose platform fits its architecture word, a .cab a cabinet, the splash
    picture's format, the icon's directory and the certificate (test fixtures
    build stubs with broken ones on purpose).
    Files named in LATER are made by the build afterwards: only their names
    are checked. The certificate check needs OPENSSL."""
    numbers = parse_version(version)
    for what, path in (("splash", splash), ("icon", icon), ("certificate", cert), ("manifest", manifest)):
        if path is not None:
            check_path_text(path)
            if path not in later and not os.path.isfile(path):
                fail(f"{what} file '{path}' does not exist")
    if not package_specs:
        fail("no package given")
    if len(package_specs) > 255:
        fail("at most 255 packages fit the manifest's count")
    packages = [parse_package(p, allow_empty, later) for p in package_specs]
    payload = sum(os.path.getsize(p[1]) for p in packages if p[1] not in later)
    if payload > MAX_PAYLOAD:
        fail(f"the packages come to {payload} bytes; a stub carries at most {MAX_PAYLOAD} bytes (1 GiB), "
             "because its whole image must fit into the address space of a 32-bit process")
    seen = {}
    for (_, path, name) in packages:
        if name.lower() in seen:
            fail(f"packages '{seen[name.lower()]}' and '{path}' have the same file name")
        seen[name.lower()] = path
    if not strict:
        return packages, numbers
    for (_, path, _) in packages:
        if path not in later:
            check_package_content(path)
    if splash and splash not in later:
        check_splash(splash)
    if icon and icon not in later:
        check_icon(icon)
    if cert and cert not in later:
        if not openssl:
            fail("checking the certificate needs openssl, which is not installed")
        check_certificate(cert, openssl)
    for word, path, package in read_msis(package_specs, later):
        mismatch = platform_mismatch(word, path, package)
        if mismatch:
            fail(mismatch)
    return packages, numbers


def main():
    try:
        generate()
    except InputError as e:
        print(f"mkstubres: {e}", file=sys.stderr)
        sys.exit(1)


def generate():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--package", action="append", default=[], metavar="ARCH=FILE",
                    help=f"a package, in install order (repeat); ARCH one of {ARCH_WORDS}")
    ap.add_argument("--splash", required=True, help="splash picture, PNG 800 x 200, 8-bit RGBA")
    ap.add_argument("--icon", required=True, help="application icon (.ico)")
    ap.add_argument("--cert", required=True, help="publisher certificate, DER")
    ap.add_argument("--version", required=True, help="MAJOR.MINOR.BUILD.REVISION")
    ap.add_argument("--identity", metavar="FILE",
                    help="the product's identity, one FIELD=value a line, FIELD one of "
                         + ", ".join(IDENTITY_FIELDS) + " (default: the project's own)")
    ap.add_argument("--manifest", required=True, help="application manifest (.manifest XML)")
    ap.add_argument("--out", help="output directory (without it, only check the inputs)")
    ap.add_argument("--summary", metavar="FILE",
                    help="write the setup summary for deployment tools (JSON) of --setup to FILE")
    ap.add_argument("--setup", metavar="EXE", help="the finished setup program that --summary describes")
    ap.add_argument("--print-identity", action="store_true",
                    help="print the identity with its defaults filled in, one FIELD=value a line")
    ap.add_argument("--strict", action="store_true",
                    help="also check what each file is: an .msi a Windows Installer package whose "
                         "platform fits its ARCH (without --strict a mismatch is only a warning), a .cab a "
                         "cabinet, the splash an 800 x 200 RGBA PNG that decodes, the icon an .ico whose "
                         "images lie inside it and decode, the certificate X.509 DER (read with openssl)")
    ap.add_argument("--generated", action="append", default=[], metavar="FILE",
                    help="an input that the build makes later: only its name is checked (repeat)")
    ap.add_argument("--sign-key", help="checked only: the PEM key the stub will be signed with")
    ap.add_argument("--sign-cert", help="checked only: the PEM certificate that goes with --sign-key")
    ap.add_argument("--sign-time", help="checked only: the signing time, a Unix time")
    ap.add_argument("--check-path", action="append", default=[], metavar="FILE",
                    help="checked only: another path that the build takes, which must pass on as it is (repeat)")
    # Knobs for test fixtures that must carry a broken container.
    ap.add_argument("--test-manifest-count", type=int, help=argparse.SUPPRESS)
    ap.add_argument("--test-allow-empty", action="store_true", help=argparse.SUPPRESS)
    # For fixtures whose runs leave a directory behind: the cleanup's longest
    # wait between passes, in milliseconds.
    ap.add_argument("--test-cleanup-wait-max", type=int, help=argparse.SUPPRESS)
    args = ap.parse_args()

    packages, (major, minor, build, revision) = check_inputs(
        args.package, args.splash, args.icon, args.cert, args.version, args.manifest,
        args.strict, args.test_allow_empty, args.generated, shutil.which("openssl"))
    check_signing(args.sign_key, args.sign_cert, args.sign_time, args.generated)
    for path in args.check_path:
        check_path_text(path)
    if args.identity:
        check_path_text(args.identity)
    ident = check_identity(read_identity(args.identity) if args.identity else {})
    dotted = f"{major}.{minor}.{build}.{revision}"
    if args.print_identity:
        sys.stdout.buffer.write("".join(f"{k}={v}\n" for k, v in ident.items()).encode("utf-8"))
    if args.summary:
        if not args.setup:
            fail("--summary needs --setup")
        check_path_text(args.summary)
        os.makedirs(os.path.dirname(os.path.abspath(args.summary)), exist_ok=True)
        write_if_changed(args.summary, setup_summary(args.setup, ident, dotted, args.package))
        return
    if not args.out:
        # Told once, when the inputs are checked; the build goes on.
        for line in host_warnings(packages):
            print(f"mkstubres: {line}", file=sys.stderr)
        return
    msis = read_msis(args.package)
    if not args.strict:
        for word, path, package in msis:
            mismatch = platform_mismatch(word, path, package)
            if mismatch:
                print(f"mkstubres: warning: {mismatch}", file=sys.stderr)
    hidden = hidden_properties(msis)

    os.makedirs(args.out, exist_ok=True)
    count = len(packages) if args.test_manifest_count is None else args.test_manifest_count
    manifest = MANIFEST_MAGIC.ljust(_LAYOUT["magic_field"], b"\0") + bytes([count])
    write_if_changed(os.path.join(args.out, "manifest.bin"), manifest)

    lines = ["// Generated by tools/mkstubres.py; do not edit.",
             "#include <windows.h>",
             "",
             "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US",
             # windres reads a bare MANIFEST as a keyword; the quoted name
             # must not be followed by another string, which it would join.
             f"\"MANIFEST\" RCDATA {rc_path(os.path.join(args.out, 'manifest.bin'))}"]
    for i, (arch, path, file_name) in enumerate(packages):
        resource = f"BIN_{i:02d}"
        hdr = os.path.join(args.out, f"hdr_{i:02d}.bin")
        write_if_changed(hdr, header(arch, resource, file_name))
        lines.append(f"HDR_{i:02d} RCDATA {rc_path(hdr)}")
        lines.append(f"{resource} RCDATA {rc_path(path)}")
    lines += [
        "",
        f"101 ICON {rc_path(args.icon)}",
        f"102 PNG {rc_path(args.splash)}",
        f"1 24 {rc_path(args.manifest)}",
        "",
        # The texts below may be any Unicode; the paths above stay bytes.
        "#pragma code_page(65001)",
        "VS_VERSION_INFO VERSIONINFO",
        f"FILEVERSION {major},{minor},{build},{revision}",
        f"PRODUCTVERSION {major},{minor},{build},{revision}",
        "FILEFLAGSMASK 0x3F",
        "FILEFLAGS 0",
        "FILEOS VOS_NT_WINDOWS32",
        "FILETYPE VFT_APP",
        "FILESUBTYPE 0",
        "BEGIN",
        '  BLOCK "StringFileInfo"',
        "  BEGIN",
        '    BLOCK "040904B0"',
        "    BEGIN",
        f'      VALUE "CompanyName", {rc_text(ident["COMPANY"])}',
        f'      VALUE "FileDescription", {rc_text(ident["DESCRIPTION"])}',
        f'      VALUE "FileVersion", {rc_text(dotted)}',
        f'      VALUE "InternalName", {rc_text(os.path.splitext(ident["ORIGINAL_FILENAME"])[0])}',
        f'      VALUE "LegalCopyright", {rc_text(ident["COPYRIGHT"])}',
        f'      VALUE "OriginalFilename", {rc_text(ident["ORIGINAL_FILENAME"])}',
        f'      VALUE "ProductName", {rc_text(ident["PRODUCT_NAME"])}',
        f'      VALUE "ProductVersion", {rc_text(dotted)}',
        "    END",
        "  END",
        '  BLOCK "VarFileInfo"',
        "  BEGIN",
        '    VALUE "Translation", 0x409, 1200',
        "  END",
        "END",
        ""]
    write_if_changed(os.path.join(args.out, "QovoStubResources.rc"), "\n".join(lines))

    with open(args.cert, "rb") as f:
        cert = f.read()
    if len(cert) < 16 or cert[0] != 0x30:
        fail(f"certificate '{args.cert}' is not DER (it must start with a SEQUENCE)")
    wait_max = "~0u" if args.test_cleanup_wait_max is None else f"{args.test_cleanup_wait_max}u"
    body = ",\n".join("    " + ", ".join(f"0x{b:02x}" for b in cert[i:i + 16]) for i in range(0, len(cert), 16))
    write_if_changed(os.path.join(args.out, "QovoStubBuildData.cpp"), f"""// Generated by tools/mkstubres.py; do not edit.
#include "QovoStubBuildData.h"

static const unsigned char g_abPublisherCert[{len(cert)}] =
{{
{body}
}};

extern const CertificateEntry g_aCertificates[] = {{ {{ g_abPublisherCert, sizeof(g_abPublisherCert) }} }};
extern const unsigned g_cCertificates = 1;

extern const unsigned g_uVersionMajor = {major};
extern const unsigned g_uVersionMinor = {minor};
extern const unsigned g_uVersionBuild = {build};
extern const unsigned g_uVersionRevision = {revision};

extern const unsigned g_cMsCleanupWaitMax = {wait_max};

extern const char g_szProductName[] = {c_text(ident["PRODUCT_NAME"])};
extern const char g_szProductTitle[] = {c_text(ident["TITLE"])};
extern const wchar_t g_wszProductTitle[] = {c_wide(ident["TITLE"])};
extern const char g_szLogFileName[] = {c_text(ident["LOG_NAME"])};
extern const wchar_t g_wszMutexName[] = {c_wide(ident["MUTEX_NAME"])};

extern const char g_szDefaultLogFile[] = {c_text(ident["DEFAULT_LOG_FILE"])};
extern const bool g_fMsiExitCodes = {"true" if ident["MSI_EXIT_CODES"] else "false"};

extern const char *const g_apszHiddenProperties[] = {{ {"".join(c_text(n) + ", " for n in hidden)}nullptr }};
extern const unsigned g_cHiddenProperties = {len(hidden)};
""")


if __name__ == "__main__":
    main()
