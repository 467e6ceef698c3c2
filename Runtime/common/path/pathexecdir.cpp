// Directory of the running executable, from the path the start-up recorded.
#include <pryx/err.h>
#include <pryx/path.h>

#include "internal/initterm.h"

int RTPathExecDir(char *pszPath, size_t cbPath)
{
    if (!g_rtProcExecPath.cchPath)
        return ERR_WRONG_ORDER;
    size_t const cchDir = g_rtProcExecPath.cchDir;
    if (cchDir >= cbPath)
        return ERR_BUFFER_OVERFLOW;
    __builtin_memcpy(pszPath, g_rtProcExecPath.szPath, cchDir);
    pszPath[cchDir] = '\0';
    return SUCCESS;
}
