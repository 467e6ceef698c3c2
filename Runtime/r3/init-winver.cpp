// The host version code of a Windows version record. Pure, so that the table
// is checked on any host.
#include "internal/initterm.h"

namespace
{

// Maps the numbers of a Windows version record to one RTWINOSTYPE code. rtR3WinCalcOsType picks
// the NT or the 9x rules by platform, and each set narrows down by major version, then minor
// version or build. Versions that fit no rule give an unknown code.
RTWINOSTYPE rtR3WinCalcNtType(uint32_t uMajor, uint32_t uMinor, uint32_t uBuild, bool fWorkstation)
{
    switch (uMajor)
    {
        case 3:
            if (uMinor < 50)
                return RTWINOSTYPE_NT310;
            return uMinor == 50 ? RTWINOSTYPE_NT350 : RTWINOSTYPE_NT351;
        case 4:
            return RTWINOSTYPE_NT4;
        case 5:
            if (uMinor == 0)
                return RTWINOSTYPE_W2K;
            // Minor versions from 2 up all give 2003, whatever the product type.
            return uMinor == 1 ? RTWINOSTYPE_XP : RTWINOSTYPE_2003;
        case 6:
        {
            static constexpr RTWINOSTYPE s_aenmWorkstation[] = { RTWINOSTYPE_VISTA, RTWINOSTYPE_W7, RTWINOSTYPE_W8,
                                                                 RTWINOSTYPE_W81, RTWINOSTYPE_W10 };
            static constexpr RTWINOSTYPE s_aenmServer[] = { RTWINOSTYPE_2008, RTWINOSTYPE_2008R2, RTWINOSTYPE_2012,
                                                            RTWINOSTYPE_2012R2, RTWINOSTYPE_2016 };
            // The minor version indexes both tables, so they must stay equally long. 6.1 gives W7
            // or 2008R2; 6.5 is past the end.
            if (uMinor >= RT_ELEMENTS(s_aenmWorkstation))
                return RTWINOSTYPE_NT_UNKNOWN;
            return fWorkstation ? s_aenmWorkstation[uMinor] : s_aenmServer[uMinor];
        }
        case 10:
            if (uMinor != 0)
                return RTWINOSTYPE_NT_UNKNOWN;
            // Version 10.0 covers several releases, so the build decides: a workstation is W11
            // from 22000, a server 2019 from 17763 and 2022 from 20348.
            if (fWorkstation)
                return uBuild < 22000 ? RTWINOSTYPE_W10 : RTWINOSTYPE_W11;
            if (uBuild < 17763)
                return RTWINOSTYPE_2016;
            return uBuild < 20348 ? RTWINOSTYPE_2019 : RTWINOSTYPE_2022;
        default:
            return RTWINOSTYPE_NT_UNKNOWN;
    }
}

RTWINOSTYPE rtR3WinCalc9xType(uint32_t uMajor, uint32_t uMinor, uint32_t uBuild)
{
    if (uMajor != 4)
        return RTWINOSTYPE_UNKNOWN;
    if (uMinor < 10)
    {
        if (uBuild == 950)
            return RTWINOSTYPE_W95;
        // Build 1080 is still W95SP1 and 1081 is W95OSR2; below 950 nothing is recognised.
        if (uBuild > 950 && uBuild <= 1080)
            return RTWINOSTYPE_W95SP1;
        return uBuild > 1080 ? RTWINOSTYPE_W95OSR2 : RTWINOSTYPE_UNKNOWN;
    }
    if (uMinor == 10)
    {
        if (uBuild == 1998)
            return RTWINOSTYPE_W98;
        // Builds 1999 to 2182 fall here; 2183 starts W98SE.
        if (uBuild > 1998 && uBuild < 2183)
            return RTWINOSTYPE_W98SP1;
        return uBuild >= 2183 ? RTWINOSTYPE_W98SE : RTWINOSTYPE_UNKNOWN;
    }
    return uMinor == 90 ? RTWINOSTYPE_WME : RTWINOSTYPE_UNKNOWN;
}

} // namespace

RTWINOSTYPE rtR3WinCalcOsType(uint32_t uPlatformId, uint32_t uMajor, uint32_t uMinor, uint32_t uBuild,
                              uint8_t bProductType)
{
    // Every product type other than workstation counts as a server. The 9x rules do not use it.
    if (uPlatformId == RTWIN_PLATFORM_NT)
        return rtR3WinCalcNtType(uMajor, uMinor, uBuild, bProductType == RTWIN_PRODUCT_WORKSTATION);
    if (uPlatformId == RTWIN_PLATFORM_WIN9X)
        return rtR3WinCalc9xType(uMajor, uMinor, uBuild);
    return RTWINOSTYPE_UNKNOWN;
}
