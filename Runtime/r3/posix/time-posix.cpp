/*
 * Reads the monotonic clock, which setting the wall clock does not move; milliseconds round down.
 */
#include <pryx/time.h>

#include <time.h>

uint64_t RTTimeNanoTS(void)
{
    struct timespec Ts;
    clock_gettime(CLOCK_MONOTONIC, &Ts);
    return (uint64_t)Ts.tv_sec * UINT64_C(1000000000) + (uint64_t)Ts.tv_nsec;
}

uint64_t RTTimeMilliTS(void)
{
    return RTTimeNanoTS() / UINT64_C(1000000);
}
