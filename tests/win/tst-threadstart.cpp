// The test programs' record of started threads, which their main waits on
// before the process ends: a thread counts as started only once it runs
// Windows code, and the wait ends on its start or on its end.
#include <gtest/gtest.h>

#include "main/threadstart-win.h"

#include <cstdlib>
#include <string>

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

// The exit of a test program with a thread that has not started: the thread
// is held suspended until the program's exit wait asks for it, and the exit
// handler (after main has returned) reports whether it had started by then.
constexpr int kExitStarted = 42;
constexpr int kExitNotStarted = 43;
HANDLE g_hLateThread;
DWORD g_idLateThread;

void ResumeLateThread(DWORD idThread)
{
    if (idThread == g_idLateThread)
        ResumeThread(g_hLateThread);
}

void ReportLateThread(void)
{
    bool const fStarted =
        TstThreadHasStarted(g_idLateThread) || WaitForSingleObject(g_hLateThread, 0) == WAIT_OBJECT_0;
    _exit(fStarted ? kExitStarted : kExitNotStarted);
}

} // namespace

// Run only as the child of TheProgramEndsOnlyOnceEveryThreadHasStarted.
TEST(ThreadStart, DISABLED_EndWithAThreadNotStarted)
{
    g_hLateThread = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, &g_idLateThread);
    ASSERT_NE(g_hLateThread, nullptr) << GetLastError();
    TstSetThreadStartWaitHook(ResumeLateThread);
    ASSERT_EQ(atexit(ReportLateThread), 0);
}

TEST(ThreadStart, TheProgramEndsOnlyOnceEveryThreadHasStarted)
{
    WCHAR wszExe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, wszExe, MAX_PATH), 0u);
    std::wstring cmd = L"\"" + std::wstring(wszExe)
                     + L"\" --gtest_also_run_disabled_tests --gtest_filter=ThreadStart.DISABLED_EndWithAThreadNotStarted";
    // The child's report would read like this program's own.
    SECURITY_ATTRIBUTES Sa = { sizeof(Sa), nullptr, TRUE };
    HANDLE const hNul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Sa,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hNul, INVALID_HANDLE_VALUE) << GetLastError();
    STARTUPINFOW Si = {};
    Si.cb = sizeof(Si);
    Si.dwFlags = STARTF_USESTDHANDLES;
    Si.hStdInput = Si.hStdOutput = Si.hStdError = hNul;
    PROCESS_INFORMATION Pi = {};
    BOOL const fStarted = CreateProcessW(wszExe, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Si, &Pi);
    DWORD const dwErr = GetLastError();
    CloseHandle(hNul);
    ASSERT_TRUE(fStarted) << dwErr;
    ASSERT_EQ(WaitForSingleObject(Pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD dwExit = 0;
    EXPECT_TRUE(GetExitCodeProcess(Pi.hProcess, &dwExit));
    EXPECT_EQ(dwExit, (DWORD)kExitStarted);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
}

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
