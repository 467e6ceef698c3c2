// An administrator's ".custom" directory beside the executable is copied,
// with everything in it, into the extraction directory before anything is
// installed, where the packages can find it. The run writes the copy
// itself: each directory is made new or is a plain directory that it then
// holds, each file is made new (a file already under its name is removed
// first, never written through), so that nothing planted in an existing
// extraction directory can lead the copy elsewhere.
#include "QovoStub.h"
#include "QovoStubCleanup.h"
#include "QovoStubCustomDir.h"
#include "QovoStubLog.h"
#include "QovoStubMessages.h"
#include "QovoStubPathNames.h"

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include <pryx/win.h>

namespace {

// Deeper trees than this are refused rather than walked.
constexpr unsigned kMaxDepth = 32;
constexpr size_t kCopyBlock = 65536;

// Write access to a new file only; others may read but not write it.
constexpr uint64_t kOpenNewFile = RTFOPEN_WRITE | RTFOPEN_DENY_WRITE | RTFOPEN_CREATE
                                | (UINT64_C(0700) << RTFOPEN_CREATE_MODE_SHIFT);

// pszDir made new and held in *phDir, or, when something is there, held and
// proved to be a plain directory that the file system names pszDir (no link,
// junction or other object in its place).
int MakeOrEnterDir(const char *pszDir, RTDIR *phDir)
{
    *phDir = NIL_RTDIR;
    int rc = RTDirCreateOpen(phDir, pszDir, 0700, 0);
    if (RT_SUCCESS(rc))
        return RTEXITCODE_SUCCESS;
    if (rc != ERR_ALREADY_EXISTS)
        return ShowError("Failed to create the directory '%s' of the '.custom' copy: %Rrc", pszDir, rc);
    RTDIR hDir = NIL_RTDIR;
    rc = RTDirOpenFiltered(&hDir, pszDir, RTDIRFILTER_NONE, RTDIR_F_NO_FOLLOW);
    if (RT_FAILURE(rc))
        return ShowError("'%s' is already there and is not a plain directory: %Rrc", pszDir, rc);
    RTOBJINFO Info;
    char szFinal[RTPATH_MAX];
    rc = RTDirQueryInfo(hDir, &Info, RTOBJADD_NOTHING);
    if (RT_SUCCESS(rc))
        rc = RTDirQueryFinalPath(hDir, szFinal, sizeof(szFinal));
    if (RT_FAILURE(rc) || (Info.fMode & RTFS_DOS_NT_REPARSE_POINT) || !SamePathNoCase(szFinal, pszDir))
    {
        RTDirClose(hDir);
        if (RT_FAILURE(rc))
            return ShowError("'%s' is already there and cannot be proved a plain directory: %Rrc", pszDir, rc);
        return ShowError("'%s' is already there and is not a plain directory: it is a link (to '%s')", pszDir,
                         szFinal);
    }
    *phDir = hDir;
    return RTEXITCODE_SUCCESS;
}

// A new file pszDst with the bytes of pszSrc.
int CopyOneFile(const char *pszSrc, const char *pszDst)
{
    RTFILE hSrc = NIL_RTFILE;
    int rc = RTFileOpen(&hSrc, pszSrc, RTFOPEN_READ | RTFOPEN_DENY_WRITE | RTFOPEN_OPEN);
    if (RT_FAILURE(rc))
        return ShowError("Failed to open '%s' for the '.custom' copy: %Rrc", pszSrc, rc);
    RTFILE hDst = NIL_RTFILE;
    rc = RTFileOpen(&hDst, pszDst, kOpenNewFile);
    if (rc == ERR_ALREADY_EXISTS)
    {
        // Replaced by name, never written through: deleting a hard link
        // leaves its other names alone, and a link or directory is refused.
        rc = RTFileDelete(pszDst);
        if (RT_SUCCESS(rc))
            rc = RTFileOpen(&hDst, pszDst, kOpenNewFile);
    }
    if (RT_FAILURE(rc))
    {
        RTFileClose(hSrc);
        return ShowError("Failed to create '%s' for the '.custom' copy: %Rrc", pszDst, rc);
    }
    static uint8_t s_abBlock[kCopyBlock];
    for (;;)
    {
        size_t cbRead = 0;
        rc = RTFileRead(hSrc, s_abBlock, sizeof(s_abBlock), &cbRead);
        if (RT_FAILURE(rc) || !cbRead)
            break;
        rc = RTFileWrite(hDst, s_abBlock, cbRead, nullptr);
        if (RT_FAILURE(rc))
            break;
    }
    RTFileClose(hSrc);
    int const rcClose = RTFileClose(hDst);
    if (RT_SUCCESS(rc))
        rc = rcClose;
    if (RT_FAILURE(rc))
        return ShowError("Copying '%s' to '%s' failed: %Rrc", pszSrc, pszDst, rc);
    return RTEXITCODE_SUCCESS;
}

int CopyTree(const char *pszSrc, const char *pszDst, unsigned uDepth);

// Each entry of the directory pszSrc into pszDst (made or entered already).
int CopyEntries(const char *pszSrc, const char *pszDst, unsigned uDepth)
{
    char szPattern[RTPATH_MAX];
    int rc = RTPathJoin(szPattern, sizeof(szPattern), pszSrc, "*");
    PRTUTF16 pwszPattern = nullptr;
    if (RT_SUCCESS(rc))
        rc = RTStrToUtf16(szPattern, &pwszPattern, QOVO_TAG);
    if (RT_FAILURE(rc))
        return ShowError("Failed to list '%s' for the '.custom' copy: %Rrc", pszSrc, rc);
    WIN32_FIND_DATAW Data;
    HANDLE hFind = FindFirstFileExW(rtWinW(pwszPattern), FindExInfoBasic, &Data, FindExSearchNameMatch, nullptr, 0);
    RTStrRelease(pwszPattern);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        DWORD const dwErr = GetLastError();
        if (dwErr == ERROR_FILE_NOT_FOUND)
            return RTEXITCODE_SUCCESS;
        return ShowError("Failed to list '%s' for the '.custom' copy: %Rrc", pszSrc,
                         RTErrConvertFromWinError(dwErr));
    }
    int rcExit = RTEXITCODE_SUCCESS;
    do
    {
        const wchar_t *pwszName = Data.cFileName;
        if (pwszName[0] == '.' && (!pwszName[1] || (pwszName[1] == '.' && !pwszName[2])))
            continue;
        char *pszName = nullptr;
        rc = RTUtf16ToUtf8(reinterpret_cast<PCRTUTF16>(pwszName), &pszName, QOVO_TAG);
        char szSrc[RTPATH_MAX];
        char szDst[RTPATH_MAX];
        if (RT_SUCCESS(rc))
            rc = RTPathJoin(szSrc, sizeof(szSrc), pszSrc, pszName);
        if (RT_SUCCESS(rc))
            rc = RTPathJoin(szDst, sizeof(szDst), pszDst, pszName);
        RTStrRelease(pszName);
        if (RT_FAILURE(rc))
            rcExit = ShowError("Failed to name an entry of '%s' for the '.custom' copy: %Rrc", pszSrc, rc);
        else if (RTDirExists(szSrc))
            rcExit = CopyTree(szSrc, szDst, uDepth + 1);
        else
            rcExit = CopyOneFile(szSrc, szDst);
    } while (rcExit == RTEXITCODE_SUCCESS && FindNextFileW(hFind, &Data));
    FindClose(hFind);
    return rcExit;
}

