#!/usr/bin/env python3
"""Reads a Windows Installer package as the Windows Installer does: the
compound file (512- and 4096-byte sectors, FAT, mini stream, directory), the
summary information, the string pool and the tables by the package's own
catalogue (_Tables, _Columns).

  msiread.py MSI                 the summary information's Template and platform
  msiread.py MSI --table NAME    the table as tab-separated lines: a header of
                                 column names, then one line per row
  msiread.py MSI --property NAME the value of one property of the Property table

Exit codes: 0 read, 1 the file is not a package that can be read (one line
on standard error), 2 bad command line."""
import argparse
import mmap
import os
import struct
import sys


class MsiError(Exception):
    """A package that cannot be read; the text says why, in a few words."""


# Compound file.
CFB_MAGIC = bytes.fromhex("d0cf11e0a1b11ae1")
MAX_REGULAR_SECTOR = 0xFFFFFFFA
END_OF_CHAIN = 0xFFFFFFFE
FREE_SECTOR = 0xFFFFFFFF
NO_ENTRY = 0xFFFFFFFF
ENTRY_STORAGE, ENTRY_STREAM, ENTRY_ROOT = 1, 2, 5
DIR_ENTRY_SIZE = 128

# Summary information: its stream and the property identifiers read here.
SUMMARY_STREAM = "\x05SummaryInformation"
PID_CODEPAGE = 1
PID_TEMPLATE = 7
PID_REVNUMBER = 9
VT_I2, VT_I4, VT_LPSTR, VT_FILETIME = 2, 3, 30, 64

# Column types of the catalogue.
MSITYPE_VALID = 0x0100
MSITYPE_STRING = 0x0800
MSITYPE_NULLABLE = 0x1000
MSITYPE_TEMPORARY = 0x4000
# The alphabet of the Windows Installer's stream-name encoding.
NAME_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._"
TABLE_MARK = 0x4840


def decode_stream_name(raw):
    """(is a table, name) of a stream name as stored: two alphabet letters
    packed into each code unit 0x3800..0x47FF, one into 0x4800..0x483F, and
    a table's name led by 0x4840; other code units stand for themselves."""
    is_table = raw[:1] == chr(TABLE_MARK)
    out = []
    for c in map(ord, raw[1:] if is_table else raw):
        if 0x3800 <= c < 0x4800:
            c -= 0x3800
            out.append(NAME_ALPHABET[c & 0x3F] + NAME_ALPHABET[c >> 6])
        elif 0x4800 <= c < 0x4840:
            out.append(NAME_ALPHABET[c - 0x4800])
        else:
            out.append(chr(c))
    return is_table, "".join(out)


