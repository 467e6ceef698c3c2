/*
 * Keeps a list of termination callbacks and runs them when asked, each registration at most once.
 * Registering pushes a record at the head, deregistering unlinks one, and RTTermRunCallbacks pops
 * and frees records until none is left. The three entry points first go through RTOnce, which sets
 * up the critical section that guards the list.
 */
#include <pryx/critsect.h>
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/once.h>

#include "internal/term.h"

namespace {

struct RTTERMCALLBACKREC
{
    RTTERMCALLBACKREC *pNext;
    PFNRTTERMCALLBACK pfnCallback;
    void *pvUser;
};

constinit RTONCE g_InitOnce = RTONCE_INITIALIZER;
constinit RTCRITSECT g_CritSect = RTCRITSECT_INITIALIZER;
// Most recent registration first, which is also the order they run in.
constinit RTTERMCALLBACKREC *g_pHead = nullptr;

int rtTermInitOnce(void *pvUser)
{
    (void)pvUser;
    return RTCritSectInit(&g_CritSect);
}

} // namespace

int RTTermRegisterCallback(PFNRTTERMCALLBACK pfnCallback, void *pvUser)
{
    if (!RT_VALID_PTR((void *)pfnCallback))
        return ERR_INVALID_POINTER;
    int rc = RTOnce(&g_InitOnce, rtTermInitOnce, pvUser);
    if (RT_FAILURE(rc))
        return rc;

    // Allocated before the lock is taken, which keeps the locked part down to two pointer writes.
    RTTERMCALLBACKREC *pRec = (RTTERMCALLBACKREC *)RTMemAllocTag(sizeof(*pRec), "Runtime/common/misc/term");
    if (!pRec)
        return ERR_NO_MEMORY;
    pRec->pfnCallback = pfnCallback;
    pRec->pvUser = pvUser;
    rc = RTCritSectEnter(&g_CritSect);
    if (RT_FAILURE(rc))
    {
        RTMemFree(pRec);
        return rc;
    }
    pRec->pNext = g_pHead;
    g_pHead = pRec;
    RTCritSectLeave(&g_CritSect);
    return SUCCESS;
}

// Both function and pvUser must match. Of equal registrations only the newest is removed; a
// callback that is already running is off the list and gives ERR_NOT_FOUND.
int RTTermDeregisterCallback(PFNRTTERMCALLBACK pfnCallback, void *pvUser)
{
    if (!RT_VALID_PTR((void *)pfnCallback))
        return ERR_INVALID_POINTER;
    int rc = RTOnce(&g_InitOnce, rtTermInitOnce, pvUser);
    if (RT_FAILURE(rc))
        return rc;
    rc = RTCritSectEnter(&g_CritSect);
    if (RT_FAILURE(rc))
        return rc;
    RTTERMCALLBACKREC *pFound = nullptr;
    // Walks the links rather than the records, so unlinking the head needs no special case.
    for (RTTERMCALLBACKREC **ppRec = &g_pHead; *ppRec; ppRec = &(*ppRec)->pNext)
        if ((*ppRec)->pfnCallback == pfnCallback && (*ppRec)->pvUser == pvUser)
        {
            pFound = *ppRec;
            *ppRec = pFound->pNext;
            break;
        }
    RTCritSectLeave(&g_CritSect);
    if (!pFound)
        return ERR_NOT_FOUND;
    RTMemFree(pFound);
    return SUCCESS;
}

void RTTermRunCallbacks(RTTERMREASON enmReason, int32_t iStatus)
{
    if (RT_FAILURE(RTOnce(&g_InitOnce, rtTermInitOnce, nullptr)))
        return;
    // The lock is not held while a callback runs, so a callback may register
    // or deregister others.
    for (;;)
    {
        if (RT_FAILURE(RTCritSectEnter(&g_CritSect)))
            return;
        // Popped before it runs, so callbacks registered meanwhile are picked up by the next
        // round.
        RTTERMCALLBACKREC *pRec = g_pHead;
        if (pRec)
            g_pHead = pRec->pNext;
        RTCritSectLeave(&g_CritSect);
        if (!pRec)
            return;
        pRec->pfnCallback(enmReason, iStatus, pRec->pvUser);
        RTMemFree(pRec);
    }
}
