#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/sem-win.h"

struct RTSEMEVENTINTERNAL
{
    uint32_t u32Magic; // RTSEMEVENT_MAGIC; incremented by destroy
    uint32_t cRefs;    // the creator's plus one per running operation
    HANDLE hEvent;     // NT synchronisation event
};

namespace {

bool rtSemEventIsValid(RTSEMEVENTINTERNAL const *pThis)
{
    return rtSemRecordIsAlive(pThis, RTSEMEVENT_MAGIC);
}

void rtSemEventRelease(RTSEMEVENTINTERNAL *pThis)
{
    if (rtSemRecordRelease(pThis))
    {
        NtClose(pThis->hEvent);
        pThis->hEvent = nullptr;
        RTMemFree(pThis);
    }
}

} // namespace

int RTSemEventCreate(PRTSEMEVENT phEventSem, uint32_t fFlags)
{
    if (!RT_VALID_PTR(phEventSem))
        return ERR_INVALID_POINTER;
    *phEventSem = NIL_RTSEMEVENT;
    if (fFlags & ~(RTSEMEVENT_FLAGS_NO_LOCK_VAL | RTSEMEVENT_FLAGS_BOOTSTRAP_HACK))
        return ERR_INVALID_PARAMETER;

    RTSEMEVENTINTERNAL *pThis = (RTSEMEVENTINTERNAL *)RTMemAllocTag(sizeof(*pThis), "Runtime/r3/win/semevent-win");
    if (!pThis)
        return ERR_NO_MEMORY;
    HANDLE hEvent = nullptr;
    NTSTATUS const rcNt = NtCreateEvent(&hEvent, RTNT_EVENT_ALL_ACCESS, nullptr, RTNT_SYNCHRONIZATION_EVENT, FALSE);
    if (!NT_SUCCESS(rcNt))
    {
        RTMemFree(pThis);
        return RTErrConvertFromNtStatus(rcNt);
    }
    pThis->cRefs = 1;
    pThis->hEvent = hEvent;
    __atomic_store_n(&pThis->u32Magic, RTSEMEVENT_MAGIC, __ATOMIC_RELEASE);
    *phEventSem = pThis;
    return SUCCESS;
}

int RTSemEventDestroy(RTSEMEVENT hEventSem)
{
    RTSEMEVENTINTERNAL *pThis = hEventSem;
    if (pThis == NIL_RTSEMEVENT)
        return SUCCESS;
    if (!RT_VALID_PTR(pThis))
        return ERR_INVALID_HANDLE;
    uint32_t u32Magic = RTSEMEVENT_MAGIC;
    if (!__atomic_compare_exchange_n(&pThis->u32Magic, &u32Magic, RTSEMEVENT_MAGIC + 1, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_RELAXED))
        return ERR_INVALID_HANDLE;
    // Wakes one waiter; each woken waiter passes the wake-up on (see the wait).
    NtSetEvent(pThis->hEvent, nullptr);
    rtSemEventRelease(pThis);
    return SUCCESS;
}

int RTSemEventSignal(RTSEMEVENT hEventSem)
{
    RTSEMEVENTINTERNAL *pThis = hEventSem;
    if (!rtSemEventIsValid(pThis))
        return ERR_INVALID_HANDLE;
    rtSemRecordRetain(pThis);
    NTSTATUS const rcNt = NtSetEvent(pThis->hEvent, nullptr);
    rtSemEventRelease(pThis);
    return NT_SUCCESS(rcNt) ? SUCCESS : RTErrConvertFromNtStatus(rcNt);
}

int RTSemEventWaitEx(RTSEMEVENT hEventSem, uint32_t fFlags, uint64_t uTimeout)
{
    RTSEMEVENTINTERNAL *pThis = hEventSem;
    if (pThis == NIL_RTSEMEVENT)
        return ERR_INVALID_PARAMETER;
    if (!rtSemEventIsValid(pThis))
        return ERR_INVALID_HANDLE;
    if (!RTSemWaitIsValidFlags(fFlags))
        return ERR_INVALID_FLAGS;

    rtSemRecordRetain(pThis);
    int const rc = rtSemWinWait(pThis->hEvent, &pThis->u32Magic, RTSEMEVENT_MAGIC, fFlags, uTimeout,
                                RTTHREADSTATE_EVENT);
    // The destroyer's signal woke only this waiter of the auto-reset event;
    // hand it on so that every other waiter wakes up as well.
    if (rc == ERR_SEM_DESTROYED)
        NtSetEvent(pThis->hEvent, nullptr);
    rtSemEventRelease(pThis);
    return rc;
}

int RTSemEventWait(RTSEMEVENT hEventSem, RTMSINTERVAL cMillies)
{
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSemEventWaitEx(hEventSem, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_RESUME, 0);
    return RTSemEventWaitEx(hEventSem, RTSEMWAIT_F_RESUME | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE, cMillies);
}

int RTSemEventWaitNoResume(RTSEMEVENT hEventSem, RTMSINTERVAL cMillies)
{
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSemEventWaitEx(hEventSem, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_NORESUME, 0);
    return RTSemEventWaitEx(hEventSem, RTSEMWAIT_F_NORESUME | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE,
                            cMillies);
}
