/*
 * Implements a recursive lock on an atomic count, cLockers, and one event. The count is -1 when
 * free and 0 when held once; each nested enter or queued thread adds one. Entering adds to the
 * count first and sleeps on the event only if another thread owns the section; leaving subtracts
 * and signals if anyone remains counted. The magic gates every operation, so init must succeed
 * before use and delete ends it.
 */
#include <pryx/assert.h>
#include <pryx/critsect.h>
#include <pryx/err.h>

#include "internal/thread.h"

namespace {

constexpr uint32_t kValidFlags = RTCRITSECT_F_NO_NESTING | RTCRITSECT_F_NO_LOCK_VAL | RTCRITSECT_F_BOOTSTRAP_HACK
                               | RTCRITSECT_F_NOP;
// Accepted on input without meaning here.
constexpr uint32_t kIgnoredFlags = 0x10;

inline uint32_t rtCritSectMagic(PRTCRITSECT pCritSect)
{
    return __atomic_load_n(&pCritSect->u32Magic, __ATOMIC_ACQUIRE);
}

inline RTNATIVETHREAD rtCritSectOwner(PRTCRITSECT pCritSect)
{
    return __atomic_load_n(&pCritSect->NativeThreadOwner, __ATOMIC_RELAXED);
}

// The caller must already have won the section through cLockers. cNestings is a plain write
// because only the owner changes it while the section is in use.
inline void rtCritSectTake(PRTCRITSECT pCritSect, RTNATIVETHREAD hSelf)
{
    pCritSect->cNestings = 1;
    __atomic_store_n(&pCritSect->NativeThreadOwner, hSelf, __ATOMIC_RELAXED);
}

} // namespace

int RTCritSectInit(PRTCRITSECT pCritSect)
{
    return RTCritSectInitEx(pCritSect, 0, NIL_RTLOCKVALCLASS, RTLOCKVAL_SUB_CLASS_NONE, "RTCritSect");
}

int RTCritSectInitEx(PRTCRITSECT pCritSect, uint32_t fFlags, RTLOCKVALCLASS hClass, uint32_t uSubClass,
                     const char *pszName)
{
    (void)hClass;
    (void)uSubClass;
    (void)pszName;
    // Bits outside both masks are refused; those in kIgnoredFlags alone pass here and are dropped
    // by the next step, so they never reach fFlags.
    if (fFlags & ~(kValidFlags | kIgnoredFlags))
        return ERR_INVALID_PARAMETER;
    fFlags &= kValidFlags;

    pCritSect->u32Magic = 0;
    pCritSect->cLockers = -1;
    pCritSect->NativeThreadOwner = NIL_RTNATIVETHREAD;
    pCritSect->cNestings = 0;
    pCritSect->fFlags = fFlags;
    pCritSect->pValidatorRec = nullptr;
    pCritSect->EventSem = NIL_RTSEMEVENT;
    // The bootstrap bit is passed on unchanged, so it must have the same value in both flag sets
    // or the event's create would refuse it.
    int const rc = RTSemEventCreate(&pCritSect->EventSem,
                                    RTSEMEVENT_FLAGS_NO_LOCK_VAL | (fFlags & RTCRITSECT_F_BOOTSTRAP_HACK));
    if (RT_FAILURE(rc))
        return rc;
    // Published last, with release order, so a thread that reads this magic also sees the fields
    // above. If the event could not be created the magic stays 0 and entering returns
    // ERR_SEM_DESTROYED.
    __atomic_store_n(&pCritSect->u32Magic, RTCRITSECT_MAGIC, __ATOMIC_RELEASE);
    return SUCCESS;
}

int RTCritSectEnter(PRTCRITSECT pCritSect)
{
    if (rtCritSectMagic(pCritSect) != RTCRITSECT_MAGIC)
        return ERR_SEM_DESTROYED;
    if (pCritSect->fFlags & RTCRITSECT_F_NOP)
        return SUCCESS;

    RTNATIVETHREAD const hSelf = RTThreadNativeSelf();
    if (__atomic_add_fetch(&pCritSect->cLockers, 1, __ATOMIC_ACQUIRE) == 0)
    {
        rtCritSectTake(pCritSect, hSelf);
        return SUCCESS;
    }

    // Only the owner can find itself recorded as owner, so this read needs no
    // ordering with other threads.
    if (rtCritSectOwner(pCritSect) == hSelf)
    {
        if (pCritSect->fFlags & RTCRITSECT_F_NO_NESTING)
        {
            // Takes back the increment made above. No signal is due, since the caller still holds
            // the section.
            __atomic_sub_fetch(&pCritSect->cLockers, 1, __ATOMIC_RELEASE);
            return ERR_SEM_NESTED;
        }
        pCritSect->cNestings++;
        return SUCCESS;
    }

    // Owned by another thread: our increment queued us; each leave of the
    // owner signals the event once for one waiter.
    RTTHREAD const hThreadSelf = RTThreadSelf();
    // A failed wait on a live section goes round again, because our increment is still in cLockers
    // and a later leave will count on a waiter.
    for (;;)
    {
        rtThreadBlocking(hThreadSelf, RTTHREADSTATE_CRITSECT, false);
        int const rc = RTSemEventWait(pCritSect->EventSem, RT_INDEFINITE_WAIT);
        rtThreadUnblocked(hThreadSelf, RTTHREADSTATE_CRITSECT);
        if (rtCritSectMagic(pCritSect) != RTCRITSECT_MAGIC)
            return ERR_SEM_DESTROYED;
        if (RT_SUCCESS(rc))
            break;
    }
    // cLockers is left alone: the leaving owner removed its own share and ours now stands for the
    // holder. With one owner and one waiter it goes from 1 to 0, which is again "held once".
    rtCritSectTake(pCritSect, hSelf);
    return SUCCESS;
}

