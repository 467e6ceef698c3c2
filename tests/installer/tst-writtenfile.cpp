// The files the run writes besides its packages, on real files: a new one is
// made, an existing one of the user's is proved and kept, and a planted hard
// or symbolic link, a directory or a device name is refused, with the file
// behind a link left as it was.
#include "QovoStub.h"
#include "QovoStubMessages.h"
#include "QovoStubWrittenFile.h"
#include "tst-errcapture.h"
#include "tst-files.h"

#include <pryx/file.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

namespace {

constexpr char kVictim[] = "the user's own file";

// A Unix symbolic link at link leading to target, made behind Windows' back
// (Wine has no Windows call that makes one); true once it is there.
bool MakeUnixLink(const std::string &link, const std::string &target)
{
    return RunUnixCommand("Z:\\bin\\ln -s", { target, link }, [&] { return Exists(link); });
}

struct WrittenCase
{
    const char *pszName;
    std::function<bool(const std::string &base, const std::string &file)> plant;   // false: set-up failed
    const char *pszMessage;     // null: opened and held
};

const WrittenCase kCases[] = {
    { "NewFile", [](const std::string &, const std::string &) { return true; }, nullptr },
    { "ExistingFileOfTheUser",
      [](const std::string &, const std::string &file) { return WriteAll(file, "earlier lines\n"); },
      nullptr },
    { "HardLinkToAnotherFile",
      [](const std::string &base, const std::string &file) {
          return CreateHardLinkA(file.c_str(), (base + "\\victim.txt").c_str(), nullptr) != FALSE;
      },
      "refused: it has 2 names (hard links), expected 1" },
    { "SymbolicLinkToAnotherFile",
      [](const std::string &base, const std::string &file) { return MakeUnixLink(file, base + "\\victim.txt"); },
      "refused: it leads to '" },
    { "Directory", [](const std::string &, const std::string &file) { return CreateDirectoryA(file.c_str(), nullptr) != FALSE; },
      "is a directory." },
};

class WrittenFileTest : public testing::TestWithParam<WrittenCase>
{
protected:
    void SetUp() override
    {
        BindMessageMode(&fSilent);
        char szTmp[MAX_PATH];
        GetTempPathA(sizeof(szTmp), szTmp);
        base = std::string(szTmp) + "qovo-writtenfile-" + std::to_string(GetCurrentProcessId()) + "-"
             + GetParam().pszName;
        RemoveTree(base);
        ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
        ASSERT_TRUE(WriteAll(base + "\\victim.txt", kVictim));
        err.Start(base + ".err.txt");
    }
    void TearDown() override
    {
        err.Stop();
        DeleteFileA((base + ".err.txt").c_str());
        RemoveTree(base);
    }
    bool fSilent = true;
    std::string base;
    ErrCapture err;
};

TEST_P(WrittenFileTest, MadeOrProvedElseRefused)
{
    WrittenCase const &c = GetParam();
    std::string const file = base + "\\run.log";
    ASSERT_TRUE(c.plant(base, file)) << GetLastError();
    WrittenFile File;
    InitWrittenFile(&File);
    int const rcExit = OpenWrittenFile(&File, file.c_str(), WrittenFileUse::OwnLog, "log file");
    std::string const said = err.Text();
    if (!c.pszMessage)
    {
        EXPECT_EQ(rcExit, 0) << said;
        EXPECT_NE(File.hFile, NIL_RTFILE);
        EXPECT_EQ(RTFileWrite(File.hFile, "a line\n", 7, nullptr), 0);
        // Held: nobody renames it or writes it meanwhile.
        EXPECT_FALSE(MoveFileA(file.c_str(), (base + "\\moved.log").c_str()));
        EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    else
    {
        EXPECT_EQ(rcExit, 1);
        EXPECT_EQ(File.hFile, NIL_RTFILE);
        EXPECT_NE(said.find("error: The log file '" + file + "' " + c.pszMessage), std::string::npos) << said;
    }
    CloseWrittenFile(&File);
    EXPECT_EQ(ReadAll(base + "\\victim.txt"), kVictim) << "the file behind the name was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, WrittenFileTest, testing::ValuesIn(kCases),
                         [](testing::TestParamInfo<WrittenCase> const &info) { return std::string(info.param.pszName); });

// A log name that Windows would take as a device is refused before anything
// is opened.
TEST(WrittenFilePath, DeviceNamesAreRefused)
{
    bool fSilent = true;
    BindMessageMode(&fSilent);
    for (const char *pszName : { "NUL", "nul.log", "COM1", "con.txt" })
    {
        std::string const path = std::string("C:\\") + pszName;
        EXPECT_EQ(CheckWrittenFilePath(path.c_str(), "log file"), 1) << path;
    }
}

} // namespace
