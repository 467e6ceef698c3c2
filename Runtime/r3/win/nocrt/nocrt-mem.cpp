// The memory and string functions that the compiler calls on its own (struct
// copies and zeroing, large initialisers) and that the runtime reaches through
// __builtin_memcpy, __builtin_memchr and friends. The loops are kept out of the compiler's
// pattern recognition so that they never turn into calls to themselves.
// Copies, fills and compares of 16 bytes and more use SSE2, which the stub's
// baseline (i686 with SSE2, as every machine that runs Windows 8 or later;
// every x86_64 one has it)
// guarantees; large copies and fills use the string instructions.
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

namespace {

// 16 bytes at any alignment; the stub's baseline CPU has SSE2.
typedef char RTMEMV16 __attribute__((vector_size(16), may_alias, aligned(1)));
typedef uint32_t RTMEMU32 __attribute__((may_alias, aligned(1)));

// From this size on the string instructions beat the vector loop (fast
// string microcode moves whole cache lines).
constexpr size_t RTMEM_REP_MIN = 2048;

inline RTMEMV16 rtMemLoad16(const uint8_t *pb)
{
    return *(const RTMEMV16 *)pb;
}

inline void rtMemStore16(uint8_t *pb, RTMEMV16 v)
{
    *(RTMEMV16 *)pb = v;
}

// Bit i set where byte i of the two blocks is equal.
inline unsigned rtMemEqualMask(RTMEMV16 v1, RTMEMV16 v2)
{
    return (unsigned)__builtin_ia32_pmovmskb128(v1 == v2);
}

// Copies fewer than 16 bytes: two possibly overlapping 4-byte moves cover
// 4..8, four cover 8..15, single bytes the rest.
inline void rtMemCopySmall(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    if (cb >= 4)
    {
        uint32_t const u1 = *(const RTMEMU32 *)pbSrc;
        uint32_t const u2 = *(const RTMEMU32 *)(pbSrc + cb - 4);
        if (cb >= 8)
        {
            uint32_t const u3 = *(const RTMEMU32 *)(pbSrc + 4);
            uint32_t const u4 = *(const RTMEMU32 *)(pbSrc + cb - 8);
            *(RTMEMU32 *)(pbDst + 4) = u3;
            *(RTMEMU32 *)(pbDst + cb - 8) = u4;
        }
        *(RTMEMU32 *)pbDst = u1;
        *(RTMEMU32 *)(pbDst + cb - 4) = u2;
        return;
    }
    for (size_t i = 0; i < cb; i++)
        pbDst[i] = pbSrc[i];
}

} // namespace

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *memcpy(void *pvDst, const void *pvSrc, size_t cb)
{
    uint8_t *pbDst = (uint8_t *)pvDst;
    const uint8_t *pbSrc = (const uint8_t *)pvSrc;
    if (cb < 16)
    {
        rtMemCopySmall(pbDst, pbSrc, cb);
        return pvDst;
    }
    if (cb >= RTMEM_REP_MIN)
    {
        size_t cDwords = cb / 4;
        size_t cBytes = cb % 4;
        __asm__ __volatile__("rep movsl\n\t"
                             "movl %k[cBytes], %%ecx\n\t"
                             "rep movsb"
                             : "+D"(pbDst), "+S"(pbSrc), "+c"(cDwords)
                             : [cBytes] "r"(cBytes)
                             : "memory");
        return pvDst;
    }
    // The last block is loaded first and stored last, overlapping the loop's
    // final block, so no byte tail is left.
    RTMEMV16 const vLast = rtMemLoad16(pbSrc + cb - 16);
    for (size_t off = 0; off + 16 < cb; off += 16)
        rtMemStore16(pbDst + off, rtMemLoad16(pbSrc + off));
    rtMemStore16(pbDst + cb - 16, vLast);
    return pvDst;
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

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void *memset(void *pvDst, int ch, size_t cb)
{
    uint8_t *pbDst = (uint8_t *)pvDst;
    uint32_t const u32Fill = (uint8_t)ch * UINT32_C(0x01010101);
    if (cb < 16)
    {
        if (cb >= 4)
        {
            *(RTMEMU32 *)pbDst = u32Fill;
            *(RTMEMU32 *)(pbDst + cb - 4) = u32Fill;
            if (cb >= 8)
            {
                *(RTMEMU32 *)(pbDst + 4) = u32Fill;
                *(RTMEMU32 *)(pbDst + cb - 8) = u32Fill;
            }
            return pvDst;
        }
        for (size_t i = 0; i < cb; i++)
            pbDst[i] = (uint8_t)ch;
        return pvDst;
    }
    if (cb >= RTMEM_REP_MIN)
    {
        size_t cDwords = cb / 4;
        size_t cBytes = cb % 4;
        __asm__ __volatile__("rep stosl\n\t"
                             "movl %k[cBytes], %%ecx\n\t"
                             "rep stosb"
                             : "+D"(pbDst), "+c"(cDwords)
                             : "a"(u32Fill), [cBytes] "r"(cBytes)
                             : "memory");
        return pvDst;
    }
    RTMEMV16 vFill;
    for (unsigned i = 0; i < 16; i++)
        vFill[i] = (char)ch;
    for (size_t off = 0; off + 16 < cb; off += 16)
        rtMemStore16(pbDst + off, vFill);
    rtMemStore16(pbDst + cb - 16, vFill);
    return pvDst;
}

// 64 bytes per step while the blocks are equal; the first unequal block of
// 16 then tells which byte differs. Bytes compare as unsigned char.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) int memcmp(const void *pv1, const void *pv2, size_t cb)
{
    const uint8_t *pb1 = (const uint8_t *)pv1;
    const uint8_t *pb2 = (const uint8_t *)pv2;
    while (cb >= 64)
    {
        RTMEMV16 const vEq = (rtMemLoad16(pb1) == rtMemLoad16(pb2)) & (rtMemLoad16(pb1 + 16) == rtMemLoad16(pb2 + 16))
                           & (rtMemLoad16(pb1 + 32) == rtMemLoad16(pb2 + 32))
                           & (rtMemLoad16(pb1 + 48) == rtMemLoad16(pb2 + 48));
        if (__builtin_ia32_pmovmskb128(vEq) != 0xffff)
            break;
        pb1 += 64;
        pb2 += 64;
        cb -= 64;
    }
    while (cb >= 16)
    {
        unsigned const fEqual = rtMemEqualMask(rtMemLoad16(pb1), rtMemLoad16(pb2));
        if (fEqual != 0xffff)
        {
            unsigned const i = (unsigned)__builtin_ctz(~fEqual);
            return (int)pb1[i] - (int)pb2[i];
        }
        pb1 += 16;
        pb2 += 16;
        cb -= 16;
    }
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
