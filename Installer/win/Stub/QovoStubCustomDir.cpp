// An administrator's ".custom" directory beside the executable is copied,
// with everything in it, into the extraction directory before anything is
// installed, where the packages can find it.
#include "QovoStub.h"
#include "QovoStubCleanup.h"
#include "QovoStubCustomDir.h"
#include "QovoStubMessages.h"

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include <pryx/win.h>
#include <shellapi.h>

namespace {

// Room for a path of RTPATH_MAX UTF-16 units, the terminator and the second
// NUL that ends the shell's list of names.
constexpr size_t kcwcShellPath = RTPATH_MAX + 2;

int ToShellPath(const char *pszPath, RTUTF16 *pwszBuf)
{
    PRTUTF16 pwsz = pwszBuf;
    size_t cwc = 0;
    int rc = RTStrToUtf16Ex(pszPath, RTSTR_MAX, &pwsz, kcwcShellPath - 1, &cwc, QOVO_TAG);
    if (RT_FAILURE(rc))
        return ShowError("RTStrToUtf16Ex failed on '%s': %Rrc", pszPath, rc);
    pwszBuf[cwc + 1] = 0;
    return RTEXITCODE_SUCCESS;
}

} // namespace

int CopyCustomDir(CleanupList *pList, const char *pszDir)
{
    char szSource[RTPATH_MAX];
    int rc = RTPathExecDir(szSource, sizeof(szSource));
    if (RT_SUCCESS(rc))
        rc = RTPathAppend(szSource, sizeof(szSource), ".custom");
    if (RT_FAILURE(rc))
        return ShowError("Failed to construct '.custom' dir path: %Rrc", rc);
    if (!RTDirExists(szSource))
        return RTEXITCODE_SUCCESS;

    static RTUTF16 s_wszFrom[kcwcShellPath];
    static RTUTF16 s_wszTo[kcwcShellPath];
    if (ToShellPath(szSource, s_wszFrom) != RTEXITCODE_SUCCESS || ToShellPath(pszDir, s_wszTo) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;

    SHFILEOPSTRUCTW Op = {};
    Op.wFunc = FO_COPY;
    Op.pFrom = rtWinW(s_wszFrom);
    Op.pTo = rtWinW(s_wszTo);
    Op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    int r = SHFileOperationW(&Op);
    if (r != 0)
        return ShowError("Copying the '.custom' dir failed: %#x", r);

    char *pszCopy = RTPathJoinA(pszDir, ".custom", QOVO_TAG);
    if (!pszCopy)
        return ShowError("Out of memory!");
    CleanupRecord *pRec = AddCleanupRecord(pList, pszCopy, false);
    if (!pRec)
    {
        RTStrRelease(pszCopy);
        return RTEXITCODE_FAILURE;
    }
    rc = RTDirOpen(&pRec->hDir, pszCopy);
    RTStrRelease(pszCopy);
    if (RT_FAILURE(rc))
        return ShowError("Unable to open the destination .custom directory: %Rrc", rc);
    return RTEXITCODE_SUCCESS;
}
