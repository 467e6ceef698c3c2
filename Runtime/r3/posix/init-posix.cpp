// Native stages of the runtime initialisation on the host: there is no DLL
// search path to harden and no optional function to look up; the executable
// path comes from the process's own link in /proc.
#include <pryx/err.h>

#include "internal/initterm.h"

#include <errno.h>
#include <unistd.h>

int rtR3InitNativeFirst(uint32_t fFlags)
{
    (void)fFlags;
    return SUCCESS;
}

int rtR3InitNativeFinal(uint32_t fFlags)
{
    (void)fFlags;
    return SUCCESS;
}

int rtR3InitNativeHardenDllSearch(uint32_t fFlags)
{
    (void)fFlags;
    return SUCCESS;
}

uint32_t rtR3InitNativeProcessId(void)
{
    return (uint32_t)getpid();
}

int rtProcInitExePath(char *pszPath, size_t cbPath, size_t *pcchPath)
{
    if (cbPath < 2)
        return ERR_BUFFER_OVERFLOW;
    ssize_t const cch = readlink("/proc/self/exe", pszPath, cbPath);
    if (cch < 0)
        return errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_NOT_SUPPORTED;
    if ((size_t)cch >= cbPath)
        return ERR_BUFFER_OVERFLOW;
    pszPath[cch] = '\0';
    if (pcchPath)
        *pcchPath = (size_t)cch;
    return SUCCESS;
}
