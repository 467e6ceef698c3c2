// UTF-16 strings: 16-bit units in host byte order ending in a 0 unit. Lengths
// and buffer sizes are in units unless a name says bytes (cb); RTSTR_MAX means
// "up to the terminator". Strings allocated here are released with
// RTStrRelease.
//
// Validation: a unit 0xD800..0xDBFF must be followed by one of 0xDC00..0xDFFF;
// any other unit in 0xD800..0xDFFF gives ERR_INVALID_UTF16, the units 0xFFFE
// and 0xFFFF give ERR_NONCHARACTER_CODE_POINT.
#pragma once

#include <pryx/types.h>
#include <pryx/string.h>

// Units before the terminator; 0 for null.
size_t RTUtf16Length(PCRTUTF16 pwsz);

// Decodes the code point at *ppwsz into *pCp. Success moves *ppwsz behind the
// unit or surrogate pair (a 0 unit decodes as 0 and is consumed). Failure
// stores RTCP_INVALID, moves *ppwsz by one unit and returns ERR_INVALID_UTF16
// or ERR_NONCHARACTER_CODE_POINT. A high surrogate looks at the unit behind it,
// which may be the terminator.
int RTUtf16DecodeCp(PCRTUTF16 *ppwsz, PRTUNICP pCp);
// As RTUtf16DecodeCp for big-endian units.
int RTUtf16BEDecodeCp(PCRTUTF16 *ppwsz, PRTUNICP pCp);

// Counts the UTF-8 bytes (terminator not counted) needed for at most cwc units
// of pwsz. pcch (optional) receives the count, or RTSTR_MAX on failure.
int RTUtf16CalcUtf8Length(PCRTUTF16 pwsz, size_t cwc, size_t *pcch);

// Converts at most cwcString units of pwszString (RTSTR_MAX: to the
// terminator) to UTF-8. The whole source is validated before anything is
// written.
//  - Caller buffer: when cch is not 0 and *ppsz is not null, *ppsz is a
//    buffer of cch bytes; when the text does not fit with its terminator the
//    result is ERR_BUFFER_OVERFLOW and the buffer is left unchanged.
//  - Otherwise a buffer of max(cch, needed + 1) bytes is allocated and stored
//    in *ppsz (release with RTStrRelease); on any failure *ppsz is null.
//    Allocation failure: ERR_NO_UTF8_MEMORY.
// pcch (optional) receives the bytes the text needs, terminator not counted;
// it is reported with ERR_BUFFER_OVERFLOW too and is 0 after a validation
// failure.
int RTUtf16ToUtf8Ex(PCRTUTF16 pwszString, size_t cwcString, char **ppsz, size_t cch, size_t *pcch,
                    const char *pszTag);
// Converts pwszString to a new UTF-8 string in *ppsz (release with
// RTStrRelease). Failure: *ppsz is null; ERR_INVALID_UTF16,
// ERR_NONCHARACTER_CODE_POINT or ERR_NO_UTF8_MEMORY.
int RTUtf16ToUtf8(PCRTUTF16 pwszString, char **ppsz, const char *pszTag);

// An empty UTF-16 buffer of cb bytes raised to an even number, at least 2, or
// null. Release with RTStrRelease.
PRTUTF16 RTUtf16Allocate(size_t cb, const char *pszTag);
// A copy of pwsz (must not be null) with its terminator, or null.
PRTUTF16 RTUtf16Duplicate(PCRTUTF16 pwsz, const char *pszTag);
// Resizes *ppwsz (which may be null) to cbNew bytes raised to an even number;
// the last unit of the new block is set to 0, a fresh block also gets a 0
// first unit. cbNew 0 releases the string and stores null. Failure:
// ERR_NO_STR_MEMORY, *ppwsz unchanged and still valid.
int RTUtf16Resize(PRTUTF16 *ppwsz, size_t cbNew, const char *pszTag);
