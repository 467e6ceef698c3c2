// The printf-style format engine and its fixed-buffer and heap front ends.
//
// The engine walks a format string, takes the arguments from a va_list and
// hands the text piece by piece to an output callback (RTFMTOUTPUTFN, see
// types.h); it never allocates and keeps no state outside the caller's frame.
// Beyond the C conversions it knows:
//   %N   nested format: a format string and a va_list * (the caller's list is
//        not advanced)
//   %M   format replacement: the rest of the format is dropped and formatting
//        goes on with the given format string and the same arguments
//   %R.. extended types (%RU64, %Rrc, %RTbool, %Rhxd, %R[name], ...)
//   %ls  UTF-16 string, %Ls UTF-32 string, both printed as UTF-8
//   '    flag: groups decimal digits by three with a space ("1 234 567")
// Floating-point values print as a hexadecimal mantissa and a binary exponent
// ("+1m0x0000000000000^0"), never in decimal.
//
// Differences from C printf worth knowing: a width is not reduced by the
// precision ("%5.3d" of 7 is "    007"), '0' also applies with a precision,
// "%#x" and "%#o" of 0 print "0x0" and "00", "%.0d" of 0 prints "0", a
// negative precision from '*' counts as 0, numbers are at most 63 characters
// wide, "%p" prints at least 8 digits with leading zeros and no "0x", and
// "%hd"/"%hhd" cut the value to 16 or 8 bits like C does.
#pragma once

#include <pryx/types.h>

// Flags passed to the number formatter and to type handlers.
inline constexpr uint32_t RTFMT_CAPITAL = 0x0001;   // upper-case hex digits and "0X"
inline constexpr uint32_t RTFMT_LEFT = 0x0002;      // left-justify within the width
inline constexpr uint32_t RTFMT_ZEROPAD = 0x0004;   // pad numbers with zeros
inline constexpr uint32_t RTFMT_SPECIAL = 0x0008;   // "0x"/"0X" in base 16, "0" in base 8
inline constexpr uint32_t RTFMT_SIGNED = 0x0010;    // the value is signed
inline constexpr uint32_t RTFMT_PLUS = 0x0020;      // "+" before a non-negative signed value
inline constexpr uint32_t RTFMT_BLANK = 0x0040;     // " " before a non-negative signed value
inline constexpr uint32_t RTFMT_WIDTH = 0x0080;     // a width was given
inline constexpr uint32_t RTFMT_PRECISION = 0x0100; // a precision was given
inline constexpr uint32_t RTFMT_GROUPED = 0x0200;   // group decimal digits by three
inline constexpr uint32_t RTFMT_HIDDEN = 0x0400;    // value must not be shown (%RKv)
inline constexpr uint32_t RTFMT_8BIT = 0x0800;
inline constexpr uint32_t RTFMT_16BIT = 0x1000;
inline constexpr uint32_t RTFMT_32BIT = 0x2000;
inline constexpr uint32_t RTFMT_64BIT = 0x4000;

// Optional per-call handler for conversion letters the engine does not know.
// *ppszFormat points at the conversion letter; the handler advances it past
// what it understands, takes its arguments from *pArgs, writes through
// pfnOutput and returns the sum of pfnOutput's results. Whatever it leaves
// unconsumed is printed as literal text. cchWidth and cchPrecision are -1 when
// not given; chArgSize is the size code: 0, 'l', 'L' (ll, q, I64), 'h', 'H'
// (hh), 'j' (j, I), 'z' or 't'.
typedef size_t (*RTFMTTYPEFN)(void *pvArg, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat,
                              va_list *pArgs, int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize);

// Formats pszFormat with args into pfnOutput. pfnFormat (may be null) gets the
// conversions the engine does not know. Every run ends with one call of
// pfnOutput(pvArgOutput, null, 0) whose result is not counted; nested runs
// make their own end calls. Returns the sum of pfnOutput's results.
size_t RTStrFmtV(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTFMTTYPEFN pfnFormat, void *pvArgFormat,
                 const char *pszFormat, va_list args);
size_t RTStrFmt(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTFMTTYPEFN pfnFormat, void *pvArgFormat,
                const char *pszFormat, ...);

// Bytes a buffer for RTStrFmtNumber must hold: the 64 digits of a base-2
// value, its sign and the terminator.
inline constexpr size_t RTSTRFMT_NUMBER_BUF = 66;

// Converts u64Value in uiBase (2 to 16; any other base means 10) with the
// width, precision (-1: none) and RTFMT_* flags into pszBuf, which must hold
// RTSTRFMT_NUMBER_BUF bytes. Padding and precision zeros never take the text
// past 63 characters, so bases 8, 10 and 16 give at most 63; only the digits
// of a base-2 value go further (sign and 64 digits, 65 characters). Returns
// the length of the terminated text.
int RTStrFmtNumber(char *pszBuf, uint64_t u64Value, unsigned uiBase, int cchWidth, int cchPrecision,
                   uint32_t fFlags);
// As RTStrFmtNumber into a buffer of cbBuf bytes (flag bits from RTFMT_8BIT up
// are replaced by the value's width). When the text does not fit with its
// terminator, the first cbBuf - 1 characters and a terminator are stored
// (nothing when cbBuf is 0) and the result is ERR_BUFFER_OVERFLOW.
int RTStrFmtU32(char *pszBuf, size_t cbBuf, uint32_t u32Value, unsigned uiBase, int cchWidth, int cchPrecision,
                uint32_t fFlags);
int RTStrFmtU64(char *pszBuf, size_t cbBuf, uint64_t u64Value, unsigned uiBase, int cchWidth, int cchPrecision,
                uint32_t fFlags);
