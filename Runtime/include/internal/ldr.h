// The module handle record and the interface between the portable loader
// code and its native back end.
#pragma once

#include <pryx/ldr.h>

inline constexpr uint32_t RTLDRMOD_MAGIC = 0x19531118;
inline constexpr uint32_t RTLDRMOD_STATE_OPEN = 3;
inline constexpr uint32_t RTLDRMOD_STATE_CLOSED = 0;

// Descriptive values recorded for every native module.
inline constexpr uint32_t RTLDRFMT_NATIVE = 1;
inline constexpr uint32_t RTLDRTYPE_SHARED_LIBRARY = 6;
inline constexpr uint32_t RTLDRENDIAN_LITTLE = 1;
inline constexpr uint32_t RTLDRARCH_HOST = 4;

struct RTLDRMODINTERNAL;
typedef RTLDRMODINTERNAL *PRTLDRMODINTERNAL;

// Operations of a kind of module; a null slot is an operation the kind does
// not offer.
struct RTLDROPS
{
    const char *pszName;
    // Releases what the module holds; the handle block itself is freed by the caller.
    int (*pfnClose)(PRTLDRMODINTERNAL pMod);
    int (*pfnGetSymbol)(PRTLDRMODINTERNAL pMod, const char *pszSymbol, void **ppvValue);
    // Extended lookup: by name or ordinal (~0: by name), in bits at a base.
    int (*pfnGetSymbolEx)(PRTLDRMODINTERNAL pMod, const void *pvBits, uint64_t uBaseAddress, uint32_t iOrdinal,
                          const char *pszSymbol, uint64_t *puValue);
};

struct RTLDRMODINTERNAL
{
    uint32_t u32Magic;   // RTLDRMOD_MAGIC while open; incremented by close
    uint32_t eState;     // RTLDRMOD_STATE_*
    RTLDROPS const *pOps;
    void *pReader;       // file reader of non-native kinds; none here
    uint32_t enmFormat;
    uint32_t enmType;
    uint32_t enmEndian;
    uint32_t enmArch;
    uintptr_t hNative;   // the HMODULE, ~0 when none
    uint32_t fFlags;     // RTLDRLOAD_*
};

// The operations of native modules.
extern const RTLDROPS g_rtldrNativeOps;

// Loads the system DLL pszFilename (+ pszSuffix when not null) for
// RTLdrLoadSystemEx, whose checks have passed.
int rtldrNativeLoadSystem(const char *pszFilename, const char *pszSuffix, uint32_t fFlags, PRTLDRMOD phLdrMod);
// Loads pszFilename (absolute) and stores the native handle in *phHandle.
int rtldrNativeLoad(const char *pszFilename, uintptr_t *phHandle, uint32_t fFlags, PRTERRINFO pErrInfo);
int rtldrNativeClose(PRTLDRMODINTERNAL pMod);
// How many separator positions (a separator at position 0 not counted) a
// side-by-side redirected path shares with the system directory from the
// start, up to the first difference: ASCII letters compare without case,
// '\\' equals '/', a run of separators on both sides counts once, other
// characters of 0x7f and above only equal themselves. cwcPath bounds
// pwszPath (RTSTR_MAX: to the terminator).
unsigned rtldrNativeCountCommonSeparators(PCRTUTF16 pwszPath, size_t cwcPath, PCRTUTF16 pwszSysDir);
int rtldrNativeGetSymbol(PRTLDRMODINTERNAL pMod, const char *pszSymbol, void **ppvValue);
