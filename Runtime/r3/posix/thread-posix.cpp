/*
 * Runs runtime threads as detached POSIX threads and finds the calling thread's record through one
 * thread-specific key. rtThreadNativeInit must create that key before a thread is started, because
 * rtThreadNativeMain stores its record there before it enters rtThreadMain. Sleeping and yielding
 * stand apart from the records and use only the system's clock and scheduler.
 */
#include <pryx/err.h>
#include <pryx/thread.h>

#include "internal/thread.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace {

constinit pthread_key_t g_SelfKey;
constinit bool g_fSelfKey = false;

void *rtThreadNativeMain(void *pvArg)
{
    PRTTHREADINT const pThread = (PRTTHREADINT)pvArg;
    pthread_setspecific(g_SelfKey, pThread);
    rtThreadNativeNameSelf(pThread);
    rtThreadMain(pThread, RTThreadNativeSelf());
    pthread_setspecific(g_SelfKey, nullptr);
    return nullptr;
}

} // namespace

int rtThreadNativeInit(void)
{
    if (pthread_key_create(&g_SelfKey, nullptr) != 0)
        return ERR_NO_TLS_FOR_SELF;
    // Set after the key exists; the release store pairs with the acquire load in
    // rtThreadNativeGetSelf, which returns null until then.
    __atomic_store_n(&g_fSelfKey, true, __ATOMIC_RELEASE);
    return SUCCESS;
}

int rtThreadNativeSetSelf(PRTTHREADINT pThread)
{
    return pthread_setspecific(g_SelfKey, pThread) == 0 ? SUCCESS : ERR_FAILED_TO_SET_SELF_TLS;
}

PRTTHREADINT rtThreadNativeGetSelf(void)
{
    if (!__atomic_load_n(&g_fSelfKey, __ATOMIC_ACQUIRE))
        return nullptr;
    return (PRTTHREADINT)pthread_getspecific(g_SelfKey);
}

void rtThreadNativeNameSelf(PRTTHREADINT pThread)
{
    // The kernel keeps at most 15 characters, like the record.
    pthread_setname_np(pthread_self(), pThread->szName);
}

int rtThreadNativeCreate(PRTTHREADINT pThread, RTNATIVETHREAD *pNativeThread)
{
    size_t cbStack = pThread->cbStack;
    if (cbStack == ~(size_t)0)
        return ERR_INVALID_PARAMETER;

    pthread_attr_t Attr;
    if (pthread_attr_init(&Attr) != 0)
        return ERR_NO_MEMORY;
    pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
    // Zero keeps the default stack size. A smaller request is raised to PTHREAD_STACK_MIN, as
    // pthread_attr_setstacksize would refuse it.
    if (cbStack)
        pthread_attr_setstacksize(&Attr, cbStack < (size_t)PTHREAD_STACK_MIN ? (size_t)PTHREAD_STACK_MIN : cbStack);
    pthread_t Thread;
    int const iErr = pthread_create(&Thread, &Attr, rtThreadNativeMain, pThread);
    pthread_attr_destroy(&Attr);
    if (iErr != 0)
        return iErr == EAGAIN ? ERR_NO_MEMORY : ERR_INVALID_PARAMETER;
    __atomic_store_n(&pThread->hThread, (uintptr_t)Thread, __ATOMIC_RELEASE);
    *pNativeThread = (RTNATIVETHREAD)Thread;
    return SUCCESS;
}

int rtThreadNativeSetPriority(PRTTHREADINT pThread, RTTHREADTYPE enmType)
{
    // Raising priorities needs privileges here; every type runs at the default.
    (void)pThread;
    // The unsigned cast turns negative values away too.
    return (uint32_t)enmType < RTTHREADTYPE_END ? SUCCESS : ERR_INVALID_PARAMETER;
}

bool rtThreadNativeIsAliveKludge(PRTTHREADINT pThread)
{
    (void)pThread;
    return true;
}

void rtThreadNativeDestroy(PRTTHREADINT pThread)
{
    if (rtThreadNativeGetSelf() == pThread)
        pthread_setspecific(g_SelfKey, nullptr);
    pThread->hThread = ~(uintptr_t)0;
}

RTNATIVETHREAD RTThreadNativeSelf(void)
{
    return (RTNATIVETHREAD)pthread_self();
}

int RTThreadSleep(RTMSINTERVAL cMillies)
{
    struct timespec Ts;
    Ts.tv_sec = cMillies / 1000;
    // 1500 ms becomes 1 s and 500000000 ns, which keeps tv_nsec below one second.
    Ts.tv_nsec = (long)(cMillies % 1000) * 1000000;
    // nanosleep stores the remaining time in Ts, so after a signal the loop sleeps only for the
    // rest.
    while (nanosleep(&Ts, &Ts) != 0 && errno == EINTR)
    {
    }
    return SUCCESS;
}

bool RTThreadYield(void)
{
    struct timespec Before, After;
    clock_gettime(CLOCK_MONOTONIC, &Before);
    sched_yield();
    clock_gettime(CLOCK_MONOTONIC, &After);
    int64_t const cNs = (int64_t)(After.tv_sec - Before.tv_sec) * 1000000000 + (After.tv_nsec - Before.tv_nsec);
    // sched_yield does not tell whether another thread ran, so the time it took decides the
    // result.
    return cNs > 500;
}
