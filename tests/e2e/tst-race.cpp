// The tamper race: while a stub runs, a racer program of the same user
// tries to change its packages and its extraction directory (see
// racer/qovo-racer.cpp). Every run must either fail with exit 1 and say
// that extraction went wrong, or succeed with the original package: the
// substitute product never installed, the original one installed with its
// own payload (an extraction: the original package in place when the run
// reports it), no change made while the stub held what it had checked, and
// no package of the stub found in a directory the racer put in its place.
#include "e2e-util.h"

#include <gtest/gtest.h>
#include <msi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace e2e;

namespace {

const wchar_t kOriginal[] = L"{1E5B9C40-1111-4A00-8000-000000000021}";
const wchar_t kOriginalComponent[] = L"{1E5B9C40-1111-4A00-8000-000000000121}";
const wchar_t kSubstitute[] = L"{1E5B9C40-1111-4A00-8000-000000000022}";
const wchar_t kSubstituteComponent[] = L"{1E5B9C40-1111-4A00-8000-000000000122}";
const wchar_t kPackageName[] = L"RaceOrig.msi";

unsigned RunsPerKind()
{
    // The environment wins over the configured count, for a longer soak.
    if (const char *psz = getenv("QOVO_RACE_RUNS"); psz && atoi(psz) > 0)
        return (unsigned)atoi(psz);
    return QOVO_RACE_RUNS;
}

bool Has(const std::string &hay, const char *pszNeedle)
{
    return hay.find(pszNeedle) != std::string::npos;
}

using Counts = std::map<std::string, long>;

// The performance counter in milliseconds: the clock of the racer's events.
double NowMs()
{
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return (double)now.QuadPart * 1000.0 / (double)freq.QuadPart;
}

// A hostile program for one stub run: started before the stub, stopped
// after it. Its arguments name its two events as "<ready>" and "<stop>".
class RacerRun
{
public:
    RacerRun(const std::wstring &exe, std::vector<std::wstring> args, const std::wstring &outBase)
    {
        std::wstring const tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        std::wstring const readyName = L"QovoRacerReady-" + tag, stopName = L"QovoRacerStop-" + tag;
        m_hReady = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        m_hStop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
        m_outFile = outBase + L".racer.out";
        SECURITY_ATTRIBUTES sa = { sizeof(sa), nullptr, TRUE };
        m_hOut = CreateFileW(m_outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        std::wstring cmd = QuoteArg(exe);
        for (auto &a : args)
            cmd += L" " + QuoteArg(a == L"<ready>" ? readyName : a == L"<stop>" ? stopName : a);
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = m_hOut;
        si.hStdError = m_hOut;
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &si,
                            &m_pi))
            m_error = "CreateProcessW of the racer failed: " + std::to_string(GetLastError());
        else
        {
            HANDLE ah[2] = { m_hReady, m_pi.hProcess };
            if (WaitForMultipleObjects(2, ah, FALSE, 30000) != WAIT_OBJECT_0)
                m_error = "the racer did not get ready";
        }
    }
    // The racer that attacks every file and directory below parent.
    explicit RacerRun(const std::wstring &parent)
        : RacerRun(WinPath(QOVO_RACER),
                   { parent, WinPath(QOVO_RACE_ORIGINAL), WinPath(QOVO_RACE_SUBSTITUTE), L"<ready>", L"<stop>",
                     kPackageName },
                   parent)
    {
    }
    ~RacerRun()
    {
        Stop();
        for (HANDLE h : { m_hReady, m_hStop, m_hOut, m_pi.hProcess, m_pi.hThread })
            if (h && h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        DeleteFileW(m_outFile.c_str());
    }
    const std::string &Error() const { return m_error; }
    // What the racer achieved, line by line, once it stopped.
    const std::string &Events() const { return m_events; }

    // Stops the racer and returns what it achieved; an "error" entry when
    // it did not end cleanly.
    Counts Stop()
    {
        if (m_fStopped)
            return m_counts;
        m_fStopped = true;
        SetEvent(m_hStop);
        DWORD dwExit = 1;
        if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_pi.hProcess, &dwExit);
        CloseHandle(m_hOut);
        m_hOut = nullptr;
        std::istringstream in(ReadFileBytes(m_outFile));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("event ", 0) == 0)
                m_events += line + "\n";
            else if (size_t off = line.find('='); off != std::string::npos)
                m_counts[line.substr(0, off)] = atol(line.c_str() + off + 1);
        if (dwExit != 0 || m_counts.empty())
            m_counts["error"] = 1;
        return m_counts;
    }

