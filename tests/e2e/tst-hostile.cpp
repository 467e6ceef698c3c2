// The hostile-environment catalogue: what a run does with absurd arguments,
// odd paths, broken temporary-directory variables, a vanished current
// directory, a full disk and a read-only target. Every case checks the full
// exit code, the message, that nothing it was given is lost and that nothing
// is left behind.
#include "e2e-util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace e2e;

namespace {

// Cyrillic, CJK and an emoji (a surrogate pair in UTF-16).
const wchar_t kNonAscii[] = L"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u4e2d\u6587 \U0001F600";

// The drives of the hostile-fs fixture (hostile-fs.sh).
const wchar_t kFullDrive[] = L"Q:";
// Two cases need a directory named "existing" in the root of this drive, and it has to be empty
// because they list it in emptyAfter.
const wchar_t kReadOnlyDrive[] = L"R:";

// A case's own scratch area: root for what it sets up, tmp for TMP/TEMP.
struct Area
{
    std::wstring root;
    // This is a subdirectory of root, so root itself is never empty and cannot be named in
    // emptyAfter.
    std::wstring tmp;
};

// What a case sets up before the run and expects after it.
struct Scene
{
    std::vector<std::wstring> args;
    RunOptions opts;
    std::wstring exe;                          // empty: the case's stub
    std::string message;                       // standard error or output contains it
    std::vector<std::wstring> emptyAfter;      // directories that must be empty afterwards
    std::vector<std::wstring> absentAfter;     // paths that must not exist afterwards
    std::vector<std::pair<std::wstring, std::string>> filesAfter;   // files with the bytes they must hold
    std::shared_ptr<void> hold;                // what the case keeps open during the run (an attacker's handle)
};

struct HostileCase
{
    // Serves both as the googletest name and as part of the scratch directory's name, so it must
    // be unique and consist of letters and digits.
    const char *pszName;
    const char *pszStub;            // QOVO_STUB or QOVO_STUB_<FIXTURE>
    DWORD exitCode;
    // Checked in both directions: a case with false fails if the product is there after the run.
    bool fInstalls;                 // the demo product is installed afterwards
    // Runs inside the test body, after the fixture has made the scratch area and before the
    // program starts.
    std::function<void(Area const &, Scene &)> setUp;
};

std::wstring Repeat(wchar_t ch, size_t n)
{
    return std::wstring(n, ch);
}

// An absolute directory path of exactly cch characters under base, made of
// components of at most 100 characters; created when fCreate.
std::wstring LongDir(const std::wstring &base, size_t cch, bool fCreate)
{
    // base has to be at least two characters shorter than cch, room for a backslash and one
    // letter; a base that is already long enough comes back unchanged. With a base of 60 and cch
    // 310 the components are 100, 100 and 47 letters: 60 + 101 + 101 + 48 = 310.
    std::wstring path = base;
    while (path.size() < cch)
    {
        size_t const cchLeft = cch - path.size() - 1;
        // A remainder of 101 is the special case. Taking 100 would leave one character, enough for
        // a backslash but not for a name, so 90 is taken and the next round adds a backslash and
        // 10 letters.
        size_t const cchPart = cchLeft > 100 ? (cchLeft - 100 < 2 ? 90 : 100) : cchLeft;
        path += L"\\" + Repeat(L'd', cchPart);
        if (fCreate)
            CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
    }
    return path;
}

// The prefix is needed to reach the deep levels LongDir() creates. It also switches off path
// normalisation, so path must be absolute and use backslashes.
void RemoveLongTree(const std::wstring &path)
{
    RemoveTree(L"\\\\?\\" + path);
}

// The temporary-directory variables all set to value (PRYX_TMPDIR unset).
void SetTmp(Scene &s, const std::wstring &value)
{
    // Replaces the whole list, including the area.tmp entries from the test. PRYX_TMPDIR has to be
    // dealt with too, because it is consulted before TMP and TEMP and would hide the value under
    // test.
    s.opts.env = { { L"PRYX_TMPDIR", L"" }, { L"TMP", value }, { L"TEMP", value } };
}

std::string Utf8(const std::wstring &w)
{
    return Narrow(w);
}

constexpr char kVictimBytes[] = "the user's own file";

// A file of somebody else's that a planted link leads to.
std::wstring Victim(Area const &a)
{
    std::wstring const victim = a.root + L"\\precious.txt";
    WriteFileBytes(victim, kVictimBytes);
    return victim;
}

// A copy of the stub with a ".custom" directory beside it (one file in it,
// one in a subdirectory).
std::wstring StubWithCustomDir(Area const &a)
{
    std::wstring const dir = a.root + L"\\stub";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring const exe = dir + L"\\QovoStub.exe";
    CopyFileW(StubFromEnv().c_str(), exe.c_str(), FALSE);
    CreateDirectoryW((dir + L"\\.custom").c_str(), nullptr);
    CreateDirectoryW((dir + L"\\.custom\\sub").c_str(), nullptr);
    WriteFileBytes(dir + L"\\.custom\\settings.ini", "[custom]");
    WriteFileBytes(dir + L"\\.custom\\sub\\more.txt", "more");
    return exe;
}

const HostileCase kCases[] = {
    // What the run writes besides its packages goes only into files it made
    // or proved: planted links and hard links under a log's name are refused
    // before anything is extracted, and the file behind them is untouched.
    { "OwnLogThroughSymbolicLink", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const victim = Victim(a), log = a.root + L"\\own.log";
          ASSERT_TRUE(MakeUnixLink(log, victim));
          s.args = { L"--silent", L"--extract", L"--path", a.root + L"\\x", L"--log-file", log };
          s.message = "error: The log file '" + Utf8(log) + "' refused";
          s.filesAfter = { { victim, kVictimBytes } };
          s.absentAfter = { a.root + L"\\x" };
      } },
    { "OwnLogHardLink", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const victim = Victim(a), log = a.root + L"\\own.log";
          ASSERT_TRUE(CreateHardLinkW(log.c_str(), victim.c_str(), nullptr)) << GetLastError();
          s.args = { L"--silent", L"--extract", L"--path", a.root + L"\\x", L"--log-file", log };
          s.message = "error: The log file '" + Utf8(log) + "' refused: it has 2 names (hard links), expected 1";
          s.filesAfter = { { victim, kVictimBytes } };
          s.absentAfter = { a.root + L"\\x" };
      } },
    { "RefusedCommandLineLogThroughSymbolicLink", "QOVO_STUB", 2, false,
      [](Area const &a, Scene &s) {
          std::wstring const victim = Victim(a), log = a.root + L"\\own.log";
          ASSERT_TRUE(MakeUnixLink(log, victim));
          s.args = { L"--silent", L"--log-file", log, L"--slient" };
          s.filesAfter = { { victim, kVictimBytes } };
      } },
    // Another process that holds the log open for writing (it made the file
    // first in a folder others can write) could add lines: the run refuses it.
    { "OwnLogHeldOpenForWritingByAnother", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const log = a.root + L"\\own.log";
          HANDLE h = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_NEW, 0, nullptr);
          ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
          s.hold = std::shared_ptr<void>(h, CloseHandle);
          s.args = { L"--silent", L"--extract", L"--path", a.root + L"\\x", L"--log-file", log };
          s.message = "error: Failed to open the log file '" + Utf8(log) + "': ERR_SHARING_VIOLATION";
          s.absentAfter = { a.root + L"\\x" };
      } },
    { "MsiLogThroughSymbolicLink", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const victim = Victim(a), log = a.root + L"\\msi.log";
          ASSERT_TRUE(MakeUnixLink(log, victim));
          s.args = { L"--silent", L"--path", a.root + L"\\x", L"--msi-log-file", log };
          s.message = "error: The MSI log file '" + Utf8(log) + "' refused";
          s.filesAfter = { { victim, kVictimBytes } };
          s.absentAfter = { a.root + L"\\x" };
      } },
    { "LoggingLogPlantedInExistingPath", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const victim = Victim(a), dir = a.root + L"\\x";
          CreateDirectoryW(dir.c_str(), nullptr);
          ASSERT_TRUE(MakeUnixLink(dir + L"\\QovoInstallLog.txt", victim));
          s.args = { L"--silent", L"--logging", L"--path", dir };
          s.message = "error: The MSI log file '" + Utf8(dir) + "\\QovoInstallLog.txt' refused";
          s.filesAfter = { { victim, kVictimBytes } };
          s.absentAfter = { dir + L"\\" + kAmd64Msi };
      } },
    { "LogFileNamedLikeADevice", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          s.args = { L"--silent", L"--extract", L"--path", a.root + L"\\x", L"--log-file", a.root + L"\\nul.log" };
          s.message = "error: The log file '" + Utf8(a.root) + "\\nul.log' refused: Windows would not take its part "
                      "'nul.log' as it stands";
          s.absentAfter = { a.root + L"\\x" };
      } },
    { "MsiLogFileNamedLikeADevice", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          s.args = { L"--silent", L"--path", a.root + L"\\x", L"--msi-log-file", a.root + L"\\COM1" };
          s.message = "error: The MSI log file '" + Utf8(a.root) + "\\COM1' refused";
          s.absentAfter = { a.root + L"\\x" };
      } },
    // The customisation copy into an existing --path: a planted link named
    // .custom is refused; a planted hard link inside it is replaced, never
    // written through.
    { "CustomCopyThroughPlantedLink", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const dir = a.root + L"\\x", elsewhere = a.root + L"\\elsewhere";
          CreateDirectoryW(dir.c_str(), nullptr);
          CreateDirectoryW(elsewhere.c_str(), nullptr);
          ASSERT_TRUE(MakeUnixLink(dir + L"\\.custom", elsewhere));
          s.exe = StubWithCustomDir(a);
          s.args = { L"--silent", L"--no-silent-cert", L"--path", dir };
          s.message = "error: '" + Utf8(dir) + "\\.custom' is already there and is not a plain directory";
          s.emptyAfter = { elsewhere };
      } },
    { "CustomCopyOverPlantedHardLink", "QOVO_STUB", 0, true,
      [](Area const &a, Scene &s) {
          std::wstring const victim = Victim(a), dir = a.root + L"\\x";
          CreateDirectoryW(dir.c_str(), nullptr);
          CreateDirectoryW((dir + L"\\.custom").c_str(), nullptr);
          ASSERT_TRUE(CreateHardLinkW((dir + L"\\.custom\\settings.ini").c_str(), victim.c_str(), nullptr))
              << GetLastError();
          s.exe = StubWithCustomDir(a);
          s.args = { L"--silent", L"--no-silent-cert", L"--path", dir };
          s.filesAfter = { { victim, kVictimBytes }, { dir + L"\\.custom\\settings.ini", "[custom]" },
                           { dir + L"\\.custom\\sub\\more.txt", "more" } };
      } },
    // Where the final path of the extraction directory cannot be had (Wine
    // answers nothing above MAX_PATH), the run refuses rather than go on
    // with a path through a link; nothing is extracted.
    { "PathWhoseFinalPathCannotBeHad", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const deep = LongDir(a.root, 300, true), link = a.root + L"\\short";
          ASSERT_TRUE(MakeUnixLink(link, deep));
          s.args = { L"--silent", L"--path", link + L"\\pkg" };
          s.absentAfter = { L"\\\\?\\" + deep + L"\\pkg" };
      } },
    { "ArgumentOf8000Characters", "QOVO_STUB", 2, false,
      [](Area const &, Scene &s) {
          // PropertyValueOf4000Characters is the counterpart that still fits the same space.
          s.args = { L"--silent", L"--msiparams", L"A=" + Repeat(L'a', 8000) };
          s.message = "error: Out of space for MSI parameters and properties";
      } },
    { "PathOf8000Characters", "QOVO_STUB", 2, false,
      [](Area const &a, Scene &s) {
          // This length is refused while parsing, hence 2. The 310-character path further down
          // passes the parser and fails later, with 1.
          s.args = { L"--silent", L"--path", a.root + L"\\" + Repeat(L'p', 8000) };
          s.message = "error: Extraction path is too long (ERR_BUFFER_OVERFLOW)";
      } },
    { "FiveThousandArguments", "QOVO_STUB", 0, false,
      [](Area const &a, Scene &s) {
          s.args = { L"--extract", L"--path", a.root + L"\\many" };
          // The repeats add 5000 times 3 characters, 15000 in all, which stays below the 32767
          // that Windows allows for a command line. Repeating the switch must be harmless.
          for (int i = 0; i < 5000; i++)
              s.args.push_back(L"-s");
          s.message = "Files were extracted to: " + Utf8(a.root) + "\\many\r\n";
          s.filesAfter = { { a.root + L"\\many\\common.cab", "" } };
      } },
    { "PathOver300CharactersForAnInstall", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          // The directory is not created, so that absentAfter can show that the refusal comes
          // without leaving any part of it behind.
          std::wstring const dir = LongDir(a.root, 310, false);
          s.args = { L"--silent", L"--path", dir };
          // 310 for the directory, 1 for the backslash and 34 for the package's file name make
          // 345, well over 259.
          s.message = "error: Package path too long for the Windows Installer (" + std::to_string(310 + 1 + 34)
                    + " characters, at most 259): " + Utf8(dir) + "\\Qovolane-1.2.0-MultiArch_amd64.msi";
          // Names the first component LongDir() adds, which has 100 letters as long as root is
          // shorter than 208 characters. If any deeper level had been created, this one would
          // exist too.
          s.absentAfter = { a.root + L"\\" + Repeat(L'd', 100) };
      } },
    // The run proves the directory it extracts into by its final path. Wine
    // gives no final path above MAX_PATH characters (Windows does), so there
    // the proof cannot be made and the run refuses, writing nothing.
    { "PathOver300CharactersForAnExtraction", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const dir = LongDir(a.root, 310, true);
          s.args = { L"--silent", L"--extract", L"--path", dir };
          s.message = "error: Failed to resolve extraction path '" + Utf8(dir) + "': ERR_FILENAME_TOO_LONG";
          s.absentAfter = { L"\\\\?\\" + dir + L"\\common.cab" };
      } },
    { "PathNamingAFile", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const file = a.root + L"\\precious.txt";
          // The known contents are compared after the run, so overwriting the file would be
          // noticed as well as deleting it.
          WriteFileBytes(file, "the user's own file");
          s.args = { L"--silent", L"--path", file };
          s.message = "error: Extraction path '" + Utf8(file) + "' exists and is not a directory.";
          s.filesAfter = { { file, "the user's own file" } };
      } },
    { "ExtractionPathNamingAFile", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const file = a.root + L"\\precious.txt";
          WriteFileBytes(file, "the user's own file");
          s.args = { L"--silent", L"--extract", L"--path", file };
          s.message = "error: Extraction path '" + Utf8(file) + "' exists and is not a directory.";
          s.filesAfter = { { file, "the user's own file" } };
      } },
    // Windows opens a device for a name like NUL and drops a final dot or
    // space: such a --path would be created by one name and used by another.
    { "PathNamingADevice", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          s.opts.cwd = a.root;
          s.args = { L"--silent", L"--path", L"NUL" };
          s.message = "error: Extraction path '" + Utf8(a.root) + "\\NUL' refused: Windows would not take its part 'NUL'";
          s.absentAfter = { L"\\\\?\\" + a.root + L"\\NUL" };
      } },
    { "ExtractionPathBelowADevice", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          s.args = { L"--silent", L"--extract", L"--path", a.root + L"\\con.txt\\x" };
          s.message = "error: Extraction path '" + Utf8(a.root) + "\\con.txt\\x' refused: Windows would not take its "
                      "part 'con.txt'";
          s.absentAfter = { L"\\\\?\\" + a.root + L"\\con.txt" };
      } },
    { "PathEndingInADot", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          s.args = { L"--silent", L"--path", a.root + L"\\pkg." };
          s.message = "error: Extraction path '" + Utf8(a.root) + "\\pkg.' refused: Windows would not take its part "
                      "'pkg.'";
          s.absentAfter = { L"\\\\?\\" + a.root + L"\\pkg.", a.root + L"\\pkg" };
      } },
    { "LogFileInAMissingDirectory", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const log = a.root + L"\\no such dir\\install.log";
          s.args = { L"--silent", L"--msi-log-file", log };
          // The run is expected to refuse and not to create the directory itself, which
          // absentAfter checks.
          s.message = "error: The directory of the MSI log file '" + Utf8(log) + "' does not exist.";
          s.absentAfter = { a.root + L"\\no such dir" };
      } },
    { "LogFileNamingADirectory", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const log = a.root + L"\\logs";
          CreateDirectoryW(log.c_str(), nullptr);
          s.args = { L"--silent", L"--msi-log-file", log };
          s.message = "error: The MSI log file '" + Utf8(log) + "' is a directory.";
          s.emptyAfter = { log };
      } },
    { "PropertyValueOf4000Characters", "QOVO_STUB", 0, true,
      [](Area const &, Scene &s) {
          s.args = { L"--silent", L"--msi-prop", L"QOVOLONG", Repeat(L'v', 4000) };
      } },
    { "MsiParametersWithANewline", "QOVO_STUB", 0, true,
      [](Area const &, Scene &s) {
          // One argument with a line break inside. The case asks only that the installation goes
          // through, not which values the properties end up with.
          s.args = { L"--silent", L"--msiparams", L"QOVOA=1\nQOVOB=2" };
      } },
    // A command line that has no UTF-8 form is refused by the start-up
    // before anything runs: the runtime cannot initialise (3).
    { "UnpairedSurrogateInAnArgument", "QOVO_STUB", 3, false,
      [](Area const &, Scene &s) {
          s.args = { L"--silent", L"--msiparams", L"QOVOA=\xD800x" };
          s.message = "Failed to convert command line to UTF-8: -62";
      } },
    { "UnpairedSurrogateInThePath", "QOVO_STUB", 3, false,
      [](Area const &a, Scene &s) {
          s.args = { L"--silent", L"--path", a.root + L"\\bad\xDC00name" };
          s.message = "Failed to convert command line to UTF-8: -62";
          s.absentAfter = { a.root + L"\\bad\xDC00name" };
      } },
    { "NonAsciiExtractionPath", "QOVO_STUB", 0, false,
      [](Area const &a, Scene &s) {
          std::wstring const dir = a.root + L"\\" + kNonAscii;
          s.args = { L"--silent", L"--extract", L"--path", dir };
          // The console shows the name in its code page, not in UTF-8.
          s.message = "Files were extracted to: " + Utf8(a.root) + "\\";
          // The files are looked up by their real wide names, which verifies the part of the path
          // that the message check leaves out.
          s.filesAfter = { { dir + L"\\" + kAmd64Msi, "" }, { dir + L"\\" + kArm64Msi, "" },
                           { dir + L"\\common.cab", "" } };
      } },
    { "NonAsciiLogPath", "QOVO_STUB", 0, true,
      [](Area const &a, Scene &s) {
          std::wstring const logDir = a.root + L"\\" + kNonAscii;
          // The directory has to exist beforehand, since a log file in a missing directory is
          // refused.
          CreateDirectoryW(logDir.c_str(), nullptr);
          s.args = { L"--silent", L"--msi-log-file", logDir + L"\\\U0001F4DD \u65e5\u5fd7.log" };
          s.filesAfter = { { logDir + L"\\\U0001F4DD \u65e5\u5fd7.log", "" } };
      } },
    // Wine's Installer takes the source directory through the ANSI code
    // page ("?" for each letter), so it cannot find the shared cabinet; the
    // run reports the Installer's failure and removes what it extracted.
    { "NonAsciiInstallPath", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const dir = a.root + L"\\" + kNonAscii;
          s.args = { L"--silent", L"--path", dir };
          s.message = "error: Installation failed! Error: Installation failure.";
          s.absentAfter = { dir };
      } },
    { "CurrentDirectoryThatNoLongerExists", "QOVO_STUB", 0, true,
      [](Area const &a, Scene &s) {
          std::wstring const cwd = a.root + L"\\gone";
          CreateDirectoryW(cwd.c_str(), nullptr);
          s.opts.cwd = cwd;
          // The hook runs after setUp has returned, so cwd is captured by value; a reference would
          // dangle. The directory must exist when it is chosen and be gone when the program
          // starts.
          s.opts.beforeStart = [cwd] { RemoveDirectoryW(cwd.c_str()); };
          s.args = { L"--silent" };
          s.absentAfter = { cwd };
      } },
    { "TempPointingAtNothing", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          SetTmp(s, a.root + L"\\nothing");
          s.args = { L"--silent" };
          s.message = "error: Failed to create extraction path: ERR_PATH_NOT_FOUND";
          s.absentAfter = { a.root + L"\\nothing" };
      } },
    { "TempPointingAtAFile", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const file = a.root + L"\\tmpfile";
          WriteFileBytes(file, "not a directory");
          SetTmp(s, file);
          s.args = { L"--silent" };
          // A file in place of the directory gives the same status as a missing directory; the
          // difference in this case is that the file must survive unchanged.
          s.message = "error: Failed to create extraction path: ERR_PATH_NOT_FOUND";
          s.filesAfter = { { file, "not a directory" } };
      } },
    { "TempOf250Characters", "QOVO_STUB", 1, false,
      [](Area const &a, Scene &s) {
          std::wstring const dir = LongDir(a.root, 250, true);
          SetTmp(s, dir);
          s.args = { L"--silent" };
          // An install extracts into a subdirectory with a 24-character name under TMP: 250 + 1 +
          // 24 + 1 + 34 = 310. The message shows that name as a row of X.
          s.message = "error: Package path too long for the Windows Installer (" + std::to_string(250 + 1 + 24 + 1 + 34)
                    + " characters, at most 259): " + Utf8(dir) + "\\XXXXXXXXXXXXXXXXXXXXXXXX\\"
                    + "Qovolane-1.2.0-MultiArch_amd64.msi";
          s.emptyAfter = { L"\\\\?\\" + dir };
      } },
    { "RelativeTemp", "QOVO_STUB", 0, true,
      [](Area const &a, Scene &s) {
          CreateDirectoryW((a.root + L"\\reltmp").c_str(), nullptr);
          SetTmp(s, L"reltmp");
          // The relative TMP is resolved against the current directory, so this keeps reltmp
          // inside the scratch area.
          s.opts.cwd = a.root;
          s.args = { L"--silent" };
          s.emptyAfter = { a.root + L"\\reltmp" };
      } },
    { "RelativeTempForAnExtraction", "QOVO_STUB", 0, false,
      [](Area const &a, Scene &s) {
          CreateDirectoryW((a.root + L"\\reltmp").c_str(), nullptr);
          SetTmp(s, L"reltmp");
          s.opts.cwd = a.root;
          s.args = { L"--silent", L"--extract" };
          // The relative value is reported as an absolute path. An extraction without --path goes
          // straight into the temporary directory, with no subdirectory of its own as an install
          // has.
          s.message = "Files were extracted to: " + Utf8(a.root) + "\\reltmp\r\n";
          s.filesAfter = { { a.root + L"\\reltmp\\common.cab", "" } };
      } },
    { "EmptyTemp", "QOVO_STUB", 1, false,
      [](Area const &, Scene &s) {
          s.opts.env = { { L"PRYX_TMPDIR", L"" } };
          // An empty value in env stands for an unset variable, so variables that are set but
          // empty need this separate list.
          s.opts.emptyEnv = { L"TMP", L"TEMP" };
          s.args = { L"--silent" };
          s.message = "error: Failed to find temporary directory: the variable that names it (PRYX_TMPDIR, TMP, "
                      "TEMP or USERPROFILE, the first one set) is empty";
      } },
    { "StartedFromADirectoryWithSpacesAndPercent", "QOVO_STUB", 0, true,
      [](Area const &a, Scene &s) {
          std::wstring const dir = a.root + L"\\dir with spaces %TMP% 100%";
          CreateDirectoryW(dir.c_str(), nullptr);
          // The percent names are to be taken literally in the program's name, the current
          // directory and --path. Setting exe makes the test run this copy in place of the case's
          // stub.
          s.exe = dir + L"\\Qovo Stub %PATH%.exe";
          CopyFileW(StubFromEnv().c_str(), s.exe.c_str(), FALSE);
          s.opts.cwd = dir;
          s.args = { L"--silent", L"--path", L"out %TEMP%" };
          s.absentAfter = { dir + L"\\out %TEMP%" };
      } },
    { "DiskFullDuringExtraction", "QOVO_STUB_STUB_DISKFULL", 1, false,
      [](Area const &, Scene &s) {
          std::wstring const dir = std::wstring(kFullDrive) + L"\\extract";
          s.args = { L"--silent", L"--extract", L"--path", dir };
          s.message = "error: Error extracting package #1 (bulk1.cab): ERR_DISK_FULL";
          // The complete package stays, the truncated one is removed.
          s.filesAfter = { { dir + L"\\small.cab", "A small cabinet that fits the full disk.\n" } };
          s.absentAfter = { dir + L"\\bulk1.cab" };
      } },
    { "DiskFullDuringAnInstall", "QOVO_STUB_STUB_DISKFULL", 1, false,
      [](Area const &, Scene &s) {
          // The backslash matters: "Q:" alone would mean the current directory of that drive, not
          // its root.
          SetTmp(s, std::wstring(kFullDrive) + L"\\");
          s.args = { L"--silent" };
          s.message = "error: Error extracting package #1 (bulk1.cab): ERR_DISK_FULL";
          // Unlike the extraction above, a failed install removes the complete first package too,
          // so the drive must be empty again.
          s.emptyAfter = { std::wstring(kFullDrive) + L"\\" };
      } },
    { "ReadOnlyTarget", "QOVO_STUB", 1, false,
      [](Area const &, Scene &s) {
          std::wstring const dir = std::wstring(kReadOnlyDrive) + L"\\new";
          s.args = { L"--silent", L"--path", dir };
          s.message = "error: Failed to create extraction path '" + Utf8(dir) + "': ERR_ACCESS_DENIED";
          s.absentAfter = { dir };
      } },
    { "ReadOnlyExistingTarget", "QOVO_STUB", 1, false,
      [](Area const &, Scene &s) {
          std::wstring const dir = std::wstring(kReadOnlyDrive) + L"\\existing";
          s.args = { L"--silent", L"--extract", L"--path", dir };
          // The directory exists already, so the failure moves from creating it to writing the
          // first package; packages are counted from 0.
          s.message = "error: Error extracting package #0 (" + Utf8(kAmd64Msi) + "): ERR_ACCESS_DENIED";
          s.emptyAfter = { dir };
      } },
    { "ReadOnlyTemp", "QOVO_STUB", 1, false,
      [](Area const &, Scene &s) {
          SetTmp(s, std::wstring(kReadOnlyDrive) + L"\\existing");
          s.args = { L"--silent" };
          // TMP itself exists, but the subdirectory for the run cannot be made in it, so the
          // failure is one of creating the path and not of writing a package.
          s.message = "error: Failed to create extraction path: ERR_ACCESS_DENIED";
          s.emptyAfter = { std::wstring(kReadOnlyDrive) + L"\\existing" };
      } },
};

