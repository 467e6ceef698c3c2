// Exit handlers of the executable. Slots are numbered by one process-wide
// counter and live in blocks of 256 that are allocated on first use, so a
// program that registers a handful of handlers costs one small allocation.
#include <pryx/mem.h>

#include "internal/nocrt.h"

namespace
{

constexpr uint32_t kcBlocks = RTNOCRT_ATEXIT_MAX / RTNOCRT_ATEXIT_BLOCK;

PFNRTNOCRTATEXIT *g_apapfnAtExit[kcBlocks];
uint32_t g_cAtExit;

} // namespace

extern "C" int atexit(PFNRTNOCRTATEXIT pfnHandler)
{
    uint32_t const iSlot = __atomic_fetch_add(&g_cAtExit, 1, __ATOMIC_SEQ_CST);
    if (iSlot >= RTNOCRT_ATEXIT_MAX)
    {
        __atomic_fetch_sub(&g_cAtExit, 1, __ATOMIC_SEQ_CST);
        return -1;
    }

    uint32_t const iBlock = iSlot / RTNOCRT_ATEXIT_BLOCK;
    PFNRTNOCRTATEXIT *papfnBlock = __atomic_load_n(&g_apapfnAtExit[iBlock], __ATOMIC_ACQUIRE);
    if (!papfnBlock)
    {
        papfnBlock = (PFNRTNOCRTATEXIT *)RTMemAllocZTag(sizeof(PFNRTNOCRTATEXIT) * RTNOCRT_ATEXIT_BLOCK,
                                                        "Runtime/r3/win/nocrt/atexit-vcc");
        if (!papfnBlock)
        {
            // The slot stays taken but empty; the handler run skips it.
            return -1;
        }
        PFNRTNOCRTATEXIT *papfnExpected = nullptr;
        if (!__atomic_compare_exchange_n(&g_apapfnAtExit[iBlock], &papfnExpected, papfnBlock, false,
                                         __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
            RTMemFree(papfnBlock);
            papfnBlock = papfnExpected;
        }
    }

    __atomic_store_n(&papfnBlock[iSlot % RTNOCRT_ATEXIT_BLOCK], pfnHandler, __ATOMIC_RELEASE);
    return 0;
}

void rtNoCrtAtExitRunAll(void)
{
    uint32_t iSlot = __atomic_load_n(&g_cAtExit, __ATOMIC_ACQUIRE);
    if (iSlot > RTNOCRT_ATEXIT_MAX)
        iSlot = RTNOCRT_ATEXIT_MAX;
    while (iSlot-- > 0)
    {
        PFNRTNOCRTATEXIT *papfnBlock = __atomic_load_n(&g_apapfnAtExit[iSlot / RTNOCRT_ATEXIT_BLOCK], __ATOMIC_ACQUIRE);
        if (!papfnBlock)
            continue;
        PFNRTNOCRTATEXIT const pfnHandler =
            __atomic_exchange_n(&papfnBlock[iSlot % RTNOCRT_ATEXIT_BLOCK], nullptr, __ATOMIC_ACQ_REL);
        if (pfnHandler)
            pfnHandler();
    }
    __atomic_store_n(&g_cAtExit, 0, __ATOMIC_RELEASE);
}
