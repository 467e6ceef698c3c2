// Pieces of the format engine shared by its units (and white-box tests).
#pragma once

#include <pryx/strformat.h>

// Handler of the built-in %R types. *ppszFormat points at the 'R'.
size_t rtStrFormatRuntime(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                          int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize);
// Handler of the named types, %R[name]. *ppszFormat points at the 'R'.
size_t rtStrFormatType(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                       int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize);

// One entry of the named-type registry.
struct RTSTRFMTNAMEDTYPE
{
    const char *pszName;
    RTFMTNAMEDTYPEFN pfnHandler;
    void *pvUser;
};
// Binary search of paEntries (sorted by name in byte order, a shorter name
// before a longer one with the same beginning) for the cchName bytes at
// pchName. Returns the entry or null.
const RTSTRFMTNAMEDTYPE *rtStrFormatTypeLookup(const RTSTRFMTNAMEDTYPE *paEntries, size_t cEntries,
                                               const char *pchName, size_t cchName);
// rtStrFormatType over a caller's table instead of the process registry.
size_t rtStrFormatTypeWith(const RTSTRFMTNAMEDTYPE *paEntries, size_t cEntries, RTFMTOUTPUTFN pfnOutput,
                           void *pvArgOutput, const char **ppszFormat, va_list *pArgs, int cchWidth,
                           int cchPrecision, uint32_t fFlags);

// Writes the text for a string or record pointer that must not be read:
// "<NULL>" for null, else "<" + the pointer in hex (at least 8 digits) +
// pszMarker + ">", padded with spaces to cchWidth (on the right with
// RTFMT_LEFT), one call per space.
size_t rtStrFormatBadPointer(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const void *pv, int cchWidth,
                             uint32_t fFlags, const char *pszMarker);
// Writes cch spaces, one call each.
size_t rtStrFormatSpaces(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, size_t cch);

// Writes a 16-bit group as 1 to 4 lower-case hex digits without leading zeros
// into pszBuf; returns the number of characters (no terminator).
size_t rtStrFormatIPv6Group(char *pszBuf, uint16_t uGroup);
// Writes the text of the 16-byte IPv6 address pab (at most 45 characters).
size_t rtStrFormatIPv6(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab);

