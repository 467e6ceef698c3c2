// Runtime initialisation: the first call records the process state and sets
// up the platform and the thread layer; later calls only merge what they add.
#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/path.h>
#include <pryx/time.h>

#include "internal/initterm.h"
#include "internal/thread.h"

extern "C" int atexit(void (*pfnHandler)(void));

namespace
{

// Of the flags of a later call, only this one is merged in as it is.
constexpr uint32_t kfMergedOnReinit = 0x2;

int rtR3InitSetProgramPath(const char *pszProgramPath)
{
    size_t const cch = __builtin_strlen(pszProgramPath);
    if (cch >= RTPROC_EXEC_PATH_MAX_GIVEN)
        return ERR_BUFFER_OVERFLOW;
    __builtin_memcpy(g_rtProcExecPath.szPath, pszProgramPath, cch + 1);
    g_rtProcExecPath.cchPath = cch;
    return SUCCESS;
}

// Length, directory length and file-name offset of the recorded path.
void rtR3InitParseExecPath(void)
{
    size_t cchDir = 0;
    ptrdiff_t offName = -1;
    size_t const cchPath = RTPathParseSimple(g_rtProcExecPath.szPath, &cchDir, &offName, nullptr);
    g_rtProcExecPath.cchPath = cchPath;
    g_rtProcExecPath.cchDir = cchDir;
    g_rtProcExecPath.offName = offName >= 0 ? (size_t)offName : cchPath;
}

int rtR3InitArgs(int cArgs, char ***ppapszArgs)
{
    if (cArgs == 0)
        return SUCCESS;
    if (!ppapszArgs)
        return ERR_INVALID_PARAMETER;
    if (g_crtArgs == -1)
    {
        g_papszrtArgs = *ppapszArgs;
        g_crtArgs = cArgs;
        return SUCCESS;
    }
    if (g_crtArgs != cArgs || g_papszrtArgs != *ppapszArgs)
        return ERR_WRONG_ORDER;
    return SUCCESS;
}

// Termination callback: would flush the diagnostic loggers, of which this
// runtime creates none; it holds the exit-handler slot that they would use.
void rtR3ExitCallback(void)
{
}

int rtR3InitBody(uint32_t fFlags, int cArgs, char ***ppapszArgs, const char *pszProgramPath)
{
    int rc = rtR3InitNativeFirst(fFlags);
    if (RT_FAILURE(rc))
        return rc;

    g_rtProcSelf = rtR3InitNativeProcessId();
    g_frtR3InitFlags |= fFlags;

    rc = rtThreadInit();
    if (RT_FAILURE(rc))
        return rc;

    if (pszProgramPath)
        rc = rtR3InitSetProgramPath(pszProgramPath);
    else
        rc = rtProcInitExePath(g_rtProcExecPath.szPath, RTPROC_EXEC_PATH_MAX_GIVEN, nullptr);
    if (RT_FAILURE(rc))
        return rc;
    rtR3InitParseExecPath();

    rc = rtR3InitArgs(cArgs, ppapszArgs);
    if (RT_FAILURE(rc))
        return rc;

    g_u64rtProgramStartNanoTS = RTTimeNanoTS();

    // A full exit-handler list only costs the logger flush, which has nothing
    // to flush here, so it does not fail the initialisation.
    (void)atexit(rtR3ExitCallback);

    return rtR3InitNativeFinal(fFlags);
}

int rtR3InitAgain(uint32_t fFlags, int cArgs, char ***ppapszArgs, const char *pszProgramPath)
{
    g_frtR3InitFlags |= fFlags & kfMergedOnReinit;

    if (!(fFlags & RTR3INIT_F_DEFER_DLL_HARDENING) && (g_frtR3InitFlags & RTR3INIT_F_DEFER_DLL_HARDENING))
    {
        g_frtR3InitFlags &= ~RTR3INIT_F_DEFER_DLL_HARDENING;
        g_frtR3InitFlags |= fFlags & RTR3INIT_F_SYSTEM32_ONLY;
        (void)rtR3InitNativeHardenDllSearch(g_frtR3InitFlags);
    }

    int rc = SUCCESS;
    if (pszProgramPath)
    {
        rc = rtR3InitSetProgramPath(pszProgramPath);
        if (RT_SUCCESS(rc))
            rtR3InitParseExecPath();
    }

    int const rc2 = rtR3InitArgs(cArgs, ppapszArgs);
    if (RT_SUCCESS(rc))
        rc = rc2;
    return RT_SUCCESS(rc) ? SUCCESS : rc;
}

} // namespace

int RTR3Init(uint32_t fFlags, int cArgs, char ***ppapszArgs, const char *pszProgramPath)
{
    int32_t const cUsers = __atomic_add_fetch(&g_crtR3Users, 1, __ATOMIC_SEQ_CST);
    if (cUsers != 1)
        return rtR3InitAgain(fFlags, cArgs, ppapszArgs, pszProgramPath);

    __atomic_store_n(&g_frtR3Initializing, true, __ATOMIC_SEQ_CST);
    int const rc = rtR3InitBody(fFlags, cArgs, ppapszArgs, pszProgramPath);
    __atomic_store_n(&g_frtR3Initializing, false, __ATOMIC_SEQ_CST);
    if (RT_FAILURE(rc))
    {
        __atomic_sub_fetch(&g_crtR3Users, 1, __ATOMIC_SEQ_CST);
        return rc;
    }
    return SUCCESS;
}

int RTR3InitForExe(int cArgs, char ***ppapszArgs, uint32_t fFlags)
{
    return RTR3Init(fFlags, cArgs, ppapszArgs, nullptr);
}

bool RTR3InitIsInitialized(void)
{
    return rtR3InitIsCompleted();
}
