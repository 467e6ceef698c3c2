// The runtime's monotonic clock: time since an arbitrary start (on Windows the
// system's interrupt time, which counts from boot and never goes back).
#pragma once

#include <pryx/types.h>

// Nanoseconds on the monotonic clock.
uint64_t RTTimeNanoTS(void);
// Milliseconds on the monotonic clock.
uint64_t RTTimeMilliTS(void);
