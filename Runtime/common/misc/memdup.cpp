/*
 * Returns a new tagged copy of cb bytes, or null if allocation fails.
 */
#include <pryx/mem.h>

void *RTMemDupTag(const void *pvSrc, size_t cb, const char *pszTag)
{
    void *pv = RTMemAllocTag(cb, pszTag);
    if (pv)
        __builtin_memcpy(pv, pvSrc, cb);
    return pv;
}
