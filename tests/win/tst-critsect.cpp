// Critical sections: nesting, try-enter, contention between threads, delete
// under waiters.
#include <gtest/gtest.h>

#include <pryx/critsect.h>
#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/thread.h>

#include "internal/thread.h"
#include "tst-win.h"

#include <atomic>
#include <vector>

namespace {

using tstwin::WaitUntil;

// The initializer runs before main, so the environment is registered by the time RUN_ALL_TESTS
// starts. GoogleTest owns the object and deletes it; the pointer exists only to have something to
// initialize.
const auto *g_pEnv = ::testing::AddGlobalTestEnvironment(new tstwin::RuntimeEnv);

// Threads are created waitable because JoinThread collects their result. EXPECT is used since
// GoogleTest's ASSERT macros cannot return from a function with a result.
RTTHREAD StartThread(PFNRTTHREAD pfn, void *pvUser)
{
    RTTHREAD hThread = NIL_RTTHREAD;
    EXPECT_EQ(RTThreadCreate(&hThread, pfn, pvUser, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE, "tstCritSect"),
              SUCCESS);
    return hThread;
}

int JoinThread(RTTHREAD hThread)
{
    // Starts as an error, so a wait that fails without storing a status is not taken for a thread
    // that succeeded. The limit on the wait turns a hang into a failed check.
    int rcThread = ERR_INTERNAL_ERROR;
    EXPECT_EQ(RTThreadWait(hThread, 30000, &rcThread), SUCCESS);
    return rcThread;
}

// Leaves again only after a successful enter, so the section ends up as it was found and the
// thread's result tells whether it was available.
int TryEnterOther(RTTHREAD, void *pvUser)
{
    PRTCRITSECT pCritSect = (PRTCRITSECT)pvUser;
    int const rc = RTCritSectTryEnter(pCritSect);
    if (rc == SUCCESS)
        RTCritSectLeave(pCritSect);
    return rc;
}

int LeaveOther(RTTHREAD, void *pvUser)
{
    return RTCritSectLeave((PRTCRITSECT)pvUser);
}

// Unlike TryEnterOther this blocks while another thread owns the section, which makes it the
// waiter in the wake-up and delete tests.
int EnterOther(RTTHREAD, void *pvUser)
{
    PRTCRITSECT pCritSect = (PRTCRITSECT)pvUser;
    int const rc = RTCritSectEnter(pCritSect);
    if (rc == SUCCESS)
        RTCritSectLeave(pCritSect);
    return rc;
}

} // namespace

TEST(CritSect, NestingNeedsAsManyLeaves)
{
    RTCRITSECT CritSect = RTCRITSECT_INITIALIZER;
    EXPECT_FALSE(RTCritSectIsInitialized(&CritSect));
    ASSERT_EQ(RTCritSectInit(&CritSect), SUCCESS);
    EXPECT_TRUE(RTCritSectIsInitialized(&CritSect));
    EXPECT_FALSE(RTCritSectIsOwner(&CritSect));

    ASSERT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    ASSERT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    ASSERT_EQ(RTCritSectTryEnter(&CritSect), SUCCESS);
    EXPECT_TRUE(RTCritSectIsOwner(&CritSect));
    // cNestings counts the owner's entries from 0, while cLockers starts at -1 for a free section.
    // Three entries therefore give 3 and 2.
    EXPECT_EQ(CritSect.cNestings, 3);
    EXPECT_EQ(CritSect.cLockers, 2);

    // Neither the refused try nor the refused leave from another thread may change the counts:
    // exactly three leaves by the owner must still free the section.
    EXPECT_EQ(JoinThread(StartThread(TryEnterOther, &CritSect)), ERR_SEM_BUSY);
    EXPECT_EQ(JoinThread(StartThread(LeaveOther, &CritSect)), ERR_NOT_OWNER);
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    // Two of three entries have been undone, so the section must still be closed to others.
    EXPECT_EQ(JoinThread(StartThread(TryEnterOther, &CritSect)), ERR_SEM_BUSY);
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    EXPECT_FALSE(RTCritSectIsOwner(&CritSect));
    EXPECT_EQ(CritSect.cLockers, -1);
    EXPECT_EQ(CritSect.NativeThreadOwner, NIL_RTNATIVETHREAD);

    EXPECT_EQ(JoinThread(StartThread(TryEnterOther, &CritSect)), SUCCESS);
    // The other thread has entered and left, so nobody owns the section, and a leave by this
    // thread must be refused rather than push the counts below their free state.
    EXPECT_EQ(RTCritSectLeave(&CritSect), ERR_NOT_OWNER);
    EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
}

