// The generator record behind RTRAND: a magic, the kind's operations and the
// kind's state.
#pragma once

#include <pryx/rand.h>

inline constexpr uint32_t RTRANDINT_MAGIC = UINT32_C(0x19531118);
inline constexpr uint32_t RTRANDINT_MAGIC_DEAD = ~RTRANDINT_MAGIC;

struct RTRANDINT
{
    uint32_t u32Magic;
    void (*pfnGetBytes)(RTRANDINT *pThis, uint8_t *pb, size_t cb);
    uint32_t (*pfnGetU32)(RTRANDINT *pThis, uint32_t u32First, uint32_t u32Last);
    uint64_t (*pfnGetU64)(RTRANDINT *pThis, uint64_t u64First, uint64_t u64Last);
    int (*pfnSeed)(RTRANDINT *pThis, uint64_t u64Seed);
    int (*pfnSaveState)(RTRANDINT *pThis, char *pszState, size_t *pcbState);
    int (*pfnRestoreState)(RTRANDINT *pThis, const char *pszState);
    int (*pfnDestroy)(RTRANDINT *pThis);
    union
    {
        struct
        {
            uint32_t u32Ctx;  // last value of the sequence
            uint32_t u32Bits; // spare bits of an extra step
            uint32_t cBits;   // how many of them are left
        } ParkMiller;
    } u;
};

inline bool rtRandIsValid(const RTRANDINT *pThis)
{
    return RT_VALID_PTR(pThis) && pThis->u32Magic == RTRANDINT_MAGIC;
}

// Operations that kinds without a better one share: bytes and 64-bit draws
// built on the kind's 32-bit draw, and freeing the record.
void rtRandAdvSynthesizeBytesFromU32(RTRANDINT *pThis, uint8_t *pb, size_t cb);
uint64_t rtRandAdvSynthesizeU64FromU32(RTRANDINT *pThis, uint64_t u64First, uint64_t u64Last);
int rtRandAdvDefaultDestroy(RTRANDINT *pThis);

// The process-wide generator behind RTRandU32Ex (created on first use), or
// NIL_RTRAND when it could not be created. Lets tests seed it.
RTRAND rtRandProcessGenerator();

// A seed from the system's strong random source (the platform's back end),
// fresh on each call. Returns SUCCESS with *pu64Seed set, or the converted
// error of the source with *pu64Seed 0.
int rtRandSystemSeed(uint64_t *pu64Seed);
