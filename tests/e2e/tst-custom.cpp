// The ".custom" directory beside the executable, seen from outside: each
// test copies a stub into a directory of its own and puts (or does not put)
// a ".custom" next to it.
#include "e2e-util.h"
#include "e2e-windows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace e2e;

namespace {

// Relative path -> contents, with directories as "<dir>".
using Tree = std::map<std::wstring, std::string>;
const std::string kDir = "<dir>";

void ReadTree(const std::wstring &root, const std::wstring &rel, Tree *pTree)
{
    for (auto const &name : ListDir(root + rel))
    {
        std::wstring sub = rel + L"\\" + name;
        if (IsDirectory(root + sub))
        {
            (*pTree)[sub] = kDir;
            ReadTree(root, sub, pTree);
        }
        else
            (*pTree)[sub] = ReadFileBytes(root + sub);
    }
}

Tree ReadTree(const std::wstring &root)
{
    Tree tree;
    ReadTree(root, L"", &tree);
    return tree;
}

void WriteTree(const std::wstring &root, const Tree &tree)
{
    CreateDirectoryW(root.c_str(), nullptr);
    for (auto const &[rel, contents] : tree)   // a map: parents come before their children
        if (contents == kDir)
            CreateDirectoryW((root + rel).c_str(), nullptr);
        else
            WriteFileBytes(root + rel, contents);
}

std::string Describe(const Tree &tree)
{
    std::string s;
    for (auto const &[rel, contents] : tree)
        s += Narrow(rel) + (contents == kDir ? "/" : " (" + std::to_string(contents.size()) + " bytes)") + "\n";
    return s.empty() ? "<empty>\n" : s;
}

// What an administrator might put there: nested directories, an empty one,
// a file with every byte value and one of some size.
Tree SampleTree()
{
    std::string all;
    for (int i = 0; i < 256; i++)
        all += (char)i;
    return { { L"\\readme.txt", "Settings for this site.\r\n" },
             { L"\\config", kDir },
             { L"\\config\\site.ini", "[site]\r\nname=North\r\n" },
             { L"\\config\\deep", kDir },
             { L"\\config\\deep\\nested", kDir },
             { L"\\config\\deep\\nested\\bytes.bin", all },
             { L"\\config\\deep\\nested\\large.dat", std::string(3 << 20, 'q') },
             { L"\\empty", kDir } };
}

class Custom : public StubTest
{
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        home = FreshDir(L"home-" + TestId());
        ASSERT_TRUE(IsDirectory(home)) << Narrow(home);
    }
    void TearDown() override
    {
        RemoveTree(tmp);
        RemoveTree(home);
    }
    // The stub, copied into home; returns the copy.
    std::wstring PlaceStub(const char *pszVar) const
    {
        std::wstring copy = home + L"\\QovoStub.exe";
        EXPECT_TRUE(CopyFileW(StubFromEnv(pszVar).c_str(), copy.c_str(), FALSE)) << GetLastError();
        return copy;
    }
    std::wstring home;
};

// Collects, until the process ends, the classes of the visible windows it
// shows besides its splash screen.
std::set<std::wstring> OtherWindowsUntilExit(HANDLE hProcess, DWORD pid)
{
    std::set<std::wstring> classes;
    do
        for (HWND hwnd : WindowsOf(pid))
        {
            wchar_t wsz[256] = {};
            GetClassNameW(hwnd, wsz, 256);
            if (wcscmp(wsz, kSplashClass) != 0)
                classes.insert(wsz);
        }
    while (WaitForSingleObject(hProcess, 5) == WAIT_TIMEOUT);
    return classes;
}

class CustomCopied : public Custom, public testing::WithParamInterface<bool>
{
};

