// UTF-8 strings: conversion to UTF-16 and to the ANSI code page, validation,
// code-point access, heap strings and fixed-buffer utilities.
//
// Strings are NUL-terminated UTF-8 and every length is in bytes. A length of
// RTSTR_MAX means "up to the terminator"; any other length bounds the bytes
// looked at, and a NUL byte still ends the string early. No function reads a
// byte behind the terminator or behind the given length.
//
// Every string that the runtime allocates (UTF-8, UTF-16 and code-point
// arrays alike) is a single heap block released with RTStrRelease. The tag
// arguments name the calling source unit and are passed on to the heap.
#pragma once

#include <pryx/types.h>

// Length argument meaning "up to the terminator".
inline constexpr size_t RTSTR_MAX = ~(size_t)0;

// Marker that the decoders store for a sequence they cannot decode.
inline constexpr RTUNICP RTCP_INVALID = UINT32_C(0xfffffffe);

// Flags of RTUtf8Validate.
inline constexpr uint32_t RTUTF8_VALIDATE_TERMINATED = 1; // a terminator must lie within the length
inline constexpr uint32_t RTUTF8_VALIDATE_EXACT = 2;      // the length must match the string exactly

// Validation statuses shared by the UTF-8 functions:
//   ERR_INVALID_UTF8            bad lead byte, missing or bad continuation byte,
//                               overlong form, sequence cut by the terminator or
//                               the length
//   ERR_SURROGATE_CODE_POINT    a 3-byte sequence encoding U+D800..U+DFFF
//   ERR_NONCHARACTER_CODE_POINT U+FFFE or U+FFFF
//   ERR_CODE_POINT_TOO_BIG      a value above U+10FFFF where UTF-16 is produced
//                               or counted; the functions that only validate,
//                               count or decode accept values up to 0x7FFFFFFF
//                               (including the 5- and 6-byte forms).

// Converts pszString to a new UTF-16 string in *ppwszString.
// Success: *ppwszString is a 0-terminated UTF-16 string, release it with
// RTStrRelease. Failure: *ppwszString is null; validation statuses or
// ERR_NO_STR_MEMORY.
int RTStrToUtf16(const char *pszString, PRTUTF16 *ppwszString, const char *pszTag);

// Converts at most cchString bytes of pszString (RTSTR_MAX: to the terminator)
// to UTF-16. The whole source is validated before anything is written.
//  - Caller buffer: when cwcString is not 0 and *ppwszString is not null,
//    *ppwszString is a buffer of cwcString UTF-16 units. When the text does not
//    fit with its terminator the result is ERR_BUFFER_OVERFLOW and the buffer is
//    left unchanged.
//  - Otherwise a buffer of max(cwcString, needed + 1) units is allocated and
//    stored in *ppwszString (release with RTStrRelease); on any failure
//    *ppwszString is null. Allocation failure: ERR_NO_STR_MEMORY.
// pcwc (optional) receives the number of UTF-16 units the text needs, the
// terminator not counted; it is reported with ERR_BUFFER_OVERFLOW too and is 0
// after a validation failure.
int RTStrToUtf16Ex(const char *pszString, size_t cchString, PRTUTF16 *ppwszString, size_t cwcString,
                   size_t *pcwc, const char *pszTag);

// Counts the UTF-16 units (terminator not counted) needed for at most cch bytes
// of psz. pcwc (optional) receives the count, or RTSTR_MAX on failure.
// Returns SUCCESS or a validation status (ERR_CODE_POINT_TOO_BIG included).
int RTUtf8CalcUtf16Length(const char *psz, size_t cch, size_t *pcwc);

// Converts at most cch bytes of psz to code points, 0-terminated. Buffer rules
// as RTStrToUtf16Ex, with cCps counted in code points: a caller buffer must
// hold more than the count (else ERR_BUFFER_OVERFLOW, buffer unchanged); an
// allocated array (release with RTStrRelease) holds max(cCps, count + 1)
// entries, allocation failure gives ERR_NO_CODE_POINT_MEMORY and a null
// *ppaCps. pcCps (optional) receives the count, terminator not counted.
// Accepts values above U+10FFFF.
int RTUtf8ToCps(const char *psz, size_t cch, PRTUNICP *ppaCps, size_t cCps, size_t *pcCps, const char *pszTag);

// Converts pszUtf8 to the process's ANSI code page (for console output).
// Success: *ppszAnsi is a new terminated byte string, release it with
// RTStrRelease; characters the code page cannot hold become its default
// character. Failure: *ppszAnsi is null; validation statuses, memory statuses
// (ERR_NO_STR_MEMORY, ERR_NO_UTF8_MEMORY, ERR_NO_TMP_MEMORY) or the converted
// platform error. The host build's code page is UTF-8, so there the text is
// validated and copied.
int RTUtf8ToAnsi(char **ppszAnsi, const char *pszUtf8, const char *pszTag);

// Checks cch bytes of psz (RTSTR_MAX: to the terminator) with fFlags, a
// combination of RTUTF8_VALIDATE_*. Returns SUCCESS, a validation status,
// ERR_INVALID_PARAMETER for unknown flags, and with the flags:
//  - TERMINATED: ERR_BUFFER_OVERFLOW when no terminator lies within cch bytes;
//  - EXACT: n = bytes before the terminator (+1 with TERMINATED) must equal
//    cch; smaller gives ERR_BUFFER_UNDERFLOW, larger ERR_BUFFER_OVERFLOW.
int RTUtf8Validate(const char *psz, size_t cch, uint32_t fFlags);