// Writes *prd as sign, mantissa in hex and binary exponent: "+1m0x0000000000000^0",
// "-0", "+Inf", "+QNan"; RTFMT_SPECIAL adds the NaN payload and a subnormal
// marker. Width and precision are not used. Returns the length, or
// ERR_BUFFER_OVERFLOW with a cut, terminated text (nothing when cbBuf is 0).
int RTStrFmtDouble(char *pszBuf, size_t cbBuf, const double *prd, int cchWidth, int cchPrecision, uint32_t fFlags);

// Formats into pszBuffer of cbBuffer bytes, cutting the text silently (at a
// byte boundary, possibly inside a UTF-8 sequence). The buffer is terminated
// unless cbBuffer is 0. Returns the number of characters stored.
size_t RTStrPrintfTruncV(char *pszBuffer, size_t cbBuffer, const char *pszFormat, va_list args);
size_t RTStrPrintfTrunc(char *pszBuffer, size_t cbBuffer, const char *pszFormat, ...);

// Formats into pszBuffer of cbBuffer bytes. Returns the length when the whole
// text fits with its terminator; otherwise what fits is stored, terminated,
// and the result is the negative of the buffer size the text needs (length +
// 1). With cbBuffer 0 nothing is written and the result is negative.
ptrdiff_t RTStrPrintfChkV(char *pszBuffer, size_t cbBuffer, const char *pszFormat, va_list args);
ptrdiff_t RTStrPrintfChk(char *pszBuffer, size_t cbBuffer, const char *pszFormat, ...);

// Formats into a new heap string stored in *ppszBuffer (release it with
// RTStrRelease) and returns its length. Failure (out of memory, or a text
// beyond 1 GiB per step): *ppszBuffer is null, the result is -1 and nothing is
// left allocated.
ptrdiff_t RTStrPrintfAllocV(char **ppszBuffer, const char *pszFormat, va_list args, const char *pszTag);
ptrdiff_t RTStrPrintfAlloc(char **ppszBuffer, const char *pszTag, const char *pszFormat, ...);

// Arguments of the extended types that are records.

// %RTfp32 and %RTfp64: far pointers, passed by value.
struct RTFAR32
{
    uint32_t off;
    uint16_t sel;
};
struct RTFAR64
{
    uint64_t off;
    uint16_t sel;
};

// %RTnaddr: a network address.
inline constexpr uint32_t RTNETADDRTYPE_IPV4 = 1;
inline constexpr uint32_t RTNETADDRTYPE_IPV6 = 2;
inline constexpr uint32_t RTNETADDRTYPE_MAC = 4;
inline constexpr uint32_t RTNETADDR_PORT_NA = UINT32_MAX; // no port
struct RTNETADDR
{
    uint8_t abAddr[16]; // IPv4 in the first 4 bytes, IPv6 in all 16, MAC in the first 6
    uint32_t enmType;   // RTNETADDRTYPE_*
    uint32_t uPort;     // RTNETADDR_PORT_NA when there is none
};

// Handler of a named type (%R[name]): receives the entry's name and user
// pointer and the one pointer-sized argument of the conversion; returns the
// sum of pfnOutput's results.
typedef size_t (*RTFMTNAMEDTYPEFN)(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *pszType,
                                   const void *pvValue, int cchWidth, int cchPrecision, uint32_t fFlags,
                                   void *pvUser);

// The %R types come in families, each chosen by the letter after "%R" and
// kept in a unit of its own. Handler of a family: *ppszFormat points at the
// 'R' and is moved past the type; the arguments are taken from *pArgs; the
// result is the sum of pfnOutput's results.
typedef size_t RTSTRFMTRTFAMILYFN(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                                  int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize);
struct RTSTRFMTRTFAMILY
{
    char chPrefix;                   // the letter after "%R"
    RTSTRFMTRTFAMILYFN *pfnHandler;
};
struct RTSTRFMTRTFAMILIES
{
    const RTSTRFMTRTFAMILY *paFamilies;
    size_t cFamilies;
};
// The families the format engine knows. The runtime defines this with every
// family below; a program that defines it itself links only the families it
// lists (and the runtime's definition not at all). A %R type of a family
// that is not listed consumes no argument: "%R" and the letter print
// nothing, the rest of the type's name is ordinary text.
extern const RTSTRFMTRTFAMILIES g_RTStrFmtRtFamilies;

RTSTRFMTRTFAMILYFN rtStrFormatRtTypes;     // C G H I K R T U X: %RU32, %RX64, %RTbool, %RTuuid, ...
RTSTRFMTRTFAMILYFN rtStrFormatRtNumbers;   // the same letters without the records (%RTuuid, %RTnaipv6, ...)
RTSTRFMTRTFAMILYFN rtStrFormatRtStatus;    // r: %Rrc, %Rrs, %Rra, %Rrf
RTSTRFMTRTFAMILYFN rtStrFormatRtWinError;  // w: %Rwc, %Rwa, %Rwf
RTSTRFMTRTFAMILYFN rtStrFormatRtHex;       // h: %Rhxd, %Rhcb, %Rhrc, ...
RTSTRFMTRTFAMILYFN rtStrFormatRtEscaped;   // M: %RMpa, %RMes, %RMjs, ...
RTSTRFMTRTFAMILYFN rtStrFormatRtNames;     // b: %Rbn, %Rbls
RTSTRFMTRTFAMILYFN rtStrFormatRtFunction;  // f: %Rfn
RTSTRFMTRTFAMILYFN rtStrFormatRtCpuReg;    // A: %RAx86[cr0], %RAx86[cr4]
RTSTRFMTRTFAMILYFN rtStrFormatRtTime;      // D: %RDtimespec
