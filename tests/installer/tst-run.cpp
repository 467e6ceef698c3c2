// The run sequence in one process: packages, host and Windows Installer come
// from a test environment, so that the choice of packages by architecture,
// the exit-code rules of several packages and the tamper check run without
// building a stub. Files are real, in a directory of the test's own.
#include "QovoStub.h"
#include "QovoStubCleanup.h"
#include "QovoStubEnvironment.h"
#include "QovoStubExtract.h"
#include "QovoStubLog.h"
#include "QovoStubMessages.h"
#include "QovoStubPackages.h"
#include "tst-errcapture.h"
#include "tst-files.h"

#include <pryx/err.h>
#include <pryx/file.h>
#include <pryx/initterm.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The run looks for the customisation directory beside the executable,
// which needs the runtime's record of the executable's path.
class RuntimeEnv : public testing::Environment
{
public:
    void SetUp() override { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS); }
};
const auto *g_pEnv = testing::AddGlobalTestEnvironment(new RuntimeEnv);

// The test environment: resources by name, the host it claims, and the
// Windows Installer's answers in call order.
std::map<std::string, std::string> g_resources;
uint32_t g_uHost = QOVO_ARCH_AMD64;
std::vector<int> g_installResults;
std::vector<uint32_t> g_installerCodes;   // what the Windows Installer answered, where it differs
struct InstallCall
{
    std::string package;        // file name
    std::vector<std::string> present;   // what the extraction directory held then
    std::string logFile;        // the Windows Installer log it was given, empty for none
};
std::vector<InstallCall> g_installs;
// Called with the name of every resource looked up, before the lookup: what
// another program does meanwhile.
std::function<void(std::string const &)> g_onFindResource;
// Called with the path of every package the Windows Installer is given,
// after the call: what another program does before the next one.
std::function<void(std::string const &)> g_onInstall;

int TestFindResource(const char *pszName, const void **ppvData, size_t *pcbData)
{
    *ppvData = nullptr;
    if (g_onFindResource)
        g_onFindResource(pszName);
    auto it = g_resources.find(pszName);
    if (it == g_resources.end())
        return ERR_GENERAL_FAILURE;
    if (it->second.empty())
        return ERR_NO_DATA;
    *ppvData = it->second.data();
    if (pcbData)
        *pcbData = it->second.size();
    return SUCCESS;
}

// Called at every question for the host's architecture: what another
// program does between the run's steps.
std::function<void()> g_onHost;

uint32_t TestHost()
{
    if (g_onHost)
        g_onHost();
    return g_uHost;
}