private:
    HANDLE m_hReady = nullptr, m_hStop = nullptr, m_hOut = nullptr;
    PROCESS_INFORMATION m_pi = {};
    std::wstring m_outFile;
    std::string m_error, m_events;
    bool m_fStopped = false;
    Counts m_counts;
};

// The key file of an installed component, read; empty when not installed.
std::string InstalledPayload(const wchar_t *pwszProduct, const wchar_t *pwszComponent)
{
    wchar_t wsz[MAX_PATH] = {};
    DWORD cwc = MAX_PATH;
    if (MsiGetComponentPathW(pwszProduct, pwszComponent, wsz, &cwc) != INSTALLSTATE_LOCAL)
        return {};
    return ReadFileBytes(wsz);
}

struct RaceKind
{
    const char *pszName;
    std::vector<std::wstring> args;   // "<path>" stands for a new directory under the watched one
    bool fInstalls;
    bool fVerbose;                    // its messages go to a console of its own
    unsigned cRunsDivisor;            // runs: the configured count divided by this, at least 2
};

// The messages of a run that found its packages or its directory changed.
bool SaysExtractionFailed(const std::string &err)
{
    return Has(err, "Error extracting package #") || Has(err, "extraction path") || Has(err, "Extraction path")
        || Has(err, "which we just created");
}

void UninstallBoth()
{
    for (const wchar_t *code : { kOriginal, kSubstitute })
        UninstallProduct(code);
}

// Neither product installed before and after each case.
template <typename Kind> class WithProductsGone : public testing::TestWithParam<Kind>
{
protected:
    void SetUp() override { UninstallBoth(); }
    void TearDown() override { UninstallBoth(); }
};

class Race : public WithProductsGone<RaceKind>
{
};

