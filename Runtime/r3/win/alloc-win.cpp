/*
 * Allocates from the process heap, with a size of 0 raised to 1. Tags are ignored, and a failed
 * allocation returns null.
 */
#include <pryx/mem.h>

#include <pryx/win.h>

void *RTMemAllocTag(size_t cb, const char *pszTag)
{
    (void)pszTag;
    return HeapAlloc(GetProcessHeap(), 0, cb ? cb : 1);
}

void *RTMemAllocZTag(size_t cb, const char *pszTag)
{
    (void)pszTag;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb ? cb : 1);
}

void *RTMemReallocTag(void *pvOld, size_t cbNew, const char *pszTag)
{
    if (!pvOld)
        return RTMemAllocTag(cbNew, pszTag);
    // On failure the old block stays valid.
    return HeapReAlloc(GetProcessHeap(), 0, pvOld, cbNew ? cbNew : 1);
}

void RTMemFree(void *pv)
{
    if (pv)
        HeapFree(GetProcessHeap(), 0, pv);
}
