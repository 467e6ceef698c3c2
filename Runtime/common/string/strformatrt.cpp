#include <pryx/strformat.h>
#include <pryx/err.h>
#include <pryx/errinfo.h>
#include <pryx/string.h>
#include <pryx/utf16.h>
#include "internal/strformat.h"

namespace {

constexpr char g_achHexLower[] = "0123456789abcdef";
constexpr char g_achHexUpper[] = "0123456789ABCDEF";

// Collects small formatted pieces and hands them over in few calls.
struct RTSTRFMTOUT
{
    RTFMTOUTPUTFN pfnOutput;
    void *pvArgOutput;
    size_t cchTotal;
    size_t off;
    char ach[128];
};

void rtFmtOutInit(RTSTRFMTOUT &Out, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    Out.pfnOutput = pfnOutput;
    Out.pvArgOutput = pvArgOutput;
    Out.cchTotal = 0;
    Out.off = 0;
}

void rtFmtOutFlush(RTSTRFMTOUT &Out)
{
    if (Out.off)
    {
        Out.cchTotal += Out.pfnOutput(Out.pvArgOutput, Out.ach, Out.off);
        Out.off = 0;
    }
}

size_t rtFmtOutDone(RTSTRFMTOUT &Out)
{
    rtFmtOutFlush(Out);
    return Out.cchTotal;
}

void rtFmtOutPut(RTSTRFMTOUT &Out, const char *pch, size_t cch)
{
    if (cch > sizeof(Out.ach) - Out.off)
    {
        rtFmtOutFlush(Out);
        if (cch > sizeof(Out.ach))
        {
            Out.cchTotal += Out.pfnOutput(Out.pvArgOutput, pch, cch);
            return;
        }
    }
    __builtin_memcpy(&Out.ach[Out.off], pch, cch);
    Out.off += cch;
}

// Hands a run of source bytes over in one call of its own.
void rtFmtOutRun(RTSTRFMTOUT &Out, const char *pch, size_t cch)
{
    if (!cch)
        return;
    rtFmtOutFlush(Out);
    Out.cchTotal += Out.pfnOutput(Out.pvArgOutput, pch, cch);
}

void rtFmtOutStr(RTSTRFMTOUT &Out, const char *psz)
{
    rtFmtOutPut(Out, psz, __builtin_strlen(psz));
}

void rtFmtOutChar(RTSTRFMTOUT &Out, char ch)
{
    if (Out.off >= sizeof(Out.ach))
        rtFmtOutFlush(Out);
    Out.ach[Out.off++] = ch;
}

void rtFmtOutRepeat(RTSTRFMTOUT &Out, char ch, size_t cch)
{
    while (cch-- > 0)
        rtFmtOutChar(Out, ch);
}

void rtFmtOutHex2(RTSTRFMTOUT &Out, uint8_t b)
{
    rtFmtOutChar(Out, g_achHexLower[b >> 4]);
    rtFmtOutChar(Out, g_achHexLower[b & 15]);
}

void rtFmtOutNum(RTSTRFMTOUT &Out, uint64_t u64, unsigned uiBase, int cchWidth, uint32_t fFlags)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtNumber(szNum, u64, uiBase, cchWidth, -1, fFlags);
    rtFmtOutPut(Out, szNum, (size_t)cch);
}

// Zero-padded lower-case hex of exactly (at least) cDigits digits.
void rtFmtOutHex(RTSTRFMTOUT &Out, uint64_t u64, int cDigits)
{
    rtFmtOutNum(Out, u64, 16, cDigits, RTFMT_ZEROPAD | RTFMT_64BIT);
}

size_t rtFmtText(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *psz)
{
    return pfnOutput(pvArgOutput, psz, __builtin_strlen(psz));
}

size_t rtFmtNumber(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t u64, unsigned uiBase, int cchWidth,
                   int cchPrecision, uint32_t fFlags)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtNumber(szNum, u64, uiBase, cchWidth, cchPrecision, fFlags);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

constexpr uint32_t rtFmtWidthFlag(unsigned cb)
{
    return cb >= 8 ? RTFMT_64BIT : cb >= 4 ? RTFMT_32BIT : cb == 2 ? RTFMT_16BIT : RTFMT_8BIT;
}

enum RTSTRFMTKIND : uint8_t
{
    kNumber = 0,
    kHexFixed = 1,
    kBool = 2,
    kFar16 = 3,
    kFar32 = 4,
    kFar64 = 5,
    kIPv4 = 6,
    kIPv6 = 7,
    kMac = 8,
    kNetAddr = 9,
    kUuid = 10,
    kErrInfo = 11,
    kErrInfoMsg = 12,
};

struct RTSTRFMTRTTYPE
{
    uint8_t cchName;
    char szName[11];
    uint8_t cbArg;
    uint8_t uBase;
    RTSTRFMTKIND enmKind;
    uint16_t fFlags;
};

constexpr uint8_t cbPtr = sizeof(void *);
constexpr uint16_t fSigned = RTFMT_SIGNED;
constexpr uint16_t fZero = RTFMT_ZEROPAD;

