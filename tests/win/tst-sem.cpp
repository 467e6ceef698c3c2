// Event semaphores and the write side of the read/write semaphore, on the NT
// event objects.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/semaphore.h>
#include <pryx/thread.h>
#include <pryx/time.h>

#include "internal/sem.h"
#include "internal/thread.h"
#include <pryx/win.h>
#include "tst-win.h"

#include <atomic>
#include <vector>

namespace {

using tstwin::WaitUntil;

// Drives the semaphore calls from the test's own thread and from runtime threads, and judges them
// mainly by the status codes that come back. A blocking test fills an argument block, starts
// threads on a waiter function and polls until they sleep in the expected state. It then signals,
// destroys, releases or queues an APC, and joins the threads, whose exit codes carry the result of
// their waits. The block lives on the test's stack and is shared by pointer, so threads have to be
// joined before the test returns. The environment object registered here belongs to googletest,
// which deletes it.
const auto *g_pEnv = ::testing::AddGlobalTestEnvironment(new tstwin::RuntimeEnv);

// One block can serve several waiters at once. The plain fields are read without a lock, so they
// may be changed only while no waiter is running; the two counters are atomic because the threads
// and the test use them concurrently.
struct WaiterArgs
{
    RTSEMEVENT hEvent = NIL_RTSEMEVENT;
    RTSEMEVENTMULTI hEventMulti = NIL_RTSEMEVENTMULTI;
    RTMSINTERVAL cMillies = RT_INDEFINITE_WAIT;
    bool fNoResume = false;
    std::atomic<int> cEntering{ 0 }; // past the thread's start-up, about to wait
    // Counts waits that returned with whatever status, so a timeout or a destroyed semaphore
    // raises it as well.
    std::atomic<int> cWoken{ 0 };
};

// The status of the wait becomes the thread's exit code, which is how JoinThread hands it to the
// test.
int EventWaiter(RTTHREAD, void *pvUser)
{
    WaiterArgs *pArgs = (WaiterArgs *)pvUser;
    pArgs->cEntering++;
    int rc = pArgs->fNoResume ? RTSemEventWaitNoResume(pArgs->hEvent, pArgs->cMillies)
                              : RTSemEventWait(pArgs->hEvent, pArgs->cMillies);
    pArgs->cWoken++;
    return rc;
}

// Follows the same protocol as EventWaiter but uses the other handle, so one block can hold both
// semaphores and be passed to either function.
int EventMultiWaiter(RTTHREAD, void *pvUser)
{
    WaiterArgs *pArgs = (WaiterArgs *)pvUser;
    pArgs->cEntering++;
    int rc = pArgs->fNoResume ? RTSemEventMultiWaitNoResume(pArgs->hEventMulti, pArgs->cMillies)
                              : RTSemEventMultiWait(pArgs->hEventMulti, pArgs->cMillies);
    pArgs->cWoken++;
    return rc;
}

// Created waitable because JoinThread collects the exit code through the handle. The check is an
// EXPECT since googletest's fatal ASSERT macros work only in functions returning void.
RTTHREAD StartThread(PFNRTTHREAD pfn, void *pvUser, const char *pszName = "tstSemWaiter")
{
    RTTHREAD hThread = NIL_RTTHREAD;
    EXPECT_EQ(RTThreadCreate(&hThread, pfn, pvUser, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, pszName),
              SUCCESS);
    return hThread;
}

// Looks straight into the thread record, so the handle must still be alive, meaning not yet
// joined. The state tells which kind of wait it is; the flag has to agree before the thread counts
// as asleep.
bool IsBlockedIn(RTTHREAD hThread, RTTHREADSTATE enmState)
{
    return rtThreadGetState(hThread) == enmState && hThread->fReallySleeping;
}

// A starting thread may sleep on the registry lock too; once it has counted
// itself in *pcEntering, a sleep in an event wait is the one under test.
bool AllBlockedIn(std::atomic<int> const *pcEntering, std::vector<RTTHREAD> const &aThreads, RTTHREADSTATE enmState)
{
    return WaitUntil([&] {
        // Demands equality, so the counter has to start from zero for each group of threads. A
        // block reused for one new thread without a reset would stand at 2 against a size of 1 and
        // the poll could not succeed.
        if (pcEntering->load() != (int)aThreads.size())
            return false;
        for (RTTHREAD h : aThreads)
            if (!IsBlockedIn(h, enmState))
                return false;
        return true;
    });
}

int JoinThread(RTTHREAD hThread)
{
    // Only a deadlock may fail this: under a fully loaded machine every
    // contended hand-over through Wine's server takes its time.
    int rcThread = ERR_INTERNAL_ERROR;
    // A successful wait gives up the handle, so it must not be used afterwards. If the wait fails,
    // rcThread keeps its error value and the caller's comparison fails too.
    EXPECT_EQ(RTThreadWait(hThread, 240000, &rcThread), SUCCESS);
    return rcThread;
}

} // namespace

