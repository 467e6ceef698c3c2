#!/usr/bin/env python3
"""The MSI reader (tools/msiread.py) reads real packages made by wixl and
msibuild as msitools' msiinfo does: every table of them, the Template, long
strings, 3-byte string references, the same package in a compound file of
4096-byte sectors; and refuses broken files with its own error, never a
Python failure.
   check-msiread.py <source tree> <work dir>"""
import os
import shutil
import struct
import subprocess
import sys

from msifixtures import compound_file, make_msi, run

def make_packages(source, work):
    """{label: path} of the packages the cases read."""
    out = {arch: make_msi(source, os.path.join(work, f"reader-{arch}.msi"), arch) for arch in ("x64", "x86")}
    out["arm64"] = make_msi(source, os.path.join(work, "reader-arm64.msi"), template="Arm64;1033")
    # A string of more than 64 KiB, which the pool stores in two entries.
    out["long string"] = make_msi(source, os.path.join(work, "reader-long.msi"), "x86",
                                  properties=[("LONG", "L" * 70000 + "end")])
    # More than 65535 strings: references of three bytes.
    many = os.path.join(work, "reader-many.msi")
    shutil.copyfile(out["x64"], many)
    idt = os.path.join(work, "Many.idt")
    with open(idt, "w", newline="") as f:
        f.write("Key\tNumber\tText\r\ns32\ti4\tS32\r\nMany\tKey\r\n")
        f.write("".join(f"K{i}\t{i * 1000 - 33000000}\t{'' if i % 7 == 0 else f'T{i}'}\r\n" for i in range(34000)))
    run(["msibuild", many, "-i", idt], cwd=work)
    out["many strings"] = many
    return out


def msiinfo_tables(path):
    """{table: (column names, sorted row lines)} as msiinfo exports them."""
    tables = {}
    for name in run(["msiinfo", "tables", path]).split():
        if name.startswith("_"):
            continue
        lines = run(["msiinfo", "export", path, name]).replace("\r\n", "\n").split("\n")
        columns, types = lines[0].split("\t"), lines[1].split("\t")
        # Stream columns export as file names; the reader says only that a stream is there.
        binary = [i for i, t in enumerate(types) if t.lower() == "v0"]
        rows = []
        for line in lines[3:]:
            if line:
                cells = line.split("\t")
                rows.append("\t".join("" if i in binary else c for i, c in enumerate(cells)))
        tables[name] = (columns, sorted(rows), binary)
    return tables


def reader_tables(msiread, path, expected):
    package = msiread.read_package(path)
    got = {}
    for name, (_, _, binary) in expected.items():
        columns, rows = package.table(name)
        lines = ["\t".join("" if i in binary or v is None else str(v) for i, v in enumerate(row)) for row in rows]
        got[name] = (columns, sorted(lines), binary)
    return package, got


def streams_of(path):
    """(root class, {stored name: bytes}) of the root storage of a compound file."""
    import msiread
    with open(path, "rb") as f:
        cfb = msiread.CompoundFile(f.read())
    return cfb.clsid, {name: cfb.stream(name) for name in cfb.streams}


def table_name(name):
    """NAME as the Windows Installer stores a table's stream name."""
    import msiread
    alphabet = msiread.NAME_ALPHABET
    units = [0x4840]
    i = 0
    while i < len(name):
        a = alphabet.index(name[i])
        if i + 1 < len(name):
            units.append(0x3800 + a + (alphabet.index(name[i + 1]) << 6))
            i += 2
        else:
            units.append(0x4800 + a)
            i += 1
    return "".join(map(chr, units))


