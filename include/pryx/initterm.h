// Runtime initialisation. An executable's main calls RTR3InitForExe before it
// uses any other runtime service; nothing is ever un-initialised (the runtime's
// termination work runs at process end through the start-up's exit handlers).
#pragma once

#include <pryx/types.h>

// DLLs are searched in the system directory only; the hardening is applied on
// every host that offers SetDefaultDllDirectories.
inline constexpr uint32_t RTR3INIT_F_SYSTEM32_ONLY = 0x4;
// The DLL search hardening is not done now; a later call without this flag
// does it.
inline constexpr uint32_t RTR3INIT_F_DEFER_DLL_HARDENING = 0x8;

// Initialises the runtime for an executable: RTR3Init without a program path.
int RTR3InitForExe(int cArgs, char ***ppapszArgs, uint32_t fFlags);

// Initialises the runtime. The first call does the work and returns SUCCESS or
// its first failure (the count of calls goes back, so a later call tries
// again); later calls only merge what they add:
//  - a program path replaces the recorded executable path (ERR_BUFFER_OVERFLOW
//    when it is 4068 bytes or longer);
//  - cArgs != 0 records cArgs and *ppapszArgs unless arguments are recorded
//    already, in which case another count or vector gives ERR_WRONG_ORDER;
//  - a call without RTR3INIT_F_DEFER_DLL_HARDENING does a deferred hardening.
// ppapszArgs must not be null when cArgs is not 0 (ERR_INVALID_PARAMETER).
// The vector stays owned by the caller and must outlive the process's use of
// it. Nothing is printed; the caller reports a failure (RTMsgPrintInitFailure).
int RTR3Init(uint32_t fFlags, int cArgs, char ***ppapszArgs, const char *pszProgramPath);

// True once the first initialisation has completed successfully.
bool RTR3InitIsInitialized(void);