class Hostile : public testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        // A product left by an earlier test would break every case that expects none to be
        // installed.
        UninstallProduct(kDemoAmd64);
        std::wstring const name = Widen(GetParam().pszName);
        area.root = FreshDir(L"hostile-" + name);
        area.tmp = area.root + L"\\tmp";
        CreateDirectoryW(area.tmp.c_str(), nullptr);
        RemoveTree(std::wstring(kFullDrive) + L"\\extract");
        // The full drive is shared by the cases. Leftovers would take up space and could change
        // which package no longer fits, and they would show up in the check that the drive is
        // empty.
        for (auto const &name : ListDir(std::wstring(kFullDrive) + L"\\"))
            RemoveTree(std::wstring(kFullDrive) + L"\\" + name);
    }
    void TearDown() override
    {
        UninstallProduct(kDemoAmd64);
        // The plain RemoveTree() call would not do here, because some cases leave trees deeper
        // than the usual path limit.
        RemoveLongTree(area.root);
        for (auto const &name : ListDir(std::wstring(kFullDrive) + L"\\"))
            RemoveTree(std::wstring(kFullDrive) + L"\\" + name);
    }
    Area area;
};

TEST_P(Hostile, ClearOutcomeNothingLostNothingLeft)
{
    HostileCase const &c = GetParam();
    ASSERT_TRUE(IsDirectory(std::wstring(kFullDrive) + L"\\")) << "the hostile-fs fixture did not mount Q:";
    ASSERT_TRUE(IsDirectory(std::wstring(kReadOnlyDrive) + L"\\existing")) << "the hostile-fs fixture did not mount R:";

    Scene s;
    s.opts.env = { { L"PRYX_TMPDIR", area.tmp }, { L"TMP", area.tmp }, { L"TEMP", area.tmp } };
    c.setUp(area, s);
    RunResult r = RunProgram(s.exe.empty() ? StubFromEnv(c.pszStub) : s.exe, s.args, s.opts);

    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (!s.message.empty())
    {
        EXPECT_NE((r.err + r.out).find(s.message), std::string::npos) << "expected: " << s.message << "\n"
                                                                       << r.out << r.err;
    }
    if (c.exitCode != 0)
    {
        EXPECT_FALSE(r.err.empty()) << "a failure without a message";
    }
    EXPECT_EQ(ProductInstalled(kDemoAmd64), c.fInstalls);

    EXPECT_EQ(ListDir(area.tmp), std::vector<std::wstring>{}) << "left in TMP";
    for (auto const &dir : s.emptyAfter)
        EXPECT_EQ(ListDir(dir), std::vector<std::wstring>{}) << "left in " << Narrow(dir) << "\n" << r.out << r.err;
    for (auto const &path : s.absentAfter)
        EXPECT_FALSE(Exists(path)) << Narrow(path) << "\n" << r.out << r.err;
    for (auto const &[path, bytes] : s.filesAfter)
    {
        EXPECT_TRUE(Exists(path)) << Narrow(path);
        if (!bytes.empty())
        {
            EXPECT_EQ(ReadFileBytes(path), bytes) << Narrow(path);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Hostile, testing::ValuesIn(kCases),
                         [](testing::TestParamInfo<HostileCase> const &info) { return info.param.pszName; });

} // namespace
