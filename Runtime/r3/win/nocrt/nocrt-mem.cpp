// The memory and string functions that the compiler calls on its own (struct
// copies and zeroing, large initialisers) and that the runtime reaches through
// __builtin_memcpy, __builtin_memchr and friends. The loops are kept out of the compiler's
// pattern recognition so that they never turn into calls to themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *pvDst, const void *pvSrc, size_t cb);
void *memmove(void *pvDst, const void *pvSrc, size_t cb);
void *memset(void *pvDst, int ch, size_t cb);
int memcmp(const void *pv1, const void *pv2, size_t cb);
size_t strlen(const char *psz);
void *memchr(const void *pv, int ch, size_t cb);
char *strchr(const char *psz, int ch);

void *memcpy(void *pvDst, const void *pvSrc, size_t cb)
{
    void *pvRet = pvDst;
    size_t cDwords = cb / 4;
    size_t cBytes = cb % 4;
    __asm__ __volatile__("rep movsl\n\t"
                         "movl %[cBytes], %%ecx\n\t"
                         "rep movsb"
                         : "+D"(pvDst), "+S"(pvSrc), "+c"(cDwords)
                         : [cBytes] "r"(cBytes)
                         : "memory");
    return pvRet;
}

void *memmove(void *pvDst, const void *pvSrc, size_t cb)
{
    uintptr_t const uDst = (uintptr_t)pvDst;
    uintptr_t const uSrc = (uintptr_t)pvSrc;
    if (uDst <= uSrc || uDst - uSrc >= cb)
        return memcpy(pvDst, pvSrc, cb);

    // Overlap with the destination above the source: copy from the end down.
    void *pvRet = pvDst;
    const char *pbSrc = (const char *)pvSrc + cb - 1;
    char *pbDst = (char *)pvDst + cb - 1;
    __asm__ __volatile__("std\n\t"
                         "rep movsb\n\t"
                         "cld"
                         : "+D"(pbDst), "+S"(pbSrc), "+c"(cb)
                         :
                         : "memory", "cc");
    return pvRet;
}

void *memset(void *pvDst, int ch, size_t cb)
{
    void *pvRet = pvDst;
    uint32_t const u32Fill = (uint8_t)ch * UINT32_C(0x01010101);
    size_t cDwords = cb / 4;
    size_t cBytes = cb % 4;
    __asm__ __volatile__("rep stosl\n\t"
                         "movl %[cBytes], %%ecx\n\t"
                         "rep stosb"
                         : "+D"(pvDst), "+c"(cDwords)
                         : "a"(u32Fill), [cBytes] "r"(cBytes)
                         : "memory");
    return pvRet;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) int memcmp(const void *pv1, const void *pv2, size_t cb)
{
    const uint8_t *pb1 = (const uint8_t *)pv1;
    const uint8_t *pb2 = (const uint8_t *)pv2;
    for (size_t i = 0; i < cb; i++)
        if (pb1[i] != pb2[i])
            return (int)pb1[i] - (int)pb2[i];
    return 0;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) size_t strlen(const char *psz)
{
    const char *pszEnd = psz;
    while (*pszEnd)
        pszEnd++;
    return (size_t)(pszEnd - psz);
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *memchr(const void *pv, int ch, size_t cb)
{
    const uint8_t *pb = (const uint8_t *)pv;
    uint8_t const bFind = (uint8_t)ch;
    for (size_t i = 0; i < cb; i++)
        if (pb[i] == bFind)
            return (void *)&pb[i];
    return nullptr;
}

// The terminator counts as part of the string, so strchr(psz, 0) finds it.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) char *strchr(const char *psz, int ch)
{
    char const chFind = (char)ch;
    for (;; psz++)
    {
        if (*psz == chFind)
            return (char *)psz;
        if (!*psz)
            return nullptr;
    }
}

} // extern "C"
