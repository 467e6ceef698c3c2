// Run-once: one initialiser run however many threads race, its status for
// every caller, the wake-up event's life cycle and the clean-up list.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/once.h>
#include <pryx/semaphore.h>
#include <pryx/thread.h>

#include "internal/term.h"
#include "tst-win.h"

#include <atomic>
#include <vector>

namespace {

using tstwin::WaitUntil;

// This runs while the program's globals are initialised, so the environment is registered before
// the tests start. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto *g_pEnv = ::testing::AddGlobalTestEnvironment(new tstwin::RuntimeEnv);

// State shared by the racers. RunRace creates the gate and the threads; RaceThread counts itself
// in cReady, blocks on hGate and then enters RTOnce with this struct as argument. The plain
// settings (rcInit, cMsInit, cExpectedWaiters) are read by the threads without a lock, so set them
// before RunRace. The fields the threads write are atomic.
struct OnceRace
{
    RTONCE Once = RTONCE_INITIALIZER;
    RTSEMEVENTMULTI hGate = NIL_RTSEMEVENTMULTI; // releases all racers at once
    int rcInit = 0;
    RTMSINTERVAL cMsInit = 0;                    // how long the initialiser runs
    std::atomic<int> cInitCalls{ 0 };
    std::atomic<int> cReady{ 0 };
    std::atomic<int> iStateSeenByInit{ 0 };
    // Used as a switch, not compared with a count: non-zero makes RaceInit hold until another
    // caller has published the event, so such a race needs at least two threads.
    int cExpectedWaiters = 0;
};

// Runs on whichever racer wins inside RTOnce, while the others may be arriving or already waiting.
int RaceInit(void *pvUser)
{
    OnceRace *pRace = (OnceRace *)pvUser;
    pRace->cInitCalls++;
    if (pRace->cExpectedWaiters)
        // Stay busy until a waiter has published the wake-up event.
        WaitUntil([pRace] { return __atomic_load_n(&pRace->Once.iState, __ATOMIC_ACQUIRE) == RTONCESTATE_BUSY_HAVE_SEM; });
    // The state has to be sampled here, because by the time the threads are joined it has moved on
    // to RTONCESTATE_DONE.
    pRace->iStateSeenByInit = __atomic_load_n(&pRace->Once.iState, __ATOMIC_ACQUIRE);
    if (pRace->cMsInit)
        RTThreadSleep(pRace->cMsInit);
    return pRace->rcInit;
}

// cReady is raised before the wait, so a full count means each racer is at the gate or just short
// of it. A late one still gets through, as the gate is not reset after the signal. The status of
// RTOnce becomes the thread's exit code, which RunRace checks.
int RaceThread(RTTHREAD, void *pvUser)
{
    OnceRace *pRace = (OnceRace *)pvUser;
    pRace->cReady++;
    RTSemEventMultiWait(pRace->hGate, RT_INDEFINITE_WAIT);
    return RTOnce(&pRace->Once, RaceInit, pRace);
}

// A fatal assertion returns from this helper alone, so the calling test still goes on to its own
// checks.
void RunRace(OnceRace &Race, int cThreads)
{
    ASSERT_EQ(RTSemEventMultiCreate(&Race.hGate), SUCCESS);
    std::vector<RTTHREAD> aThreads(cThreads, NIL_RTTHREAD);
    for (RTTHREAD &h : aThreads)
        ASSERT_EQ(RTThreadCreate(&h, RaceThread, &Race, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, "tstOnce"),
                  SUCCESS);
    ASSERT_TRUE(WaitUntil([&] { return Race.cReady.load() == cThreads; }));
    ASSERT_EQ(RTSemEventMultiSignal(Race.hGate), SUCCESS);
    for (RTTHREAD h : aThreads)
    {
        // Preset to a status that no race here uses, so a wait that leaves it unset shows up as a
        // mismatch.
        int rcThread = ERR_INTERNAL_ERROR;
        EXPECT_EQ(RTThreadWait(h, 30000, &rcThread), SUCCESS);
        EXPECT_EQ(rcThread, Race.rcInit);
    }
    // The gate may go only after the joins above, since a racer could still be inside the wait on
    // it.
    EXPECT_EQ(RTSemEventMultiDestroy(Race.hGate), SUCCESS);
}

} // namespace

