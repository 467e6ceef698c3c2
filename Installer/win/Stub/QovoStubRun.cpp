// The run sequence: everything after the command line, in a fixed order.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubCertUtil.h"
#include "QovoStubCleanup.h"
#include "QovoStubCustomDir.h"
#include "QovoStubEnvironment.h"
#include "QovoStubExtract.h"
#include "QovoStubMessages.h"
#include "QovoStubMsi.h"
#include "QovoStubPackages.h"
#include "QovoStubPathNames.h"
#include "QovoStubSplash.h"

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include <pryx/win.h>

namespace {

constexpr uint32_t kCertSystemStoreLocalMachine = 0x20000;

const char *ArchitectureName(uint32_t uArch)
{
    switch (uArch)
    {
        case QOVO_ARCH_X86: return "x86";
        case QOVO_ARCH_AMD64: return "x86_64";
        case QOVO_ARCH_ARM64: return "arm64";
        default: return "<Unknown>";
    }
}

// A console of its own for --verbose, standing in for both standard
// streams.
int OpenVerboseConsole()
{
    if (!AllocConsole())
        return ShowError("Unable to allocate console: LastError=%u\n", GetLastError());
    PRTSTREAM pStream = nullptr;
    if (RT_SUCCESS(RTStreamOpen("CONOUT$", "w", &pStream)))
    {
        RTStreamSetBufferMode(pStream, RTSTREAMBUF_NONE);
        RTStdOutStream = pStream;
        RTStdErrStream = pStream;
    }
    return RTEXITCODE_SUCCESS;
}

void PrintSummary(RunSettings const *pSettings, uint32_t uArch)
{
    RTStdOutPrintf("Host architecture        : %s\n", ArchitectureName(uArch));
    RTStdOutPrintf("Extraction path          : %s\n", pSettings->extractionDir);
    RTStdOutPrintf("Silent installation      : %RTbool\n", pSettings->silent);
    RTStdOutPrintf("Certificate installation : %RTbool\n", pSettings->installCertificate);
    RTStdOutPrintf("Additional MSI parameters: %s\n",
                   pSettings->msiParameters[0] ? pSettings->msiParameters : "<None>");
    RTStdOutPrintf("Logging to file          : %s\n", pSettings->msiLogFile[0] ? pSettings->msiLogFile : "<None>");
}

int InstallCertificates()
{
    for (unsigned i = 0; i < g_cCertificates; i++)
        if (!AddCertificateToStore(kCertSystemStoreLocalMachine, "TrustedPublisher", g_aCertificates[i].pbCert,
                                   g_aCertificates[i].cbCert))
            return ShowError("Failed to add our certificate(s) to trusted publisher store.");
    return RTEXITCODE_SUCCESS;
}

// One Windows Installer call per fitting package; a 3010 is kept through
// later successes and replaced by a later failure, which ends the loop.
int InstallPackages(RunSettings const *pSettings, RunEnvironment const *pEnv, unsigned cPackages,
                    const CleanupRecord *pDirRecord)
{
    int rc = RTEXITCODE_SUCCESS;
    for (unsigned i = 0; i < cPackages && (rc == RTEXITCODE_SUCCESS || rc == QOVO_EXIT_REBOOT_REQUIRED); i++)
    {
        const PackageHeader *pHdr = FindPackageHeader(pEnv, i);
        if (!pHdr)
        {
            rc = RTEXITCODE_FAILURE;
            continue;
        }
        if (!PackageFitsHost(pEnv, pHdr))
            continue;

        int r;
        CleanupRecord *pRec = FindCleanupRecord(i);
        if (!pRec)
            r = PrintErrorFailure("Package #%u not found in cleanup records", i);
        else
        {
            RTPathToDosSlashes(pRec->path, false);
            const char *pszSuffix = RTPathSuffix(pRec->path);
            char szHeld[QOVO_PATH_MAX];
            if (pszSuffix && RTStrCaseCompareAscii(pszSuffix, ".msi") == 0)
                r = VerifyHeldPackage(pRec, pDirRecord, szHeld, sizeof(szHeld)) != RTEXITCODE_SUCCESS
                  ? RTEXITCODE_FAILURE
                  : pEnv->pfnInstallMsi(szHeld, pSettings->msiParameters,
                                        pSettings->msiLogFile[0] ? pSettings->msiLogFile : nullptr, pSettings->silent);
            else if (pszSuffix && RTStrCaseCompareAscii(pszSuffix, ".cab") == 0)
                r = RTEXITCODE_SUCCESS;   // read by the packages beside it
            else
                r = ShowError("Internal error: Do not know how to handle file '%s' (%s).", pHdr->fileName, pRec->path);
        }
        if (r != RTEXITCODE_SUCCESS)
            rc = r;
    }
    return rc;
}

// The Windows Installer log in the extraction directory, for --logging
// without a log file. Returns 0, or 1 after the message.
int BuildLogInDir(RunSettings *pSettings)
{
    int rc = RTStrCopySized(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), pSettings->extractionDir);
    if (RT_SUCCESS(rc))
        rc = RTPathAppend(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), "QovoInstallLog.txt");
    if (RT_FAILURE(rc))
        return ShowError("Error creating MSI log file name, rc=%Rrc", rc);
    return RTEXITCODE_SUCCESS;
}

