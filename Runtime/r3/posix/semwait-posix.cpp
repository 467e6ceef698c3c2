/*
 * Builds an NT-like event from a mutex, a condition variable, a flag and a signal counter. A
 * signal sets the flag and raises the counter under the mutex, and a waiter sleeps until it sees
 * either change, the caller's magic changes or its deadline passes. Whether a wait consumes the
 * signal is chosen per wait, so the same event serves manual and auto reset.
 */
#include <pryx/err.h>

#include "internal/sem-posix.h"

#include <errno.h>
#include <time.h>

int rtSemPosixEventInit(RTSEMPOSIXEVENT *pEvent)
{
    pEvent->fSignalled = false;
    pEvent->uGeneration = 0;
    if (pthread_mutex_init(&pEvent->Mutex, nullptr) != 0)
        return ERR_NO_MEMORY;
    pthread_condattr_t Attr;
    int iErr = pthread_condattr_init(&Attr);
    if (iErr == 0)
    {
        iErr = pthread_condattr_setclock(&Attr, CLOCK_MONOTONIC);
        if (iErr == 0)
            iErr = pthread_cond_init(&pEvent->Cond, &Attr);
        pthread_condattr_destroy(&Attr);
    }
    // Reached with the condition variable not initialised, so only the mutex is destroyed; the
    // memory remains the caller's.
    if (iErr != 0)
    {
        pthread_mutex_destroy(&pEvent->Mutex);
        return ERR_NO_MEMORY;
    }
    return SUCCESS;
}

void rtSemPosixEventDelete(RTSEMPOSIXEVENT *pEvent)
{
    pthread_cond_destroy(&pEvent->Cond);
    pthread_mutex_destroy(&pEvent->Mutex);
}

void rtSemPosixEventSignal(RTSEMPOSIXEVENT *pEvent, bool fAll)
{
    pthread_mutex_lock(&pEvent->Mutex);
    pEvent->fSignalled = true;
    pEvent->uGeneration++;
    if (fAll)
        pthread_cond_broadcast(&pEvent->Cond);
    else
        pthread_cond_signal(&pEvent->Cond);
    pthread_mutex_unlock(&pEvent->Mutex);
}

void rtSemPosixEventReset(RTSEMPOSIXEVENT *pEvent)
{
    pthread_mutex_lock(&pEvent->Mutex);
    pEvent->fSignalled = false;
    pthread_mutex_unlock(&pEvent->Mutex);
}

// Leaves the flag and the counter alone, so a waiter whose magic still matches goes back to sleep.
void rtSemPosixEventWakeAll(RTSEMPOSIXEVENT *pEvent)
{
    pthread_mutex_lock(&pEvent->Mutex);
    pthread_cond_broadcast(&pEvent->Cond);
    pthread_mutex_unlock(&pEvent->Mutex);
}

int rtSemPosixEventWait(RTSEMPOSIXEVENT *pEvent, uint32_t const *pu32Magic, uint32_t u32Magic, bool fAutoReset,
                        uint32_t fFlags, uint64_t uTimeout, RTTHREADSTATE enmState)
{
    RTSEMWAITTIME Time;
    rtSemWaitTimePrepare(&Time, fFlags, uTimeout);
    struct timespec Deadline = {};
    if (!Time.fIndefinite)
    {
        clock_gettime(CLOCK_MONOTONIC, &Deadline);
        // With 700000000 ns now and 2500000000 ns left the sum is 3200000000, which adds 3 seconds
        // and leaves 200000000 ns.
        uint64_t const cNs = (uint64_t)Deadline.tv_nsec + Time.cNsLeft;
        Deadline.tv_sec += (time_t)(cNs / 1000000000);
        Deadline.tv_nsec = (long)(cNs % 1000000000);
    }

    RTTHREAD const hSelf = RTThreadSelf();
    rtThreadBlocking(hSelf, enmState, true);
    pthread_mutex_lock(&pEvent->Mutex);
    // Read under the mutex before the first test, so any later signal makes the counter differ,
    // even if a reset follows before this thread runs.
    uint32_t const uGeneration = pEvent->uGeneration;
    int rc;
    for (;;)
    {
        if (__atomic_load_n(pu32Magic, __ATOMIC_ACQUIRE) != u32Magic)
        {
            rc = ERR_SEM_DESTROYED;
            break;
        }
        // An auto-reset wait ignores the counter, otherwise several waiters could leave on one
        // signal.
        if (pEvent->fSignalled || (!fAutoReset && pEvent->uGeneration != uGeneration))
        {
            if (fAutoReset)
                pEvent->fSignalled = false;
            rc = SUCCESS;
            break;
        }
        int const iErr = Time.fIndefinite ? pthread_cond_wait(&pEvent->Cond, &pEvent->Mutex)
                                          : pthread_cond_timedwait(&pEvent->Cond, &pEvent->Mutex, &Deadline);
        // Other results loop back to the tests; the deadline is absolute, so waking early doesn't
        // lengthen the wait.
        if (iErr == ETIMEDOUT)
        {
            if (__atomic_load_n(pu32Magic, __ATOMIC_ACQUIRE) != u32Magic)
                rc = ERR_SEM_DESTROYED;
            else if (pEvent->fSignalled || (!fAutoReset && pEvent->uGeneration != uGeneration))
            {
                if (fAutoReset)
                    pEvent->fSignalled = false;
                rc = SUCCESS;
            }
            else
                rc = ERR_TIMEOUT;
            break;
        }
    }
    pthread_mutex_unlock(&pEvent->Mutex);
    rtThreadUnblocked(hSelf, enmState);
    return rc;
}