// Sorted by name in byte order; handles and host addresses are read at
// pointer size, so they are 4 bytes on the 32-bit target.
constexpr RTSTRFMTRTTYPE g_aTypes[] = {
    {2, "Ci", 4, 10, kNumber, fSigned},
    {2, "Cp", 8, 16, kHexFixed, fZero},
    {2, "Cr", 4, 16, kHexFixed, fZero},
    {2, "Cu", 4, 10, kNumber, 0},
    {2, "Cv", 4, 16, kHexFixed, fZero},
    {2, "Cx", 4, 16, kNumber, 0},
    {2, "Gi", 8, 10, kNumber, fSigned},
    {2, "Gp", 8, 16, kHexFixed, fZero},
    {2, "Gr", 8, 16, kHexFixed, fZero},
    {2, "Gu", 8, 10, kNumber, 0},
    {2, "Gv", 8, 16, kHexFixed, fZero},
    {2, "Gx", 8, 16, kNumber, 0},
    {2, "Hi", 4, 10, kNumber, fSigned},
    {2, "Hp", 8, 16, kHexFixed, fZero},
    {2, "Hr", cbPtr, 16, kHexFixed, fZero},
    {2, "Hu", 4, 10, kNumber, 0},
    {2, "Hv", cbPtr, 16, kHexFixed, fZero},
    {2, "Hx", 4, 16, kNumber, 0},
    {3, "I16", 2, 10, kNumber, fSigned},
    {3, "I32", 4, 10, kNumber, fSigned},
    {3, "I64", 8, 10, kNumber, fSigned},
    {2, "I8", 1, 10, kNumber, fSigned},
    {2, "Kv", 4, 16, kHexFixed, RTFMT_HIDDEN},
    {2, "Rv", cbPtr, 16, kHexFixed, fZero},
    {5, "Tbool", 1, 10, kBool, 0},
    {4, "Teic", cbPtr, 16, kErrInfo, 0},
    {4, "Teim", cbPtr, 16, kErrInfoMsg, 0},
    {5, "Tfile", cbPtr, 10, kNumber, 0},
    {6, "Tfmode", 4, 16, kHexFixed, 0},
    {5, "Tfoff", 8, 10, kNumber, fSigned},
    {5, "Tfp16", 4, 16, kFar16, 0},
    {5, "Tfp32", 6, 16, kFar32, 0},
    {5, "Tfp64", 10, 16, kFar64, 0},
    {4, "Tgid", 4, 10, kNumber, fSigned},
    {4, "Tino", 8, 16, kHexFixed, 0},
    {4, "Tint", 4, 10, kNumber, fSigned},
    {4, "Tiop", 2, 16, kHexFixed, 0},
    {5, "Tldrm", cbPtr, 16, kHexFixed, 0},
    {4, "Tmac", cbPtr, 16, kMac, 0},
    {6, "Tnaddr", cbPtr, 16, kNetAddr, 0},
    {7, "Tnaipv4", 4, 10, kIPv4, 0},
    {7, "Tnaipv6", cbPtr, 16, kIPv6, 0},
    {6, "Tnthrd", cbPtr, 16, kHexFixed, 0},
    {5, "Tproc", 4, 16, kHexFixed, 0},
    {4, "Tptr", 8, 16, kHexFixed, 0},
    {4, "Treg", cbPtr, 16, kHexFixed, 0},
    {4, "Tsel", 2, 16, kHexFixed, 0},
    {4, "Tsem", cbPtr, 16, kHexFixed, 0},
    {5, "Tsock", cbPtr, 10, kNumber, 0},
    {5, "Tthrd", cbPtr, 16, kHexFixed, 0},
    {4, "Tuid", 4, 10, kNumber, fSigned},
    {5, "Tuint", 4, 10, kNumber, 0},
    {6, "Tunicp", 4, 16, kHexFixed, 0},
    {6, "Tutf16", 2, 16, kHexFixed, 0},
    {5, "Tuuid", cbPtr, 16, kUuid, 0},
    {5, "Txint", 4, 16, kNumber, 0},
    {3, "U16", 2, 10, kNumber, 0},
    {3, "U32", 4, 10, kNumber, 0},
    {3, "U64", 8, 10, kNumber, 0},
    {2, "U8", 1, 10, kNumber, 0},
    {3, "X16", 2, 16, kNumber, 0},
    {3, "X32", 4, 16, kNumber, 0},
    {3, "X64", 8, 16, kNumber, 0},
    {2, "X8", 1, 16, kNumber, 0},
};
static_assert(RT_ELEMENTS(g_aTypes) == 64);

// Byte-order comparison of the first cch bytes; the format text may end early.
constexpr int rtFmtCompareName(const char *pszText, const char *pszName, size_t cchName)
{
    for (size_t i = 0; i < cchName; i++)
    {
        unsigned char const ch1 = (unsigned char)pszText[i];
        unsigned char const ch2 = (unsigned char)pszName[i];
        if (ch1 != ch2)
            return ch1 < ch2 ? -1 : 1;
        if (!ch1)
            break;
    }
    return 0;
}

constexpr size_t rtFmtConstLen(const char *psz)
{
    size_t cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

// The search relies on strict order and on no name being the start of another.
constexpr bool rtFmtTypesAreSorted()
{
    for (size_t i = 0; i < RT_ELEMENTS(g_aTypes); i++)
    {
        if (rtFmtConstLen(g_aTypes[i].szName) != g_aTypes[i].cchName)
            return false;
        if (i > 0)
        {
            const RTSTRFMTRTTYPE &Prev = g_aTypes[i - 1];
            const RTSTRFMTRTTYPE &Cur = g_aTypes[i];
            size_t const cchMin = Prev.cchName < Cur.cchName ? Prev.cchName : Cur.cchName;
            if (rtFmtCompareName(Prev.szName, Cur.szName, cchMin) >= 0)
                return false;
        }
    }
    return true;
}
static_assert(rtFmtTypesAreSorted());

const RTSTRFMTRTTYPE *rtFmtFindType(const char *psz)
{
    size_t iStart = 0;
    size_t iEnd = RT_ELEMENTS(g_aTypes);
    while (iStart < iEnd)
    {
        size_t const i = (iStart + iEnd) / 2;
        int const iDiff = rtFmtCompareName(psz, g_aTypes[i].szName, g_aTypes[i].cchName);
        if (iDiff == 0)
            return &g_aTypes[i];
        if (iDiff < 0)
            iEnd = i;
        else
            iStart = i + 1;
    }
    return nullptr;
}

uint64_t rtFmtReadArg(va_list *pArgs, unsigned cbArg, bool fSignedArg)
{
    switch (cbArg)
    {
        case 1:
            return fSignedArg ? (uint64_t)(int64_t)(int8_t)va_arg(*pArgs, int) : (uint8_t)va_arg(*pArgs, int);
        case 2:
            return fSignedArg ? (uint64_t)(int64_t)(int16_t)va_arg(*pArgs, int) : (uint16_t)va_arg(*pArgs, int);
        case 4:
            return fSignedArg ? (uint64_t)(int64_t)va_arg(*pArgs, int32_t) : va_arg(*pArgs, uint32_t);
        default:
            return va_arg(*pArgs, uint64_t);
    }
}

size_t rtFmtBool(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint8_t bValue, uint32_t fFlags)
{
    if (bValue == 1)
        return rtFmtText(pfnOutput, pvArgOutput, fFlags & RTFMT_SPECIAL ? "true " : "true");
    if (bValue == 0)
        return rtFmtText(pfnOutput, pvArgOutput, "false");
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "!%lld!", (long long)bValue);
}

