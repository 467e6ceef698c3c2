// The host's processor architecture, from the 32-bit process's view.
#pragma once

#include <pryx/types.h>

// The host's architecture, asked anew on every call (QOVO_ARCH_X86 whenever
// it cannot tell, after an "error: " line).
uint32_t GetHostArchitecture();
