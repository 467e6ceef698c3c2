// Threads: named, typed threads with reference-counted handles, a per-thread
// user event for start/stop handshakes, waits for a thread's end, sleeping and
// yielding. Every thread the runtime knows (created here, or adopted such as
// the main thread) is registered by its native thread ID.
#pragma once

#include <pryx/types.h>

// Handle of a thread: a pointer to the runtime's thread record. It stays valid
// while the thread runs and, for a waitable thread, until RTThreadWait has
// succeeded on it; after that it must not be used.
typedef struct RTTHREADINT *RTTHREAD;
typedef RTTHREAD *PRTTHREAD;
inline constexpr RTTHREAD NIL_RTTHREAD = nullptr;

// The operating system's ID of a thread (the Windows thread ID).
typedef uintptr_t RTNATIVETHREAD;
inline constexpr RTNATIVETHREAD NIL_RTNATIVETHREAD = ~(RTNATIVETHREAD)0;

// Thread type: selects the thread's scheduling priority. RTTHREADTYPE_DEFAULT
// is the ordinary type (the main thread has it).
enum RTTHREADTYPE : uint32_t
{
    RTTHREADTYPE_UNSPECIFIED = 0,  // slightly below normal
    RTTHREADTYPE_INFREQUENT = 1,   // lowest priority: wakes up now and then
    RTTHREADTYPE_BACKGROUND = 2,   // long-running work below the others
    RTTHREADTYPE_WORKER = 3,
    RTTHREADTYPE_DEFAULT = 4,
    RTTHREADTYPE_GUI = 5,
    RTTHREADTYPE_MAIN_WORKER = 6,
    RTTHREADTYPE_IO_HELPER = 7,
    RTTHREADTYPE_DEBUGGER = 8,     // above normal
    RTTHREADTYPE_MSG_PUMP = 9,
    RTTHREADTYPE_IO = 10,          // highest
    RTTHREADTYPE_TIMER = 11,
    RTTHREADTYPE_END = 12
};

// Creation flags (values above 15 are refused).
inline constexpr uint32_t RTTHREADFLAGS_WAITABLE = 0x1; // someone will call RTThreadWait
inline constexpr uint32_t RTTHREADFLAGS_COM_MTA = 0x2;  // COM multi-threaded apartment for the thread
inline constexpr uint32_t RTTHREADFLAGS_COM_STA = 0x4;  // COM single-threaded apartment for the thread
inline constexpr uint32_t RTTHREADFLAGS_NO_SIGNALS = 0x8; // accepted, no effect on Windows
inline constexpr uint32_t RTTHREADFLAGS_MASK = 0xf;

// Longest thread name in characters (bytes); the record keeps a terminator more.
inline constexpr size_t RTTHREAD_NAME_LEN = 16;

// Thread function: gets its own handle and the user argument; its result is
// the exit status that RTThreadWait reports.
typedef int (*PFNRTTHREAD)(RTTHREAD hThreadSelf, void *pvUser);

// Creates a thread that runs pfnThread(handle, pvUser).
//  pThread    receives the handle when given (may be null); untouched on failure.
//  cbStack    stack size in bytes, 0 for the system default; ~0 is refused.
//  enmType    priority class of the thread, below RTTHREADTYPE_END.
//  fFlags     RTTHREADFLAGS_*.
//  pszName    1 to 15 characters, copied.
// Returns SUCCESS; ERR_INVALID_POINTER (pThread, pfnThread), ERR_INVALID_PARAMETER
// (name, type, stack size), ERR_INVALID_FLAGS, ERR_NO_TMP_MEMORY, or the
// converted system error when the thread cannot be started (after writing an
// assertion report without stopping).
int RTThreadCreate(PRTTHREAD pThread, PFNRTTHREAD pfnThread, void *pvUser, size_t cbStack, RTTHREADTYPE enmType,
                   uint32_t fFlags, const char *pszName);

// Waits up to cMillies (RT_INDEFINITE_WAIT: no limit) for a thread created
// with RTTHREADFLAGS_WAITABLE to end, and stores its exit status in
// *prcThread when given. A successful wait gives up the waiter's reference:
// the handle is invalid afterwards. A failed wait (ERR_TIMEOUT, ...) keeps it,
// so the caller may wait again. ERR_INVALID_HANDLE, ERR_THREAD_NOT_WAITABLE.
int RTThreadWait(RTTHREAD hThread, RTMSINTERVAL cMillies, int *prcThread);

// Signals the thread's user event (manual reset: it stays signalled, so every
// later RTThreadUserWait returns at once). ERR_INVALID_HANDLE.
int RTThreadUserSignal(RTTHREAD hThread);
// Waits up to cMillies (RT_INDEFINITE_WAIT: no limit) for the user event.
// ERR_INVALID_HANDLE, ERR_TIMEOUT.
int RTThreadUserWait(RTTHREAD hThread, RTMSINTERVAL cMillies);
// Resets the user event to unsignalled. ERR_INVALID_HANDLE.
int RTThreadUserReset(RTTHREAD hThread);

// Sleeps cMillies milliseconds. Always SUCCESS.
int RTThreadSleep(RTMSINTERVAL cMillies);
// Gives the processor to another thread; true when that apparently happened
// (measurable time passed).
bool RTThreadYield(void);

// The calling thread's handle, or NIL_RTTHREAD for a thread the runtime does
// not know (or before the thread layer is initialised). No reference is taken.
RTTHREAD RTThreadSelf(void);
// The calling thread's name, or null for a thread the runtime does not know.
const char *RTThreadSelfName(void);
// The calling thread's native ID. Works for every thread.
RTNATIVETHREAD RTThreadNativeSelf(void);

// Name of a thread (valid as long as the handle), or null for an invalid handle.
const char *RTThreadGetName(RTTHREAD hThread);
// Native thread ID of a registered thread, or NIL_RTNATIVETHREAD.
RTNATIVETHREAD RTThreadGetNative(RTTHREAD hThread);
