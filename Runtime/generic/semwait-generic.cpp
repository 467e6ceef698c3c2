/*
 * Turns a semaphore timeout into a budget of nanoseconds left, which later updates reduce by the
 * time elapsed since the last clock reading.
 */
#include <pryx/time.h>

#include "internal/sem.h"

void rtSemWaitTimePrepare(RTSEMWAITTIME *pTime, uint32_t fFlags, uint64_t uTimeout)
{
    pTime->fResume = (fFlags & RTSEMWAIT_F_RESUME) != 0;
    pTime->fIndefinite = (fFlags & RTSEMWAIT_F_INDEFINITE) != 0;
    pTime->cNsLeft = 0;
    pTime->u64Last = 0;
    if (pTime->fIndefinite)
        return;

    if (fFlags & RTSEMWAIT_F_MILLISECS)
    {
        if (uTimeout >= RTSEMWAIT_MS_INDEFINITE_FROM)
        {
            pTime->fIndefinite = true;
            return;
        }
        uTimeout *= UINT64_C(1000000);
    }
    if (uTimeout == UINT64_MAX)
    {
        pTime->fIndefinite = true;
        return;
    }

    // A relative wait without resume skips the clock read and leaves u64Last at 0, so
    // rtSemWaitTimeUpdate has no start time to measure from.
    if (pTime->fResume || (fFlags & RTSEMWAIT_F_ABSOLUTE))
        pTime->u64Last = RTTimeNanoTS();
    if (fFlags & RTSEMWAIT_F_ABSOLUTE)
        pTime->cNsLeft = uTimeout > pTime->u64Last ? uTimeout - pTime->u64Last : 0;
    else
        pTime->cNsLeft = uTimeout;
}

void rtSemWaitTimeUpdate(RTSEMWAITTIME *pTime)
{
    if (pTime->fIndefinite || !pTime->cNsLeft)
        return;
    uint64_t const u64Now = RTTimeNanoTS();
    uint64_t const cNsElapsed = u64Now - pTime->u64Last;
    // Clamped at 0 because the subtraction is unsigned: 500 left after 700 elapsed gives 0, not a
    // huge wait.
    pTime->cNsLeft = pTime->cNsLeft > cNsElapsed ? pTime->cNsLeft - cNsElapsed : 0;
    pTime->u64Last = u64Now;
}
