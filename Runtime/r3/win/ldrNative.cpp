// The native loader's front: its operations table and the checks of a system
// library name before the Windows back end (ldrNative-win.cpp) loads it.
#include <pryx/err.h>
#include <pryx/ldr.h>
#include <pryx/mem.h>
#include <pryx/path.h>

#include "internal/ldr.h"

namespace {

constexpr const char *kSourceUnit = "Runtime/r3/win/ldrNative";
// Bare system DLL names of this length or more are refused.
constexpr size_t kMaxSystemNameLen = 3075;
constexpr uint32_t kSystemInvalidFlags = 0xff0;

} // namespace

const RTLDROPS g_rtldrNativeOps = {
    "native",
    rtldrNativeClose,
    rtldrNativeGetSymbol,
    nullptr,
};

int RTLdrLoad(const char *pszFilename, PRTLDRMOD phLdrMod)
{
    return RTLdrLoadEx(pszFilename, phLdrMod, 0, nullptr);
}

int RTLdrLoadEx(const char *pszFilename, PRTLDRMOD phLdrMod, uint32_t fFlags, PRTERRINFO pErrInfo)
{
    if (pErrInfo)
        RTErrInfoClear(pErrInfo);
    if (!RT_VALID_PTR(phLdrMod))
        return ERR_INVALID_POINTER;
    *phLdrMod = NIL_RTLDRMOD;
    if (!RT_VALID_PTR(pszFilename))
        return ERR_INVALID_POINTER;
    if (fFlags & ~RTLDRLOAD_FLAGS_VALID_MASK)
        return ERR_INVALID_PARAMETER;

    PRTLDRMODINTERNAL pMod = (PRTLDRMODINTERNAL)RTMemAllocTag(sizeof(*pMod), kSourceUnit);
    if (!pMod)
        return RTErrInfoSetF(pErrInfo, ERR_NO_MEMORY, "Failed to allocate %zu bytes for the module handle",
                             sizeof(*pMod));
    pMod->u32Magic = RTLDRMOD_MAGIC;
    pMod->eState = RTLDRMOD_STATE_OPEN;
    pMod->pOps = &g_rtldrNativeOps;
    pMod->pReader = nullptr;
    pMod->enmFormat = RTLDRFMT_NATIVE;
    pMod->enmType = RTLDRTYPE_SHARED_LIBRARY;
    pMod->enmEndian = RTLDRENDIAN_LITTLE;
    pMod->enmArch = RTLDRARCH_HOST;
    pMod->hNative = ~(uintptr_t)0;
    pMod->fFlags = fFlags;

    int const rc = rtldrNativeLoad(pszFilename, &pMod->hNative, fFlags, pErrInfo);
    if (RT_FAILURE(rc))
    {
        RTMemFree(pMod);
        return rc;
    }
    *phLdrMod = pMod;
    return SUCCESS;
}

int RTLdrLoadSystem(const char *pszFilename, bool fNoUnload, PRTLDRMOD phLdrMod)
{
    return RTLdrLoadSystemEx(pszFilename, fNoUnload ? RTLDRLOAD_NO_UNLOAD : 0, phLdrMod);
}

int RTLdrLoadSystemEx(const char *pszFilename, uint32_t fFlags, PRTLDRMOD phLdrMod)
{
    if (!RT_VALID_PTR(phLdrMod))
        return ERR_INVALID_PARAMETER;
    *phLdrMod = NIL_RTLDRMOD;
    if (!RT_VALID_PTR(pszFilename))
        return ERR_INVALID_PARAMETER;
    // Only bare names: a path would reach outside the system directory.
    size_t cch = 0;
    for (; pszFilename[cch]; cch++)
    {
        char const ch = pszFilename[cch];
        if (ch == '/' || ch == '\\' || ch == ':' || cch + 1 >= kMaxSystemNameLen)
            return ERR_INVALID_PARAMETER;
    }
    if (fFlags & kSystemInvalidFlags)
        return ERR_INVALID_FLAGS;

    const char *const pszSuffix = RTPathSuffix(pszFilename) ? nullptr : ".DLL";
    return rtldrNativeLoadSystem(pszFilename, pszSuffix, fFlags, phLdrMod);
}

void *RTLdrGetSystemSymbol(const char *pszFilename, const char *pszSymbol)
{
    RTLDRMOD hLdrMod = NIL_RTLDRMOD;
    if (RT_FAILURE(RTLdrLoadSystemEx(pszFilename, RTLDRLOAD_NO_UNLOAD, &hLdrMod)))
        return nullptr;
    void *const pvValue = RTLdrGetFunction(hLdrMod, pszSymbol);
    RTLdrClose(hLdrMod);
    return pvValue;
}

uintptr_t RTLdrGetNativeHandle(RTLDRMOD hLdrMod)
{
    if (!RT_VALID_PTR(hLdrMod) || __atomic_load_n(&hLdrMod->u32Magic, __ATOMIC_ACQUIRE) != RTLDRMOD_MAGIC
        || hLdrMod->pOps != &g_rtldrNativeOps)
        return ~(uintptr_t)0;
    return hLdrMod->hNative;
}
