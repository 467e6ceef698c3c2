// The run sequence: everything after the command line, in a fixed order.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubCertUtil.h"
#include "QovoStubCleanup.h"
#include "QovoStubCustomDir.h"
#include "QovoStubExtract.h"
#include "QovoStubMessages.h"
#include "QovoStubMsi.h"
#include "QovoStubPackages.h"
#include "QovoStubSplash.h"

#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include "internal/win.h"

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

// Step 6: a console of its own for --verbose, standing in for both
// standard streams.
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
    RTStdOutPrintf("Silent installation      : %RTbool\n", g_fSilent);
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

// Step 13.5: one Windows Installer call per fitting package; a 3010 is kept
// through later successes and replaced by a later failure.
int InstallPackages(RunSettings const *pSettings, unsigned cPackages)
{
    int rc = RTEXITCODE_SUCCESS;
    for (unsigned i = 0; i < cPackages && (rc == RTEXITCODE_SUCCESS || rc == QOVO_EXIT_REBOOT_REQUIRED); i++)
    {
        const PackageHeader *pHdr = FindPackageHeader(i);
        if (!pHdr)
        {
            rc = RTEXITCODE_FAILURE;
            continue;
        }
        if (pHdr->architecture != QOVO_ARCH_ANY && pHdr->architecture != GetHostArchitecture())
            continue;

        int r;
        CleanupRecord *pRec = FindCleanupRecord(i);
        if (!pRec)
            r = PrintErrorFailure("Package #%u not found in cleanup records", i);
        else
        {
            RTPathToDosSlashes(pRec->path, false);
            const char *pszSuffix = RTPathSuffix(pRec->path);
            if (pszSuffix && RTStrCaseCompareAscii(pszSuffix, ".msi") == 0)
                r = InstallMsiPackage(pRec->path, pSettings->msiParameters,
                                      pSettings->msiLogFile[0] ? pSettings->msiLogFile : nullptr);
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

// Steps 11 to 16: manifest, extraction and, unless only extracting, the
// customisation directory, the certificate and the packages, then cleanup.
int ExtractAndInstall(RunSettings *pSettings, SplashScreen **ppSplash, CleanupRecord *pDirRecord)
{
    const void *pvManifest = nullptr;
    size_t cbManifest = 0;
    int rcStatus = FindResourceData("MANIFEST", &pvManifest, &cbManifest);
    if (RT_FAILURE(rcStatus))
        return ShowError("Internal package error: Manifest not found (%Rrc)", rcStatus);
    unsigned cPackages = 0;
    rcStatus = ParsePackageManifest(pvManifest, cbManifest, &cPackages);
    if (RT_FAILURE(rcStatus))
        return ShowError("Internal package error: Manifest is malformed (%Rrc)", rcStatus);

    int rc = ExtractPackages(cPackages, pSettings->extractionDir, pSettings->extractOnly, &pDirRecord);
    if (rc == RTEXITCODE_SUCCESS)
    {
        StopSplash(*ppSplash);
        *ppSplash = nullptr;
        if (pSettings->extractOnly)
        {
            ShowInfo("Files were extracted to: %s", pSettings->extractionDir);
            DropCleanupRecords();
            return RTEXITCODE_SUCCESS;
        }
        rc = CopyCustomDir(pSettings->extractionDir);
        if (rc == RTEXITCODE_SUCCESS && pSettings->installCertificate && g_fSilent)
            rc = InstallCertificates();
        if (rc == RTEXITCODE_SUCCESS)
            rc = InstallPackages(pSettings, cPackages);
    }
    else if (pSettings->extractOnly)
    {
        DropCleanupRecords();
        return rc;
    }

    RTPathSetCurrent("..");
    bool const fRemoveDir = !pSettings->enableLogging && pDirRecord && !pDirRecord->keep;
    RunCleanup(fRemoveDir ? pSettings->extractionDir : nullptr);
    DropCleanupRecords();
    return rc;
}

// Steps 3 to 16 once the mutex is held and the splash screen runs. Returns
// the exit code, negated for the failures that end the run at once (no
// temporary directory, no console, no log name): those skip the closing
// steps, the splash thread included.
int RunWithGuard(RunSettings *pSettings, SplashScreen **ppSplash)
{
    InitCleanupRecords();

    CleanupRecord *pDirRecord = nullptr;
    if (!pSettings->extractionDir[0])
    {
        int rc = RTPathTempDir(pSettings->extractionDir, sizeof(pSettings->extractionDir));
        if (RT_FAILURE(rc))
            return -ShowError("Failed to find temporary directory: %Rrc", rc);
        if (!pSettings->extractOnly)
        {
            rc = RTPathAppend(pSettings->extractionDir, sizeof(pSettings->extractionDir), "XXXXXXXXXXXXXXXXXXXXXXXX");
            if (RT_SUCCESS(rc))
                rc = RTDirCreateTemp(pSettings->extractionDir, 0700);
            if (RT_FAILURE(rc))
                return -ShowError("Failed to create extraction path: %Rrc", rc);
            pDirRecord = AddCleanupRecord(pSettings->extractionDir, false);
            if (!pDirRecord)
                return -RTEXITCODE_FAILURE;   // "Out of memory!" has been shown
        }
    }
    RTPathToDosSlashes(pSettings->extractionDir, false);

    if (g_cVerbosity && OpenVerboseConsole() != RTEXITCODE_SUCCESS)
        return -RTEXITCODE_FAILURE;

    if (!pSettings->enableLogging && pSettings->msiLogFile[0])
        pSettings->enableLogging = true;
    if (pSettings->enableLogging && !pSettings->msiLogFile[0])
    {
        int rc = RTStrCopySized(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), pSettings->extractionDir);
        if (RT_SUCCESS(rc))
            rc = RTPathAppend(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), "QovoInstallLog.txt");
        if (RT_FAILURE(rc))
            return -ShowError("Error creating MSI log file name, rc=%Rrc", rc);
    }

    uint32_t const uArch = GetHostArchitecture();
    if (g_cVerbosity)
        PrintSummary(pSettings, uArch);
    if (!pSettings->extractOnly && !g_fSilent && uArch == QOVO_ARCH_X86)
        return ShowError("32-bit Windows hosts are not supported by this Qovolane release.");

    return ExtractAndInstall(pSettings, ppSplash, pDirRecord);
}

} // namespace

int RunInstaller(RunSettings *pSettings)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, L"QovoStubInstaller");
    if (hMutex && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(hMutex);
        return ShowError("Another installer is already running");
    }

    SplashScreen *pSplash = g_fSilent ? nullptr : StartSplash();
    int rc = RunWithGuard(pSettings, &pSplash);
    if (rc < 0)
    {
        // The early failures end the process with the splash thread still
        // running and without the guard's clean-up.
        if (hMutex)
            CloseHandle(hMutex);
        return -rc;
    }

    if (g_cVerbosity)
        FreeConsole();
    if (pSplash)
        StopSplash(pSplash);
    if (hMutex)
        CloseHandle(hMutex);
    if (rc == QOVO_EXIT_REBOOT_REQUIRED && pSettings->ignoreReboot)
        rc = RTEXITCODE_SUCCESS;
    return rc;
}