std::vector<std::string> ListDir(const std::string &dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        if (fd.cFileName[0] != '.')
            names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

int TestInstall(const char *pszPackagePath, const char *pszParameters, const char *pszLogFile, InstallerUi, RunLog *pLog,
                uint32_t *puResult)
{
    *puResult = 0;
    // What the product's Windows Installer call writes into the run's log,
    // and the Windows Installer into its own, which it opens by name.
    WriteRunLog(pLog, "Windows Installer: %s, parameters '%s'", pszPackagePath, pszParameters);
    if (pszLogFile)
    {
        HANDLE h = CreateFileA(pszLogFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                               nullptr);
        DWORD cbWritten = 0;
        if (h != INVALID_HANDLE_VALUE)
        {
            WriteFile(h, "=== Logging started ===\r\n", 25, &cbWritten, nullptr);
            CloseHandle(h);
        }
    }
    std::string path = pszPackagePath;
    size_t const slash = path.find_last_of('\\');
    g_installs.push_back({ path.substr(slash + 1), ListDir(path.substr(0, slash)), pszLogFile ? pszLogFile : "" });
    size_t const i = g_installs.size() - 1;
    if (g_onInstall)
        g_onInstall(path);
    int const r = i < g_installResults.size() ? g_installResults[i] : RTEXITCODE_SUCCESS;
    // The Windows Installer's own result, where a test gives one; else the
    // answer stands for it too.
    *puResult = i < g_installerCodes.size() ? g_installerCodes[i] : (uint32_t)r;
    return r;
}

// Called when a package's old file is gone from its name and its own is not
// yet made there.
std::function<void(std::string const &)> g_onNameFreed;

void TestNameFreed(const char *pszPath)
{
    if (g_onNameFreed)
        g_onNameFreed(pszPath);
}

constexpr RunEnvironment g_TestEnvironment = { TestFindResource, TestHost, TestInstall, TestNameFreed };

struct Package
{
    uint32_t arch;
    const char *pszFile;
};

// The container of a stub around pkgs: manifest, headers, and contents that
// differ per package and span more than one compare block.
void SetPackages(std::vector<Package> const &pkgs)
{
    g_resources.clear();
    PackageManifest Manifest = {};
    RTStrCopySized(Manifest.magic, sizeof(Manifest.magic), "QovoInstV1");
    Manifest.cPackages = (uint8_t)pkgs.size();
    g_resources["MANIFEST"] = std::string(reinterpret_cast<char *>(&Manifest), sizeof(Manifest));
    for (size_t i = 0; i < pkgs.size(); i++)
    {
        char szHdr[16], szBin[16];
        snprintf(szHdr, sizeof(szHdr), "HDR_%02u", (unsigned)i);
        snprintf(szBin, sizeof(szBin), "BIN_%02u", (unsigned)i);
        PackageHeader Hdr = {};
        Hdr.architecture = pkgs[i].arch;
        RTStrCopySized(Hdr.resourceName, sizeof(Hdr.resourceName), szBin);
        RTStrCopySized(Hdr.fileName, sizeof(Hdr.fileName), pkgs[i].pszFile);
        g_resources[szHdr] = std::string(reinterpret_cast<char *>(&Hdr), sizeof(Hdr));
        g_resources[szBin] = std::string(70000 + i, (char)('a' + i));
    }
}

class Run : public testing::Test
{
protected:
    void SetUp() override
    {
        char szTmp[MAX_PATH];
        GetTempPathA(sizeof(szTmp), szTmp);
        GetCurrentDirectoryA(sizeof(szCwd), szCwd);
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');   // parameterised names
        base = std::string(szTmp) + "qovo-run-" + std::to_string(GetCurrentProcessId()) + "-" + name;
        ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
        err.Start(base + ".err.txt");
        BindMessageMode(&settings.silent);
        g_uHost = QOVO_ARCH_AMD64;
        g_installResults.clear();
        g_installerCodes.clear();
        g_installs.clear();
        g_onFindResource = nullptr;
        g_onInstall = nullptr;
        g_onHost = nullptr;
        g_onNameFreed = nullptr;
        extractDir = base + "\\x";
    }
    void TearDown() override
    {
        err.Stop();
        SetCurrentDirectoryA(szCwd);
        for (auto const &name : ListDir(base))
            DeleteFileA((base + "\\" + name).c_str());
        EXPECT_TRUE(RemoveDirectoryA(base.c_str())) << "the test directory was not left empty";
    }
    // A silent run into a new directory below the test's, without the
    // certificate (the store is not the test's to change).
    int RunOnce(bool fExtractOnly = false, bool fIgnoreReboot = false)
    {
        __builtin_memset(&settings, 0, sizeof(settings));
        settings.silent = true;
        settings.extractOnly = fExtractOnly;
        settings.ignoreReboot = fIgnoreReboot;
        settings.enableLogging = fLogging;
        settings.msiExitCodes = fMsiExitCodes;
        RTStrCopySized(settings.extractionDir, sizeof(settings.extractionDir), extractDir.c_str());
        RTStrCopySized(settings.logFile, sizeof(settings.logFile), ownLog.c_str());
        RTStrCopySized(settings.msiParameters, sizeof(settings.msiParameters), msiParameters.c_str());
        RTStrCopySized(settings.hiddenProperties, sizeof(settings.hiddenProperties), hiddenProperties.c_str());
        return RunInstaller(&settings, &g_TestEnvironment);
    }
    std::string ErrText() { return err.Text(); }
    RunSettings settings = {};
    std::string base;
    std::string extractDir;   // the run's --path
    std::string ownLog;       // the run's --log-file, empty for none
    bool fLogging = false;    // --logging
    bool fMsiExitCodes = false;   // --msi-exit-codes
    std::string msiParameters;      // what --msi-prop and the like made
    std::string hiddenProperties;   // --hide-prop names
    char szCwd[MAX_PATH] = {};
    ErrCapture err;
};

std::vector<Package> const g_MultiArch = {
    { QOVO_ARCH_X86, "p-x86.msi" },
    { QOVO_ARCH_AMD64, "p-amd64.msi" },
    { QOVO_ARCH_ARM64, "p-arm64.msi" },
    { QOVO_ARCH_ANY, "common.cab" },
};

// A setup whose Windows Installer packages are all for other hosts installs
// nothing: that is a failure that names the host and what the setup has,
// before anything is extracted; one without any package is no such case.
TEST_F(Run, NoPackageForTheHostIsAFailure)
{
    SetPackages({ { QOVO_ARCH_X86, "p-x86.msi" }, { QOVO_ARCH_ANY, "common.cab" } });
    g_uHost = QOVO_ARCH_AMD64;
    EXPECT_EQ(RunOnce(), 1) << ErrText();
    EXPECT_TRUE(g_installs.empty());
    EXPECT_NE(ErrText().find("This setup has no package for this x86_64 host: its packages are for x86."),
              std::string::npos) << ErrText();
    EXPECT_FALSE(Exists(extractDir)) << "a directory was left for a setup that installs nothing";

    SetPackages({ { QOVO_ARCH_ANY, "common.cab" } });
    EXPECT_EQ(RunOnce(), 0) << ErrText();
}

struct ChoiceCase
{
    uint32_t host;
    const char *pszInstalled;   // the one MSI handed to the Windows Installer
};

class RunChoice : public Run, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(RunChoice, OnlyThePackagesOfTheHostAreExtractedAndInstalled)
{
    SetPackages(g_MultiArch);
    g_uHost = GetParam().host;
    // A 32-bit host only runs silently; all runs here are silent.
    ASSERT_EQ(RunOnce(), 0) << ErrText();
    ASSERT_EQ(g_installs.size(), 1u);
    EXPECT_EQ(g_installs[0].package, GetParam().pszInstalled);
    std::vector<std::string> present = g_installs[0].present;
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, (std::vector<std::string>{ "common.cab", GetParam().pszInstalled }));
    EXPECT_EQ(GetFileAttributesA((base + "\\x").c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
}

INSTANTIATE_TEST_SUITE_P(Hosts, RunChoice,
                         testing::Values(ChoiceCase{ QOVO_ARCH_X86, "p-x86.msi" },
                                         ChoiceCase{ QOVO_ARCH_AMD64, "p-amd64.msi" },
                                         ChoiceCase{ QOVO_ARCH_ARM64, "p-arm64.msi" }));

TEST_F(Run, ExtractOnlyTakesEveryPackageWhateverItsArchitecture)
{
    SetPackages(g_MultiArch);
    g_uHost = QOVO_ARCH_ARM64;
    ASSERT_EQ(RunOnce(true), 0) << ErrText();
    EXPECT_TRUE(g_installs.empty());
    std::string const dir = base + "\\x";
    std::vector<std::string> present = ListDir(dir);
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, (std::vector<std::string>{ "common.cab", "p-amd64.msi", "p-arm64.msi", "p-x86.msi" }));
    for (size_t i = 0; i < g_MultiArch.size(); i++)
    {
        WIN32_FILE_ATTRIBUTE_DATA Data;
        ASSERT_TRUE(GetFileAttributesExA((dir + "\\" + g_MultiArch[i].pszFile).c_str(), GetFileExInfoStandard, &Data));
        EXPECT_EQ(Data.nFileSizeLow, 70000 + i);
    }
    SetCurrentDirectoryA(szCwd);   // extraction leaves the run in its directory
    for (auto const &name : present)
        EXPECT_TRUE(DeleteFileA((dir + "\\" + name).c_str())) << "still held: " << name;
    EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
}

struct ExitCase
{
    std::vector<int> results;   // the Windows Installer's answers, package by package
    bool ignoreReboot;
    int rcExit;
    size_t cCalls;
};

class RunExit : public Run, public testing::WithParamInterface<ExitCase> {};

TEST_P(RunExit, ResultOfSeveralPackages)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.msi" }, { QOVO_ARCH_ANY, "c.msi" } });
    g_installResults = GetParam().results;
    EXPECT_EQ(RunOnce(false, GetParam().ignoreReboot), GetParam().rcExit) << ErrText();
    EXPECT_EQ(g_installs.size(), GetParam().cCalls);
    EXPECT_EQ(GetFileAttributesA((base + "\\x").c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RunExit,
    testing::Values(ExitCase{ { 0, 0, 0 }, false, 0, 3 },
                    // A reboot request is kept through later successes...
                    ExitCase{ { 3010, 0, 0 }, false, 3010, 3 }, ExitCase{ { 0, 3010, 0 }, false, 3010, 3 },
                    ExitCase{ { 0, 0, 3010 }, false, 3010, 3 },
                    // ... and replaced by a later failure, which ends the installs.
                    ExitCase{ { 3010, 1, 0 }, false, 1, 2 }, ExitCase{ { 1, 0, 0 }, false, 1, 1 },
                    ExitCase{ { 0, 0, 1 }, false, 1, 3 },
                    // --ignore-reboot turns only the reboot request into success.
                    ExitCase{ { 0, 3010, 0 }, true, 0, 3 }, ExitCase{ { 3010, 1, 0 }, true, 1, 2 }));

TEST_F(Run, MissingPackageContentsEndTheRunAndLeaveNothing)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.msi" } });
    g_resources.erase("BIN_01");
    EXPECT_EQ(RunOnce(), 1);
    EXPECT_TRUE(g_installs.empty());
    EXPECT_NE(ErrText().find("#1: Failed to locate resource 'BIN_01': ERR_GENERAL_FAILURE"), std::string::npos)
        << ErrText();
    EXPECT_EQ(GetFileAttributesA((base + "\\x").c_str()), INVALID_FILE_ATTRIBUTES) << "left behind";
}

TEST_F(Run, ShortPackageHeaderIsRefused)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" } });
    g_resources["HDR_00"].resize(100);
    EXPECT_EQ(RunOnce(), 1);
    EXPECT_TRUE(g_installs.empty());
    EXPECT_NE(ErrText().find("Internal error: Package header #0 is malformed"), std::string::npos) << ErrText();
}

