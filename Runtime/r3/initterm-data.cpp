// Process-wide state of the start-up and the runtime initialisation. Kept in
// a unit of its own so that readers (program messages, the executable
// directory) do not pull in the initialisation itself.
#include "internal/initterm.h"

RTPROCEXECPATH g_rtProcExecPath;
int32_t volatile g_crtR3Users;
bool volatile g_frtR3Initializing;
uint32_t g_frtR3InitFlags;
int g_crtArgs = -1;
char **g_papszrtArgs;
uint32_t g_rtProcSelf;
uint64_t g_u64rtProgramStartNanoTS;

bool rtR3InitIsCompleted(void)
{
    return __atomic_load_n(&g_crtR3Users, __ATOMIC_ACQUIRE) >= 1
        && !__atomic_load_n(&g_frtR3Initializing, __ATOMIC_ACQUIRE);
}

const char *rtProcGetProgramName(void)
{
    size_t const offName = g_rtProcExecPath.offName;
    if (g_rtProcExecPath.cchPath == 0 || offName >= RTPROC_EXEC_PATH_SIZE)
        return "";
    return &g_rtProcExecPath.szPath[offName];
}

size_t rtProcExecPathDirLenRaw(const char *pszPath, size_t cchPath)
{
    size_t cchDir = cchPath;
    while (cchDir > 1 && (pszPath[cchDir - 1] == '\\' || pszPath[cchDir - 1] == '/'))
    {
        if (cchDir == 3 && pszPath[1] == ':')
            break;
        cchDir--;
    }
    return cchDir;
}
