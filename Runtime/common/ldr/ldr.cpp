/*
 * Finds symbols in loaded modules and closes them, working through the operations table that each
 * module handle carries. RTLdrGetSymbol and RTLdrClose first check the handle's magic, and
 * RTLdrGetFunction gets the same check through RTLdrGetSymbol. RTLdrClose frees the handle, so the
 * caller must not use it again or close it while another thread still works with it.
 */
#include <pryx/err.h>
#include <pryx/ldr.h>
#include <pryx/mem.h>

#include "internal/ldr.h"

namespace {

bool rtldrIsValid(RTLDRMOD hLdrMod)
{
    return RT_VALID_PTR(hLdrMod) && __atomic_load_n(&hLdrMod->u32Magic, __ATOMIC_ACQUIRE) == RTLDRMOD_MAGIC;
}

} // namespace

int RTLdrGetSymbol(RTLDRMOD hLdrMod, const char *pszSymbol, void **ppvValue)
{
    if (!rtldrIsValid(hLdrMod))
        return ERR_INVALID_HANDLE;
    if (!pszSymbol)
        return ERR_INVALID_PARAMETER;
    if (!RT_VALID_PTR(ppvValue))
        return ERR_INVALID_POINTER;
    *ppvValue = nullptr;

    PRTLDRMODINTERNAL const pMod = hLdrMod;
    if (pMod->pOps->pfnGetSymbol)
        return pMod->pOps->pfnGetSymbol(pMod, pszSymbol, ppvValue);
    if (!pMod->pOps->pfnGetSymbolEx)
        return ERR_NOT_SUPPORTED;
    // Fallback for modules without a direct lookup: the result is a 64-bit value, which a 32-bit
    // process may be unable to hold as a pointer.
    uint64_t uValue = 0;
    int const rc = pMod->pOps->pfnGetSymbolEx(pMod, nullptr, 0, UINT32_MAX, pszSymbol, &uValue);
    if (RT_FAILURE(rc))
        return rc;
    // The address must fit a pointer of this process.
    if ((uint64_t)(uintptr_t)uValue != uValue)
        return ERR_BUFFER_OVERFLOW;
    *ppvValue = (void *)(uintptr_t)uValue;
    return SUCCESS;
}

void *RTLdrGetFunction(RTLDRMOD hLdrMod, const char *pszSymbol)
{
    void *pvValue = nullptr;
    if (RT_SUCCESS(RTLdrGetSymbol(hLdrMod, pszSymbol, &pvValue)))
        return pvValue;
    return nullptr;
}

int RTLdrClose(RTLDRMOD hLdrMod)
{
    if (hLdrMod == NIL_RTLDRMOD)
        return SUCCESS;
    if (!rtldrIsValid(hLdrMod))
        return ERR_INVALID_HANDLE;
    PRTLDRMODINTERNAL const pMod = hLdrMod;
    // The handle goes away whatever the module's own close says.
    pMod->pOps->pfnClose(pMod);
    // Must come before the free; the release store pairs with the acquire load in rtldrIsValid.
    __atomic_store_n(&pMod->u32Magic, RTLDRMOD_MAGIC + 1, __ATOMIC_RELEASE);
    pMod->eState = RTLDRMOD_STATE_CLOSED;
    pMod->pReader = nullptr;
    RTMemFree(pMod);
    return SUCCESS;
}
