#include "QovoStubCleanup.h"
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/thread.h>

namespace {

constexpr unsigned kLastPass = QOVO_CLEANUP_PASSES - 1;
constexpr RTMSINTERVAL kFirstWaitMs = 100;
constexpr RTMSINTERVAL kLaterWaitMs = 3000;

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
        return iPass >= kLastPass;
    if (IsGone(rc))
        return true;
    if (iPass >= kLastPass)
    {
        if (pRec->isFile)
            ShowError("Failed to delete temporary file '%s': %Rrc", pRec->path, rc);
        else
            ShowError("Failed to delete temporary directory '%s': %Rrc", pRec->path, rc);
    }
    return false;
}

} // namespace

void InitCleanupList(CleanupList *pList)
{
    pList->head.pNext = pList->head.pPrev = &pList->head;
    pList->head.packageIndex = QOVO_NO_PACKAGE;
}

CleanupRecord *AddCleanupRecord(CleanupList *pList, const char *pszPath, bool isFile)
{
    size_t const cchPath = __builtin_strlen(pszPath);
    auto *pRec = static_cast<CleanupRecord *>(RTMemAllocZTag(sizeof(CleanupRecord) + cchPath, QOVO_TAG));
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

    CleanupRecord *pHead = &pList->head;
    pRec->pNext = pHead->pNext;
    pRec->pPrev = pHead;
    pHead->pNext->pPrev = pRec;
    pHead->pNext = pRec;
    return pRec;
}

int DiscardCleanupRecord(CleanupRecord *pRec)
{
    int const rc = CloseAndDelete(pRec);
    Drop(pRec);
    return IsGone(rc) ? SUCCESS : rc;
}

void DropCleanupRecords(CleanupList *pList)
{
    while (pList->head.pNext != &pList->head)
        Drop(pList->head.pNext);
}

void ReleaseCleanupRecords(CleanupList *pList)
{
    while (pList->head.pNext != &pList->head)
    {
        CleanupRecord *pRec = pList->head.pNext;
        pRec->keep = true;
        CloseAndDelete(pRec);
        Drop(pRec);
    }
}

int RunCleanupEx(CleanupList *pList, const char *pszPkgDir, PFNCLEANUPSLEEP pfnSleep)
{
    CleanupRecord *const pHead = &pList->head;
    for (unsigned iPass = 0;; iPass++)
    {
        for (CleanupRecord *pRec = pHead->pNext, *pNext; pRec != pHead; pRec = pNext)
        {
            pNext = pRec->pNext;
            if (CleanupOne(pRec, iPass))
                Drop(pRec);
        }
        if (pHead->pNext == pHead || iPass >= kLastPass)
        {
            if (!pszPkgDir)
                return SUCCESS;
            int rc = RTDirRemove(pszPkgDir);
            if (IsGone(rc) || iPass >= kLastPass)
                return rc;
        }
        pfnSleep(iPass == 0 ? kFirstWaitMs : kLaterWaitMs);
    }
}

namespace {

int CleanupSleep(RTMSINTERVAL cMillies)
{
    // With a limit of 50, waits of 100 and 3000 ms both become 50; ~0u leaves them unchanged.
    return RTThreadSleep(cMillies < g_cMsCleanupWaitMax ? cMillies : g_cMsCleanupWaitMax);
}

} // namespace

int RunCleanup(CleanupList *pList, const char *pszPkgDir)
{
    return RunCleanupEx(pList, pszPkgDir, CleanupSleep);
}
