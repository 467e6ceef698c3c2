#include "threadstart-win.h"

#include <tlhelp32.h>

#include <cstdio>

namespace {

// IDs of the threads that have started and not yet ended; 0 marks a free
// slot (no thread has ID 0).
constexpr unsigned kcSlots = 4096;
DWORD g_aidStarted[kcSlots];
bool g_fOverflow;
SRWLOCK g_Lock = SRWLOCK_INIT;
// Set by every start-up notification; auto-reset, so a waiter that missed
// none rescans after each.
HANDLE g_hStartedEvent;
PFNTSTTHREADSTARTWAITHOOK g_pfnWaitHook;

void RecordStart(DWORD idThread)
{
    AcquireSRWLockExclusive(&g_Lock);
    unsigned i = 0;
    while (i < kcSlots && g_aidStarted[i])
        i++;
    if (i < kcSlots)
        g_aidStarted[i] = idThread;
    else
        g_fOverflow = true;
    ReleaseSRWLockExclusive(&g_Lock);
    if (g_hStartedEvent)
        SetEvent(g_hStartedEvent);
}

// Thread IDs are reused once a thread has ended.
void RecordEnd(DWORD idThread)
{
    AcquireSRWLockExclusive(&g_Lock);
    for (DWORD &id : g_aidStarted)
        if (id == idThread)
            id = 0;
    ReleaseSRWLockExclusive(&g_Lock);
}

void NTAPI ThreadStartTlsCallback(PVOID pvModule, DWORD dwReason, PVOID pvReserved)
{
    (void)pvModule;
    (void)pvReserved;
    // The thread that loads the process runs Windows code from then on too.
    if (dwReason == DLL_PROCESS_ATTACH)
        g_hStartedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (dwReason == DLL_PROCESS_ATTACH || dwReason == DLL_THREAD_ATTACH)
        RecordStart(GetCurrentThreadId());
    else if (dwReason == DLL_THREAD_DETACH)
        RecordEnd(GetCurrentThreadId());
}

// The loader runs the callbacks in the executable's TLS directory on every
// thread before its start routine; the toolchain's TLS support collects
// this section into that directory.
extern "C" __attribute__((used, section(".CRT$XLP"))) const PIMAGE_TLS_CALLBACK g_pfnTstThreadStartTlsCallback =
    ThreadStartTlsCallback;

// Lists the other threads of this process that have not started: the first
// one's ID (0 when there is none) and their number. False (Windows error
// set) when the threads cannot be listed.
bool FindUnstartedThreads(DWORD *pidFirst, int *pcUnstarted)
{
    *pidFirst = 0;
    *pcUnstarted = 0;
    HANDLE const hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return false;
    DWORD const idProcess = GetCurrentProcessId();
    DWORD const idSelf = GetCurrentThreadId();
    THREADENTRY32 Entry;
    Entry.dwSize = sizeof(Entry);
    for (BOOL fOk = Thread32First(hSnap, &Entry); fOk; fOk = Thread32Next(hSnap, &Entry))
        if (Entry.th32OwnerProcessID == idProcess && Entry.th32ThreadID != idSelf
            && !TstThreadHasStarted(Entry.th32ThreadID))
        {
            if (!*pidFirst)
                *pidFirst = Entry.th32ThreadID;
            ++*pcUnstarted;
        }
    DWORD const dwErr = GetLastError();
    CloseHandle(hSnap);
    SetLastError(dwErr);
    return dwErr == ERROR_NO_MORE_FILES;
}

bool HasOverflowed(void)
{
    AcquireSRWLockShared(&g_Lock);
    bool const fOverflow = g_fOverflow;
    ReleaseSRWLockShared(&g_Lock);
    return fOverflow;
}

} // namespace

bool TstThreadHasStarted(DWORD idThread)
{
    if (!idThread)
        return false;
    AcquireSRWLockShared(&g_Lock);
    bool fFound = false;
    for (DWORD id : g_aidStarted)
        if (id == idThread)
            fFound = true;
    ReleaseSRWLockShared(&g_Lock);
    return fFound;
}

int TstCountUnstartedThreads(void)
{
    DWORD idFirst = 0;
    int cUnstarted = 0;
    return FindUnstartedThreads(&idFirst, &cUnstarted) ? cUnstarted : -1;
}

void TstSetThreadStartWaitHook(PFNTSTTHREADSTARTWAITHOOK pfnHook)
{
    __atomic_store_n(&g_pfnWaitHook, pfnHook, __ATOMIC_RELEASE);
}

bool TstWaitForThreadStarts(void)
{
    if (!g_hStartedEvent)
    {
        fprintf(stderr, "thread start-up record: no event\n");
        return false;
    }
    for (;;)
    {
        DWORD idThread = 0;
        int cUnstarted = 0;
        if (!FindUnstartedThreads(&idThread, &cUnstarted))
        {
            fprintf(stderr, "thread start-up record: cannot list the threads (error %lu)\n",
                    (unsigned long)GetLastError());
            return false;
        }
        if (HasOverflowed())
        {
            fprintf(stderr, "thread start-up record: more than %u threads at once\n", kcSlots);
            return false;
        }
        if (!idThread)
            return true;
        // Wakes on the next start-up anywhere or on this thread's end.
        HANDLE const hThread = OpenThread(SYNCHRONIZE, FALSE, idThread);
        if (!hThread)
            continue; // it has ended meanwhile
        if (PFNTSTTHREADSTARTWAITHOOK const pfnHook = __atomic_load_n(&g_pfnWaitHook, __ATOMIC_ACQUIRE))
            pfnHook(idThread);
        HANDLE const ahWait[2] = { g_hStartedEvent, hThread };
        DWORD const dwWait = WaitForMultipleObjects(2, ahWait, FALSE, INFINITE);
        DWORD const dwErr = GetLastError();
        CloseHandle(hThread);
        if (dwWait == WAIT_FAILED)
        {
            fprintf(stderr, "thread start-up record: wait failed (error %lu)\n", (unsigned long)dwErr);
            return false;
        }
    }
}
