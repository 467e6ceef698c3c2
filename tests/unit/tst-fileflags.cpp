// The open-flag word: validation, normalisation and the CreateFileW arguments
// it maps to; the action an open reports; the disk-full decision and the
// file-system name table; time stamp conversion.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/file.h>

#include "internal/file.h"

namespace
{
// One open-flag word with the status and the normalised word expected from the check. Rows that
// fail carry 0 in fNormalised, which the loop does not read.
struct FLAGCASE
{
    uint64_t fOpen;
    int rcExpected;
    uint64_t fNormalised; // when rcExpected is SUCCESS
};

// The check does two jobs in one call: it refuses bad combinations and fills in a missing action
// and sharing mode in place. RTFOPEN_READ alone comes back with RTFOPEN_OPEN and RTFOPEN_DENY_NONE
// added, while 0x721 already has both and comes back as it was.
TEST(FileFlags, ValidationTable)
{
    const FLAGCASE aCases[] = {
        // The installer's three opens pass unchanged.
        {0x1C000322, SUCCESS, 0x1C000322},
        {0x1C000781, SUCCESS, 0x1C000781},
        {0x721, SUCCESS, 0x721},
        // Action 0 becomes RTFOPEN_OPEN, sharing 0 RTFOPEN_DENY_NONE.
        {RTFOPEN_READ, SUCCESS, RTFOPEN_READ | RTFOPEN_OPEN | RTFOPEN_DENY_NONE},
        {RTFOPEN_WRITE | RTFOPEN_CREATE, SUCCESS, RTFOPEN_WRITE | RTFOPEN_CREATE | RTFOPEN_DENY_NONE},
        // NOT_CONTENT_INDEXED passes with action 0, not with an explicit OPEN.
        {RTFOPEN_READ | RTFOPEN_NOT_CONTENT_INDEXED, SUCCESS,
         RTFOPEN_READ | RTFOPEN_NOT_CONTENT_INDEXED | RTFOPEN_OPEN | RTFOPEN_DENY_NONE},
        {RTFOPEN_READ | RTFOPEN_OPEN | RTFOPEN_NOT_CONTENT_INDEXED, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_WRITE | RTFOPEN_CREATE_REPLACE | RTFOPEN_NOT_CONTENT_INDEXED | RTFOPEN_DENY_NONE, SUCCESS,
         RTFOPEN_WRITE | RTFOPEN_CREATE_REPLACE | RTFOPEN_NOT_CONTENT_INDEXED | RTFOPEN_DENY_NONE},
        // No access at all, unless attribute access is asked for.
        {RTFOPEN_OPEN, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_ACCESS_ATTR_READ | RTFOPEN_OPEN, SUCCESS, RTFOPEN_ACCESS_ATTR_READ | RTFOPEN_OPEN | RTFOPEN_DENY_NONE},
        // Reserved bits 3, 14 and 31.
        {RTFOPEN_READ | 0x8, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | 0x4000, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | 0x80000000, ERR_INVALID_PARAMETER, 0},
        // TRUNCATE needs write access.
        {RTFOPEN_READ | RTFOPEN_TRUNCATE, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_ACCESS_ATTR_WRITE | RTFOPEN_TRUNCATE, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READWRITE | RTFOPEN_TRUNCATE, SUCCESS, RTFOPEN_READWRITE | RTFOPEN_TRUNCATE | RTFOPEN_OPEN | RTFOPEN_DENY_NONE},
        // Invalid actions.
        {RTFOPEN_READ | 0x400, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | 0x500, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | 0x600, ERR_INVALID_PARAMETER, 0},
        // Sharing values above DENY_NONE, including DENY_NONE with NOT_DELETE.
        {RTFOPEN_READ | 0x90, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_DENY_NOT_DELETE, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | 0xF0, ERR_INVALID_PARAMETER, 0},
        {RTFOPEN_READ | RTFOPEN_DENY_READWRITE | RTFOPEN_DENY_NOT_DELETE, SUCCESS,
         RTFOPEN_READ | RTFOPEN_DENY_READWRITE | RTFOPEN_DENY_NOT_DELETE | RTFOPEN_OPEN},
        // The high 32 bits are cleared.
        {UINT64_C(0xFFFFFFFF00000000) | 0x721, SUCCESS, 0x721},
    };
    for (const FLAGCASE &Case : aCases)
    {
        // The function rewrites its argument, so it gets a copy. The row's own word is still
        // needed for the messages and for the comparison after a failure.
        uint64_t fOpen = Case.fOpen;
        EXPECT_EQ(rtFileRecalcAndValidateFlags(&fOpen), Case.rcExpected) << std::hex << Case.fOpen;
        if (Case.rcExpected == SUCCESS)
            EXPECT_EQ(fOpen, Case.fNormalised) << std::hex << Case.fOpen;
        else
            EXPECT_EQ(fOpen, Case.fOpen) << "failure must leave the word alone: " << std::hex << Case.fOpen;
    }
}

// One open-flag word, given before normalisation, with the CreateFileW arguments it must map to.
// fInherit stands apart because handle inheritance is not a bit in any of those numbers.
struct MAPCASE
{
    uint64_t fOpen;
    uint32_t fAccess;
    uint32_t fShare;
    uint32_t uDisposition;
    uint32_t fFlags;
    bool fInherit;
};

// Plain write access is 0x120116. Append takes out 0x2, the right to write data, which leaves
// 0x120114; RTFOPEN_NO_CACHE takes out 0x4, the right to append, which leaves 0x120112. Reading
// and writing together are 0x120089 | 0x120116 = 0x12019F.
TEST(FileFlags, CreateFileMapping)
{
    // The share mode is what the denial leaves: 3, less 1 when reading is denied and less 2 when
    // writing is denied. RTFOPEN_DENY_NOT_DELETE adds 4, so 0x50 gives 7 - 1 = 6 and 0x70 gives 7
    // - 3 = 4. Rows that name no sharing get 3, because normalisation puts in RTFOPEN_DENY_NONE.
    const MAPCASE aCases[] = {
        // The worked examples.
        {0x1C000322, 0x120116, 1, 2, 0x80, false},
        {0x1C000781, 0x120089, 3, 3, 0x80, false},
        {0x721, 0x120089, 1, 3, 0x80, false},
        // Read-write, with and without append.
        {RTFOPEN_READWRITE | RTFOPEN_OPEN_CREATE, 0x12019F, 3, 4, 0x80, false},
        {RTFOPEN_READWRITE | RTFOPEN_APPEND | RTFOPEN_OPEN_CREATE, 0x12019D, 3, 4, 0x80, false},
        {RTFOPEN_WRITE | RTFOPEN_APPEND | RTFOPEN_CREATE, 0x120114, 3, 1, 0x80, false},
        // Truncation of an existing file asks for GENERIC_WRITE too.
        {RTFOPEN_WRITE | RTFOPEN_TRUNCATE | RTFOPEN_OPEN, 0x40120116, 3, 5, 0x80, false},
        // Open-or-create with truncation opens always; the open truncates itself.
        {RTFOPEN_WRITE | RTFOPEN_TRUNCATE | RTFOPEN_OPEN_CREATE, 0x120116, 3, 4, 0x80, false},
        // Attribute access alone, and added to data access.
        {RTFOPEN_ACCESS_ATTR_READ | RTFOPEN_OPEN, 0x100080, 3, 3, 0x80, false},
        {RTFOPEN_ACCESS_ATTR_WRITE | RTFOPEN_OPEN, 0x100100, 3, 3, 0x80, false},
        {RTFOPEN_ACCESS_ATTR_READWRITE | RTFOPEN_OPEN, 0x100180, 3, 3, 0x80, false},
        {RTFOPEN_READ | RTFOPEN_ACCESS_ATTR_WRITE | RTFOPEN_OPEN, 0x120189, 3, 3, 0x80, false},
        // Sharing table.
        {RTFOPEN_READ | RTFOPEN_DENY_READ | RTFOPEN_OPEN, 0x120089, 2, 3, 0x80, false},
        {RTFOPEN_READ | RTFOPEN_DENY_READWRITE | RTFOPEN_OPEN, 0x120089, 0, 3, 0x80, false},
        {RTFOPEN_READ | RTFOPEN_DENY_NOT_DELETE | RTFOPEN_OPEN, 0x120089, 7, 3, 0x80, false},
        {RTFOPEN_READ | 0x50 | RTFOPEN_OPEN, 0x120089, 6, 3, 0x80, false},
        {RTFOPEN_READ | 0x60 | RTFOPEN_OPEN, 0x120089, 5, 3, 0x80, false},
        {RTFOPEN_READ | 0x70 | RTFOPEN_OPEN, 0x120089, 4, 3, 0x80, false},
        {RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_OPEN, 0x120089, 3, 3, 0x80, false},
        // Flags and attributes.
        {RTFOPEN_READWRITE | RTFOPEN_TEMPORARY | RTFOPEN_CREATE, 0x12019F, 3, 1, 0x04000100, false},
        {RTFOPEN_WRITE | RTFOPEN_WRITE_THROUGH | RTFOPEN_CREATE, 0x120116, 3, 1, 0x80000080, false},
        {RTFOPEN_READ | RTFOPEN_ASYNC_IO | RTFOPEN_OPEN, 0x120089, 3, 3, 0x40000080, false},
        {RTFOPEN_WRITE | RTFOPEN_NO_CACHE | RTFOPEN_CREATE, 0x120112, 3, 1, 0x20000080, false},
        {RTFOPEN_READ | RTFOPEN_INHERIT | RTFOPEN_OPEN, 0x120089, 3, 3, 0x80, true},
    };
    for (const MAPCASE &Case : aCases)
    {
        uint64_t fOpen = Case.fOpen;
        // The mapping is given a normalised word, so this call has to come first. A refused word
        // ends the test here, since its mapping would mean nothing.
        ASSERT_EQ(rtFileRecalcAndValidateFlags(&fOpen), SUCCESS) << std::hex << Case.fOpen;
        RTFILEWINOPEN Params;
        rtFileWinOpenParams(fOpen, &Params);
        EXPECT_EQ(Params.fDesiredAccess, Case.fAccess) << std::hex << Case.fOpen;
        EXPECT_EQ(Params.fShareMode, Case.fShare) << std::hex << Case.fOpen;
        EXPECT_EQ(Params.uCreationDisposition, Case.uDisposition) << std::hex << Case.fOpen;
        // 0x80 is the normal attribute, and bits such as 0x80000000 for write-through are added to
        // it. A temporary file has 0x100 in place of 0x80, together with 0x04000000 for deletion
        // on close.
        EXPECT_EQ(Params.fFlagsAndAttributes, Case.fFlags) << std::hex << Case.fOpen;
        EXPECT_EQ(Params.fInherit, Case.fInherit) << std::hex << Case.fOpen;
    }
}

// Whether the file existed before decides between two answers for dispositions 2 and 4, which
// succeed either way. The rows for 3 and 5 pass false and still expect opened and truncated,
// because those dispositions cannot succeed without an existing file.
TEST(FileFlags, ActionFromDisposition)
{
    struct
    {
        uint32_t uDisposition;
        bool fExisted;
        RTFILEACTION enmAction;
    } const aCases[] = {
        {1, false, RTFILEACTION_CREATED},  {2, false, RTFILEACTION_CREATED},   {2, true, RTFILEACTION_REPLACED},
        {3, false, RTFILEACTION_OPENED},   {4, false, RTFILEACTION_CREATED},   {4, true, RTFILEACTION_OPENED},
        {5, false, RTFILEACTION_TRUNCATED},
    };
    for (const auto &Case : aCases)
        EXPECT_EQ(rtFileWinOpenAction(Case.uDisposition, Case.fExisted), Case.enmAction)
            << Case.uDisposition << " " << Case.fExisted;
}

// The chunk is half the total, rounded up to a multiple of 256 and capped at cbMax. 514 gives 257
// and so 512; 0x7C02 gives 0x3E01 and so 0x3F00; 0x8002 gives 0x4001, which rounds past the cap
// and becomes 0x4000. A total of 1 halves to 0, which stays 0.
TEST(FileFlags, OutOfMemoryChunks)
{
    struct
    {
        size_t cbTotal;
        size_t cbMax;
        size_t cbChunk;
    } const aCases[] = {
        {100, 0x4000, 256},       {512, 0x4000, 256},       {514, 0x4000, 512},
        {0x8000, 0x4000, 0x4000}, {0x8002, 0x4000, 0x4000}, {0x7F00, 0x4000, 0x4000},
        {0x7C02, 0x4000, 0x3F00}, {0x10000, 0x8000, 0x8000}, {0x100000, 0x8000, 0x8000},
        {1, 0x4000, 0},           {0x12345, 0x8000, 0x8000},
    };
    for (const auto &Case : aCases)
        EXPECT_EQ(rtFileOomChunk(Case.cbTotal, Case.cbMax), Case.cbChunk) << std::hex << Case.cbTotal;
}

// A limit counts as reached when offEnd equals it: on FAT 0xFFFFFFFF still means a full disk, and
// 0x100000000 means the file is too big. File systems without a limit report a full disk even at
// UINT64_MAX.
TEST(FileFlags, DiskFullDecision)
{
    struct
    {
        uint64_t offEnd;
        RTFSTYPE enmType;
        int rc;
    } const aCases[] = {
        // Below 2^31 - 1 the volume is full, whatever the file system.
        {0, RTFSTYPE_FAT, ERR_DISK_FULL},
        {UINT64_C(0x7FFFFFFE), RTFSTYPE_HPFS, ERR_DISK_FULL},
        // HPFS ends at 2 GiB, FAT at 4 GiB, CDFS at 8 TiB.
        {UINT64_C(0x7FFFFFFF), RTFSTYPE_HPFS, ERR_DISK_FULL},
        {UINT64_C(0x80000000), RTFSTYPE_HPFS, ERR_FILE_TOO_BIG},
        {UINT64_C(0xFFFFFFFF), RTFSTYPE_FAT, ERR_DISK_FULL},
        {UINT64_C(0x100000000), RTFSTYPE_FAT, ERR_FILE_TOO_BIG},
        {UINT64_C(0x100000001), RTFSTYPE_FAT, ERR_FILE_TOO_BIG},
        {UINT64_C(0x7FFFFFFFFFF), RTFSTYPE_ISO9660, ERR_DISK_FULL},
        {UINT64_C(0x80000000000), RTFSTYPE_ISO9660, ERR_FILE_TOO_BIG},
        // The others have no limit.
        {UINT64_C(0x100000000), RTFSTYPE_NTFS, ERR_DISK_FULL},
        {UINT64_MAX, RTFSTYPE_EXFAT, ERR_DISK_FULL},
        {UINT64_MAX, RTFSTYPE_UNKNOWN, ERR_DISK_FULL},
    };
    for (const auto &Case : aCases)
        EXPECT_EQ(rtFileDiskFullStatus(Case.offEnd, Case.enmType), Case.rc) << std::hex << Case.offEnd;
    // The file-system type matters from 0x7FFFFFFF on, one below the smallest limit in the table.
    // Under that the answer is the same for any type, so a caller can do without looking it up.
    EXPECT_FALSE(rtFileDiskFullNeedsFsType(UINT64_C(0x7FFFFFFE)));
    EXPECT_TRUE(rtFileDiskFullNeedsFsType(UINT64_C(0x7FFFFFFF)));
}

TEST(FileFlags, FsTypeNames)
{
    struct
    {
        const char16_t *pwszName;
        RTFSTYPE enmType;
    } const aCases[] = {
        {u"NTFS", RTFSTYPE_NTFS},   {u"FAT", RTFSTYPE_FAT},       {u"FAT32", RTFSTYPE_FAT},
        {u"exFAT", RTFSTYPE_EXFAT}, {u"UDF", RTFSTYPE_UDF},       {u"CDFS", RTFSTYPE_ISO9660},
        {u"HPFS", RTFSTYPE_HPFS},   {u"ReFS", RTFSTYPE_REFS},     {u"QovoSharedFolderFS", RTFSTYPE_SHARED_FOLDER},
        // Exact and case-sensitive.
        {u"ntfs", RTFSTYPE_UNKNOWN}, {u"EXFAT", RTFSTYPE_UNKNOWN}, {u"NTFS ", RTFSTYPE_UNKNOWN},
        {u"FAT3", RTFSTYPE_UNKNOWN}, {u"", RTFSTYPE_UNKNOWN},      {u"ext4", RTFSTYPE_UNKNOWN},
    };
    for (const auto &Case : aCases)
    {
        size_t cwc = 0;
        // The length is counted by hand because strlen does not take char16_t, and wcslen expects
        // wchar_t, which is not 16 bits wide on all platforms.
        while (Case.pwszName[cwc])
            cwc++;
        // The length is passed in bytes, two for each UTF-16 unit: "NTFS" goes in as 8.
        EXPECT_EQ(rtFsTypeFromName(Case.pwszName, cwc * 2), Case.enmType);
    }
    // The length decides, not a terminator: a name cut short is another name.
    EXPECT_EQ(rtFsTypeFromName(u"FAT32", 6), RTFSTYPE_FAT);
    // Six bytes are three units, so this name is "NTF", which is no known file system, while the
    // same six bytes of "FAT32" spell "FAT".
    EXPECT_EQ(rtFsTypeFromName(u"NTFS", 6), RTFSTYPE_UNKNOWN);
}

TEST(FileFlags, NtTimeToTimeSpec)
{
    // 1601-01-01 and the Unix epoch.
    EXPECT_EQ(rtTimeSpecFromNtTime(INT64_C(116444736000000000)).i64NanosecondsRelativeToUnixEpoch, 0);
    // NT time counts units of 100 nanoseconds, so one unit past the Unix epoch is 100.
    EXPECT_EQ(rtTimeSpecFromNtTime(INT64_C(116444736000000001)).i64NanosecondsRelativeToUnixEpoch, 100);
    // 1601 lies 11644473600 seconds before the Unix epoch. In nanoseconds that is below the
    // int64_t minimum, so the expected value is the difference modulo 2^64, which comes out
    // positive.
    EXPECT_EQ(rtTimeSpecFromNtTime(0).i64NanosecondsRelativeToUnixEpoch, (int64_t)UINT64_C(0x5E6684F4B3960000));
    // 2000-01-01 00:00 UTC.
    EXPECT_EQ(rtTimeSpecFromNtTime(INT64_C(125911584000000000)).i64NanosecondsRelativeToUnixEpoch,
              INT64_C(946684800000000000));
}
} // namespace
