// The file layer on Windows, for real: open flags and actions, the sharing
// rules that the installer's tamper check rests on, full-transfer I/O,
// positioning, object information with the file ID, delete, rename, validity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pryx/err.h>
#include <pryx/file.h>

#include "tst-fileutil.h"

using tstfile::ScratchTest;

namespace
{
// The installer's three opens.
constexpr uint64_t kInstWrite = 0x1C000322;
// The bridging open: it is granted while the kInstWrite handle is still open, and it is held until
// kInstReopen2 has succeeded.
constexpr uint64_t kInstReopen1 = 0x1C000781;
// The final, strict open: it is refused as long as the write handle exists, and once granted it
// keeps others from writing, renaming or deleting the file.
constexpr uint64_t kInstReopen2 = 0x721;

// Fixture for the file tests, which work on paths below the scratch directory m_strDir. Its two
// helpers look from opposite sides: TryOpen goes through the runtime, while SizeOf asks Windows
// directly, so a size that the runtime reports wrongly cannot confirm itself.
class FileTest : public ScratchTest
{
protected:
    // Opens and closes at once; the status of the open.
    int TryOpen(const std::string &strPath, uint64_t fOpen)
    {
        RTFILE hFile = NIL_RTFILE;
        int const rc = RTFileOpen(&hFile, strPath.c_str(), fOpen);
        if (RT_SUCCESS(rc))
        {
            // The handle has to go at once: a leaked one would turn later deletes and opens of the
            // same file into sharing violations.
            EXPECT_EQ(RTFileClose(hFile), SUCCESS);
        }
        else
        {
            // A failed open leaves NIL_RTFILE, which RTFileClose accepts, so callers may close
            // without looking at the status.
            EXPECT_EQ(hFile, NIL_RTFILE);
        }
        return rc;
    }

