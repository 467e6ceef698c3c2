// Termination callbacks: functions the runtime's own units register to undo
// process-wide set-up (the run-once clean-up list registers one). Nothing in
// the installer runs them; a host that unloads the runtime would call
// RTTermRunCallbacks.
#pragma once

#include <pryx/types.h>

enum RTTERMREASON : uint32_t
{
    RTTERMREASON_EXIT = 1,   // the process ends normally
    RTTERMREASON_ABEND = 2,  // the process ends abnormally
    RTTERMREASON_UNLOAD = 3  // the runtime is unloaded while the process goes on
};

typedef void (*PFNRTTERMCALLBACK)(RTTERMREASON enmReason, int32_t iStatus, void *pvUser);

// Registers pfnCallback(…, pvUser); callbacks run in the reverse order of
// registration. ERR_INVALID_POINTER, ERR_NO_MEMORY.
int RTTermRegisterCallback(PFNRTTERMCALLBACK pfnCallback, void *pvUser);
// Removes the registration with this function and argument. ERR_NOT_FOUND
// when there is none.
int RTTermDeregisterCallback(PFNRTTERMCALLBACK pfnCallback, void *pvUser);
// Runs and removes every registered callback.
void RTTermRunCallbacks(RTTERMREASON enmReason, int32_t iStatus);
