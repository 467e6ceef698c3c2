// Shared pieces of the event semaphores: the reference-counted records and the
// conversion of wait flags and timeouts into a remaining time.
#pragma once

#include <pryx/semaphore.h>

inline constexpr uint32_t RTSEMEVENT_MAGIC = 0x19601110;
inline constexpr uint32_t RTSEMEVENTMULTI_MAGIC = 0x19200102;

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
