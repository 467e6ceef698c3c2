// Command-line option parser and command-line splitting.
//
// The parser walks a UTF-8 argument vector against a caller's table of option
// definitions and hands back one item per call. It never allocates and never
// copies: every string it returns points into the caller's vector, which it
// may reorder in place (RTOPTINIT_FLAGS_OPTS_FIRST, "--", values that follow
// their option).
#pragma once

#include <pryx/types.h>

// Value types, in the low five bits of RTOPTDEF::fFlags and of the flags of
// RTGetOptNextValue. Values 12 and 13 are reserved and rejected.
inline constexpr uint32_t RTOPT_REQ_NOTHING = 0;
inline constexpr uint32_t RTOPT_REQ_STRING = 1;
inline constexpr uint32_t RTOPT_REQ_INT8 = 2;
inline constexpr uint32_t RTOPT_REQ_UINT8 = 3;
inline constexpr uint32_t RTOPT_REQ_INT16 = 4;
inline constexpr uint32_t RTOPT_REQ_UINT16 = 5;
inline constexpr uint32_t RTOPT_REQ_INT32 = 6;
inline constexpr uint32_t RTOPT_REQ_UINT32 = 7;
inline constexpr uint32_t RTOPT_REQ_INT64 = 8;
inline constexpr uint32_t RTOPT_REQ_UINT64 = 9;
inline constexpr uint32_t RTOPT_REQ_IPV4ADDR = 10;
inline constexpr uint32_t RTOPT_REQ_IPV4CIDR = 11;
inline constexpr uint32_t RTOPT_REQ_MACADDR = 14;
inline constexpr uint32_t RTOPT_REQ_UUID = 15;
inline constexpr uint32_t RTOPT_REQ_BOOL_ONOFF = 16;
inline constexpr uint32_t RTOPT_REQ_BOOL = 17;
inline constexpr uint32_t RTOPT_REQ_UINT32_PAIR = 18;
inline constexpr uint32_t RTOPT_REQ_UINT64_PAIR = 19;
inline constexpr uint32_t RTOPT_REQ_UINT32_OPTIONAL_PAIR = 20;
inline constexpr uint32_t RTOPT_REQ_UINT64_OPTIONAL_PAIR = 21;
inline constexpr uint32_t RTOPT_REQ_MASK = 0x0000001F;

// Modifier bits of RTOPTDEF::fFlags. At most one base flag, and only on the
// integer and pair types.
inline constexpr uint32_t RTOPT_FLAG_HEX = 0x00010000;          // base 16; a 0x or 0X prefix is skipped
inline constexpr uint32_t RTOPT_FLAG_OCT = 0x00020000;          // base 8
inline constexpr uint32_t RTOPT_FLAG_DEC = 0x00040000;          // base 10 only, no 0x fallback
inline constexpr uint32_t RTOPT_FLAG_INDEX = 0x00080000;        // long name followed by a decimal index (--disk2)
inline constexpr uint32_t RTOPT_FLAG_INDEX_DEF_0 = 0x00100000;  // index option without digits takes index 0
inline constexpr uint32_t RTOPT_FLAG_INDEX_DEF_1 = 0x00200000;  // ... index 1
inline constexpr uint32_t RTOPT_FLAG_INDEX_DEF_2 = 0x00300000;  // ... index 2
inline constexpr uint32_t RTOPT_FLAG_INDEX_DEF_MASK = 0x00300000;
inline constexpr uint32_t RTOPT_FLAG_INDEX_DASH = 0x00400000;   // one dash may separate name and index (--disk-2)
inline constexpr uint32_t RTOPT_FLAG_ICASE = 0x00800000;        // long name matches regardless of ASCII case

// Initialisation flags of RTGetOptInit.
inline constexpr uint32_t RTOPTINIT_FLAGS_OPTS_FIRST = 1;   // every option comes back before any non-option
inline constexpr uint32_t RTOPTINIT_FLAGS_NO_STD_OPTS = 2;  // no built-in --help/-help/--version/-version/-?

// One option definition. A table is a plain array owned by the caller; the
// parser neither copies nor validates it.
struct RTOPTDEF
{
    // Literal long name ("--path", "-path", "/path", "/?"), UTF-8; null for
    // an option that exists only as a short option.
    const char *pszLong;
    // Returned by RTGetOpt on a match. A value below 0x80 also makes the
    // option match as a dash followed by that character.
    int iShort;
    // RTOPT_REQ_* value type plus RTOPT_FLAG_* modifiers.
    uint32_t fFlags;
};
typedef RTOPTDEF *PRTOPTDEF;
typedef const RTOPTDEF *PCRTOPTDEF;

