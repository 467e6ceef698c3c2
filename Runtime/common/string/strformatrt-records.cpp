// The records of the %R type table: far pointers (%RTfp16, ...), network
// addresses (%RTnaipv4, %RTnaipv6, %RTmac, %RTnaddr), UUIDs (%RTuuid) and
// error information (%RTeic, %RTeim). Only the full type family
// (rtStrFormatRtTypes) brings this unit in.
#include <pryx/strformat.h>
#include <pryx/err.h>
#include <pryx/errinfo.h>
#include "internal/strformatrt.h"

namespace {

// Writes the selector as four hex digits, a colon and the offset at the digit count of the pointer
// size. A 16:16 pointer passed as 0x12345678 comes out as 1234:5678.
size_t rtFmtFar(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint16_t uSel, uint64_t uOff, int cOffDigits)
{
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    rtFmtOutHex(Out, uSel, 4);
    rtFmtOutChar(Out, ':');
    rtFmtOutHex(Out, uOff, cOffDigits);
    return rtFmtOutDone(Out);
}

// Prints the octets in memory order, so the address must be stored in network byte order. It also
// serves the dotted tail of IPv6 addresses.
size_t rtFmtIPv4(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%u.%u.%u.%u", pab[0], pab[1], pab[2], pab[3]);
}

size_t rtFmtMac(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%02x:%02x:%02x:%02x:%02x:%02x", pab[0], pab[1],
                    pab[2], pab[3], pab[4], pab[5]);
}

// Picks the layout by address type and appends the port unless it is RTNETADDR_PORT_NA. A MAC
// address is printed without looking at the port, and an unknown type prints its number, so the
// output is never empty for a readable record.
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
            // The brackets keep the port's colon apart from the colons of the address. The address
            // goes back through the formatter as %RTnaipv6, so this path depends on that type
            // being handled there.
            return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "[%RTnaipv6]:%u", pAddr->abAddr,
                            pAddr->uPort);
        case RTNETADDRTYPE_MAC:
            return rtFmtMac(pfnOutput, pvArgOutput, pAddr->abAddr);
        default:
            return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "unsupported-netaddr-type=%u",
                            pAddr->enmType);
    }
}

// Treats the first three fields as little-endian integers and the last eight bytes as a plain
// sequence. Leading bytes 00 11 22 33 therefore print as 33221100.
size_t rtFmtUuid(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    // The casts come before the shifts because a byte promoted to int would overflow when a value
    // of 0x80 or more is shifted by 24.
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
    // The pointer is tested before fFlags is read through it. The mask then checks the upper half
    // and bit 2 of the flags; the other bits may have any value.
    if (!RT_VALID_PTR(pErrInfo) || (pErrInfo->fFlags & UINT32_C(0xffff0004)) != UINT32_C(0xbabe0004))
        return 0;
    size_t cchTotal = 0;
    if (fWithStatus)
        cchTotal += rtStrFormatStatus(pfnOutput, pvArgOutput, pErrInfo->rc, 's');
    if (pErrInfo->cbMsg && RT_VALID_PTR(pErrInfo->pszMsg))
    {
        // The separator belongs to the message and is written even when no status precedes it, so
        // %RTeim output starts with it too.
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, fFlags & RTFMT_SPECIAL ? " - " : ": ");
        size_t cch = 0;
        // The message ends at its terminator or at cbMsg, whichever comes first, so it need not be
        // terminated within cbMsg bytes.
        while (cch < pErrInfo->cbMsg && pErrInfo->pszMsg[cch])
            cch++;
        cchTotal += pfnOutput(pvArgOutput, pErrInfo->pszMsg, cch);
    }
    return cchTotal;
}

} // namespace

