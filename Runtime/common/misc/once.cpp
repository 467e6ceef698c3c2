/*
 * Runs an initialiser once per RTONCE record, however many threads arrive together, and hands its
 * status to those that waited. The record's iState is stepped by compare-and-swap: RTOnceSlow's
 * winner runs the initialiser, while the others wait on an event that the first waiter creates, or
 * yield and sleep if it can't be created. A failure is kept like a success and is not retried.
 * Records with a clean-up function join a list that a termination callback empties, after which
 * they are free for another run.
 */
#include <pryx/critsect.h>
#include <pryx/err.h>
#include <pryx/once.h>
#include <pryx/thread.h>

#include "internal/term.h"

namespace {

// Records whose initialisation succeeded and that have a clean-up function.
constinit RTONCE g_CleanUpOnce = RTONCE_INITIALIZER;
// Guards both list ends below and the pPrev and pNext links of the records.
constinit RTCRITSECT g_CleanUpCritSect = RTCRITSECT_INITIALIZER;
constinit RTONCE *g_pCleanUpHead = nullptr;
constinit RTONCE *g_pCleanUpTail = nullptr;

inline int32_t rtOnceState(PRTONCE pOnce)
{
    return __atomic_load_n(&pOnce->iState, __ATOMIC_SEQ_CST);
}

inline bool rtOnceCas(PRTONCE pOnce, int32_t iOld, int32_t iNew)
{
    return __atomic_compare_exchange_n(&pOnce->iState, &iOld, iNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Pops from the tail, so what was set up last goes first: records added as A, B are cleaned up as
// B, A. The clean-up functions get fLazyCleanUpOk as false only when the reason is an unload.
void rtOnceTermCallback(RTTERMREASON enmReason, int32_t iStatus, void *pvUser)
{
    (void)iStatus;
    (void)pvUser;
    bool const fLazyCleanUpOk = enmReason != RTTERMREASON_UNLOAD;
    if (RT_FAILURE(RTCritSectEnter(&g_CleanUpCritSect)))
        return;
    while (RTONCE *pOnce = g_pCleanUpTail)
    {
        g_pCleanUpTail = pOnce->pPrev;
        if (g_pCleanUpTail)
            g_pCleanUpTail->pNext = nullptr;
        else
            g_pCleanUpHead = nullptr;
        pOnce->pPrev = pOnce->pNext = nullptr;

        // Copied out because the record's own pointer is cleared before the call.
        PFNRTONCECLEANUP const pfnCleanUp = pOnce->pfnCleanUp;
        void *const pvOnceUser = pOnce->pvUser;
        pOnce->pfnCleanUp = nullptr;
        pfnCleanUp(pvOnceUser, fLazyCleanUpOk);
        // What was cleaned up may be set up again by the next RTOnce.
        __atomic_store_n(&pOnce->rc, ERR_INTERNAL_ERROR, __ATOMIC_RELAXED);
        // Stored last: from here on another thread may claim the record, so it is not touched
        // again.
        __atomic_store_n(&pOnce->iState, RTONCESTATE_UNINITIALIZED, __ATOMIC_SEQ_CST);
    }
    RTCritSectLeave(&g_CleanUpCritSect);
}

// Runs under g_CleanUpOnce. The critical section must exist before the callback is registered,
// since the callback enters it. If registering fails, it is deleted again and the failure stays
// recorded for later callers.
int rtOnceInitCleanUpList(void *pvUser)
{
    (void)pvUser;
    int rc = RTCritSectInit(&g_CleanUpCritSect);
    if (RT_FAILURE(rc))
        return rc;
    rc = RTTermRegisterCallback(rtOnceTermCallback, nullptr);
    if (RT_FAILURE(rc))
        RTCritSectDelete(&g_CleanUpCritSect);
    return rc;
}

// Appends at the tail, the end rtOnceTermCallback takes from; in an empty list the record becomes
// both ends.
int rtOnceAddCleanUp(PRTONCE pOnce, PFNRTONCECLEANUP pfnCleanUp, void *pvUser)
{
    int const rc = RTCritSectEnter(&g_CleanUpCritSect);
    if (RT_FAILURE(rc))
        return rc;
    pOnce->pfnCleanUp = pfnCleanUp;
    pOnce->pvUser = pvUser;
    pOnce->pNext = nullptr;
    pOnce->pPrev = g_pCleanUpTail;
    if (g_pCleanUpTail)
        g_pCleanUpTail->pNext = pOnce;
    else
        g_pCleanUpHead = pOnce;
    g_pCleanUpTail = pOnce;
    RTCritSectLeave(&g_CleanUpCritSect);
    return SUCCESS;
}

// Drops a waiter's (or the initialiser's) event reference; the last one
// unpublishes and destroys the event.
void rtOnceReleaseEvent(PRTONCE pOnce, RTSEMEVENTMULTI hEvent)
{
    if (__atomic_sub_fetch(&pOnce->cEventRefs, 1, __ATOMIC_SEQ_CST) == 0)
    {
        // The handle is withdrawn before the event is destroyed. The swap changes nothing if the
        // initialiser has already stored DONE.
        __atomic_store_n(&pOnce->hEventMulti, NIL_RTSEMEVENTMULTI, __ATOMIC_SEQ_CST);
        rtOnceCas(pOnce, RTONCESTATE_DONE_HAVE_SEM, RTONCESTATE_DONE);
        RTSemEventMultiDestroy(hEvent);
    }
}

// Takes a reference to the published event while the count is positive (a
// count of 0 means the event is being torn down).
bool rtOnceRetainEvent(PRTONCE pOnce)
{
    // A failed swap reloads cRefs, so the loop gives up as soon as it sees 0.
    int32_t cRefs = __atomic_load_n(&pOnce->cEventRefs, __ATOMIC_SEQ_CST);
    while (cRefs > 0)
        if (__atomic_compare_exchange_n(&pOnce->cEventRefs, &cRefs, cRefs + 1, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            return true;
    return false;
}

// Runs the initialiser on the calling thread (which won the 1 -> 2 switch)
// and wakes whoever waits.
int rtOnceRunInitialiser(PRTONCE pOnce, PFNRTONCE pfnOnce, PFNRTONCECLEANUP pfnCleanUp, void *pvUser)
{
    int const rcOnce = pfnOnce(pvUser);
    // Stored before the state changes, because a thread that sees a done state returns this value.
    __atomic_store_n(&pOnce->rc, rcOnce, __ATOMIC_SEQ_CST);
    if (pfnCleanUp && RT_SUCCESS(rcOnce))
        rtOnceAddCleanUp(pOnce, pfnCleanUp, pvUser);

    if (rtOnceCas(pOnce, RTONCESTATE_BUSY_NO_SEM, RTONCESTATE_DONE)
        || rtOnceCas(pOnce, RTONCESTATE_BUSY_SPIN, RTONCESTATE_DONE)
        || rtOnceCas(pOnce, RTONCESTATE_BUSY_CREATING_SEM, RTONCESTATE_DONE_CREATING_SEM))
        return rcOnce;
    if (!rtOnceCas(pOnce, RTONCESTATE_BUSY_HAVE_SEM, RTONCESTATE_DONE_HAVE_SEM))
        return ERR_INTERNAL_ERROR_2;

    // The waiter that published the event holds its reference until it sees
    // the state leave 4, so the count is positive here.
    __atomic_add_fetch(&pOnce->cEventRefs, 1, __ATOMIC_SEQ_CST);
    RTSEMEVENTMULTI const hEvent = __atomic_load_n(&pOnce->hEventMulti, __ATOMIC_SEQ_CST);
    // DONE goes in before the signal: woken waiters test the state again and stay in
    // rtOnceWaitWhile until it has changed. The reference taken above keeps the event alive
    // through the signal.
    __atomic_store_n(&pOnce->iState, RTONCESTATE_DONE, __ATOMIC_SEQ_CST);
    RTSemEventMultiSignal(hEvent);
    rtOnceReleaseEvent(pOnce, hEvent);
    return rcOnce;
}

// The wait's status is ignored; whatever ended it, the state alone decides whether to wait again.
void rtOnceWaitWhile(PRTONCE pOnce, RTSEMEVENTMULTI hEvent, int32_t iState)
{
    while (rtOnceState(pOnce) == iState)
        RTSemEventMultiWaitEx(hEvent, RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_NORESUME, 0);
}

} // namespace

int RTOnceSlow(PRTONCE pOnce, PFNRTONCE pfnOnce, PFNRTONCECLEANUP pfnCleanUp, void *pvUser)
{
    int32_t iState = rtOnceState(pOnce);
    // A value outside the known states gives an error at once instead of a wait that nobody would
    // end.
    if (iState < RTONCESTATE_UNINITIALIZED || iState > RTONCESTATE_DONE)
        return ERR_INTERNAL_ERROR;

    if (pfnCleanUp)
    {
        // Done before the record is claimed, so a failure here leaves the record as it was. This
        // inner call passes no clean-up function and so does not come back to this step.
        int const rc = RTOnce(&g_CleanUpOnce, rtOnceInitCleanUpList, nullptr);
        if (RT_FAILURE(rc))
            return rc;
    }

    // The swap picks a single winner among threads that all read UNINITIALIZED; the losers fall
    // through to the waiting loop.
    if (iState == RTONCESTATE_UNINITIALIZED && rtOnceCas(pOnce, RTONCESTATE_UNINITIALIZED, RTONCESTATE_BUSY_NO_SEM))
        return rtOnceRunInitialiser(pOnce, pfnOnce, pfnCleanUp, pvUser);

    // Someone else runs (or ran) the initialiser: wait for it.
    int rc = SUCCESS;
    RTSEMEVENTMULTI hEvent = NIL_RTSEMEVENTMULTI;
    // True once this thread is counted in cEventRefs. It lasts over the rounds of the loop, so the
    // reference is taken once and given back once at the end.
    bool fHaveRef = false;
    unsigned iRound = 0;
    for (bool fDone = false; !fDone;)
    {
        switch (rtOnceState(pOnce))
        {
            case RTONCESTATE_UNINITIALIZED:
                // The record was cleaned up and is free again: take it.
                if (rtOnceCas(pOnce, RTONCESTATE_UNINITIALIZED, RTONCESTATE_BUSY_NO_SEM))
                    return rtOnceRunInitialiser(pOnce, pfnOnce, pfnCleanUp, pvUser);
                break;

            case RTONCESTATE_BUSY_NO_SEM:
            {
                // One waiter wins the right to create the event; the others see BUSY_CREATING_SEM
                // and poll meanwhile.
                if (!rtOnceCas(pOnce, RTONCESTATE_BUSY_NO_SEM, RTONCESTATE_BUSY_CREATING_SEM))
                    break;
                RTSEMEVENTMULTI hNew = NIL_RTSEMEVENTMULTI;
                if (RT_FAILURE(RTSemEventMultiCreate(&hNew)))
                {
                    // Without an event the waiters fall back to polling. If the initialiser
                    // finished meanwhile, the second swap makes the step to DONE that it left to
                    // this thread.
                    if (!rtOnceCas(pOnce, RTONCESTATE_BUSY_CREATING_SEM, RTONCESTATE_BUSY_SPIN)
                        && !rtOnceCas(pOnce, RTONCESTATE_DONE_CREATING_SEM, RTONCESTATE_DONE))
                    {
                        rc = ERR_INTERNAL_ERROR_4;
                        fDone = true;
                    }
                    break;
                }
                // Handle and count are in place before BUSY_HAVE_SEM becomes visible, because
                // rtOnceRetainEvent needs a positive count and its caller then reads the handle.
                // The 1 is this thread's own reference.
                __atomic_store_n(&pOnce->hEventMulti, hNew, __ATOMIC_SEQ_CST);
                __atomic_store_n(&pOnce->cEventRefs, 1, __ATOMIC_SEQ_CST);
                if (rtOnceCas(pOnce, RTONCESTATE_BUSY_CREATING_SEM, RTONCESTATE_BUSY_HAVE_SEM))
                {
                    hEvent = hNew;
                    fHaveRef = true;
                    break;
                }
                // The initialiser finished while we were creating the event.
                __atomic_store_n(&pOnce->hEventMulti, NIL_RTSEMEVENTMULTI, __ATOMIC_SEQ_CST);
                __atomic_store_n(&pOnce->cEventRefs, 0, __ATOMIC_SEQ_CST);
                RTSemEventMultiDestroy(hNew);
                if (!rtOnceCas(pOnce, RTONCESTATE_DONE_CREATING_SEM, RTONCESTATE_DONE))
                {
                    rc = ERR_INTERNAL_ERROR_5;
                    fDone = true;
                }
                break;
            }

            case RTONCESTATE_BUSY_CREATING_SEM:
            case RTONCESTATE_BUSY_SPIN:
                // Rounds 1 to 3 yield and round 4 sleeps, then the pattern repeats.
                if ((++iRound & 3) == 0)
                    RTThreadSleep(1);
                else
                    RTThreadYield();
                break;

            case RTONCESTATE_BUSY_HAVE_SEM:
                if (!fHaveRef)
                {
                    if (!rtOnceRetainEvent(pOnce))
                        break; // torn down meanwhile: the state has moved on
                    fHaveRef = true;
                    hEvent = __atomic_load_n(&pOnce->hEventMulti, __ATOMIC_SEQ_CST);
                    if (hEvent == NIL_RTSEMEVENTMULTI)
                    {
                        rc = ERR_INTERNAL_ERROR_2;
                        fDone = true;
                        break;
                    }
                }
                rtOnceWaitWhile(pOnce, hEvent, RTONCESTATE_BUSY_HAVE_SEM);
                break;

            case RTONCESTATE_DONE_HAVE_SEM:
                // A thread with a reference must stay until DONE, as the initialiser counts on
                // that reference while it adds its own. One without can leave, since the result is
                // already stored.
                if (fHaveRef)
                    rtOnceWaitWhile(pOnce, hEvent, RTONCESTATE_DONE_HAVE_SEM);
                else
                    fDone = true;
                break;

            // The result is already stored here; the thread creating the event makes the last step
            // to DONE.
            case RTONCESTATE_DONE_CREATING_SEM:
            case RTONCESTATE_DONE:
                fDone = true;
                break;

            default:
                rc = ERR_INTERNAL_ERROR_3;
                fDone = true;
                break;
        }
    }

    if (fHaveRef)
        rtOnceReleaseEvent(pOnce, hEvent);
    // An error of the waiting itself comes before the initialiser's status.
    return RT_FAILURE(rc) ? rc : __atomic_load_n(&pOnce->rc, __ATOMIC_SEQ_CST);
}
