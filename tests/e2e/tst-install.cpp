// Installs, extraction, the tamper check and the cleanup, seen from outside:
// exit codes, console text, files left or removed, the products installed.
#include "e2e-util.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// Product codes of the fixture packages. The checks and the two cleanup lists in the fixture class
// share them, so a new fixture product has to be added to both lists, or its installation can
// outlast its test.
const wchar_t kReboot[] = L"{1E5B9C40-1111-4A00-8000-000000000001}";
const wchar_t kFail[] = L"{1E5B9C40-1111-4A00-8000-000000000002}";
const wchar_t kLater[] = L"{1E5B9C40-1111-4A00-8000-000000000003}";
const wchar_t kProp[] = L"{1E5B9C40-1111-4A00-8000-000000000004}";
const wchar_t kArm[] = L"{1E5B9C40-1111-4A00-8000-000000000005}";

bool Has(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

// Every test starts and ends with none of the fixture products installed.
class Stub : public StubTest
{
protected:
    // This first sweep covers products left by a run that ended before its own teardown; an old
    // installation would otherwise satisfy or break the ProductInstalled checks.
    void SetUp() override
    {
        StubTest::SetUp();
        for (const wchar_t *code : { kDemoAmd64, kDemoArm64, kReboot, kFail, kLater, kProp, kArm })
            UninstallProduct(code);
    }
    // googletest calls this even when an ASSERT has left the test body early, so a test that stops
    // halfway still gets its products removed.
    void TearDown() override
    {
        for (const wchar_t *code : { kDemoAmd64, kDemoArm64, kReboot, kFail, kLater, kProp, kArm })
            UninstallProduct(code);
    }
};

// The stub carries one demo package for each architecture, and a silent run must install just the
// one that matches the host.
TEST_F(Stub, SilentDemoInstallOnX64Host)
{
    RunResult r = RunStub("QOVO_STUB", { L"--silent" });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(ProductInstalled(kDemoAmd64));
    EXPECT_FALSE(ProductInstalled(kDemoArm64));
    EXPECT_TRUE(ListDir(tmp).empty()) << "the extraction directory stayed";
}

TEST_F(Stub, RebootRequestGives3010UnlessIgnored)
{
    RunResult r = RunStub("QOVO_STUB_STUB_REBOOT", { L"--silent" });
    // 3010 is ERROR_SUCCESS_REBOOT_REQUIRED: the installation succeeded, but Windows has to
    // restart to complete it.
    EXPECT_EQ(r.exitCode, 3010u) << r.out << r.err;
    // The message is matched in two pieces, which leaves open what stands between the opening
    // bracket and the file name.
    EXPECT_TRUE(Has(r.out, ": info: Reboot required (by ")) << r.out;
    EXPECT_TRUE(Has(r.out, "Reboot.msi)")) << r.out;
    // Without this the product from the first run would still be there, and the last check would
    // pass even if the second run installed nothing.
    UninstallProduct(kReboot);

    r = RunStub("QOVO_STUB_STUB_REBOOT", { L"--silent", L"--ignore-reboot" });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(ProductInstalled(kReboot));
}

TEST_F(Stub, FailingPackageStopsTheRun)
{
    RunResult r = RunStub("QOVO_STUB_STUB_FAIL", { L"--silent" });
    // The failed package must surface as exit code 1, must not stay registered, and must keep the
    // package after it from being started.
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "stub-fail.exe: error: Installation failed! Error: ")) << r.err;
    EXPECT_FALSE(ProductInstalled(kFail));
    EXPECT_FALSE(ProductInstalled(kLater)) << "a package after the failure was installed";
    EXPECT_TRUE(ListDir(tmp).empty());
}

// A setup whose only package is for another architecture installs nothing:
// a failure that says so, never a success.
TEST_F(Stub, SetupWithOnlyAPackageForAnotherArchitectureFails)
{
    RunResult r = RunStub("QOVO_STUB_STUB_OTHERARCH", { L"--silent" });
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "error: This setup has no package for this x86_64 host: its packages are for arm64."))
        << r.err;
    EXPECT_FALSE(ProductInstalled(kArm));
    EXPECT_TRUE(ListDir(tmp).empty());
}

