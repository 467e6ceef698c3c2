// Helpers for the end-to-end tests: start a stub the way a script or a user
// would, read everything it prints and its full exit code, look at its
// message boxes, and ask Windows about what it left behind.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The demo product (examples/demo): its product codes and package names.
inline constexpr wchar_t kDemoAmd64[] = L"{6C1F0D3A-5E2B-4A7C-9D18-3B0E7F4A2C01}";
inline constexpr wchar_t kDemoArm64[] = L"{6C1F0D3A-5E2B-4A7C-9D18-3B0E7F4A2C11}";
inline constexpr wchar_t kAmd64Msi[] = L"Qovolane-1.2.0-MultiArch_amd64.msi";
inline constexpr wchar_t kArm64Msi[] = L"Qovolane-1.2.0-MultiArch_arm64.msi";

// "/unix/path" (as CMake passes it) to the Wine drive path "Z:\unix\path";
// a path that already is a Windows path is returned as it is.
std::wstring WinPath(const std::string &path);
std::wstring Widen(const std::string &utf8);
std::string Narrow(const std::wstring &wide);

// The build tree the tests belong to (QOVO_BUILD_DIR, a Unix path).
std::string BuildDir();

// A stub of the build by its name: QOVO_STUB for the product's own,
// QOVO_STUB_<NAME> for the fixture target <name> (underscores for dashes).
std::wstring StubFromEnv(const char *pszVar = "QOVO_STUB");

// Quotes one argument by the Microsoft rules of the C runtime's splitter.
std::wstring QuoteArg(const std::wstring &arg);

struct RunOptions
{
    std::vector<std::pair<std::wstring, std::wstring>> env;  // set (or, with an empty value, unset)
    std::wstring cwd;
    DWORD timeoutMs = 180000;
    // Called once the process runs, with its handle and ID; the run then
    // waits for the process to end.
    std::function<void(HANDLE hProcess, DWORD pid)> whileRunning;
    bool rawCommandLine = false;     // args[0] is the whole command line tail
    std::vector<std::wstring> emptyEnv;   // variables defined with an empty value
    // Called while the process is created but has not run yet (it is
    // started suspended and resumed after the call).
    std::function<void()> beforeStart;
    // When set, standard output goes through a pipe that holds almost
    // nothing and is read only once this returned. It is called as soon as
    // the program has written something there (the program then waits in
    // that write, with everything it holds still held) or has ended.
    std::function<void(HANDLE hProcess)> atFirstOutput;
    // The desktop to start the program on, "station\desktop"
    // (STARTUPINFO.lpDesktop); empty: the test's own.
    std::wstring desktop;
    // Start without standard output, as a program started from Explorer
    // is: a verbose run then opens a console of its own.
    bool noStdOutput = false;
};

struct RunResult
{
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;                 // standard output, as the bytes came
    std::string err;                 // standard error, as the bytes came
    bool timedOut = false;
};

RunResult RunProgram(const std::wstring &exe, const std::vector<std::wstring> &args, const RunOptions &opts = {});

// The message box of a process with this caption, waited for up to
// timeoutMs; null when the process ends first or none comes.
HWND WaitForWindow(const wchar_t *pwszCaption, DWORD pid, DWORD timeoutMs);
std::wstring MessageBoxText(HWND hwnd);
bool MessageBoxHasIcon(HWND hwnd);
void PressOk(HWND hwnd);
// Every visible top-level window the process owns.
std::vector<HWND> WindowsOf(DWORD pid);

// The text on the console that process pid allocated for itself.
std::wstring ConsoleText(DWORD pid);
// Attaches to the console of process pid as soon as it has one, which
// keeps that console, and its text, after the process ended. False when
// the process ended first.
bool AttachToConsoleOf(HANDLE hProcess, DWORD pid);
// The text on the console this process is attached to; detaches from it.
std::wstring AttachedConsoleText();

// Records the names of files created in a directory from construction
// (the watch is armed when the constructor returns) until Stop(). A watch
// that cannot be set up or ends early fails the test.
class DirectoryWatch
{
public:
    explicit DirectoryWatch(const std::wstring &dir);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch &) = delete;
    DirectoryWatch &operator=(const DirectoryWatch &) = delete;
    // Waits until every change made before the call has been seen (a marker
    // file, created and seen last, tells), then returns the names.
    std::vector<std::wstring> Stop();

private:
    std::wstring m_dir;
    std::wstring m_marker;          // name of the end marker
    HANDLE m_hDir = INVALID_HANDLE_VALUE;
    HANDLE m_hArmed = nullptr;      // set once the first read is issued
    HANDLE m_hThread = nullptr;
    DWORD m_dwError = 0;            // written by the thread, read after it ended
    std::vector<std::wstring> m_added;
    static DWORD WINAPI Loop(void *pv);
};

// A new empty directory for one test under the build's e2e area.
std::wstring FreshDir(const std::wstring &name);
bool Exists(const std::wstring &path);
bool IsDirectory(const std::wstring &path);
std::vector<std::wstring> ListDir(const std::wstring &dir);   // names, without . and ..
void RemoveTree(const std::wstring &path);
std::string ReadFileBytes(const std::wstring &path);
void WriteFileBytes(const std::wstring &path, const std::string &bytes);   // fails the test if it cannot
// The Unix path of a Windows one (empty when Wine cannot tell), for the links
// that only Unix calls make.
std::wstring UnixPath(const std::wstring &path);
// Runs a shell script as a Unix process; true once it has ended.
bool RunUnixScript(const std::wstring &script);
// A Unix symbolic link at link (replacing one there) that leads to target,
// which may be a file, a directory or nothing; true once the link is there.
bool MakeUnixLink(const std::wstring &link, const std::wstring &target);

// Windows Installer state of a product code such as L"{6C1F...}".
bool ProductInstalled(const wchar_t *pwszProductCode);
void UninstallProduct(const wchar_t *pwszProductCode);

// The base of the fixtures that run stubs: a fresh directory of the test's
// own, tmp (named after the test), which the runs take as their temporary
// directory (PRYX_TMPDIR, TMP, TEMP), so that what a run leaves behind there
// can be seen.
class StubTest : public testing::Test
{
protected:
    void SetUp() override;
    // "<suite>-<test>" of the running test, with the '/' of parameterised
    // names as '-': a name for its files and directories.
    static std::wstring TestId();
    RunOptions Opts() const;   // the environment above
    RunResult RunStub(const char *pszVar, const std::vector<std::wstring> &args) const;
    std::wstring tmp;
};

} // namespace e2e