TEST_P(Race, NoChangedPackageIsInstalledOrReportedAsExtracted)
{
    RaceKind const &k = GetParam();
    std::string const payload = ReadFileBytes(WinPath(QOVO_RACE_PAYLOAD));
    std::string const original = ReadFileBytes(WinPath(QOVO_RACE_ORIGINAL));
    ASSERT_FALSE(payload.empty());
    ASSERT_FALSE(original.empty());
    std::wstring const area = FreshDir(L"race-" + Widen(k.pszName));
    unsigned const cRuns = std::max(RunsPerKind() / k.cRunsDivisor, 2u);
    Counts total;
    unsigned cSucceeded = 0, cRefused = 0;
    for (unsigned iRun = 0; iRun < cRuns; iRun++)
    {
        // The stub's temporary directory is the racer's hunting ground;
        // the area around it takes the racer's own files.
        std::wstring const watched = area + L"\\run" + std::to_wstring(iRun);
        CreateDirectoryW(watched.c_str(), nullptr);
        std::vector<std::wstring> args = k.args;
        for (auto &a : args)
            if (a == L"<path>")
                a = watched + L"\\pkg";

        RacerRun racer(watched);
        ASSERT_EQ(racer.Error(), "");
        RunOptions o;
        o.env = { { L"PRYX_TMPDIR", watched }, { L"TMP", watched }, { L"TEMP", watched } };
        // An extraction's report is the last thing the run does while it
        // holds the packages: the racer stops while the run waits in it.
        // (An install reports nothing on success; it releases the packages
        // itself in its clean-up, still running, where the racer goes on.)
        bool fHeldAtReport = false;
        std::string extractedAtReport;
        if (!k.fInstalls)
            o.atFirstOutput = [&](HANDLE hProcess) {
                racer.Stop();
                fHeldAtReport = WaitForSingleObject(hProcess, 0) == WAIT_TIMEOUT;
                extractedAtReport = ReadFileBytes(watched + L"\\pkg\\" + kPackageName);
            };
        // A verbose run started without standard output writes to a console
        // of its own, which the test keeps by attaching to it, to read the
        // run's messages there.
        // The console is let go at once after the run: its host process
        // holds the run's inherited pipes.
        std::wstring console;
        o.noStdOutput = k.fVerbose;
        if (k.fVerbose)
            o.whileRunning = [&console](HANDLE hProcess, DWORD pid) {
                if (!AttachToConsoleOf(hProcess, pid))
                    return;
                WaitForSingleObject(hProcess, 180000);
                console = AttachedConsoleText();
            };
        double const msStart = NowMs();
        RunResult r = RunProgram(WinPath(BuildDir() + "/stubs/stub-race.exe"), args, o);
        double const msEnd = NowMs();
        r.err += Narrow(console);
        Counts c = racer.Stop();
        for (auto const &[key, value] : c)
            total[key] += value;

        std::string line;
        for (auto const &[key, value] : c)
            if (value)
                line += " " + key + "=" + std::to_string(value);
        std::string firstError;
        if (size_t off = r.err.find("error: "); off != std::string::npos)
            firstError = r.err.substr(off, r.err.find('\n', off) - off);
        std::printf("%s run %u: exit %lu in %.2f s%s%s, racer:%s\n", k.pszName, iRun, r.exitCode,
                    (msEnd - msStart) / 1000.0, firstError.empty() ? "" : ", ", firstError.c_str(), line.c_str());
        char szTimes[96];
        std::snprintf(szTimes, sizeof(szTimes), "stub ran from %.1f ms to %.1f ms\n", msStart, msEnd);
        std::string const what = "run " + std::to_string(iRun) + ", racer:" + line + "\n" + szTimes + racer.Events()
                               + r.out + r.err;

        ASSERT_EQ(c["error"], 0) << "the racer failed; " << what;
        if (k.fVerbose)
        {
            ASSERT_TRUE(Has(r.err, "Host architecture")) << "the run's console was not read; " << what;
        }
        EXPECT_FALSE(ProductInstalled(kSubstitute)) << "the substituted package reached the Windows Installer; " << what;
        EXPECT_EQ(InstalledPayload(kSubstitute, kSubstituteComponent), "") << what;
        if (r.exitCode == 0)
        {
            cSucceeded++;
            if (!k.fInstalls)
            {
                EXPECT_TRUE(fHeldAtReport) << "the run ended before its report was read; " << what;
                EXPECT_TRUE(extractedAtReport == original) << "the package reported as extracted is not the original; "
                                                           << what;
            }
            EXPECT_EQ(c["heldChanged"], 0) << "success reported after a change while the stub held it; " << what;
            EXPECT_EQ(c["stubFileInRacerDir"], 0)
                << "success reported after extracting into the racer's directory; " << what;
            if (k.fInstalls)
            {
                EXPECT_EQ(InstalledPayload(kOriginal, kOriginalComponent), payload)
                    << "the original product is not installed as built; " << what;
            }
        }
        else
        {
            cRefused++;
            EXPECT_EQ(r.exitCode, 1u) << what;
            EXPECT_TRUE(SaysExtractionFailed(r.err)) << "failed without saying that extraction went wrong; " << what;
            EXPECT_FALSE(ProductInstalled(kOriginal)) << what;
        }
        UninstallBoth();
        if (HasFailure())
            break;
    }
    std::string line;
    for (auto const &[key, value] : total)
        line += " " + key + "=" + std::to_string(value);
    std::printf("%s: %u runs, %u succeeded, %u refused; racer in total:%s\n", k.pszName, cRuns, cSucceeded, cRefused,
                line.c_str());
    RemoveTree(area);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Race,
    // --verbose opens a console between making the temporary directory and
    // extracting into it: the widest gap for a swap of the directory, where
    // a few runs say as much as many; each takes seconds for its console.
    testing::Values(RaceKind{ "InstallInTemporaryDirectory", { L"--silent" }, true, false, 1 },
                    RaceKind{ "VerboseInstallInTemporaryDirectory", { L"--silent", L"--verbose" }, true, true, 5 },
                    RaceKind{ "InstallWithNewPath", { L"--silent", L"--path", L"<path>" }, true, false, 1 },
                    RaceKind{ "ExtractToNewPath", { L"--silent", L"--extract", L"--path", L"<path>" }, false, false,
                              1 }),
    [](testing::TestParamInfo<RaceKind> const &info) { return std::string(info.param.pszName); });

