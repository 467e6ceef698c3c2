// Run-once: runs an initialiser exactly once however many threads ask at the
// same time, and gives every caller its status. It takes no lock: the state
// word carries the protocol, and a wake-up event is only created when a second
// thread actually has to wait for the initialiser.
#pragma once

#include <pryx/err.h>
#include <pryx/semaphore.h>

// Initialiser: returns the status that every caller of RTOnce gets.
typedef int (*PFNRTONCE)(void *pvUser);
// Clean-up of a successful initialisation, run by the runtime's termination
// callbacks; fLazyCleanUpOk says that the process is ending anyway.
typedef void (*PFNRTONCECLEANUP)(void *pvUser, bool fLazyCleanUpOk);

enum RTONCESTATE : int32_t
{
    RTONCESTATE_UNINITIALIZED = 1,
    RTONCESTATE_BUSY_NO_SEM = 2,         // initialiser running, no waiter has an event
    RTONCESTATE_BUSY_CREATING_SEM = 3,   // initialiser running, a waiter creates the event
    RTONCESTATE_BUSY_HAVE_SEM = 4,       // initialiser running, event published
    RTONCESTATE_BUSY_SPIN = 5,           // initialiser running, event creation failed: waiters spin
    RTONCESTATE_DONE_CREATING_SEM = 6,   // done while a waiter was creating the event
    RTONCESTATE_DONE_HAVE_SEM = 7,       // done, waiters still to be woken and the event released
    RTONCESTATE_DONE = 16
};

struct RTONCE
{
    RTSEMEVENTMULTI hEventMulti; // published while waiters sleep
    int32_t cEventRefs;
    int32_t iState;              // RTONCESTATE
    int32_t rc;                  // the initialiser's status
    PFNRTONCECLEANUP pfnCleanUp;
    void *pvUser;
    RTONCE *pNext;               // clean-up list links
    RTONCE *pPrev;
};
typedef RTONCE *PRTONCE;

// The starting value of every record (constant, for static storage).
inline constexpr RTONCE RTONCE_INITIALIZER = { NIL_RTSEMEVENTMULTI, 0, RTONCESTATE_UNINITIALIZED, ERR_INTERNAL_ERROR,
                                               nullptr, nullptr, nullptr, nullptr };

// The full protocol; use RTOnce, which skips the call once the record is done.
// pfnCleanUp (may be null) is registered after a successful initialisation.
// Returns the initialiser's status, or an internal-error status (negative)
// when the record is corrupt or the clean-up list cannot be set up.
int RTOnceSlow(PRTONCE pOnce, PFNRTONCE pfnOnce, PFNRTONCECLEANUP pfnCleanUp, void *pvUser);

inline bool rtOnceIsDone(int32_t iState)
{
    return iState == RTONCESTATE_DONE || iState == RTONCESTATE_DONE_HAVE_SEM
        || iState == RTONCESTATE_DONE_CREATING_SEM;
}

// Runs pfnOnce(pvUser) if no caller has run it yet on this record, waits for
// it if another thread is running it, and returns its status (also a failing
// one, to every later caller).
inline int RTOnce(PRTONCE pOnce, PFNRTONCE pfnOnce, PFNRTONCECLEANUP pfnCleanUp, void *pvUser)
{
    if (rtOnceIsDone(__atomic_load_n(&pOnce->iState, __ATOMIC_ACQUIRE)))
        return __atomic_load_n(&pOnce->rc, __ATOMIC_RELAXED);
    return RTOnceSlow(pOnce, pfnOnce, pfnCleanUp, pvUser);
}
inline int RTOnce(PRTONCE pOnce, PFNRTONCE pfnOnce, void *pvUser)
{
    return RTOnce(pOnce, pfnOnce, nullptr, pvUser);
}

