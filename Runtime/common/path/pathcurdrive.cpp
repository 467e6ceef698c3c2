// The drive (or UNC share) of the current directory.
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "internal/path.h"

// Cuts the current directory down to its drive or share, in the caller's buffer or, when the whole
// directory does not fit there, in a heap buffer of this size, so the caller's need only hold the
// result.
static constexpr size_t g_cbCwdHeap = 64 * 1024;

// Length of the drive part of an absolute path: "C:" or \\server\share.
static size_t rtPathDriveSpecLen(const char *pszPath)
{
    if (rtPathHasVolume(pszPath))
        return 2;
    if (!rtPathIsDosSep(pszPath[0]) || !rtPathIsDosSep(pszPath[1]))
        return 0;
    // For \\srv\share\dir the first scan stops at 5 and the second at 11, which keeps \\srv\share;
    // \\srv alone gives 5.
    size_t off = 2;
    while (pszPath[off] && !rtPathIsDosSep(pszPath[off]))
        off++;
    if (rtPathIsDosSep(pszPath[off]))
    {
        off++;
        while (pszPath[off] && !rtPathIsDosSep(pszPath[off]))
            off++;
    }
    return off;
}

int RTPathGetCurrentDrive(char *pszPath, size_t cbPath)
{
    int rc = cbPath ? RTPathGetCurrent(pszPath, cbPath) : ERR_BUFFER_OVERFLOW;
    if (RT_SUCCESS(rc))
    {
        size_t const cch = rtPathDriveSpecLen(pszPath);
        if (!cch)
        {
            // The buffer already holds the whole directory, which must not pass for a drive.
            pszPath[0] = '\0';
            return ERR_INTERNAL_ERROR_4;
        }
        pszPath[cch] = '\0';
        return SUCCESS;
    }
    if (rc != ERR_BUFFER_OVERFLOW)
        return rc;

    char *pszCwd = RTStrAllocate(g_cbCwdHeap, "Runtime/common/path/pathcurdrive");
    if (!pszCwd)
        return ERR_NO_TMP_MEMORY;
    rc = RTPathGetCurrent(pszCwd, g_cbCwdHeap);
    if (RT_SUCCESS(rc))
    {
        size_t const cch = rtPathDriveSpecLen(pszCwd);
        if (cch)
        {
            pszCwd[cch] = '\0';
            // The status of this copy is the one returned, after the heap buffer is released.
            rc = RTStrCopySized(pszPath, cbPath, pszCwd);
        }
        else
            rc = ERR_INTERNAL_ERROR_4;
    }
    RTStrRelease(pszCwd);
    return rc;
}