    // Asks by name, without a handle from the caller, so it also works while a test holds the file
    // open. The result is UINT64_MAX when the query fails, and ActionsTable uses that same value
    // for a missing file.
    uint64_t SizeOf(const std::string &strPath)
    {
        WIN32_FILE_ATTRIBUTE_DATA Data;
        if (!GetFileAttributesExW(tstfile::LongForm(strPath).c_str(), GetFileExInfoStandard, &Data))
            return UINT64_MAX;
        // The cast comes before the shift because shifting a 32-bit DWORD by 32 bits is undefined.
        // A high part of 1 and a low part of 5 give 0x100000005.
        return ((uint64_t)Data.nFileSizeHigh << 32) | Data.nFileSizeLow;
    }
};

TEST_F(FileTest, InvalidFlagWordsAreRefused)
{
    std::string const strPath = Path("flags.bin");
    // Each word breaks a rule for the flags. Many carry RTFOPEN_OPEN_CREATE on purpose: if such a
    // word got as far as Windows, the file would appear and the existence check in the loop would
    // notice.
    const uint64_t afInvalid[] = {
        RTFOPEN_OPEN_CREATE,                                             // no access
        RTFOPEN_READ | RTFOPEN_TRUNCATE | RTFOPEN_OPEN_CREATE,           // truncate without write
        RTFOPEN_READ | RTFOPEN_OPEN_CREATE | 0x8,                        // reserved bits
        RTFOPEN_READ | RTFOPEN_OPEN_CREATE | 0x4000,
        RTFOPEN_READ | RTFOPEN_OPEN_CREATE | 0x80000000,
        RTFOPEN_READ | 0x400,                                            // invalid actions
        RTFOPEN_READ | 0x500,
        RTFOPEN_READ | 0x600,
        RTFOPEN_READ | RTFOPEN_OPEN_CREATE | 0x90,                       // invalid sharing
        RTFOPEN_READ | RTFOPEN_OPEN_CREATE | RTFOPEN_DENY_NONE | RTFOPEN_DENY_NOT_DELETE,
        RTFOPEN_WRITE | RTFOPEN_OPEN | RTFOPEN_NOT_CONTENT_INDEXED,      // explicit open with indexing flag
    };
    for (uint64_t fOpen : afInvalid)
    {
        // Both outputs start with values that differ from the expected ones, so the checks prove
        // that a refused call resets them and does not merely leave them alone.
        RTFILEACTION enmAction = RTFILEACTION_CREATED;
        RTFILE hFile = (RTFILE)(uintptr_t)0x1234;
        EXPECT_EQ(RTFileOpenEx(strPath.c_str(), fOpen, &hFile, &enmAction), ERR_INVALID_PARAMETER) << std::hex << fOpen;
        EXPECT_EQ(hFile, NIL_RTFILE);
        EXPECT_EQ(enmAction, RTFILEACTION_INVALID);
        // No file may be left behind: the flags have to be checked before the file system is
        // touched.
        EXPECT_FALSE(tstfile::PathExists(strPath)) << std::hex << fOpen;
    }

    RTFILE hFile = (RTFILE)(uintptr_t)0x1234;
    // A null path is ERR_INVALID_PARAMETER here, whereas RTFileDelete and RTFileRename answer null
    // with ERR_INVALID_POINTER.
    EXPECT_EQ(RTFileOpen(&hFile, nullptr, RTFOPEN_READ), ERR_INVALID_PARAMETER);
    EXPECT_EQ(hFile, NIL_RTFILE);
    EXPECT_EQ(RTFileOpen(nullptr, strPath.c_str(), RTFOPEN_READ), ERR_INVALID_PARAMETER);
}

TEST_F(FileTest, ActionsTable)
{
    // One row is one open: the state of the file before, the flags, and the status, action and
    // size that must follow. For example, 5 bytes opened with RTFOPEN_CREATE_REPLACE give
    // RTFILEACTION_REPLACED and a size of 0, while RTFOPEN_OPEN_CREATE alone keeps the 5 bytes.
    struct
    {
        uint64_t cbBefore; // UINT64_MAX: the file does not exist
        uint64_t fOpen;
        int rc;
        // Checked on failure too: ERR_ALREADY_EXISTS comes with RTFILEACTION_ALREADY_EXISTS, but a
        // file that was not found leaves RTFILEACTION_INVALID.
        RTFILEACTION enmAction;
        uint64_t cbAfter; // UINT64_MAX: the file does not exist afterwards
    } const aCases[] = {
        {UINT64_MAX, RTFOPEN_WRITE | RTFOPEN_CREATE, SUCCESS, RTFILEACTION_CREATED, 0},
        {5, RTFOPEN_WRITE | RTFOPEN_CREATE, ERR_ALREADY_EXISTS, RTFILEACTION_ALREADY_EXISTS, 5},
        {UINT64_MAX, RTFOPEN_WRITE | RTFOPEN_CREATE_REPLACE, SUCCESS, RTFILEACTION_CREATED, 0},
        {5, RTFOPEN_WRITE | RTFOPEN_CREATE_REPLACE, SUCCESS, RTFILEACTION_REPLACED, 0},
        {UINT64_MAX, RTFOPEN_WRITE | RTFOPEN_OPEN_CREATE, SUCCESS, RTFILEACTION_CREATED, 0},
        {5, RTFOPEN_WRITE | RTFOPEN_OPEN_CREATE, SUCCESS, RTFILEACTION_OPENED, 5},
        {5, RTFOPEN_WRITE | RTFOPEN_OPEN_CREATE | RTFOPEN_TRUNCATE, SUCCESS, RTFILEACTION_TRUNCATED, 0},
        {UINT64_MAX, RTFOPEN_WRITE | RTFOPEN_OPEN_CREATE | RTFOPEN_TRUNCATE, SUCCESS, RTFILEACTION_CREATED, 0},
        {5, RTFOPEN_READ | RTFOPEN_OPEN, SUCCESS, RTFILEACTION_OPENED, 5},
        {5, RTFOPEN_WRITE | RTFOPEN_OPEN | RTFOPEN_TRUNCATE, SUCCESS, RTFILEACTION_TRUNCATED, 0},
        {UINT64_MAX, RTFOPEN_READ | RTFOPEN_OPEN, ERR_FILE_NOT_FOUND, RTFILEACTION_INVALID, UINT64_MAX},
        {UINT64_MAX, RTFOPEN_WRITE | RTFOPEN_OPEN | RTFOPEN_TRUNCATE, ERR_FILE_NOT_FOUND, RTFILEACTION_INVALID,
         UINT64_MAX},
        // Action 0 means open an existing file.
        {UINT64_MAX, RTFOPEN_READ, ERR_FILE_NOT_FOUND, RTFILEACTION_INVALID, UINT64_MAX},
        {5, RTFOPEN_READ, SUCCESS, RTFILEACTION_OPENED, 5},
    };
    unsigned i = 0;
    for (const auto &Case : aCases)
    {
        // A file of its own for each row keeps the rows independent. The index is raised here
        // already, so a failure message that prints 1 belongs to the first row and the file
        // action0.
        std::string const strPath = Path("action" + std::to_string(i++));
        if (Case.cbBefore != UINT64_MAX)
            tstfile::MakeFile(strPath, (size_t)Case.cbBefore);
        RTFILE hFile = NIL_RTFILE;
        RTFILEACTION enmAction = RTFILEACTION_INVALID;
        EXPECT_EQ(RTFileOpenEx(strPath.c_str(), Case.fOpen, &hFile, &enmAction), Case.rc) << i;
        EXPECT_EQ(enmAction, Case.enmAction) << i;
        // Runs for the failed rows as well: hFile is then NIL_RTFILE, and closing that succeeds.
        EXPECT_EQ(RTFileClose(hFile), SUCCESS);
        // For a file that must not exist, both sides are UINT64_MAX. This proves that a failed
        // open did not create one.
        EXPECT_EQ(SizeOf(strPath), Case.cbAfter) << i;
    }

    // The short form behaves like the long one.
    RTFILE hFile = NIL_RTFILE;
    // A missing directory on the way is told apart from a missing file in an existing directory,
    // which gives ERR_FILE_NOT_FOUND in the table.
    EXPECT_EQ(RTFileOpen(&hFile, Path("missing\\x").c_str(), RTFOPEN_READ), ERR_PATH_NOT_FOUND);
    EXPECT_EQ(hFile, NIL_RTFILE);
}

TEST_F(FileTest, NotContentIndexedOnlyForNewFiles)
{
    // Wine accepts the attribute and forgets it; there only the opens count.
    bool const fKept = tstfile::FsKeepsNotContentIndexed(m_strDir);
    std::string const strNew = Path("new.bin");
    EXPECT_EQ(TryOpen(strNew, RTFOPEN_WRITE | RTFOPEN_CREATE | RTFOPEN_NOT_CONTENT_INDEXED), SUCCESS);
    // Compared with fKept rather than with true, so that the test also holds on a file system that
    // drops the attribute.
    EXPECT_EQ((tstfile::Attributes(strNew) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) != 0, fKept);

    std::string const strReplaced = Path("replaced.bin");
    tstfile::MakeFile(strReplaced, 3);
    // A replaced file counts as new, so the flag takes effect although the name existed before.
    EXPECT_EQ(TryOpen(strReplaced, RTFOPEN_WRITE | RTFOPEN_CREATE_REPLACE | RTFOPEN_NOT_CONTENT_INDEXED), SUCCESS);
    EXPECT_EQ((tstfile::Attributes(strReplaced) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) != 0, fKept);

    // With action 0 the existing file is opened and keeps its attributes.
    std::string const strOld = Path("old.bin");
    tstfile::MakeFile(strOld, 3);
    // The flag is accepted with action 0, while InvalidFlagWordsAreRefused shows that an explicit
    // RTFOPEN_OPEN with it is refused.
    EXPECT_EQ(TryOpen(strOld, RTFOPEN_READ | RTFOPEN_NOT_CONTENT_INDEXED), SUCCESS);
    EXPECT_FALSE(tstfile::Attributes(strOld) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    // RTFOPEN_OPEN_CREATE could have created a file, so the flag is valid here; as the file
    // exists, it is only opened and the flag has no effect.
    EXPECT_EQ(TryOpen(strOld, RTFOPEN_WRITE | RTFOPEN_OPEN_CREATE | RTFOPEN_NOT_CONTENT_INDEXED), SUCCESS);
    EXPECT_FALSE(tstfile::Attributes(strOld) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

TEST_F(FileTest, SharingMatrix)
{
    // A first handle with read-write access and each sharing value; what a
    // second opener may do while it is open.
    struct
    {
        // Sharing of the first handle. The read and write flags take rights away, but
        // RTFOPEN_DENY_NOT_DELETE grants one: without it deletion is refused, even with
        // RTFOPEN_DENY_NONE. A value of 0 behaves like RTFOPEN_DENY_NONE.
        uint64_t fDeny;
        bool fReadOk;
        bool fWriteOk;
        bool fDeleteOk;
    } const aCases[] = {
        {0, true, true, false},
        {RTFOPEN_DENY_NONE, true, true, false},
        {RTFOPEN_DENY_READ, false, true, false},
        {RTFOPEN_DENY_WRITE, true, false, false},
        {RTFOPEN_DENY_READWRITE, false, false, false},
        {RTFOPEN_DENY_NOT_DELETE, true, true, true},
        {RTFOPEN_DENY_READ | RTFOPEN_DENY_NOT_DELETE, false, true, true},
        {RTFOPEN_DENY_WRITE | RTFOPEN_DENY_NOT_DELETE, true, false, true},
        {RTFOPEN_DENY_READWRITE | RTFOPEN_DENY_NOT_DELETE, false, false, true},
    };
    unsigned i = 0;
    for (const auto &Case : aCases)
    {
        // Each case needs a fresh name, because RTFOPEN_CREATE fails on an existing file and the
        // refused deletes are checked by the file still being there.
        std::string const strPath = Path("share" + std::to_string(i++));
        RTFILE hFirst = NIL_RTFILE;
        ASSERT_EQ(RTFileOpen(&hFirst, strPath.c_str(), RTFOPEN_READWRITE | RTFOPEN_CREATE | Case.fDeny), SUCCESS);
        // Windows checks sharing in both directions: the second open must also tolerate the
        // read-write access of the first handle. With RTFOPEN_DENY_NONE it does, so the sharing of
        // the first handle alone decides the result.
        EXPECT_EQ(TryOpen(strPath, RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_OPEN),
                  Case.fReadOk ? SUCCESS : ERR_SHARING_VIOLATION)
            << std::hex << Case.fDeny;
        EXPECT_EQ(TryOpen(strPath, RTFOPEN_WRITE | RTFOPEN_DENY_NONE | RTFOPEN_OPEN),
                  Case.fWriteOk ? SUCCESS : ERR_SHARING_VIOLATION)
            << std::hex << Case.fDeny;
        // Has to come after the two opens, since a successful delete takes the file away from
        // them.
        EXPECT_EQ(RTFileDelete(strPath.c_str()), Case.fDeleteOk ? SUCCESS : ERR_SHARING_VIOLATION)
            << std::hex << Case.fDeny;
        EXPECT_EQ(RTFileClose(hFirst), SUCCESS);
        // Checked only after the close: Windows may keep the name of a deleted file until its last
        // handle is gone.
        EXPECT_EQ(tstfile::PathExists(strPath), !Case.fDeleteOk) << std::hex << Case.fDeny;
    }
}

// Walks the handles through the hand-over: write, open the bridging reader, close the writer, open
// the strict reader, close the bridge. From the first open to the last close at least one handle
// stays open, so there is no gap in which the file is held by nobody. Changing the order breaks
// either the opens or that overlap.
TEST_F(FileTest, ExtractionHandleSequence)
{
    std::string const strPath = Path("package.msi");
    std::vector<uint8_t> abData(300000);
    // i * 7 alone repeats every 256 bytes; the added i >> 9 changes the pattern every 512 bytes,
    // so swapped blocks are noticed. Byte 0 is 0, while byte 512 is 3584 + 1, cut to 8 bits: 1.
    for (size_t i = 0; i < abData.size(); i++)
        abData[i] = (uint8_t)(i * 7 + (i >> 9));

    RTFILE hWrite = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hWrite, strPath.c_str(), kInstWrite), SUCCESS);
    // Writing: others may read but not write.
    EXPECT_EQ(TryOpen(strPath, RTFOPEN_WRITE | RTFOPEN_DENY_NONE | RTFOPEN_OPEN), ERR_SHARING_VIOLATION);
    ASSERT_EQ(RTFileWrite(hWrite, abData.data(), abData.size(), nullptr), SUCCESS);
    RTOBJINFO Info1;
    // Taken while the writer is still open: this file ID is the reference for the one read through
    // the strict handle later.
    ASSERT_EQ(RTFileQueryInfo(hWrite, &Info1, RTOBJADD_UNIX), SUCCESS);

    // A deny-none reader is admitted by the deny-write writer; a deny-write
    // reader is not, because the writer has write access.
    RTFILE hReopen1 = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hReopen1, strPath.c_str(), kInstReopen1), SUCCESS);
    EXPECT_EQ(TryOpen(strPath, kInstReopen2), ERR_SHARING_VIOLATION);
    ASSERT_EQ(RTFileClose(hWrite), SUCCESS);

