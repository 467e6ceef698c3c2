// The status table: names and messages of every status the runtime knows,
// packed at compile time, and the lookup behind %Rrc, %Rrs and %Rra.
#include <pryx/err.h>

#include "internal/errpack.h"
#include "internal/errtable.h"

namespace
{

// The name is the constant's own spelling, so the table cannot drift from err.h.
constexpr RTERRSRC g_aStatusSrc[] =
{
#define RTERR_DEF(a_Name, a_iValue, a_pszMsg) { a_Name, #a_Name, a_pszMsg },
#include <pryx/err.def>
#undef RTERR_DEF
};

constexpr bool rtErrHasPrefix(const char *pszName, const char *pszPrefix)
{
    while (*pszPrefix)
        if (*pszName++ != *pszPrefix++)
            return false;
    return true;
}

// ERR_ names are failures, INF_ and WRN_ names successes above 0; the one
// name without a prefix is SUCCESS, 0.
constexpr bool rtErrSignsMatchNames(const RTERRSRC *paSrc, size_t cSrc)
{
    for (size_t i = 0; i < cSrc; i++)
    {
        RTERRSRC const &Src = paSrc[i];
        bool const fOk = rtErrHasPrefix(Src.pszName, "ERR_") ? Src.iValue < 0
                       : rtErrHasPrefix(Src.pszName, "INF_") || rtErrHasPrefix(Src.pszName, "WRN_") ? Src.iValue > 0
                       : Src.iValue == 0;
        if (!fOk)
            return false;
    }
    return true;
}
static_assert(rtErrSignsMatchNames(g_aStatusSrc, RT_ELEMENTS(g_aStatusSrc)),
              "a status value's sign does not match its name's prefix");

constexpr size_t g_cStatuses = RT_ELEMENTS(g_aStatusSrc);
constexpr auto g_StatusPacked = rtErrPack<g_cStatuses, 2 * rtErrPackPlainSize(g_aStatusSrc)>(g_aStatusSrc);
constexpr RTERRTABLE<g_cStatuses, g_StatusPacked.cbArea> g_StatusTable = rtErrPackTrim<g_StatusPacked.cbArea>(g_StatusPacked);
static_assert(rtErrPackVerify(g_StatusTable, g_aStatusSrc), "a packed status text does not expand to its source");

constexpr RTERRTEXTAREA g_StatusTexts = {g_StatusTable.achArea, g_StatusTable.cbArea, g_StatusTable.auDict};

} // namespace

size_t rtErrExpandText(const RTERRTEXTAREA *pArea, uint32_t off, uint32_t cb,
                       RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    return rtErrExpand(*pArea, off, cb, [=](const char *pch, size_t cch) { return pfnOutput(pvArgOutput, pch, cch); });
}

const RTSTATUSENTRY *rtErrStatusTable(size_t *pcEntries)
{
    *pcEntries = g_cStatuses;
    return g_StatusTable.aEntries;
}

const RTERRTEXTAREA *rtErrStatusTexts(void)
{
    return &g_StatusTexts;
}

const RTSTATUSENTRY *RTErrLookupStatus(int rc)
{
    size_t iLow = 0;
    size_t iHigh = g_cStatuses;
    while (iLow < iHigh)
    {
        size_t const iMid = iLow + (iHigh - iLow) / 2;
        int const iValue = rtErrEntryValue(g_StatusTable.aEntries[iMid]); // compared as int: no 16-bit aliasing
        if (rc == iValue)
            return &g_StatusTable.aEntries[iMid];
        if (rc < iValue)
            iHigh = iMid;
        else
            iLow = iMid + 1;
    }
    return nullptr;
}

size_t RTErrFormatName(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    if (!pEntry)
        return 0;
    return rtErrExpandText(&g_StatusTexts, rtErrEntryNameOff(*pEntry), rtErrEntryNameLen(*pEntry), pfnOutput, pvArgOutput);
}

size_t RTErrFormatMessage(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    if (!pEntry)
        return 0;
    return rtErrExpandText(&g_StatusTexts, rtErrEntryMsgOff(*pEntry), rtErrEntryMsgLen(*pEntry), pfnOutput, pvArgOutput);
}