size_t rtFmtHidden(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, unsigned cbArg, uint32_t fFlags)
{
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    if (fFlags & RTFMT_SPECIAL)
        rtFmtOutStr(Out, "0x");
    rtFmtOutRepeat(Out, 'X', cbArg * 2);
    return rtFmtOutDone(Out);
}

size_t rtFmtFar(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint16_t uSel, uint64_t uOff, int cOffDigits)
{
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    rtFmtOutHex(Out, uSel, 4);
    rtFmtOutChar(Out, ':');
    rtFmtOutHex(Out, uOff, cOffDigits);
    return rtFmtOutDone(Out);
}

size_t rtFmtIPv4(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%u.%u.%u.%u", pab[0], pab[1], pab[2], pab[3]);
}

size_t rtFmtMac(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%02x:%02x:%02x:%02x:%02x:%02x", pab[0], pab[1],
                    pab[2], pab[3], pab[4], pab[5]);
}

size_t rtFmtNetAddr(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const RTNETADDR *pAddr)
{
    switch (pAddr->enmType)
    {
        case RTNETADDRTYPE_IPV4:
            if (pAddr->uPort == RTNETADDR_PORT_NA)
                return rtFmtIPv4(pfnOutput, pvArgOutput, pAddr->abAddr);
            return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%u.%u.%u.%u:%u", pAddr->abAddr[0],
                            pAddr->abAddr[1], pAddr->abAddr[2], pAddr->abAddr[3], pAddr->uPort);
        case RTNETADDRTYPE_IPV6:
            if (pAddr->uPort == RTNETADDR_PORT_NA)
                return rtStrFormatIPv6(pfnOutput, pvArgOutput, pAddr->abAddr);
            return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "[%RTnaipv6]:%u", pAddr->abAddr,
                            pAddr->uPort);
        case RTNETADDRTYPE_MAC:
            return rtFmtMac(pfnOutput, pvArgOutput, pAddr->abAddr);
        default:
            return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "unsupported-netaddr-type=%u",
                            pAddr->enmType);
    }
}

size_t rtFmtUuid(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    uint32_t const u32 = pab[0] | (uint32_t)pab[1] << 8 | (uint32_t)pab[2] << 16 | (uint32_t)pab[3] << 24;
    unsigned const u16a = pab[4] | (unsigned)pab[5] << 8;
    unsigned const u16b = pab[6] | (unsigned)pab[7] << 8;
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                    u32, u16a, u16b, pab[8], pab[9], pab[10], pab[11], pab[12], pab[13], pab[14], pab[15]);
}

size_t rtFmtDecimalSigned(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, int rc)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtU32(szNum, sizeof(szNum), (uint32_t)rc, 10, -1, -1, RTFMT_SIGNED);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

size_t rtFmtHex32(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint32_t u32)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtU32(szNum, sizeof(szNum), u32, 16, -1, -1, RTFMT_SPECIAL);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

size_t rtFmtStatus(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, int rc, char chType)
{
    const RTSTATUSENTRY *pEntry = RTErrLookupStatus(rc);
    if (chType == 'c')
    {
        if (pEntry)
            return RTErrFormatName(pEntry, pfnOutput, pvArgOutput);
        return rtFmtDecimalSigned(pfnOutput, pvArgOutput, rc);
    }
    size_t cchTotal = 0;
    if (!pEntry)
    {
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, "Unknown Status ");
        cchTotal += rtFmtDecimalSigned(pfnOutput, pvArgOutput, rc);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, " (");
        cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, (uint32_t)rc);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, ")");
        return cchTotal;
    }
    if (chType == 'a')
    {
        cchTotal += RTErrFormatName(pEntry, pfnOutput, pvArgOutput);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, " (");
        cchTotal += rtFmtDecimalSigned(pfnOutput, pvArgOutput, rc);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, ") - ");
    }
    cchTotal += RTErrFormatMessage(pEntry, pfnOutput, pvArgOutput);
    return cchTotal;
}

// The error-information types print nothing for a record they cannot trust.
size_t rtFmtErrInfo(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const RTERRINFO *pErrInfo, uint32_t fFlags,
                    bool fWithStatus)
{
    if (!RT_VALID_PTR(pErrInfo) || (pErrInfo->fFlags & UINT32_C(0xffff0004)) != UINT32_C(0xbabe0004))
        return 0;
    size_t cchTotal = 0;
    if (fWithStatus)
        cchTotal += rtFmtStatus(pfnOutput, pvArgOutput, pErrInfo->rc, 's');
    if (pErrInfo->cbMsg && RT_VALID_PTR(pErrInfo->pszMsg))
    {
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, fFlags & RTFMT_SPECIAL ? " - " : ": ");
        size_t cch = 0;
        while (cch < pErrInfo->cbMsg && pErrInfo->pszMsg[cch])
            cch++;
        cchTotal += pfnOutput(pvArgOutput, pErrInfo->pszMsg, cch);
    }
    return cchTotal;
}