    RTFILE hReopen2 = NIL_RTFILE;
    // Granted now, since the handle with write access is gone and hReopen1 only reads. Closing
    // hReopen1 before this line would leave the file without a handle for a moment.
    ASSERT_EQ(RTFileOpen(&hReopen2, strPath.c_str(), kInstReopen2), SUCCESS);
    ASSERT_EQ(RTFileClose(hReopen1), SUCCESS);

    RTOBJINFO Info2;
    ASSERT_EQ(RTFileQueryInfo(hReopen2, &Info2, RTOBJADD_UNIX), SUCCESS);
    EXPECT_EQ(Info2.cbSize, (int64_t)abData.size());
    // The same ID on the same volume means the very file that was written, not another one under
    // the same name. The check against 0 rules out that two unfilled fields merely agree.
    EXPECT_EQ(Info2.u.Unix.idNode, Info1.u.Unix.idNode);
    EXPECT_NE(Info2.u.Unix.idNode, 0u);
    EXPECT_EQ(Info2.u.Unix.idVolume, Info1.u.Unix.idVolume);

    // Pinned: nobody may write, rename or delete it; reading is fine.
    EXPECT_EQ(TryOpen(strPath, RTFOPEN_WRITE | RTFOPEN_DENY_NONE | RTFOPEN_OPEN), ERR_SHARING_VIOLATION);
    EXPECT_EQ(TryOpen(strPath, RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_OPEN), SUCCESS);
    EXPECT_EQ(RTFileDelete(strPath.c_str()), ERR_SHARING_VIOLATION);
    // The destination does not exist, so the refusal can only come from the handle that holds the
    // source.
    EXPECT_EQ(RTFileRename(strPath.c_str(), Path("moved.msi").c_str(), 0), ERR_SHARING_VIOLATION);

    std::vector<uint8_t> abBack(65536);
    size_t off = 0;
    while (off < abData.size())
    {
        // 300000 bytes are four reads of 65536 and one of 37856. The last request has to be cut to
        // size: without a count pointer, a read that runs past the end is ERR_EOF.
        size_t const cb = std::min(abBack.size(), abData.size() - off);
        ASSERT_EQ(RTFileRead(hReopen2, abBack.data(), cb, nullptr), SUCCESS) << off;
        ASSERT_EQ(memcmp(abBack.data(), &abData[off], cb), 0) << off;
        off += cb;
    }
    EXPECT_EQ(RTFileClose(hReopen2), SUCCESS);
    // The same call that was refused above succeeds once the last handle is closed, so it was the
    // handle that protected the file.
    EXPECT_EQ(RTFileDelete(strPath.c_str()), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strPath));
}

