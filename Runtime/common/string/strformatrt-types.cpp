// The table-driven %R types: sized integers (%RU32, %RX64, ...), handles and
// records of the runtime (%RTbool, %RTnaipv6, %RTuuid, %RTeic, ...).
#include <pryx/strformat.h>
#include <pryx/err.h>
#include <pryx/errinfo.h>
#include "internal/strformatrt.h"

namespace {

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

// The error-information types print nothing for a record they cannot trust.
size_t rtFmtErrInfo(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const RTERRINFO *pErrInfo, uint32_t fFlags,
                    bool fWithStatus)
{
    if (!RT_VALID_PTR(pErrInfo) || (pErrInfo->fFlags & UINT32_C(0xffff0004)) != UINT32_C(0xbabe0004))
        return 0;
    size_t cchTotal = 0;
    if (fWithStatus)
        cchTotal += rtStrFormatStatus(pfnOutput, pvArgOutput, pErrInfo->rc, 's');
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

// C, G, H, I, K, R, T, U and X: the entries of the type table.
size_t rtStrFormatRtTypes(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                          int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    const RTSTRFMTRTTYPE *pType = rtFmtFindType(psz);
    if (!pType)
    {
        *ppszFormat = psz + 1;
        return 0;
    }
    *ppszFormat = psz + pType->cchName;
    return rtFmtTableType(pfnOutput, pvArgOutput, *pType, pArgs, cchWidth, cchPrecision, fFlags);
}