// The way to the package, changed once the run has written and checked it:
// a parent of the extraction directory renamed with a tree of the
// attacker's at its old path, or a link in --path pointed elsewhere. The
// Windows Installer must still get the package the run proved, or the run
// must refuse.
struct AfterProofKind
{
    const char *pszName;
    bool fRelink;   // else a rename of the parent
    bool fTempDir;  // the temporary directory, else --path
};

class AfterProof : public WithProductsGone<AfterProofKind>
{
};

TEST_P(AfterProof, TheInstallerGetsTheProvenPackageOrNone)
{
    AfterProofKind const &k = GetParam();
    std::string const payload = ReadFileBytes(WinPath(QOVO_RACE_PAYLOAD));
    std::string const substitute = ReadFileBytes(WinPath(QOVO_RACE_SUBSTITUTE));
    ASSERT_FALSE(payload.empty());
    std::wstring const area = FreshDir(L"afterproof-" + Widen(k.pszName));
    // The attack lands this long after the package is complete: before the
    // last check of the directory up to well into the Installer's start.
    unsigned const s_aDelays[] = { 2, 5, 10, 20, 40 };
    unsigned cAttacked = 0, cSucceeded = 0, cRefused = 0;
    for (unsigned iRun = 0; iRun < sizeof(s_aDelays) / sizeof(s_aDelays[0]); iRun++)
    {
        std::wstring const run = area + L"\\run" + std::to_wstring(iRun);
        std::wstring const parent = run + L"\\parent";
        CreateDirectoryW(run.c_str(), nullptr);
        CreateDirectoryW(parent.c_str(), nullptr);
        std::vector<std::wstring> args = { L"--silent" };
        RunOptions o;
        o.env = { { L"PRYX_TMPDIR", parent }, { L"TMP", parent }, { L"TEMP", parent } };
        std::vector<std::wstring> moverArgs;
        std::wstring const delay = std::to_wstring(s_aDelays[iRun]);
        if (k.fRelink)
        {
            // parent\\link leads to parent\\real until the mover points it at
            // parent\\other, which holds the substitute under the same names.
            std::wstring const real = parent + L"\\real", other = parent + L"\\other";
            CreateDirectoryW(real.c_str(), nullptr);
            CreateDirectoryW(other.c_str(), nullptr);
            CreateDirectoryW((other + L"\\pkg").c_str(), nullptr);
            WriteFileBytes(other + L"\\pkg\\" + kPackageName, substitute);
            ASSERT_TRUE(MakeUnixLink(parent + L"\\link", real)) << Narrow(parent);
            args.insert(args.end(), { L"--path", parent + L"\\link\\pkg" });
            moverArgs = { L"relink", real, kPackageName, WinPath(QOVO_RACE_ORIGINAL), WinPath(QOVO_RACE_SUBSTITUTE),
                          delay, L"<ready>", L"<stop>", UnixPath(parent + L"\\link"), UnixPath(other) };
        }
        else
        {
            if (!k.fTempDir)
                args.insert(args.end(), { L"--path", parent + L"\\pkg" });
            moverArgs = { L"rename", parent, kPackageName, WinPath(QOVO_RACE_ORIGINAL), WinPath(QOVO_RACE_SUBSTITUTE),
                          delay, L"<ready>", L"<stop>", parent };
        }
        RacerRun mover(WinPath(QOVO_MOVER), moverArgs, run);
        ASSERT_EQ(mover.Error(), "");
        RunResult r = RunProgram(WinPath(BuildDir() + "/stubs/stub-race.exe"), args, o);
        Counts c = mover.Stop();
        std::string firstError;
        if (size_t off = r.err.find("error: "); off != std::string::npos)
            firstError = r.err.substr(off, r.err.find('\n', off) - off);
        std::printf("%s run %u (%s ms): exit %lu%s%s, mover: found=%ld attacked=%ld winError=%ld\n", k.pszName, iRun,
                    Narrow(delay).c_str(), r.exitCode, firstError.empty() ? "" : ", ", firstError.c_str(), c["found"],
                    c["attacked"], c["winError"]);
        std::string const what = "run " + std::to_string(iRun) + "\n" + r.out + r.err;
        ASSERT_EQ(c["error"], 0) << "the mover failed; " << what;
        EXPECT_EQ(c["found"], 1) << "the mover never saw the package; " << what;
        cAttacked += c["attacked"] != 0;
        EXPECT_FALSE(ProductInstalled(kSubstitute)) << "the substituted package reached the Windows Installer; " << what;
        if (r.exitCode == 0)
        {
            cSucceeded++;
            EXPECT_EQ(InstalledPayload(kOriginal, kOriginalComponent), payload) << what;
        }
        else
        {
            cRefused++;
            EXPECT_EQ(r.exitCode, 1u) << what;
            EXPECT_TRUE(Has(r.err, "error: ")) << "failed without saying why; " << what;
        }
        UninstallBoth();
        if (HasFailure())
            break;
    }
    std::printf("%s: %u attacks landed, %u runs succeeded, %u refused\n", k.pszName, cAttacked, cSucceeded, cRefused);
    RemoveTree(area);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AfterProof,
    testing::Values(AfterProofKind{ "RenameParentOfTemporaryDirectory", false, true },
                    AfterProofKind{ "RenameParentOfNewPath", false, false },
                    AfterProofKind{ "RelinkComponentOfPath", true, false }),
    [](testing::TestParamInfo<AfterProofKind> const &info) { return std::string(info.param.pszName); });

