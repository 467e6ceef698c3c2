// The cleanup at the end of a run, on real files and directories: newest
// first, retries with the waits between passes (through the sleep seam, so
// the nine seconds take none), quiet give-up for directories that still hold
// foreign files, and one message for a file that cannot be deleted.
#include "QovoStub.h"
#include "QovoStubCleanup.h"
#include "QovoStubMessages.h"
#include "tst-errcapture.h"
#include "tst-files.h"

#include <pryx/stream.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The newest record of package iPackage in pList, or null.
CleanupRecord *FindRecord(CleanupList *pList, uint32_t iPackage)
{
    for (CleanupRecord *pRec = pList->head.pNext; pRec != &pList->head; pRec = pRec->pNext)
        if (pRec->packageIndex == iPackage)
            return pRec;
    return nullptr;
}

// Each test registers real files and directories as cleanup records, runs RunCleanupEx with
// RecordSleep in place of the real wait, and then checks the disk, the records and the captured
// standard error. The fixture gives every test its own directory, a fresh capture and an
// initialised record list, and takes them down again afterwards. The waits of a run collect in
// g_sleeps, which tells how many passes were needed. A test that runs the cleanup twice has to
// empty it in between.
std::vector<RTMSINTERVAL> g_sleeps;

// Returning at once keeps the tests fast. A wait lies between two passes, so the four entries 100,
// 3000, 3000, 3000 stand for five passes, and an empty list means that the first pass finished the
// work.
int RecordSleep(RTMSINTERVAL cMillies)
{
    g_sleeps.push_back(cMillies);
    return 0;
}

class Cleanup : public testing::Test
{
protected:
    void SetUp() override
    {
        BindMessageMode(&fSilent);   // messages go to standard error, which the test reads back
        char szTmp[MAX_PATH];
        GetTempPathA(sizeof(szTmp), szTmp);
        dir = std::string(szTmp) + "qovo-cleanup-" + std::to_string(GetCurrentProcessId()) + "-"
            + testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateDirectoryA(dir.c_str(), nullptr);
        err.Start(dir + ".err.txt");
        InitCleanupList(&list);
        g_sleeps.clear();
    }
    void TearDown() override
    {
        DropCleanupRecords(&list);
        err.Stop();
        RemoveDirectoryA(dir.c_str());
    }
    std::string ErrText() { return err.Text(); }
    CleanupRecord *AddFile(const std::string &name, bool fHold = true)
    {
        std::string path = dir + "\\" + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        CleanupRecord *pRec = AddCleanupRecord(&list, path.c_str(), true);
        pRec->packageIndex = 7;
        if (fHold)
            pRec->hFile = (RTFILE)h;
        else
            CloseHandle(h);
        return pRec;
    }
    std::string dir;
    ErrCapture err;
    bool fSilent = true;
    CleanupList list;
};

TEST_F(Cleanup, ClosesAndDeletesNewestFirstInOnePass)
{
    std::string sub = dir + "\\sub";
    CreateDirectoryA(sub.c_str(), nullptr);
    CleanupRecord *pDir = AddCleanupRecord(&list, sub.c_str(), false);
    ASSERT_NE(pDir, nullptr);
    CleanupRecord *pFile = AddFile("sub\\package.msi");
    EXPECT_EQ(FindRecord(&list, 7), pFile);
    EXPECT_EQ(FindRecord(&list, QOVO_NO_PACKAGE), pDir);

    EXPECT_EQ(RunCleanupEx(&list, dir.c_str(), RecordSleep), 0);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_FALSE(Exists(sub));
    EXPECT_FALSE(Exists(dir)) << "the package directory is removed at the end";
    EXPECT_EQ(FindRecord(&list, 7), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
}

TEST_F(Cleanup, FileHeldByAnotherProcessIsRetriedThenReportedOnce)
{
    CleanupRecord *pRec = AddFile("held.msi");
    std::string path = pRec->path;
    // Someone else holds the file without allowing deletion.
    HANDLE hOther = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hOther, INVALID_HANDLE_VALUE);

    RunCleanupEx(&list, nullptr, RecordSleep);
    EXPECT_EQ(g_sleeps, (std::vector<RTMSINTERVAL>{ 100, 3000, 3000, 3000 }));
    std::string err = ErrText();
    std::string msg = "Failed to delete temporary file '" + path + "': ";
    size_t off = err.find(msg);
    ASSERT_NE(off, std::string::npos) << err;
    EXPECT_EQ(err.find(msg, off + 1), std::string::npos) << "reported more than once";
    EXPECT_EQ(FindRecord(&list, 7), pRec) << "an undeletable file keeps its record";
    EXPECT_EQ(pRec->hFile, NIL_RTFILE) << "its handle is closed in the first pass";

    CloseHandle(hOther);
    g_sleeps.clear();
    EXPECT_EQ(RunCleanupEx(&list, nullptr, RecordSleep), 0);
    EXPECT_FALSE(Exists(path));
}

TEST_F(Cleanup, DirectoryWithForeignFilesIsGivenUpQuietly)
{
    std::string sub = dir + "\\custom";
    CreateDirectoryA(sub.c_str(), nullptr);
    std::string foreign = sub + "\\copied.txt";
    CloseHandle(CreateFileA(foreign.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    AddCleanupRecord(&list, sub.c_str(), false);

    RunCleanupEx(&list, nullptr, RecordSleep);
    EXPECT_EQ(g_sleeps, (std::vector<RTMSINTERVAL>{ 100, 3000, 3000, 3000 }));
    EXPECT_EQ(ErrText(), "") << "a non-empty directory is given up without a message";
    EXPECT_EQ(FindRecord(&list, QOVO_NO_PACKAGE), nullptr);
    EXPECT_TRUE(Exists(foreign));
    DeleteFileA(foreign.c_str());
    RemoveDirectoryA(sub.c_str());
}

TEST_F(Cleanup, KeptObjectsAreClosedButStay)
{
    CleanupRecord *pRec = AddFile("keep.txt");
    pRec->keep = true;
    std::string path = pRec->path;
    EXPECT_EQ(RunCleanupEx(&list, nullptr, RecordSleep), 0);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(FindRecord(&list, 7), nullptr);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the handle was not closed";
    CloseHandle(h);
    DeleteFileA(path.c_str());
}

TEST_F(Cleanup, VanishedFileCountsAsDeleted)
{
    CleanupRecord *pRec = AddFile("gone.txt", false);
    DeleteFileA(pRec->path);
    EXPECT_EQ(RunCleanupEx(&list, nullptr, RecordSleep), 0);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(ErrText(), "");
}

TEST_F(Cleanup, PackageDirectoryThatStaysNonEmptyEndsAfterTheLastPass)
{
    std::string foreign = dir + "\\QovoInstallLog.txt";
    CloseHandle(CreateFileA(foreign.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_LT(RunCleanupEx(&list, dir.c_str(), RecordSleep), 0);
    EXPECT_EQ(g_sleeps, (std::vector<RTMSINTERVAL>{ 100, 3000, 3000, 3000 }))
        << "a log in the directory keeps it for all five passes";
    EXPECT_TRUE(Exists(foreign));
    DeleteFileA(foreign.c_str());
}

} // namespace
