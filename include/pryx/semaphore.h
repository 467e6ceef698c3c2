// Event semaphores and the read/write semaphore.
//
// Both event kinds are reference counted: every operation holds a reference
// while it runs, so a thread that is still inside a wait when another thread
// destroys the semaphore wakes up safely and gets ERR_SEM_DESTROYED; the block
// is freed by the last reference. Waits mark the calling thread as blocked in
// the thread registry while they sleep.
#pragma once

#include <pryx/types.h>

// Auto-reset event: a signal releases one waiter and resets the event.
typedef struct RTSEMEVENTINTERNAL *RTSEMEVENT;
typedef RTSEMEVENT *PRTSEMEVENT;
inline constexpr RTSEMEVENT NIL_RTSEMEVENT = nullptr;

// Manual-reset event: stays signalled, releasing every waiter, until reset.
typedef struct RTSEMEVENTMULTIINTERNAL *RTSEMEVENTMULTI;
typedef RTSEMEVENTMULTI *PRTSEMEVENTMULTI;
inline constexpr RTSEMEVENTMULTI NIL_RTSEMEVENTMULTI = nullptr;

// Read/write semaphore (only the write side is offered: an exclusive lock that
// its owner may take again).
typedef struct RTSEMRWINTERNAL *RTSEMRW;
typedef RTSEMRW *PRTSEMRW;
inline constexpr RTSEMRW NIL_RTSEMRW = nullptr;

// Creation flags. NO_LOCK_VAL: keep the lock out of lock-order checking.
// BOOTSTRAP_HACK: the event may be created before the runtime is initialised.
inline constexpr uint32_t RTSEMEVENT_FLAGS_NO_LOCK_VAL = 0x1;
inline constexpr uint32_t RTSEMEVENT_FLAGS_BOOTSTRAP_HACK = 0x4;
inline constexpr uint32_t RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL = 0x1;
inline constexpr uint32_t RTSEMRW_FLAGS_NO_LOCK_VAL = 0x1;

// Wait flags for the ...WaitEx functions. Valid: RTSEMWAIT_F_INDEFINITE with
// exactly one of NORESUME and RESUME; or exactly one of RELATIVE and ABSOLUTE,
// one of NANOSECS and MILLISECS and one of NORESUME and RESUME.
inline constexpr uint32_t RTSEMWAIT_F_RELATIVE = 0x01;   // timeout counts from now
inline constexpr uint32_t RTSEMWAIT_F_ABSOLUTE = 0x02;   // timeout is a deadline on the monotonic clock
inline constexpr uint32_t RTSEMWAIT_F_NANOSECS = 0x04;
inline constexpr uint32_t RTSEMWAIT_F_MILLISECS = 0x08;
inline constexpr uint32_t RTSEMWAIT_F_INDEFINITE = 0x10; // no time limit; the timeout is ignored
inline constexpr uint32_t RTSEMWAIT_F_NORESUME = 0x20;   // an alert or APC ends the wait (ERR_INTERRUPTED)
inline constexpr uint32_t RTSEMWAIT_F_RESUME = 0x40;     // waits resume after alerts and APCs
inline constexpr uint32_t RTSEMWAIT_F_VALID_MASK = 0x7f;

// Whether fFlags is a valid combination of RTSEMWAIT_F_* flags.
constexpr bool RTSemWaitIsValidFlags(uint32_t fFlags)
{
    if (fFlags & ~RTSEMWAIT_F_VALID_MASK)
        return false;
    auto const fOne = [fFlags](uint32_t fA, uint32_t fB) { return ((fFlags & fA) != 0) != ((fFlags & fB) != 0); };
    if (!fOne(RTSEMWAIT_F_NORESUME, RTSEMWAIT_F_RESUME))
        return false;
    if (fFlags & RTSEMWAIT_F_INDEFINITE)
        return true;
    return fOne(RTSEMWAIT_F_RELATIVE, RTSEMWAIT_F_ABSOLUTE) && fOne(RTSEMWAIT_F_NANOSECS, RTSEMWAIT_F_MILLISECS);
}

// Common results of the waits: SUCCESS, ERR_TIMEOUT, ERR_INTERRUPTED (only
// without resumption), ERR_SEM_DESTROYED (destroyed while waiting),
// ERR_SEM_OWNER_DIED, or the converted status of an unexpected system result.

