/*
 * Keeps the state of a read/write lock in plain counters guarded by a short inner critical
 * section, with one event for writers and one for readers. A writer that cannot get in adds itself
 * to cWritesWaiting, sleeps on WriteEvent outside the inner section, then enters it again and
 * repeats the test. The last write release wakes a waiting writer if there is one, and otherwise
 * opens ReadEvent. Destroying is refused while any reader, writer or waiter is counted.
 */
#include <pryx/critsect.h>
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/semaphore.h>

#include "internal/thread.h"

namespace {

constexpr uint32_t kMagic = 0x19640707;
constexpr uint32_t kMagicDead = 0xe69bf8f8;
constexpr uint32_t kCheck = 0xa5a55a5a;

} // namespace

struct RTSEMRWINTERNAL
{
    uint32_t u32Magic;
    uint32_t u32Check;
    RTCRITSECT CritSect;         // guards everything below; held only briefly, never across a wait
    uint32_t cReads;
    uint32_t cWrites;            // write nesting of the writer
    uint32_t cWriterReads;       // reads taken by the writer
    // Counted from the failed first attempt until the writer gets the lock or gives up.
    uint32_t cWritesWaiting;
    RTNATIVETHREAD hWriter;
    // True while ReadEvent may be signalled, telling the next writer to reset it.
    bool fNeedResetReadEvent;
    RTSEMEVENTMULTI ReadEvent;   // signalled while reading is allowed
    RTSEMEVENT WriteEvent;       // wakes one waiting writer
};

namespace {

inline bool rtSemRWIsValid(RTSEMRWINTERNAL const *pThis)
{
    return RT_VALID_PTR(pThis) && __atomic_load_n(&pThis->u32Magic, __ATOMIC_ACQUIRE) == kMagic;
}

// Under the inner section: whether hSelf may take the write lock now.
inline bool rtSemRWCanWrite(RTSEMRWINTERNAL const *pThis, RTNATIVETHREAD hSelf, bool fYieldToWaiters)
{
    if (pThis->cReads)
        return false;
    // Tested before the waiting count: an owner asking again must not queue behind writers that
    // are themselves waiting for it to release.
    if (pThis->hWriter == hSelf)
        return true;
    // With the lock free and one writer waiting, a new request that yields is refused, while one
    // passing false gets in.
    return pThis->hWriter == NIL_RTNATIVETHREAD && !(fYieldToWaiters && pThis->cWritesWaiting);
}

// Under the inner section.
void rtSemRWTakeWrite(RTSEMRWINTERNAL *pThis, RTNATIVETHREAD hSelf)
{
    // Closes reading on the first write only; a nested write finds the flag already false.
    if (pThis->fNeedResetReadEvent)
    {
        pThis->fNeedResetReadEvent = false;
        RTSemEventMultiReset(pThis->ReadEvent);
    }
    pThis->cWrites++;
    pThis->hWriter = hSelf;
}

} // namespace

int RTSemRWCreate(PRTSEMRW phRWSem, uint32_t fFlags)
{
    if (!RT_VALID_PTR(phRWSem))
        return ERR_INVALID_POINTER;
    *phRWSem = NIL_RTSEMRW;
    if (fFlags & ~RTSEMRW_FLAGS_NO_LOCK_VAL)
        return ERR_INVALID_PARAMETER;

    // The counters are not set below, so this relies on the memory coming back zeroed.
    RTSEMRWINTERNAL *pThis = (RTSEMRWINTERNAL *)RTMemAllocZTag(sizeof(*pThis), "Runtime/generic/semrw-generic");
    if (!pThis)
        return ERR_NO_MEMORY;
    int rc = RTSemEventCreate(&pThis->WriteEvent);
    if (RT_SUCCESS(rc))
    {
        rc = RTSemEventMultiCreate(&pThis->ReadEvent);
        if (RT_SUCCESS(rc))
        {
            rc = RTCritSectInitEx(&pThis->CritSect, RTCRITSECT_F_NO_LOCK_VAL, NIL_RTLOCKVALCLASS,
                                  RTLOCKVAL_SUB_CLASS_NONE, "RTSemRW");
            if (RT_SUCCESS(rc))
            {
                // A new lock has no writer, so reading starts allowed; fNeedResetReadEvent is set
                // to match. A failure at any step undoes the earlier ones in reverse order.
                rc = RTSemEventMultiSignal(pThis->ReadEvent);
                if (RT_SUCCESS(rc))
                {
                    pThis->u32Check = kCheck;
                    pThis->hWriter = NIL_RTNATIVETHREAD;
                    pThis->fNeedResetReadEvent = true;
                    __atomic_store_n(&pThis->u32Magic, kMagic, __ATOMIC_RELEASE);
                    *phRWSem = pThis;
                    return SUCCESS;
                }
                RTCritSectDelete(&pThis->CritSect);
            }
            RTSemEventMultiDestroy(pThis->ReadEvent);
        }
        RTSemEventDestroy(pThis->WriteEvent);
    }
    RTMemFree(pThis);
    return rc;
}

