// Mode words: derived from Windows attributes, names and reparse tags, and
// completed and checked for a new directory.
#include <gtest/gtest.h>

#include <string.h>

#include <pryx/file.h>

#include "internal/file.h"

namespace
{
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrDevice = 0x40;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrReparse = 0x400;
constexpr uint32_t kTagJunction = 0xA0000003;

TEST(FileMode, FromDosAttributes)
{
    struct
    {
        uint32_t fAttribs;
        const char *pszName;
        uint32_t uTag;
        RTFMODE fHint;
        RTFMODE fExpected;
    } const aCases[] = {
        // Writable files: .EXE in any case is executable, .txt is not.
        {kAttrNormal, "C:\\dir\\setup.EXE", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0777},
        {kAttrNormal, "tool.Cmd", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0777},
        {kAttrArchive, "notes.txt", 0, 0, 0x200000 | RTFS_TYPE_FILE | 0666},
        {kAttrNormal, "run.btm", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0777},
        {kAttrNormal, "x.com", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0777},
        {kAttrNormal, ".exe", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0777},
        {kAttrNormal, "exe", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0666},
        {kAttrNormal, "a.exex", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0666},
        {kAttrNormal, nullptr, 0, 0, 0x800000 | RTFS_TYPE_FILE | 0666},
        // Read-only files lose the write bits; read-only directories keep them.
        {kAttrReadOnly, "job.bat", 0, 0, 0x10000 | RTFS_TYPE_FILE | 0555},
        {kAttrReadOnly, "a.txt", 0, 0, 0x10000 | RTFS_TYPE_FILE | 0444},
        {kAttrDirectory, "dir", 0, 0, 0x100000 | RTFS_TYPE_DIRECTORY | 0777},
        {kAttrDirectory | kAttrReadOnly, "dir.exe", 0, 0, 0x110000 | RTFS_TYPE_DIRECTORY | 0777},
        // The hint makes a directory of anything.
        {0, "dir", 0, RTFS_TYPE_DIRECTORY, 0x100000 | RTFS_TYPE_DIRECTORY | 0777},
        {kAttrReadOnly, "dir", 0, RTFS_TYPE_DIRECTORY, 0x110000 | RTFS_TYPE_DIRECTORY | 0777},
        // Symbolic links are links; junctions stay directories.
        {kAttrReparse, "link", RT_IO_REPARSE_TAG_SYMLINK, 0, 0x4000000 | RTFS_TYPE_SYMLINK | 0666},
        {kAttrReparse | kAttrDirectory, "dlink", RT_IO_REPARSE_TAG_SYMLINK, 0,
         0x4100000 | RTFS_TYPE_SYMLINK | 0777},
        {kAttrReparse | kAttrDirectory, "junction", kTagJunction, 0, 0x4100000 | RTFS_TYPE_DIRECTORY | 0777},
        {kAttrReparse | kAttrReadOnly, "ro.lnk", RT_IO_REPARSE_TAG_SYMLINK, 0, 0x4010000 | RTFS_TYPE_SYMLINK | 0444},
        // Devices are files with the device attribute.
        {kAttrDevice, nullptr, 0, 0, 0x400000 | RTFS_TYPE_FILE | 0666},
        // Attribute bits from 0x8000 on are not carried.
        {kAttrNormal | 0x8000 | 0x10000, "f", 0, 0, 0x800000 | RTFS_TYPE_FILE | 0666},
    };
    for (const auto &Case : aCases)
    {
        size_t const cch = Case.pszName ? strlen(Case.pszName) : 0;
        EXPECT_EQ(rtFsModeFromDos(Case.fAttribs, Case.pszName, cch, Case.uTag, Case.fHint), Case.fExpected)
            << std::hex << Case.fAttribs << " " << (Case.pszName ? Case.pszName : "(null)");
    }
}

TEST(FileMode, NormaliseForDirectory)
{
    struct
    {
        RTFMODE fMode;
        const char *pszName;
        RTFMODE fExpected;
        bool fValid;
    } const aCases[] = {
        // Unix bits only: the type becomes directory and the attributes follow.
        {0700, "dir", RTFS_TYPE_DIRECTORY | 0700 | RTFS_DOS_DIRECTORY, true},
        {0755, "dir", RTFS_TYPE_DIRECTORY | 0755 | RTFS_DOS_DIRECTORY, true},
        {0500, "dir", RTFS_TYPE_DIRECTORY | 0500 | RTFS_DOS_DIRECTORY | RTFS_DOS_READONLY, true},
        {RTFS_TYPE_DIRECTORY | 0700, "dir", RTFS_TYPE_DIRECTORY | 0700 | RTFS_DOS_DIRECTORY, true},
        // A name starting with a dot is hidden, "." and ".." are not.
        {0700, ".cache", RTFS_TYPE_DIRECTORY | 0700 | RTFS_DOS_DIRECTORY | RTFS_DOS_HIDDEN, true},
        {0700, ".", RTFS_TYPE_DIRECTORY | 0700 | RTFS_DOS_DIRECTORY, true},
        {0700, "..", RTFS_TYPE_DIRECTORY | 0700 | RTFS_DOS_DIRECTORY, true},
        {0700, "...", RTFS_TYPE_DIRECTORY | 0700 | RTFS_DOS_DIRECTORY | RTFS_DOS_HIDDEN, true},
        // A file type gets no directory attribute; with no attribute at all it is normal.
        {RTFS_TYPE_FILE | 0644, "f", RTFS_TYPE_FILE | 0644 | RTFS_DOS_NT_NORMAL, true},
        {RTFS_TYPE_FILE | 0444, "f", RTFS_TYPE_FILE | 0444 | RTFS_DOS_READONLY, true},
        // No Unix bits: derived from the attributes as a directory.
        {0, "dir", RTFS_TYPE_DIRECTORY | 0777 | RTFS_DOS_DIRECTORY, true},
        {RTFS_DOS_DIRECTORY, "dir", RTFS_TYPE_DIRECTORY | 0777 | RTFS_DOS_DIRECTORY, true},
        {RTFS_DOS_READONLY, "dir", RTFS_TYPE_DIRECTORY | 0777 | RTFS_DOS_DIRECTORY | RTFS_DOS_READONLY, true},
        // Both halves: the attributes are kept and the type completed.
        {RTFS_DOS_DIRECTORY | 0755, "dir", RTFS_DOS_DIRECTORY | RTFS_TYPE_DIRECTORY | 0755, true},
        {RTFS_DOS_ARCHIVED | 0644, "dir", RTFS_DOS_ARCHIVED | RTFS_TYPE_FILE | 0644, true},
        {RTFS_DOS_READONLY | RTFS_TYPE_DIRECTORY | 0700, "dir",
         RTFS_DOS_READONLY | RTFS_DOS_DIRECTORY | RTFS_TYPE_DIRECTORY | 0700, true},
        // Contradictions.
        {RTFS_DOS_DIRECTORY | RTFS_TYPE_FILE | 0700, "dir", RTFS_DOS_DIRECTORY | RTFS_TYPE_FILE | 0700, false},
        {RTFS_DOS_DIRECTORY | RTFS_TYPE_SYMLINK | 0700, "dir", RTFS_DOS_DIRECTORY | RTFS_TYPE_SYMLINK | 0700, false},
    };
    for (const auto &Case : aCases)
    {
        RTFMODE const fMode = rtFsModeNormalize(Case.fMode, Case.pszName, strlen(Case.pszName), RTFS_TYPE_DIRECTORY);
        EXPECT_EQ(fMode, Case.fExpected) << std::oct << Case.fMode << " " << Case.pszName;
        EXPECT_EQ(rtFsModeIsValid(fMode), Case.fValid) << std::oct << Case.fMode << " " << Case.pszName;
    }
}
} // namespace