// Counts the code points in at most cch bytes of psz. *pcCps receives the
// count; pcbExamined (optional) the bytes before the terminator or cch.
// Failure: a validation status, *pcCps is 0 and *pcbExamined is the offset of
// the sequence that failed.
int RTUtf8CountCps(const char *psz, size_t cch, size_t *pcCps, size_t *pcbExamined);

// Number of code points in psz up to the terminator; 0 when psz is not valid.
size_t RTUtf8CpCount(const char *psz);

// Decodes the code point at *ppsz into *pCp. Success moves *ppsz behind the
// sequence (a NUL byte decodes as 0 and is consumed like any other byte).
// Failure stores RTCP_INVALID, moves *ppsz by exactly one byte and returns
// ERR_INVALID_UTF8, ERR_SURROGATE_CODE_POINT or ERR_NONCHARACTER_CODE_POINT.
int RTUtf8DecodeCp(const char **ppsz, PRTUNICP pCp);
// As RTUtf8DecodeCp, reading no more than the *pcch bytes left, which go down
// by the bytes consumed (one on failure). With no bytes left:
// ERR_END_OF_STRING, RTCP_INVALID, nothing moved.
int RTUtf8DecodeCpN(const char **ppsz, size_t *pcch, PRTUNICP pCp);
// The code point at psz, or RTCP_INVALID.
RTUNICP RTUtf8CpAt(const char *psz);
// Writes cp as 1 to 6 bytes at psz and returns the position behind them. No
// terminator, no check: surrogates and non-characters are encoded like any
// other value; a value with the top bit set is written as the byte 0x7F.
char *RTUtf8EncodeCp(char *psz, RTUNICP cp);
// Start of the code point in front of psz, or pszStart when psz is at or
// before pszStart or what lies in front is not a well-formed sequence.
const char *RTUtf8PrevCpStart(const char *pszStart, const char *psz);
inline char *RTUtf8PrevCpStart(char *pszStart, char *psz)
{
    return const_cast<char *>(RTUtf8PrevCpStart(const_cast<const char *>(pszStart), const_cast<const char *>(psz)));
}

// Heap strings. RTStrRelease frees any string the runtime allocated (UTF-8,
// UTF-16, code points, formatter output); null is ignored.
void RTStrRelease(void *pvString);

// A block of max(cb, 1) bytes whose first byte is NUL, or null.
char *RTStrAllocate(size_t cb, const char *pszTag);
// A copy of psz (must not be null), or null when the heap is exhausted.
char *RTStrDuplicate(const char *psz, const char *pszTag);
// A terminated copy of the bytes of psz before its first NUL within cchMax
// bytes (all cchMax bytes when there is none), or null.
char *RTStrDuplicateN(const char *psz, size_t cchMax, const char *pszTag);
// As RTStrDuplicateN into *ppsz; ERR_NO_UTF8_MEMORY with *ppsz null on failure.
int RTStrDuplicateNEx(char **ppsz, const char *psz, size_t cchMax, const char *pszTag);
// Resizes *ppsz (which may be null) to cbNew bytes; the last byte of the new
// block is set to NUL, a fresh block also gets a NUL first byte. cbNew 0
// releases the string and stores null. Failure: ERR_NO_UTF8_MEMORY, *ppsz
// unchanged and still valid.
int RTStrResize(char **ppsz, size_t cbNew, const char *pszTag);

// Fixed-buffer utilities. Sizes are in bytes and include the terminator.

// Copies pszSrc into pszDst. When it does not fit, the first cbDst - 1 bytes
// are stored and terminated (nothing when cbDst is 0) and the result is
// ERR_BUFFER_OVERFLOW; the cut may split a UTF-8 sequence.
int RTStrCopySized(char *pszDst, size_t cbDst, const char *pszSrc);
// Appends pszSrc to the terminated string in pszDst. ERR_INVALID_PARAMETER
// (nothing written) when there is no terminator within cbDst bytes; when the
// result does not fit, what fits is stored, terminated, and the result is
// ERR_BUFFER_OVERFLOW.
int RTStrAppendSized(char *pszDst, size_t cbDst, const char *pszSrc);
// Byte-wise (unsigned) comparison; returns the difference of the first
// differing bytes. Null is less than any string; two nulls are equal.
int RTStrCompare(const char *psz1, const char *psz2);
// Compares the UTF-8 string psz1 with the ASCII string psz2, ignoring the case
// of A-Z. A code point from 0x80 up that differs from the byte in psz2 makes
// psz1 greater; from an invalid sequence on the rest is compared byte-wise.
// Null pointers as RTStrCompare.
int RTStrCaseCompareAscii(const char *psz1, const char *psz2);
// First character of psz that is not a space, tab, LF, VT, FF or CR.
const char *RTStrSkipSpace(const char *psz);
inline char *RTStrSkipSpace(char *psz) { return const_cast<char *>(RTStrSkipSpace(const_cast<const char *>(psz))); }
// First occurrence of pszFind in psz; psz itself when pszFind is empty; null
// when either is null or there is none.
const char *RTStrFind(const char *psz, const char *pszFind);
inline char *RTStrFind(char *psz, const char *pszFind)
{
    return const_cast<char *>(RTStrFind(const_cast<const char *>(psz), pszFind));
}

#include <pryx/utf16.h>
#if __has_include(<pryx/strformat.h>)
# include <pryx/strformat.h>
#endif
