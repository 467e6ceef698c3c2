// A mutex and condition variable pair standing in for the NT event objects
// behind the event semaphores on the host.
#pragma once

#include "internal/sem.h"
#include "internal/thread.h"

#include <pthread.h>

struct RTSEMPOSIXEVENT
{
    pthread_mutex_t Mutex;
    pthread_cond_t Cond;     // on the monotonic clock
    bool fSignalled;
    uint32_t uGeneration;    // counts signals, so a signal and reset still release the waiters
};

int rtSemPosixEventInit(RTSEMPOSIXEVENT *pEvent);
void rtSemPosixEventDelete(RTSEMPOSIXEVENT *pEvent);
// fAll: release every waiter and stay signalled (manual reset); otherwise
// release one waiter or the next one to come.
void rtSemPosixEventSignal(RTSEMPOSIXEVENT *pEvent, bool fAll);
void rtSemPosixEventReset(RTSEMPOSIXEVENT *pEvent);
// Wakes every waiter so that it sees the changed magic.
void rtSemPosixEventWakeAll(RTSEMPOSIXEVENT *pEvent);
// Waits as the RTSEMWAIT_F_* flags say; fAutoReset consumes the signal.
// ERR_SEM_DESTROYED once *pu32Magic is no longer u32Magic.
int rtSemPosixEventWait(RTSEMPOSIXEVENT *pEvent, uint32_t const *pu32Magic, uint32_t u32Magic, bool fAutoReset,
                        uint32_t fFlags, uint64_t uTimeout, RTTHREADSTATE enmState);