size_t rtFmtTableType(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const RTSTRFMTRTTYPE &Type, va_list *pArgs,
                      int cchWidth, int cchPrecision, uint32_t fFlags)
{
    const void *pv = nullptr;
    uint64_t u64 = 0;
    RTFAR32 Far32 = {};
    RTFAR64 Far64 = {};
    switch (Type.enmKind)
    {
        case kIPv6:
        case kMac:
        case kNetAddr:
        case kUuid:
        case kErrInfo:
        case kErrInfoMsg:
            pv = va_arg(*pArgs, const void *);
            break;
        case kFar32:
            Far32 = va_arg(*pArgs, RTFAR32);
            break;
        case kFar64:
            Far64 = va_arg(*pArgs, RTFAR64);
            break;
        default:
            u64 = rtFmtReadArg(pArgs, Type.cbArg, (Type.fFlags & RTFMT_SIGNED) != 0);
            fFlags |= rtFmtWidthFlag(Type.cbArg);
            break;
    }
    fFlags |= Type.fFlags;

    switch (Type.enmKind)
    {
        case kNumber:
            return rtFmtNumber(pfnOutput, pvArgOutput, u64, Type.uBase, cchWidth, cchPrecision, fFlags);
        case kHexFixed:
            if (fFlags & RTFMT_HIDDEN)
                return rtFmtHidden(pfnOutput, pvArgOutput, Type.cbArg, fFlags);
            if (!(fFlags & RTFMT_WIDTH))
            {
                cchWidth = Type.cbArg * 2 + (fFlags & RTFMT_SPECIAL ? 2 : 0);
                fFlags |= RTFMT_ZEROPAD;
            }
            return rtFmtNumber(pfnOutput, pvArgOutput, u64, 16, cchWidth, cchPrecision, fFlags);
        case kBool:
            return rtFmtBool(pfnOutput, pvArgOutput, (uint8_t)u64, fFlags);
        case kFar16:
            return rtFmtFar(pfnOutput, pvArgOutput, (uint16_t)(u64 >> 16), u64 & 0xffff, 4);
        case kFar32:
            return rtFmtFar(pfnOutput, pvArgOutput, Far32.sel, Far32.off, 8);
        case kFar64:
            return rtFmtFar(pfnOutput, pvArgOutput, Far64.sel, Far64.off, 16);
        case kIPv4:
        {
            uint32_t const u32 = (uint32_t)u64;
            uint8_t ab[4];
            __builtin_memcpy(ab, &u32, sizeof(ab));
            return rtFmtIPv4(pfnOutput, pvArgOutput, ab);
        }
        case kIPv6:
            if (!RT_VALID_PTR(pv))
                return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pv, cchWidth, fFlags, "!BadIPv6");
            return rtStrFormatIPv6(pfnOutput, pvArgOutput, (const uint8_t *)pv);
        case kMac:
            if (!RT_VALID_PTR(pv))
                return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pv, cchWidth, fFlags, "!BadMac");
            return rtFmtMac(pfnOutput, pvArgOutput, (const uint8_t *)pv);
        case kNetAddr:
            if (!RT_VALID_PTR(pv))
                return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pv, cchWidth, fFlags, "!BadNetAddr");
            return rtFmtNetAddr(pfnOutput, pvArgOutput, (const RTNETADDR *)pv);
        case kUuid:
            if (!RT_VALID_PTR(pv))
                return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pv, cchWidth, fFlags, "!BadUuid");
            return rtFmtUuid(pfnOutput, pvArgOutput, (const uint8_t *)pv);
        case kErrInfo:
        case kErrInfoMsg:
            return rtFmtErrInfo(pfnOutput, pvArgOutput, (const RTERRINFO *)pv, fFlags, Type.enmKind == kErrInfo);
    }
    return 0;
}

// Windows error codes and HRESULTs; facility 7 wraps a Windows error code.
size_t rtFmtWinError(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint32_t uCode, char chType)
{
    const char *pszName = RTErrLookupWinError(uCode);
    const char *pszWrapped = nullptr;
    if (!pszName && ((uCode >> 16) & 0x1fff) == 7)
        pszWrapped = RTErrLookupWinError(uCode & 0xffff);
    size_t cchTotal = 0;
    if (chType == 'a')
    {
        if (pszName || pszWrapped)
        {
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, pszName ? pszName : pszWrapped);
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, " (");
            cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, uCode);
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, ")");
        }
        else
        {
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, "Unknown Status ");
            cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, uCode);
        }
        return cchTotal;
    }
    if (pszName)
        return rtFmtText(pfnOutput, pvArgOutput, pszName);
    if (pszWrapped)
    {
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, pszWrapped);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, "/");
    }
    cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, uCode);
    return cchTotal;
}

// Hex dumps: pb is read, uAddr is what the address column shows.
size_t rtFmtHexDump(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pb, uint64_t uAddr, bool fShowAddr,
                    char chMode, int cchWidth, int cchPrecision, uint32_t fFlags)
{
    size_t const cb = fFlags & RTFMT_PRECISION ? (size_t)cchPrecision : 16;
    int const cchAddr = (uAddr >> 32) || ((uAddr + cb) >> 32) ? 16 : 8;
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);

    if (chMode == 's')
    {
        if (!cb)
            return 0;
        if (fShowAddr)
        {
            rtFmtOutHex(Out, uAddr, cchAddr);
            rtFmtOutStr(Out, ": ");
        }
        rtFmtOutHex2(Out, pb[0]);
        const char *pszSep = fFlags & RTFMT_SPECIAL ? "" : fFlags & RTFMT_GROUPED ? ":" : " ";
        for (size_t off = 1; off < cb; off++)
        {
            rtFmtOutStr(Out, pszSep);
            rtFmtOutHex2(Out, pb[off]);
        }
        return rtFmtOutDone(Out);
    }

    size_t const cbLine = cchWidth > 0 ? (size_t)cchWidth : 16;
    size_t const cLines = cb / cbLine + (cb % cbLine ? 1 : 0);
    bool const fFold = chMode == 'D';
    unsigned cSkipped = 0;
    for (size_t iLine = 0; iLine < cLines; iLine++)
    {
        size_t const off = iLine * cbLine;
        if (fFold && iLine > 0 && iLine + 1 < cLines
            && __builtin_memcmp(&pb[off], &pb[off - cbLine], cbLine) == 0
            && (cSkipped > 0
                || (iLine + 2 < cLines && __builtin_memcmp(&pb[off + cbLine], &pb[off], cbLine) == 0)))
        {
            cSkipped++;
            continue;
        }
        if (cSkipped)
        {
            rtFmtOutChar(Out, '\n');
            rtFmtOutRepeat(Out, '*', (size_t)cchAddr);
            rtFmtOutStr(Out, " ****  <ditto x ");
            rtFmtOutNum(Out, cSkipped, 10, -1, RTFMT_32BIT);
            rtFmtOutChar(Out, '>');
            cSkipped = 0;
        }
        if (iLine > 0)
            rtFmtOutChar(Out, '\n');
        rtFmtOutHex(Out, uAddr + off, cchAddr);
        rtFmtOutChar(Out, '/');
        rtFmtOutHex(Out, off, 4);
        rtFmtOutChar(Out, ':');
        size_t const cbThis = cb - off < cbLine ? cb - off : cbLine;
        for (size_t i = 0; i < cbThis; i++)
        {
            rtFmtOutChar(Out, i && i % 8 == 0 ? '-' : ' ');
            rtFmtOutHex2(Out, pb[off + i]);
        }
        rtFmtOutRepeat(Out, ' ', (cbLine - cbThis) * 3);
        rtFmtOutChar(Out, ' ');
        for (size_t i = 0; i < cbThis; i++)
        {
            uint8_t const b = pb[off + i];
            rtFmtOutChar(Out, b >= 0x20 && b <= 0x7e ? (char)b : '.');
        }
    }
    return rtFmtOutDone(Out);
}