TEST_F(Stub, ExtractWithoutPathUsesTheTemporaryDirectoryItself)
{
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--extract" });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    // The line break belongs to the match: it pins the end of the path, so a message naming a
    // subdirectory of tmp would fail.
    EXPECT_TRUE(Has(r.out, "Files were extracted to: " + Narrow(tmp) + "\r\n")) << r.out;
    EXPECT_TRUE(Exists(tmp + L"\\" + kAmd64Msi));
    EXPECT_TRUE(Exists(tmp + L"\\" + kArm64Msi)) << "--extract takes every architecture";
    EXPECT_TRUE(Exists(tmp + L"\\common.cab"));
    EXPECT_FALSE(ProductInstalled(kDemoAmd64));
}

TEST_F(Stub, ExtractToNewPath)
{
    std::wstring dir = tmp + L"\\new dir";
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--extract", L"--path", dir });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    // Three files: the two architecture packages and the cabinet they share. A run that filtered
    // by host architecture would give fewer.
    EXPECT_EQ(ListDir(dir).size(), 3u);
    // MSCF is the signature at the start of every cabinet file, so this looks at the content and
    // not just at the name.
    EXPECT_EQ(ReadFileBytes(dir + L"\\common.cab").substr(0, 4), "MSCF");
}

TEST_F(Stub, ExtractFromAnImageAbove2GiB)
{
    std::wstring low = tmp + L"\\low";
    std::wstring high = tmp + L"\\high";
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--extract", L"--path", low });
    // Both extractions have to succeed before a comparison means anything, hence ASSERT and not
    // EXPECT.
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    r = RunStub("QOVO_STUB_STUB_HIGH", { L"--silent", L"--extract", L"--path", high });
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    for (const wchar_t *name : { kAmd64Msi, kArm64Msi, L"common.cab" })
    {
        std::string const bytes = ReadFileBytes(low + L"\\" + name);
        // Two empty results would compare equal, so the reference copy must have content before
        // the next check can prove anything.
        EXPECT_FALSE(bytes.empty()) << Narrow(name);
        EXPECT_EQ(ReadFileBytes(high + L"\\" + name), bytes) << Narrow(name);
    }
}

TEST_F(Stub, InstallIntoExistingPathKeepsTheDirectory)
{
    std::wstring dir = tmp + L"\\existing";
    // Creating the directory beforehand is the point of the test: the run may remove what it put
    // there, but neither the directory nor a file it did not write.
    CreateDirectoryW(dir.c_str(), nullptr);
    WriteFileBytes(dir + L"\\mine.txt", "the user's own file");
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--path", dir });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(ProductInstalled(kDemoAmd64));
    std::vector<std::wstring> left = ListDir(dir);
    // ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], L"mine.txt");
}

TEST_F(Stub, InstallIntoNewPathRemovesIt)
{
    std::wstring dir = tmp + L"\\fresh";
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--path", dir });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(ProductInstalled(kDemoAmd64));
    // The counterpart of the existing-path test: here the run made the directory itself, so it has
    // to remove it along with the files.
    EXPECT_FALSE(Exists(dir));
}

TEST_F(Stub, LoggingKeepsTheDirectoryWithTheLog)
{
    std::wstring dir = tmp + L"\\logged";
    RunResult r = RunStub("QOVO_STUB_STUB_LOGGING", { L"--silent", L"--logging", L"--path", dir });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    std::vector<std::wstring> left = ListDir(dir);
    // The path is new, so the run would normally remove it; the log inside is what keeps it, and
    // the extracted packages must still be gone.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], L"QovoInstallLog.txt");
    EXPECT_FALSE(ReadFileBytes(dir + L"\\QovoInstallLog.txt").empty());
}

