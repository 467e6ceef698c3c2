// Current directory of the host process (host builds only). The host has no
// drives, so there is no per-drive current directory.
#include <pryx/err.h>
#include <pryx/path.h>

#include <errno.h>
#include <string.h>
#include <unistd.h>

// Maps errno values from getcwd and chdir; a value without its own case becomes
// ERR_GENERAL_FAILURE.
static int rtPathPosixErr(int iErr)
{
    switch (iErr)
    {
        case ERANGE:
            return ERR_BUFFER_OVERFLOW;
        case ENOENT:
            return ERR_PATH_NOT_FOUND;
        case ENOTDIR:
            return ERR_NOT_A_DIRECTORY;
        case EACCES:
            return ERR_ACCESS_DENIED;
        case ENAMETOOLONG:
            return ERR_FILENAME_TOO_LONG;
        default:
            return ERR_GENERAL_FAILURE;
    }
}

int RTPathGetCurrent(char *pszPath, size_t cbPath)
{
    // getcwd reports a zero size as EINVAL, which would come out as a general failure instead of
    // an overflow.
    if (!cbPath)
        return ERR_BUFFER_OVERFLOW;
    if (!getcwd(pszPath, cbPath))
        return rtPathPosixErr(errno);
    return SUCCESS;
}

int RTPathGetCurrentOnDrive(char chDrive, char *pszPath, size_t cbPath)
{
    (void)chDrive;
    // Leaves an empty string behind, so a caller that ignores the status doesn't read an
    // uninitialised buffer.
    if (cbPath)
        pszPath[0] = '\0';
    return ERR_NOT_SUPPORTED;
}

int RTPathSetCurrent(const char *pszPath)
{
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;
    if (!*pszPath)
        return ERR_INVALID_PARAMETER;
    // The change holds for the whole process, so relative paths in other threads are affected too.
    if (chdir(pszPath) != 0)
        return rtPathPosixErr(errno);
    return SUCCESS;
}