TEST_F(FileTest, FileIdentity)
{
    std::string const strA = Path("a.bin");
    std::string const strB = Path("b.bin");
    // Both files get the same size, so that only the ID tells them apart.
    tstfile::MakeFile(strA, 10);
    tstfile::MakeFile(strB, 10);
    RTFILE hA1 = NIL_RTFILE, hA2 = NIL_RTFILE, hB = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hA1, strA.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    ASSERT_EQ(RTFileOpen(&hA2, strA.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    ASSERT_EQ(RTFileOpen(&hB, strB.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    RTOBJINFO InfoA1, InfoA2, InfoB;
    ASSERT_EQ(RTFileQueryInfo(hA1, &InfoA1, RTOBJADD_UNIX), SUCCESS);
    ASSERT_EQ(RTFileQueryInfo(hA2, &InfoA2, RTOBJADD_UNIX), SUCCESS);
    ASSERT_EQ(RTFileQueryInfo(hB, &InfoB, RTOBJADD_UNIX), SUCCESS);
    EXPECT_EQ(InfoA1.u.Unix.idNode, InfoA2.u.Unix.idNode);
    EXPECT_NE(InfoA1.u.Unix.idNode, InfoB.u.Unix.idNode);
    EXPECT_EQ(InfoA1.enmAddAttr, RTOBJADD_UNIX);
    // The owner IDs come back as NIL values, and the flags, generation and device number as 0; the
    // link count, ID and volume carry real data.
    EXPECT_EQ(InfoA1.u.Unix.uid, NIL_RTUID);
    EXPECT_EQ(InfoA1.u.Unix.gid, NIL_RTGID);
    EXPECT_GE(InfoA1.u.Unix.cLinks, 1u);
    EXPECT_EQ(InfoA1.u.Unix.fFlags, 0u);
    EXPECT_EQ(InfoA1.u.Unix.idGeneration, 0u);
    EXPECT_EQ(InfoA1.u.Unix.idDevice, 0u);

    DWORD dwSerial = 0;
    std::wstring const wstrRoot = tstfile::Utf16(m_strDir.substr(0, 3));
    ASSERT_TRUE(GetVolumeInformationW(wstrRoot.c_str(), nullptr, 0, &dwSerial, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(InfoA1.u.Unix.idVolume, dwSerial);

    // Replacing the file behind the name gives another file ID.
    EXPECT_EQ(RTFileClose(hA1), SUCCESS);
    // All handles have to be closed before the delete and the rename: RTFOPEN_DENY_NONE does not
    // share deletion, so an open one would give ERR_SHARING_VIOLATION.
    EXPECT_EQ(RTFileClose(hA2), SUCCESS);
    EXPECT_EQ(RTFileClose(hB), SUCCESS);
    ASSERT_EQ(RTFileDelete(strA.c_str()), SUCCESS);
    ASSERT_EQ(RTFileRename(strB.c_str(), strA.c_str(), 0), SUCCESS);
    ASSERT_EQ(RTFileOpen(&hA1, strA.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    // The new record goes to InfoA2, because InfoA1 still holds the ID of the deleted file for the
    // comparison below.
    ASSERT_EQ(RTFileQueryInfo(hA1, &InfoA2, RTOBJADD_UNIX), SUCCESS);
    // The ID moves with the file and not with the name: a.bin now reports what b.bin reported. It
    // must differ from the old one, since both files existed when their IDs were read.
    EXPECT_EQ(InfoA2.u.Unix.idNode, InfoB.u.Unix.idNode);
    EXPECT_NE(InfoA2.u.Unix.idNode, InfoA1.u.Unix.idNode);
    EXPECT_EQ(RTFileClose(hA1), SUCCESS);
}

TEST_F(FileTest, HardLinksAreCounted)
{
    std::string const strA = Path("linked.bin");
    tstfile::MakeFile(strA, 1);
    // The new name comes first and the existing file second. Not every file system has hard links,
    // so a failure skips the test.
    if (!CreateHardLinkW(tstfile::LongForm(Path("link2.bin")).c_str(), tstfile::LongForm(strA).c_str(), nullptr))
        GTEST_SKIP() << "no hard links here: " << GetLastError();
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strA.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    RTOBJINFO Info;
    ASSERT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_UNIX), SUCCESS);
    EXPECT_EQ(Info.u.Unix.cLinks, 2u);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
}

TEST_F(FileTest, FullTransferOfSeveralMiB)
{
    std::string const strPath = Path("big.bin");
    // 12583035 bytes: the odd 123 at the end make sure that the size is no multiple of a round
    // block size, so the last part of a transfer done in pieces is a short one.
    size_t const cb = 12 * 1024 * 1024 + 123;
    std::vector<uint8_t> abData(cb);
    uint32_t u = 0x12345678;
    for (size_t i = 0; i < cb; i++)
    {
        // A linear congruential generator that wraps at 32 bits. The start value is fixed, so each
        // run has the same data; the byte is taken from bits 16 to 23 because the low bits of such
        // a generator repeat after short periods.
        u = u * 1103515245 + 12345;
        abData[i] = (uint8_t)(u >> 16);
    }

    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READWRITE | RTFOPEN_CREATE | RTFOPEN_DENY_WRITE), SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, abData.data(), cb, nullptr), SUCCESS);
    uint64_t cbSize = 0;
    EXPECT_EQ(RTFileQuerySize(hFile, &cbSize), SUCCESS);
    EXPECT_EQ(cbSize, (uint64_t)cb);
    EXPECT_EQ(RTFileTell(hFile), (uint64_t)cb);

    // Reading and writing share one position, which is at the end after the write; without the
    // seek the read would find no data.
    ASSERT_EQ(RTFileSeek(hFile, 0, RTFILE_SEEK_BEGIN, nullptr), SUCCESS);
    std::vector<uint8_t> abBack(cb, 0);
    ASSERT_EQ(RTFileRead(hFile, abBack.data(), cb, nullptr), SUCCESS);
    EXPECT_TRUE(abBack == abData);

    // At the end: without a count it is an error, with one an empty read.
    uint8_t b = 0;
    EXPECT_EQ(RTFileRead(hFile, &b, 1, nullptr), ERR_EOF);
    // Starts at 99 so that the 0 below must have been written by the call.
    size_t cbRead = 99;
    EXPECT_EQ(RTFileRead(hFile, &b, 1, &cbRead), SUCCESS);
    EXPECT_EQ(cbRead, 0u);

    // A read that runs into the end: short with a count, ERR_EOF without.
    ASSERT_EQ(RTFileSeek(hFile, -10, RTFILE_SEEK_END, nullptr), SUCCESS);
    uint8_t ab[64];
    // Only 10 of the 64 requested bytes are left, so the count is what tells the caller that the
    // read was short.
    EXPECT_EQ(RTFileRead(hFile, ab, sizeof(ab), &cbRead), SUCCESS);
    EXPECT_EQ(cbRead, 10u);
    EXPECT_EQ(memcmp(ab, &abData[cb - 10], 10), 0);
    ASSERT_EQ(RTFileSeek(hFile, -10, RTFILE_SEEK_END, nullptr), SUCCESS);
    EXPECT_EQ(RTFileRead(hFile, ab, sizeof(ab), nullptr), ERR_EOF);
    // The failed read has still consumed the ten bytes: the position is at the end and not back at
    // cb - 10.
    EXPECT_EQ(RTFileTell(hFile), (uint64_t)cb);

    size_t cbWritten = 0;
    // Lands at the end, where the failed read left the position, so the file grows by 1000 bytes
    // to 12584035.
    EXPECT_EQ(RTFileWrite(hFile, abData.data(), 1000, &cbWritten), SUCCESS);
    EXPECT_EQ(cbWritten, 1000u);
    EXPECT_EQ(RTFileFlush(hFile), SUCCESS);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_EQ(SizeOf(strPath), (uint64_t)cb + 1000);
}

TEST_F(FileTest, ZeroByteTransfersTouchNothing)
{
    std::string const strPath = Path("zero.bin");
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READWRITE | RTFOPEN_CREATE), SUCCESS);
    size_t cb = 42;
    // With a length of zero a null buffer is valid, with and without a count pointer.
    EXPECT_EQ(RTFileWrite(hFile, nullptr, 0, nullptr), SUCCESS);
    EXPECT_EQ(RTFileWrite(hFile, nullptr, 0, &cb), SUCCESS);
    EXPECT_EQ(cb, 0u);
    cb = 42;
    EXPECT_EQ(RTFileRead(hFile, nullptr, 0, &cb), SUCCESS);
    EXPECT_EQ(cb, 0u);
    // The file is empty, so a read of one byte without a count would be ERR_EOF; a read of zero
    // bytes succeeds even at the end.
    EXPECT_EQ(RTFileRead(hFile, nullptr, 0, nullptr), SUCCESS);
    EXPECT_EQ(RTFileTell(hFile), 0u);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_EQ(SizeOf(strPath), 0u);
}

TEST_F(FileTest, AppendWritesAtTheEnd)
{
    std::string const strPath = Path("log.txt");
    tstfile::MakeFile(strPath, 4);
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_WRITE | RTFOPEN_APPEND | RTFOPEN_OPEN), SUCCESS);
    // An ordinary write after this seek would overwrite the first three of the four bytes and
    // leave the size at 4. With RTFOPEN_APPEND the position does not matter, and the size becomes
    // 4 + 3 = 7.
    ASSERT_EQ(RTFileSeek(hFile, 0, RTFILE_SEEK_BEGIN, nullptr), SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, "abc", 3, nullptr), SUCCESS);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_EQ(SizeOf(strPath), 7u);
}