TEST(SemWaitFlags, ValidCombinations)
{
    // The rule behind the table: an indefinite wait needs exactly one of RESUME and NORESUME and
    // tolerates a unit flag. A limited wait needs exactly one flag from each of three pairs:
    // RELATIVE or ABSOLUTE, MILLISECS or NANOSECS, RESUME or NORESUME. The unknown bit 0x80 spoils
    // an otherwise valid set.
    struct
    {
        uint32_t fFlags;
        bool fValid;
    } const s_aCases[] = {
        { RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_RESUME, true },
        { RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_NORESUME, true },
        { RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_NORESUME | RTSEMWAIT_F_MILLISECS, true },
        { RTSEMWAIT_F_INDEFINITE, false },
        { RTSEMWAIT_F_INDEFINITE | RTSEMWAIT_F_RESUME | RTSEMWAIT_F_NORESUME, false },
        { RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RESUME, true },
        { RTSEMWAIT_F_ABSOLUTE | RTSEMWAIT_F_NANOSECS | RTSEMWAIT_F_NORESUME, true },
        { RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_ABSOLUTE | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RESUME, false },
        { RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_NANOSECS | RTSEMWAIT_F_RESUME, false },
        { RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_RESUME, false },
        { RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RESUME, false },
        { RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_MILLISECS, false },
        { RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RESUME | 0x80, false },
    };
    RTSEMEVENT hEvent;
    RTSEMEVENTMULTI hEventMulti;
    ASSERT_EQ(RTSemEventCreate(&hEvent), SUCCESS);
    ASSERT_EQ(RTSemEventMultiCreate(&hEventMulti), SUCCESS);
    // Signalled, so every valid combination returns at once.
    ASSERT_EQ(RTSemEventMultiSignal(hEventMulti), SUCCESS);
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.fFlags);
        EXPECT_EQ(RTSemWaitIsValidFlags(Case.fFlags), Case.fValid);
        // The limit of 0 would mean an immediate timeout, so success proves that the signalled
        // state was seen. The event stays signalled after a wait, which lets one signal serve
        // every row.
        EXPECT_EQ(RTSemEventMultiWaitEx(hEventMulti, Case.fFlags, 0), Case.fValid ? SUCCESS : ERR_INVALID_FLAGS);
        if (!Case.fValid)
        {
            // Only refused combinations are tried on this event. It is never signalled, so a valid
            // indefinite wait on it would hang the test.
            EXPECT_EQ(RTSemEventWaitEx(hEvent, Case.fFlags, 0), ERR_INVALID_FLAGS);
        }
    }
    EXPECT_EQ(RTSemEventDestroy(hEvent), SUCCESS);
    EXPECT_EQ(RTSemEventMultiDestroy(hEventMulti), SUCCESS);
}