// The directory pszSrc, with everything in it, as pszDst.
int CopyTree(const char *pszSrc, const char *pszDst, unsigned uDepth)
{
    if (uDepth > kMaxDepth)
        return ShowError("The '.custom' directory is nested too deep at '%s'", pszSrc);
    RTDIR hDst = NIL_RTDIR;
    if (MakeOrEnterDir(pszDst, &hDst) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    // Held while its entries are written, so that its name keeps leading here.
    int const rcExit = CopyEntries(pszSrc, pszDst, uDepth);
    RTDirClose(hDst);
    return rcExit;
}

} // namespace

int CopyCustomDir(CleanupList *pList, const char *pszDir, RunLog *pLog)
{
    char szSource[RTPATH_MAX];
    int rc = RTPathExecDir(szSource, sizeof(szSource));
    if (RT_SUCCESS(rc))
        rc = RTPathAppend(szSource, sizeof(szSource), ".custom");
    if (RT_FAILURE(rc))
        return ShowError("Failed to construct '.custom' dir path: %Rrc", rc);
    if (!RTDirExists(szSource))
    {
        WriteRunLog(pLog, "customisation: no .custom directory beside the executable (%s)", szSource);
        return RTEXITCODE_SUCCESS;
    }

    char *pszCopy = RTPathJoinA(pszDir, ".custom", QOVO_TAG);
    if (!pszCopy)
        return ShowError("Out of memory!");
    // The copy's own directory is recorded for the cleanup as soon as it is
    // held; what it holds stays (the packages may use it).
    RTDIR hDir = NIL_RTDIR;
    int rcExit = MakeOrEnterDir(pszCopy, &hDir);
    if (rcExit == RTEXITCODE_SUCCESS)
    {
        CleanupRecord *pRec = AddCleanupRecord(pList, pszCopy, false);
        if (!pRec)
        {
            RTDirClose(hDir);
            rcExit = RTEXITCODE_FAILURE;
        }
        else
        {
            pRec->hDir = hDir;
            rcExit = CopyEntries(szSource, pszCopy, 0);
            if (rcExit == RTEXITCODE_SUCCESS)
                WriteRunLog(pLog, "customisation: copied %s to %s", szSource, pszCopy);
        }
    }
    RTStrRelease(pszCopy);
    return rcExit;
}