// Kinds passed by value are read and printed in the first switch. The others share a single
// pointer argument, which is taken once and checked before a printer sees it. The va_arg types
// here must match what callers pass, since the table's cbArg is not consulted for records.
size_t rtStrFormatRtRecord(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTSTRFMTRTKIND enmKind, va_list *pArgs,
                           int cchWidth, uint32_t fFlags)
{
    switch (enmKind)
    {
        case RTSTRFMTRTKIND_FAR16:
        {
            // The 16:16 pointer travels as one 32-bit value with the selector in the high half and
            // the offset in the low half.
            uint32_t const u32 = va_arg(*pArgs, uint32_t);
            return rtFmtFar(pfnOutput, pvArgOutput, (uint16_t)(u32 >> 16), u32 & 0xffff, 4);
        }
        case RTSTRFMTRTKIND_FAR32:
        {
            RTFAR32 const Far32 = va_arg(*pArgs, RTFAR32);
            return rtFmtFar(pfnOutput, pvArgOutput, Far32.sel, Far32.off, 8);
        }
        case RTSTRFMTRTKIND_FAR64:
        {
            RTFAR64 const Far64 = va_arg(*pArgs, RTFAR64);
            return rtFmtFar(pfnOutput, pvArgOutput, Far64.sel, Far64.off, 16);
        }
        case RTSTRFMTRTKIND_IPV4:
        {
            uint32_t const u32 = va_arg(*pArgs, uint32_t);
            uint8_t ab[4];
            // Copying the bytes keeps their memory order, so the argument is expected in network
            // order. On a little-endian host 0x0100007f prints as 127.0.0.1.
            __builtin_memcpy(ab, &u32, sizeof(ab));
            return rtFmtIPv4(pfnOutput, pvArgOutput, ab);
        }
        default:
            break;
    }

    // The records read through a pointer; one that must not be read prints
    // the record's marker instead (error information prints nothing then).
    const void *pv = va_arg(*pArgs, const void *);
    // Error information leaves before the marker code because rtFmtErrInfo does its own pointer
    // check and stays silent on a bad one.
    if (enmKind == RTSTRFMTRTKIND_ERRINFO || enmKind == RTSTRFMTRTKIND_ERRINFO_MSG)
        return rtFmtErrInfo(pfnOutput, pvArgOutput, (const RTERRINFO *)pv, fFlags, enmKind == RTSTRFMTRTKIND_ERRINFO);
    const char *pszMarker = enmKind == RTSTRFMTRTKIND_IPV6      ? "!BadIPv6"
                          : enmKind == RTSTRFMTRTKIND_MAC       ? "!BadMac"
                          : enmKind == RTSTRFMTRTKIND_NETADDR   ? "!BadNetAddr"
                          : enmKind == RTSTRFMTRTKIND_UUID      ? "!BadUuid"
                                                                : nullptr;
    // A kind without a marker has no printer below. Its pointer argument has been taken by now,
    // but nothing is printed.
    if (!pszMarker)
        return 0;
    if (!RT_VALID_PTR(pv))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pv, cchWidth, fFlags, pszMarker);
    switch (enmKind)
    {
        case RTSTRFMTRTKIND_IPV6:
            return rtStrFormatIPv6(pfnOutput, pvArgOutput, (const uint8_t *)pv);
        case RTSTRFMTRTKIND_MAC:
            return rtFmtMac(pfnOutput, pvArgOutput, (const uint8_t *)pv);
        case RTSTRFMTRTKIND_NETADDR:
            return rtFmtNetAddr(pfnOutput, pvArgOutput, (const RTNETADDR *)pv);
        // Only UUIDs can arrive here, because the marker selection has already turned away every
        // kind not listed. A new pointer record needs both a marker above and a case here.
        default:
            return rtFmtUuid(pfnOutput, pvArgOutput, (const uint8_t *)pv);
    }
}

// Writes one group as one to four lowercase hex digits without leading zeros and returns their
// count: 0x0db8 gives db8 and zero gives a single 0. No terminator is added, so the caller must
// track the length.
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

// Loads the groups, decides whether the last 32 bits are shown as dotted IPv4, finds the zero run
// to compress, and builds the hex part in a local buffer. The dotted tail is sent separately
// afterwards.
size_t rtStrFormatIPv6(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pab)
{
    uint16_t au16[8];
    for (unsigned i = 0; i < 8; i++)
        au16[i] = (uint16_t)(pab[i * 2] << 8 | pab[i * 2 + 1]);

    bool fIPv4Tail = false;
    // With the first 64 bits zero, three layouts get a dotted tail: ffff in group 5, ffff in group
    // 4, or zeros in both. The last one excludes :: and ::1, which stay in hex, whereas ::2 prints
    // as ::0.0.0.2.
    if (!au16[0] && !au16[1] && !au16[2] && !au16[3])
    {
        if ((au16[4] == 0 && au16[5] == 0xffff) || (au16[4] == 0xffff && au16[5] == 0))
            fIPv4Tail = true;
        else if (au16[4] == 0 && au16[5] == 0 && !(au16[6] == 0 && (au16[7] == 0 || au16[7] == 1)))
            fIPv4Tail = true;
    }
    // With a dotted tail the last two groups are left out of the hex text and of the search for a
    // zero run.
    unsigned const cGroups = fIPv4Tail ? 6 : 8;

    // The longest run of at least two zero groups; the first one wins ties.
    unsigned iRun = cGroups;
    // Starting at one makes the strict comparison below pass over a lone zero group. An iRun still
    // equal to cGroups afterwards means nothing is compressed.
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

    // Eight groups of four digits and seven colons need 39 characters, so the longest address
    // fits.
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
        // The double colon comes from two halves: groups before the run end with a colon and
        // groups after it start with one. A run at the start or end lacks a neighbour, so the
        // missing colon is added here or after the leading groups. Thus 2001:db8: and :1 join into
        // 2001:db8::1.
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
        // A run that reaches the tail has already left its colons, as in ::1.2.3.4. Otherwise one
        // is needed, as in ::ffff:1.2.3.4.
        if (!fEndsWithRun)
            cchTotal += pfnOutput(pvArgOutput, ":", 1);
        cchTotal += rtFmtIPv4(pfnOutput, pvArgOutput, &pab[12]);
    }
    return cchTotal;
}