TEST(SemCreate, FlagsAndHandles)
{
    // Starts with a non-nil value so that the check after the failed call proves the handle was
    // overwritten with nil.
    RTSEMEVENT hEvent = (RTSEMEVENT)1;
    EXPECT_EQ(RTSemEventCreate(&hEvent, 0x2), ERR_INVALID_PARAMETER);
    EXPECT_EQ(hEvent, NIL_RTSEMEVENT);
    EXPECT_EQ(RTSemEventCreate(&hEvent, 0x8), ERR_INVALID_PARAMETER);
    ASSERT_EQ(RTSemEventCreate(&hEvent, RTSEMEVENT_FLAGS_NO_LOCK_VAL | RTSEMEVENT_FLAGS_BOOTSTRAP_HACK), SUCCESS);
    EXPECT_EQ(RTSemEventDestroy(hEvent), SUCCESS);

    RTSEMEVENTMULTI hEventMulti = (RTSEMEVENTMULTI)1;
    EXPECT_EQ(RTSemEventMultiCreate(&hEventMulti, 0x2), ERR_INVALID_PARAMETER);
    EXPECT_EQ(hEventMulti, NIL_RTSEMEVENTMULTI);
    ASSERT_EQ(RTSemEventMultiCreate(&hEventMulti, RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL), SUCCESS);
    EXPECT_EQ(RTSemEventMultiDestroy(hEventMulti), SUCCESS);

    // Only the refusal is tested here, so there is no semaphore to destroy.
    RTSEMRW hRW = (RTSEMRW)1;
    EXPECT_EQ(RTSemRWCreate(&hRW, 0x2), ERR_INVALID_PARAMETER);
    EXPECT_EQ(hRW, NIL_RTSEMRW);
}

TEST(SemCreate, InvalidHandles)
{
    // A block that looks like a semaphore but carries no valid magic.
    alignas(8) static uint32_t s_au32Bogus[8] = { 0x12345678 };
    // The block is real, aligned memory, so the calls can read it and reject its contents. The
    // value 0x10 used further down is non-nil but points at no usable memory.
    RTSEMEVENT const hBadEvent = (RTSEMEVENT)s_au32Bogus;
    RTSEMEVENTMULTI const hBadMulti = (RTSEMEVENTMULTI)s_au32Bogus;
    RTSEMRW const hBadRW = (RTSEMRW)s_au32Bogus;

    EXPECT_EQ(RTSemEventDestroy(NIL_RTSEMEVENT), SUCCESS);
    EXPECT_EQ(RTSemEventDestroy(hBadEvent), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTSemEventSignal(hBadEvent), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTSemEventSignal(NIL_RTSEMEVENT), ERR_INVALID_HANDLE);
    // The codes differ by call and have to stay so: waiting on a nil event is an invalid
    // parameter, while signalling one is an invalid handle. The multi-event calls below report an
    // invalid parameter throughout.
    EXPECT_EQ(RTSemEventWait(NIL_RTSEMEVENT, 0), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTSemEventWait(hBadEvent, 0), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTSemEventWait((RTSEMEVENT)0x10, 0), ERR_INVALID_HANDLE);

    EXPECT_EQ(RTSemEventMultiDestroy(NIL_RTSEMEVENTMULTI), SUCCESS);
    for (RTSEMEVENTMULTI h : { hBadMulti, NIL_RTSEMEVENTMULTI, (RTSEMEVENTMULTI)0x10 })
    {
        // Nil is left out because destroying it succeeds, as checked just above.
        if (h != NIL_RTSEMEVENTMULTI)
        {
            EXPECT_EQ(RTSemEventMultiDestroy(h), ERR_INVALID_PARAMETER);
        }
        EXPECT_EQ(RTSemEventMultiSignal(h), ERR_INVALID_PARAMETER);
        EXPECT_EQ(RTSemEventMultiReset(h), ERR_INVALID_PARAMETER);
        EXPECT_EQ(RTSemEventMultiWait(h, 0), ERR_INVALID_PARAMETER);
    }

    EXPECT_EQ(RTSemRWDestroy(NIL_RTSEMRW), SUCCESS);
    EXPECT_EQ(RTSemRWDestroy(hBadRW), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTSemRWRequestWrite(hBadRW, 0), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTSemRWReleaseWrite(hBadRW), ERR_INVALID_HANDLE);
}

