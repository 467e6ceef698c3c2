/*
 * Keeps a reference-counted record for each thread created or adopted here, and an AVL tree that
 * finds records by native ID. RTThreadCreate allocates a record and starts the native thread;
 * rtThreadMain registers it, runs the user function, publishes the result and drops the thread's
 * reference. RTThreadWait collects the result and drops the waiter's reference, and the last
 * release destroys the record. The tree holds no reference, so destruction first unlinks the
 * record under the write lock. rtThreadInit must succeed before RTThreadCreate works.
 */
#include <pryx/assert.h>
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/semaphore.h>
#include <pryx/thread.h>

#include "internal/thread.h"

namespace {

constexpr const char *kSourceUnit = "Runtime/common/misc/thread";
// Deep enough for any AVL tree that fits in an address space.
constexpr unsigned kMaxInsertDepth = 32;
// rtAvlInsert refuses a 33rd ancestor, so the tree has at most 33 levels and a removal path fits
// in these slots.
constexpr unsigned kMaxRemoveDepth = 48;

// The registry: an AVL tree keyed by native thread ID, changed only under the
// write side of g_ThreadRWSem.
constinit RTSEMRW g_ThreadRWSem = NIL_RTSEMRW;
constinit PRTTHREADINT g_pThreadTree = nullptr;
// This and the per-type counts change together with RTTHREADINT_FLAGS_IN_TREE, under the write
// lock, but are read without it.
constinit uint32_t g_cThreadInTree = 0;
constinit uint32_t g_acThreadTypeStats[RTTHREADTYPE_END] = {};
// Set last in rtThreadInit; RTThreadCreate and RTThreadSelf refuse to work before that.
constinit bool g_fThreadInitialized = false;

// The registry is broken: going on would corrupt it further.
[[noreturn]] void rtThreadPanic(void)
{
    // The loop keeps the function from returning even if execution continues past the breakpoint.
    for (;;)
        RTAssertBreakpoint();
}

// Callers get no status back and go straight on to the tree, so a failure to lock ends in
// rtThreadPanic.
void rtThreadLockRW(void)
{
    int const rc = RTSemRWRequestWrite(g_ThreadRWSem, RT_INDEFINITE_WAIT);
    if (RT_FAILURE(rc))
    {
        RTAssertMsgFirst("RT_SUCCESS_NP(rc)", __LINE__, kSourceUnit, "rtThreadLockRW");
        RTAssertMsgSecond("%Rra\n", rc);
        rtThreadPanic();
    }
}

void rtThreadUnLockRW(void)
{
    int const rc = RTSemRWReleaseWrite(g_ThreadRWSem);
    if (RT_FAILURE(rc))
    {
        RTAssertMsgFirst("RT_SUCCESS_NP(rc)", __LINE__, kSourceUnit, "rtThreadUnLockRW");
        RTAssertMsgSecond("%Rra\n", rc);
        rtThreadPanic();
    }
}

inline uint8_t rtAvlHeight(PRTTHREADINT pNode)
{
    return pNode ? pNode->cHeight : 0;
}

// Needs correct heights in both children, so after a rotation the lower node is updated before the
// upper one.
inline void rtAvlUpdateHeight(PRTTHREADINT pNode)
{
    uint8_t const cLeft = rtAvlHeight(pNode->pLeft);
    uint8_t const cRight = rtAvlHeight(pNode->pRight);
    pNode->cHeight = (uint8_t)((cLeft > cRight ? cLeft : cRight) + 1);
}

// Restores the AVL balance at *ppNode after one of its subtrees changed height
// by one.
void rtAvlRebalance(PRTTHREADINT *ppNode)
{
    PRTTHREADINT pNode = *ppNode;
    // Positive means left-heavy: heights 3 and 1 give 2 and start a rotation, while 2 and 1 give 1
    // and only the height is refreshed.
    int const iBalance = (int)rtAvlHeight(pNode->pLeft) - (int)rtAvlHeight(pNode->pRight);
    if (iBalance > 1)
    {
        PRTTHREADINT pLeft = pNode->pLeft;
        // The inner grandchild is the taller one, so it is lifted above pLeft first. With
        // grandchildren of heights 1 and 2 and a right subtree of 1, the subtree shrinks from 4 to
        // 3. Equal heights, possible after a removal, need only the single rotation below.
        if (rtAvlHeight(pLeft->pLeft) < rtAvlHeight(pLeft->pRight))
        {
            PRTTHREADINT pLeftRight = pLeft->pRight;
            pLeft->pRight = pLeftRight->pLeft;
            pLeftRight->pLeft = pLeft;
            rtAvlUpdateHeight(pLeft);
            pLeft = pLeftRight;
        }
        // The single rotation: pLeft becomes the root and its former right subtree, whose keys lie
        // between the two nodes, moves under pNode.
        pNode->pLeft = pLeft->pRight;
        pLeft->pRight = pNode;
        rtAvlUpdateHeight(pNode);
        rtAvlUpdateHeight(pLeft);
        *ppNode = pLeft;
    }
    else if (iBalance < -1)
    {
        PRTTHREADINT pRight = pNode->pRight;
        // Mirror image of the left-heavy case.
        if (rtAvlHeight(pRight->pRight) < rtAvlHeight(pRight->pLeft))
        {
            PRTTHREADINT pRightLeft = pRight->pLeft;
            pRight->pLeft = pRightLeft->pRight;
            pRightLeft->pRight = pRight;
            rtAvlUpdateHeight(pRight);
            pRight = pRightLeft;
        }
        pNode->pRight = pRight->pLeft;
        pRight->pLeft = pNode;
        rtAvlUpdateHeight(pNode);
        rtAvlUpdateHeight(pRight);
        *ppNode = pRight;
    }
    else
        rtAvlUpdateHeight(pNode);
}

// The caller must hold the registry lock; the result carries no reference.
PRTTHREADINT rtAvlGet(RTNATIVETHREAD Key)
{
    PRTTHREADINT pNode = g_pThreadTree;
    while (pNode && pNode->Key != Key)
        pNode = Key < pNode->Key ? pNode->pLeft : pNode->pRight;
    return pNode;
}

// Links pNew as a leaf and rebalances on the way up. Returns false, with the tree unchanged, if
// the key is already there or the path is full.
bool rtAvlInsert(PRTTHREADINT pNew)
{
    // Holds the addresses of the links followed, not the nodes, so that a rotation can replace the
    // subtree root in its parent or in g_pThreadTree.
    PRTTHREADINT *apPath[kMaxInsertDepth];
    unsigned cPath = 0;
    PRTTHREADINT *ppNode = &g_pThreadTree;
    while (*ppNode)
    {
        PRTTHREADINT const pNode = *ppNode;
        if (pNode->Key == pNew->Key || cPath >= kMaxInsertDepth)
            return false;
        apPath[cPath++] = ppNode;
        ppNode = pNew->Key < pNode->Key ? &pNode->pLeft : &pNode->pRight;
    }
    pNew->pLeft = pNew->pRight = nullptr;
    pNew->cHeight = 1;
    *ppNode = pNew;
    // Deepest link first: a rotation there leaves the addresses of the links above it valid.
    while (cPath)
        rtAvlRebalance(apPath[--cPath]);
    return true;
}

// Unlinks the node with this key and returns it without freeing it, or null if there is none.
PRTTHREADINT rtAvlRemove(RTNATIVETHREAD Key)
{
    PRTTHREADINT *apPath[kMaxRemoveDepth];
    unsigned cPath = 0;
    PRTTHREADINT *ppNode = &g_pThreadTree;
    while (*ppNode && (*ppNode)->Key != Key)
    {
        if (cPath >= kMaxRemoveDepth)
            return nullptr;
        apPath[cPath++] = ppNode;
        ppNode = Key < (*ppNode)->Key ? &(*ppNode)->pLeft : &(*ppNode)->pRight;
    }
    PRTTHREADINT const pNode = *ppNode;
    if (!pNode)
        return nullptr;

    // With at most one child, that child takes the node's place; for a leaf the link becomes null.
    if (!pNode->pLeft)
        *ppNode = pNode->pRight;
    else if (!pNode->pRight)
        *ppNode = pNode->pLeft;
    else
    {
        // Replace the node by its in-order successor, the leftmost node of
        // its right subtree; the path runs through the successor's place.
        unsigned const iNodeSlot = cPath;
        // The node's own link goes on the path too, because the successor will sit there and need
        // rebalancing.
        apPath[cPath++] = ppNode;
        PRTTHREADINT *ppSucc = &pNode->pRight;
        while ((*ppSucc)->pLeft)
        {
            if (cPath >= kMaxRemoveDepth)
                return nullptr;
            apPath[cPath++] = ppSucc;
            ppSucc = &(*ppSucc)->pLeft;
        }
        PRTTHREADINT const pSucc = *ppSucc;
        *ppSucc = pSucc->pRight;
        // The successor has been unlinked by now, so if it was the direct right child,
        // pNode->pRight already holds its former right subtree and is not a link to itself.
        pSucc->pLeft = pNode->pLeft;
        pSucc->pRight = pNode->pRight;
        pSucc->cHeight = pNode->cHeight;
        *ppNode = pSucc;
        // That slot held the address of pNode->pRight, which is no longer in the tree. When the
        // successor was the direct right child, the slot was never filled.
        if (cPath > iNodeSlot + 1)
            apPath[iNodeSlot + 1] = &pSucc->pRight;
    }
    pNode->pLeft = pNode->pRight = nullptr;
    while (cPath)
        rtAvlRebalance(apPath[--cPath]);
    return pNode;
}

// Checks the pointer and the magic but takes no reference, so the caller must know by other means
// that the record stays alive.
bool rtThreadIsValid(PRTTHREADINT pThread)
{
    return RT_VALID_PTR(pThread) && __atomic_load_n(&pThread->u32Magic, __ATOMIC_ACQUIRE) == RTTHREADINT_MAGIC;
}

// Under the write lock: unlinks pThread and uncounts it.
void rtThreadRemoveLocked(PRTTHREADINT pThread)
{
    // Clearing the flag atomically makes a second removal a no-op, so the counts drop once per
    // insertion.
    uint32_t const fOld = __atomic_fetch_and(&pThread->fIntFlags, ~RTTHREADINT_FLAGS_IN_TREE, __ATOMIC_ACQ_REL);
    if (!(fOld & RTTHREADINT_FLAGS_IN_TREE))
        return;
    // The key is looked up again so that another record now registered under the same native ID is
    // left alone.
    if (rtAvlGet(pThread->Key) == pThread)
        rtAvlRemove(pThread->Key);
    __atomic_sub_fetch(&g_cThreadInTree, 1, __ATOMIC_RELAXED);
    if (pThread->enmType < RTTHREADTYPE_END)
        __atomic_sub_fetch(&g_acThreadTypeStats[pThread->enmType], 1, __ATOMIC_RELAXED);
}

void rtThreadRemove(PRTTHREADINT pThread)
{
    // The early test spares the lock. It also lets rtThreadInsert release a record it has just
    // unlinked while it still holds the lock, even if that was the last reference.
    if (!(__atomic_load_n(&pThread->fIntFlags, __ATOMIC_ACQUIRE) & RTTHREADINT_FLAGS_IN_TREE))
        return;
    rtThreadLockRW();
    rtThreadRemoveLocked(pThread);
    rtThreadUnLockRW();
}

// Reached from rtThreadRelease when the count hits 0. The record leaves the tree first, so a
// lookup can't find it while it is being taken apart.
void rtThreadDestroy(PRTTHREADINT pThread)
{
    if (g_ThreadRWSem != NIL_RTSEMRW)
        rtThreadRemove(pThread);
    // From here on rtThreadIsValid rejects the record, before its events go away.
    __atomic_store_n(&pThread->u32Magic, RTTHREADINT_MAGIC_DEAD, __ATOMIC_RELEASE);
    RTSEMEVENTMULTI const hUser = pThread->EventUser;
    RTSEMEVENTMULTI const hTerminated = pThread->EventTerminated;
    pThread->EventUser = NIL_RTSEMEVENTMULTI;
    pThread->EventTerminated = NIL_RTSEMEVENTMULTI;
    RTSemEventMultiDestroy(hUser);
    RTSemEventMultiDestroy(hTerminated);
    rtThreadNativeDestroy(pThread);
    RTMemFree(pThread);
}

// A zeroed record with cRefs references (creator and thread, plus the
// waiter's when waitable), both events and the name.
PRTTHREADINT rtThreadAlloc(RTTHREADTYPE enmType, uint32_t fFlags, uint32_t fIntFlags, const char *pszName)
{
    PRTTHREADINT pThread = (PRTTHREADINT)RTMemAllocZTag(sizeof(*pThread), kSourceUnit);
    if (!pThread)
        return nullptr;
    // Names that are too long are cut. RTThreadCreate refuses them beforehand, so this matters for
    // adopted threads.
    size_t cchName = 0;
    while (cchName < RTTHREAD_NAME_LEN - 1 && pszName[cchName])
        cchName++;
    __builtin_memcpy(pThread->szName, pszName, cchName);
    pThread->szName[cchName] = '\0';
    pThread->Key = NIL_RTNATIVETHREAD;
    // Stands until rtThreadMain stores the real result; RTThreadWait compares against it to tell
    // whether a result was ever reported.
    pThread->rcThread = ERR_THREAD_RUNNING;
    // For a waitable thread the count goes 3, 2 when RTThreadCreate returns, 1 when the thread
    // ends, and 0 after a successful RTThreadWait.
    pThread->cRefs = (fFlags & RTTHREADFLAGS_WAITABLE) ? 3 : 2;
    pThread->enmState = RTTHREADSTATE_INITIALIZING;
    pThread->hThread = ~(uintptr_t)0;
    pThread->enmType = enmType;
    pThread->fFlags = fFlags;
    pThread->fIntFlags = fIntFlags;
    if (RT_SUCCESS(RTSemEventMultiCreate(&pThread->EventUser, RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL)))
    {
        if (RT_SUCCESS(RTSemEventMultiCreate(&pThread->EventTerminated, RTSEMEVENTMULTI_FLAGS_NO_LOCK_VAL)))
        {
            // Written last, so that a record passes rtThreadIsValid only when it is fully set up.
            __atomic_store_n(&pThread->u32Magic, RTTHREADINT_MAGIC, __ATOMIC_RELEASE);
            return pThread;
        }
        RTSemEventMultiDestroy(pThread->EventUser);
    }
    RTMemFree(pThread);
    return nullptr;
}

inline void rtThreadSetState(PRTTHREADINT pThread, RTTHREADSTATE enmState)
{
    __atomic_store_n(&pThread->enmState, (uint32_t)enmState, __ATOMIC_RELEASE);
}

} // namespace