// IPv4 address: the four octets in text order.
union RTNETADDRIPV4
{
    uint8_t au8[4];
    uint32_t u;
};

// IPv4 network. Both numbers have the first octet in the most significant
// byte: 10.1.0.0/16 is uNetwork 0x0A010000, uNetmask 0xFFFF0000.
struct RTOPTIPV4CIDR
{
    uint32_t uNetwork;
    uint32_t uNetmask;
};

// MAC address: the six octets in text order.
struct RTMAC
{
    uint8_t au8[6];
};

// UUID. The 8-4-4-4-12 text fills Gen with the first three groups as numbers
// in host byte order and the last two as bytes in text order, the layout of a
// Windows GUID.
union RTUUID
{
    uint8_t au8[16];
    struct
    {
        uint32_t u32TimeLow;
        uint16_t u16TimeMid;
        uint16_t u16TimeHiAndVersion;
        uint8_t u8ClockSeqHiAndReserved;
        uint8_t u8ClockSeqLow;
        uint8_t au8Node[6];
    } Gen;
};

// What one RTGetOpt or RTGetOptNextValue call hands back. Which member is
// meaningful follows from the result and the option's value type:
//   pDef       option without a value, and every error after a match
//   psz        string value, non-option argument (INF_GETOPT_NOT_OPTION),
//              culprit of ERR_GETOPT_UNKNOWN_OPTION
//   i8..u64    integer types
//   IPv4Addr, CidrIPv4, MacAddr, Uuid, f, PairU32, PairU64  the other types
//   BadValue   ERR_GETOPT_INVALID_ARGUMENT_FORMAT after a match: the matched
//              definition and the value text that failed to convert
// Every call clears the whole union first. Strings point into the argument
// vector and live as long as it does.
union RTOPTVALUE
{
    PCRTOPTDEF pDef;
    const char *psz;
    int8_t i8;
    uint8_t u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    RTNETADDRIPV4 IPv4Addr;
    RTOPTIPV4CIDR CidrIPv4;
    RTMAC MacAddr;
    RTUUID Uuid;
    bool f;
    struct
    {
        uint32_t uFirst;
        uint32_t uSecond;
    } PairU32;
    struct
    {
        uint64_t uFirst;
        uint64_t uSecond;
    } PairU64;
    struct
    {
        PCRTOPTDEF pDef;        // same storage as the pDef member
        const char *pszValue;   // the text that did not convert
    } BadValue;
};
typedef RTOPTVALUE *PRTOPTVALUE;
typedef const RTOPTVALUE *PCRTOPTVALUE;

// Parser state, owned by the caller (usually on its stack). Filled by
// RTGetOptInit; the fields are for the parser, except uIndex, which callers
// read after an RTOPT_FLAG_INDEX option matched.
struct RTOPTSTATE
{
    int iNext;                // next argument to examine
    char **papszArgs;         // the caller's vector, reordered in place
    int cArgs;
    PCRTOPTDEF paOptions;
    size_t cOptions;
    const char *pszNextShort; // inside a group of short options (-xs), else null
    PCRTOPTDEF pDef;          // definition of the last successful match, else null
    uint32_t uIndex;          // index of the last RTOPT_FLAG_INDEX match; UINT32_MAX when none
    uint32_t fFlags;          // RTOPTINIT_FLAGS_*
    int32_t cNonOptions;      // non-options held back; INT32_MAX: all the rest are non-options
};
typedef RTOPTSTATE *PRTOPTSTATE;

// Prepares pState for walking papszArgs[iFirst..cArgs-1] against the cOptions
// definitions in paOptions. The table and the vector must outlive the state;
// the vector must be writable (it is reordered). iFirst is usually 1, which
// skips the program name. Returns ERR_INVALID_PARAMETER for flags other than
// RTOPTINIT_FLAGS_*, else SUCCESS.
int RTGetOptInit(PRTOPTSTATE pState, int cArgs, char **papszArgs, PCRTOPTDEF paOptions,
                 size_t cOptions, int iFirst, uint32_t fFlags);

// Takes the next item from the vector. Returns
//   0                         no arguments remain;
//   the option's iShort (>0)  an option matched: its converted value is in
//                             *pValue (pDef for options without a value), and
//                             pState->pDef / pState->uIndex are set;
//   INF_GETOPT_NOT_OPTION     pValue->psz is an argument that is no option;
//   a negative status         ERR_GETOPT_UNKNOWN_OPTION (pValue->psz names
//                             the argument, the rest of a group, or the bad
//                             boolean word), ERR_GETOPT_REQUIRED_ARGUMENT_MISSING,
//                             ERR_GETOPT_INVALID_ARGUMENT_FORMAT (pValue->BadValue),
//                             ERR_GETOPT_INDEX_MISSING, ERR_INTERNAL_ERROR (bad
//                             definition), or the UTF-8 decoding status of an
//                             argument's first character.
// Stop calling at the first negative result.
int RTGetOpt(PRTOPTSTATE pState, PRTOPTVALUE pValue);