TEST(SemEventMulti, SignalResetAndTimeouts)
{
    // A new semaphore starts unsignalled, so every wait before the first signal has to time out.
    RTSEMEVENTMULTI hSem;
    ASSERT_EQ(RTSemEventMultiCreate(&hSem), SUCCESS);
    EXPECT_EQ(RTSemEventMultiWait(hSem, 0), ERR_TIMEOUT);
    EXPECT_EQ(RTSemEventMultiWait(hSem, 20), ERR_TIMEOUT);
    EXPECT_EQ(RTSemEventMultiWaitNoResume(hSem, 0), ERR_TIMEOUT);
    // A deadline that has passed, and one in nanoseconds just ahead.
    EXPECT_EQ(RTSemEventMultiWaitEx(hSem, RTSEMWAIT_F_ABSOLUTE | RTSEMWAIT_F_NANOSECS | RTSEMWAIT_F_RESUME,
                                    RTTimeNanoTS() - 1000),
              ERR_TIMEOUT);
    // The deadline lies 2,000,000 ns, that is 2 ms, ahead when it is computed. Either outcome of
    // the race with the clock is a timeout.
    EXPECT_EQ(RTSemEventMultiWaitEx(hSem, RTSEMWAIT_F_ABSOLUTE | RTSEMWAIT_F_NANOSECS | RTSEMWAIT_F_RESUME,
                                    RTTimeNanoTS() + 2000000),
              ERR_TIMEOUT);
    // 50 ns is less than one 100 ns unit of an NT timeout, and must still end as a timeout.
    EXPECT_EQ(RTSemEventMultiWaitEx(hSem, RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_NANOSECS | RTSEMWAIT_F_NORESUME, 50),
              ERR_TIMEOUT);

    ASSERT_EQ(RTSemEventMultiSignal(hSem), SUCCESS);
    // A wait does not consume the signal; three in a row succeed, and only the reset below takes
    // it back.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(RTSemEventMultiWait(hSem, 0), SUCCESS);
    // Millisecond values that would overflow in nanoseconds mean "no limit".
    EXPECT_EQ(RTSemEventMultiWaitEx(hSem, RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RESUME,
                                    UINT64_C(0x10C6F7A0B5ED)),
              SUCCESS);
    EXPECT_EQ(RTSemEventMultiWait(hSem, RT_INDEFINITE_WAIT), SUCCESS);

    ASSERT_EQ(RTSemEventMultiReset(hSem), SUCCESS);
    EXPECT_EQ(RTSemEventMultiWait(hSem, 0), ERR_TIMEOUT);
    EXPECT_EQ(RTSemEventMultiDestroy(hSem), SUCCESS);
}

TEST(SemEventMulti, SignalReleasesEveryWaiter)
{
    WaiterArgs Args;
    ASSERT_EQ(RTSemEventMultiCreate(&Args.hEventMulti), SUCCESS);
    std::vector<RTTHREAD> aThreads;
    for (int i = 0; i < 4; i++)
        aThreads.push_back(StartThread(EventMultiWaiter, &Args));
    // All four must be asleep first. A thread arriving after the signal would pass straight
    // through and prove nothing about waking sleepers.
    ASSERT_TRUE(AllBlockedIn(&Args.cEntering, aThreads, RTTHREADSTATE_EVENT_MULTI));
    ASSERT_EQ(RTSemEventMultiSignal(Args.hEventMulti), SUCCESS);
    for (RTTHREAD h : aThreads)
        EXPECT_EQ(JoinThread(h), SUCCESS);
    EXPECT_EQ(Args.cWoken.load(), 4);
    EXPECT_EQ(RTSemEventMultiDestroy(Args.hEventMulti), SUCCESS);
}

