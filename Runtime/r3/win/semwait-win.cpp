/*
 * Waits on a semaphore's NT handle and turns the wait status into a library status. The wait is
 * alertable, so an APC or alert can end it early; the loop then waits again with the updated time,
 * or gives up if the caller asked not to resume.
 */
#include <pryx/err.h>

#include "internal/sem-win.h"

namespace {

constexpr NTSTATUS kStatusSuccess = 0;
constexpr NTSTATUS kStatusAbandoned = 0x80;
constexpr NTSTATUS kStatusUserApc = 0xc0;
constexpr NTSTATUS kStatusAlerted = 0x101;
constexpr NTSTATUS kStatusTimeout = 0x102;

} // namespace

int rtSemWinWait(HANDLE hEvent, uint32_t const *pu32Magic, uint32_t u32Magic, uint32_t fFlags, uint64_t uTimeout,
                 RTTHREADSTATE enmState)
{
    RTSEMWAITTIME Time;
    rtSemWaitTimePrepare(&Time, fFlags, uTimeout);
    RTTHREAD const hSelf = RTThreadSelf();
    for (;;)
    {
        LARGE_INTEGER Timeout;
        // NT takes a negative timeout as relative, in 100 ns units: 5 ms is 5000000 ns and becomes
        // -50000.
        Timeout.QuadPart = -(LONGLONG)(Time.cNsLeft / 100);
        rtThreadBlocking(hSelf, enmState, true);
        NTSTATUS const rcNt = NtWaitForSingleObject(hEvent, TRUE, Time.fIndefinite ? nullptr : &Timeout);
        rtThreadUnblocked(hSelf, enmState);

        // Comes before the status because destroy sets the event, which would otherwise look like
        // a normal signal.
        if (__atomic_load_n(pu32Magic, __ATOMIC_ACQUIRE) != u32Magic)
            return ERR_SEM_DESTROYED;
        switch (rcNt)
        {
            case kStatusSuccess:
                return SUCCESS;
            case kStatusAbandoned:
                return ERR_SEM_OWNER_DIED;
            case kStatusTimeout:
                return ERR_TIMEOUT;
            case kStatusUserApc:
            case kStatusAlerted:
                if (!Time.fResume)
                    return ERR_INTERRUPTED;
                rtSemWaitTimeUpdate(&Time);
                break;
            default:
                return ERR_INTERNAL_ERROR_4;
        }
    }
}