// Takes the next argument as one more value of the option RTGetOpt just
// returned (for options with two values, such as --msi-prop NAME VALUE).
// fFlags holds the RTOPT_REQ_* type (required) and may hold a base flag.
// Returns SUCCESS with the value in *pValue; ERR_GETOPT_REQUIRED_ARGUMENT_MISSING
// when no argument is left; ERR_INVALID_PARAMETER for flags without a type or
// with bits outside the type and RTOPT_FLAG_* ranges; otherwise the
// conversion's status, as for RTGetOpt. pValue->pDef is the state's last
// definition wherever RTGetOpt would leave the definition.
int RTGetOptNextValue(PRTOPTSTATE pState, PRTOPTVALUE pValue, uint32_t fFlags);

// Prints the standard message for an RTGetOpt or RTGetOptNextValue result
// and its union through RTMsgPrintError ("<program>: error: ..."). Returns
// RTEXITCODE_SYNTAX (2) whatever the input.
int RTGetOptReportError(int ch, PCRTOPTVALUE pValue);

// Flags of RTGetOptArgvFromCmdLine. Only bits 0-2 are examined.
inline constexpr uint32_t RTOPTARGV_MS_STYLE = 0;       // Microsoft runtime quoting rules
inline constexpr uint32_t RTOPTARGV_BOURNE_SH = 1;      // Bourne shell quoting rules
inline constexpr uint32_t RTOPTARGV_STYLE_MASK = 3;     // values 2 and 3 are invalid
inline constexpr uint32_t RTOPTARGV_MODIFY_INPUT = 4;   // split inside pszCmdLine itself

// Splits the UTF-8 command line into arguments. pszSeparators is a UTF-8 set
// of separator code points; null means " \t\n\r". The arguments are written
// into pszCmdLine itself with RTOPTARGV_MODIFY_INPUT (which must then be
// writable and outlive the vector), otherwise into one heap copy. On SUCCESS
// *ppapszArgv is a heap array of *pcArgs argument pointers followed by a null
// pointer; release it with RTGetOptArgvFree (the runtime's start-up never
// does: its vector lives until the process ends). On failure the outputs are
// null and 0 and nothing stays allocated: ERR_INVALID_FLAGS (style 2 or 3),
// ERR_INVALID_PARAMETER (empty separator string), ERR_NO_UTF8_MEMORY (the
// copy), ERR_NO_MEMORY (the pointer array), or the UTF-8 decoding status of
// the command line or of the separators.
int RTGetOptArgvFromCmdLine(char ***ppapszArgv, int *pcArgs, const char *pszCmdLine,
                            uint32_t fFlags, const char *pszSeparators);

// Releases a vector from RTGetOptArgvFromCmdLine: the pointer array and, when
// one was made, the copy of the command line. Reordering the vector (as
// RTGetOpt does) is allowed before the release. Null is ignored.
void RTGetOptArgvFree(char **papszArgv);

// Converts the text pszValue of an option by the type (RTOPT_REQ_*) and base
// flags in fFlags into *pValue. On failure *pValue keeps what it held, except
// that BadValue.pszValue names the text (ERR_GETOPT_INVALID_ARGUMENT_FORMAT)
// or, for a word that is no boolean, psz does (ERR_GETOPT_UNKNOWN_OPTION); a
// type or base the converter does not know gives ERR_INTERNAL_ERROR.
typedef int RTOPTCONVERTFN(uint32_t fFlags, const char *pszValue, PRTOPTVALUE pValue);
struct RTOPTVALUECONVERTER
{
    RTOPTCONVERTFN *pfnConvert;
};
// The converter RTGetOpt and RTGetOptFetchValue use. The runtime defines it
// as {RTGetOptConvertAny}; a program whose options take nothing or a string
// defines it as {RTGetOptConvertString} and so links none of the number,
// address and boolean parsers (and the runtime's definition not at all).
extern const RTOPTVALUECONVERTER g_RTGetOptValueConverter;
RTOPTCONVERTFN RTGetOptConvertAny;     // every RTOPT_REQ_* type
RTOPTCONVERTFN RTGetOptConvertString;  // RTOPT_REQ_STRING only