TEST(SemEventMulti, DestroyWakesWaiterWithDestroyed)
{
    WaiterArgs Args;
    ASSERT_EQ(RTSemEventMultiCreate(&Args.hEventMulti), SUCCESS);
    RTTHREAD hThread = StartThread(EventMultiWaiter, &Args);
    ASSERT_TRUE(AllBlockedIn(&Args.cEntering, { hThread }, RTTHREADSTATE_EVENT_MULTI));
    // Destroying succeeds although a thread is waiting, unlike the read/write semaphore, which
    // answers busy while it is owned. The handle is gone after this, so the test ends without
    // another destroy.
    EXPECT_EQ(RTSemEventMultiDestroy(Args.hEventMulti), SUCCESS);
    EXPECT_EQ(JoinThread(hThread), ERR_SEM_DESTROYED);
}

TEST(SemEvent, OneSignalReleasesOneWaiter)
{
    WaiterArgs Args;
    ASSERT_EQ(RTSemEventCreate(&Args.hEvent), SUCCESS);
    std::vector<RTTHREAD> const ahThreads = { StartThread(EventWaiter, &Args), StartThread(EventWaiter, &Args) };
    ASSERT_TRUE(AllBlockedIn(&Args.cEntering, ahThreads, RTTHREADSTATE_EVENT));

    ASSERT_EQ(RTSemEventSignal(Args.hEvent), SUCCESS);
    // Polls for at least one rather than exactly one, so that two wrong wake-ups also end the poll
    // and are then caught by the exact check.
    ASSERT_TRUE(WaitUntil([&] { return Args.cWoken.load() >= 1; }));
    // Give a wrongly released second waiter time to show up.
    RTThreadSleep(100);
    EXPECT_EQ(Args.cWoken.load(), 1);
    int cStillBlocked = 0;
    // Either thread may have been the one released, so the sleepers are counted instead of naming
    // one. The thread that ended can still be examined because it has not been joined.
    for (RTTHREAD h : ahThreads)
        cStillBlocked += IsBlockedIn(h, RTTHREADSTATE_EVENT);
    EXPECT_EQ(cStillBlocked, 1);

    ASSERT_EQ(RTSemEventSignal(Args.hEvent), SUCCESS);
    for (RTTHREAD h : ahThreads)
        EXPECT_EQ(JoinThread(h), SUCCESS);
    EXPECT_EQ(Args.cWoken.load(), 2);

    // Signalled with nobody waiting: the next wait takes it, the one after times out.
    ASSERT_EQ(RTSemEventSignal(Args.hEvent), SUCCESS);
    EXPECT_EQ(RTSemEventWait(Args.hEvent, 0), SUCCESS);
    EXPECT_EQ(RTSemEventWait(Args.hEvent, 0), ERR_TIMEOUT);
    EXPECT_EQ(RTSemEventDestroy(Args.hEvent), SUCCESS);
}

TEST(SemEvent, DestroyWakesEveryWaiter)
{
    WaiterArgs Args;
    ASSERT_EQ(RTSemEventCreate(&Args.hEvent), SUCCESS);
    std::vector<RTTHREAD> aThreads;
    for (int i = 0; i < 3; i++)
        aThreads.push_back(StartThread(EventWaiter, &Args));
    ASSERT_TRUE(AllBlockedIn(&Args.cEntering, aThreads, RTTHREADSTATE_EVENT));
    EXPECT_EQ(RTSemEventDestroy(Args.hEvent), SUCCESS);
    // One destroy has to reach all three sleepers, whereas one signal releases a single waiter of
    // this kind of semaphore.
    for (RTTHREAD h : aThreads)
        EXPECT_EQ(JoinThread(h), ERR_SEM_DESTROYED);
}

