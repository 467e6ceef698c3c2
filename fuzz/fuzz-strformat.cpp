// The format engine with fixed format strings that cover every conversion,
// size prefix, flag and extended %R type; the input gives the argument
// values, the widths and precisions (as '*' arguments), the strings and
// byte blocks the pointers point at (each a block of its own size), the
// buffer size and which of a case's format strings runs. Format strings never
// come from the input, except one conversion per input assembled from known
// parts with arguments of the types it takes. Properties: that conversion
// prints what the host's snprintf prints where the two share the rules, and
// what the reference (model-strformat.h) says everywhere; the callback,
// heap, checked and truncating front ends agree on the text; a small buffer
// gets its start, terminated, and the documented result; no read or write
// leaves a block.
#include <pryx/err.h>
#include <pryx/errinfo.h>
#include <pryx/strformat.h>
#include <pryx/string.h>
#include <pryx/file.h>

#include "fuzz-common.h"
#include "model-strformat.h"

#include <limits.h>

namespace {

size_t g_uBufSel;   // picks the buffer size of the checked and truncating runs
size_t g_iWanted;   // the one Check of the case that runs
// The count must start at 0 before each walk of a case, and both walks must make the same Wanted
// calls, or the index picked after the first walk means another Check in the second.
size_t g_cChecks;   // Checks met so far in the case

size_t Collect(void *pvArg, const char *pach, size_t cch)
{
    // An empty piece appends nothing, so pach is not used when cch is 0.
    if (cch)
        static_cast<std::string *>(pvArg)->append(pach, cch);
    return cch;
}

// Counts a Check; true for the one that is to run.
bool Wanted()
{
    // The post-increment compares the index before this call and counts the call whether it
    // matches or not. With g_iWanted at 2, the third call returns true.
    return g_cChecks++ == g_iWanted;
}

// Passes the same arguments to four front ends in turn and takes the heap result as the reference
// for the other three. An argument that points at something is therefore read up to four times and
// must stay valid and unchanged throughout.
template <typename... A>
void Run(const char *pszFormat, A... args)
{
    char *psz = nullptr;
    ptrdiff_t const cch = RTStrPrintfAlloc(&psz, "fuzz/strformat", pszFormat, args...);
    FUZZ_CHECK(cch >= 0 && psz && psz[cch] == '\0');
    std::string sOut;
    size_t const cchOut = RTStrFmt(Collect, &sOut, nullptr, nullptr, pszFormat, args...);
    // Comparing by length with memcmp also covers text that follows an embedded NUL, where strcmp
    // would stop.
    FUZZ_CHECK(cchOut == (size_t)cch && sOut.size() == (size_t)cch && memcmp(sOut.data(), psz, (size_t)cch) == 0);

    // The modulus gives sizes from 0 to cch + 2. For a text of 5 characters that is 0 to 7: 0 to 5
    // are too small, 6 fits exactly and 7 leaves a byte spare.
    size_t const cbBuf = g_uBufSel % ((size_t)cch + 3);
    // Size 0 still gets a block of one byte, so that the '#' put there can show whether a front
    // end wrote despite being told there is no room.
    std::unique_ptr<char[]> pBuf(new char[cbBuf ? cbBuf : 1]);
    pBuf[0] = '#';
    ptrdiff_t const rcChk = RTStrPrintfChk(pBuf.get(), cbBuf, pszFormat, args...);
    if (cbBuf > (size_t)cch)
        FUZZ_CHECK(rcChk == cch && memcmp(pBuf.get(), psz, (size_t)cch + 1) == 0);
    else
    {
        // A text that does not fit gives the negated size it needs, terminator included. 5
        // characters into 4 bytes give -6, and the buffer holds the first 3 characters and a NUL.
        FUZZ_CHECK(rcChk == -(cch + 1));
        if (cbBuf)
            FUZZ_CHECK(pBuf[cbBuf - 1] == '\0' && memcmp(pBuf.get(), psz, cbBuf - 1) == 0);
        else
            FUZZ_CHECK(pBuf[0] == '#');
    }
    size_t const cchTrunc = RTStrPrintfTrunc(pBuf.get(), cbBuf, pszFormat, args...);
    // The truncating front end returns what it stored, not what it needed: 5 characters give 0 for
    // size 0, 3 for size 4 and 5 for size 6.
    size_t const cchExpected = !cbBuf ? 0 : (size_t)cch < cbBuf ? (size_t)cch : cbBuf - 1;
    FUZZ_CHECK(cchTrunc == cchExpected);
    if (cbBuf)
        FUZZ_CHECK(pBuf[cchTrunc] == '\0' && memcmp(pBuf.get(), psz, cchTrunc) == 0);
    // The reference text is released last because the comparisons above all read it.
    RTStrRelease(psz);
}

// The arguments are evaluated at the call even when this Check is not the one to run. They keep
// the types they have there, so the casts at the calls decide what size is passed for each
// conversion.
template <typename... A>
void Check(const char *pszFormat, A... args)
{
    if (Wanted())
        Run(pszFormat, args...);
}

// A nested run (%N) over a va_list of its own.
void CheckNested(const char *pszFormat, const char *pszNested, ...)
{
    // %N takes two arguments, the nested format and a pointer to a va_list. Run hands the same
    // pointer to each front end, so every one of them must find the list at its first argument for
    // the texts to agree. va_end has to wait until Check is back.
    va_list va;
    va_start(va, pszNested);
    Check(pszFormat, pszNested, &va);
    va_end(va);
}

// The values one input supplies to the cases. The pointers are borrowed from blocks that
// LLVMFuzzerTestOneInput owns and are valid only until it returns.
struct Args
{
    uint64_t au64[4];
    int cchWidth;      // small, for conversions whose width is not capped
    int cchWideWidth;  // any value, for numbers (capped at 63)
    int cchPrecision;
    int cchWidePrecision;
    double rd;
    const char *psz;            // terminated UTF-8 (any bytes)
    const char *pchBlock;       // cbBlock bytes, not terminated
    int cbBlock;
    const RTUTF16 *pwsz;        // terminated UTF-16 (any units)
    const RTUNICP *puszCps;     // terminated UTF-32 (any units)
    const uint8_t *pab16;       // 16 bytes
    RTERRINFO *pErrInfo;
    const RTNETADDR *pNetAddr;
    const RTTIMESPEC *pTime;
};

// A case must make at least one Wanted call, directly or through Check, because the total is used
// as a divisor. Which calls it makes must not depend on their results.
typedef void FNCASE(const Args &a);

// Size prefixes and conversions, with the C type each one reads.
struct NUMCONV
{
    const char *pszConv;
    char chType;   // 'i' int, 'l' long, 'L' long long
};
// The hh and h rows are 'i' because a char or short is promoted to int when passed through
// variable arguments.
const NUMCONV g_aNumConvs[] = {
    {"d", 'i'},   {"i", 'i'},    {"u", 'i'},    {"o", 'i'},    {"x", 'i'},   {"X", 'i'},   {"hhd", 'i'},
    {"hd", 'i'},  {"ld", 'l'},   {"lld", 'L'},  {"Ld", 'L'},   {"qd", 'L'},  {"I64d", 'L'}, {"I32d", 'i'},
    {"Id", 'L'},  {"jd", 'L'},   {"zd", 'l'},   {"td", 'l'},   {"hhu", 'i'}, {"hu", 'i'},  {"lu", 'l'},
    {"llu", 'L'}, {"zu", 'l'},   {"lx", 'l'},   {"llX", 'L'},  {"llo", 'L'}, {"hhx", 'i'}, {"hX", 'i'},
};
const char *const g_apszFlagSets[] = {"", "+", " ", "#", "'", "-", "0", "+-0#' ", "0#", "-#", "+0", "' ", "0'"};

// Each row of the table counts as one Check. Wanted is called directly so that the format is built
// only for the row that runs.
void CaseNumbers(const Args &a)
{
    for (size_t i = 0; i < RT_ELEMENTS(g_aNumConvs); i++)
    {
        if (!Wanted())
            continue;
        const NUMCONV &Conv = g_aNumConvs[i];
        // Adding i gives neighbouring rows different flags for the same input. With 13 sets,
        // au64[3] = 15 picks set 2 (a space) for row 0 and set 6 (\"0\") for row 4.
        const char *pszFlags = g_apszFlagSets[(a.au64[3] + i) % RT_ELEMENTS(g_apszFlagSets)];
        // For flags \"0\" and conversion \"d\" this gives [%0*.*d|%0*d|%d], which reads width,
        // precision, value, width, value, value. The calls below must keep that order.
        std::string const sFmt = std::string("[%") + pszFlags + "*.*" + Conv.pszConv + "|%" + pszFlags + "*"
                               + Conv.pszConv + "|%" + Conv.pszConv + "]";
        std::unique_ptr<char[]> pszFmt = FuzzExactString(sFmt);
        if (Conv.chType == 'L')
            Run(pszFmt.get(), a.cchWideWidth, a.cchWidePrecision, (long long)a.au64[0], a.cchWidth,
                  (long long)a.au64[1], (long long)a.au64[2]);
        else if (Conv.chType == 'l')
            Run(pszFmt.get(), a.cchWideWidth, a.cchWidePrecision, (long)a.au64[0], a.cchWidth, (long)a.au64[1],
                  (long)a.au64[2]);
        else
            Run(pszFmt.get(), a.cchWideWidth, a.cchWidePrecision, (int)a.au64[0], a.cchWidth, (int)a.au64[1],
                  (int)a.au64[2]);
    }
    // The two literal zeros go to %.0d and %#.0x, the case in which standard C prints no digits
    // for a zero value.
    Check("%5d|%-5u|%05x|%.3o|%5.3d|%.0d|%#.0x|%+.2d|%.d", (int)a.au64[1], (unsigned)a.au64[1], (unsigned)a.au64[2],
          (unsigned)a.au64[2], (int)a.au64[3], 0, 0, (int)a.au64[3], (int)a.au64[0]);
}

void CaseCharsAndPointers(const Args &a)
{
    Check("%c|%*c|%-*c|%lc", (int)a.au64[0], a.cchWidth, (int)a.au64[1], a.cchWidth, (int)a.au64[2], (int)a.au64[3]);
    Check("%p|%*p|%#p|%-*p", (void *)(uintptr_t)a.au64[0], a.cchWideWidth, (void *)(uintptr_t)a.au64[1],
          (void *)(uintptr_t)a.au64[2], a.cchWideWidth, (void *)(uintptr_t)a.au64[3]);
    Check("%a|%A|%e|%E|%f|%F|%g|%G|%10.3f|%#a", a.rd, a.rd, a.rd, a.rd, a.rd, a.rd, a.rd, a.rd, a.rd, a.rd);
    // Only %c has an argument here. The other conversions, %n among them, must not fetch one,
    // since none was passed.
    Check("100%%|%%%c%%|%5%|%n|%k|%", (int)a.au64[0]);
    // A format that ends inside a conversion.
    Check("%5");
    Check("%-");
    Check("%l");
    Check("%*.*", a.cchWidth, a.cchPrecision);
}

void CaseStrings(const Args &a)
{
    Check("[%s|%*s|%-*s|%.*s|%*.*s]", a.psz, a.cchWidth, a.psz, a.cchWidth, a.psz, a.cchPrecision, a.psz, a.cchWidth,
          a.cchPrecision, a.psz);
    // A precision bounds the bytes read: the block has no terminator.
    Check("[%.*s|%-*.*S]", a.cbBlock, a.pchBlock, a.cchWidth, a.cbBlock, a.pchBlock);
    // The units are arbitrary, so unpaired surrogates occur; the UTF-32 values of the next Check
    // can lie beyond the Unicode range.
    Check("[%ls|%*ls|%-*.*ls|%lS]", a.pwsz, a.cchWidth, a.pwsz, a.cchWidth, a.cchPrecision, a.pwsz, a.pwsz);
    Check("[%Ls|%*Ls|%-*.*Ls]", a.puszCps, a.cchWidth, a.puszCps, a.cchWidth, a.cchPrecision, a.puszCps);
    // Besides null, the pointers 0x10 and 16 below the top of the address space must be recognised
    // by value, as reading through them would fault.
    Check("[%s|%ls|%Ls|%s|%ls]", (const char *)nullptr, (const RTUTF16 *)nullptr, (const RTUNICP *)nullptr,
          (const char *)(uintptr_t)0x10, (const RTUTF16 *)(uintptr_t)-16);
}

void CaseNestedAndReplaced(const Args &a)
{
    // The %ls after %*d depends on both the width and the number having been consumed; one
    // argument too few or too many would make it read a wrong pointer.
    CheckNested("<%N>", "%s:%*d:%ls", a.psz, a.cchWideWidth, (int)a.au64[0], a.pwsz);
    CheckNested("<%N>", "%u|%%|%.*s", (unsigned)a.au64[0], a.cbBlock, a.pchBlock);
    // Unlike %N, %M finds its format and the arguments for it in the same argument list. The next
    // Check chains two of them, so the second format comes from the list as well.
    Check("a%Mnever", "b%s|%lld|%5.2s", a.psz, (long long)a.au64[1], a.psz);
    Check("%M", "%M", "%d", (int)a.au64[2]);
}

const char *const g_apszTableTypes[] = {
    "Ci", "Cp", "Cr", "Cu", "Cv", "Cx", "Gi", "Gp", "Gr", "Gu", "Gv", "Gx", "Hi", "Hp", "Hr", "Hu", "Hv", "Hx",
    "I16", "I32", "I64", "I8", "Kv", "Rv", "Tbool", "Tfile", "Tfmode", "Tfoff", "Tfp16", "Tgid", "Tino", "Tint",
    "Tiop", "Tldrm", "Tnaipv4", "Tnthrd", "Tproc", "Tptr", "Treg", "Tsel", "Tsem", "Tsock", "Tthrd", "Tuid",
    "Tuint", "Tunicp", "Tutf16", "Txint", "U16", "U32", "U64", "U8", "X16", "X32", "X64", "X8",
};

// Argument size in bytes as the table reads it on this host.
unsigned TableArgSize(const char *pszType)
{
    // These are 8 bytes whatever the pointer size, while the next list follows the host's
    // pointers. A new 8-byte name in g_apszTableTypes must be added here, or only the low half of
    // its value is passed.
    static const char *const s_apsz64[] = {"Cp", "Gi", "Gp", "Gr", "Gu", "Gv", "Gx", "Hp", "I64", "Tfoff", "Tino",
                                           "Tptr", "U64", "X64"};
    static const char *const s_apszPtr[] = {"Hr", "Hv", "Rv", "Tfile", "Tldrm", "Tnthrd", "Treg", "Tsem", "Tsock",
                                            "Tthrd"};
    for (const char *psz : s_apsz64)
        if (!strcmp(psz, pszType))
            return 8;
    for (const char *psz : s_apszPtr)
        if (!strcmp(psz, pszType))
            return sizeof(void *);
    // The 8-bit and 16-bit types belong here too, as they are promoted to int when passed.
    return 4;
}

void CaseTableTypes(const Args &a)
{
    static const char *const s_apszFlags[] = {"", "#", "'", "0", "-", "+", " ", "#0"};
    for (const char *pszType : g_apszTableTypes)
    {
        if (!Wanted())
            continue;
        // Every type gets the same flags for one input: au64[3] = 10 picks entry 2 of 8, so U32
        // becomes [%'*.*RU32|%RU32].
        std::string const sFmt = std::string("[%") + s_apszFlags[a.au64[3] % RT_ELEMENTS(s_apszFlags)] + "*.*R"
                               + pszType + "|%R" + pszType + "]";
        std::unique_ptr<char[]> pszFmt = FuzzExactString(sFmt);
        if (TableArgSize(pszType) == 8)
            Run(pszFmt.get(), a.cchWideWidth, a.cchWidePrecision, a.au64[0], a.au64[1]);
        else
            Run(pszFmt.get(), a.cchWideWidth, a.cchWidePrecision, (uint32_t)a.au64[0], (uint32_t)a.au64[1]);
    }
    RTFAR32 Far32 = {(uint32_t)a.au64[0], (uint16_t)a.au64[1]};
    RTFAR64 Far64 = {a.au64[2], (uint16_t)a.au64[3]};
    Check("%RTfp32|%RTfp64", Far32, Far64);
    Check("%RU99|%RZ|%RT|%RTxyz|%RTb", (int)a.au64[0]);
}

void CaseRecordTypes(const Args &a)
{
    // An IPv6 address and a UUID each take all 16 bytes of the block, a MAC address the first 6.
    Check("%RTnaipv6|%RTmac|%RTuuid|%RTnaddr|%*RTnaipv6|%-*RTmac", a.pab16, a.pab16, a.pab16, a.pNetAddr,
          a.cchWidth, a.pab16, a.cchWidth, a.pab16);
    Check("%RTnaipv6|%RTmac|%RTuuid|%RTnaddr|%RDtimespec", (const void *)nullptr, (const void *)(uintptr_t)8,
          (const void *)nullptr, (const void *)nullptr, (const void *)nullptr);
    Check("%RTeic|%#RTeic|%RTeim|%#RTeim", a.pErrInfo, a.pErrInfo, a.pErrInfo, a.pErrInfo);
    Check("%RTeic|%RTeim", (const void *)nullptr, (const void *)nullptr);
    // The last %RAx86 names no register and has no argument.
    Check("%RDtimespec|%RAx86[cr0]|%RAx86[cr4]|%RAx86[cr3]|%RAx86", a.pTime, a.au64[0], a.au64[1], a.au64[2]);
}

void CaseStatusTypes(const Args &a)
{
    int const rc = (int)a.au64[0];
    uint32_t const uWin = (uint32_t)a.au64[1];
    // The last value is cut to 16 bits and sign-extended, since the status table only holds values
    // of that range and a random 32-bit one would seldom hit an entry.
    Check("%Rrc|%Rrs|%Rrf|%Rra|%Rrx|%*Rrc", rc, rc, rc, rc, rc, a.cchWidth, (int)(int16_t)a.au64[2]);
    Check("%Rwc|%Rwf|%Rwa|%Rhrc|%Rhrf|%Rhra|%Rwx|%Rhrx", uWin, uWin, uWin, uWin, uWin, uWin, uWin, uWin);
}

void CaseTextTypes(const Args &a)
{
    Check("%Rbn|%Rfn|%*Rbn", a.psz, a.psz, a.cchWidth, a.psz);
    Check("%RMes|%RMas|%RMjs|%RMpa|%RMpp|%RMpq|%RMpf|%RMxx", a.psz, a.psz, a.psz, a.psz, a.psz, a.psz, a.psz, a.psz);
    // The block has no terminator, so each conversion needs cbBlock as its precision to stay
    // inside it.
    Check("%*.*RMes|%-*.*RMas|%*.*RMjs|%-*.*RMpf", a.cchWidth, a.cbBlock, a.pchBlock, a.cchWidth, a.cbBlock,
          a.pchBlock, a.cchWidth, a.cbBlock, a.pchBlock, a.cchWidth, a.cbBlock, a.pchBlock);
    // %lRbs reads big-endian units up to the precision: the block bounds it.
    Check("%.*lRbs|%-*.*lRbs|%lRbs", a.cbBlock / 2, a.pchBlock, a.cchWidth, a.cbBlock / 2, a.pchBlock,
          (const void *)nullptr);
    Check("%Rbn|%Rfn|%Rbx", (const char *)nullptr, (const char *)(uintptr_t)1, a.psz);
}

void CaseDumpAndUnits(const Args &a)
{
    // The precision is the number of bytes to dump. The forms with a capital X take one more
    // 64-bit argument after the pointer, here and in the Checks below.
    Check("%.*Rhxs|%#.*Rhxs|%'.*Rhxs|%.*RhXs", a.cbBlock, a.pchBlock, a.cbBlock, a.pchBlock, a.cbBlock, a.pchBlock,
          a.cbBlock, a.pchBlock, a.au64[0]);
    Check("%*.*Rhxd\n%*.*RhxD", a.cchWidth, a.cbBlock, a.pchBlock, a.cchWidth, a.cbBlock, a.pchBlock);
    Check("%*.*RhXd\n%*.*RhXD", a.cchWidth, a.cbBlock, a.pchBlock, a.au64[1], a.cchWidth, a.cbBlock, a.pchBlock,
          a.au64[2]);
    Check("%.*Rhxd|%Rhxq|%RhXq", 16, (const void *)nullptr, a.pchBlock, a.pchBlock, a.au64[0]);
    static const char *const s_apszUnits[] = {"%Rhcb", "%RhcB", "%Rhci", "%Rhub", "%RhuB", "%Rhui"};
    for (const char *pszUnit : s_apszUnits)
    {
        if (!Wanted())
            continue;
        // Adding 1 skips the '%' of the unit, because flags, width and precision go between it and
        // the R: \"%Rhcb\" becomes [%*.*Rhcb|%- 0*Rhcb].
        std::string const sFmt = std::string("[%*.*") + (pszUnit + 1) + "|%- 0*" + (pszUnit + 1) + "]";
        std::unique_ptr<char[]> pszFmt = FuzzExactString(sFmt);
        Run(pszFmt.get(), a.cchWideWidth, a.cchPrecision, a.au64[0], a.cchWideWidth, a.au64[1]);
    }
    Check("%Rhcq|%Rhux|%Rh");
    Check("%R[none]|%R[unterminated|%R[a%d]|%R[", (const void *)a.psz, (const void *)a.psz, (const void *)a.psz, 5,
          (const void *)a.psz);
}

std::string FormatToString(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    std::string sOut;
    RTStrFmtV(Collect, &sOut, nullptr, nullptr, pszFormat, va);
    va_end(va);
    return sOut;
}

std::string HostFormat(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    char sz[256];
    int const cch = vsnprintf(sz, sizeof(sz), pszFormat, va);
    va_end(va);
    FUZZ_CHECK(cch >= 0 && (size_t)cch < sizeof(sz));
    return std::string(sz, (size_t)cch);
}

// The conversion C with its '*' arguments in front of the value.
template <typename T>
std::string FormatConv(std::string (*pfn)(const char *, ...), const ModelConvSpec &C, const char *pszFormat, T Value)
{
    if (C.iWidthKind == 2 && C.iPrecisionKind == 3)
        return pfn(pszFormat, C.cchWidth, C.cchPrecision, Value);
    if (C.iWidthKind == 2)
        return pfn(pszFormat, C.cchWidth, Value);
    if (C.iPrecisionKind == 3)
        return pfn(pszFormat, C.cchPrecision, Value);
    return pfn(pszFormat, Value);
}

// One conversion assembled from the input, against the reference and, where
// the rules are C's, the host's snprintf.
void CheckOneConversion(FuzzedDataProvider &In, const Args &a)
{
    static const char s_achConvs[] = {'d', 'i', 'u', 'o', 'x', 'X', 'c', 'p', 's'};
    ModelConvSpec C;
    for (size_t i = In.ConsumeIntegralInRange<size_t>(0, 4); i > 0; i--)
        C.sFlags += In.PickValueInArray({' ', '#', '\'', '+', '-', '0'});
    C.iWidthKind = In.ConsumeIntegralInRange<int>(0, 2);
    C.cchWidth = C.iWidthKind == 1 ? In.ConsumeIntegralInRange<int>(1, 99) : In.ConsumeIntegralInRange<int>(-99, 99);
    C.iPrecisionKind = In.ConsumeIntegralInRange<int>(0, 3);
    C.cchPrecision = In.ConsumeIntegralInRange<int>(C.iPrecisionKind == 3 ? -5 : 0, 99);
    C.chConv = In.PickValueInArray(s_achConvs);
    bool const fInteger = strchr("diuoxX", C.chConv) != nullptr;
    C.pszSize = fInteger ? In.PickValueInArray({"", "ll", "j", "L"}) : C.chConv == 's' ? In.PickValueInArray({"", "l", "L"}) : "";
    std::string const sFormat = ModelConvFormat(C);
    std::unique_ptr<char[]> pszFormat = FuzzExactString(sFormat);
    const char *psz = pszFormat.get();
    bool const fCPrecision = C.iPrecisionKind != 3 || C.cchPrecision >= 0;
    if (fInteger)
    {
        bool const f64 = *C.pszSize != '\0';
        std::string const sOut = f64 ? FormatConv(FormatToString, C, psz, (long long)a.au64[0])
                                     : FormatConv(FormatToString, C, psz, (int)a.au64[0]);
        FUZZ_CHECK_TEXT(ModelConvInteger(C, a.au64[0], f64), sOut);
        // The engine takes no precision off the width, shows "0x0" for '#'
        // and groups with spaces; the rest is C's.
        if (!C.iPrecisionKind && C.sFlags.find_first_of("#'") == std::string::npos
            && (C.iWidthKind != 2 || (C.cchWidth >= -40 && C.cchWidth <= 40)) && C.cchWidth <= 40)
        {
            std::string const sHostFormat = ModelConvFormat({C.sFlags, C.iWidthKind, C.cchWidth, 0, 0,
                                                             f64 ? "ll" : "", C.chConv});
            std::string const sHost = f64 ? FormatConv(HostFormat, C, sHostFormat.c_str(), (long long)a.au64[0])
                                          : FormatConv(HostFormat, C, sHostFormat.c_str(), (int)a.au64[0]);
            FUZZ_CHECK_TEXT(sHost, sOut);
        }
    }
    else if (C.chConv == 'c')
        FUZZ_CHECK_TEXT(ModelConvChar(C, (int)a.au64[1]), FormatConv(FormatToString, C, psz, (int)a.au64[1]));
    else if (C.chConv == 'p')
        FUZZ_CHECK_TEXT(ModelConvPointer(C, (uintptr_t)a.au64[2]),
                        FormatConv(FormatToString, C, psz, (void *)(uintptr_t)a.au64[2]));
    else if (*C.pszSize == 'l')
    {
        std::vector<RTUTF16> units(a.pwsz, a.pwsz + RTUtf16Length(a.pwsz) + 1);
        FUZZ_CHECK_TEXT(ModelConvUtf16(C, units), FormatConv(FormatToString, C, psz, a.pwsz));
    }
    else if (*C.pszSize == 'L')
    {
        std::vector<RTUNICP> units;
        for (size_t i = 0;; i++)
        {
            units.push_back(a.puszCps[i]);
            if (!a.puszCps[i])
                break;
        }
        FUZZ_CHECK_TEXT(ModelConvUtf32(C, units), FormatConv(FormatToString, C, psz, a.puszCps));
    }
    else
    {
        std::string const sOut = FormatConv(FormatToString, C, psz, a.psz);
        FUZZ_CHECK_TEXT(ModelConvUtf8(C, a.psz), sOut);
        if (fCPrecision)
            FUZZ_CHECK_TEXT(FormatConv(HostFormat, C, psz, a.psz), sOut);
    }
}

// The input picks a case by its index here, so a change of order or length can make a saved input
// run another case.
FNCASE *const g_apfnCases[] = {
    CaseNumbers,    CaseCharsAndPointers, CaseStrings,    CaseNestedAndReplaced, CaseTableTypes,
    CaseRecordTypes, CaseStatusTypes,     CaseTextTypes,  CaseDumpAndUnits,
};

int PickWidth(FuzzedDataProvider &In, bool fWide)
{
    // About one wide pick in four takes a boundary value: INT_MIN, which has no positive
    // counterpart in an int, or numbers around the cap of 63.
    if (fWide && In.ConsumeIntegralInRange<int>(0, 3) == 0)
        return In.PickValueInArray({INT_MIN, INT_MIN + 1, INT_MAX, -64, -63, 62, 63, 64, 100});
    return In.ConsumeIntegralInRange<int>(-70, 70);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    size_t const iCase = In.ConsumeIntegralInRange<size_t>(0, RT_ELEMENTS(g_apfnCases) - 1);
    g_uBufSel = In.ConsumeIntegral<uint16_t>();
    size_t const uCheckSel = In.ConsumeIntegral<uint8_t>();
    Args a;
    for (uint64_t &u : a.au64)
        u = In.ConsumeIntegral<uint64_t>();
    a.cchWidth = PickWidth(In, false);
    a.cchWideWidth = PickWidth(In, true);
    a.cchPrecision = PickWidth(In, false);
    a.cchWidePrecision = PickWidth(In, true);
    a.rd = In.ConsumeFloatingPoint<double>();

    std::string const sText = In.ConsumeRandomLengthString(64);
    std::unique_ptr<char[]> pszText = FuzzExactString(sText.c_str());
    a.psz = pszText.get();
    std::vector<uint8_t> const block = In.ConsumeBytes<uint8_t>(In.ConsumeIntegralInRange<size_t>(0, 64));
    std::unique_ptr<char[]> pBlock = FuzzExactCopy(block.data(), block.size());
    a.pchBlock = pBlock.get();
    a.cbBlock = (int)block.size();

    size_t const cUnits = In.ConsumeIntegralInRange<size_t>(0, 16);
    std::unique_ptr<RTUTF16[]> pwsz(new RTUTF16[cUnits + 1]);
    for (size_t i = 0; i < cUnits; i++)
        pwsz[i] = In.ConsumeIntegralInRange<RTUTF16>(1, 0xffff);
    pwsz[cUnits] = 0;
    a.pwsz = pwsz.get();
    size_t const cCps = In.ConsumeIntegralInRange<size_t>(0, 8);
    std::unique_ptr<RTUNICP[]> puszCps(new RTUNICP[cCps + 1]);
    for (size_t i = 0; i < cCps; i++)
        puszCps[i] = In.ConsumeIntegralInRange<RTUNICP>(1, UINT32_MAX);
    puszCps[cCps] = 0;
    a.puszCps = puszCps.get();

    std::unique_ptr<uint8_t[]> pab16(new uint8_t[16]);
    for (int i = 0; i < 16; i++)
        pab16[i] = In.ConsumeIntegral<uint8_t>();
    a.pab16 = pab16.get();

    std::unique_ptr<RTNETADDR> pNetAddr(new RTNETADDR);
    memcpy(pNetAddr->abAddr, pab16.get(), 16);
    pNetAddr->enmType = In.PickValueInArray({RTNETADDRTYPE_IPV4, RTNETADDRTYPE_IPV6, RTNETADDRTYPE_MAC, 0u, 3u});
    pNetAddr->uPort = In.ConsumeBool() ? RTNETADDR_PORT_NA : In.ConsumeIntegral<uint32_t>();
    a.pNetAddr = pNetAddr.get();

    std::unique_ptr<RTTIMESPEC> pTime(new RTTIMESPEC);
    pTime->i64NanosecondsRelativeToUnixEpoch = (int64_t)a.au64[3];
    a.pTime = pTime.get();

    std::vector<uint8_t> const msg = In.ConsumeBytes<uint8_t>(In.ConsumeIntegralInRange<size_t>(0, 24));
    std::unique_ptr<char[]> pMsg = FuzzExactCopy(msg.data(), msg.size());
    std::unique_ptr<RTERRINFO> pErrInfo(new RTERRINFO);
    pErrInfo->fFlags = In.ConsumeBool() ? RTERRINFO_FLAGS_MAGIC | RTERRINFO_FLAGS_SET : In.ConsumeIntegral<uint32_t>();
    pErrInfo->rc = In.ConsumeIntegral<int16_t>();
    pErrInfo->pszMsg = msg.empty() ? nullptr : pMsg.get();
    pErrInfo->cbMsg = msg.size();
    a.pErrInfo = pErrInfo.get();

    // A case is walked once to count its Checks, then once more to run the
    // one the input picks.
    g_iWanted = SIZE_MAX;
    g_cChecks = 0;
    g_apfnCases[iCase](a);
    g_iWanted = uCheckSel % g_cChecks;
    g_cChecks = 0;
    g_apfnCases[iCase](a);

    // The conversion's parts come from the input afresh, so that they vary
    // however little of it is left.
    FuzzedDataProvider InConv(pb, cb);
    CheckOneConversion(InConv, a);
    return 0;
}
