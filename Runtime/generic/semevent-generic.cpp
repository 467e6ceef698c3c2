// The event (auto-reset) and event-multi (manual-reset) semaphores: one
// reference-counted record over the back end's native event object. The two
// kinds differ only in the values of their RTSEMEVENTKIND.
#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/sem.h"

struct RTSEMEVENTREC
{
    uint32_t u32Magic;         // the kind's magic; incremented by destroy
    uint32_t cRefs;            // the creator's plus one per running operation
    RTSEMNATIVEEVENT hNative;
};

// The public handles point to records of the same layout.
struct RTSEMEVENTINTERNAL : RTSEMEVENTREC
{
};
struct RTSEMEVENTMULTIINTERNAL : RTSEMEVENTREC
{
};

namespace {

struct RTSEMEVENTKIND
{
    uint32_t uMagic;
    bool fManualReset;
    uint32_t fValidFlags;      // what the create accepts
    int rcBadHandle;           // the status of a handle that is not of this kind
    RTTHREADSTATE enmState;    // the state a waiting thread shows
};

constexpr RTSEMEVENTKIND g_KindEvent = {RTSEMEVENT_MAGIC, false,
                                        RTSEMEVENT_FLAGS_NO_LOCK_VAL | RTSEMEVENT_FLAGS_BOOTSTRAP_HACK,
                                        ERR_INVALID_HANDLE, RTTHREADSTATE_EVENT};
constexpr RTSEMEVENTKIND g_KindMulti = {RTSEMEVENTMULTI_MAGIC, true, RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL,
                                        ERR_INVALID_PARAMETER, RTTHREADSTATE_EVENT_MULTI};

void rtSemEventRecRelease(RTSEMEVENTREC *pThis)
{
    if (rtSemRecordRelease(pThis))
    {
        rtSemNativeEventDestroy(pThis->hNative);
        pThis->hNative = nullptr;
        RTMemFree(pThis);
    }
}

// Success: *ppThis is a new record of the kind, signalled by nobody.
int rtSemEventRecCreate(RTSEMEVENTREC **ppThis, uint32_t fFlags, RTSEMEVENTKIND const &Kind)
{
    *ppThis = nullptr;
    if (fFlags & ~Kind.fValidFlags)
        return ERR_INVALID_PARAMETER;
    // Sized for either public record, which add nothing to it.
    static_assert(sizeof(RTSEMEVENTINTERNAL) == sizeof(RTSEMEVENTREC)
                  && sizeof(RTSEMEVENTMULTIINTERNAL) == sizeof(RTSEMEVENTREC));
    RTSEMEVENTREC *pThis = (RTSEMEVENTREC *)RTMemAllocTag(sizeof(*pThis), "Runtime/generic/semevent-generic");
    if (!pThis)
        return ERR_NO_MEMORY;
    int const rc = rtSemNativeEventCreate(&pThis->hNative, Kind.fManualReset);
    if (RT_FAILURE(rc))
    {
        RTMemFree(pThis);
        return rc;
    }
    pThis->cRefs = 1;
    __atomic_store_n(&pThis->u32Magic, Kind.uMagic, __ATOMIC_RELEASE);
    *ppThis = pThis;
    return SUCCESS;
}

int rtSemEventRecDestroy(RTSEMEVENTREC *pThis, RTSEMEVENTKIND const &Kind)
{
    if (!pThis)
        return SUCCESS;
    if (!RT_VALID_PTR(pThis))
        return Kind.rcBadHandle;
    uint32_t u32Magic = Kind.uMagic;
    if (!__atomic_compare_exchange_n(&pThis->u32Magic, &u32Magic, Kind.uMagic + 1, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_RELAXED))
        return Kind.rcBadHandle;
    rtSemNativeEventWakeWaiters(pThis->hNative);
    rtSemEventRecRelease(pThis);
    return SUCCESS;
}

// Creates a record for the public handle *phSem (RTSEMEVENTINTERNAL or
// RTSEMEVENTMULTIINTERNAL); *phSem is null on failure.
template <typename T>
int rtSemEventCreateHandle(T **phSem, uint32_t fFlags, RTSEMEVENTKIND const &Kind)
{
    if (!RT_VALID_PTR(phSem))
        return ERR_INVALID_POINTER;
    RTSEMEVENTREC *pRec;
    int const rc = rtSemEventRecCreate(&pRec, fFlags, Kind);
    *phSem = static_cast<T *>(pRec);
    return rc;
}

// Runs a signal or reset under a reference of its own.
int rtSemEventRecChange(RTSEMEVENTREC *pThis, RTSEMEVENTKIND const &Kind, int (*pfnChange)(RTSEMNATIVEEVENT))
{
    if (!rtSemRecordIsAlive(pThis, Kind.uMagic))
        return Kind.rcBadHandle;
    rtSemRecordRetain(pThis);
    int const rc = pfnChange(pThis->hNative);
    rtSemEventRecRelease(pThis);
    return rc;
}

int rtSemEventRecWait(RTSEMEVENTREC *pThis, RTSEMEVENTKIND const &Kind, uint32_t fFlags, uint64_t uTimeout)
{
    if (!pThis)
        return ERR_INVALID_PARAMETER;
    if (!rtSemRecordIsAlive(pThis, Kind.uMagic))
        return Kind.rcBadHandle;
    if (!RTSemWaitIsValidFlags(fFlags))
        return ERR_INVALID_FLAGS;
    rtSemRecordRetain(pThis);
    int const rc = rtSemNativeEventWait(pThis->hNative, &pThis->u32Magic, Kind.uMagic, fFlags, uTimeout,
                                        Kind.enmState);
    // Where the destroyer's wake-up reached only this waiter, hand it on.
    if (rc == ERR_SEM_DESTROYED)
        rtSemNativeEventWakeWaiters(pThis->hNative);
    rtSemEventRecRelease(pThis);
    return rc;
}

// The wait flags of a millisecond wait (RT_INDEFINITE_WAIT: no limit).
uint32_t rtSemEventMsFlags(RTMSINTERVAL cMillies, uint32_t fResume)
{
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSEMWAIT_F_INDEFINITE | fResume;
    return fResume | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE;
}

} // namespace