// Byte counts with binary (b, B) or decimal (i) units.
size_t rtFmtByteUnits(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t u64, bool fBytes, char chUnits,
                      int cchWidth, int cchPrecision, uint32_t fFlags)
{
    static constexpr char s_achUnitsBin[] = "KMGTPE";
    static constexpr char s_achUnitsDec[] = "kMGTPE";
    unsigned const cFracDigits = !(fFlags & RTFMT_PRECISION) ? 1 : cchPrecision > 3 ? 3 : (unsigned)cchPrecision;
    bool const fBinary = chUnits != 'i';

    char szText[80];
    size_t cch = 0;
    int iUnit = -1;
    uint64_t uInt = u64;
    uint64_t uFrac = 0;
    if (fBinary)
    {
        for (int i = 5; i >= 0; i--)
        {
            unsigned const cShift = 10 * (unsigned)(i + 1);
            if ((u64 >> cShift) >= (cFracDigits ? 1u : 2u))
            {
                iUnit = i;
                uInt = u64 >> cShift;
                uint64_t const fMask = (UINT64_C(1) << cShift) - 1;
                uint64_t uRem = u64 & fMask;
                for (unsigned j = 0; j < cFracDigits; j++)
                {
                    uRem *= 10;
                    uFrac = uFrac * 10 + (uRem >> cShift);
                    uRem &= fMask;
                }
                break;
            }
        }
    }
    else
    {
        uint64_t uUnit = UINT64_C(1000000000000000000);
        for (int i = 5; i >= 0; i--, uUnit /= 1000)
        {
            if (u64 >= uUnit && (cFracDigits || u64 - uUnit >= uUnit / 100))
            {
                iUnit = i;
                uInt = u64 / uUnit;
                uint64_t const uRem = u64 % uUnit;
                uint64_t uScale = 1;
                for (unsigned j = 0; j < cFracDigits; j++)
                    uScale *= 10;
                uint64_t const uStep = uUnit / uScale;
                uFrac = (uRem + uStep / 2) / uStep;
                if (uFrac >= uScale)
                {
                    uInt++;
                    uFrac -= uScale;
                }
                break;
            }
        }
    }

    cch += (size_t)RTStrFmtNumber(szText, uInt, 10, -1, -1, RTFMT_64BIT);
    if (iUnit >= 0 && cFracDigits)
    {
        szText[cch++] = '.';
        cch += (size_t)RTStrFmtNumber(&szText[cch], uFrac, 10, (int)cFracDigits, -1, RTFMT_ZEROPAD | RTFMT_64BIT);
    }
    if (fFlags & RTFMT_BLANK)
        szText[cch++] = ' ';
    if (iUnit >= 0)
    {
        szText[cch++] = fBinary ? s_achUnitsBin[iUnit] : s_achUnitsDec[iUnit];
        if (chUnits == 'b')
            szText[cch++] = 'i';
    }
    if (fBytes)
        szText[cch++] = 'B';

    if ((fFlags & RTFMT_WIDTH) && !(fFlags & RTFMT_LEFT) && cchWidth > 0 && (size_t)cchWidth > cch)
    {
        size_t cchPad = (size_t)cchWidth - cch;
        if (cchPad > sizeof(szText) - 1 - cch)
            cchPad = sizeof(szText) - 1 - cch;
        RTSTRFMTOUT Out;
        rtFmtOutInit(Out, pfnOutput, pvArgOutput);
        rtFmtOutRepeat(Out, fFlags & RTFMT_ZEROPAD ? '0' : ' ', cchPad);
        rtFmtOutPut(Out, szText, cch);
        return rtFmtOutDone(Out);
    }
    return pfnOutput(pvArgOutput, szText, cch);
}

enum RTSTRFMTESC : uint8_t
{
    kEscXmlElem,
    kEscXmlAttr,
    kEscJson,
    kEscUriAll,
    kEscUriPath,
    kEscUriQuery,
    kEscUriForm,
};

bool rtFmtIsUriUnreserved(unsigned char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-'
        || ch == '.' || ch == '_' || ch == '~';
}

size_t rtFmtPutText(char *pach, const char *psz)
{
    size_t cch = 0;
    while (psz[cch])
    {
        pach[cch] = psz[cch];
        cch++;
    }
    return cch;
}

// Writes the escape for ch (at most 8 characters) into pach and returns its
// length, or 0 when ch stays as it is.
size_t rtFmtEscape(char *pach, RTSTRFMTESC enmEsc, unsigned char ch)
{
    switch (enmEsc)
    {
        case kEscXmlElem:
        case kEscXmlAttr:
            switch (ch)
            {
                case '<': return rtFmtPutText(pach, "&lt;");
                case '>': return rtFmtPutText(pach, "&gt;");
                case '&': return rtFmtPutText(pach, "&amp;");
                case '"': return rtFmtPutText(pach, "&quot;");
            }
            if (enmEsc == kEscXmlElem)
                return ch == '\'' ? rtFmtPutText(pach, "&apos;") : 0;
            if (ch == '\n')
                return rtFmtPutText(pach, "&#xA;");
            if (ch == '\r')
                return rtFmtPutText(pach, "&#xD;");
            return 0;

        case kEscJson:
        {
            char chEsc = 0;
            switch (ch)
            {
                case '\b': chEsc = 'b'; break;
                case '\t': chEsc = 't'; break;
                case '\n': chEsc = 'n'; break;
                case '\f': chEsc = 'f'; break;
                case '"': chEsc = '"'; break;
                case '\\': chEsc = '\\'; break;
            }
            if (chEsc)
            {
                pach[0] = '\\';
                pach[1] = chEsc;
                return 2;
            }
            if (ch >= 0x20)
                return 0;
            size_t const cch = rtFmtPutText(pach, "\\u00");
            pach[cch] = g_achHexLower[ch >> 4];
            pach[cch + 1] = g_achHexLower[ch & 15];
            return cch + 2;
        }

        default:
            if (rtFmtIsUriUnreserved(ch) || (enmEsc == kEscUriPath && ch == '/')
                || (enmEsc == kEscUriQuery && ch == '+'))
                return 0;
            if (enmEsc == kEscUriForm && ch == ' ')
            {
                pach[0] = '+';
                return 1;
            }
            pach[0] = '%';
            pach[1] = g_achHexUpper[ch >> 4];
            pach[2] = g_achHexUpper[ch & 15];
            return 3;
    }
}

