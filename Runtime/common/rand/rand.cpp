// The process-wide generator: created on first use, seeded from the
// system's strong random source, and kept until the process ends.
#include <pryx/err.h>
#include <pryx/once.h>
#include <pryx/rand.h>

#include "internal/rand.h"

static RTONCE g_rtRandOnce = RTONCE_INITIALIZER;
static RTRAND g_hrtRand = NIL_RTRAND;

static void rtRandTermOnce(void *pvUser, bool fLazyCleanUpOk)
{
    (void)pvUser;
    (void)fLazyCleanUpOk;
    RTRAND const hRand = g_hrtRand;
    g_hrtRand = NIL_RTRAND;
    RTRandGenDestroy(hRand);
}

static int rtRandInitOnce(void *pvUser)
{
    (void)pvUser;
    RTRAND hRand = NIL_RTRAND;
    int rc = RTRandGenCreateSystem(&hRand);
    if (RT_FAILURE(rc))
    {
        // A seed that nobody can guess or recover from an earlier run's
        // names; without one there is no generator rather than a weak one.
        uint64_t u64Seed = 0;
        rc = rtRandSystemSeed(&u64Seed);
        if (RT_FAILURE(rc))
            return rc;
        rc = RTRandGenCreateParkMiller(&hRand);
        if (RT_FAILURE(rc))
            return rc;
        RTRandGenSeed(hRand, u64Seed);
    }
    __atomic_store_n(&g_hrtRand, hRand, __ATOMIC_RELEASE);
    return SUCCESS;
}

RTRAND rtRandProcessGenerator()
{
    int rc = RTOnce(&g_rtRandOnce, rtRandInitOnce, rtRandTermOnce, nullptr);
    if (RT_FAILURE(rc))
        return NIL_RTRAND;
    return __atomic_load_n(&g_hrtRand, __ATOMIC_ACQUIRE);
}

uint32_t RTRandU32Ex(uint32_t u32First, uint32_t u32Last)
{
    // A missing generator gives UINT32_MAX, as every draw from a bad handle.
    return RTRandGenU32Ex(rtRandProcessGenerator(), u32First, u32Last);
}