int RTSemRWDestroy(RTSEMRW hRWSem)
{
    RTSEMRWINTERNAL *pThis = hRWSem;
    if (pThis == NIL_RTSEMRW)
        return SUCCESS;
    if (!rtSemRWIsValid(pThis))
        return ERR_INVALID_HANDLE;

    // Tries rather than waits: a thread inside the inner section means the lock is in use.
    if (RT_FAILURE(RTCritSectTryEnter(&pThis->CritSect)))
        return ERR_SEM_BUSY;
    if (pThis->cReads || pThis->cWrites || pThis->cWritesWaiting)
    {
        RTCritSectLeave(&pThis->CritSect);
        return ERR_SEM_BUSY;
    }
    // Set while the inner section is held, so the counts just found to be zero cannot change
    // before the handle turns invalid.
    __atomic_store_n(&pThis->u32Magic, kMagicDead, __ATOMIC_RELEASE);
    RTCritSectLeave(&pThis->CritSect);

    RTSemEventDestroy(pThis->WriteEvent);
    pThis->WriteEvent = NIL_RTSEMEVENT;
    RTSemEventMultiDestroy(pThis->ReadEvent);
    pThis->ReadEvent = NIL_RTSEMEVENTMULTI;
    RTCritSectDelete(&pThis->CritSect);
    RTMemFree(pThis);
    return SUCCESS;
}

int RTSemRWRequestWrite(RTSEMRW hRWSem, RTMSINTERVAL cMillies)
{
    RTSEMRWINTERNAL *pThis = hRWSem;
    if (!rtSemRWIsValid(pThis))
        return ERR_INVALID_HANDLE;

    RTNATIVETHREAD const hSelf = RTThreadNativeSelf();
    int rc = RTCritSectEnter(&pThis->CritSect);
    if (RT_FAILURE(rc))
        return rc;
    // A request that is willing to wait queues behind writers already waiting.
    if (rtSemRWCanWrite(pThis, hSelf, cMillies != 0))
    {
        rtSemRWTakeWrite(pThis, hSelf);
        RTCritSectLeave(&pThis->CritSect);
        return SUCCESS;
    }
    if (!cMillies)
    {
        RTCritSectLeave(&pThis->CritSect);
        return ERR_TIMEOUT;
    }
    // Raised in the same hold of the inner section as the failed test. Were there a gap, a release
    // could see no waiter, signal only ReadEvent and leave this writer asleep.
    pThis->cWritesWaiting++;
    RTCritSectLeave(&pThis->CritSect);

    RTTHREAD const hThreadSelf = RTThreadSelf();
    for (;;)
    {
        rtThreadBlocking(hThreadSelf, RTTHREADSTATE_RW_WRITE, false);
        rc = RTSemEventWait(pThis->WriteEvent, cMillies);
        rtThreadUnblocked(hThreadSelf, RTTHREADSTATE_RW_WRITE);
        // A timeout also goes on to the test below, so a lock that came free at the last moment is
        // still taken and SUCCESS returned.
        if (rc != SUCCESS && rc != ERR_TIMEOUT)
            break;
        if (!rtSemRWIsValid(pThis))
            return ERR_SEM_DESTROYED;

        int const rc2 = RTCritSectEnter(&pThis->CritSect);
        if (RT_FAILURE(rc2))
            return rc2;
        // Woken writers compete among themselves: the waiting count includes us.
        if (rtSemRWCanWrite(pThis, hSelf, false))
        {
            pThis->cWritesWaiting--;
            rtSemRWTakeWrite(pThis, hSelf);
            RTCritSectLeave(&pThis->CritSect);
            return SUCCESS;
        }
        RTCritSectLeave(&pThis->CritSect);
        if (rc == ERR_TIMEOUT)
            break;
    }

    if (rtSemRWIsValid(pThis) && RT_SUCCESS(RTCritSectEnter(&pThis->CritSect)))
    {
        // A count left behind would make later releases signal WriteEvent for nobody instead of
        // opening ReadEvent, and would keep RTSemRWDestroy returning ERR_SEM_BUSY.
        pThis->cWritesWaiting--;
        RTCritSectLeave(&pThis->CritSect);
    }
    return rc;
}

int RTSemRWReleaseWrite(RTSEMRW hRWSem)
{
    RTSEMRWINTERNAL *pThis = hRWSem;
    if (!rtSemRWIsValid(pThis))
        return ERR_INVALID_HANDLE;

    RTNATIVETHREAD const hSelf = RTThreadNativeSelf();
    int rc = RTCritSectEnter(&pThis->CritSect);
    if (RT_FAILURE(rc))
        return rc;
    if (pThis->hWriter != hSelf)
    {
        RTCritSectLeave(&pThis->CritSect);
        return ERR_NOT_OWNER;
    }
    if (pThis->cWrites == 1)
    {
        // The writer must give back its own reads before its last write; inner write releases are
        // not held to this.
        if (pThis->cWriterReads)
        {
            RTCritSectLeave(&pThis->CritSect);
            return ERR_WRONG_ORDER;
        }
        pThis->hWriter = NIL_RTNATIVETHREAD;
    }
    // Only the last release lets others in.
    rc = SUCCESS;
    // With cWrites at 2, the first release leaves 1 and keeps hWriter; the second clears hWriter
    // above, reaches 0 and signals.
    if (--pThis->cWrites == 0)
    {
        // A waiting writer goes before readers: ReadEvent stays reset until a last release finds
        // no writer waiting.
        if (pThis->cWritesWaiting)
            rc = RTSemEventSignal(pThis->WriteEvent);
        else
        {
            rc = RTSemEventMultiSignal(pThis->ReadEvent);
            pThis->fNeedResetReadEvent = true;
        }
    }
    RTCritSectLeave(&pThis->CritSect);
    return rc;
}

bool RTSemRWIsWriteOwner(RTSEMRW hRWSem)
{
    RTSEMRWINTERNAL *pThis = hRWSem;
    if (!rtSemRWIsValid(pThis))
        return false;
    // Needs no inner section: only the calling thread stores or clears its own id in hWriter, so
    // other threads cannot change the answer.
    return __atomic_load_n(&pThis->hWriter, __ATOMIC_RELAXED) == RTThreadNativeSelf();
}