// A hard link under a package's name in an existing --path directory: the
// run replaces the name and never writes through it into the other file.
TEST(PlantedName, HardLinkInExistingPathKeepsItsTargetIntact)
{
    UninstallBoth();
    std::string const payload = ReadFileBytes(WinPath(QOVO_RACE_PAYLOAD));
    std::wstring const area = FreshDir(L"planted-hardlink");
    std::wstring const victim = area + L"\\precious.txt", dir = area + L"\\pkg";
    WriteFileBytes(victim, "the user's own file");
    CreateDirectoryW(dir.c_str(), nullptr);
    ASSERT_TRUE(CreateHardLinkW((dir + L"\\" + kPackageName).c_str(), victim.c_str(), nullptr)) << GetLastError();
    RunOptions o;
    o.env = { { L"PRYX_TMPDIR", area }, { L"TMP", area }, { L"TEMP", area } };
    RunResult r = RunProgram(WinPath(BuildDir() + "/stubs/stub-race.exe"), { L"--silent", L"--path", dir }, o);
    EXPECT_TRUE(ReadFileBytes(victim) == "the user's own file") << "the file behind the link was written; " << r.out
                                                                 << r.err;
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(InstalledPayload(kOriginal, kOriginalComponent), payload) << r.out << r.err;
    EXPECT_TRUE(IsDirectory(dir)) << "the directory that was there before the run is gone";
    EXPECT_FALSE(Exists(dir + L"\\" + kPackageName)) << "the package stayed behind";
    UninstallProduct(kOriginal);
    RemoveTree(area);
}

} // namespace
