#include "QovoStubHeldPath.h"
#include "QovoStub.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

int CheckHeldName(RTDIR hDir, const char *pszName, const char *pszPath, const char *pszWhat)
{
    char szFinal[RTPATH_MAX];
    int rc = RTDirQueryFinalPath(hDir, szFinal, sizeof(szFinal));
    if (RT_FAILURE(rc))
        return ShowError("%s '%s' refused: the path of '%s' as the file system names it cannot be had (%Rrc)",
                         pszWhat, pszPath, pszName, rc);
    if (RTStrCompare(szFinal, pszName) != 0)
        return ShowError("%s '%s' changed while it was being held: '%s' is now '%s' (%Rrc)", pszWhat, pszPath,
                         pszName, szFinal, rc);
    return RTEXITCODE_SUCCESS;
}

int HoldParentDirs(CleanupList *pList, const char *pszPath, const char *pszWhat)
{
    char szParent[RTPATH_MAX];
    int rc = RTStrCopySized(szParent, sizeof(szParent), pszPath);
    if (RT_FAILURE(rc))
        return ShowError("%s '%s' is too long: %Rrc", pszWhat, pszPath, rc);
    size_t const cchRoot = RTPathRootLength(szParent);
    for (size_t off = cchRoot; szParent[off]; off++)
    {
        if (szParent[off] != '\\' && szParent[off] != '/')
            continue;
        szParent[off] = '\0';
        RTDIR hDir = NIL_RTDIR;
        rc = RTDirOpen(&hDir, szParent);
        if (rc == ERR_ACCESS_DENIED)
        {
            szParent[off] = '\\';
            continue;
        }
        if (RT_FAILURE(rc))
            return ShowError("Failed to open '%s' above the %s '%s': %Rrc", szParent, pszWhat, pszPath, rc);
        CleanupRecord *pRec = AddCleanupRecord(pList, szParent, false);
        if (!pRec)
        {
            RTDirClose(hDir);
            return RTEXITCODE_FAILURE;
        }
        pRec->keep = true;
        pRec->hDir = hDir;
        if (CheckHeldName(hDir, szParent, pszPath, pszWhat) != RTEXITCODE_SUCCESS)
            return RTEXITCODE_FAILURE;
        szParent[off] = '\\';
    }
    return RTEXITCODE_SUCCESS;
}

int HoldExistingDir(CleanupList *pList, char *pszDir, const char *pszWhat)
{
    RTDIR hDir = NIL_RTDIR;
    int rc = RTDirOpen(&hDir, pszDir);
    if (RT_FAILURE(rc))
        return ShowError("Failed to open the directory of the %s '%s': %Rrc", pszWhat, pszDir, rc);
    char szFinal[RTPATH_MAX];
    rc = RTDirQueryFinalPath(hDir, szFinal, sizeof(szFinal));
    if (RT_SUCCESS(rc))
        rc = RTStrCopySized(pszDir, RTPATH_MAX, szFinal);
    if (RT_FAILURE(rc))
    {
        RTDirClose(hDir);
        return ShowError("The directory of the %s '%s' refused: its path as the file system names it cannot be had "
                         "(%Rrc)", pszWhat, pszDir, rc);
    }
    CleanupRecord *pRec = AddCleanupRecord(pList, pszDir, false);
    if (!pRec)
    {
        RTDirClose(hDir);
        return RTEXITCODE_FAILURE;
    }
    pRec->keep = true;
    pRec->hDir = hDir;
    if (HoldParentDirs(pList, pszDir, pszWhat) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    return CheckHeldName(hDir, pszDir, pszDir, pszWhat);
}