// Creates an auto-reset event, unsignalled. fFlags: RTSEMEVENT_FLAGS_*; other
// bits give ERR_INVALID_PARAMETER. *phEventSem is NIL_RTSEMEVENT on failure.
int RTSemEventCreate(PRTSEMEVENT phEventSem, uint32_t fFlags = 0);
// Destroys an event and wakes every thread waiting on it (they get
// ERR_SEM_DESTROYED). NIL_RTSEMEVENT is SUCCESS; a bad handle ERR_INVALID_HANDLE.
int RTSemEventDestroy(RTSEMEVENT hEventSem);
// Signals the event: one waiter (or the next one to come) is released.
int RTSemEventSignal(RTSEMEVENT hEventSem);
// Waits with RTSEMWAIT_F_* flags and a timeout in their unit. NIL_RTSEMEVENT
// gives ERR_INVALID_PARAMETER, another bad handle ERR_INVALID_HANDLE, invalid
// flags ERR_INVALID_FLAGS.
int RTSemEventWaitEx(RTSEMEVENT hEventSem, uint32_t fFlags, uint64_t uTimeout);
// Waits up to cMillies (RT_INDEFINITE_WAIT: no limit), resuming after alerts.
int RTSemEventWait(RTSEMEVENT hEventSem, RTMSINTERVAL cMillies);
// Waits up to cMillies; an alert or APC ends the wait with ERR_INTERRUPTED.
int RTSemEventWaitNoResume(RTSEMEVENT hEventSem, RTMSINTERVAL cMillies);

// Creates a manual-reset event, unsignalled. fFlags: 0 or
// RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL (else ERR_INVALID_PARAMETER).
// *phEventMultiSem is NIL_RTSEMEVENTMULTI on failure.
int RTSemEventMultiCreate(PRTSEMEVENTMULTI phEventMultiSem, uint32_t fFlags = 0);
// Destroys the event and wakes every waiter (they get ERR_SEM_DESTROYED).
// NIL_RTSEMEVENTMULTI is SUCCESS. A bad handle gives ERR_INVALID_PARAMETER in
// every event-multi operation.
int RTSemEventMultiDestroy(RTSEMEVENTMULTI hEventMultiSem);
// Signals the event: every waiter is released until RTSemEventMultiReset.
int RTSemEventMultiSignal(RTSEMEVENTMULTI hEventMultiSem);
// Resets the event to unsignalled.
int RTSemEventMultiReset(RTSEMEVENTMULTI hEventMultiSem);
// Waits with RTSEMWAIT_F_* flags (invalid: ERR_INVALID_FLAGS) and a timeout.
int RTSemEventMultiWaitEx(RTSEMEVENTMULTI hEventMultiSem, uint32_t fFlags, uint64_t uTimeout);
// Waits up to cMillies (RT_INDEFINITE_WAIT: no limit), resuming after alerts.
int RTSemEventMultiWait(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies);
// Waits up to cMillies; an alert or APC ends the wait with ERR_INTERRUPTED.
int RTSemEventMultiWaitNoResume(RTSEMEVENTMULTI hEventMultiSem, RTMSINTERVAL cMillies);

// Creates a read/write semaphore. fFlags: 0 or RTSEMRW_FLAGS_NO_LOCK_VAL (else
// ERR_INVALID_PARAMETER). *phRWSem is NIL_RTSEMRW on failure.
int RTSemRWCreate(PRTSEMRW phRWSem, uint32_t fFlags = 0);
// Destroys it. NIL_RTSEMRW is SUCCESS; a bad handle ERR_INVALID_HANDLE; a
// semaphore that is held or waited for ERR_SEM_BUSY (nothing is changed).
int RTSemRWDestroy(RTSEMRW hRWSem);
// Takes the write lock, waiting up to cMillies (RT_INDEFINITE_WAIT: no limit;
// 0: only try). The writer may take it again (nesting); each take needs its
// release. Waiting writers go before new requests that are willing to wait.
// ERR_INVALID_HANDLE, ERR_TIMEOUT, ERR_SEM_DESTROYED.
int RTSemRWRequestWrite(RTSEMRW hRWSem, RTMSINTERVAL cMillies);
// Releases one write take. ERR_INVALID_HANDLE; ERR_NOT_OWNER when the caller
// is not the writer.
int RTSemRWReleaseWrite(RTSEMRW hRWSem);
// Whether the calling thread holds the write lock.
bool RTSemRWIsWriteOwner(RTSEMRW hRWSem);