TEST_F(Stub, MsiLogFileGoesWhereAsked)
{
    std::wstring log = tmp + L"\\my install.log";
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--msi-log-file", log });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_FALSE(ReadFileBytes(log).empty());
    // The log lies directly in tmp, so a count of one also shows that the extraction directory was
    // removed.
    EXPECT_EQ(ListDir(tmp).size(), 1u) << "only the log stays";
}

TEST_F(Stub, MsiPropReachesThePackage)
{
    // This path lies outside tmp, so the test clears it itself. It does so before the run as well,
    // since an old payload.txt would satisfy the check. The space in the name shows that the value
    // arrives as a single argument.
    std::wstring target = L"C:\\qovo prop test";
    RemoveTree(target);
    RunResult r = RunStub("QOVO_STUB_STUB_PROP", { L"--silent", L"--msi-prop", L"INSTALLDIR", target });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(Exists(target + L"\\payload.txt"));
    UninstallProduct(kProp);
    RemoveTree(target);
}

TEST_F(Stub, SecondInstanceIsRefused)
{
    RunResult second;
    RunOptions o = Opts();
    // The hook runs while the first process is kept alive by its message box. The second run has
    // to finish in here, before OK lets the first one end. An ASSERT in the hook leaves only the
    // hook; the checks after RunProgram still run.
    o.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 60000);
        ASSERT_NE(hwnd, nullptr);
        std::wstring other = tmp + L"\\other";
        // Silent, so that the refusal goes to standard error, where the test can read it, and not
        // into a box that would wait for a click.
        second = RunStub("QOVO_STUB", { L"--silent", L"--extract", L"--path", other });
        EXPECT_FALSE(Exists(other)) << "the second instance created its directory";
        PressOk(hwnd);
    };
    RunResult first = RunProgram(StubFromEnv(), { L"--extract", L"--path", tmp + L"\\first" }, o);
    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(second.exitCode, 1u);
    EXPECT_TRUE(Has(second.err, "QovoStub.exe: error: Another installer is already running")) << second.err;
}

TEST_F(Stub, ExtractedFilesAreReadableButNotWritableWhileHeld)
{
    std::wstring dir = tmp + L"\\held";
    std::wstring msg;
    DWORD errWrite = 0;
    bool fRead = false;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 60000);
        ASSERT_NE(hwnd, nullptr);
        msg = MessageBoxText(hwnd);
        std::wstring file = dir + L"\\common.cab";
        // This open shares everything, so a sharing violation can only come from what the stub's
        // own handle denies.
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        errWrite = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        // Sharing write access lets this open succeed even if the stub's handle was itself opened
        // for writing.
        h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr);
        fRead = h != INVALID_HANDLE_VALUE;
        if (fRead)
            CloseHandle(h);
        PressOk(hwnd);
    };
    RunResult r = RunProgram(StubFromEnv(), { L"--extract", L"--path", dir }, o);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(msg, L"Files were extracted to: " + dir);
    EXPECT_EQ(errWrite, (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(fRead);
}

// The directory a run creates is held from its creation: while the run
// shows its box, another process can neither rename nor delete it, for the
// random temporary directory and a new --path alike.
TEST_F(Stub, NewExtractionDirectoryCannotBeRenamedWhileHeld)
{
    for (bool fNewPath : { false, true })
    {
        std::wstring const newPath = tmp + L"\\new path";
        std::wstring dir;
        DWORD errRename = 0, errRemove = 0;
        RunOptions o = Opts();
        o.whileRunning = [&](HANDLE, DWORD pid) {
            HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 60000);
            ASSERT_NE(hwnd, nullptr);
            std::vector<std::wstring> dirs = ListDir(tmp);
            ASSERT_EQ(dirs.size(), 1u);
            dir = tmp + L"\\" + dirs[0];
            errRename = MoveFileExW(dir.c_str(), (tmp + L"\\swapped").c_str(), 0) ? 0 : GetLastError();
            errRemove = RemoveDirectoryW(dir.c_str()) ? 0 : GetLastError();
            PressOk(hwnd);
        };
        std::vector<std::wstring> args;
        if (fNewPath)
            args = { L"--path", newPath };
        RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_SUFFIX"), args, o);
        EXPECT_EQ(r.exitCode, 1u) << fNewPath;   // the box is the suffix error
        if (fNewPath)
        {
            EXPECT_EQ(dir, newPath);
        }
        EXPECT_EQ(errRename, (DWORD)ERROR_SHARING_VIOLATION) << fNewPath;
        EXPECT_EQ(errRemove, (DWORD)ERROR_SHARING_VIOLATION) << fNewPath;
        EXPECT_TRUE(ListDir(tmp).empty()) << fNewPath;
    }
}