// The cases cover a quick and a slow success, an informational status and a failure. The exact
// value must reach all eight threads, so the informational status may not be flattened to SUCCESS.
TEST(Once, RaceRunsTheInitialiserOnce)
{
    struct
    {
        int rcInit;
        RTMSINTERVAL cMsInit;
    } const s_aCases[] = {
        { SUCCESS, 0 },
        { SUCCESS, 50 },
        { INF_ALREADY_INITIALIZED, 20 },
        { ERR_NO_MEMORY, 20 },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.rcInit);
        // A finished record does not run its initialiser again, so the cases cannot share one.
        OnceRace Race;
        Race.rcInit = Case.rcInit;
        Race.cMsInit = Case.cMsInit;
        RunRace(Race, 8);
        EXPECT_EQ(Race.cInitCalls.load(), 1);
        EXPECT_EQ(Race.Once.iState, RTONCESTATE_DONE);
        EXPECT_EQ(Race.Once.hEventMulti, NIL_RTSEMEVENTMULTI);
        EXPECT_EQ(Race.Once.cEventRefs, 0);
        // Later callers get the stored status without another run, a
        // failing one included.
        EXPECT_EQ(RTOnce(&Race.Once, RaceInit, &Race), Case.rcInit);
        EXPECT_EQ(RTOnceSlow(&Race.Once, RaceInit, nullptr, &Race), Case.rcInit);
        EXPECT_EQ(Race.cInitCalls.load(), 1);
    }
}

TEST(Once, WaitersSleepOnAPublishedEvent)
{
    OnceRace Race;
    Race.rcInit = 5;
    Race.cExpectedWaiters = 1;
    // One of the four threads runs RaceInit, which holds until one of the other three has
    // published the event.
    RunRace(Race, 4);
    EXPECT_EQ(Race.cInitCalls.load(), 1);
    EXPECT_EQ(Race.iStateSeenByInit.load(), RTONCESTATE_BUSY_HAVE_SEM);
    // The last holder of the event released it.
    EXPECT_EQ(Race.Once.iState, RTONCESTATE_DONE);
    EXPECT_EQ(Race.Once.hEventMulti, NIL_RTSEMEVENTMULTI);
    EXPECT_EQ(Race.Once.cEventRefs, 0);
}

TEST(Once, CorruptStateIsRefused)
{
    std::atomic<int> cCalls{ 0 };
    // Without captures the lambda converts to a plain function pointer, so the counter has to
    // travel through pvUser.
    auto const pfnInit = [](void *pvUser) -> int {
        ++*(std::atomic<int> *)pvUser;
        return SUCCESS;
    };
    for (int32_t iState : { 0, -1, 17, 1000 })
    {
        SCOPED_TRACE(iState);
        RTONCE Once = RTONCE_INITIALIZER;
        Once.iState = iState;
        EXPECT_EQ(RTOnce(&Once, pfnInit, &cCalls), ERR_INTERNAL_ERROR);
    }
    // Inside the range but no state of the protocol.
    RTONCE Once = RTONCE_INITIALIZER;
    Once.iState = 8;
    EXPECT_EQ(RTOnce(&Once, pfnInit, &cCalls), ERR_INTERNAL_ERROR_3);
    EXPECT_EQ(cCalls.load(), 0);
}