namespace {

// Does nothing on purpose: it is the delivery of an APC that interrupts an alertable wait, not the
// work done in it.
void CALLBACK NopApc(ULONG_PTR)
{
}

// Queues an APC to the thread once it sleeps in its wait; alertable NT waits
// return STATUS_USER_APC for it.
void InterruptWait(WaiterArgs *pArgs, RTTHREAD hThread, RTTHREADSTATE enmState)
{
    // A failed ASSERT leaves only this helper; the calling test carries on to its join.
    ASSERT_TRUE(AllBlockedIn(&pArgs->cEntering, { hThread }, enmState));
    // The native handle of a runtime thread is its Windows thread ID, hence the OpenThread.
    // QueueUserAPC requires the THREAD_SET_CONTEXT right.
    HANDLE hNative = OpenThread(THREAD_SET_CONTEXT, FALSE, (DWORD)RTThreadGetNative(hThread));
    ASSERT_NE(hNative, nullptr);
    EXPECT_NE(QueueUserAPC(NopApc, hNative, 0), 0u);
    CloseHandle(hNative);
}

} // namespace

TEST(SemEvent, AlertsInterruptOnlyNoResumeWaits)
{
    WaiterArgs Args;
    ASSERT_EQ(RTSemEventCreate(&Args.hEvent), SUCCESS);
    ASSERT_EQ(RTSemEventMultiCreate(&Args.hEventMulti), SUCCESS);

    Args.fNoResume = true;
    RTTHREAD hThread = StartThread(EventWaiter, &Args);
    InterruptWait(&Args, hThread, RTTHREADSTATE_EVENT);
    EXPECT_EQ(JoinThread(hThread), ERR_INTERRUPTED);
    // The previous waiter left the counter at 1; the next poll expects exactly one entry.
    Args.cEntering = 0;
    hThread = StartThread(EventMultiWaiter, &Args);
    InterruptWait(&Args, hThread, RTTHREADSTATE_EVENT_MULTI);
    EXPECT_EQ(JoinThread(hThread), ERR_INTERRUPTED);

    // Resuming waits sleep on after the APC, also with a time limit.
    Args.fNoResume = false;
    Args.cMillies = 30000;
    Args.cEntering = 0;
    hThread = StartThread(EventWaiter, &Args);
    InterruptWait(&Args, hThread, RTTHREADSTATE_EVENT);
    // Gives the thread time to take the APC and go back to sleep, so that a wait which wrongly
    // ended would be noticed below.
    RTThreadSleep(50);
    EXPECT_TRUE(IsBlockedIn(hThread, RTTHREADSTATE_EVENT));
    ASSERT_EQ(RTSemEventSignal(Args.hEvent), SUCCESS);
    EXPECT_EQ(JoinThread(hThread), SUCCESS);

    EXPECT_EQ(RTSemEventDestroy(Args.hEvent), SUCCESS);
    EXPECT_EQ(RTSemEventMultiDestroy(Args.hEventMulti), SUCCESS);
}

