// The native event object of the event semaphores on Windows: an NT event.
#include <pryx/err.h>

#include "internal/sem.h"
#include <pryx/win.h>

extern "C" {
// Not in the platform headers; exported by ntdll since NT 3.1.
NTSYSAPI NTSTATUS NTAPI NtCreateEvent(PHANDLE phEvent, ACCESS_MASK fDesiredAccess, POBJECT_ATTRIBUTES pObjAttr,
                                      int enmEventType, BOOLEAN fInitialState);
NTSYSAPI NTSTATUS NTAPI NtSetEvent(HANDLE hEvent, PLONG piPrevState);
NTSYSAPI NTSTATUS NTAPI NtResetEvent(HANDLE hEvent, PLONG piPrevState);
}

namespace {

constexpr int kNotificationEvent = 0;    // manual reset
constexpr int kSynchronizationEvent = 1; // auto reset
constexpr ACCESS_MASK kEventAllAccess = 0x1f0003;
constexpr NTSTATUS kStatusAlerted = 0x101;   // STATUS_ALERTED, only in <ntstatus.h>

HANDLE rtSemNativeEventHandle(RTSEMNATIVEEVENT hEvent)
{
    return (HANDLE)hEvent;
}

// NT_SUCCESS also accepts STATUS_TIMEOUT and STATUS_USER_APC, so this mapping suits set and reset
// only; the wait converts its status directly to keep those results apart.
int rtSemNativeEventStatus(NTSTATUS rcNt)
{
    return NT_SUCCESS(rcNt) ? SUCCESS : RTErrConvertFromNtStatus(rcNt);
}

// The results a wait on an event can have; anything else (a handle that is no
// longer an event, say) is a state the semaphore should never be in.
int rtSemNativeWaitStatus(NTSTATUS rcNt)
{
    switch (rcNt)
    {
        case STATUS_WAIT_0: return SUCCESS;
        case STATUS_ABANDONED_WAIT_0: return ERR_SEM_OWNER_DIED;
        case STATUS_TIMEOUT: return ERR_TIMEOUT;
        case STATUS_USER_APC:
        case kStatusAlerted: return ERR_INTERRUPTED;
        default: return ERR_INTERNAL_ERROR_4;
    }
}

} // namespace

int rtSemNativeEventCreate(RTSEMNATIVEEVENT *phEvent, bool fManualReset)
{
    *phEvent = nullptr;
    HANDLE hEvent = nullptr;
    // Without object attributes the event is unnamed and its handle is not inherited; it starts
    // unsignalled.
    NTSTATUS const rcNt = NtCreateEvent(&hEvent, kEventAllAccess, nullptr,
                                        fManualReset ? kNotificationEvent : kSynchronizationEvent, FALSE);
    if (!NT_SUCCESS(rcNt))
        return RTErrConvertFromNtStatus(rcNt);
    *phEvent = (RTSEMNATIVEEVENT)hEvent;
    return SUCCESS;
}

void rtSemNativeEventDestroy(RTSEMNATIVEEVENT hEvent)
{
    NtClose(rtSemNativeEventHandle(hEvent));
}

int rtSemNativeEventSignal(RTSEMNATIVEEVENT hEvent)
{
    return rtSemNativeEventStatus(NtSetEvent(rtSemNativeEventHandle(hEvent), nullptr));
}

int rtSemNativeEventReset(RTSEMNATIVEEVENT hEvent)
{
    return rtSemNativeEventStatus(NtResetEvent(rtSemNativeEventHandle(hEvent), nullptr));
}

// A waiter reports destruction only if the magic has changed before this set wakes it. On an
// auto-reset event one call releases a single waiter.
void rtSemNativeEventWakeWaiters(RTSEMNATIVEEVENT hEvent)
{
    NtSetEvent(rtSemNativeEventHandle(hEvent), nullptr);
}

int rtSemNativeEventWait(RTSEMNATIVEEVENT hEvent, uint32_t const *pu32Magic, uint32_t u32Magic, uint32_t fFlags,
                         uint64_t uTimeout, RTTHREADSTATE enmState)
{
    RTSEMWAITTIME Time;
    rtSemWaitTimePrepare(&Time, fFlags, uTimeout);
    RTTHREAD const hSelf = RTThreadSelf();
    for (;;)
    {
        LARGE_INTEGER Timeout;
        Timeout.QuadPart = -(LONGLONG)(Time.cNsLeft / 100);
        rtThreadBlocking(hSelf, enmState, true);
        NTSTATUS const rcNt = NtWaitForSingleObject(rtSemNativeEventHandle(hEvent), TRUE,
                                                    Time.fIndefinite ? nullptr : &Timeout);
        rtThreadUnblocked(hSelf, enmState);

        if (__atomic_load_n(pu32Magic, __ATOMIC_ACQUIRE) != u32Magic)
            return ERR_SEM_DESTROYED;
        int const rc = rtSemNativeWaitStatus(rcNt);
        if (rc != ERR_INTERRUPTED || !Time.fResume)
            return rc;
        rtSemWaitTimeUpdate(&Time);
    }
}