def broken_cases(clsid, streams):
    """(what, file bytes, text the reader's error must hold)."""
    good = compound_file(clsid, streams, 9)
    cases = [("text file", b"not a package at all\n" * 40, "not a compound file"),
             ("cut after the header", good[:512], "points past its end"),
             ("cut in half", good[:len(good) // 2], "points past its end"),
             ("sector size 1024", good[:0x1E] + struct.pack("<H", 10) + good[0x20:], "header is broken")]
    # The FAT entry of the directory's first sector pointing back at itself.
    fat_at = 512 * (1 + struct.unpack_from("<I", good, 0x4C)[0])
    dir_start = struct.unpack_from("<I", good, 0x30)[0]
    looped = bytearray(good)
    struct.pack_into("<I", looped, fat_at + 4 * dir_start, dir_start)
    cases.append(("FAT chain that loops", bytes(looped), "loops"))
    # A directory entry that is its own right sibling.
    cycle = bytearray(good)
    struct.pack_into("<I", cycle, 512 * (1 + dir_start) + 128 + 0x48, 1)
    cases.append(("directory tree that loops", bytes(cycle), "directory is broken"))
    # A stream's name of an odd number of bytes.
    odd = bytearray(good)
    struct.pack_into("<H", odd, 512 * (1 + dir_start) + 128 + 0x40, 7)
    cases.append(("name of an odd length", bytes(odd), "broken directory entry"))

    def without(name):
        return {k: v for k, v in streams.items() if k != name}

    def replaced(name, data):
        return dict(streams, **{name: data})

    pool = table_name("_StringPool")
    prop = table_name("Property")
    cases += [
        ("no summary information", compound_file(clsid, without("\x05SummaryInformation"), 9),
         "no summary information"),
        ("no string pool", compound_file(clsid, without(pool), 9), "no string pool"),
        ("string pool of odd size", compound_file(clsid, replaced(pool, streams[pool] + b"\0\0"), 9),
         "string pool is broken"),
        ("string pool past its data", compound_file(clsid, replaced(table_name("_StringData"), b"x"), 9),
         "runs past its string data"),
        ("table whose size does not fit its columns", compound_file(clsid, replaced(prop, streams[prop] + b"\1"), 9),
         "table Property is broken"),
        ("reference to a string the pool lacks",
         compound_file(clsid, replaced(prop, b"\xff\xfe" + streams[prop][2:]), 9), "string that its pool lacks"),
        ("summary information that is not a property set",
         compound_file(clsid, replaced("\x05SummaryInformation", b"\0" * 64), 9), "not a property set"),
    ]
    return cases


def main():
    source, work = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.join(source, "tools"))
    sys.dont_write_bytecode = True
    import msiread
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    packages = make_packages(source, work)
    templates = {"x64": ("x64;1033", "x64"), "x86": ("Intel;1033", "Intel"), "arm64": ("Arm64;1033", "Arm64")}
    for label, path in packages.items():
        expected = msiinfo_tables(path)
        try:
            package, got = reader_tables(msiread, path, expected)
        except msiread.MsiError as e:
            failures.append(f"{label}: not read: {e}")
            continue
        for name in expected:
            if got[name] != expected[name]:
                failures.append(f"{label}: table {name} reads {got[name][1][:3]}..., msiinfo {expected[name][1][:3]}...")
        if label in templates and (package.template(), package.platform()) != templates[label]:
            failures.append(f"{label}: Template {package.template()!r}, platform {package.platform()!r}")
        props = package.properties()
        if props.get("ProductCode") != "{1E5B9C40-1111-4A00-8000-0000000000F1}":
            failures.append(f"{label}: ProductCode {props.get('ProductCode')!r}")
        # The same streams in a file of 4096-byte sectors (and again of 512) read the same.
        clsid, streams = streams_of(path)
        for shift in (12, 9):
            again = os.path.join(work, f"repacked-{shift}.msi")
            data = bytearray(compound_file(clsid, streams, shift))
            if shift == 9:
                # Files of version 3 may hold garbage in the high half of a stream's size.
                at = 512 * (1 + struct.unpack_from("<I", data, 0x30)[0])
                for i in range(1 + len(streams)):
                    struct.pack_into("<I", data, at + 128 * i + 0x7C, 0xDEADBEEF)
            with open(again, "wb") as f:
                f.write(data)
            try:
                repacked, same = reader_tables(msiread, again, expected)
            except msiread.MsiError as e:
                failures.append(f"{label}: not read in {1 << shift}-byte sectors: {e}")
                continue
            if same != got or repacked.template() != package.template():
                failures.append(f"{label}: the package in {1 << shift}-byte sectors reads differently")
    try:
        long_value = msiread.read_package(packages["long string"]).properties().get("LONG", "")
        if long_value != "L" * 70000 + "end":
            failures.append(f"long string: {len(long_value)} characters, ending {long_value[-5:]!r}")
        many = msiread.read_package(packages["many strings"])
        if many.ref_size != 3:
            failures.append(f"many strings: references of {many.ref_size} bytes, not 3")
    except msiread.MsiError as e:
        failures.append(f"long strings or many strings not read: {e}")
    # Stream names as msiinfo decodes them (the tables among them are read above).
    clsid, streams = streams_of(packages["x64"])
    decoded = sorted(name for is_table, name in map(msiread.decode_stream_name, streams) if not is_table)
    listed = sorted(run(["msiinfo", "streams", packages["x64"]]).split())
    if decoded != listed:
        failures.append(f"stream names decode to {decoded}, msiinfo lists {listed}")
    # An unused directory entry's name does not matter.
    unused = bytearray(compound_file(clsid, streams, 9))
    at = 512 * (1 + struct.unpack_from("<I", unused, 0x30)[0]) + 128 * (1 + len(streams))
    struct.pack_into("<H", unused, at + 0x40, 7)
    path = os.path.join(work, "unused.msi")
    with open(path, "wb") as f:
        f.write(unused)
    try:
        msiread.read_package(path).properties()
    except msiread.MsiError as e:
        failures.append(f"a package with an odd name in an unused directory entry: {e}")
    for what, data, expected in broken_cases(clsid, streams):
        path = os.path.join(work, "broken.msi")
        with open(path, "wb") as f:
            f.write(data)
        try:
            msiread.read_package(path).properties()
            failures.append(f"{what}: read without complaint")
        except msiread.MsiError as e:
            if expected not in str(e):
                failures.append(f"{what}: the error is {str(e)!r}, not one with {expected!r}")
        except Exception as e:
            failures.append(f"{what}: {type(e).__name__}: {e}")
        # The command line gives one line and exit code 1.
        r = subprocess.run([sys.executable, os.path.join(source, "tools", "msiread.py"), path,
                            "--table", "Property"],
                           capture_output=True, text=True)
        if r.returncode != 1 or len(r.stderr.splitlines()) != 1:
            failures.append(f"{what}: msiread.py exits {r.returncode} with {r.stderr!r}")
    for f in failures:
        print("FAIL " + f)
    if not failures:
        shutil.rmtree(work)
    print(f"msiread: {len(packages)} packages and their repacked forms, {len(broken_cases(clsid, streams))} broken files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
