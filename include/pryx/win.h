// The one way Windows code reaches the platform headers: the runtime's
// Windows back ends and the installer include this, never <windows.h>
// itself. Portable units never include it.
#pragma once

#ifndef _WIN32
# error "Windows code built for another host"
#endif

#include <windows.h>
#include <winternl.h>

#include <pryx/types.h>

// RTUTF16 and wchar_t are both 16-bit UTF-16 units on Windows.
static_assert(sizeof(wchar_t) == sizeof(RTUTF16), "wchar_t must be UTF-16");
inline wchar_t *rtWinW(RTUTF16 *pwsz) { return reinterpret_cast<wchar_t *>(pwsz); }
inline const wchar_t *rtWinW(const RTUTF16 *pwsz) { return reinterpret_cast<const wchar_t *>(pwsz); }
