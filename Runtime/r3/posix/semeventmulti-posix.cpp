/*
 * Implements a manual-reset event semaphore as a reference-counted record around a POSIX event.
 * Each public operation checks the magic, takes a reference, works on the event and drops the
 * reference, and whoever drops the last one frees the record. Destroy changes the magic and wakes
 * the waiters, which then leave with ERR_SEM_DESTROYED. The two millisecond waits only translate
 * their arguments into flags for the extended wait.
 */
#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/sem-posix.h"

struct RTSEMEVENTMULTIINTERNAL
{
    uint32_t u32Magic; // RTSEMEVENTMULTI_MAGIC; incremented by destroy
    uint32_t cRefs;    // the creator's plus one per running operation
    RTSEMPOSIXEVENT Event;
};

namespace {

bool rtSemEventMultiIsValid(RTSEMEVENTMULTIINTERNAL const *pThis)
{
    return rtSemRecordIsAlive(pThis, RTSEMEVENTMULTI_MAGIC);
}

void rtSemEventMultiRelease(RTSEMEVENTMULTIINTERNAL *pThis)
{
    if (rtSemRecordRelease(pThis))
    {
        rtSemPosixEventDelete(&pThis->Event);
        RTMemFree(pThis);
    }
}

} // namespace

int RTSemEventMultiCreate(PRTSEMEVENTMULTI phEventMultiSem, uint32_t fFlags)
{
    if (!RT_VALID_PTR(phEventMultiSem))
        return ERR_INVALID_POINTER;
    *phEventMultiSem = NIL_RTSEMEVENTMULTI;
    // The no-lock-validation flag is the only one accepted, and it changes nothing here.
    if (fFlags & ~RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL)
        return ERR_INVALID_PARAMETER;
    RTSEMEVENTMULTIINTERNAL *pThis = (RTSEMEVENTMULTIINTERNAL *)RTMemAllocTag(sizeof(*pThis), "Runtime/r3/posix/semeventmulti-posix");
    if (!pThis)
        return ERR_NO_MEMORY;
    int const rc = rtSemPosixEventInit(&pThis->Event);
    if (RT_FAILURE(rc))
    {
        RTMemFree(pThis);
        return rc;
    }
    pThis->cRefs = 1;
    // Stored last and with release order, so a thread that reads the magic with acquire order also
    // sees the initialised event and count.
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
    // The exchange lets a single destroy win; a second one finds the magic already changed and
    // fails, so the creator's reference is dropped once.
    if (!__atomic_compare_exchange_n(&pThis->u32Magic, &u32Magic, RTSEMEVENTMULTI_MAGIC + 1, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_RELAXED))
        return ERR_INVALID_PARAMETER;
    // Comes before the release, while the creator's reference still keeps the event alive. Waiters
    // hold their own references, so the record may outlive this call until the last of them
    // leaves.
    rtSemPosixEventWakeAll(&pThis->Event);
    rtSemEventMultiRelease(pThis);
    return SUCCESS;
}

int RTSemEventMultiSignal(RTSEMEVENTMULTI hEventMultiSem)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (!rtSemEventMultiIsValid(pThis))
        return ERR_INVALID_PARAMETER;
    rtSemRecordRetain(pThis);
    rtSemPosixEventSignal(&pThis->Event, true);
    rtSemEventMultiRelease(pThis);
    return SUCCESS;
}

int RTSemEventMultiReset(RTSEMEVENTMULTI hEventMultiSem)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (!rtSemEventMultiIsValid(pThis))
        return ERR_INVALID_PARAMETER;
    rtSemRecordRetain(pThis);
    rtSemPosixEventReset(&pThis->Event);
    rtSemEventMultiRelease(pThis);
    return SUCCESS;
}

int RTSemEventMultiWaitEx(RTSEMEVENTMULTI hEventMultiSem, uint32_t fFlags, uint64_t uTimeout)
{
    RTSEMEVENTMULTIINTERNAL *pThis = hEventMultiSem;
    if (pThis == NIL_RTSEMEVENTMULTI)
        return ERR_INVALID_PARAMETER;
    if (!rtSemEventMultiIsValid(pThis))
        return ERR_INVALID_PARAMETER;
    if (!RTSemWaitIsValidFlags(fFlags))
        return ERR_INVALID_FLAGS;
    // The wait reads both the event and u32Magic after it wakes, so the record must stay allocated
    // until it has returned.
    rtSemRecordRetain(pThis);
    int const rc = rtSemPosixEventWait(&pThis->Event, &pThis->u32Magic, RTSEMEVENTMULTI_MAGIC, false, fFlags, uTimeout,
                                       RTTHREADSTATE_EVENT_MULTI);
    rtSemEventMultiRelease(pThis);
    return rc;
}

int RTSemEventMultiWait(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies)
{
    // The indefinite value is a marker and not a duration, so it becomes a flag with a timeout of
    // 0.
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_RESUME, 0);
    return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_RESUME | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE, cMillies);
}

int RTSemEventMultiWaitNoResume(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies)
{
    if (cMillies == RT_INDEFINITE_WAIT)
        return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_NORESUME, 0);
    return RTSemEventMultiWaitEx(hEventMultiSem, RTSEMWAIT_F_NORESUME | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RELATIVE,
                            cMillies);
}
