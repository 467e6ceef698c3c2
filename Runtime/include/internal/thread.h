// The thread record, the registry and the interface between the portable
// thread code and its native back end.
#pragma once

#include <pryx/semaphore.h>
#include <pryx/thread.h>

inline constexpr uint32_t RTTHREADINT_MAGIC = 0x18740529;
inline constexpr uint32_t RTTHREADINT_MAGIC_DEAD = 0x19360614;

enum RTTHREADSTATE : uint32_t
{
    RTTHREADSTATE_INVALID = 0,
    RTTHREADSTATE_INITIALIZING = 1,
    RTTHREADSTATE_TERMINATED = 2,
    RTTHREADSTATE_RUNNING = 3,
    RTTHREADSTATE_CRITSECT = 4,
    RTTHREADSTATE_EVENT = 5,
    RTTHREADSTATE_EVENT_MULTI = 6,
    RTTHREADSTATE_RW_READ = 9,
    RTTHREADSTATE_RW_WRITE = 10
};

// Internal flags.
inline constexpr uint32_t RTTHREADINT_FLAGS_ALIEN = 0x1;      // adopted, not created here
inline constexpr uint32_t RTTHREADINT_FLAGS_TERMINATED = 0x2; // the thread function has returned
inline constexpr uint32_t RTTHREADINT_FLAGS_IN_TREE = 0x4;    // linked into the registry
inline constexpr uint32_t RTTHREADINT_FLAGS_MAIN = 0x8;       // the main thread

struct RTTHREADINT
{
    // Registry node, keyed by the native thread ID.
    RTNATIVETHREAD Key;
    RTTHREADINT *pLeft;
    RTTHREADINT *pRight;
    uint8_t cHeight;

    uint32_t u32Magic;
    uint32_t cRefs;
    uint32_t enmState;        // RTTHREADSTATE
    uint32_t fReallySleeping; // 1 while blocked in an event or event-multi wait
    uintptr_t hThread;        // native handle, ~0 when none
    RTSEMEVENTMULTI EventUser;
    RTSEMEVENTMULTI EventTerminated;
    RTTHREADTYPE enmType;
    uint32_t fFlags;          // RTTHREADFLAGS_*
    uint32_t fIntFlags;       // RTTHREADINT_FLAGS_*
    int32_t rcThread;         // ERR_THREAD_RUNNING until the function returns
    PFNRTTHREAD pfnThread;
    void *pvUser;
    size_t cbStack;
    char szName[RTTHREAD_NAME_LEN];
};
typedef RTTHREADINT *PRTTHREADINT;

// Called once by the runtime initialisation: creates the registry lock, lets
// the back end set up (the self slot) and adopts the calling thread as "main".
// A second call gives INF_ALREADY_INITIALIZED.
int rtThreadInit(void);
// Whether rtThreadInit has completed.
bool rtThreadIsInitialized(void);

// Registers a running thread that the runtime did not create (alien).
int rtThreadAdopt(RTTHREADTYPE enmType, uint32_t fFlags, uint32_t fIntFlags, const char *pszName);
// The common body of every created thread, called by the native entry on the
// new thread. Returns the thread function's status. The record may be gone
// when it returns.
int rtThreadMain(PRTTHREADINT pThread, RTNATIVETHREAD NativeThread);
// Registers pThread under NativeThread (no-op once it has terminated).
void rtThreadInsert(PRTTHREADINT pThread, RTNATIVETHREAD NativeThread);

// A referenced record for a valid handle, or null. Pair with rtThreadRelease.
PRTTHREADINT rtThreadGet(RTTHREAD hThread);
// The referenced record registered under NativeThread, or null.
PRTTHREADINT rtThreadGetByNative(RTNATIVETHREAD NativeThread);
// Drops one reference; the last one destroys the record. Returns the new count.
uint32_t rtThreadRelease(PRTTHREADINT pThread);

// Registry statistics: registered threads in total and per type.
uint32_t rtThreadRegistryCount(void);
uint32_t rtThreadRegistryTypeCount(RTTHREADTYPE enmType);

// Marks a thread (the caller's own record, may be NIL) as blocked in a wait of
// the given kind, and back to running afterwards. fReallySleeping: the thread
// sleeps in an event wait.
void rtThreadBlocking(RTTHREAD hThread, RTTHREADSTATE enmState, bool fReallySleeping);
void rtThreadUnblocked(RTTHREAD hThread, RTTHREADSTATE enmCurState);
// The state of a thread (RTTHREADSTATE_INVALID for a bad handle).
RTTHREADSTATE rtThreadGetState(RTTHREAD hThread);

// Native back end (thread-win.cpp and its host counterpart).
int rtThreadNativeInit(void);
// Stores pThread in the calling thread's self slot (null clears it).
int rtThreadNativeSetSelf(PRTTHREADINT pThread);
PRTTHREADINT rtThreadNativeGetSelf(void);
// Names the calling thread for debuggers and tools.
void rtThreadNativeNameSelf(PRTTHREADINT pThread);
// Starts the native thread for pThread, whose function, argument and stack
// size are set. Stores the handle in pThread->hThread and the thread ID.
int rtThreadNativeCreate(PRTTHREADINT pThread, RTNATIVETHREAD *pNativeThread);
// Applies the priority of enmType to pThread (the calling thread when it is
// the caller's own record).
int rtThreadNativeSetPriority(PRTTHREADINT pThread, RTTHREADTYPE enmType);
// False when the thread is known to be gone without having reported its end
// (process shutdown killed it).
bool rtThreadNativeIsAliveKludge(PRTTHREADINT pThread);
// Releases the native resources of a record that is being destroyed.
void rtThreadNativeDestroy(PRTTHREADINT pThread);