TEST(CritSect, NoNestingRefusesTheOwner)
{
    RTCRITSECT CritSect;
    ASSERT_EQ(RTCritSectInitEx(&CritSect, RTCRITSECT_F_NO_NESTING, NIL_RTLOCKVALCLASS, RTLOCKVAL_SUB_CLASS_NONE,
                               "tstNoNesting"),
              SUCCESS);
    ASSERT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    EXPECT_EQ(RTCritSectEnter(&CritSect), ERR_SEM_NESTED);
    EXPECT_EQ(RTCritSectTryEnter(&CritSect), ERR_SEM_NESTED);
    // The refused attempts left no trace: one leave frees it.
    EXPECT_EQ(CritSect.cLockers, 0);
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    EXPECT_EQ(CritSect.cLockers, -1);
    EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
}

TEST(CritSect, InitFlags)
{
    // Values up to 0x1f are accepted and higher bits are refused. Of the accepted ones only the
    // low four bits are stored: 0x10 becomes 0 and 0x1f becomes 0xf.
    struct
    {
        uint32_t fFlags;
        int rc;
    } const s_aCases[] = {
        { 0, SUCCESS },
        { RTCRITSECT_F_NO_NESTING | RTCRITSECT_F_NO_LOCK_VAL | RTCRITSECT_F_BOOTSTRAP_HACK, SUCCESS },
        { 0x10, SUCCESS },
        { 0x1f, SUCCESS },
        { 0x20, ERR_INVALID_PARAMETER },
        { 0x80000000, ERR_INVALID_PARAMETER },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.fFlags);
        // Gives the structure a defined uninitialized state, so that RTCritSectIsInitialized has
        // something meaningful to read after a refused set-up.
        RTCRITSECT CritSect = RTCRITSECT_INITIALIZER;
        EXPECT_EQ(RTCritSectInitEx(&CritSect, Case.fFlags, NIL_RTLOCKVALCLASS, RTLOCKVAL_SUB_CLASS_NONE, "tst"),
                  Case.rc);
        if (Case.rc == SUCCESS)
        {
            EXPECT_EQ(CritSect.fFlags, Case.fFlags & 0xf);
            EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
        }
        else
            EXPECT_FALSE(RTCritSectIsInitialized(&CritSect));
    }
}

TEST(CritSect, NopNeverLocks)
{
    RTCRITSECT CritSect;
    ASSERT_EQ(RTCritSectInitEx(&CritSect, RTCRITSECT_F_NOP, NIL_RTLOCKVALCLASS, RTLOCKVAL_SUB_CLASS_NONE, "tstNop"),
              SUCCESS);
    ASSERT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    // This thread has entered and not left, so with a real lock EnterOther would block and the
    // join would run into its limit.
    EXPECT_EQ(JoinThread(StartThread(EnterOther, &CritSect)), SUCCESS);
    EXPECT_EQ(JoinThread(StartThread(TryEnterOther, &CritSect)), SUCCESS);
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    // The second leave has no matching enter and still succeeds, because a section set up this way
    // counts nothing; cLockers stays at -1.
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    EXPECT_EQ(CritSect.cLockers, -1);
    EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
}

namespace {

// Shared by all counter threads, so it must live until the last one is joined. cOverlaps is atomic
// because it is changed exactly when the lock has failed to keep threads apart.
struct CounterArgs
{
    RTCRITSECT CritSect;
    int cLoops = 0;
    long cCounter = 0; // guarded by CritSect
    int cInside = 0;   // guarded by CritSect; must never exceed 1
    std::atomic<int> cOverlaps{ 0 };
};

int CounterThread(RTTHREAD, void *pvUser)
{
    CounterArgs *pArgs = (CounterArgs *)pvUser;
    for (int i = 0; i < pArgs->cLoops; i++)
    {
        int rc = RTCritSectEnter(&pArgs->CritSect);
        if (rc != SUCCESS)
            return rc;
        if (++pArgs->cInside != 1)
            pArgs->cOverlaps++;
        // The increment is split into a read and a later write. If two threads were inside
        // together, one would overwrite the other's update and the final total would come out too
        // low.
        long const cOld = pArgs->cCounter;
        // Now and then hand the processor away inside, so that others queue up.
        if ((i & 31) == 0)
            RTThreadYield();
        pArgs->cCounter = cOld + 1;
        pArgs->cInside--;
        rc = RTCritSectLeave(&pArgs->CritSect);
        if (rc != SUCCESS)
            return rc;
    }
    return SUCCESS;
}

} // namespace

