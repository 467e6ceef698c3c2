// Generator front ends: handle checks and dispatch to the kind's operations,
// and the operations that kinds share.
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/rand.h>

#include "internal/rand.h"

// Uses each 32-bit draw from its low byte up, so the output does not depend on the machine's byte
// order. The last draw may be used only in part.
void rtRandAdvSynthesizeBytesFromU32(RTRANDINT *pThis, uint8_t *pb, size_t cb)
{
    while (cb > 0)
    {
        uint32_t u32 = pThis->pfnGetU32(pThis, 0, UINT32_MAX);
        size_t const cbNow = cb < 4 ? cb : 4;
        for (size_t i = 0; i < cbNow; i++, u32 >>= 8)
            *pb++ = (uint8_t)u32;
        cb -= cbNow;
    }
}

uint64_t rtRandAdvSynthesizeU64FromU32(RTRANDINT *pThis, uint64_t u64First, uint64_t u64Last)
{
    uint64_t const u64Range = u64Last - u64First;
    // One draw is enough when the span fits in 32 bits. Both bounds are inclusive, so equal bounds
    // give a span of 0.
    if (u64Range <= UINT32_MAX)
        return u64First + pThis->pfnGetU32(pThis, 0, (uint32_t)u64Range);

    // A high word at its maximum with a low word above the range's low word
    // would land past u64Last: draw again then.
    uint32_t const u32HiMax = (uint32_t)(u64Range >> 32);
    // With a range of 0x100000005 the high word is 0 or 1, and behind a 1 only low words up to 5
    // are accepted. Redrawing avoids the bias a modulo would bring.
    for (;;)
    {
        uint64_t const u64Hi = pThis->pfnGetU32(pThis, 0, u32HiMax);
        uint64_t const u64Lo = pThis->pfnGetU32(pThis, 0, UINT32_MAX);
        uint64_t const u64Off = (u64Hi << 32) | u64Lo;
        if (u64Off <= u64Range)
            return u64First + u64Off;
    }
}

// Suits kinds that own nothing beyond this block. The magic is overwritten first, since the object
// must not be touched after the free.
int rtRandAdvDefaultDestroy(RTRANDINT *pThis)
{
    pThis->u32Magic = RTRANDINT_MAGIC_DEAD;
    RTMemFree(pThis);
    return SUCCESS;
}

int RTRandGenSeed(RTRAND hRand, uint64_t u64Seed)
{
    if (!rtRandIsValid(hRand))
        return ERR_INVALID_HANDLE;
    return hRand->pfnSeed(hRand, u64Seed);
}

// The UINT32_MAX for a bad handle looks like a real draw when u32Last is UINT32_MAX.
uint32_t RTRandGenU32Ex(RTRAND hRand, uint32_t u32First, uint32_t u32Last)
{
    if (!rtRandIsValid(hRand))
        return UINT32_MAX;
    return hRand->pfnGetU32(hRand, u32First, u32Last);
}

uint64_t RTRandGenU64Ex(RTRAND hRand, uint64_t u64First, uint64_t u64Last)
{
    if (!rtRandIsValid(hRand))
        return UINT64_MAX;
    return hRand->pfnGetU64(hRand, u64First, u64Last);
}

// Reports no error: with a bad handle or pointer the buffer just stays as it was.
void RTRandGenBytes(RTRAND hRand, void *pv, size_t cb)
{
    if (!rtRandIsValid(hRand) || (cb && !RT_VALID_PTR(pv)))
        return;
    hRand->pfnGetBytes(hRand, (uint8_t *)pv, cb);
}

// A null pszState is accepted while *pcbState is 0, so a caller can ask for the size first.
int RTRandGenSaveState(RTRAND hRand, char *pszState, size_t *pcbState)
{
    if (!rtRandIsValid(hRand))
        return ERR_INVALID_HANDLE;
    if (!RT_VALID_PTR(pcbState) || (*pcbState && !RT_VALID_PTR(pszState)))
        return ERR_INVALID_POINTER;
    return hRand->pfnSaveState(hRand, pszState, pcbState);
}

int RTRandGenRestoreState(RTRAND hRand, const char *pszState)
{
    if (!rtRandIsValid(hRand))
        return ERR_INVALID_HANDLE;
    if (!RT_VALID_PTR(pszState))
        return ERR_INVALID_POINTER;
    return hRand->pfnRestoreState(hRand, pszState);
}

// NIL_RTRAND counts as success, so clean-up code needs no check of its own.
int RTRandGenDestroy(RTRAND hRand)
{
    if (hRand == NIL_RTRAND)
        return SUCCESS;
    if (!rtRandIsValid(hRand))
        return ERR_INVALID_HANDLE;
    return hRand->pfnDestroy(hRand);
}

int RTRandGenCreateSystem(PRTRAND phRand)
{
    *phRand = NIL_RTRAND;
    // rtRandInitOnce answers this failure by falling back to a seeded Park-Miller generator.
    return ERR_NOT_SUPPORTED;
}