TEST_F(Stub, CleanupRetriesAHeldFileThenReports)
{
    std::wstring first, last;
    DWORD msHeld = 0;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 60000);
        ASSERT_NE(hwnd, nullptr);
        first = MessageBoxText(hwnd);
        // Another process holds the package without allowing its deletion.
        std::vector<std::wstring> dirs = ListDir(tmp);
        ASSERT_EQ(dirs.size(), 1u);
        std::wstring file = tmp + L"\\" + dirs[0] + L"\\notes.txt";
        HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The clock starts before OK is pressed, because closing the box is what sends the run
        // into its cleanup.
        DWORD msStart = GetTickCount();
        PressOk(hwnd);
        HWND hwnd2 = nullptr;
        // Waits for the second box, which has the same title as the first. Up to 600 rounds of a
        // 50 ms sleep and a 100 ms wait give about 90 seconds. The first window may still be found
        // while it closes, so its handle is ruled out.
        for (int i = 0; i < 600 && !hwnd2; i++)
        {
            Sleep(50);
            HWND h2 = WaitForWindow(L"Qovolane Installer", pid, 100);
            if (h2 && h2 != hwnd && IsWindow(h2))
                hwnd2 = h2;
        }
        msHeld = GetTickCount() - msStart;
        ASSERT_NE(hwnd2, nullptr);
        last = MessageBoxText(hwnd2);
        CloseHandle(h);
        PressOk(hwnd2);
    };
    RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_SUFFIX"), {}, o);
    EXPECT_EQ(r.exitCode, 1u);
    // rfind with position 0 can match only at the start, which makes it a prefix test; the rest of
    // the text is left open.
    EXPECT_EQ(first.rfind(L"Internal error: Do not know how to handle file 'notes.txt' (", 0), 0u) << Narrow(first);
    EXPECT_EQ(last.rfind(L"Failed to delete temporary file '", 0), 0u) << Narrow(last);
    EXPECT_NE(last.find(L"notes.txt': "), std::wstring::npos) << Narrow(last);
    // At least nine seconds must pass between OK and the second box; a cleanup that reported the
    // first failed deletion at once would be far quicker.
    EXPECT_GE(msHeld, 9000u) << "the cleanup gave up before its retries";
}

// One broken stub: the environment variable that locates it and a text its standard error must
// contain.
struct Malformed
{
    const char *pszStub;
    const char *pszMessage;
};

// Stub already derives from testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MalformedContainer : public Stub, public testing::WithParamInterface<Malformed> {};

TEST_P(MalformedContainer, ReportsAndLeavesNothing)
{
    RunResult r = RunStub(GetParam().pszStub, { L"--silent" });
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_TRUE(Has(r.err, GetParam().pszMessage)) << r.err;
    EXPECT_TRUE(ListDir(tmp).empty()) << "something was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedContainer,
    testing::Values(
        Malformed{ "QOVO_STUB_STUB_BADCOUNT",
                   "stub-badcount.exe: error: Internal error: Could not find package header #1: ERR_GENERAL_FAILURE" },
        Malformed{ "QOVO_STUB_STUB_EMPTY", "stub-empty.exe: error: Error extracting package #0 (empty.cab): ERR_NO_DATA" },
        Malformed{ "QOVO_STUB_STUB_SUFFIX",
                   "stub-suffix.exe: error: Internal error: Do not know how to handle file 'notes.txt' (" }));