// Manifest, extraction and, unless only extracting, the customisation
// directory, the certificate and the packages, then the cleanup.
int ExtractAndInstall(RunSettings *pSettings, RunEnvironment const *pEnv, SplashScreen **ppSplash,
                      CleanupRecord *pDirRecord, bool fLogInDir)
{
    const void *pvManifest = nullptr;
    size_t cbManifest = 0;
    int rcStatus = pEnv->pfnFindResource("MANIFEST", &pvManifest, &cbManifest);
    if (RT_FAILURE(rcStatus))
        return ShowError("Internal package error: Manifest not found (%Rrc)", rcStatus);
    unsigned cPackages = 0;
    rcStatus = ParsePackageManifest(pvManifest, cbManifest, &cPackages);
    if (RT_FAILURE(rcStatus))
        return ShowError("Internal package error: Manifest is malformed (%Rrc)", rcStatus);

    int rc = ExtractPackages(pEnv, cPackages, pSettings->extractionDir, pSettings->extractOnly, &pDirRecord);
    // A --path directory is held, and so named without links, only now.
    if (rc == RTEXITCODE_SUCCESS && fLogInDir)
        rc = BuildLogInDir(pSettings);
    if (rc == RTEXITCODE_SUCCESS)
    {
        StopSplash(*ppSplash);
        *ppSplash = nullptr;
        if (pSettings->extractOnly)
        {
            ShowInfo("Files were extracted to: %s", pSettings->extractionDir);
            ReleaseCleanupRecords();
            return RTEXITCODE_SUCCESS;
        }
        rc = CopyCustomDir(pSettings->extractionDir);
        if (rc == RTEXITCODE_SUCCESS && pSettings->installCertificate && pSettings->silent)
            rc = InstallCertificates();
        if (rc == RTEXITCODE_SUCCESS)
            rc = InstallPackages(pSettings, pEnv, cPackages, pDirRecord);
    }
    else if (pSettings->extractOnly)
    {
        ReleaseCleanupRecords();
        return rc;
    }

    RTPathSetCurrent("..");
    bool const fRemoveDir = !pSettings->enableLogging && pDirRecord && !pDirRecord->keep;
    RunCleanup(fRemoveDir ? pSettings->extractionDir : nullptr);
    DropCleanupRecords();
    return rc;
}

// The temporary directory, absolute, into pszDir (QOVO_PATH_MAX bytes); a
// relative one would change its meaning when extraction changes into the
// extraction directory. Returns 0, or 1 after the message.
int FindTempDir(char *pszDir)
{
    int rc = RTPathTempDir(pszDir, QOVO_PATH_MAX);
    if (RT_FAILURE(rc))
        return ShowError("Failed to find temporary directory: %Rrc", rc);
    if (!pszDir[0])
        return ShowError("Failed to find temporary directory: the variable that names it (PRYX_TMPDIR, TMP, TEMP "
                         "or USERPROFILE, the first one set) is empty");
    char szAbs[QOVO_PATH_MAX];
    rc = RTPathAbs(pszDir, szAbs, sizeof(szAbs));
    if (RT_SUCCESS(rc))
        rc = RTStrCopySized(pszDir, QOVO_PATH_MAX, szAbs);
    if (RT_FAILURE(rc))
        return ShowError("Failed to find temporary directory: %Rrc", rc);
    return RTEXITCODE_SUCCESS;
}

