// The installer's command line: its own option table and option handling
// (QovoStubCmdLine.cpp) on an argument vector from the input. The message
// functions format their text as the real ones do and keep nothing.
// Properties: the result and the settings are those of the reference
// (model-cmdline.h): flags, counters, which paths are set and the MSI
// parameter text to the byte; the result is -1 (go on) or a documented exit
// code; the settings hold terminated strings; a run that goes on has
// absolute paths.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/getopt.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

#include "fuzz-common.h"
#include "model-cmdline.h"

#include <pryx/path.h>

extern const CertificateEntry g_aCertificates[] = {{nullptr, 0}};
extern const unsigned g_cCertificates = 0;
extern const unsigned g_uVersionMajor = 1;
extern const unsigned g_uVersionMinor = 2;
extern const unsigned g_uVersionBuild = 0;
extern const unsigned g_uVersionRevision = 42;
extern const char g_szProductName[] = "Qovolane";
extern const char g_szProductTitle[] = "Qovolane Installer";
extern const char g_szDefaultLogFile[] = "";
extern const bool g_fMsiExitCodes = false;
extern const char *const g_apszHiddenProperties[] = {nullptr};
extern const unsigned g_cHiddenProperties = 0;

namespace {

void FormatAndDrop(const char *pszFormat, va_list va)
{
    char *psz = nullptr;
    ptrdiff_t const cch = RTStrPrintfAllocV(&psz, pszFormat, va, "fuzz/cmdline");
    FUZZ_CHECK(cch >= 0 && psz && strlen(psz) == (size_t)cch);
    RTStrRelease(psz);
}

bool IsTerminated(const char *pch, size_t cb)
{
    return memchr(pch, '\0', cb) != nullptr;
}

} // namespace

int ShowError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    FormatAndDrop(pszFormat, va);
    va_end(va);
    return 1;
}

int ShowSyntaxError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    FormatAndDrop(pszFormat, va);
    va_end(va);
    return 2;
}

void ShowInfo(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    FormatAndDrop(pszFormat, va);
    va_end(va);
}

int PrintError(const char *, ...) { return 0; }
void RememberError(const char *, ...) {}
int PrintErrorFailure(const char *, ...) { return 1; }
int PrintErrorStatus(int rc, const char *, ...) { return rc; }

// The silent-mode report prints to standard error; its texts are checked by
// the unit tests, here only its result matters.
int RTGetOptReportError(int, const RTOPTVALUE *)
{
    return 2;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    std::vector<std::string> strs = FuzzSplitAtNul(pb, cb, 64);
    strs.insert(strs.begin(), "QovoStub.exe");
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<char *> argv;
    for (const std::string &s : strs)
    {
        blocks.push_back(FuzzExactString(s));
        argv.push_back(blocks.back().get());
    }
    argv.push_back(nullptr);

    std::unique_ptr<RunSettings> pSettings(new RunSettings);
    RunResult const r = ParseCommandLine((int)strs.size(), argv.data(), pSettings.get());
    int const rc = r.next == RunResult::GoOn ? -1 : r.exitCode;
    FUZZ_CHECK(r.next != RunResult::Close);
    FUZZ_CHECK(rc == -1 || rc == 0 || rc == 1 || rc == 2);
    FUZZ_CHECK(IsTerminated(pSettings->extractionDir, sizeof(pSettings->extractionDir)));
    FUZZ_CHECK(IsTerminated(pSettings->msiLogFile, sizeof(pSettings->msiLogFile)));
    FUZZ_CHECK(IsTerminated(pSettings->msiParameters, sizeof(pSettings->msiParameters)));
    FUZZ_CHECK(IsTerminated(pSettings->hiddenProperties, sizeof(pSettings->hiddenProperties)));
    auto const Abs = [](const std::string &sPath, std::string *psAbs) {
        std::unique_ptr<char[]> pBuf(new char[RTPATH_MAX]);
        size_t cb = RTPATH_MAX;
        if (RT_FAILURE(RTPathAbsEx(nullptr, sPath.c_str(), 0, pBuf.get(), &cb)))
            return false;
        *psAbs = pBuf.get();
        return true;
    };
    ModelCmdLine const Ref = ModelParseCmdLine(strs, Abs);
    if (Ref.rc != kModelUnchecked)
    {
        FUZZ_CHECK_INT(Ref.rc, rc);
        if (rc == -1)
        {
            FUZZ_CHECK(pSettings->silent == Ref.silent && pSettings->verbosity == Ref.verbosity);
            FUZZ_CHECK(pSettings->passive == Ref.passive);
            FUZZ_CHECK(pSettings->msiExitCodes == Ref.msiExitCodes);
            FUZZ_CHECK(pSettings->extractOnly == Ref.extractOnly);
            FUZZ_CHECK(pSettings->installCertificate == Ref.installCertificate);
            FUZZ_CHECK(pSettings->enableLogging == Ref.enableLogging);
            FUZZ_CHECK(pSettings->ignoreReboot == Ref.ignoreReboot);
            FUZZ_CHECK_TEXT(Ref.extractionDir, pSettings->extractionDir);
            FUZZ_CHECK_TEXT(Ref.msiLogFile, pSettings->msiLogFile);
            FUZZ_CHECK_TEXT(Ref.logFile, pSettings->logFile);
            FUZZ_CHECK_TEXT(Ref.msiParameters, pSettings->msiParameters);
            FUZZ_CHECK_TEXT(Ref.hiddenProperties, pSettings->hiddenProperties);
        }
    }
    if (rc == -1)
    {
        // Paths are made absolute when given: a drive or a root separator
        // (the host's current directory has no drive).
        for (const char *psz : {pSettings->extractionDir, pSettings->msiLogFile})
            FUZZ_CHECK(!*psz || psz[0] == '\\' || (psz[1] == ':' && psz[2] == '\\'));
    }
    return 0;
}
