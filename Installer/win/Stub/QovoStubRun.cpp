// The run sequence: everything after the command line, in a fixed order.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubCertUtil.h"
#include "QovoStubCleanup.h"
#include "QovoStubCustomDir.h"
#include "QovoStubEnvironment.h"
#include "QovoStubExtract.h"
#include "QovoStubLog.h"
#include "QovoStubMessages.h"
#include "QovoStubMsi.h"
#include "QovoStubPackages.h"
#include "QovoStubPathNames.h"
#include "QovoStubRunRules.h"
#include "QovoStubRunState.h"
#include "QovoStubSecrets.h"
#include "QovoStubSplash.h"

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include <pryx/win.h>
#include <wincrypt.h>

namespace {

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

// Is standard output already a file or a pipe, where the summary of
// --verbose can go as it is?
bool StdOutIsFileOrPipe()
{
    HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!hOut || hOut == INVALID_HANDLE_VALUE)
        return false;
    DWORD const dwType = GetFileType(hOut);
    return dwType == FILE_TYPE_DISK || dwType == FILE_TYPE_PIPE;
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

// Which certificate the silent run adds, for the log: its subject and
// thumbprint.
void LogCertificate(RunLog *pLog, CertificateEntry const *pEntry)
{
    static wchar_t s_wszSubject[256];
    char szThumbprint[41];
    if (DescribeCertificate(pEntry->pbCert, pEntry->cbCert, s_wszSubject, RT_ELEMENTS(s_wszSubject), szThumbprint))
        WriteRunLog(pLog, "certificate: subject '%ls', thumbprint %s", s_wszSubject, szThumbprint);
    else
        WriteRunLog(pLog, "certificate: %u bytes that the system cannot read as a certificate", pEntry->cbCert);
}

int InstallCertificates(RunLog *pLog)
{
    for (unsigned i = 0; i < g_cCertificates; i++)
    {
        LogCertificate(pLog, &g_aCertificates[i]);
        if (!AddCertificateToStore(CERT_SYSTEM_STORE_LOCAL_MACHINE, "TrustedPublisher", g_aCertificates[i].pbCert,
                                   g_aCertificates[i].cbCert))
            return ShowError("Failed to add our certificate(s) to trusted publisher store.");
    }
    return RTEXITCODE_SUCCESS;
}

// What the cleanup is about to remove, for the log.
void LogCleanupPlan(RunState *pState)
{
    CleanupList *pList = &pState->cleanup;
    for (CleanupRecord *pRec = pList->head.pNext; pRec != &pList->head; pRec = pRec->pNext)
        if (pRec->isFile)
            WriteRunLog(pState->pLog, pRec->keep ? "cleanup: keeping %s: it was there before the run"
                                                 : "cleanup: removing %s", pRec->path);
}

// What the cleanup left behind, and why, for the log. What the extraction
// directory's record said is taken before the cleanup frees it: whether the
// run held the directory (fHeld) and whether it was there before (fKept).
void LogCleanupResult(RunState *pState, bool fHeld, bool fKept)
{
    CleanupList *pList = &pState->cleanup;
    for (CleanupRecord *pRec = pList->head.pNext; pRec != &pList->head; pRec = pRec->pNext)
        if (pRec->isFile && !pRec->keep)
            WriteRunLog(pState->pLog, "cleanup: could not remove %s", pRec->path);
    const char *pszDir = pState->pSettings->extractionDir;
    if (!fHeld)
        return;   // no directory of the run's to tell about
    RTOBJINFO Info;
    int const rcNow = RTPathQueryInfoEx(pszDir, &Info, RTOBJADD_NOTHING, RTPATHQ_ON_LINK);
    bool const fGone = rcNow == ERR_FILE_NOT_FOUND || rcNow == ERR_PATH_NOT_FOUND;
    if (fGone && !fKept)
        WriteRunLog(pState->pLog, "cleanup: removed the extraction directory %s", pszDir);
    else if (fKept)
        WriteRunLog(pState->pLog, "cleanup: kept the extraction directory %s: it was there before the run", pszDir);
    else if (pState->fLogInDir)
        WriteRunLog(pState->pLog, "cleanup: kept the extraction directory %s: the Windows Installer log is in it",
                    pszDir);
    else
        WriteRunLog(pState->pLog, "cleanup: kept the extraction directory %s: it is not empty", pszDir);
}

// What the run does with an extracted package of each kind, in the order of
// PackageKind. Returns 0, 3010 or 1 (after the message).
typedef int (*PFNHANDLEPACKAGE)(RunState *pState, PackageRecord const *pPkg);

int HandleMsi(RunState *pState, PackageRecord const *pPkg)
{
    // The path handed over comes from the held file, checked right before.
    char szHeld[RTPATH_MAX];
    if (VerifyHeldPackage(pPkg->pFile, pState->pDirRecord, szHeld, sizeof(szHeld)) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    RunSettings const *pSettings = pState->pSettings;
    WrittenFile const *pLogFile = &pState->msiLog;
    uint32_t uResult = 0;
    int const rcExit = pState->pEnv->pfnInstallMsi(szHeld, pSettings->msiParameters,
                                                   pLogFile->hFile != NIL_RTFILE ? pLogFile->szPath : nullptr,
                                                   pState->enmUi, pState->pLog, &uResult);
    if (rcExit == QOVO_EXIT_REBOOT_REQUIRED && uResult)
        pState->uInstallerReboot = uResult;
    else if (rcExit != RTEXITCODE_SUCCESS && uResult && !pState->uInstallerFailure)
        pState->uInstallerFailure = uResult;
    return rcExit;
}

int HandleCab(RunState *, PackageRecord const *)
{
    return RTEXITCODE_SUCCESS;   // read by the packages beside it
}

int HandleOther(RunState *, PackageRecord const *pPkg)
{
    return ShowError("Internal error: Do not know how to handle file '%s' (%s).", pPkg->pHdr->fileName,
                     pPkg->pFile->path);
}

constexpr PFNHANDLEPACKAGE g_apfnHandlePackage[] = { HandleMsi, HandleCab, HandleOther };
static_assert(RT_ELEMENTS(g_apfnHandlePackage) == QOVO_PACKAGE_OTHER + 1);

// One Windows Installer call per fitting package; a 3010 is kept through
// later successes and replaced by a later failure, which ends the loop.
int InstallPackages(RunState *pState)
{
    int rc = RTEXITCODE_SUCCESS;
    PackageSet const *pSet = &pState->packages;
    for (unsigned i = 0; i < pSet->cPackages && NextPackageGetsItsTurn(rc); i++)
    {
        PackageRecord const *pPkg = &pSet->aPackages[i];
        if (!PackageFitsHost(pState->pEnv, pPkg->pHdr))
            continue;   // the extraction told the log
        int r;
        if (!pPkg->pFile)
            r = PrintErrorFailure("Package #%u not found in cleanup records", i);
        else
        {
            RTPathToDosSlashes(pPkg->pFile->path, false);
            r = g_apfnHandlePackage[pPkg->enmKind](pState, pPkg);
        }
        rc = CombinePackageResult(rc, r);
    }
    return rc;
}

// The name of the --logging log in the extraction directory as the command
// line gave it, for the summary of --verbose; the run itself names it from
// the directory's final path once it holds the directory
// (PrepareExtractionDir). Returns 0, or 1 after the message.
int BuildLogInDir(RunSettings *pSettings)
{
    int rc = RTStrCopySized(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), pSettings->extractionDir);
    if (RT_SUCCESS(rc))
        rc = RTPathAppend(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), g_szLogFileName);
    if (RT_FAILURE(rc))
        return ShowError("Error creating MSI log file name, rc=%Rrc", rc);
    return RTEXITCODE_SUCCESS;
}