TEST_F(FileTest, SeekTable)
{
    std::string const strPath = Path("seek.bin");
    tstfile::MakeFile(strPath, 100);
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READWRITE | RTFOPEN_OPEN), SUCCESS);
    // The rows share one handle and run in order, because RTFILE_SEEK_CURRENT builds on the row
    // before: 10 + 5 = 15, and 0xFFFFFFFE + 1 = 0xFFFFFFFF. From the end of the 100 bytes, -20
    // gives 80.
    struct
    {
        int64_t off;
        unsigned uMethod;
        int rc;
        uint64_t offNew;
    } const aCases[] = {
        {10, RTFILE_SEEK_BEGIN, SUCCESS, 10},
        {5, RTFILE_SEEK_CURRENT, SUCCESS, 15},
        {-20, RTFILE_SEEK_END, SUCCESS, 80},
        {0, RTFILE_SEEK_END, SUCCESS, 100},
        {INT64_C(0x123456789), RTFILE_SEEK_BEGIN, SUCCESS, UINT64_C(0x123456789)},
        // All ones in the low part: a valid position, from either side.
        {INT64_C(0xFFFFFFFF), RTFILE_SEEK_BEGIN, SUCCESS, UINT64_C(0xFFFFFFFF)},
        {INT64_C(0xFFFFFFFE), RTFILE_SEEK_BEGIN, SUCCESS, UINT64_C(0xFFFFFFFE)},
        {1, RTFILE_SEEK_CURRENT, SUCCESS, UINT64_C(0xFFFFFFFF)},
        {INT64_C(0x1FFFFFFFF), RTFILE_SEEK_BEGIN, SUCCESS, UINT64_C(0x1FFFFFFFF)},
        {3, RTFILE_SEEK_END + 1, ERR_INVALID_PARAMETER, 0},
    };
    for (const auto &Case : aCases)
    {
        // A value that no row expects, so the call must set it; for the refused method it has to
        // become 0.
        uint64_t offNew = 12345;
        // The rows around 0xFFFFFFFF matter because the Windows call SetFilePointer returns this
        // low part both for a valid position and for an error, and only the last error tells them
        // apart.
        EXPECT_EQ(RTFileSeek(hFile, Case.off, Case.uMethod, &offNew), Case.rc) << std::hex << Case.off;
        EXPECT_EQ(offNew, Case.offNew) << std::hex << Case.off;
        if (Case.rc == SUCCESS)
        {
            EXPECT_EQ(RTFileTell(hFile), Case.offNew);
        }
    }
    // Before the start of the file.
    ASSERT_EQ(RTFileSeek(hFile, 0, RTFILE_SEEK_BEGIN, nullptr), SUCCESS);
    EXPECT_TRUE(RT_FAILURE(RTFileSeek(hFile, -1, RTFILE_SEEK_CURRENT, nullptr)));
    // The refused seek must leave the position where it was.
    EXPECT_EQ(RTFileTell(hFile), 0u);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    // Seeking far past the end, up to 0x1FFFFFFFF, does not make the file grow; only a write
    // would.
    EXPECT_EQ(SizeOf(strPath), 100u);
}