size_t rtFmtEscaped(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *psz, RTSTRFMTESC enmEsc, int cchWidth,
                    int cchPrecision, uint32_t fFlags)
{
    if (!RT_VALID_PTR(psz))
        psz = "<NULL>";
    size_t const cchMax = fFlags & RTFMT_PRECISION ? (size_t)cchPrecision : ~(size_t)0;
    size_t cch = 0;
    while (cch < cchMax && psz[cch])
        cch++;
    bool const fUri = enmEsc >= kEscUriAll;
    bool const fQuoted = enmEsc == kEscXmlAttr || enmEsc == kEscJson;
    size_t const cPad = cchWidth > 0 && (size_t)cchWidth > cch ? (size_t)cchWidth - cch : 0;

    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    if (fQuoted)
        rtFmtOutChar(Out, '"');
    for (int iSide = 0; iSide < 2; iSide++)
    {
        if ((iSide == 0) != ((fFlags & RTFMT_LEFT) != 0))
            for (size_t i = 0; i < cPad; i++)
                rtFmtOutStr(Out, fUri ? "%20" : " ");
        if (iSide == 1)
            break;
        size_t offRun = 0;
        for (size_t off = 0; off < cch; off++)
        {
            char achEsc[8];
            size_t const cchEsc = rtFmtEscape(achEsc, enmEsc, (unsigned char)psz[off]);
            if (!cchEsc)
                continue;
            rtFmtOutRun(Out, &psz[offRun], off - offRun);
            rtFmtOutPut(Out, achEsc, cchEsc);
            offRun = off + 1;
        }
        rtFmtOutRun(Out, &psz[offRun], cch - offRun);
    }
    if (fQuoted)
        rtFmtOutChar(Out, '"');
    return rtFmtOutDone(Out);
}

// The file name: what follows the last run of separators that has more text
// behind it, so a trailing separator stays with the last component.
size_t rtFmtBaseName(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *pszPath, int cchWidth, uint32_t fFlags)
{
    if (!RT_VALID_PTR(pszPath))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pszPath, cchWidth, fFlags, "!BadBaseName");
    const char *pszName = pszPath;
    for (const char *psz = pszPath; *psz; psz++)
    {
        bool const fSep = *psz == '\\' || *psz == '/' || *psz == ':';
        char const chNext = psz[1];
        if (fSep && chNext && chNext != '\\' && chNext != '/' && chNext != ':')
            pszName = psz + 1;
    }
    return rtFmtText(pfnOutput, pvArgOutput, pszName);
}

// The function name out of a signature like "void __cdecl rtFoo(void)".
size_t rtFmtFunctionName(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *pszSig, int cchWidth,
                         uint32_t fFlags)
{
    if (!RT_VALID_PTR(pszSig))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pszSig, cchWidth, fFlags, "!BadFnNm");
    const char *pszStart = pszSig;
    const char *psz = pszSig;
    int cAngles = 0;
    for (; *psz && *psz != '('; psz++)
    {
        char const ch = *psz;
        if (ch == '<')
            cAngles++;
        else if (ch == '>')
            cAngles--;
        else if ((ch == ' ' || ch == '\t') && cAngles == 0)
        {
            char const chNext = psz[1];
            if (chNext != ' ' && chNext != '\t' && chNext != '(')
                pszStart = psz + 1;
        }
    }
    const char *pszEnd = psz;
    while (pszEnd > pszStart && (pszEnd[-1] == ' ' || pszEnd[-1] == '\t'))
        pszEnd--;
    return pfnOutput(pvArgOutput, pszStart, (size_t)(pszEnd - pszStart));
}

// Big-endian UTF-16, bounded by the precision in units; ends at the first
// unit that does not decode within the bound.
size_t rtFmtUtf16BE(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, PCRTUTF16 pwsz, int cchWidth, int cchPrecision,
                    uint32_t fFlags)
{
    if (!RT_VALID_PTR(pwsz))
        pwsz = nullptr;
    size_t const cwcMax = pwsz && (fFlags & RTFMT_PRECISION) ? (size_t)cchPrecision : 0;
    size_t cCps = 0;
    size_t cwc = 0;
    while (cwc < cwcMax)
    {
        uint16_t const uUnit = (uint16_t)(pwsz[cwc] << 8 | pwsz[cwc] >> 8);
        if (!uUnit || (uUnit >= 0xd800 && uUnit < 0xdc00 && cwc + 1 >= cwcMax))
            break;
        PCRTUTF16 pwszCur = &pwsz[cwc];
        RTUNICP uc;
        if (RTUtf16BEDecodeCp(&pwszCur, &uc) < 0)
            break;
        cwc = (size_t)(pwszCur - pwsz);
        cCps++;
    }
    size_t const cchText = pwsz ? cCps : 6;
    size_t const cPad = cchWidth > 0 && (size_t)cchWidth > cchText ? (size_t)cchWidth - cchText : 0;
    size_t cchTotal = 0;
    if (!(fFlags & RTFMT_LEFT))
        cchTotal += rtStrFormatSpaces(pfnOutput, pvArgOutput, cPad);
    if (!pwsz)
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, "<NULL>");
    else
    {
        PCRTUTF16 pwszCur = pwsz;
        for (size_t i = 0; i < cCps; i++)
        {
            RTUNICP uc;
            RTUtf16BEDecodeCp(&pwszCur, &uc);
            char achUtf8[8];
            char *pchEnd = RTUtf8EncodeCp(achUtf8, uc);
            cchTotal += pfnOutput(pvArgOutput, achUtf8, (size_t)(pchEnd - achUtf8));
        }
    }
    if (fFlags & RTFMT_LEFT)
        cchTotal += rtStrFormatSpaces(pfnOutput, pvArgOutput, cPad);
    return cchTotal;
}

