// The test programs' record of started threads, which their main waits on
// before the process ends: a thread counts as started only once it runs
// Windows code, and the wait ends on its start or on its end.
#include <gtest/gtest.h>

#include "main/threadstart-win.h"

namespace {

DWORD WINAPI ReturnAtOnce(LPVOID pvUser)
{
    (void)pvUser;
    return 0;
}

// A thread created suspended has not run its start-up yet: the state that
// the exit of a test program must not meet.
struct SuspendedThread
{
    HANDLE hThread = nullptr;
    DWORD idThread = 0;
    SuspendedThread() { hThread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, &idThread); }
    ~SuspendedThread()
    {
        if (hThread)
            CloseHandle(hThread);
    }
};

struct Waiter
{
    HANDLE hEntered;
    bool fOk;
};

DWORD WINAPI WaitForStarts(LPVOID pvUser)
{
    Waiter *pW = (Waiter *)pvUser;
    SetEvent(pW->hEntered);
    pW->fOk = TstWaitForThreadStarts();
    return 0;
}

} // namespace

TEST(ThreadStart, TheWaitEndsWhenTheThreadStarts)
{
    EXPECT_TRUE(TstThreadHasStarted(GetCurrentThreadId()));
    EXPECT_FALSE(TstThreadHasStarted(0));

    SuspendedThread T;
    ASSERT_NE(T.hThread, nullptr) << GetLastError();
    EXPECT_FALSE(TstThreadHasStarted(T.idThread));
    EXPECT_GE(TstCountUnstartedThreads(), 1);

    ASSERT_EQ(ResumeThread(T.hThread), 1u);
    ASSERT_TRUE(TstWaitForThreadStarts());
    EXPECT_EQ(TstCountUnstartedThreads(), 0);
    // Started, or already ended (and forgotten) by the time of the check.
    EXPECT_TRUE(TstThreadHasStarted(T.idThread) || WaitForSingleObject(T.hThread, 0) == WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(T.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(TstThreadHasStarted(T.idThread));
}

TEST(ThreadStart, TheWaitEndsWhenAnUnstartedThreadEnds)
{
    SuspendedThread T;
    ASSERT_NE(T.hThread, nullptr) << GetLastError();
    ASSERT_TRUE(TerminateThread(T.hThread, 3)) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(T.hThread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(TstWaitForThreadStarts());
    EXPECT_FALSE(TstThreadHasStarted(T.idThread));
    EXPECT_EQ(TstCountUnstartedThreads(), 0);
}

TEST(ThreadStart, AWaitingThreadIsWokenByAStart)
{
    // The wait runs on a thread of its own while the main thread holds
    // another thread suspended; only the resumption lets it finish.
    SuspendedThread T;
    ASSERT_NE(T.hThread, nullptr) << GetLastError();
    Waiter W = { CreateEventW(nullptr, TRUE, FALSE, nullptr), false };
    ASSERT_NE(W.hEntered, nullptr);
    HANDLE const hWaiter = CreateThread(nullptr, 0, WaitForStarts, &W, 0, nullptr);
    ASSERT_NE(hWaiter, nullptr);
    ASSERT_EQ(WaitForSingleObject(W.hEntered, INFINITE), WAIT_OBJECT_0);
    // Still suspended: the waiter cannot have finished.
    EXPECT_EQ(WaitForSingleObject(hWaiter, 0), (DWORD)WAIT_TIMEOUT);
    ASSERT_EQ(ResumeThread(T.hThread), 1u);
    EXPECT_EQ(WaitForSingleObject(hWaiter, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(W.fOk);
    CloseHandle(hWaiter);
    CloseHandle(W.hEntered);
}