TEST_F(FileTest, QueryInfoRecord)
{
    std::string const strPath = Path("info.txt");
    tstfile::MakeFile(strPath, 4321);
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);

    RTOBJINFO Info;
    EXPECT_EQ(RTFileQueryInfo(NIL_RTFILE, &Info, RTOBJADD_NOTHING), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTFileQueryInfo(hFile, nullptr, RTOBJADD_NOTHING), ERR_INVALID_PARAMETER);
    // Asking for nothing extra has its own value, RTOBJADD_NOTHING; 0 does not stand for it.
    EXPECT_EQ(RTFileQueryInfo(hFile, &Info, (RTOBJADD)0), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTFileQueryInfo(hFile, &Info, (RTOBJADD)6), ERR_INVALID_PARAMETER);

    ASSERT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_NOTHING), SUCCESS);
    EXPECT_EQ(Info.cbSize, 4321);
    EXPECT_GE(Info.cbAllocated, 0);
    EXPECT_EQ(Info.fMode & RTFS_TYPE_MASK, RTFS_TYPE_FILE);
    EXPECT_EQ(Info.fMode & RTFS_UNIX_ALL_PERMS, 0666u);
    // fMode carries the Windows attributes above the Unix mode bits. Shifting by RTFS_DOS_SHIFT
    // brings them back to their Windows positions, and the mask limits the comparison to the low
    // 15 bits.
    EXPECT_EQ(Info.fMode >> RTFS_DOS_SHIFT, GetFileAttributesW(tstfile::LongForm(strPath).c_str()) & 0x7FFF);
    EXPECT_EQ(Info.enmAddAttr, RTOBJADD_NOTHING);
    // Time stamps: written just now (after 2020, in nanoseconds since 1970).
    int64_t const nsYear2020 = INT64_C(1577836800) * 1000000000;
    // The limit also catches wrong units: a raw FILETIME of today is about 1.3e17, well below the
    // 1.58e18 nanoseconds of 2020.
    EXPECT_GT(Info.ModificationTime.i64NanosecondsRelativeToUnixEpoch, nsYear2020);
    EXPECT_GT(Info.BirthTime.i64NanosecondsRelativeToUnixEpoch, nsYear2020);
    EXPECT_GT(Info.AccessTime.i64NanosecondsRelativeToUnixEpoch, nsYear2020);
    EXPECT_GT(Info.ChangeTime.i64NanosecondsRelativeToUnixEpoch, nsYear2020);
    FILETIME ftWrite;
    ASSERT_TRUE(GetFileTime((HANDLE)hFile, nullptr, nullptr, &ftWrite));
    int64_t const iNt = (int64_t)(((uint64_t)ftWrite.dwHighDateTime << 32) | ftWrite.dwLowDateTime);
    // A FILETIME counts steps of 100 ns from 1601, and the constant is the distance from there to
    // 1970. For the start of 2020, 132223104000000000 - 116444736000000000 = 15778368000000000,
    // times 100 gives 1577836800000000000 ns.
    EXPECT_EQ(Info.ModificationTime.i64NanosecondsRelativeToUnixEpoch, (iNt - INT64_C(116444736000000000)) * 100);

    ASSERT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_OWNER), SUCCESS);
    // Owner and group are not looked up: the query succeeds but reports NIL IDs.
    EXPECT_EQ(Info.u.UnixOwner.uid, NIL_RTUID);
    EXPECT_STREQ(Info.u.UnixOwner.szName, "");
    ASSERT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_GROUP), SUCCESS);
    EXPECT_EQ(Info.u.UnixGroup.gid, NIL_RTGID);
    EXPECT_STREQ(Info.u.UnixGroup.szName, "");
    // A value other than 0, so the check proves that the call fills in the field.
    Info.u.EASize.cb = 77;
    ASSERT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_EASIZE), SUCCESS);
    EXPECT_EQ(Info.u.EASize.cb, 0u);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);

    // A read-only file has no write bits.
    ASSERT_TRUE(SetFileAttributesW(tstfile::LongForm(strPath).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    ASSERT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_NOTHING), SUCCESS);
    // 0444 is the usual 0666 without the write bits 0222. The read-only attribute itself stays
    // visible in the DOS part of fMode.
    EXPECT_EQ(Info.fMode & (RTFS_TYPE_MASK | RTFS_UNIX_ALL_PERMS), RTFS_TYPE_FILE | 0444);
    EXPECT_TRUE(Info.fMode & RTFS_DOS_READONLY);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
}

TEST_F(FileTest, QueryInfoOfBadHandle)
{
    std::string const strPath = Path("closed.bin");
    tstfile::MakeFile(strPath, 1);
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READ), SUCCESS);
    ASSERT_EQ(RTFileClose(hFile), SUCCESS);
    RTOBJINFO Info;
    // hFile still holds the number of the closed handle. No other handle may be opened between the
    // close and these checks, since Windows can give the same number out again and the calls would
    // then succeed.
    EXPECT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_UNIX), ERR_INVALID_HANDLE);
    EXPECT_FALSE(RTFileIsValid(hFile));
    // A second close fails, unlike a close of NIL_RTFILE, which succeeds.
    EXPECT_TRUE(RT_FAILURE(RTFileClose(hFile)));
}

TEST_F(FileTest, DeleteTable)
{
    std::string const strFile = Path("victim.bin");
    tstfile::MakeFile(strFile, 1);
    EXPECT_EQ(RTFileDelete(strFile.c_str()), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strFile));
    EXPECT_EQ(RTFileDelete(strFile.c_str()), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(RTFileDelete(Path("nodir\\victim.bin").c_str()), ERR_PATH_NOT_FOUND);

    std::string const strDir = Path("adir");
    tstfile::MakeDir(strDir);
    // A directory gets a status of its own and has to survive the call.
    EXPECT_EQ(RTFileDelete(strDir.c_str()), ERR_IS_A_DIRECTORY);
    EXPECT_TRUE(tstfile::PathExists(strDir));

    // A file in use without delete sharing stays.
    RTFILE hFile = NIL_RTFILE;
    // RTFOPEN_CREATE works here only because the delete at the top removed the file.
    ASSERT_EQ(RTFileOpen(&hFile, strFile.c_str(), RTFOPEN_WRITE | RTFOPEN_CREATE | RTFOPEN_DENY_NONE), SUCCESS);
    EXPECT_EQ(RTFileDelete(strFile.c_str()), ERR_SHARING_VIOLATION);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_TRUE(tstfile::PathExists(strFile));
    EXPECT_EQ(RTFileDelete(strFile.c_str()), SUCCESS);

    EXPECT_EQ(RTFileDelete(nullptr), ERR_INVALID_POINTER);
}

TEST_F(FileTest, DeleteOfSymbolicLinkIsRefused)
{
    std::string const strTarget = Path("target.bin");
    std::string const strLink = Path("link.bin");
    tstfile::MakeFile(strTarget, 1);
    // Creating symbolic links takes a privilege or a system setting on Windows, so a failure skips
    // the test.
    if (!tstfile::MakeSymlink(strLink, strTarget, 0))
        GTEST_SKIP() << "no symbolic links here";
    // The link itself is refused, so the call neither follows it to the target nor removes the
    // link's name.
    EXPECT_EQ(RTFileDelete(strLink.c_str()), ERR_IS_A_SYMLINK);
    EXPECT_TRUE(tstfile::PathExists(strTarget));
}