size_t rtFmtTimeSpec(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const int64_t *pi64Ns, int cchWidth,
                     uint32_t fFlags)
{
    if (!RT_VALID_PTR(pi64Ns))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pi64Ns, cchWidth, fFlags, "!BadRD");
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%'lld ns", (long long)*pi64Ns);
}

struct RTSTRFMTBITNAME
{
    uint8_t iBit;
    char szName[12];
};

constexpr RTSTRFMTBITNAME g_aCr0Bits[] = {
    {0, "PE"}, {1, "MP"}, {2, "EM"}, {3, "TS"}, {4, "ET"}, {5, "NE"},
    {16, "WP"}, {18, "AM"}, {29, "NW"}, {30, "CD"}, {31, "PG"},
};
constexpr RTSTRFMTBITNAME g_aCr4Bits[] = {
    {0, "VME"}, {1, "PVI"}, {2, "TSD"}, {3, "DE"}, {4, "PSE"}, {5, "PAE"},
    {6, "MCE"}, {7, "PGE"}, {8, "PCE"}, {9, "OSFXSR"}, {10, "OSXMMEEXCPT"}, {13, "VMXE"},
    {14, "SMXE"}, {17, "PCIDE"}, {18, "OSXSAVE"}, {20, "SMEP"}, {21, "SMAP"},
};

size_t rtFmtControlReg(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t uValue, const RTSTRFMTBITNAME *paBits,
                       size_t cBits)
{
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    rtFmtOutHex(Out, uValue, 8);
    uint64_t uUnknown = uValue;
    bool fFirst = true;
    for (size_t i = 0; i < cBits; i++)
    {
        uint64_t const fBit = UINT64_C(1) << paBits[i].iBit;
        if (!(uValue & fBit))
            continue;
        rtFmtOutChar(Out, fFirst ? '{' : ',');
        rtFmtOutStr(Out, paBits[i].szName);
        fFirst = false;
        uUnknown &= ~fBit;
    }
    if (uUnknown)
    {
        rtFmtOutStr(Out, fFirst ? "{unkn=" : ",unkn=");
        rtFmtOutNum(Out, uUnknown, 16, -1, RTFMT_SPECIAL | RTFMT_64BIT);
        fFirst = false;
    }
    if (!fFirst)
        rtFmtOutChar(Out, '}');
    return rtFmtOutDone(Out);
}

bool rtFmtStartsWith(const char *psz, const char *pszPrefix)
{
    size_t const cch = __builtin_strlen(pszPrefix);
    return rtFmtCompareName(psz, pszPrefix, cch) == 0;
}

// The cursor advances over the letters looked at, never over the terminator.
inline const char *rtFmtSkip(const char *psz, size_t cch)
{
    while (cch-- > 0 && *psz)
        psz++;
    return psz;
}

} // namespace

size_t rtStrFormatIPv6Group(char *pszBuf, uint16_t uGroup)
{
    size_t cch = 0;
    bool fDigits = false;
    for (int iShift = 12; iShift >= 0; iShift -= 4)
    {
        unsigned const uNibble = (uGroup >> iShift) & 15;
        if (uNibble || fDigits || iShift == 0)
        {
            pszBuf[cch++] = g_achHexLower[uNibble];
            fDigits = true;
        }
    }
    return cch;
}

size_t rtStrFormatIPv6(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    uint16_t au16[8];
    for (unsigned i = 0; i < 8; i++)
        au16[i] = (uint16_t)(pab[i * 2] << 8 | pab[i * 2 + 1]);

    bool fIPv4Tail = false;
    if (!au16[0] && !au16[1] && !au16[2] && !au16[3])
    {
        if ((au16[4] == 0 && au16[5] == 0xffff) || (au16[4] == 0xffff && au16[5] == 0))
            fIPv4Tail = true;
        else if (au16[4] == 0 && au16[5] == 0 && !(au16[6] == 0 && (au16[7] == 0 || au16[7] == 1)))
            fIPv4Tail = true;
    }
    unsigned const cGroups = fIPv4Tail ? 6 : 8;

    // The longest run of at least two zero groups; the first one wins ties.
    unsigned iRun = cGroups;
    unsigned cRun = 1;
    for (unsigned i = 0; i < cGroups;)
    {
        if (au16[i])
        {
            i++;
            continue;
        }
        unsigned j = i;
        while (j < cGroups && !au16[j])
            j++;
        if (j - i > cRun)
        {
            iRun = i;
            cRun = j - i;
        }
        i = j;
    }

    char szText[48];
    size_t cch = 0;
    bool fEndsWithRun = false;
    if (iRun == cGroups)
    {
        for (unsigned i = 0; i < cGroups; i++)
        {
            if (i)
                szText[cch++] = ':';
            cch += rtStrFormatIPv6Group(&szText[cch], au16[i]);
        }
    }
    else
    {
        if (iRun == 0)
            szText[cch++] = ':';
        for (unsigned i = 0; i < iRun; i++)
        {
            cch += rtStrFormatIPv6Group(&szText[cch], au16[i]);
            szText[cch++] = ':';
        }
        unsigned const iAfter = iRun + cRun;
        if (iAfter == cGroups)
        {
            szText[cch++] = ':';
            fEndsWithRun = true;
        }
        for (unsigned i = iAfter; i < cGroups; i++)
        {
            szText[cch++] = ':';
            cch += rtStrFormatIPv6Group(&szText[cch], au16[i]);
        }
    }
    size_t cchTotal = pfnOutput(pvArgOutput, szText, cch);
    if (fIPv4Tail)
    {
        if (!fEndsWithRun)
            cchTotal += pfnOutput(pvArgOutput, ":", 1);
        cchTotal += rtFmtIPv4(pfnOutput, pvArgOutput, &pab[12]);
    }
    return cchTotal;
}

