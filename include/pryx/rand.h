// Pseudo-random numbers: generator objects and a process-wide generator.
// Not for cryptography. Draws take no lock; a generator used from several
// threads at once may interleave its state updates.
#pragma once

#include <pryx/types.h>

struct RTRANDINT;
// Handle of a generator; one heap block, freed by RTRandGenDestroy.
typedef RTRANDINT *RTRAND;
typedef RTRAND *PRTRAND;
inline constexpr RTRAND NIL_RTRAND = nullptr;

// A uniformly distributed number in [u32First, u32Last] from the process-wide
// generator, which is created on first use and seeded from the system's
// strong random source. UINT32_MAX when the generator could not be created
// (no memory, or the random source failed).
uint32_t RTRandU32Ex(uint32_t u32First, uint32_t u32Last);

// Creates a Park-Miller (minimal standard) generator in its initial state.
// *phRand is NIL_RTRAND on failure (ERR_NO_MEMORY).
int RTRandGenCreateParkMiller(PRTRAND phRand);
// The host's own random source; there is none on the supported hosts:
// always ERR_NOT_SUPPORTED with *phRand NIL_RTRAND.
int RTRandGenCreateSystem(PRTRAND phRand);

// The operations below check the handle: a null-like pointer or a wrong magic
// gives ERR_INVALID_HANDLE (statuses), UINT32_MAX / UINT64_MAX (draws), or
// does nothing (RTRandGenBytes).

// Restarts the sequence from u64Seed.
int RTRandGenSeed(RTRAND hRand, uint64_t u64Seed);
// A number in [u32First, u32Last].
uint32_t RTRandGenU32Ex(RTRAND hRand, uint32_t u32First, uint32_t u32Last);
// A number in [u64First, u64Last].
uint64_t RTRandGenU64Ex(RTRAND hRand, uint64_t u64First, uint64_t u64Last);
// Fills cb bytes at pv with random bytes.
void RTRandGenBytes(RTRAND hRand, void *pv, size_t cb);
// Writes the generator's state as a terminated text into pszState, a buffer of
// *pcbState bytes. ERR_BUFFER_OVERFLOW with the size needed in *pcbState when
// it is too small; ERR_NOT_SUPPORTED for a kind that has no state.
int RTRandGenSaveState(RTRAND hRand, char *pszState, size_t *pcbState);
// Restores a state saved by RTRandGenSaveState. ERR_PARSE_ERROR (state
// unchanged) when the text is not exactly of that shape.
int RTRandGenRestoreState(RTRAND hRand, const char *pszState);
// Destroys the generator and frees it. NIL_RTRAND is success.
int RTRandGenDestroy(RTRAND hRand);