TEST_F(FileTest, RenameTable)
{
    std::string const strA = Path("a.txt");
    std::string const strB = Path("b.txt");
    std::string const strC = Path("c.txt");
    // The sizes 1 and 3 show which file is behind a name: c.txt keeps 3 after the refused rename
    // and has 1 after the replacing one. The steps build on each other, so their order matters.
    tstfile::MakeFile(strA, 1);
    tstfile::MakeFile(strC, 3);

    EXPECT_EQ(RTFileRename(strA.c_str(), strB.c_str(), 0), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strA));
    EXPECT_TRUE(tstfile::PathExists(strB));
    // An existing destination needs the replace flag.
    EXPECT_EQ(RTFileRename(strB.c_str(), strC.c_str(), 0), ERR_ALREADY_EXISTS);
    EXPECT_EQ(SizeOf(strC), 3u);
    EXPECT_EQ(RTFileRename(strB.c_str(), strC.c_str(), RTFILEMOVE_FLAGS_REPLACE), SUCCESS);
    EXPECT_EQ(SizeOf(strC), 1u);
    EXPECT_FALSE(tstfile::PathExists(strB));

    // a.txt was moved away by the first rename, so the source is missing.
    EXPECT_EQ(RTFileRename(strA.c_str(), strB.c_str(), 0), ERR_FILE_NOT_FOUND);
    // An unknown flag is refused before anything moves, although source and destination would
    // allow the rename.
    EXPECT_EQ(RTFileRename(strC.c_str(), strB.c_str(), 2), ERR_INVALID_PARAMETER);
    EXPECT_TRUE(tstfile::PathExists(strC));
    EXPECT_EQ(RTFileRename(nullptr, strB.c_str(), 0), ERR_INVALID_POINTER);
    EXPECT_EQ(RTFileRename(strC.c_str(), nullptr, 0), ERR_INVALID_POINTER);

    std::string const strDir = Path("dir");
    tstfile::MakeDir(strDir);
    EXPECT_EQ(RTFileRename(strDir.c_str(), Path("dir2").c_str(), 0), ERR_IS_A_DIRECTORY);
    EXPECT_TRUE(tstfile::PathExists(strDir));
}

TEST_F(FileTest, ValidityAndNativeHandles)
{
    EXPECT_FALSE(RTFileIsValid(NIL_RTFILE));
    // A number that did not come from an open must be recognized as no handle, and not only the
    // NIL value.
    EXPECT_FALSE(RTFileIsValid((RTFILE)(uintptr_t)0x7ff0));
    EXPECT_EQ(RTFileClose(NIL_RTFILE), SUCCESS);

    std::string const strPath = Path("valid.bin");
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_WRITE | RTFOPEN_CREATE), SUCCESS);
    EXPECT_TRUE(RTFileIsValid(hFile));

    RTFILE hWrapped = NIL_RTFILE;
    // Wrapping returns the same handle and makes no duplicate, so the single RTFileClose below is
    // right for both variables.
    EXPECT_EQ(RTFileFromNative(&hWrapped, (intptr_t)hFile), SUCCESS);
    EXPECT_EQ(hWrapped, hFile);
    // hWrapped still holds a valid handle at this point, so the check after it shows that a
    // failure resets the output to NIL_RTFILE.
    EXPECT_EQ(RTFileFromNative(&hWrapped, (intptr_t)INVALID_HANDLE_VALUE), ERR_INVALID_HANDLE);
    EXPECT_EQ(hWrapped, NIL_RTFILE);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);

    // Pipes and devices are valid handles too, with object information.
    HANDLE hRead = nullptr, hWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&hRead, &hWrite, nullptr, 0));
    EXPECT_TRUE(RTFileIsValid((RTFILE)hRead));
    RTOBJINFO Info;
    // Wine has no file information for pipes (STATUS_NOT_IMPLEMENTED): then
    // the record describes a device.
    EXPECT_EQ(RTFileQueryInfo((RTFILE)hRead, &Info, RTOBJADD_UNIX), SUCCESS);
    // The record has the plain file type for a pipe too; callers cannot tell a pipe from a file by
    // the type bits.
    EXPECT_EQ(Info.fMode & RTFS_TYPE_MASK, RTFS_TYPE_FILE);
    EXPECT_EQ(Info.enmAddAttr, RTOBJADD_UNIX);
    CloseHandle(hRead);
    CloseHandle(hWrite);

    RTFILE hNul = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hNul, "NUL", RTFOPEN_WRITE | RTFOPEN_OPEN), SUCCESS);
    EXPECT_TRUE(RTFileIsValid(hNul));
    EXPECT_EQ(RTFileWrite(hNul, "gone", 4, nullptr), SUCCESS);
    EXPECT_EQ(RTFileQueryInfo(hNul, &Info, RTOBJADD_NOTHING), SUCCESS);
    EXPECT_EQ(Info.fMode & (RTFS_TYPE_MASK | RTFS_UNIX_ALL_PERMS), RTFS_TYPE_FILE | 0666);
    // The type and permission bits look like those of a normal file, so this attribute is what
    // marks the device.
    EXPECT_TRUE(Info.fMode & RTFS_DOS_NT_DEVICE);
    // The four bytes written above are discarded by NUL, and the size stays 0.
    EXPECT_EQ(Info.cbSize, 0);
    EXPECT_EQ(RTFileClose(hNul), SUCCESS);
}

TEST_F(FileTest, DiskDeviceSize)
{
    // A volume has no file size; its size comes from the disk geometry, or
    // from the exact length where the device reports one.
    RTFILE hDisk = NIL_RTFILE;
    int const rc = RTFileOpen(&hDisk, "\\\\.\\C:", RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_OPEN);
    if (RT_FAILURE(rc))
        GTEST_SKIP() << "cannot open the volume: " << rc;
    // Filled by DeviceIoControl as raw bytes, so the order and the types of the fields have to
    // stay as they are.
    struct
    {
        LARGE_INTEGER Cylinders;
        DWORD MediaType, TracksPerCylinder, SectorsPerTrack, BytesPerSector;
    } Geometry;
    DWORD cb = 0;
    // The order of the conditions matters: Geometry is not initialized, and its media type may
    // only be read after the call has succeeded.
    bool const fGeometry = DeviceIoControl((HANDLE)hDisk, 0x70000, nullptr, 0, &Geometry, sizeof(Geometry), &cb, nullptr)
                           && (Geometry.MediaType == 11 || Geometry.MediaType == 12);
    LARGE_INTEGER Length;
    bool const fLength = DeviceIoControl((HANDLE)hDisk, 0x7405C, nullptr, 0, &Length, sizeof(Length), &cb, nullptr);
    DWORD dwHigh = 0;
    // INVALID_FILE_SIZE can also be the low half of a valid size, so only the last error separates
    // the two. It has to be cleared first, or an older error would be taken for a failure of this
    // call.
    SetLastError(NO_ERROR);
    bool const fFileSize = GetFileSize((HANDLE)hDisk, &dwHigh) != INVALID_FILE_SIZE || GetLastError() == NO_ERROR;

    uint64_t cbSize = 0;
    int const rcSize = RTFileQuerySize(hDisk, &cbSize);
    // The expectation follows what Windows answered above: with a geometry the size must match,
    // without one the query must fail. If GetFileSize itself works on the volume, the size is not
    // checked.
    if (!fFileSize && fGeometry)
    {
        EXPECT_EQ(rcSize, SUCCESS);
        // The exact length goes first, since the geometry only counts whole cylinders. The cast of
        // the first factor makes the whole product 64 bits wide: 1000 cylinders * 255 * 63 * 512
        // is 8225280000, too much for 32 bits.
        uint64_t const cbExpected = fLength ? (uint64_t)Length.QuadPart
                                            : (uint64_t)Geometry.Cylinders.QuadPart * Geometry.TracksPerCylinder
                                                  * Geometry.SectorsPerTrack * Geometry.BytesPerSector;
        EXPECT_EQ(cbSize, cbExpected);
        EXPECT_GT(cbSize, 0u);
    }
    else if (!fFileSize)
    {
        // Without any source for a size, the call has to fail and must not report success with 0.
        EXPECT_TRUE(RT_FAILURE(rcSize));
    }
    EXPECT_EQ(RTFileClose(hDisk), SUCCESS);
}

