#include <pryx/time.h>

#include <pryx/win.h>

namespace {

// The interrupt time in the shared user data page (KUSER_SHARED_DATA at the
// same address in every process): 100 ns units since boot. The kernel writes
// High1Time, then LowPart, then High2Time, so a read where both high parts
// agree is consistent.
struct RTKSYSTEMTIME
{
    ULONG LowPart;
    LONG High1Time;
    LONG High2Time;
};
RTKSYSTEMTIME const volatile *const g_pInterruptTime = reinterpret_cast<RTKSYSTEMTIME const volatile *>(0x7ffe0008);

uint64_t rtTimeInterruptTime()
{
    for (;;)
    {
        LONG const iHigh1 = g_pInterruptTime->High1Time;
        ULONG const uLow = g_pInterruptTime->LowPart;
        LONG const iHigh2 = g_pInterruptTime->High2Time;
        if (iHigh1 == iHigh2)
            return ((uint64_t)(uint32_t)iHigh1 << 32) | uLow;
    }
}

} // namespace

uint64_t RTTimeNanoTS(void)
{
    return rtTimeInterruptTime() * 100;
}

uint64_t RTTimeMilliTS(void)
{
    return rtTimeInterruptTime() / 10000;
}
