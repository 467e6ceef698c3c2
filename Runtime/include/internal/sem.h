// Shared pieces of the event semaphores: the reference-counted records, the
// conversion of wait flags and timeouts into a remaining time, and the native
// event object that each back end provides beneath the one implementation of
// the event and event-multi API (generic/semevent-generic.cpp).
#pragma once

#include <pryx/semaphore.h>

#include "internal/thread.h"

inline constexpr uint32_t RTSEMEVENT_MAGIC = 0x19601110;
inline constexpr uint32_t RTSEMEVENTMULTI_MAGIC = 0x19200102;

// Every event record begins with its magic and its reference count (the
// creator's plus one per running operation, so that a destroy under a waiter
// leaves the record to the last one out).
template <typename T>
inline bool rtSemRecordIsAlive(T const *pThis, uint32_t uMagic)
{
    return RT_VALID_PTR(pThis) && __atomic_load_n(&pThis->u32Magic, __ATOMIC_ACQUIRE) == uMagic;
}

template <typename T>
inline void rtSemRecordRetain(T *pThis)
{
    __atomic_add_fetch(&pThis->cRefs, 1, __ATOMIC_ACQ_REL);
}

// Drops one reference; true when it was the last and the caller must free
// the record.
template <typename T>
inline bool rtSemRecordRelease(T *pThis)
{
    return __atomic_sub_fetch(&pThis->cRefs, 1, __ATOMIC_ACQ_REL) == 0;
}

// Millisecond timeouts from this value on would overflow in nanoseconds and
// count as no limit.
inline constexpr uint64_t RTSEMWAIT_MS_INDEFINITE_FROM = UINT64_C(0x10C6F7A0B5ED);

// Remaining time of a wait, in nanoseconds.
struct RTSEMWAITTIME
{
    bool fIndefinite;
    bool fResume;
    uint64_t cNsLeft;  // valid unless fIndefinite
    uint64_t u64Last;  // clock reading the time is counted from (RESUME or ABSOLUTE)
};

// Turns validated RTSEMWAIT_F_* flags and a timeout into *pTime, reading the
// monotonic clock when the flags need it.
void rtSemWaitTimePrepare(RTSEMWAITTIME *pTime, uint32_t fFlags, uint64_t uTimeout);
// After an interrupted wait that resumes: subtracts the time elapsed since the
// last reading (not below 0).
void rtSemWaitTimeUpdate(RTSEMWAITTIME *pTime);

// A native event object: auto-reset (a signal releases one waiter, or the
// next one to come) or manual reset (a signal releases every waiter until the
// reset). Owned by one event semaphore record.
typedef struct RTSEMNATIVEEVENTINT *RTSEMNATIVEEVENT;

// Creates an unsignalled event. Success: *phEvent is the new event, release
// it with rtSemNativeEventDestroy. Failure: *phEvent is null; ERR_NO_MEMORY or
// the converted system status.
int rtSemNativeEventCreate(RTSEMNATIVEEVENT *phEvent, bool fManualReset);
// Releases the event; no thread may be waiting on it any more.
void rtSemNativeEventDestroy(RTSEMNATIVEEVENT hEvent);
// Signals the event. Failure: the converted system status.
int rtSemNativeEventSignal(RTSEMNATIVEEVENT hEvent);
// Resets a manual-reset event to unsignalled. Failure: the converted system status.
int rtSemNativeEventReset(RTSEMNATIVEEVENT hEvent);
// Wakes the waiters after the owner changed its magic, so that they see it.
// On an auto-reset event this may wake only one of them: each waiter that
// returns ERR_SEM_DESTROYED calls it again to pass the wake-up on.
void rtSemNativeEventWakeWaiters(RTSEMNATIVEEVENT hEvent);
// Waits as the validated RTSEMWAIT_F_* flags say, marking the calling thread
// blocked in enmState. *pu32Magic is re-read after every wake-up: once it is
// no longer u32Magic the owner was destroyed (ERR_SEM_DESTROYED). Results:
// SUCCESS (an auto-reset signal is consumed), ERR_TIMEOUT, ERR_INTERRUPTED
// (only without RTSEMWAIT_F_RESUME), ERR_SEM_DESTROYED, ERR_SEM_OWNER_DIED, or
// ERR_INTERNAL_ERROR_4 for any other result of the system's wait.
int rtSemNativeEventWait(RTSEMNATIVEEVENT hEvent, uint32_t const *pu32Magic, uint32_t u32Magic, uint32_t fFlags,
                         uint64_t uTimeout, RTTHREADSTATE enmState);