// 0 when the Windows Installer can take the path of every package that fits
// the host in the extraction directory as the run names it now (the given
// path, or, once the directory is held, its final path, which may be
// longer); else 1 after the message.
int CheckPackagePaths(RunState *pState)
{
    PackageSet const *pSet = &pState->packages;
    for (unsigned i = 0; i < pSet->cPackages; i++)
    {
        PackageRecord const *pPkg = &pSet->aPackages[i];
        if (pPkg->enmKind != QOVO_PACKAGE_MSI || !PackageFitsHost(pState->pEnv, pPkg->pHdr))
            continue;
        char szPath[RTPATH_MAX];
        int rc = RTPathJoin(szPath, sizeof(szPath), pState->pSettings->extractionDir, pPkg->pHdr->fileName);
        if (RT_FAILURE(rc))
            return ShowError("Internal error: Build extraction file name failed: %Rrc", rc);
        RTPathToDosSlashes(szPath, false);
        if (CheckMsiPackagePath(szPath) != RTEXITCODE_SUCCESS)
            return RTEXITCODE_FAILURE;
    }
    return RTEXITCODE_SUCCESS;
}

// What the run does once the packages are known and before the first is
// written: a --path directory is created or opened and held (a new
// temporary one is held already), so that from here on the run names it by
// its final path; every limit on the packages' final paths is checked, and
// the --logging log in it is created or proved and held. Returns 0, or 1
// after the message.
int PrepareExtractionDir(RunState *pState)
{
    RunSettings *pSettings = pState->pSettings;
    if (!pState->pDirRecord
        && HoldExtractionDir(&pState->cleanup, pSettings->extractionDir, false, &pState->pDirRecord)
               != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    WriteRunLog(pState->pLog, "extraction directory: %s", pSettings->extractionDir);
    if (pSettings->extractOnly)
        return RTEXITCODE_SUCCESS;
    if (CheckPackagePaths(pState) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    if (!pState->fLogInDir)
        return RTEXITCODE_SUCCESS;
    char szLog[RTPATH_MAX];
    int rc = RTPathJoin(szLog, sizeof(szLog), pSettings->extractionDir, g_szLogFileName);
    if (RT_FAILURE(rc))
        return ShowError("Error creating MSI log file name, rc=%Rrc", rc);
    return OpenWrittenFile(&pState->msiLog, szLog, WrittenFileUse::InstallerLog, "MSI log file");
}

// Appends to pszList (cbList bytes) the architecture names of the Windows
// Installer packages of pSet, each once, separated by ", ".
void ListPackageArchitectures(PackageSet const *pSet, char *pszList, size_t cbList)
{
    pszList[0] = '\0';
    uint32_t fSeen = 0;
    for (unsigned i = 0; i < pSet->cPackages; i++)
    {
        PackageRecord const *pPkg = &pSet->aPackages[i];
        uint32_t const uArch = pPkg->pHdr->architecture;
        if (pPkg->enmKind != QOVO_PACKAGE_MSI || uArch >= 32 || (fSeen & (1u << uArch)))
            continue;
        fSeen |= 1u << uArch;
        if (pszList[0])
            RTStrAppendSized(pszList, cbList, ", ");
        RTStrAppendSized(pszList, cbList, uArch == QOVO_ARCH_ANY ? "any" : ArchitectureName(uArch));
    }
}

// A setup that carries Windows Installer packages of which none fits the
// host would install nothing and call it a success: 0 when one fits or there
// are none, else 1 after a message naming the host and what the setup has.
int CheckSomePackageFits(RunState *pState)
{
    PackageSet const *pSet = &pState->packages;
    bool fAnyMsi = false;
    for (unsigned i = 0; i < pSet->cPackages; i++)
    {
        PackageRecord const *pPkg = &pSet->aPackages[i];
        if (pPkg->enmKind != QOVO_PACKAGE_MSI)
            continue;
        if (PackageFitsHost(pState->pEnv, pPkg->pHdr))
            return RTEXITCODE_SUCCESS;
        fAnyMsi = true;
    }
    if (!fAnyMsi)
        return RTEXITCODE_SUCCESS;
    char szArchs[64];
    ListPackageArchitectures(pSet, szArchs, sizeof(szArchs));
    pState->uRefusal = QOVO_MSI_ERROR_PLATFORM_UNSUPPORTED;
    return ShowError("This setup has no package for this %s host: its packages are for %s.",
                     ArchitectureName(pState->pEnv->pfnHostArchitecture()), szArchs);
}

// The package set, read and, unless only extracting, with a package for the
// host. Returns 0, or 1 after the message.
int ReadPackagesForRun(RunState *pState)
{
    int rcStatus = ReadPackageSet(pState->pEnv, &pState->packages);
    if (pState->packages.enmState == PackageSet::NoManifest)
        return ShowError("Internal package error: Manifest not found (%Rrc)", rcStatus);
    if (pState->packages.enmState == PackageSet::BadManifest)
        return ShowError("Internal package error: Manifest is malformed (%Rrc)", rcStatus);
    if (RT_FAILURE(rcStatus))
        return RTEXITCODE_FAILURE;   // the header's error has been shown
    if (!pState->pSettings->extractOnly)
        return CheckSomePackageFits(pState);
    return RTEXITCODE_SUCCESS;
}

// Extraction and, unless only extracting, the customisation directory, the
// certificate and the packages, then the cleanup, which also takes away the
// run's new directory when the packages are refused. Returns the exit code.
int ExtractAndInstall(RunState *pState)
{
    RunSettings *pSettings = pState->pSettings;
    int rc = ReadPackagesForRun(pState);
    if (rc == RTEXITCODE_SUCCESS)
        rc = PrepareExtractionDir(pState);
    if (rc == RTEXITCODE_SUCCESS)
        rc = ExtractPackages(pState);
    if (rc == RTEXITCODE_SUCCESS)
    {
        StopSplash(pState->pSplash);
        pState->pSplash = nullptr;
        if (pSettings->extractOnly)
        {
            ShowInfo("Files were extracted to: %s", pSettings->extractionDir);
            ReleaseCleanupRecords(&pState->cleanup);
            return RTEXITCODE_SUCCESS;
        }
        rc = CopyCustomDir(&pState->cleanup, pSettings->extractionDir, pState->pLog);
        bool const fUnattended = pSettings->silent || pSettings->passive;
        if (rc == RTEXITCODE_SUCCESS && pSettings->installCertificate && fUnattended)
        {
            rc = InstallCertificates(pState->pLog);
            WriteRunLog(pState->pLog, "certificate: %s", rc == RTEXITCODE_SUCCESS
                                                             ? "added to the local machine's TrustedPublisher store"
                                                             : "failed");
        }
        else if (rc == RTEXITCODE_SUCCESS)
            WriteRunLog(pState->pLog, "certificate: not added (%s)",
                        fUnattended ? "--no-silent-cert" : "not a silent or passive run");
        if (rc == RTEXITCODE_SUCCESS)
            rc = InstallPackages(pState);
    }
    else if (pSettings->extractOnly)
    {
        ReleaseCleanupRecords(&pState->cleanup);
        return rc;
    }

    CloseWrittenFile(&pState->msiLog);
    RTPathSetCurrent("..");
    CleanupRecord const *pDirRecord = pState->pDirRecord;
    bool const fHeld = pDirRecord != nullptr;
    bool const fKept = fHeld && pDirRecord->keep;
    bool const fRemoveDir = !pSettings->enableLogging && fHeld && !fKept;
    LogCleanupPlan(pState);
    RunCleanup(&pState->cleanup, fRemoveDir ? pSettings->extractionDir : nullptr);
    pState->pDirRecord = nullptr;   // freed by the cleanup when done with
    LogCleanupResult(pState, fHeld, fKept);
    DropCleanupRecords(&pState->cleanup);
    return rc;
}

// The temporary directory, absolute, into pszDir (RTPATH_MAX bytes); a
// relative one would change its meaning when extraction changes into the
// extraction directory. Returns 0, or 1 after the message.
int FindTempDir(char *pszDir)
{
    int rc = RTPathTempDir(pszDir, RTPATH_MAX);
    if (RT_FAILURE(rc))
        return ShowError("Failed to find temporary directory: %Rrc", rc);
    if (!pszDir[0])
        return ShowError("Failed to find temporary directory: the variable that names it (PRYX_TMPDIR, TMP, TEMP "
                         "or USERPROFILE, the first one set) is empty");
    char szAbs[RTPATH_MAX];
    rc = RTPathAbs(pszDir, szAbs, sizeof(szAbs));
    if (RT_SUCCESS(rc))
        rc = RTStrCopySized(pszDir, RTPATH_MAX, szAbs);
    if (RT_FAILURE(rc))
        return ShowError("Failed to find temporary directory: %Rrc", rc);
    return RTEXITCODE_SUCCESS;
}

// What the Windows Installer cannot take, found before anything is created:
// a log file in a missing directory or that is a directory, relative TMP
// and TEMP (made absolute here), and a package path that would be too long
// (the extraction directory may still be the temporary name's template,
// which is as long as the name). Returns 0, or 1 after the message.
int CheckBeforeExtracting(RunState *pState)
{
    RunSettings const *pSettings = pState->pSettings;
    if (pSettings->extractOnly)
        return RTEXITCODE_SUCCESS;
    // The Windows Installer opens its log by name: the file is made or
    // proved now and held until the run ends, so that the name it opens is
    // the file that was checked.
    if (pSettings->msiLogFile[0]
        && OpenWrittenFile(&pState->msiLog, pSettings->msiLogFile, WrittenFileUse::InstallerLog, "MSI log file")
               != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    if (MakeMsiTempVariablesAbsolute() != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;

    PackageSet *pSet = &pState->packages;
    if (RT_FAILURE(ReadPackageSet(pState->pEnv, pSet)))
        // A manifest's trouble is told where the run reads it; a header's
        // has been shown.
        return pSet->enmState == PackageSet::BadHeader ? RTEXITCODE_FAILURE : RTEXITCODE_SUCCESS;
    return CheckPackagePaths(pState);
}

// The run once the mutex is held and the splash screen runs. The failures
// before anything is extracted (no temporary directory, a path or log the
// Windows Installer cannot take, no console, no log name) end the run now,
// skipping the closing steps, the splash thread included.
RunResult RunWithGuard(RunState *pState)
{
    RunSettings *pSettings = pState->pSettings;
    bool const fNewTempDir = !pSettings->extractionDir[0] && !pSettings->extractOnly;
    if (!pSettings->extractionDir[0])
    {
        if (FindTempDir(pSettings->extractionDir) != RTEXITCODE_SUCCESS)
            return RunEndNow(RTEXITCODE_FAILURE);
        if (fNewTempDir)
        {
            int rc = RTPathAppend(pSettings->extractionDir, sizeof(pSettings->extractionDir),
                                  "XXXXXXXXXXXXXXXXXXXXXXXX");
            if (RT_FAILURE(rc))
                return RunEndNow(ShowError("Failed to create extraction path: %Rrc", rc), rc);
        }
    }
    size_t cchName = 0;
    if (const char *pchName = FindUnplainPathName(pSettings->extractionDir, &cchName))
        return RunEndNow(ShowError("Extraction path '%s' refused: Windows would not take its part '%.*s' as it "
                                   "stands (a device name, a final dot or space, or a control character).",
                                   pSettings->extractionDir, (int)cchName, pchName));
    if (CheckBeforeExtracting(pState) != RTEXITCODE_SUCCESS)
        return RunEndNow(RTEXITCODE_FAILURE);
    // Held from its creation on, so that nobody can put another directory in
    // its place.
    if (fNewTempDir
        && HoldExtractionDir(&pState->cleanup, pSettings->extractionDir, true, &pState->pDirRecord)
               != RTEXITCODE_SUCCESS)
    {
        RunCleanup(&pState->cleanup, nullptr);
        DropCleanupRecords(&pState->cleanup);
        return RunEndNow(RTEXITCODE_FAILURE);
    }
    RTPathToDosSlashes(pSettings->extractionDir, false);

    if (pSettings->verbosity && !StdOutIsFileOrPipe())
    {
        if (OpenVerboseConsole() != RTEXITCODE_SUCCESS)
            return RunEndNow(RTEXITCODE_FAILURE);
        pState->fOwnConsole = true;
    }

    if (!pSettings->enableLogging && pSettings->msiLogFile[0])
        pSettings->enableLogging = true;
    pState->fLogInDir = pSettings->enableLogging && !pSettings->msiLogFile[0];
    if (pState->fLogInDir && BuildLogInDir(pSettings) != RTEXITCODE_SUCCESS)
        return RunEndNow(RTEXITCODE_FAILURE);

    uint32_t const uArch = pState->pEnv->pfnHostArchitecture();
    WriteRunLog(pState->pLog, "host architecture: %s", ArchitectureName(uArch));
    if (pSettings->verbosity)
        PrintSummary(pSettings, uArch);
    if (!pSettings->extractOnly && !pSettings->silent && uArch == QOVO_ARCH_X86)
        return RunClose(ShowError("32-bit Windows hosts are not supported by this %s release.", g_szProductName));

    return RunClose(ExtractAndInstall(pState));
}

// How much of a window the run shows: the Windows Installer's wizard and the
// splash for an interactive run, its progress and the splash for a passive
// one, nothing for a silent one, nor where no window can be seen (there the
// run says so, and keeps the certificate rule of its mode).
InstallerUi DecideInstallerUi(RunSettings const *pSettings, RunLog *pLog)
{
    if (pSettings->silent)
        return InstallerUi::None;
    if (!WindowsCanBeSeen())
    {
        static constexpr char s_szNoWindows[] =
            "No window can be seen on this window station: the run goes on without any (no splash, the Windows "
            "Installer without its interface).";
        WriteRunLog(pLog, "info: %s", s_szNoWindows);
        RTStreamPrintf(RTStdErrStream, "%s\n", s_szNoWindows);
        return InstallerUi::None;
    }
    return pSettings->passive ? InstallerUi::Progress : InstallerUi::Full;
}

// The run from the single-instance mutex on, writing to pLog. Returns the
// exit code.
int RunWithMutex(RunSettings *pSettings, RunEnvironment const *pEnv, RunLog *pLog)
{
    SetLastError(ERROR_SUCCESS);
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, g_wszMutexName);
    if (hMutex && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(hMutex);
        int const rcExit = ShowError("Another installer is already running");
        return pSettings->msiExitCodes ? InstallerExitCode(rcExit, 0, 0, QOVO_MSI_ERROR_ALREADY_RUNNING) : rcExit;
    }

    RunState State;
    __builtin_memset(&State, 0, sizeof(State));
    State.pSettings = pSettings;
    State.pEnv = pEnv;
    State.pLog = pLog;
    InitCleanupList(&State.cleanup);
    InitWrittenFile(&State.msiLog);
    State.enmUi = DecideInstallerUi(pSettings, pLog);
    State.pSplash = State.enmUi == InstallerUi::None ? nullptr : StartSplash();

    RunResult const Result = RunWithGuard(&State);
    CloseWrittenFile(&State.msiLog);
    if (Result.next == RunResult::EndNow)
    {
        // The early failures end the process with the splash thread still
        // running and without the guard's clean-up.
        if (hMutex)
            CloseHandle(hMutex);
        return Result.exitCode;
    }

    if (State.fOwnConsole)
        FreeConsole();
    if (State.pSplash)
        StopSplash(State.pSplash);
    if (hMutex)
        CloseHandle(hMutex);
    int const rcExit = RunExitCode(Result.exitCode, pSettings->ignoreReboot);
    if (rcExit != Result.exitCode)
        WriteRunLog(pLog, "a reboot is required to finish; the exit code is %d instead of %d (--ignore-reboot)", rcExit,
                    Result.exitCode);
    if (!pSettings->msiExitCodes)
        return rcExit;
    int const rcInstaller = InstallerExitCode(rcExit, State.uInstallerFailure, State.uInstallerReboot, State.uRefusal);
    if (rcInstaller != rcExit)
        WriteRunLog(pLog, "the exit code is the Windows Installer's %d instead of %d (--msi-exit-codes)", rcInstaller,
                    rcExit);
    return rcInstaller;
}

// The first lines of every log: what was asked, of which version.
void WriteLogHead(RunLog *pLog)
{
    WriteRunLog(pLog, "command line: %ls", GetCommandLineW());
    WriteRunLog(pLog, "version: %u.%u.%ur%u", g_uVersionMajor, g_uVersionMinor, g_uVersionBuild, g_uVersionRevision);
    WriteRunLog(pLog, "product: %s (%s)", g_szProductName, g_szProductTitle);
}

// How the run goes, for the log: silent or interactive, install or extract.
void LogMode(RunSettings const *pSettings, RunLog *pLog)
{
    WriteRunLog(pLog, "mode: %s %s", pSettings->silent ? "silent" : pSettings->passive ? "passive" : "interactive",
                pSettings->extractOnly ? "extraction only" : "install");
}

} // namespace

void LogRefusedCommandLine(RunSettings const *pSettings, int rcExit)
{
    RunLog Log;
    InitRunLog(&Log);
    SecretList Secrets;
    CollectSecrets(&Secrets, pSettings->msiParameters, pSettings->hiddenProperties, g_apszHiddenProperties);
    Log.pSecrets = &Secrets;
    if (!pSettings->logFile[0] || OpenRunLog(&Log, pSettings->logFile) != RTEXITCODE_SUCCESS)
        return;
    WriteLogHead(&Log);
    WriteRunLog(&Log, "error: the command line was refused (see the message before this run ended): %s",
                LastErrorText()[0] ? LastErrorText() : "no message");
    WriteRunLog(&Log, "exit code: %d", rcExit);
    CloseRunLog(&Log);
}

int RunInstaller(RunSettings *pSettings, RunEnvironment const *pEnv)
{
    RunLog Log;
    InitRunLog(&Log);
    SecretList Secrets;
    CollectSecrets(&Secrets, pSettings->msiParameters, pSettings->hiddenProperties, g_apszHiddenProperties);
    Log.pSecrets = &Secrets;
    if (pSettings->logFile[0] && OpenRunLog(&Log, pSettings->logFile) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    BindMessageLog(&Log);
    // A passive run shows no box of ours: its messages go to the console too.
    bool const fConsoleMessages = pSettings->silent || pSettings->passive;
    BindMessageMode(&fConsoleMessages);
    WriteLogHead(&Log);
    LogMode(pSettings, &Log);
    int const rcExit = RunWithMutex(pSettings, pEnv, &Log);
    WriteRunLog(&Log, "exit code: %d", rcExit);
    BindMessageMode(&pSettings->silent);
    BindMessageLog(nullptr);
    CloseRunLog(&Log);
    return rcExit;
}