namespace {

// Takes the mutex handed in and ends without releasing it. A system thread:
// the mutex is abandoned when the thread has ended, which its handle tells
// (a runtime thread is joined before its system thread is gone).
DWORD WINAPI MutexAbandoner(void *pvUser)
{
    return WaitForSingleObject((HANDLE)pvUser, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
}

int NativeWait(HANDLE h)
{
    uint32_t const uMagic = RTSEMEVENT_MAGIC;
    return rtSemNativeEventWait((RTSEMNATIVEEVENT)h, &uMagic, RTSEMEVENT_MAGIC,
                                RTSEMWAIT_F_RELATIVE | RTSEMWAIT_F_MILLISECS | RTSEMWAIT_F_RESUME, 10,
                                RTTHREADSTATE_EVENT);
}

} // namespace

// The wait maps the system wait's own results; one it cannot have on an
// event (here: a handle that is no event any more) is an internal error,
// not whatever that status converts to elsewhere.
TEST(SemNativeWait, EachResultOfTheSystemWait)
{
    HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    EXPECT_EQ(NativeWait(hEvent), ERR_TIMEOUT);
    ASSERT_TRUE(SetEvent(hEvent));
    EXPECT_EQ(NativeWait(hEvent), SUCCESS);

    HANDLE hMutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(hMutex, nullptr);
    HANDLE hThread = CreateThread(nullptr, 0, MutexAbandoner, hMutex, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
    DWORD dwExit = 1;
    EXPECT_TRUE(GetExitCodeThread(hThread, &dwExit));
    EXPECT_EQ(dwExit, 0u);
    EXPECT_TRUE(CloseHandle(hThread));
    EXPECT_EQ(NativeWait(hMutex), ERR_SEM_OWNER_DIED);
    EXPECT_TRUE(ReleaseMutex(hMutex));
    EXPECT_TRUE(CloseHandle(hMutex));

    EXPECT_TRUE(CloseHandle(hEvent));
    EXPECT_EQ(NativeWait(hEvent), ERR_INTERNAL_ERROR_4);
}

namespace {

// Shared by the three thread functions below. The limit is used by RWTryOther alone, the loop
// count and overlap counters by RWWriter alone.
struct RWArgs
{
    RTSEMRW hRW = NIL_RTSEMRW;
    RTMSINTERVAL cMillies = 0;
    int cLoops = 0;
    std::atomic<int> cEntering{ 0 };
    long cCounter = 0; // guarded by the write lock
    std::atomic<int> cOverlap{ 0 };
    std::atomic<int> cMaxOverlap{ 0 };
};

// Returns the status of the request, and releases only what it obtained, so the lock is left as it
// was found.
int RWTryOther(RTTHREAD, void *pvUser)
{
    RWArgs *pArgs = (RWArgs *)pvUser;
    pArgs->cEntering++;
    int const rc = RTSemRWRequestWrite(pArgs->hRW, pArgs->cMillies);
    if (rc == SUCCESS)
        RTSemRWReleaseWrite(pArgs->hRW);
    return rc;
}

// Meant to run in a thread that has not taken the lock, so that the release is refused.
int RWReleaseOther(RTTHREAD, void *pvUser)
{
    return RTSemRWReleaseWrite(((RWArgs *)pvUser)->hRW);
}

int RWWriter(RTTHREAD, void *pvUser)
{
    RWArgs *pArgs = (RWArgs *)pvUser;
    for (int i = 0; i < pArgs->cLoops; i++)
    {
        int rc = RTSemRWRequestWrite(pArgs->hRW, RT_INDEFINITE_WAIT);
        if (rc != SUCCESS)
            return rc;
        // Counts the threads inside the lock, this one included. With working exclusion the result
        // is 1 each time.
        int const cNow = ++pArgs->cOverlap;
        if (cNow > pArgs->cMaxOverlap)
            pArgs->cMaxOverlap = cNow;
        // The increment is split into a read and a later write, with a yield between them in every
        // 16th round, to give a second writer room to interfere. If two threads both read 10, both
        // write 11 and one count is lost.
        long const cOld = pArgs->cCounter;
        if ((i & 15) == 0)
            RTThreadYield();
        pArgs->cCounter = cOld + 1;
        // Must come before the release; otherwise the next owner could enter and count 2 although
        // the lock worked.
        --pArgs->cOverlap;
        rc = RTSemRWReleaseWrite(pArgs->hRW);
        if (rc != SUCCESS)
            return rc;
    }
    return SUCCESS;
}

} // namespace

TEST(SemRW, WriteNestingOwnershipAndBusy)
{
    RWArgs Args;
    ASSERT_EQ(RTSemRWCreate(&Args.hRW), SUCCESS);
    EXPECT_FALSE(RTSemRWIsWriteOwner(Args.hRW));
    ASSERT_EQ(RTSemRWRequestWrite(Args.hRW, RT_INDEFINITE_WAIT), SUCCESS);
    // The owner may request again and gets the lock at once even with a limit of 0. The depth is
    // now 2.
    ASSERT_EQ(RTSemRWRequestWrite(Args.hRW, 0), SUCCESS);
    EXPECT_TRUE(RTSemRWIsWriteOwner(Args.hRW));

    EXPECT_EQ(JoinThread(StartThread(RWReleaseOther, &Args)), ERR_NOT_OWNER);
    // Covers both ways to fail: giving up immediately and giving up after 30 ms.
    for (RTMSINTERVAL cMillies : { 0u, 30u })
    {
        Args.cMillies = cMillies;
        EXPECT_EQ(JoinThread(StartThread(RWTryOther, &Args)), ERR_TIMEOUT);
    }
    EXPECT_EQ(RTSemRWDestroy(Args.hRW), ERR_SEM_BUSY);

    EXPECT_EQ(RTSemRWReleaseWrite(Args.hRW), SUCCESS);
    // One release took the depth from 2 to 1, so the lock is still owned and cannot be destroyed.
    // The next release reaches 0, and the one after that finds no owner.
    EXPECT_EQ(RTSemRWDestroy(Args.hRW), ERR_SEM_BUSY);
    EXPECT_EQ(RTSemRWReleaseWrite(Args.hRW), SUCCESS);
    EXPECT_EQ(RTSemRWReleaseWrite(Args.hRW), ERR_NOT_OWNER);
    EXPECT_FALSE(RTSemRWIsWriteOwner(Args.hRW));

    Args.cMillies = 0;
    // Shows that the lock is free for other threads too. The helper releases it again, which the
    // destroy below depends on.
    EXPECT_EQ(JoinThread(StartThread(RWTryOther, &Args)), SUCCESS);
    EXPECT_EQ(RTSemRWDestroy(Args.hRW), SUCCESS);
}

TEST(SemRW, WaitingWriterGetsTheLockOnRelease)
{
    RWArgs Args;
    ASSERT_EQ(RTSemRWCreate(&Args.hRW), SUCCESS);
    ASSERT_EQ(RTSemRWRequestWrite(Args.hRW, RT_INDEFINITE_WAIT), SUCCESS);
    // Without a time limit, the release below is what lets this request succeed.
    Args.cMillies = RT_INDEFINITE_WAIT;
    RTTHREAD hThread = StartThread(RWTryOther, &Args);
    // The writer sleeps on the write event (the innermost wait marks the state).
    ASSERT_TRUE(AllBlockedIn(&Args.cEntering, { hThread }, RTTHREADSTATE_EVENT));
    EXPECT_EQ(RTSemRWReleaseWrite(Args.hRW), SUCCESS);
    EXPECT_EQ(JoinThread(hThread), SUCCESS);
    EXPECT_EQ(RTSemRWDestroy(Args.hRW), SUCCESS);
}

TEST(SemRW, WritersExcludeEachOther)
{
    RWArgs Args;
    Args.cLoops = 2000;
    ASSERT_EQ(RTSemRWCreate(&Args.hRW), SUCCESS);
    std::vector<RTTHREAD> aThreads;
    for (int i = 0; i < 4; i++)
        aThreads.push_back(StartThread(RWWriter, &Args, "tstSemRWWriter"));
    for (RTTHREAD h : aThreads)
        EXPECT_EQ(JoinThread(h), SUCCESS);
    // Four threads with 2000 rounds each must give 8000; a lower total means that increments were
    // lost.
    EXPECT_EQ(Args.cCounter, 4 * Args.cLoops);
    EXPECT_EQ(Args.cMaxOverlap.load(), 1);
    EXPECT_EQ(RTSemRWDestroy(Args.hRW), SUCCESS);
}