bool rtThreadIsInitialized(void)
{
    return __atomic_load_n(&g_fThreadInitialized, __ATOMIC_ACQUIRE);
}

// Order matters: adopting the main thread inserts it into the tree, which needs the semaphore, and
// the flag is raised only after that. If a step after the semaphore's creation fails, the
// semaphore is destroyed and reset to nil, so the call can be repeated.
int rtThreadInit(void)
{
    if (g_ThreadRWSem != NIL_RTSEMRW)
        return INF_ALREADY_INITIALIZED;
    int rc = RTSemRWCreate(&g_ThreadRWSem, RTSEMRW_FLAGS_NO_LOCK_VAL);
    if (RT_FAILURE(rc))
        return rc;
    rc = rtThreadNativeInit();
    if (RT_SUCCESS(rc))
        rc = rtThreadAdopt(RTTHREADTYPE_DEFAULT, 0, RTTHREADINT_FLAGS_MAIN, "main");
    if (RT_SUCCESS(rc))
    {
        __atomic_store_n(&g_fThreadInitialized, true, __ATOMIC_RELEASE);
        return SUCCESS;
    }
    RTSemRWDestroy(g_ThreadRWSem);
    g_ThreadRWSem = NIL_RTSEMRW;
    return rc;
}

// Gives the calling thread, which was not started through RTThreadCreate, a record of its own. The
// creator's reference is dropped at the end and the thread's reference stays.
int rtThreadAdopt(RTTHREADTYPE enmType, uint32_t fFlags, uint32_t fIntFlags, const char *pszName)
{
    // Waitable is masked out because an adopted thread doesn't pass through rtThreadMain and
    // nobody would signal its end.
    PRTTHREADINT pThread = rtThreadAlloc(enmType, fFlags & ~RTTHREADFLAGS_WAITABLE,
                                         fIntFlags | RTTHREADINT_FLAGS_ALIEN, pszName);
    if (!pThread)
        return ERR_NO_MEMORY;
    int const rc = rtThreadNativeSetSelf(pThread);
    if (RT_FAILURE(rc))
    {
        // The record isn't registered yet and no thread uses it, so both references are folded
        // into one and a single release frees it.
        pThread->cRefs = 1;
        rtThreadRelease(pThread);
        return ERR_FAILED_TO_SET_SELF_TLS;
    }
    rtThreadNativeNameSelf(pThread);
    rtThreadInsert(pThread, RTThreadNativeSelf());
    rtThreadSetState(pThread, RTTHREADSTATE_RUNNING);
    rtThreadRelease(pThread);
    return SUCCESS;
}