namespace {

// fLazy starts as true so that a false value afterwards proves that CleanUp stored its argument.
struct CleanUpRec
{
    RTONCE Once = RTONCE_INITIALIZER;
    int cInits = 0;
    int cCleanUps = 0;
    bool fLazy = true;
};

int CleanUpInit(void *pvUser)
{
    ((CleanUpRec *)pvUser)->cInits++;
    return SUCCESS;
}

int CleanUpInitFails(void *pvUser)
{
    ((CleanUpRec *)pvUser)->cInits++;
    return ERR_NO_MEMORY;
}

void CleanUp(void *pvUser, bool fLazyCleanUpOk)
{
    CleanUpRec *pRec = (CleanUpRec *)pvUser;
    pRec->cCleanUps++;
    pRec->fLazy = fLazyCleanUpOk;
}

} // namespace

TEST(Once, CleanUpRunsFromTheTerminationCallbacks)
{
    // Static because the clean-up registered by RTOnce refers to the record until the termination
    // callbacks run, which must not depend on a stack frame.
    static CleanUpRec s_Ok;
    static CleanUpRec s_Failed;
    EXPECT_EQ(RTOnce(&s_Ok.Once, CleanUpInit, CleanUp, &s_Ok), SUCCESS);
    EXPECT_EQ(RTOnce(&s_Failed.Once, CleanUpInitFails, CleanUp, &s_Failed), ERR_NO_MEMORY);
    EXPECT_EQ(s_Ok.cInits, 1);
    EXPECT_EQ(s_Failed.cInits, 1);
    EXPECT_EQ(s_Ok.cCleanUps, 0);

    RTTermRunCallbacks(RTTERMREASON_UNLOAD, 0);
    // Only the successful initialisation is undone; its record starts over.
    EXPECT_EQ(s_Ok.cCleanUps, 1);
    EXPECT_FALSE(s_Ok.fLazy);
    EXPECT_EQ(s_Failed.cCleanUps, 0);
    EXPECT_EQ(s_Ok.Once.iState, RTONCESTATE_UNINITIALIZED);
    EXPECT_EQ(s_Failed.Once.iState, RTONCESTATE_DONE);
    // Started again without a clean-up function, so this second run leaves nothing to undo.
    EXPECT_EQ(RTOnce(&s_Ok.Once, CleanUpInit, &s_Ok), SUCCESS);
    EXPECT_EQ(s_Ok.cInits, 2);
}

TEST(Once, TerminationCallbacksRunNewestFirst)
{
    static std::vector<int> s_aOrder;
    s_aOrder.clear();
    // A callback has no captures, hence the static vector; pvUser carries a small integer as the
    // tag to record.
    auto const pfnCallback = [](RTTERMREASON enmReason, int32_t iStatus, void *pvUser) {
        EXPECT_EQ(enmReason, RTTERMREASON_EXIT);
        EXPECT_EQ(iStatus, 7);
        s_aOrder.push_back((int)(intptr_t)pvUser);
    };
    ASSERT_EQ(RTTermRegisterCallback(pfnCallback, (void *)1), SUCCESS);
    ASSERT_EQ(RTTermRegisterCallback(pfnCallback, (void *)2), SUCCESS);
    ASSERT_EQ(RTTermRegisterCallback(pfnCallback, (void *)3), SUCCESS);
    // The three entries differ only in pvUser, so removal has to match the function and its
    // argument together. Taking out 2 leaves 1 and 3, which run as 3, 1.
    EXPECT_EQ(RTTermDeregisterCallback(pfnCallback, (void *)2), SUCCESS);
    EXPECT_EQ(RTTermDeregisterCallback(pfnCallback, (void *)2), ERR_NOT_FOUND);
    EXPECT_EQ(RTTermRegisterCallback(nullptr, nullptr), ERR_INVALID_POINTER);
    RTTermRunCallbacks(RTTERMREASON_EXIT, 7);
    EXPECT_EQ(s_aOrder, (std::vector<int>{ 3, 1 }));
    // A second run adds nothing: entries are used up by the first, so the size stays at 2.
    RTTermRunCallbacks(RTTERMREASON_EXIT, 7);
    EXPECT_EQ(s_aOrder.size(), 2u);
}
