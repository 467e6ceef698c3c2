// The pieces of the executable's start-up that replace the C runtime, shared
// between the entry unit, the common start-up unit and the exit handlers.
#pragma once

#include <pryx/types.h>

// Exit-handler list: at most RTNOCRT_ATEXIT_MAX entries in blocks of
// RTNOCRT_ATEXIT_BLOCK, a block allocated (zeroed) on its first entry.
inline constexpr uint32_t RTNOCRT_ATEXIT_MAX = 8192;
inline constexpr uint32_t RTNOCRT_ATEXIT_BLOCK = 256;

typedef void (*PFNRTNOCRTATEXIT)(void);

extern "C" int atexit(PFNRTNOCRTATEXIT pfnHandler);

// Runs the exit handlers from the last registered to the first; the list is
// empty afterwards.
void rtNoCrtAtExitRunAll(void);

// Records the executable's path in g_rtProcExecPath (failures are reported on
// standard error and are not fatal).
void initProcExecPath(void);

// Runs the status initialisers (stopping at the first non-zero result, which
// is returned) and then, if all returned 0, the plain initialisers.
int rtNoCrtRunInitializers(void);

// Seeds the stack-protection value. Must be called from a function that has
// no stack protection of its own and never returns.
void rtNoCrtInitStackGuard(void);

// Ends the process with rcExit. With fRunHandlers the exit handlers, then the
// pre-terminators and then the terminators run first.
[[noreturn]] void rtNoCrtExit(int rcExit, bool fRunHandlers);

// Fast-fail codes of the failed-check reports.
inline constexpr uint32_t RTNOCRT_FAST_FAIL_STACK_COOKIE_CHECK_FAILURE = 2;
inline constexpr uint32_t RTNOCRT_FAST_FAIL_INCORRECT_STACK = 4;
inline constexpr uint32_t RTNOCRT_FAST_FAIL_RANGE_CHECK_FAILURE = 8;
inline constexpr uint32_t RTNOCRT_FAST_FAIL_INVALID_SET_OF_CONTEXT = 13;

// Ends the process after a failed compiler-inserted check (see the start-up
// unit). pvContext is the processor context (a Windows CONTEXT) or null.
[[noreturn]] void rtNoCrtCheckFailure(uint32_t uFastFailCode, void *pvContext);