// Called by the new thread and by its creator, in whichever order they get here. The first call
// registers the record; the second finds it there and changes nothing.
void rtThreadInsert(PRTTHREADINT pThread, RTNATIVETHREAD NativeThread)
{
    rtThreadLockRW();
    // A short-lived thread may end before its creator gets here. Without this test the creator
    // would put the finished record back under an ID that is no longer in use.
    if (!(__atomic_load_n(&pThread->fIntFlags, __ATOMIC_ACQUIRE) & RTTHREADINT_FLAGS_TERMINATED))
    {
        PRTTHREADINT const pOld = rtAvlGet(NativeThread);
        if (pOld && pOld != pThread)
        {
            // The ID was reused: the old record's thread is gone. An adopted
            // thread has nobody else to drop the thread's reference.
            rtThreadRemoveLocked(pOld);
            if (__atomic_load_n(&pOld->fIntFlags, __ATOMIC_ACQUIRE) & RTTHREADINT_FLAGS_ALIEN)
                rtThreadRelease(pOld);
        }
        // A stale record was unlinked above, so at this point the key is free and a failed insert
        // means a damaged tree.
        if (pOld != pThread)
        {
            pThread->Key = NativeThread;
            if (!rtAvlInsert(pThread))
            {
                RTAssertMsgFirst("rtAvlInsert(pThread)", __LINE__, kSourceUnit, "rtThreadInsert");
                RTAssertMsgSecond("Lock problem? %p (%RTnthrd) %s\n", (void *)pThread, (uint32_t)NativeThread,
                                  pThread->szName);
                rtThreadPanic();
            }
            __atomic_or_fetch(&pThread->fIntFlags, RTTHREADINT_FLAGS_IN_TREE, __ATOMIC_ACQ_REL);
            __atomic_add_fetch(&g_cThreadInTree, 1, __ATOMIC_RELAXED);
            if (pThread->enmType < RTTHREADTYPE_END)
                __atomic_add_fetch(&g_acThreadTypeStats[pThread->enmType], 1, __ATOMIC_RELAXED);
        }
    }
    rtThreadUnLockRW();
}

