// The native event object of the event semaphores on the host: a mutex and
// condition variable pair standing in for an NT event.
#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/sem.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

// fManualReset is fixed at creation; after that, Mutex guards fSignalled and uGeneration.
struct RTSEMNATIVEEVENTINT
{
    pthread_mutex_t Mutex;
    pthread_cond_t Cond;     // on the monotonic clock
    bool fManualReset;
    bool fSignalled;
    uint32_t uGeneration;    // counts signals, so a signal and reset still release the waiters
};

namespace {

// Whether a waiter that came at uGeneration may go; consumes an auto-reset signal.
bool rtSemNativeEventTryTake(RTSEMNATIVEEVENTINT *pThis, uint32_t uGeneration)
{
    // The generation counts for manual reset only: a waiter that came at 5 may go at 6 even if a
    // reset has cleared fSignalled in between. An auto-reset waiter must find the flag itself set,
    // so one signal releases one waiter.
    if (pThis->fSignalled || (pThis->fManualReset && pThis->uGeneration != uGeneration))
    {
        if (!pThis->fManualReset)
            pThis->fSignalled = false;
        return true;
    }
    return false;
}

} // namespace

int rtSemNativeEventCreate(RTSEMNATIVEEVENT *phEvent, bool fManualReset)
{
    *phEvent = nullptr;
    RTSEMNATIVEEVENTINT *pThis =
        (RTSEMNATIVEEVENTINT *)RTMemAllocTag(sizeof(*pThis), "Runtime/r3/posix/semevent-posix");
    if (!pThis)
        return ERR_NO_MEMORY;
    pThis->fManualReset = fManualReset;
    pThis->fSignalled = false;
    pThis->uGeneration = 0;
    if (pthread_mutex_init(&pThis->Mutex, nullptr) != 0)
    {
        RTMemFree(pThis);
        return ERR_NO_MEMORY;
    }
    pthread_condattr_t Attr;
    int iErr = pthread_condattr_init(&Attr);
    if (iErr == 0)
    {
        // The wait computes its deadline on the same clock; with the default realtime clock the
        // two would not be comparable.
        iErr = pthread_condattr_setclock(&Attr, CLOCK_MONOTONIC);
        if (iErr == 0)
            iErr = pthread_cond_init(&pThis->Cond, &Attr);
        pthread_condattr_destroy(&Attr);
    }
    // The condition variable is the last thing set up, so on failure just the mutex and the memory
    // have to be undone.
    if (iErr != 0)
    {
        pthread_mutex_destroy(&pThis->Mutex);
        RTMemFree(pThis);
        return ERR_NO_MEMORY;
    }
    *phEvent = pThis;
    return SUCCESS;
}

// No thread may still be inside a wait here, as destroying a condition variable or mutex in use is
// undefined in POSIX.
void rtSemNativeEventDestroy(RTSEMNATIVEEVENT hEvent)
{
    pthread_cond_destroy(&hEvent->Cond);
    pthread_mutex_destroy(&hEvent->Mutex);
    RTMemFree(hEvent);
}

int rtSemNativeEventSignal(RTSEMNATIVEEVENT hEvent)
{
    pthread_mutex_lock(&hEvent->Mutex);
    // The flag stays set when nobody waits, so the next waiter passes at once. Two auto-reset
    // signals without a wait between them merge into one.
    hEvent->fSignalled = true;
    hEvent->uGeneration++;
    if (hEvent->fManualReset)
        pthread_cond_broadcast(&hEvent->Cond);
    else
        pthread_cond_signal(&hEvent->Cond);
    pthread_mutex_unlock(&hEvent->Mutex);
    return SUCCESS;
}

int rtSemNativeEventReset(RTSEMNATIVEEVENT hEvent)
{
    pthread_mutex_lock(&hEvent->Mutex);
    hEvent->fSignalled = false;
    pthread_mutex_unlock(&hEvent->Mutex);
    return SUCCESS;
}

// The magic has to change before this call. Taking the mutex means a waiter is either asleep and
// gets the broadcast, or has yet to test the magic and sees the new value.
void rtSemNativeEventWakeWaiters(RTSEMNATIVEEVENT hEvent)
{
    pthread_mutex_lock(&hEvent->Mutex);
    pthread_cond_broadcast(&hEvent->Cond);
    pthread_mutex_unlock(&hEvent->Mutex);
}

int rtSemNativeEventWait(RTSEMNATIVEEVENT hEvent, uint32_t const *pu32Magic, uint32_t u32Magic, uint32_t fFlags,
                         uint64_t uTimeout, RTTHREADSTATE enmState)
{
    RTSEMWAITTIME Time;
    rtSemWaitTimePrepare(&Time, fFlags, uTimeout);
    struct timespec Deadline = {};
    if (!Time.fIndefinite)
    {
        clock_gettime(CLOCK_MONOTONIC, &Deadline);
        // Carries whole seconds out of the sum: 900000000 ns now plus 300000000 ns left gives one
        // more second and tv_nsec 200000000, as tv_nsec must stay below one second.
        uint64_t const cNs = (uint64_t)Deadline.tv_nsec + Time.cNsLeft;
        Deadline.tv_sec += (time_t)(cNs / 1000000000);
        Deadline.tv_nsec = (long)(cNs % 1000000000);
    }

    RTTHREAD const hSelf = RTThreadSelf();
    rtThreadBlocking(hSelf, enmState, true);
    pthread_mutex_lock(&hEvent->Mutex);
    uint32_t const uGeneration = hEvent->uGeneration;
    int rc;
    for (;;)
    {
        // Tested before the signal, so a destroyed semaphore is reported even when a signal is
        // pending. Spurious wakeups come back here and sleep again.
        if (__atomic_load_n(pu32Magic, __ATOMIC_ACQUIRE) != u32Magic)
        {
            rc = ERR_SEM_DESTROYED;
            break;
        }
        if (rtSemNativeEventTryTake(hEvent, uGeneration))
        {
            rc = SUCCESS;
            break;
        }
        int const iErr = Time.fIndefinite ? pthread_cond_wait(&hEvent->Cond, &hEvent->Mutex)
                                          : pthread_cond_timedwait(&hEvent->Cond, &hEvent->Mutex, &Deadline);
        // A signal or a destroy can arrive between the timeout and retaking the mutex, so both are
        // tested once more before reporting ERR_TIMEOUT.
        if (iErr == ETIMEDOUT)
        {
            if (__atomic_load_n(pu32Magic, __ATOMIC_ACQUIRE) != u32Magic)
                rc = ERR_SEM_DESTROYED;
            else
                rc = rtSemNativeEventTryTake(hEvent, uGeneration) ? SUCCESS : ERR_TIMEOUT;
            break;
        }
    }
    pthread_mutex_unlock(&hEvent->Mutex);
    rtThreadUnblocked(hSelf, enmState);
    return rc;
}
