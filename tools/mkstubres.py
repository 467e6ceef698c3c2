#!/usr/bin/env python3
"""Generates the resources and build constants that make QovoStub.exe carry a
product: the package container (MANIFEST, HDR_nn, BIN_nn), the splash picture,
the icon, the version block, the application manifest, the publisher
certificate and the version numbers.

Packages are given in install order as ARCH=FILE, where ARCH is any, x86,
amd64 or arm64. The file's own name is the name it is extracted under.
The output depends only on the inputs: no time stamps, no absolute paths
other than the input files' own."""
import argparse
import os
import re
import sys

ARCH_CODES = {"any": 1, "x86": 2, "amd64": 3, "x86_64": 3, "arm64": 4}
MANIFEST_MAGIC = b"QovoInstV1"
HEADER_SIZE = 256
RESOURCE_NAME_FIELD = 28
FILE_NAME_FIELD = 224
# The packages are part of the stub's image, which Windows maps in one piece
# into the 32-bit process; on a 32-bit host the process has 2 GiB, shared
# with the system DLLs, the heap and the stacks. 1 GiB of packages leaves
# room for all of them there.
MAX_PAYLOAD = 1 << 30


def fail(message):
    print(f"mkstubres: {message}", file=sys.stderr)
    sys.exit(1)


def parse_package(spec, allow_empty=False):
    arch, sep, path = spec.partition("=")
    if not sep or arch.lower() not in ARCH_CODES:
        fail(f"package '{spec}' is not ARCH=FILE with ARCH one of any, x86, amd64, arm64")
    if not os.path.isfile(path):
        fail(f"package file '{path}' does not exist")
    if os.path.getsize(path) == 0 and not allow_empty:
        fail(f"package file '{path}' is empty; the stub cannot carry an empty package")
    name = os.path.basename(path)
    try:
        encoded = name.encode("utf-8")
    except UnicodeEncodeError:
        fail(f"package file name '{name}' is not valid text")
    if len(encoded) >= FILE_NAME_FIELD:
        fail(f"package file name '{name}' is longer than {FILE_NAME_FIELD - 1} bytes")
    if any(c in name for c in '\\/:*?"<>|') or name in (".", ".."):
        fail(f"package file name '{name}' is not a plain Windows file name")
    return ARCH_CODES[arch.lower()], path, encoded


def header(arch, resource, file_name):
    res = resource.encode("ascii")
    assert len(res) < RESOURCE_NAME_FIELD
    return (arch.to_bytes(4, "little") + res.ljust(RESOURCE_NAME_FIELD, b"\0")
            + file_name.ljust(FILE_NAME_FIELD, b"\0"))


def rc_path(path):
    """A path as a windres string literal (forward slashes need no escaping)."""
    return '"' + os.path.abspath(path).replace("\\", "/").replace('"', '\\"') + '"'


def rc_text(text):
    return '"' + text.replace('"', '""') + '"'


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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--package", action="append", default=[], metavar="ARCH=FILE",
                    help="a package, in install order (repeat)")
    ap.add_argument("--splash", required=True, help="splash picture, PNG 800 x 200, 8-bit RGBA")
    ap.add_argument("--icon", required=True, help="application icon (.ico)")
    ap.add_argument("--cert", required=True, help="publisher certificate, DER")
    ap.add_argument("--version", required=True, help="MAJOR.MINOR.BUILD.REVISION")
    ap.add_argument("--product-version", help="version text of the product (default: from --version)")
    ap.add_argument("--company", default="Qovolane", help="maker named in the version block")
    ap.add_argument("--manifest", required=True, help="application manifest (.manifest XML)")
    ap.add_argument("--out", required=True, help="output directory")
    # Knobs for test fixtures that must carry a broken container.
    ap.add_argument("--test-manifest-count", type=int, help=argparse.SUPPRESS)
    ap.add_argument("--test-allow-empty", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()

    m = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)\.(\d+)", args.version)
    if not m or any(int(v) > 65535 for v in m.groups()):
        fail(f"version '{args.version}' is not four numbers 0..65535 separated by dots")
    major, minor, build, revision = (int(v) for v in m.groups())
    product_version = args.product_version or f"{major}.{minor}.{build}r{revision}"
    for path in (args.splash, args.icon, args.cert, args.manifest):
        if not os.path.isfile(path):
            fail(f"input file '{path}' does not exist")
    if len(args.package) > 255:
        fail("at most 255 packages fit the manifest's count")
    packages = [parse_package(p, args.test_allow_empty) for p in args.package]
    payload = sum(os.path.getsize(p[1]) for p in packages)
    if payload > MAX_PAYLOAD:
        fail(f"the packages come to {payload} bytes; a stub carries at most {MAX_PAYLOAD} bytes (1 GiB), "
             "because its whole image must fit into the address space of a 32-bit process")
    names = [p[2].lower() for p in packages]
    if len(set(names)) != len(names):
        fail("two packages have the same file name")

    os.makedirs(args.out, exist_ok=True)
    count = len(packages) if args.test_manifest_count is None else args.test_manifest_count
    manifest = MANIFEST_MAGIC.ljust(15, b"\0") + bytes([count])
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
        f'      VALUE "CompanyName", {rc_text(args.company)}',
        '      VALUE "FileDescription", "Qovolane Installer"',
        f'      VALUE "FileVersion", {rc_text(f"{major}.{minor}.{build}.{revision}")}',
        '      VALUE "InternalName", "QovoStub"',
        f'      VALUE "LegalCopyright", {rc_text("Copyright (C) " + args.company)}',
        '      VALUE "OriginalFilename", "QovoStub.exe"',
        '      VALUE "ProductName", "Qovolane"',
        f'      VALUE "ProductVersion", {rc_text(product_version)}',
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
""")


if __name__ == "__main__":
    main()