size_t rtStrFormatRuntime(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                          int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    char const ch = *psz;
    switch (ch)
    {
        case 'C':
        case 'G':
        case 'H':
        case 'I':
        case 'K':
        case 'R':
        case 'T':
        case 'U':
        case 'X':
        {
            const RTSTRFMTRTTYPE *pType = rtFmtFindType(psz);
            if (!pType)
            {
                *ppszFormat = psz + 1;
                return 0;
            }
            *ppszFormat = psz + pType->cchName;
            return rtFmtTableType(pfnOutput, pvArgOutput, *pType, pArgs, cchWidth, cchPrecision, fFlags);
        }

        case 'D':
            if (!rtFmtStartsWith(psz, "Dtimespec"))
            {
                *ppszFormat = psz + 1;
                return 0;
            }
            *ppszFormat = psz + 9;
            return rtFmtTimeSpec(pfnOutput, pvArgOutput, va_arg(*pArgs, const int64_t *), cchWidth, fFlags);

        case 'A':
        {
            const RTSTRFMTBITNAME *paBits = nullptr;
            size_t cBits = 0;
            if (rtFmtStartsWith(psz, "Ax86[cr0]"))
            {
                paBits = g_aCr0Bits;
                cBits = RT_ELEMENTS(g_aCr0Bits);
            }
            else if (rtFmtStartsWith(psz, "Ax86[cr4]"))
            {
                paBits = g_aCr4Bits;
                cBits = RT_ELEMENTS(g_aCr4Bits);
            }
            if (!paBits)
            {
                *ppszFormat = psz + 1;
                return 0;
            }
            *ppszFormat = psz + 9;
            return rtFmtControlReg(pfnOutput, pvArgOutput, va_arg(*pArgs, uint64_t), paBits, cBits);
        }

        case 'M':
        {
            char const ch1 = psz[1];
            if (ch1 == 'p')
            {
                const char *pszArg = va_arg(*pArgs, const char *);
                char const ch2 = psz[2];
                *ppszFormat = rtFmtSkip(psz, 3);
                RTSTRFMTESC enmEsc;
                switch (ch2)
                {
                    case 'a': enmEsc = kEscUriAll; break;
                    case 'p': enmEsc = kEscUriPath; break;
                    case 'q': enmEsc = kEscUriQuery; break;
                    case 'f': enmEsc = kEscUriForm; break;
                    default: return 0;
                }
                return rtFmtEscaped(pfnOutput, pvArgOutput, pszArg, enmEsc, cchWidth, cchPrecision, fFlags);
            }
            if (ch1 == 'e' || ch1 == 'a' || ch1 == 'j')
            {
                *ppszFormat = rtFmtSkip(psz, 3);
                if (psz[2] != 's')
                    return 0;
                RTSTRFMTESC const enmEsc = ch1 == 'e' ? kEscXmlElem : ch1 == 'a' ? kEscXmlAttr : kEscJson;
                return rtFmtEscaped(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), enmEsc, cchWidth,
                                    cchPrecision, fFlags);
            }
            *ppszFormat = rtFmtSkip(psz, 2);
            return 0;
        }

        case 'b':
            *ppszFormat = rtFmtSkip(psz, 2);
            if (psz[1] == 'n')
                return rtFmtBaseName(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), cchWidth, fFlags);
            if (psz[1] == 's' && chArgSize == 'l')
                return rtFmtUtf16BE(pfnOutput, pvArgOutput, va_arg(*pArgs, PCRTUTF16), cchWidth, cchPrecision,
                                    fFlags);
            return 0;

        case 'f':
            *ppszFormat = rtFmtSkip(psz, 2);
            if (psz[1] == 'n')
                return rtFmtFunctionName(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), cchWidth, fFlags);
            return 0;

        case 'h':
        {
            char const ch1 = psz[1];
            char const ch2 = ch1 ? psz[2] : '\0';
            *ppszFormat = rtFmtSkip(psz, ch1 == 'x' || ch1 == 'X' || ch1 == 'c' || ch1 == 'u' || ch1 == 'r' ? 3 : 2);
            switch (ch1)
            {
                case 'x':
                case 'X':
                {
                    const uint8_t *pb = va_arg(*pArgs, const uint8_t *);
                    uint64_t const uAddr = ch1 == 'X' ? va_arg(*pArgs, uint64_t) : (uintptr_t)pb;
                    if (ch2 != 'd' && ch2 != 'D' && ch2 != 's')
                        return 0;
                    if (!pb)
                        return rtFmtText(pfnOutput, pvArgOutput, "<null>");
                    return rtFmtHexDump(pfnOutput, pvArgOutput, pb, uAddr, ch1 == 'X', ch2, cchWidth, cchPrecision,
                                        fFlags);
                }
                case 'c':
                case 'u':
                    if (ch2 != 'b' && ch2 != 'B' && ch2 != 'i')
                        return 0;
                    return rtFmtByteUnits(pfnOutput, pvArgOutput, va_arg(*pArgs, uint64_t), ch1 == 'c', ch2,
                                          cchWidth, cchPrecision, fFlags);
                case 'r':
                {
                    uint32_t const uCode = va_arg(*pArgs, uint32_t);
                    if (ch2 != 'a' && ch2 != 'c' && ch2 != 'f')
                        return 0;
                    return rtFmtWinError(pfnOutput, pvArgOutput, uCode, ch2);
                }
                default:
                    return 0;
            }
        }

        case 'r':
        {
            int const rc = va_arg(*pArgs, int);
            *ppszFormat = rtFmtSkip(psz, 2);
            char const ch1 = psz[1];
            if (ch1 != 'a' && ch1 != 'c' && ch1 != 'f' && ch1 != 's')
                return 0;
            return rtFmtStatus(pfnOutput, pvArgOutput, rc, ch1);
        }

        case 'w':
        {
            uint32_t const uCode = va_arg(*pArgs, uint32_t);
            *ppszFormat = rtFmtSkip(psz, 2);
            char const ch1 = psz[1];
            if (ch1 != 'a' && ch1 != 'c' && ch1 != 'f')
                return 0;
            return rtFmtWinError(pfnOutput, pvArgOutput, uCode, ch1);
        }

        default:
            *ppszFormat = rtFmtSkip(psz, 1);
            return 0;
    }
}
