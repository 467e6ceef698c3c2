// The seed of the process-wide generator from the system's random source:
// RtlGenRandom, which ADVAPI32 exports as SystemFunction036.
#include <pryx/err.h>

#include "internal/rand.h"
#include <pryx/win.h>

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID pvBuffer, ULONG cbBuffer);

int rtRandSystemSeed(uint64_t *pu64Seed)
{
    *pu64Seed = 0;
    uint64_t u64 = 0;
    if (!SystemFunction036(&u64, sizeof(u64)))
        return ERR_GENERAL_FAILURE;
    *pu64Seed = u64;
    return SUCCESS;
}