// The proof itself, on a file held the way extraction holds it: a changed
// byte in the second block, a changed size and a changed file ID are each
// found and named.
struct TamperCase
{
    const char *pszName;
    size_t offChanged;          // a byte of the file that differs, or SIZE_MAX
    size_t cbFile;              // the file's size
    uint64_t idNodeDelta;       // added to the file ID the writer saw
    int rc;
    const char *pszMessage;
};

class RunTamper : public Run, public testing::WithParamInterface<TamperCase> {};

TEST_P(RunTamper, CheckOfTheHeldFile)
{
    TamperCase const &c = GetParam();
    std::string const resource(131072, 'r');
    std::string contents(c.cbFile, 'r');
    if (c.offChanged != SIZE_MAX)
        contents[c.offChanged] = 'X';
    std::string const path = base + "\\pkg.msi";
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, path.c_str(), RTFOPEN_READWRITE | RTFOPEN_DENY_WRITE | RTFOPEN_CREATE), SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, contents.data(), contents.size(), nullptr), SUCCESS);
    ASSERT_EQ(RTFileSeek(hFile, 0, RTFILE_SEEK_BEGIN, nullptr), SUCCESS);
    RTOBJINFO Written;
    ASSERT_EQ(RTFileQueryInfo(hFile, &Written, RTOBJADD_UNIX), SUCCESS);
    Written.u.Unix.idNode += c.idNodeDelta;

    EXPECT_EQ(CheckExtractedFile(hFile, &Written, reinterpret_cast<const uint8_t *>(resource.data()),
                                 resource.size(), path.c_str(), 7),
              c.rc);
    std::string const text = ErrText();
    if (c.pszMessage)
    {
        EXPECT_EQ(text.rfind("error: #7: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.pszMessage), std::string::npos) << text;
    }
    else
        EXPECT_EQ(text, "");
    RTFileClose(hFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTamper,
    testing::Values(TamperCase{ "Intact", SIZE_MAX, 131072, 0, SUCCESS, nullptr },
                    TamperCase{ "ByteInSecondBlock", 70000, 131072, 0, ERR_MISMATCH,
                                "has change (mismatch in 0x10000 byte block at 0x10000)" },
                    TamperCase{ "LastByte", 131071, 131072, 0, ERR_MISMATCH,
                                "has change (mismatch in 0x10000 byte block at 0x10000)" },
                    TamperCase{ "Longer", SIZE_MAX, 131073, 0, ERR_MISMATCH, "changed: 131 073, expected 131 072" },
                    TamperCase{ "Shorter", SIZE_MAX, 65536, 0, ERR_MISMATCH, "changed: 65 536, expected 131 072" },
                    TamperCase{ "OtherFileId", SIZE_MAX, 131072, 1, ERR_MISMATCH, "File ID of" }),
    [](testing::TestParamInfo<TamperCase> const &info) { return std::string(info.param.pszName); });

// A --path that exists before the run is the user's: an install empties it
// of what it extracted and leaves the directory.
TEST_F(Run, ExistingEmptyPathIsKeptAfterAnInstall)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.cab" } });
    ASSERT_TRUE(CreateDirectoryA(extractDir.c_str(), nullptr));
    ASSERT_EQ(RunOnce(), 0) << ErrText();
    EXPECT_EQ(g_installs.size(), 1u);
    EXPECT_TRUE(Exists(extractDir)) << "the run removed a directory it did not create";
    EXPECT_TRUE(ListDir(extractDir).empty());
    RemoveDirectoryA(extractDir.c_str());
}

// A Unix symbolic link at link that leads to the directory target.
bool LinkBehindTheRunsBack(std::string const &link, std::string const &target)
{
    return RunUnixCommand("Z:\\bin\\ln -s", { target, link },
                          [&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Removes the Unix link at link, which must still lead to something (else
// Windows does not see it, and its end cannot be told).
void UnlinkBehindTheRunsBack(std::string const &link)
{
    RunUnixCommand("Z:\\bin\\rm", { link }, [&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

// Moves a directory by a Unix call, which the sharing of Windows handles
// does not stop (as another client of a file server is not stopped), and
// waits until it is gone from its old path.
bool MoveBehindTheRunsBack(std::string const &from, std::string const &to)
{
    return RunUnixCommand("Z:\\bin\\mv", { from, to },
                          [&] { return GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

// The directory parent moved to moved behind the run's back, and the path
// dir below parent (or parent itself) built anew in its place: what the run
// held is then elsewhere and its path leads to a substitute.
bool ReplaceBehindTheRunsBack(std::string const &parent, std::string const &moved, std::string const &dir)
{
    if (!MoveBehindTheRunsBack(parent, moved) || !CreateDirectoryA(parent.c_str(), nullptr))
        return false;
    for (size_t off = parent.size() + 1; off <= dir.size(); off++)
        if ((off == dir.size() || dir[off] == '\\') && !CreateDirectoryA(dir.substr(0, off).c_str(), nullptr))
            return false;
    return true;
}

// The run holds the directories above the extraction directory, so that
// nobody can rename them; where that does not stop a rename (a file server
// with other clients), the path is checked again after the last package:
// when another directory was put in its place during the extraction of a
// later package (its parent moved away and the same path built anew, before
// the later package's file is created, so that this file is written and
// proven in the new one), nothing is installed.
class RunReplaced : public Run, public testing::WithParamInterface<bool> {};

// In an install each package's own check before the Windows Installer sees
// it too; an extraction only has the check after the last package.
TEST_P(RunReplaced, DirectoryReplacedDuringALaterPackageIsRefused)
{
    bool const fExtractOnly = GetParam();
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.msi" } });
    std::string const parent = base + "\\parent";
    std::string const moved = base + "\\moved";
    ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
    extractDir = parent + "\\x";
    bool fSwapped = false;
    DWORD dwRenameError = 0;
    // The second package's bytes are looked up before its file is made.
    g_onFindResource = [&](std::string const &name) {
        if (name != "BIN_01" || fSwapped)
            return;
        if (!MoveFileExA(parent.c_str(), moved.c_str(), 0))
            dwRenameError = GetLastError();
        fSwapped = ReplaceBehindTheRunsBack(parent, moved, extractDir);
    };
    EXPECT_EQ(RunOnce(fExtractOnly), 1) << ErrText();
    EXPECT_EQ(dwRenameError, (DWORD)ERROR_SHARING_VIOLATION) << "a held parent was renamed by a Windows call";
    EXPECT_TRUE(fSwapped) << GetLastError();
    EXPECT_TRUE(g_installs.empty());
    std::string const text = ErrText();
    EXPECT_NE(text.find("Extraction path '" + extractDir + "' was replaced: file ID 0x"), std::string::npos) << text;
    SetCurrentDirectoryA(szCwd);
    RemoveTree(parent);
    RemoveTree(moved);
}

// A --path that leads through a link: the --logging log is named from the
// directory's final path, and the own log tells what the run did in the
// words support reads: the information shown, and why the directory stayed.
TEST_F(Run, LoggingLogAndOwnLogNameTheFinalPath)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" } });
    std::string const real = base + "\\real", link = base + "\\link";
    ASSERT_TRUE(CreateDirectoryA(real.c_str(), nullptr));
    ASSERT_TRUE(LinkBehindTheRunsBack(link, real));
    extractDir = link + "\\x";
    ownLog = base + "\\own.log";
    fLogging = true;
    ASSERT_EQ(RunOnce(), 0) << ErrText();
    ASSERT_EQ(g_installs.size(), 1u);
    EXPECT_EQ(g_installs[0].logFile, real + "\\x\\QovoInstallLog.txt");
    std::string const log = ReadAll(ownLog);
    EXPECT_NE(log.find(" extraction directory: " + real + "\\x\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" cleanup: kept the extraction directory " + real + "\\x: the Windows Installer log is in it\n"),
              std::string::npos) << log;

    extractDir = link + "\\y";
    fLogging = false;
    ASSERT_EQ(RunOnce(true), 0) << ErrText();
    std::string const log2 = ReadAll(ownLog);
    EXPECT_NE(log2.find(" info: Files were extracted to: " + real + "\\y\n"), std::string::npos) << log2;
    SetCurrentDirectoryA(szCwd);
    // The link first, while it still leads somewhere: one whose target is
    // gone is nothing to Windows, so its removal could not be waited for.
    UnlinkBehindTheRunsBack(link);
    RemoveTree(real);
    DeleteFileA(ownLog.c_str());
}

// The value of a property the command line hides never reaches the own
// log, neither in the parameter text of the Windows Installer's call nor in
// a message.
TEST_F(Run, HiddenPropertyValueStaysOutOfTheOwnLog)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" } });
    ownLog = base + "\\own.log";
    msiParameters = "USER=bob PASSWORD=\"sw0rd fish\"";
    hiddenProperties = "PASSWORD";
    g_installResults = { 1603 };
    EXPECT_EQ(RunOnce(), 1603) << ErrText();
    std::string const log = ReadAll(ownLog);
    EXPECT_EQ(log.find("sw0rd"), std::string::npos) << log;
    EXPECT_NE(log.find("USER=bob"), std::string::npos) << log;
    DeleteFileA(ownLog.c_str());
}

// With --msi-exit-codes the run ends with the Windows Installer's own code:
// the first failing package's, and for its own refusal the code the
// Windows Installer has for it.
TEST_F(Run, MsiExitCodesPassTheInstallersCodeOn)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.msi" } });
    g_installResults = { 0, 1 };
    g_installerCodes = { 0, 1618 };   // another installation was in progress
    fMsiExitCodes = true;
    EXPECT_EQ(RunOnce(), 1618) << ErrText();
    g_installs.clear();
    fMsiExitCodes = false;
    EXPECT_EQ(RunOnce(), 1) << ErrText();
    g_installs.clear();

    g_installResults = { 3010, 0 };
    g_installerCodes = { 1641, 0 };   // the Windows Installer started the restart
    fMsiExitCodes = true;
    EXPECT_EQ(RunOnce(), 1641) << ErrText();
    g_installerCodes.clear();

    SetPackages({ { QOVO_ARCH_X86, "p-x86.msi" } });
    EXPECT_EQ(RunOnce(), 1633) << ErrText();
    fMsiExitCodes = false;
    EXPECT_EQ(RunOnce(), 1) << ErrText();
}

// A new temporary directory is held from its creation; if its parent is moved
// away behind the run's back and the same path built anew before the first
// package, the check before the first package refuses the substitute, so
// that no package is ever written into it.
TEST_F(Run, TemporaryDirectoryReplacedBeforeTheFirstPackageIsRefused)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" } });
    std::string const parent = base + "\\tp", moved = base + "\\moved", root = parent + "\\t";
    ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    char szOld[MAX_PATH] = {};
    bool const fHadOld = GetEnvironmentVariableA("PRYX_TMPDIR", szOld, sizeof(szOld)) != 0;
    SetEnvironmentVariableA("PRYX_TMPDIR", root.c_str());
    bool fSwapped = false;
    // The first question after the directory was made: the run's own, right
    // after it held the directory and before it extracts.
    g_onHost = [&] {
        std::vector<std::string> const names = ListDir(root);
        if (fSwapped || names.size() != 1)
            return;
        fSwapped = ReplaceBehindTheRunsBack(parent, moved, root + "\\" + names[0]);
    };
    bool fBytesLookedUp = false;
    g_onFindResource = [&](std::string const &name) { fBytesLookedUp |= name == "BIN_00"; };
    extractDir.clear();
    int const rcExit = RunOnce();
    SetEnvironmentVariableA("PRYX_TMPDIR", fHadOld ? szOld : nullptr);
    EXPECT_EQ(rcExit, 1) << ErrText();
    EXPECT_TRUE(fSwapped) << GetLastError();
    EXPECT_FALSE(fBytesLookedUp) << "a package was written into the substitute";
    EXPECT_TRUE(g_installs.empty());
    EXPECT_NE(ErrText().find("' was replaced: file ID 0x"), std::string::npos) << ErrText();
    SetCurrentDirectoryA(szCwd);
    RemoveTree(parent);
    RemoveTree(moved);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunReplaced, testing::Values(false, true),
                         [](testing::TestParamInfo<bool> const &info) {
                             return std::string(info.param ? "ExtractOnly" : "Install");
                         });

// Between two Windows Installer calls the directory is moved away (its parent
// renamed behind the run's back) and the same path built anew: the check of
// the directory before the next call refuses it, although the next package
// itself is still the held, proven file.
TEST_F(Run, DirectoryMovedBetweenTwoInstallerCallsIsRefused)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.msi" } });
    std::string const parent = base + "\\parent";
    std::string const moved = base + "\\moved";
    ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
    extractDir = parent + "\\x";
    bool fSwapped = false;
    g_onInstall = [&](std::string const &) {
        if (!fSwapped)
            fSwapped = ReplaceBehindTheRunsBack(parent, moved, extractDir);
    };
    EXPECT_EQ(RunOnce(), 1) << ErrText();
    EXPECT_TRUE(fSwapped) << GetLastError();
    ASSERT_EQ(g_installs.size(), 1u) << "the Windows Installer was called after the directory was replaced";
    std::string const text = ErrText();
    EXPECT_NE(text.find("Extraction path '" + extractDir + "' was replaced: file ID 0x"), std::string::npos) << text;
    SetCurrentDirectoryA(szCwd);
    RemoveTree(parent);
    RemoveTree(moved);
}

// A second name given to a package after its proof (a hard link made while
// the first package installs) keeps it from the Windows Installer.
TEST_F(Run, HardLinkMadeAfterTheProofIsRefused)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" }, { QOVO_ARCH_ANY, "b.msi" } });
    std::string const other = base + "\\other-name.msi";
    bool fLinked = false;
    g_onInstall = [&](std::string const &path) {
        std::string const second = path.substr(0, path.find_last_of('\\')) + "\\b.msi";
        fLinked = CreateHardLinkA(other.c_str(), second.c_str(), nullptr);
    };
    EXPECT_EQ(RunOnce(), 1) << ErrText();
    EXPECT_TRUE(fLinked) << GetLastError();
    ASSERT_EQ(g_installs.size(), 1u) << "a package with two names reached the Windows Installer";
    std::string const text = ErrText();
    EXPECT_NE(text.find("b.msi' has 2 names (hard links), expected 1"), std::string::npos) << text;
    DeleteFileA(other.c_str());
}

// A package's old file is replaced by removing its name and making the file
// new: a file another program puts at the name in between is refused, and
// neither it nor what a link there leads to is written.
TEST_F(Run, FilePutAtAFreedNameIsRefused)
{
    SetPackages({ { QOVO_ARCH_ANY, "a.msi" } });
    ASSERT_TRUE(CreateDirectoryA(extractDir.c_str(), nullptr));
    std::string const name = extractDir + "\\a.msi";
    WriteAll(name, "an old copy");
    bool fPut = false;
    g_onNameFreed = [&](std::string const &path) {
        fPut = path == name && WriteAll(path, "put there by another program");
    };
    EXPECT_EQ(RunOnce(), 1) << ErrText();
    EXPECT_TRUE(fPut);
    EXPECT_TRUE(g_installs.empty());
    EXPECT_EQ(ReadAll(name), "put there by another program");
    std::string const text = ErrText();
    EXPECT_NE(text.find("#0: Failed to create/replace '" + name + "' for writing: ERR_ALREADY_EXISTS"),
              std::string::npos)
        << text;
    DeleteFileA(name.c_str());
    RemoveDirectoryA(extractDir.c_str());
}

} // namespace