class CompoundFile:
    """The streams of a compound file's root storage, by their stored names."""

    def __init__(self, data):
        self.data = data
        if len(data) < 512 or data[:8] != CFB_MAGIC:
            raise MsiError("it is not a compound file")
        major, order, shift, mini_shift = struct.unpack_from("<HHHH", data, 0x1A)
        if order != 0xFFFE or (major, shift) not in ((3, 9), (4, 12)) or mini_shift != 6:
            raise MsiError("its compound file header is broken")
        self.sector_size = 1 << shift
        self.mini_size = 1 << mini_shift
        (n_fat, self.dir_start, _, self.cutoff, mini_fat_start, n_mini_fat, difat_start,
         n_difat) = struct.unpack_from("<IIIIIIII", data, 0x2C)
        if self.cutoff != 4096:
            raise MsiError("its compound file header is broken (mini stream cutoff)")
        self.n_sectors = (len(data) - self.sector_size + self.sector_size - 1) // self.sector_size
        self.fat = self._read_fat(n_fat, difat_start, n_difat)
        self.entries = self._read_directory()
        root = self.entries[0]
        if root["type"] != ENTRY_ROOT:
            raise MsiError("its compound file has no root storage")
        self.clsid = root["clsid"]
        self.mini_stream = self._chain_bytes(root["start"], root["size"])
        mini_fat_bytes = b"".join(self._sector(s) for s in self._chain(mini_fat_start, n_mini_fat or None))
        self.mini_fat = list(struct.unpack(f"<{len(mini_fat_bytes) // 4}I", mini_fat_bytes))
        self.streams = {}
        for i in self._children(root):
            e = self.entries[i]
            if e["type"] == ENTRY_STREAM:
                self.streams[e["name"]] = i

    def _sector(self, n):
        if n > MAX_REGULAR_SECTOR or n >= self.n_sectors:
            raise MsiError("its compound file points past its end")
        at = (n + 1) * self.sector_size
        return self.data[at:at + self.sector_size].ljust(self.sector_size, b"\0")

    def _read_fat(self, n_fat, difat_start, n_difat):
        locations = list(struct.unpack_from("<109I", self.data, 0x4C))
        seen = set()
        s = difat_start
        per = self.sector_size // 4 - 1
        while s not in (END_OF_CHAIN, FREE_SECTOR) and len(seen) <= n_difat:
            if s in seen:
                raise MsiError("its compound file's sector list loops")
            seen.add(s)
            entries = struct.unpack(f"<{per + 1}I", self._sector(s))
            locations += entries[:per]
            s = entries[per]
        if len(locations) < n_fat:
            raise MsiError("its compound file's sector list is cut short")
        fat = []
        for s in locations[:n_fat]:
            fat += struct.unpack(f"<{self.sector_size // 4}I", self._sector(s))
        return fat

    def _chain(self, start, count=None, table=None, limit=None):
        """The sector numbers of the chain from START, in FAT (or TABLE)."""
        table = self.fat if table is None else table
        limit = len(table) if limit is None else limit
        out = []
        seen = set()
        s = start
        while s != END_OF_CHAIN and (count is None or len(out) < count):
            if s in seen:
                raise MsiError("its compound file has a sector chain that loops")
            if s >= len(table) or s >= limit:
                raise MsiError("its compound file has a broken sector chain")
            seen.add(s)
            out.append(s)
            s = table[s]
        return out

    def _chain_bytes(self, start, size):
        if size == 0:
            return b""
        sectors = self._chain(start, (size + self.sector_size - 1) // self.sector_size)
        data = b"".join(self._sector(s) for s in sectors)
        if len(data) < size:
            raise MsiError("its compound file has a stream longer than its sectors")
        return data[:size]

    def _read_directory(self):
        data = b"".join(self._sector(s) for s in self._chain(self.dir_start))
        entries = []
        for at in range(0, len(data) - DIR_ENTRY_SIZE + 1, DIR_ENTRY_SIZE):
            raw = data[at:at + DIR_ENTRY_SIZE]
            name_len, kind = struct.unpack_from("<HB", raw, 0x40)
            left, right, child = struct.unpack_from("<III", raw, 0x44)
            start, size = struct.unpack_from("<IQ", raw, 0x74)
            if self.sector_size == 512:
                size &= 0xFFFFFFFF  # version 3 files may leave garbage in the high half
            if name_len > 64 or name_len % 2:
                if kind:
                    raise MsiError("its compound file has a broken directory entry")
                name_len = 0  # an unused entry: its name does not matter
            name = raw[:max(name_len - 2, 0)].decode("utf-16-le", "surrogatepass")
            entries.append({"name": name, "type": kind, "left": left, "right": right, "child": child,
                            "clsid": raw[0x50:0x60], "start": start, "size": size})
        if not entries:
            raise MsiError("its compound file has no directory")
        return entries

    def _children(self, storage):
        """Indexes of the entries in STORAGE's tree of children."""
        out = []
        todo = [storage["child"]]
        while todo:
            i = todo.pop()
            if i == NO_ENTRY:
                continue
            if i >= len(self.entries) or i in out or i == 0:
                raise MsiError("its compound file's directory is broken")
            out.append(i)
            e = self.entries[i]
            todo += [e["left"], e["right"]]
        return out

    def stream(self, name):
        """The bytes of the root storage's stream NAME (as stored), or None."""
        i = self.streams.get(name)
        if i is None:
            return None
        e = self.entries[i]
        if e["size"] >= self.cutoff:
            return self._chain_bytes(e["start"], e["size"])
        count = (e["size"] + self.mini_size - 1) // self.mini_size
        if count == 0:
            return b""
        sectors = self._chain(e["start"], count, self.mini_fat, len(self.mini_stream) // self.mini_size)
        data = b"".join(self.mini_stream[m * self.mini_size:(m + 1) * self.mini_size] for m in sectors)
        if len(data) < e["size"]:
            raise MsiError("its compound file has a stream longer than its sectors")
        return data[:e["size"]]


def read_property_set(data):
    """{property id: value} of the first section of a property set stream."""
    try:
        order, = struct.unpack_from("<H", data, 0)
        n_sections, = struct.unpack_from("<I", data, 24)
        if order != 0xFFFE or n_sections < 1:
            raise MsiError("its summary information is not a property set")
        section, = struct.unpack_from("<I", data, 44)
        size, count = struct.unpack_from("<II", data, section)
        raw = {}
        for i in range(count):
            pid, off = struct.unpack_from("<II", data, section + 8 + 8 * i)
            at = section + off
            if off >= size:
                raise MsiError("its summary information is broken")
            kind, = struct.unpack_from("<I", data, at)
            if kind == VT_I2:
                raw[pid] = struct.unpack_from("<h", data, at + 4)[0]
            elif kind == VT_I4:
                raw[pid] = struct.unpack_from("<i", data, at + 4)[0]
            elif kind == VT_FILETIME:
                raw[pid] = struct.unpack_from("<Q", data, at + 4)[0]
            elif kind == VT_LPSTR:
                length, = struct.unpack_from("<I", data, at + 4)
                text = data[at + 8:at + 8 + length]
                if len(text) != length:
                    raise MsiError("its summary information is broken")
                raw[pid] = text.split(b"\0", 1)[0]
    except struct.error:
        raise MsiError("its summary information is cut short")
    codepage = raw.get(PID_CODEPAGE, 1252) & 0xFFFF
    return {pid: decode_text(v, codepage) if isinstance(v, bytes) else v for pid, v in raw.items()}


def decode_text(data, codepage):
    """DATA in the Windows code page CODEPAGE (0: the neutral one, read as 1252)."""
    name = "utf-8" if codepage == 65001 else f"cp{codepage or 1252}"
    try:
        return data.decode(name)
    except LookupError:
        raise MsiError(f"its code page {codepage} is not known")
    except UnicodeDecodeError:
        raise MsiError(f"it holds text that is not valid in its code page {codepage}")


def read_string_pool(pool, data):
    """(strings indexed by id, bytes per string reference). Each pool entry
    is a 16-bit length and a 16-bit reference count; a string of 64 KiB or
    more is an entry of length 0 holding the high half of its length,
    followed by one with the low half."""
    if len(pool) < 4 or len(pool) % 4:
        raise MsiError("its string pool is broken")
    words = struct.unpack(f"<{len(pool) // 2}H", pool)
    codepage = words[0] | ((words[1] & 0x7FFF) << 16)
    ref_size = 3 if words[1] & 0x8000 else 2
    strings = [None]
    offset = 0
    i = 2
    while i < len(words):
        length, refs = words[i], words[i + 1]
        i += 2
        if length == 0 and refs == 0:
            strings.append(None)
            continue
        if length == 0:
            if i >= len(words):
                raise MsiError("its string pool is cut short")
            length = (refs << 16) | words[i]
            i += 2
        if offset + length > len(data):
            raise MsiError("its string pool runs past its string data")
        strings.append(decode_text(data[offset:offset + length], codepage))
        offset += length
    return strings, ref_size


# The catalogue's own columns: (name, type).
TABLES_COLUMNS = [("Name", MSITYPE_VALID | MSITYPE_STRING | 0x0400 | 64)]
COLUMNS_COLUMNS = [("Table", MSITYPE_VALID | MSITYPE_STRING | 0x0400 | 64), ("Number", MSITYPE_VALID | 2),
                   ("Name", MSITYPE_VALID | MSITYPE_STRING | 0x0400 | 64), ("Type", MSITYPE_VALID | 2)]


def is_binary(kind):
    return kind & ~MSITYPE_NULLABLE & 0xFFFF == MSITYPE_VALID | MSITYPE_STRING


class Package:
    """A Windows Installer package read from its bytes."""

    def __init__(self, data):
        cfb = CompoundFile(data)
        self.clsid = cfb.clsid
        # The tables are read now, so that DATA may go away; other streams
        # (embedded cabinets, binaries) are never read.
        self._tables = {}
        summary = None
        for stored in cfb.streams:
            is_table, name = decode_stream_name(stored)
            if is_table:
                self._tables[name] = cfb.stream(stored)
            elif name == SUMMARY_STREAM:
                summary = cfb.stream(stored)
        if summary is None:
            raise MsiError("it has no summary information")
        self.summary = read_property_set(summary)
        pool = self._tables.get("_StringPool")
        pool_data = self._tables.get("_StringData")
        if pool is None or pool_data is None:
            raise MsiError("it has no string pool")
        self.strings, self.ref_size = read_string_pool(pool, pool_data)
        self.columns = {}
        for (name,) in self._rows("_Tables", TABLES_COLUMNS):
            if name is None:
                raise MsiError("its table list names a table without a name")
            self.columns[name] = []
        numbered = {}
        for table, number, name, kind in self._rows("_Columns", COLUMNS_COLUMNS):
            if table not in self.columns or name is None or kind is None or number is None:
                raise MsiError("its column list names a column of no table")
            numbered.setdefault(table, []).append((number, name, kind & 0xFFFF))
        for table, cols in numbered.items():
            cols.sort()
            if [n for n, _, _ in cols] != list(range(1, len(cols) + 1)):
                raise MsiError(f"the columns of its table {table} are not numbered 1 to {len(cols)}")
            self.columns[table] = [(name, kind) for _, name, kind in cols]

    def _width(self, kind):
        if is_binary(kind):
            return 2
        if kind & MSITYPE_STRING:
            return self.ref_size
        size = kind & 0xFF
        if size <= 2:
            return 2
        if size == 4:
            return 4
        raise MsiError(f"it has an integer column of {size} bytes")

    def _rows(self, table, columns):
        stored = [(name, kind) for name, kind in columns if not kind & MSITYPE_TEMPORARY]
        data = self._tables.get(table) or b""
        widths = [self._width(kind) for _, kind in stored]
        row_size = sum(widths)
        if row_size == 0 or len(data) % row_size:
            raise MsiError(f"its table {table} is broken (its size does not fit its columns)")
        count = len(data) // row_size
        values = []
        at = 0
        for (_, kind), width in zip(stored, widths):
            column = []
            for r in range(count):
                raw = int.from_bytes(data[at + r * width:at + (r + 1) * width], "little")
                column.append(self._value(table, kind, width, raw))
            values.append(column)
            at += count * width
        return list(zip(*values)) if values else []

    def _value(self, table, kind, width, raw):
        if raw == 0:
            return None
        if is_binary(kind):
            return True  # a stream of the table's own holds the bytes
        if kind & MSITYPE_STRING:
            if raw >= len(self.strings) or self.strings[raw] is None:
                raise MsiError(f"its table {table} refers to a string that its pool lacks")
            return self.strings[raw]
        return raw - (1 << (8 * width - 1))

    def table(self, name):
        """(column names, rows) of table NAME; rows are tuples of str, int,
        True (a stream) or None (null). Raises MsiError when there is no such table."""
        if name not in self.columns:
            raise MsiError(f"it has no table {name}")
        columns = self.columns[name]
        return [c for c, k in columns if not k & MSITYPE_TEMPORARY], self._rows(name, columns)

    def properties(self):
        """{name: value} of the Property table (empty when it has none)."""
        if "Property" not in self.columns:
            return {}
        names, rows = self.table("Property")
        if names[:2] != ["Property", "Value"]:
            raise MsiError("its Property table does not have the columns Property and Value")
        return {row[0]: row[1] or "" for row in rows if row[0] is not None}

    def template(self):
        """The summary information's Template, such as 'x64;1033'."""
        value = self.summary.get(PID_TEMPLATE)
        if not isinstance(value, str):
            raise MsiError("its summary information has no Template")
        return value

    def platform(self):
        """The platform part of the Template ('Intel', 'x64', 'Intel64', 'Arm64', ...);
        a Template without one names a 32-bit package, as the Windows Installer reads it."""
        platform, sep, _ = self.template().partition(";")
        if not sep:
            raise MsiError(f"its Template '{self.template()}' is not PLATFORM;LANGUAGES")
        return platform or "Intel"

    def package_code(self):
        return self.summary.get(PID_REVNUMBER)


def read_package(path):
    """The package in the file at PATH; raises MsiError (or OSError) when it
    cannot be read."""
    with open(path, "rb") as f:
        if os.fstat(f.fileno()).st_size < 512:
            raise MsiError("it is not a compound file")
        # Only the sectors read are loaded: a package may be large.
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
            return Package(data)


def main(argv):
    ap = argparse.ArgumentParser(prog="msiread.py", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("msi")
    what = ap.add_mutually_exclusive_group()
    what.add_argument("--table", metavar="NAME", help="print this table")
    what.add_argument("--property", metavar="NAME", help="print the value of this property")
    args = ap.parse_args(argv)
    try:
        package = read_package(args.msi)
        if args.table:
            names, rows = package.table(args.table)
            lines = ["\t".join(names)] + ["\t".join("" if v is None else str(v) for v in row) for row in rows]
        elif args.property:
            props = package.properties()
            if args.property not in props:
                raise MsiError(f"it has no property {args.property}")
            lines = [props[args.property]]
        else:
            lines = [f"Template: {package.template()}", f"Platform: {package.platform()}"]
    except (MsiError, OSError) as e:
        print(f"msiread.py: {args.msi}: {e}", file=sys.stderr)
        return 1
    sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
