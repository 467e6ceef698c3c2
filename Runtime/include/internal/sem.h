// Shared pieces of the event semaphores: the reference-counted records and the
// conversion of wait flags and timeouts into a remaining time.
#pragma once

#include <pryx/semaphore.h>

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
