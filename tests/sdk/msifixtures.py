"""Real Windows Installer packages for the SDK's tests, made with wixl from
the end-to-end fixture and changed with msibuild."""
import os
import shutil
import struct
import subprocess

END_OF_CHAIN = 0xFFFFFFFE
FAT_SECTOR = 0xFFFFFFFD
NO_ENTRY = 0xFFFFFFFF
# The class of a Windows Installer package's root storage, as stored.
MSI_CLASS = bytes.fromhex("84100c00" "0000" "0000" "c000000000000046")


def run(cmd, **kw):
    """Standard output of CMD; exits the test with its error when it fails."""
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise SystemExit(f"{cmd[0]} failed: {r.stderr.strip()}")
    return r.stdout


def make_msi(source, path, arch="x64", template=None, properties=(), tail="f1"):
    """Builds the fixture package at PATH with wixl -a ARCH (x64 or x86),
    then sets its summary information's Template when given and adds the
    (name, value) PROPERTIES. TAIL makes its product code its own."""
    fixtures = os.path.join(source, "tests", "e2e", "fixtures")
    defines = [f"ProductCode=1e5b9c40-1111-4a00-8000-0000000000{tail}",
               f"ComponentGuid=1e5b9c40-1111-4a00-8000-0000000001{tail}",
               "Name=" + os.path.splitext(os.path.basename(path))[0], "Allow=1", "Reboot=0", "FilesDir=."]
    made = os.path.join(os.path.dirname(os.path.abspath(path)), "wixl-" + os.path.basename(path))
    run(["wixl", "-a", arch, *[a for d in defines for a in ("-D", d)], "-o", made,
         os.path.join(fixtures, "fixture.wxs")], cwd=fixtures)
    shutil.move(made, path)
    if template:
        run(["msibuild", path, "-s", "Installation Database", "Qovolane", template])
    for name, value in properties:
        run(["msibuild", path, "-q", f"INSERT INTO Property (Property, Value) VALUES ('{name}', '{value}')"])
    return path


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