int RTCritSectTryEnter(PRTCRITSECT pCritSect)
{
    if (rtCritSectMagic(pCritSect) != RTCRITSECT_MAGIC)
        return ERR_SEM_DESTROYED;
    if (pCritSect->fFlags & RTCRITSECT_F_NOP)
        return SUCCESS;

    RTNATIVETHREAD const hSelf = RTThreadNativeSelf();
    int32_t iFree = -1;
    // Goes from -1 to 0 in one step or changes nothing, so a failed try never looks like a queued
    // waiter to the owner's leave.
    if (__atomic_compare_exchange_n(&pCritSect->cLockers, &iFree, 0, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
    {
        rtCritSectTake(pCritSect, hSelf);
        return SUCCESS;
    }
    if (rtCritSectOwner(pCritSect) != hSelf)
        return ERR_SEM_BUSY;
    if (pCritSect->fFlags & RTCRITSECT_F_NO_NESTING)
        return ERR_SEM_NESTED;
    __atomic_add_fetch(&pCritSect->cLockers, 1, __ATOMIC_ACQUIRE);
    pCritSect->cNestings++;
    return SUCCESS;
}

int RTCritSectLeave(PRTCRITSECT pCritSect)
{
    if (rtCritSectMagic(pCritSect) != RTCRITSECT_MAGIC)
        return ERR_SEM_DESTROYED;
    if (pCritSect->fFlags & RTCRITSECT_F_NOP)
        return SUCCESS;
    // A leave by another thread would hand the lock away under its owner.
    if (rtCritSectOwner(pCritSect) != RTThreadNativeSelf())
        return ERR_NOT_OWNER;

    if (--pCritSect->cNestings > 0)
    {
        __atomic_sub_fetch(&pCritSect->cLockers, 1, __ATOMIC_RELEASE);
        return SUCCESS;
    }

    // Cleared before the count drops. Once it has dropped, another thread may record itself as
    // owner, and a late clear would wipe that out.
    __atomic_store_n(&pCritSect->NativeThreadOwner, NIL_RTNATIVETHREAD, __ATOMIC_RELAXED);
    // Example: nested twice with one waiter, cLockers is 2. The inner leave makes it 1 and returns
    // above; the outer makes it 0, so the waiter is signalled. Without a waiter it ends at -1.
    if (__atomic_sub_fetch(&pCritSect->cLockers, 1, __ATOMIC_RELEASE) >= 0)
    {
        int const rc = RTSemEventSignal(pCritSect->EventSem);
        if (RT_FAILURE(rc))
        {
            // The waiter would sleep for ever: the section is broken.
            RTAssertMsgFirst("RT_SUCCESS_NP(rc)", __LINE__, "Runtime/generic/critsect-generic", "RTCritSectLeave");
            RTAssertMsgSecond("RTSemEventSignal -> %Rrc\n", rc);
            RTAssertBreakpoint();
        }
    }
    return SUCCESS;
}

int RTCritSectDelete(PRTCRITSECT pCritSect)
{
    if (rtCritSectMagic(pCritSect) != RTCRITSECT_MAGIC)
        return ERR_INVALID_PARAMETER;

    // Must precede the signals below, or a woken waiter would still find the section alive and
    // take it.
    __atomic_store_n(&pCritSect->u32Magic, RTCRITSECT_MAGIC_DEAD, __ATOMIC_RELEASE);
    pCritSect->fFlags = 0;
    pCritSect->cNestings = 0;
    __atomic_store_n(&pCritSect->NativeThreadOwner, NIL_RTNATIVETHREAD, __ATOMIC_RELAXED);

    // One signal per queued locker; each wakes, sees the dead magic and leaves.
    RTSEMEVENT const hEvent = pCritSect->EventSem;
    while (__atomic_load_n(&pCritSect->cLockers, __ATOMIC_ACQUIRE) >= 0)
    {
        __atomic_sub_fetch(&pCritSect->cLockers, 1, __ATOMIC_ACQ_REL);
        RTSemEventSignal(hEvent);
    }
    __atomic_store_n(&pCritSect->cLockers, -1, __ATOMIC_RELEASE);

    pCritSect->EventSem = NIL_RTSEMEVENT;
    return RTSemEventDestroy(hEvent);
}

bool RTCritSectIsOwner(PRTCRITSECT pCritSect)
{
    if (rtCritSectMagic(pCritSect) != RTCRITSECT_MAGIC)
        return false;
    // Matches entering such a section, which succeeds for any thread without recording an owner.
    if (pCritSect->fFlags & RTCRITSECT_F_NOP)
        return true;
    return rtCritSectOwner(pCritSect) == RTThreadNativeSelf();
}