TEST(CritSect, ContentionKeepsTheCounterExact)
{
    CounterArgs Args;
    Args.cLoops = 5000;
    ASSERT_EQ(RTCritSectInit(&Args.CritSect), SUCCESS);
    std::vector<RTTHREAD> aThreads;
    for (int i = 0; i < 6; i++)
        aThreads.push_back(StartThread(CounterThread, &Args));
    for (RTTHREAD h : aThreads)
        EXPECT_EQ(JoinThread(h), SUCCESS);
    // Six threads of 5000 loops must give exactly 30000. The plain fields can be read without the
    // lock here because the threads have been joined.
    EXPECT_EQ(Args.cCounter, 6L * Args.cLoops);
    EXPECT_EQ(Args.cOverlaps.load(), 0);
    EXPECT_EQ(Args.CritSect.cLockers, -1);
    EXPECT_EQ(RTCritSectDelete(&Args.CritSect), SUCCESS);
}

TEST(CritSect, WaiterWakesWhenTheOwnerLeaves)
{
    RTCRITSECT CritSect;
    ASSERT_EQ(RTCritSectInit(&CritSect), SUCCESS);
    ASSERT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    RTTHREAD hThread = StartThread(EnterOther, &CritSect);
    // cLockers is 0 with the owner alone and becomes 1 once the other thread is queued. Leaving
    // before that could let it enter without ever contending. The load is atomic because the other
    // thread changes the field meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return __atomic_load_n(&CritSect.cLockers, __ATOMIC_ACQUIRE) == 1; }));
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    EXPECT_EQ(JoinThread(hThread), SUCCESS);
    EXPECT_EQ(CritSect.cLockers, -1);
    EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
}

TEST(CritSect, DeleteWakesWaitersWithDestroyed)
{
    RTCRITSECT CritSect;
    ASSERT_EQ(RTCritSectInit(&CritSect), SUCCESS);
    ASSERT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    std::vector<RTTHREAD> aThreads;
    for (int i = 0; i < 3; i++)
        aThreads.push_back(StartThread(EnterOther, &CritSect));
    // The owner accounts for 0 and the three waiters raise the count to 3.
    ASSERT_TRUE(WaitUntil([&] { return __atomic_load_n(&CritSect.cLockers, __ATOMIC_ACQUIRE) == 3; }));
    // Being counted does not yet mean being blocked, so each thread must also report that it
    // sleeps. Otherwise the delete could run before some of them wait, and their wake-up would go
    // untested.
    for (RTTHREAD h : aThreads)
        ASSERT_TRUE(WaitUntil([h] { return h->fReallySleeping != 0; }));

    EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
    // EnterOther passes the enter's status on without leaving, so each join shows how that waiter
    // was woken. Joining first also ensures that no waiter still uses the structure when its
    // fields are checked.
    for (RTTHREAD h : aThreads)
        EXPECT_EQ(JoinThread(h), ERR_SEM_DESTROYED);
    EXPECT_EQ(CritSect.u32Magic, RTCRITSECT_MAGIC_DEAD);
    EXPECT_EQ(CritSect.cLockers, -1);
    EXPECT_EQ(CritSect.EventSem, NIL_RTSEMEVENT);

    // A deleted section refuses everything, and can be set up again.
    EXPECT_EQ(RTCritSectEnter(&CritSect), ERR_SEM_DESTROYED);
    EXPECT_EQ(RTCritSectTryEnter(&CritSect), ERR_SEM_DESTROYED);
    EXPECT_EQ(RTCritSectLeave(&CritSect), ERR_SEM_DESTROYED);
    // A second delete reports an invalid parameter, unlike enter and leave, which report the
    // section as destroyed.
    EXPECT_EQ(RTCritSectDelete(&CritSect), ERR_INVALID_PARAMETER);
    ASSERT_EQ(RTCritSectInit(&CritSect), SUCCESS);
    EXPECT_EQ(RTCritSectEnter(&CritSect), SUCCESS);
    EXPECT_EQ(RTCritSectLeave(&CritSect), SUCCESS);
    EXPECT_EQ(RTCritSectDelete(&CritSect), SUCCESS);
}
