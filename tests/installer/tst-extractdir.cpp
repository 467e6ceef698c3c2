// The extraction directory's identity check on real directories: the path
// must still lead to the directory the run holds, whatever was done to the
// path since; and the removal of a package whose extraction failed.
#include "QovoStub.h"
#include "QovoStubCleanup.h"
#include "QovoStubMessages.h"
#include "QovoStubExtract.h"
#include "tst-errcapture.h"
#include "tst-files.h"

#include <pryx/dir.h>
#include <pryx/err.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

class ExtractDir : public testing::Test
{
protected:
    void SetUp() override
    {
        BindMessageMode(&fSilent);   // messages go to standard error, which the test reads back
        char szTmp[MAX_PATH];
        GetTempPathA(sizeof(szTmp), szTmp);
        base = std::string(szTmp) + "qovo-extractdir-" + std::to_string(GetCurrentProcessId()) + "-"
             + testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(base);
        ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
        parent = base + "\\parent";
        ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
        dir = parent + "\\extract";
        err.Start(base + ".err.txt");
        InitCleanupList(&list);
    }
    void TearDown() override
    {
        RunCleanup(&list, nullptr);
        DropCleanupRecords(&list);
        err.Stop();
        RemoveTree(base);
    }
    std::string ErrText() { return err.Text(); }
    // The record a run makes for the directory it creates and holds.
    CleanupRecord *HoldNewDir(const std::string &path)
    {
        RTDIR hDir = NIL_RTDIR;
        EXPECT_EQ(RTDirCreateOpen(&hDir, path.c_str(), 0700, 0), SUCCESS);
        CleanupRecord *pRec = AddCleanupRecord(&list, path.c_str(), false);
        pRec->hDir = hDir;
        return pRec;
    }
    std::string base, parent, dir;
    ErrCapture err;
    bool fSilent = true;
    CleanupList list;
};

TEST_F(ExtractDir, HeldDirectoryPasses)
{
    CleanupRecord *pRec = HoldNewDir(dir);
    EXPECT_EQ(VerifyExtractionDir(pRec), 0);
    EXPECT_EQ(ErrText(), "");
}

TEST_F(ExtractDir, HeldDirectoryCannotBeRenamedAway)
{
    CleanupRecord *pRec = HoldNewDir(dir);
    EXPECT_FALSE(MoveFileExA(dir.c_str(), (parent + "\\away").c_str(), 0));
    // Read before another call can replace it. The sharing violation shows that the open handle,
    // not a missing right or path, stopped the rename.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
    EXPECT_EQ(VerifyExtractionDir(pRec), 0);
}

// The way left to put another directory under the held one's name: move
// its parent away and build the same path anew.
TEST_F(ExtractDir, SubstituteBehindARenamedParentIsRefused)
{
    CleanupRecord *pRec = HoldNewDir(dir);
    ASSERT_TRUE(MoveFileExA(parent.c_str(), (base + "\\moved").c_str(), 0)) << GetLastError();
    ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    // The held directory moved along with its parent, so the handle now belongs to moved\extract
    // while the path names the new, empty one. Both exist, and only their identity tells them
    // apart.
    EXPECT_EQ(VerifyExtractionDir(pRec), 1);
    std::string const err = ErrText();
    // The comparison stops at "0x" because the IDs differ from run to run.
    EXPECT_NE(err.find("error: Extraction path '" + dir + "' was replaced: file ID 0x"), std::string::npos) << err;
}

TEST_F(ExtractDir, VanishedPathIsRefused)
{
    CleanupRecord *pRec = HoldNewDir(dir);
    // Nothing is built in its place, so the lookup of the path itself fails, which has its own
    // message.
    ASSERT_TRUE(MoveFileExA(parent.c_str(), (base + "\\moved").c_str(), 0)) << GetLastError();
    EXPECT_EQ(VerifyExtractionDir(pRec), 1);
    std::string const err = ErrText();
    EXPECT_NE(err.find("error: Extraction path '" + dir + "' is gone: ERR_PATH_NOT_FOUND"), std::string::npos) << err;
}

TEST_F(ExtractDir, DiscardRemovesTheFileAndItsRecordAtOnce)
{
    HoldNewDir(dir);
    std::string const file = dir + "\\partial.msi";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CleanupRecord *pRec = AddCleanupRecord(&list, file.c_str(), true);
    pRec->packageIndex = 3;
    pRec->hFile = (RTFILE)h;
    EXPECT_EQ(DiscardCleanupRecord(pRec), SUCCESS);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(list.head.pNext->isFile) << "the file's record is still in the list";
    EXPECT_EQ(ErrText(), "");
}

} // namespace
