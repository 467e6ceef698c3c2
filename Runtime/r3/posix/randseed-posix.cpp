// The seed of the process-wide generator from the kernel's random source.
#include <pryx/err.h>

#include "internal/rand.h"

#include <errno.h>
#include <sys/random.h>

int rtRandSystemSeed(uint64_t *pu64Seed)
{
    *pu64Seed = 0;
    uint64_t u64 = 0;
    ssize_t cb;
    do
        cb = getrandom(&u64, sizeof(u64), 0);
    while (cb < 0 && errno == EINTR);
    if (cb != (ssize_t)sizeof(u64))
        return ERR_GENERAL_FAILURE;
    *pu64Seed = u64;
    return SUCCESS;
}