// What the Windows Installer cannot take, found before anything is created:
// a log file in a missing directory or that is a directory, relative TMP
// and TEMP (made absolute here), and a package path that would be too long
// (pszDir may still be the temporary name's template, which is as long as
// the name). Returns 0, or 1 after the message.
int CheckBeforeExtracting(RunSettings const *pSettings, RunEnvironment const *pEnv, const char *pszDir)
{
    if (pSettings->extractOnly)
        return RTEXITCODE_SUCCESS;
    if (pSettings->msiLogFile[0] && CheckMsiLogFile(pSettings->msiLogFile) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    if (MakeMsiTempVariablesAbsolute() != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;

    const void *pvManifest = nullptr;
    size_t cbManifest = 0;
    unsigned cPackages = 0;
    if (   RT_FAILURE(pEnv->pfnFindResource("MANIFEST", &pvManifest, &cbManifest))
        || RT_FAILURE(ParsePackageManifest(pvManifest, cbManifest, &cPackages)))
        return RTEXITCODE_SUCCESS;   // reported where the manifest is read
    for (unsigned i = 0; i < cPackages; i++)
    {
        const PackageHeader *pHdr = FindPackageHeader(pEnv, i);
        if (!pHdr)
            return RTEXITCODE_FAILURE;
        const char *pszSuffix = RTPathSuffix(pHdr->fileName);
        if (!PackageFitsHost(pEnv, pHdr) || !pszSuffix || RTStrCaseCompareAscii(pszSuffix, ".msi") != 0)
            continue;
        char szPath[QOVO_PATH_MAX];
        int rc = RTPathJoin(szPath, sizeof(szPath), pszDir, pHdr->fileName);
        if (RT_FAILURE(rc))
            return ShowError("Internal error: Build extraction file name failed: %Rrc", rc);
        RTPathToDosSlashes(szPath, false);
        if (CheckMsiPackagePath(szPath) != RTEXITCODE_SUCCESS)
            return RTEXITCODE_FAILURE;
    }
    return RTEXITCODE_SUCCESS;
}

// The run once the mutex is held and the splash screen runs. Returns the
// exit code, negated for the failures that end the run at once (no
// temporary directory, a package or log the Windows Installer cannot take,
// no console, no log name): those skip the closing steps, the splash thread
// included.
int RunWithGuard(RunSettings *pSettings, RunEnvironment const *pEnv, SplashScreen **ppSplash)
{
    InitCleanupRecords();

    CleanupRecord *pDirRecord = nullptr;
    bool const fNewTempDir = !pSettings->extractionDir[0] && !pSettings->extractOnly;
    if (!pSettings->extractionDir[0])
    {
        if (FindTempDir(pSettings->extractionDir) != RTEXITCODE_SUCCESS)
            return -RTEXITCODE_FAILURE;
        if (fNewTempDir)
        {
            int rc = RTPathAppend(pSettings->extractionDir, sizeof(pSettings->extractionDir),
                                  "XXXXXXXXXXXXXXXXXXXXXXXX");
            if (RT_FAILURE(rc))
                return -ShowError("Failed to create extraction path: %Rrc", rc);
        }
    }
    size_t cchName = 0;
    if (const char *pchName = FindUnplainPathName(pSettings->extractionDir, &cchName))
        return -ShowError("Extraction path '%s' refused: Windows would not take its part '%.*s' as it stands (a "
                          "device name, a final dot or space, or a control character).",
                          pSettings->extractionDir, (int)cchName, pchName);
    if (CheckBeforeExtracting(pSettings, pEnv, pSettings->extractionDir) != RTEXITCODE_SUCCESS)
        return -RTEXITCODE_FAILURE;
    // Held from its creation on, so that nobody can put another directory in
    // its place.
    if (fNewTempDir && HoldExtractionDir(pSettings->extractionDir, true, &pDirRecord) != RTEXITCODE_SUCCESS)
    {
        RunCleanup(nullptr);
        DropCleanupRecords();
        return -RTEXITCODE_FAILURE;
    }
    RTPathToDosSlashes(pSettings->extractionDir, false);

    if (pSettings->verbosity && OpenVerboseConsole() != RTEXITCODE_SUCCESS)
        return -RTEXITCODE_FAILURE;

    if (!pSettings->enableLogging && pSettings->msiLogFile[0])
        pSettings->enableLogging = true;
    bool const fLogInDir = pSettings->enableLogging && !pSettings->msiLogFile[0];
    if (fLogInDir && BuildLogInDir(pSettings) != RTEXITCODE_SUCCESS)
        return -RTEXITCODE_FAILURE;

    uint32_t const uArch = pEnv->pfnHostArchitecture();
    if (pSettings->verbosity)
        PrintSummary(pSettings, uArch);
    if (!pSettings->extractOnly && !pSettings->silent && uArch == QOVO_ARCH_X86)
        return ShowError("32-bit Windows hosts are not supported by this Qovolane release.");

    return ExtractAndInstall(pSettings, pEnv, ppSplash, pDirRecord, fLogInDir);
}

} // namespace

int RunInstaller(RunSettings *pSettings, RunEnvironment const *pEnv)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, L"QovoStubInstaller");
    if (hMutex && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(hMutex);
        return ShowError("Another installer is already running");
    }

    SplashScreen *pSplash = pSettings->silent ? nullptr : StartSplash();
    int rc = RunWithGuard(pSettings, pEnv, &pSplash);
    if (rc < 0)
    {
        // The early failures end the process with the splash thread still
        // running and without the guard's clean-up.
        if (hMutex)
            CloseHandle(hMutex);
        return -rc;
    }

    if (pSettings->verbosity)
        FreeConsole();
    if (pSplash)
        StopSplash(pSplash);
    if (hMutex)
        CloseHandle(hMutex);
    if (rc == QOVO_EXIT_REBOOT_REQUIRED && pSettings->ignoreReboot)
        rc = RTEXITCODE_SUCCESS;
    return rc;
}
