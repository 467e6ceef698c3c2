/*
 * Keeps a circular, doubly linked list of the files and directories a run has made, and closes and
 * deletes them at its end. New records go to the front and the passes run front to back, so a file
 * goes before the directory that was recorded ahead of it. A record owns its handle:
 * CloseAndDelete closes it, while Drop frees the record without closing anything. The list head is
 * shared and has no lock, so calls must not overlap between threads.
 */
#include "QovoStubCleanup.h"
#include "QovoStubBuildData.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/thread.h>

namespace {

// The fixed head of the circular list; pNext of the head is the newest record.
CleanupRecord g_CleanupHead = { &g_CleanupHead, &g_CleanupHead, QOVO_NO_PACKAGE, false, false, NIL_RTFILE,
                                NIL_RTDIR, { 0 } };

// The head closes the circle, so a record at either end has two real neighbours and no null test
// is needed. It must not be called on the head itself.
void Unlink(CleanupRecord *pRec)
{
    pRec->pPrev->pNext = pRec->pNext;
    pRec->pNext->pPrev = pRec->pPrev;
    pRec->pNext = pRec->pPrev = nullptr;
}

void Drop(CleanupRecord *pRec)
{
    Unlink(pRec);
    RTMemFree(pRec);
}

// An object that is already missing counts as deleted, so it is not retried.
bool IsGone(int rc)
{
    return rc == SUCCESS || rc == ERR_FILE_NOT_FOUND || rc == ERR_PATH_NOT_FOUND;
}

// Closes the record's handle and, unless it is marked keep, deletes its
// object. Returns the deletion's status (SUCCESS when kept).
int CloseAndDelete(CleanupRecord *pRec)
{
    // The handle is closed first because an open one can block the deletion. Resetting it to NIL
    // lets a later pass go straight to the deletion.
    if (pRec->isFile)
    {
        if (pRec->hFile != NIL_RTFILE && RTFileIsValid(pRec->hFile))
        {
            int rcClose = RTFileClose(pRec->hFile);
            if (RT_FAILURE(rcClose))
                PrintError("Cleanup file '%s' for #%u: RTFileClose(%p) failed: %Rrc", pRec->path,
                           pRec->packageIndex, pRec->hFile, rcClose);
        }
        pRec->hFile = NIL_RTFILE;
        return pRec->keep ? SUCCESS : RTFileDelete(pRec->path);
    }
    if (pRec->hDir != NIL_RTDIR && RTDirIsValid(pRec->hDir))
    {
        int rcClose = RTDirClose(pRec->hDir);
        if (RT_FAILURE(rcClose))
            PrintError("Cleanup dir '%s' for #%u: RTDirClose(%p) failed: %Rrc", pRec->path,
                       pRec->packageIndex, pRec->hDir, rcClose);
    }
    pRec->hDir = NIL_RTDIR;
    return pRec->keep ? SUCCESS : RTDirRemove(pRec->path);
}

// One record in one pass. Returns true when the record is done with.
bool CleanupOne(CleanupRecord *pRec, unsigned iPass)
{
    int const rc = CloseAndDelete(pRec);
    // Files without a record (copied customisation files, a log) keep a
    // directory; it is given up quietly after the last pass.
    if (!pRec->isFile && rc == ERR_DIR_NOT_EMPTY)
        return iPass >= 4;
    if (IsGone(rc))
        return true;
    // Passes count from 0, so pass 4 is the fifth and last. Earlier failures stay silent because a
    // retry follows.
    if (iPass >= 4)
    {
        if (pRec->isFile)
            ShowError("Failed to delete temporary file '%s': %Rrc", pRec->path, rc);
        else
            ShowError("Failed to delete temporary directory '%s': %Rrc", pRec->path, rc);
    }
    return false;
}

} // namespace

void InitCleanupRecords()
{
    g_CleanupHead.pNext = g_CleanupHead.pPrev = &g_CleanupHead;
}

CleanupRecord *AddCleanupRecord(const char *pszPath, bool isFile)
{
    size_t const cchPath = __builtin_strlen(pszPath);
    // path[1] already has room for the terminator: a path of 10 characters adds 10 bytes here, and
    // the copy below moves 11. The zeroed memory leaves keep false.
    auto *pRec = static_cast<CleanupRecord *>(RTMemAllocZTag(sizeof(CleanupRecord) + cchPath,
                                                             "Installer/win/Stub/QovoStub"));
    if (!pRec)
    {
        ShowError("Out of memory!");
        return nullptr;
    }
    pRec->packageIndex = QOVO_NO_PACKAGE;
    pRec->isFile = isFile;
    pRec->hFile = NIL_RTFILE;
    pRec->hDir = NIL_RTDIR;
    __builtin_memcpy(pRec->path, pszPath, cchPath + 1);

    pRec->pNext = g_CleanupHead.pNext;
    pRec->pPrev = &g_CleanupHead;
    // The old first record must be linked back to the new one before the head's pNext is
    // overwritten.
    g_CleanupHead.pNext->pPrev = pRec;
    g_CleanupHead.pNext = pRec;
    return pRec;
}

CleanupRecord *FindCleanupRecord(uint32_t iPackage)
{
    for (CleanupRecord *pRec = g_CleanupHead.pNext; pRec != &g_CleanupHead; pRec = pRec->pNext)
        if (pRec->packageIndex == iPackage)
            return pRec;
    return nullptr;
}

int DiscardCleanupRecord(CleanupRecord *pRec)
{
    int const rc = CloseAndDelete(pRec);
    Drop(pRec);
    return IsGone(rc) ? SUCCESS : rc;
}

void DropCleanupRecords()
{
    while (g_CleanupHead.pNext != &g_CleanupHead)
        Drop(g_CleanupHead.pNext);
}

void ReleaseCleanupRecords()
{
    while (g_CleanupHead.pNext != &g_CleanupHead)
    {
        CleanupRecord *pRec = g_CleanupHead.pNext;
        // Marking the record keep turns CloseAndDelete into a plain close.
        pRec->keep = true;
        CloseAndDelete(pRec);
        Drop(pRec);
    }
}

int RunCleanupEx(const char *pszPkgDir, PFNCLEANUPSLEEP pfnSleep)
{
    for (unsigned iPass = 0;; iPass++)
    {
        for (CleanupRecord *pRec = g_CleanupHead.pNext, *pNext; pRec != &g_CleanupHead; pRec = pNext)
        {
            // Drop frees the record, so its successor is read first.
            pNext = pRec->pNext;
            if (CleanupOne(pRec, iPass))
                Drop(pRec);
        }
        if (g_CleanupHead.pNext == &g_CleanupHead || iPass >= 4)
        {
            if (!pszPkgDir)
                return SUCCESS;
            // If the directory cannot be removed yet, later passes may find the list empty and
            // just retry this call.
            int rc = RTDirRemove(pszPkgDir);
            if (IsGone(rc) || iPass >= 4)
                return rc;
        }
        pfnSleep(iPass == 0 ? 100 : 3000);
    }
}

namespace {

int CleanupSleep(RTMSINTERVAL cMillies)
{
    // With a limit of 50, waits of 100 and 3000 ms both become 50; ~0u leaves them unchanged.
    return RTThreadSleep(cMillies < g_cMsCleanupWaitMax ? cMillies : g_cMsCleanupWaitMax);
}

} // namespace

int RunCleanup(const char *pszPkgDir)
{
    return RunCleanupEx(pszPkgDir, CleanupSleep);
}