// Turns a handle into a counted reference, which the caller must give back with rtThreadRelease.
// Returns null for an invalid record.
PRTTHREADINT rtThreadGet(RTTHREAD hThread)
{
    PRTTHREADINT const pThread = hThread;
    if (!rtThreadIsValid(pThread))
        return nullptr;
    uint32_t cRefs = __atomic_load_n(&pThread->cRefs, __ATOMIC_ACQUIRE);
    // Never raises the count from 0, since a record that got there is already being destroyed.
    while (cRefs > 0)
        if (__atomic_compare_exchange_n(&pThread->cRefs, &cRefs, cRefs + 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
            return pThread;
    return nullptr;
}

PRTTHREADINT rtThreadGetByNative(RTNATIVETHREAD NativeThread)
{
    if (g_ThreadRWSem == NIL_RTSEMRW)
        return nullptr;
    // Destruction has to take the same lock to unlink a record, so one found here can't be freed
    // before rtThreadGet has looked at its count. If that is already 0, the result is null.
    rtThreadLockRW();
    PRTTHREADINT pThread = rtAvlGet(NativeThread);
    if (pThread)
        pThread = rtThreadGet(pThread);
    rtThreadUnLockRW();
    return pThread;
}

// The caller must not use pThread afterwards unless it holds another reference.
uint32_t rtThreadRelease(PRTTHREADINT pThread)
{
    uint32_t const cRefs = __atomic_sub_fetch(&pThread->cRefs, 1, __ATOMIC_ACQ_REL);
    if (cRefs == 0)
        rtThreadDestroy(pThread);
    return cRefs;
}

uint32_t rtThreadRegistryCount(void)
{
    return __atomic_load_n(&g_cThreadInTree, __ATOMIC_RELAXED);
}

// An out-of-range type gives 0 instead of reading past the table.
uint32_t rtThreadRegistryTypeCount(RTTHREADTYPE enmType)
{
    return enmType < RTTHREADTYPE_END ? __atomic_load_n(&g_acThreadTypeStats[enmType], __ATOMIC_RELAXED) : 0;
}

// The life of a created thread, run on that thread. It consumes the thread's own reference, so the
// record may be gone when it returns.
int rtThreadMain(PRTTHREADINT pThread, RTNATIVETHREAD NativeThread)
{
    // The creator may not have registered the thread yet, and the user function should already be
    // found by its native ID.
    rtThreadInsert(pThread, NativeThread);
    rtThreadNativeSetPriority(pThread, pThread->enmType);

    rtThreadSetState(pThread, RTTHREADSTATE_RUNNING);
    int const rc = pThread->pfnThread(pThread, pThread->pvUser);

    // The result is stored before the event is signalled, because RTThreadWait reads it as soon as
    // its wait succeeds.
    __atomic_store_n(&pThread->rcThread, rc, __ATOMIC_RELEASE);
    rtThreadSetState(pThread, RTTHREADSTATE_TERMINATED);
    // Set before the removal below, so that a late insert by the creator is refused.
    __atomic_or_fetch(&pThread->fIntFlags, RTTHREADINT_FLAGS_TERMINATED, __ATOMIC_ACQ_REL);
    RTSemEventMultiSignal(pThread->EventTerminated);

    rtThreadRemove(pThread);
    rtThreadRelease(pThread);
    return rc;
}

// Announces the state in which the thread is about to block; an invalid handle is ignored.
// rtThreadUnblocked is the counterpart and expects the same state.
void rtThreadBlocking(RTTHREAD hThread, RTTHREADSTATE enmState, bool fReallySleeping)
{
    PRTTHREADINT const pThread = hThread;
    if (!rtThreadIsValid(pThread))
        return;
    rtThreadSetState(pThread, enmState);
    if (fReallySleeping)
        __atomic_store_n(&pThread->fReallySleeping, 1u, __ATOMIC_RELAXED);
}

void rtThreadUnblocked(RTTHREAD hThread, RTTHREADSTATE enmCurState)
{
    PRTTHREADINT const pThread = hThread;
    if (!rtThreadIsValid(pThread))
        return;
    __atomic_store_n(&pThread->fReallySleeping, 0u, __ATOMIC_RELAXED);
    // A nested wait (the event inside a critical section) may have put the
    // thread back to running already.
    uint32_t uExpected = enmCurState;
    __atomic_compare_exchange_n(&pThread->enmState, &uExpected, (uint32_t)RTTHREADSTATE_RUNNING, false,
                                __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
}

// An unlocked snapshot that may be outdated by the time the caller looks at it.
RTTHREADSTATE rtThreadGetState(RTTHREAD hThread)
{
    PRTTHREADINT const pThread = hThread;
    if (!rtThreadIsValid(pThread))
        return RTTHREADSTATE_INVALID;
    return (RTTHREADSTATE)__atomic_load_n(&pThread->enmState, __ATOMIC_ACQUIRE);
}

// Validates, allocates the record, starts the native thread and registers it. The handle given out
// carries no reference of its own: for a thread that isn't waitable, the record can go away as
// soon as the thread ends.
int RTThreadCreate(PRTTHREAD pThread, PFNRTTHREAD pfnThread, void *pvUser, size_t cbStack, RTTHREADTYPE enmType,
                   uint32_t fFlags, const char *pszName)
{
    // A null pThread is allowed for callers that don't want the handle.
    if (pThread && !RT_VALID_PTR(pThread))
        return ERR_INVALID_POINTER;
    if (!RT_VALID_PTR((void *)pfnThread))
        return ERR_INVALID_POINTER;
    if (!RT_VALID_PTR(pszName) || !*pszName || __builtin_strlen(pszName) >= RTTHREAD_NAME_LEN)
        return ERR_INVALID_PARAMETER;
    // The type indexes the priority table.
    if ((uint32_t)enmType >= RTTHREADTYPE_END)
        return ERR_INVALID_PARAMETER;
    if (fFlags & ~RTTHREADFLAGS_MASK)
        return ERR_INVALID_FLAGS;
    if (!rtThreadIsInitialized())
        return ERR_WRONG_ORDER;

    PRTTHREADINT pThreadInt = rtThreadAlloc(enmType, fFlags, 0, pszName);
    if (!pThreadInt)
        return ERR_NO_TMP_MEMORY;
    // Filled in before the native thread is created, since rtThreadMain may read pfnThread and
    // pvUser at once.
    pThreadInt->pfnThread = pfnThread;
    pThreadInt->pvUser = pvUser;
    pThreadInt->cbStack = cbStack;

    RTNATIVETHREAD NativeThread = NIL_RTNATIVETHREAD;
    int const rc = rtThreadNativeCreate(pThreadInt, &NativeThread);
    if (RT_SUCCESS(rc))
    {
        // The thread may already have finished; the creator's reference keeps the record alive
        // until the release below.
        rtThreadInsert(pThreadInt, NativeThread);
        if (pThread)
            *pThread = pThreadInt;
        rtThreadRelease(pThreadInt);
        return SUCCESS;
    }

    // No thread started that could drop its reference, so all of them are folded into one and this
    // release destroys the record.
    pThreadInt->cRefs = 1;
    rtThreadRelease(pThreadInt);
    RTAssertMsgFirst("RT_SUCCESS_NP(rc)", __LINE__, kSourceUnit, "RTThreadCreate");
    RTAssertMsgSecond("%Rra\n", rc);
    return rc;
}

// Waits for the end of a waitable thread and collects its result. Success uses up the waitable
// state; a failed wait, such as a timeout, leaves it in place so the call can be repeated.
int RTThreadWait(RTTHREAD hThread, RTMSINTERVAL cMillies, int *prcThread)
{
    PRTTHREADINT const pThread = rtThreadGet(hThread);
    if (!pThread)
        return ERR_INVALID_HANDLE;
    if (!(__atomic_load_n(&pThread->fFlags, __ATOMIC_ACQUIRE) & RTTHREADFLAGS_WAITABLE))
    {
        rtThreadRelease(pThread);
        return ERR_THREAD_NOT_WAITABLE;
    }

    if (rtThreadNativeIsAliveKludge(pThread))
    {
        int const rc = RTSemEventMultiWait(pThread->EventTerminated, cMillies);
        if (RT_FAILURE(rc))
        {
            rtThreadRelease(pThread);
            return rc;
        }
    }
    else
    {
        // Killed during process shutdown before it could report its end.
        int32_t iRunning = ERR_THREAD_RUNNING;
        // Swapped only if the value is still ERR_THREAD_RUNNING, so that a result the thread did
        // store is kept.
        __atomic_compare_exchange_n(&pThread->rcThread, &iRunning, ERR_THREAD_IS_DEAD, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_RELAXED);
    }

    if (prcThread)
        *prcThread = __atomic_load_n(&pThread->rcThread, __ATOMIC_ACQUIRE);
    // When several waiters succeed together, just one still sees the flag set, so the waiter's
    // reference is dropped once. The second release gives back the one taken by rtThreadGet.
    uint32_t const fOld = __atomic_fetch_and(&pThread->fFlags, ~RTTHREADFLAGS_WAITABLE, __ATOMIC_ACQ_REL);
    if (fOld & RTTHREADFLAGS_WAITABLE)
        rtThreadRelease(pThread);
    rtThreadRelease(pThread);
    return SUCCESS;
}

int RTThreadUserSignal(RTTHREAD hThread)
{
    PRTTHREADINT const pThread = rtThreadGet(hThread);
    if (!pThread)
        return ERR_INVALID_HANDLE;
    int const rc = RTSemEventMultiSignal(pThread->EventUser);
    rtThreadRelease(pThread);
    return rc;
}

// The reference is held through the whole wait, because the last release would destroy EventUser
// under the waiter.
int RTThreadUserWait(RTTHREAD hThread, RTMSINTERVAL cMillies)
{
    PRTTHREADINT const pThread = rtThreadGet(hThread);
    if (!pThread)
        return ERR_INVALID_HANDLE;
    int const rc = RTSemEventMultiWait(pThread->EventUser, cMillies);
    rtThreadRelease(pThread);
    return rc;
}

int RTThreadUserReset(RTTHREAD hThread)
{
    PRTTHREADINT const pThread = rtThreadGet(hThread);
    if (!pThread)
        return ERR_INVALID_HANDLE;
    int const rc = RTSemEventMultiReset(pThread->EventUser);
    rtThreadRelease(pThread);
    return rc;
}

// The result is not an added reference, so it must not be passed to rtThreadRelease.
RTTHREAD RTThreadSelf(void)
{
    if (!rtThreadIsInitialized())
        return NIL_RTTHREAD;
    return rtThreadNativeGetSelf();
}

// Returns null if the calling thread has no valid record. The string lies inside the record and
// lives only as long as it does.
const char *RTThreadSelfName(void)
{
    PRTTHREADINT const pThread = RTThreadSelf();
    return rtThreadIsValid(pThread) ? pThread->szName : nullptr;
}

const char *RTThreadGetName(RTTHREAD hThread)
{
    PRTTHREADINT const pThread = hThread;
    return rtThreadIsValid(pThread) ? pThread->szName : nullptr;
}

// Key keeps its old value after the record is unlinked, so it is handed out only while the record
// is registered; before and after that the answer is NIL_RTNATIVETHREAD.
RTNATIVETHREAD RTThreadGetNative(RTTHREAD hThread)
{
    PRTTHREADINT const pThread = hThread;
    if (!rtThreadIsValid(pThread)
        || !(__atomic_load_n(&pThread->fIntFlags, __ATOMIC_ACQUIRE) & RTTHREADINT_FLAGS_IN_TREE))
        return NIL_RTNATIVETHREAD;
    return pThread->Key;
}