// The whole tree arrives in the extraction directory without a question or
// a progress window. The copied files have no cleanup records, so the
// cleanup gives the copy, and with it the extraction directory, up quietly.
TEST_P(CustomCopied, InFullWithoutAnyWindow)
{
    bool const fSilent = GetParam();
    Tree const source = SampleTree();
    WriteTree(home + L"\\.custom", source);
    std::wstring stub = PlaceStub("QOVO_STUB_STUB_CABONLY");

    std::set<std::wstring> others;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE hProcess, DWORD pid) { others = OtherWindowsUntilExit(hProcess, pid); };
    RunResult r = RunProgram(stub, fSilent ? std::vector<std::wstring>{ L"--silent", L"--no-silent-cert" }
                                           : std::vector<std::wstring>{},
                             o);
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(others.empty()) << Narrow(*others.begin());

    std::vector<std::wstring> dirs = ListDir(tmp);
    ASSERT_EQ(dirs.size(), 1u) << "the extraction directory should stay with the copy in it";
    std::wstring extracted = tmp + L"\\" + dirs[0];
    EXPECT_EQ(ListDir(extracted), std::vector<std::wstring>{ L".custom" }) << "the package should be gone";
    EXPECT_EQ(Describe(ReadTree(extracted + L"\\.custom")), Describe(source));
    EXPECT_TRUE(ReadTree(extracted + L"\\.custom") == source) << "contents differ";
    EXPECT_TRUE(ReadTree(home + L"\\.custom") == source) << "the source changed";
}

INSTANTIATE_TEST_SUITE_P(Runs, CustomCopied, testing::Values(true, false),
                         [](testing::TestParamInfo<bool> const &info) {
                             return std::string(info.param ? "Silent" : "Interactive");
                         });

struct AbsentCase
{
    const char *pszName;
    bool fFileInstead;    // a file named ".custom" instead of nothing at all
};

class CustomAbsent : public Custom, public testing::WithParamInterface<AbsentCase>
{
};

TEST_P(CustomAbsent, NothingIsCopied)
{
    if (GetParam().fFileInstead)
        WriteFileBytes(home + L"\\.custom", "not a directory\r\n");
    std::wstring stub = PlaceStub("QOVO_STUB_STUB_CABONLY");
    std::wstring target = tmp + L"\\target";
    CreateDirectoryW(target.c_str(), nullptr);
    WriteFileBytes(target + L"\\mine.txt", "the administrator's\r\n");

    RunResult r = RunProgram(stub, { L"--silent", L"--no-silent-cert", L"--path", target }, Opts());
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ListDir(target), std::vector<std::wstring>{ L"mine.txt" });
}

INSTANTIATE_TEST_SUITE_P(Runs, CustomAbsent,
                         testing::Values(AbsentCase{ "Missing", false }, AbsentCase{ "FileNotDirectory", true }),
                         [](testing::TestParamInfo<AbsentCase> const &info) {
                             return std::string(info.param.pszName);
                         });

// An empty ".custom" is copied and removed again with the extraction
// directory. The text package stops the run at a box after the copy, where
// the copy can be seen.
TEST_F(Custom, EmptyOneIsCopiedAndRemovedAgain)
{
    CreateDirectoryW((home + L"\\.custom").c_str(), nullptr);
    std::wstring stub = PlaceStub("QOVO_STUB_STUB_CUSTOMHOLD");

    std::wstring text;
    std::vector<std::wstring> during;
    Tree copy = { { L"<none>", "" } };
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE hProcess, DWORD pid) {
        HWND hwnd = WaitForBox(hProcess, pid);
        ASSERT_NE(hwnd, nullptr);
        text = MessageBoxText(hwnd);
        std::vector<std::wstring> dirs = ListDir(tmp);
        if (dirs.size() == 1)
        {
            during = ListDir(tmp + L"\\" + dirs[0]);
            if (IsDirectory(tmp + L"\\" + dirs[0] + L"\\.custom"))
                copy = ReadTree(tmp + L"\\" + dirs[0] + L"\\.custom");
        }
        PressOk(hwnd);
    };
    RunResult r = RunProgram(stub, {}, o);
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_EQ(text.rfind(L"Internal error: Do not know how to handle file 'hold.txt' (", 0), 0u) << Narrow(text);
    std::set<std::wstring> names(during.begin(), during.end());
    EXPECT_EQ(names, (std::set<std::wstring>{ L".custom", L"hold.txt" }));
    EXPECT_TRUE(copy.empty()) << Describe(copy);
    EXPECT_TRUE(ListDir(tmp).empty()) << "the extraction directory stayed";
}

} // namespace
