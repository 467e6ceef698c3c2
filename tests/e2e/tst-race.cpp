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

// The racer for one stub run: started before the stub, stopped after it.
class RacerRun
{
public:
    explicit RacerRun(const std::wstring &parent)
    {
        std::wstring const tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        std::wstring const readyName = L"QovoRacerReady-" + tag, stopName = L"QovoRacerStop-" + tag;
        m_hReady = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        m_hStop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
        m_outFile = parent + L".racer.out";
        SECURITY_ATTRIBUTES sa = { sizeof(sa), nullptr, TRUE };
        m_hOut = CreateFileW(m_outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        std::wstring cmd = QuoteArg(WinPath(QOVO_RACER));
        for (auto const &a : { parent, WinPath(QOVO_RACE_ORIGINAL), WinPath(QOVO_RACE_SUBSTITUTE), readyName,
                               stopName, std::wstring(kPackageName) })
            cmd += L" " + QuoteArg(a);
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

class Race : public testing::TestWithParam<RaceKind>
{
protected:
    void SetUp() override
    {
        for (const wchar_t *code : { kOriginal, kSubstitute })
            UninstallProduct(code);
    }
    void TearDown() override
    {
        for (const wchar_t *code : { kOriginal, kSubstitute })
            UninstallProduct(code);
    }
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
        // A verbose run writes to a console of its own, which the test keeps
        // by attaching to it, to read the run's messages there.
        // The console is let go at once after the run: its host process
        // holds the run's inherited pipes.
        std::wstring console;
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
        for (const wchar_t *code : { kOriginal, kSubstitute })
            UninstallProduct(code);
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

} // namespace
