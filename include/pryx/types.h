// Basic types of the runtime, shared by every unit and every caller.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// One UTF-16 code unit in host byte order. The Windows back ends pass these
// to the W functions as wchar_t, which has the same size and representation.
typedef char16_t RTUTF16;
typedef RTUTF16 *PRTUTF16;
typedef const RTUTF16 *PCRTUTF16;

// A Unicode code point.
typedef uint32_t RTUNICP;
typedef RTUNICP *PRTUNICP;
typedef const RTUNICP *PCRTUNICP;

// Milliseconds for waits; RT_INDEFINITE_WAIT waits for ever.
typedef uint32_t RTMSINTERVAL;
inline constexpr RTMSINTERVAL RT_INDEFINITE_WAIT = UINT32_MAX;

// Exit codes of the process (the installer adds 3010 from the Windows Installer).
inline constexpr int RTEXITCODE_SUCCESS = 0;
inline constexpr int RTEXITCODE_FAILURE = 1;
inline constexpr int RTEXITCODE_SYNTAX = 2;
inline constexpr int RTEXITCODE_INIT = 3;

// A pointer within 4096 bytes of address 0 or of the top of the address space
// is never a valid object pointer; every handle check of the runtime uses this.
inline bool RT_VALID_PTR(const void *pv)
{
    uintptr_t const u = (uintptr_t)pv;
    return u >= 0x1000 && u <= UINTPTR_MAX - 0x1000;
}

template <typename T, size_t N>
constexpr size_t RT_ELEMENTS(T (&)[N]) { return N; }

inline constexpr uint32_t RT_BIT_32(unsigned iBit) { return UINT32_C(1) << iBit; }
inline constexpr uint64_t RT_BIT_64(unsigned iBit) { return UINT64_C(1) << iBit; }

// Output callback of the format engine: receives pcch characters (not
// terminated) and returns what the caller wants counted. A call with a count
// of 0 adds nothing; the end call of every engine run passes null and 0.
typedef size_t (*RTFMTOUTPUTFN)(void *pvArgOutput, const char *pachChars, size_t cchChars);