// The same stub as in the table above, but checked for the lower-level line that names the
// resource and so gives the cause.
TEST_F(Stub, EmptyPackageIsExplainedOnTheConsole)
{
    RunResult r = RunStub("QOVO_STUB_STUB_EMPTY", { L"--silent" });
    EXPECT_TRUE(Has(r.err, "error: #0: Failed to locate resource 'BIN_00': ERR_NO_DATA")) << r.err;
}

TEST_F(Stub, VerboseRunPrintsTheSummaryOnItsOwnConsole)
{
    std::wstring dir = tmp + L"\\verbose";
    std::wstring screen, box;
    RunOptions o = Opts();
    o.noStdOutput = true;
    o.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 60000);
        ASSERT_NE(hwnd, nullptr);
        box = MessageBoxText(hwnd);
        screen = ConsoleText(pid);
        PressOk(hwnd);
    };
    RunResult r = RunProgram(StubFromEnv(), { L"--extract", L"--verbose", L"--path", dir, L"--msiparams", L"A=1" }, o);
    EXPECT_EQ(r.exitCode, 0u) << Narrow(box);
    for (std::wstring const &line : std::vector<std::wstring>{
             L"Host architecture        : x86_64", L"Extraction path          : " + dir,
             L"Silent installation      : false", L"Certificate installation : true",
             L"Additional MSI parameters: A=1", L"Logging to file          : <None>" })
        EXPECT_NE(screen.find(line), std::wstring::npos) << Narrow(line) << "\n---\n" << Narrow(screen);
}

// A 32-bit Windows: this suite runs again in a prefix of its own made with
// WINEARCH=win32 (see tst-install.cmake) and is skipped elsewhere.
class Win32Host : public Stub
{
protected:
    void SetUp() override
    {
        // The native machine decides, not the process: a 32-bit test on 64-bit Windows reports a
        // 64-bit native machine and is skipped. A failed call also counts as not 32-bit.
        USHORT uProcess = 0, uNative = 0;
        bool const fX86 = IsWow64Process2(GetCurrentProcess(), &uProcess, &uNative)
                       && uNative == IMAGE_FILE_MACHINE_I386;
        if (!fX86)
        {
            // The run in the 32-bit prefix must not pass by skipping.
            ASSERT_EQ(getenv("QOVO_EXPECT_X86_HOST"), nullptr) << "expected a 32-bit host";
            GTEST_SKIP() << "not a 32-bit host";
        }
        // Reached only on a 32-bit host, as the ASSERT and the skip both return from here, and
        // googletest then leaves out the test body.
        Stub::SetUp();
    }
};

// Without --silent the refusal comes as a box and exit code 1, whereas the silent run in the next
// test ends with 0.
TEST_F(Win32Host, InteractiveInstallIsRefused)
{
    std::wstring text;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 60000);
        ASSERT_NE(hwnd, nullptr);
        text = MessageBoxText(hwnd);
        PressOk(hwnd);
    };
    RunResult r = RunProgram(StubFromEnv(), {}, o);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(text, L"32-bit Windows hosts are not supported by this Qovolane release.");
}

TEST_F(Win32Host, SilentRunExtractsOnlyTheSharedCabinet)
{
    std::wstring dir = tmp + L"\\x86";
    CreateDirectoryW(dir.c_str(), nullptr);
    // The watch has to start before the run: the cabinet is deleted again by the end, so a later
    // listing could not show that it was ever there. That is also why the directory is created
    // first.
    DirectoryWatch watch(dir);
    RunResult r = RunStub("QOVO_STUB", { L"--silent", L"--path", dir });
    std::vector<std::wstring> added = watch.Stop();
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    // Neither architecture's package may appear even for a moment; only the shared cabinet is
    // written.
    EXPECT_EQ(added, std::vector<std::wstring>{ L"common.cab" });
    EXPECT_FALSE(ProductInstalled(kDemoAmd64));
    EXPECT_TRUE(ListDir(dir).empty());
}

} // namespace
