// NT event objects behind the event semaphores on Windows.
#pragma once

#include "internal/sem.h"
#include "internal/thread.h"
#include <pryx/win.h>

extern "C" {
// Not in the platform headers; exported by ntdll since NT 3.1.
NTSYSAPI NTSTATUS NTAPI NtCreateEvent(PHANDLE phEvent, ACCESS_MASK fDesiredAccess, POBJECT_ATTRIBUTES pObjAttr,
                                      int enmEventType, BOOLEAN fInitialState);
NTSYSAPI NTSTATUS NTAPI NtSetEvent(HANDLE hEvent, PLONG piPrevState);
NTSYSAPI NTSTATUS NTAPI NtResetEvent(HANDLE hEvent, PLONG piPrevState);
}

inline constexpr int RTNT_NOTIFICATION_EVENT = 0;    // manual reset
inline constexpr int RTNT_SYNCHRONIZATION_EVENT = 1; // auto reset
inline constexpr ACCESS_MASK RTNT_EVENT_ALL_ACCESS = 0x1f0003;

// Waits on hEvent as the RTSEMWAIT_F_* flags say, marking the calling thread
// blocked in enmState. *pu32Magic is re-read after every wake-up: when it is
// no longer u32Magic the semaphore was destroyed (ERR_SEM_DESTROYED). The
// caller holds a reference that keeps the handle open.
int rtSemWinWait(HANDLE hEvent, uint32_t const *pu32Magic, uint32_t u32Magic, uint32_t fFlags, uint64_t uTimeout,
                 RTTHREADSTATE enmState);
