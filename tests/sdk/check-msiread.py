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

FIXTURE_DEFINES = ["-D", "ProductCode=1e5b9c40-1111-4a00-8000-0000000000f1", "-D",
                   "ComponentGuid=1e5b9c40-1111-4a00-8000-0000000001f1", "-D", "Name=Reader", "-D", "Allow=1",
                   "-D", "Reboot=0", "-D", "FilesDir=."]
END_OF_CHAIN = 0xFFFFFFFE
FAT_SECTOR = 0xFFFFFFFD
NO_ENTRY = 0xFFFFFFFF


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise SystemExit(f"{cmd[0]} failed: {r.stderr.strip()}")
    return r.stdout


def make_packages(source, work):
    """{label: path} of the packages the cases read."""
    fixtures = os.path.join(source, "tests", "e2e", "fixtures")
    out = {}
    for arch in ("x64", "x86"):
        path = os.path.join(work, f"reader-{arch}.msi")
        run(["wixl", "-a", arch, *FIXTURE_DEFINES, "-o", path, os.path.join(fixtures, "fixture.wxs")], cwd=fixtures)
        out[arch] = path
    arm = os.path.join(work, "reader-arm64.msi")
    shutil.copyfile(out["x64"], arm)
    run(["msibuild", arm, "-s", "Installation Database", "Qovolane", "Arm64;1033"])
    out["arm64"] = arm
    # A string of more than 64 KiB, which the pool stores in two entries.
    big = os.path.join(work, "reader-long.msi")
    shutil.copyfile(out["x86"], big)
    run(["msibuild", big, "-q", "INSERT INTO Property (Property, Value) VALUES ('LONG', '"
         + "L" * 70000 + "end')"])
    out["long string"] = big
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


def compound_file(clsid, streams, shift):
    """A compound file with sectors of 2**SHIFT bytes whose root storage
    holds STREAMS, small ones in the mini stream; the directory is a chain
    of right siblings (the reader does not rely on the tree's balance)."""
    size = 1 << shift
    sectors, fat = [], []

    def allocate(data):
        if not data:
            return END_OF_CHAIN
        start = len(sectors)
        count = (len(data) + size - 1) // size
        for i in range(count):
            sectors.append(data[i * size:(i + 1) * size].ljust(size, b"\0"))
            fat.append(start + i + 1 if i < count - 1 else END_OF_CHAIN)
        return start

    mini, mini_fat, placed = bytearray(), [], []
    for name, data in streams.items():
        if len(data) < 4096:
            start = len(mini) // 64 if data else END_OF_CHAIN
            count = (len(data) + 63) // 64
            mini_fat += [start + i + 1 if i < count - 1 else END_OF_CHAIN for i in range(count)]
            mini += data.ljust(count * 64, b"\0")
        else:
            start = allocate(data)
        placed.append((name, start, len(data)))
    mini_fat_start = allocate(struct.pack(f"<{len(mini_fat)}I", *mini_fat))
    n_mini_fat = (len(mini_fat) * 4 + size - 1) // size
    root_start = allocate(bytes(mini))

    def entry(name, kind, start, length, right=NO_ENTRY, child=NO_ENTRY, cls=bytes(16)):
        raw = bytearray(128)
        encoded = name.encode("utf-16-le", "surrogatepass")
        raw[:len(encoded)] = encoded
        struct.pack_into("<HBB", raw, 0x40, len(encoded) + 2, kind, 1)
        struct.pack_into("<III", raw, 0x44, NO_ENTRY, right, child)
        raw[0x50:0x60] = cls
        struct.pack_into("<IQ", raw, 0x74, start, length)
        return bytes(raw)

    entries = [entry("Root Entry", 5, root_start, len(mini), child=1 if placed else NO_ENTRY, cls=clsid)]
    for i, (name, start, length) in enumerate(placed):
        entries.append(entry(name, 2, start, length, right=i + 2 if i + 1 < len(placed) else NO_ENTRY))
    directory = b"".join(entries)
    dir_start = allocate(directory)
    per = size // 4
    n_fat = 1
    while len(sectors) + n_fat > n_fat * per:
        n_fat += 1
    fat_start = len(sectors)
    fat += [FAT_SECTOR] * n_fat
    fat += [0xFFFFFFFF] * (n_fat * per - len(fat))
    for i in range(n_fat):
        sectors.append(struct.pack(f"<{per}I", *fat[i * per:(i + 1) * per]))
    assert n_fat <= 109
    head = bytearray(512)
    head[:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    struct.pack_into("<HHHHH", head, 0x18, 0x3E, 3 if shift == 9 else 4, 0xFFFE, shift, 6)
    n_dir = 0 if shift == 9 else (len(directory) + size - 1) // size
    struct.pack_into("<IIIIIIIII", head, 0x28, n_dir, n_fat, dir_start, 0, 4096, mini_fat_start, n_mini_fat,
                     END_OF_CHAIN, 0)
    difat = [fat_start + i for i in range(n_fat)] + [0xFFFFFFFF] * (109 - n_fat)
    struct.pack_into("<109I", head, 0x4C, *difat)
    return bytes(head).ljust(size, b"\0") + b"".join(sectors)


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
        package, got = reader_tables(msiread, path, expected)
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
            with open(again, "wb") as f:
                f.write(compound_file(clsid, streams, shift))
            repacked, same = reader_tables(msiread, again, expected)
            if same != got or repacked.template() != package.template():
                failures.append(f"{label}: the package in {1 << shift}-byte sectors reads differently")
    long_value = msiread.read_package(packages["long string"]).properties().get("LONG", "")
    if long_value != "L" * 70000 + "end":
        failures.append(f"long string: {len(long_value)} characters, ending {long_value[-5:]!r}")
    many = msiread.read_package(packages["many strings"])
    if many.ref_size != 3:
        failures.append(f"many strings: references of {many.ref_size} bytes, not 3")
    # Stream names as msiinfo decodes them (the tables among them are read above).
    clsid, streams = streams_of(packages["x64"])
    decoded = sorted(name for is_table, name in map(msiread.decode_stream_name, streams) if not is_table)
    listed = sorted(run(["msiinfo", "streams", packages["x64"]]).split())
    if decoded != listed:
        failures.append(f"stream names decode to {decoded}, msiinfo lists {listed}")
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