TEST_F(FileTest, InheritableHandles)
{
    std::string const strPath = Path("inherit.bin");
    RTFILE hFile = NIL_RTFILE;
    DWORD fFlags = 0;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_WRITE | RTFOPEN_CREATE | RTFOPEN_INHERIT), SUCCESS);
    ASSERT_TRUE(GetHandleInformation((HANDLE)hFile, &fFlags));
    EXPECT_TRUE(fFlags & HANDLE_FLAG_INHERIT);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    // The same file opened again without RTFOPEN_INHERIT: handles are not passed to child
    // processes unless the flag asks for it.
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READ), SUCCESS);
    ASSERT_TRUE(GetHandleInformation((HANDLE)hFile, &fFlags));
    EXPECT_FALSE(fFlags & HANDLE_FLAG_INHERIT);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
}

TEST_F(FileTest, TemporaryFilesGoAwayOnClose)
{
    std::string const strPath = Path("temp.bin");
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(),
                         RTFOPEN_READWRITE | RTFOPEN_CREATE | RTFOPEN_TEMPORARY | RTFOPEN_DENY_NOT_DELETE),
              SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, "data", 4, nullptr), SUCCESS);
    // The file is visible under its name while the handle is open; the close alone removes it,
    // with no call to RTFileDelete.
    EXPECT_TRUE(tstfile::PathExists(strPath));
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strPath));
}

TEST_F(FileTest, FileSystemType)
{
    std::string const strPath = Path("fs.bin");
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_WRITE | RTFOPEN_CREATE), SUCCESS);
    RTFSTYPE enmType = RTFSTYPE_UNKNOWN;
    EXPECT_EQ(RTFileQueryFsType(hFile, &enmType), SUCCESS);
    wchar_t wszFs[64] = L"";
    std::wstring const wstrRoot = tstfile::Utf16(m_strDir.substr(0, 3));
    ASSERT_TRUE(GetVolumeInformationW(wstrRoot.c_str(), nullptr, 0, nullptr, nullptr, nullptr, wszFs, 64));
    // The expected type comes from Windows' own name for the file system. On others than NTFS and
    // FAT only the success of the query is checked.
    if (std::wstring(wszFs) == L"NTFS")
    {
        EXPECT_EQ(enmType, RTFSTYPE_NTFS);
    }
    else if (std::wstring(wszFs) == L"FAT32" || std::wstring(wszFs) == L"FAT")
    {
        EXPECT_EQ(enmType, RTFSTYPE_FAT);
    }
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);

    // The handle is closed by now. enmType may still hold the type found above, so the next check
    // shows that a failed query resets it to RTFSTYPE_UNKNOWN.
    EXPECT_TRUE(RT_FAILURE(RTFileQueryFsType(hFile, &enmType)));
    EXPECT_EQ(enmType, RTFSTYPE_UNKNOWN);
}

TEST_F(FileTest, NonAsciiNames)
{
    // Mixes UTF-8 sequences of two, three and four bytes; the four-byte one becomes a surrogate
    // pair in UTF-16. When changing the name, keep in mind that a hex digit right after a \x
    // escape would be read as part of it.
    std::string const strName = "t\xC3\xABst-\xCE\xA9\xCF\x80-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.txt";
    std::string const strPath = Path(strName);
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_WRITE | RTFOPEN_CREATE), SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, "12345", 5, nullptr), SUCCESS);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);

    // The name on disk is the UTF-16 form of the UTF-8 name.
    WIN32_FIND_DATAW Data;
    // Searches with a pattern and not with the full name, so that the name comes from the
    // directory itself. The first match is taken, so no other entry in the scratch directory may
    // begin with t.
    HANDLE hFind = FindFirstFileW(tstfile::LongForm(Path("t*")).c_str(), &Data);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(Data.cFileName), tstfile::Utf16(strName));
    FindClose(hFind);

    std::string const strRenamed = Path("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.bin");
    EXPECT_EQ(RTFileRename(strPath.c_str(), strRenamed.c_str(), 0), SUCCESS);
    // The five bytes are found under the new name, so both names of the rename were converted
    // properly.
    EXPECT_EQ(SizeOf(strRenamed), 5u);
    EXPECT_EQ(RTFileDelete(strRenamed.c_str()), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strRenamed));

    // Malformed UTF-8 never reaches Windows.
    EXPECT_EQ(RTFileOpen(&hFile, Path("bad\xC3(").c_str(), RTFOPEN_WRITE | RTFOPEN_CREATE), ERR_INVALID_UTF8);
}

TEST_F(FileTest, LongPaths)
{
    // Well past MAX_PATH: the runtime switches to the long-path form.
    std::string strDir = m_strDir;
    for (int i = 0; i < 6; i++)
    {
        // Each level adds 61 characters, six levels 366, and the file name with its backslash 9
        // more: 375 in all, so the check for more than 360 holds whatever the length of m_strDir.
        strDir += "\\" + std::string(60, (char)('a' + i));
        // CreateDirectoryW makes only the last part of a path, so the levels are created one by
        // one. It is called directly and therefore needs the long form from LongForm, while the
        // runtime calls below get the plain path.
        ASSERT_TRUE(CreateDirectoryW(tstfile::LongForm(strDir).c_str(), nullptr)) << GetLastError();
    }
    std::string const strPath = strDir + "\\file.bin";
    ASSERT_GT(strPath.size(), 360u);
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strPath.c_str(), RTFOPEN_READWRITE | RTFOPEN_CREATE), SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, "long", 4, nullptr), SUCCESS);
    RTOBJINFO Info;
    EXPECT_EQ(RTFileQueryInfo(hFile, &Info, RTOBJADD_UNIX), SUCCESS);
    EXPECT_EQ(Info.cbSize, 4);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    // Both paths are past the limit here, so source and destination each have to be converted.
    EXPECT_EQ(RTFileRename(strPath.c_str(), (strDir + "\\renamed.bin").c_str(), 0), SUCCESS);
    EXPECT_EQ(RTFileDelete((strDir + "\\renamed.bin").c_str()), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strDir + "\\renamed.bin"));
}
} // namespace