int RTSemEventCreate(PRTSEMEVENT phEventSem, uint32_t fFlags)
{
    return rtSemEventCreateHandle(phEventSem, fFlags, g_KindEvent);
}

int RTSemEventMultiCreate(PRTSEMEVENTMULTI phEventMultiSem, uint32_t fFlags)
{
    return rtSemEventCreateHandle(phEventMultiSem, fFlags, g_KindMulti);
}

int RTSemEventDestroy(RTSEMEVENT hEventSem)
{
    return rtSemEventRecDestroy(hEventSem, g_KindEvent);
}

int RTSemEventMultiDestroy(RTSEMEVENTMULTI hEventMultiSem)
{
    return rtSemEventRecDestroy(hEventMultiSem, g_KindMulti);
}

int RTSemEventSignal(RTSEMEVENT hEventSem)
{
    return rtSemEventRecChange(hEventSem, g_KindEvent, rtSemNativeEventSignal);
}

int RTSemEventMultiSignal(RTSEMEVENTMULTI hEventMultiSem)
{
    return rtSemEventRecChange(hEventMultiSem, g_KindMulti, rtSemNativeEventSignal);
}

int RTSemEventMultiReset(RTSEMEVENTMULTI hEventMultiSem)
{
    return rtSemEventRecChange(hEventMultiSem, g_KindMulti, rtSemNativeEventReset);
}

int RTSemEventWaitEx(RTSEMEVENT hEventSem, uint32_t fFlags, uint64_t uTimeout)
{
    return rtSemEventRecWait(hEventSem, g_KindEvent, fFlags, uTimeout);
}

int RTSemEventMultiWaitEx(RTSEMEVENTMULTI hEventMultiSem, uint32_t fFlags, uint64_t uTimeout)
{
    return rtSemEventRecWait(hEventMultiSem, g_KindMulti, fFlags, uTimeout);
}

int RTSemEventWait(RTSEMEVENT hEventSem, RTMSINTERVAL cMillies)
{
    return RTSemEventWaitEx(hEventSem, rtSemEventMsFlags(cMillies, RTSEMWAIT_F_RESUME), cMillies);
}

int RTSemEventMultiWait(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies)
{
    return RTSemEventMultiWaitEx(hEventMultiSem, rtSemEventMsFlags(cMillies, RTSEMWAIT_F_RESUME), cMillies);
}

int RTSemEventWaitNoResume(RTSEMEVENT hEventSem, RTMSINTERVAL cMillies)
{
    return RTSemEventWaitEx(hEventSem, rtSemEventMsFlags(cMillies, RTSEMWAIT_F_NORESUME), cMillies);
}

int RTSemEventMultiWaitNoResume(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies)
{
    return RTSemEventMultiWaitEx(hEventMultiSem, rtSemEventMsFlags(cMillies, RTSEMWAIT_F_NORESUME), cMillies);
}
