/*
 * Implements a manual-reset event semaphore as a reference-counted heap record around an NT event.
 * Signal, reset and wait check the magic, hold a reference while they use the event, then drop it.
 * Destroy changes the magic, sets the event to wake the waiters and gives up the creator's
 * reference. The last reference to go closes the event and frees the record, which may happen in a
 * waiter after destroy has returned.
 */
#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/sem-win.h"

struct RTSEMEVENTMULTIINTERNAL
{
    uint32_t u32Magic; // RTSEMEVENTMULTI_MAGIC; incremented by destroy
    uint32_t cRefs;    // the creator's plus one per running operation
    HANDLE hEvent;     // NT notification event
};

namespace {

// Signal, reset and wait call this before they take a reference; destroy checks and changes the
// magic in one atomic step instead.
bool rtSemEventMultiIsValid(RTSEMEVENTMULTIINTERNAL const *pThis)
{
    return rtSemRecordIsAlive(pThis, RTSEMEVENTMULTI_MAGIC);
}

// The caller must not touch pThis afterwards, since this may have been the last reference.
void rtSemEventMultiRelease(RTSEMEVENTMULTIINTERNAL *pThis)
{
    if (rtSemRecordRelease(pThis))
    {
        NtClose(pThis->hEvent);
        pThis->hEvent = nullptr;
        RTMemFree(pThis);
    }
}

} // namespace

int RTSemEventMultiCreate(PRTSEMEVENTMULTI phEventMultiSem, uint32_t fFlags)
{
    if (!RT_VALID_PTR(phEventMultiSem))
        return ERR_INVALID_POINTER;
    *phEventMultiSem = NIL_RTSEMEVENTMULTI;
    // The handle is already NIL here, so this and the later failures leave the caller with NIL.
    if (fFlags & ~RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL)
        return ERR_INVALID_PARAMETER;

    RTSEMEVENTMULTIINTERNAL *pThis =
        (RTSEMEVENTMULTIINTERNAL *)RTMemAllocTag(sizeof(*pThis), "Runtime/r3/win/semeventmulti-win");
    if (!pThis)
        return ERR_NO_MEMORY;
    HANDLE hEvent = nullptr;
    // The final FALSE creates the event unsignalled, so waits block until the first signal.
    NTSTATUS const rcNt = NtCreateEvent(&hEvent, RTNT_EVENT_ALL_ACCESS, nullptr, RTNT_NOTIFICATION_EVENT, FALSE);
    if (!NT_SUCCESS(rcNt))
    {
        RTMemFree(pThis);
        return RTErrConvertFromNtStatus(rcNt);
    }
    pThis->cRefs = 1;
    pThis->hEvent = hEvent;
    // Stored last and with release order, so that a thread which sees the magic also sees the
    // reference count and the event handle.
    __atomic_store_n(&pThis->u32Magic, RTSEMEVENTMULTI_MAGIC, __ATOMIC_RELEASE);
    *phEventMultiSem = pThis;
    return SUCCESS;
}

int RTSemEventMultiDestroy(RTSEMEVENTMULTI hEventMultiSem)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (pThis == NIL_RTSEMEVENTMULTI)
        return SUCCESS;
    if (!RT_VALID_PTR(pThis))
        return ERR_INVALID_PARAMETER;
    uint32_t u32Magic = RTSEMEVENTMULTI_MAGIC;
    // Of two racing destroys only one can swap the magic, so the creator's reference is dropped
    // once.
    if (!__atomic_compare_exchange_n(&pThis->u32Magic, &u32Magic, RTSEMEVENTMULTI_MAGIC + 1, false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        return ERR_INVALID_PARAMETER;
    // Must follow the change of the magic: a waiter woken here reads it and returns
    // ERR_SEM_DESTROYED instead of SUCCESS.
    NtSetEvent(pThis->hEvent, nullptr); // manual reset: wakes every waiter
    rtSemEventMultiRelease(pThis);
    return SUCCESS;
}

// The event stays set until a reset, so later waits pass as well.
int RTSemEventMultiSignal(RTSEMEVENTMULTI hEventMultiSem)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (!rtSemEventMultiIsValid(pThis))
        return ERR_INVALID_PARAMETER;
    rtSemRecordRetain(pThis);
    NTSTATUS const rcNt = NtSetEvent(pThis->hEvent, nullptr);
    rtSemEventMultiRelease(pThis);
    return NT_SUCCESS(rcNt) ? SUCCESS : RTErrConvertFromNtStatus(rcNt);
}

int RTSemEventMultiReset(RTSEMEVENTMULTI hEventMultiSem)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (!rtSemEventMultiIsValid(pThis))
        return ERR_INVALID_PARAMETER;
    rtSemRecordRetain(pThis);
    NTSTATUS const rcNt = NtResetEvent(pThis->hEvent, nullptr);
    rtSemEventMultiRelease(pThis);
    return NT_SUCCESS(rcNt) ? SUCCESS : RTErrConvertFromNtStatus(rcNt);
}

int RTSemEventMultiWaitEx(RTSEMEVENTMULTI hEventMultiSem, uint32_t fFlags, uint64_t uTimeout)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (!rtSemEventMultiIsValid(pThis))
        return ERR_INVALID_PARAMETER;
    // Checked before the reference is taken, so this return has nothing to release.
    if (!RTSemWaitIsValidFlags(fFlags))
        return ERR_INVALID_FLAGS;

    rtSemRecordRetain(pThis);
    // The wait reads the magic through this pointer after waking; the reference keeps that memory
    // valid even if destroy ran meanwhile.
    int const rc = rtSemWinWait(pThis->hEvent, &pThis->u32Magic, RTSEMEVENTMULTI_MAGIC, fFlags, uTimeout,
                                RTTHREADSTATE_EVENT_MULTI);
    rtSemEventMultiRelease(pThis);
    return rc;
}

// An interrupted wait goes on for the remaining time; the NoResume variant returns ERR_INTERRUPTED
// instead.
int RTSemEventMultiWait(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies)
{
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_RESUME, 0);
    return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_RESUME | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE,
                                 cMillies);
}

int RTSemEventMultiWaitNoResume(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies)
{
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_NORESUME, 0);
    return RTSemEventMultiWaitEx(hEventMultiSem,
                                 RTSEMWAIT_F_NORESUME | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE, cMillies);
}
