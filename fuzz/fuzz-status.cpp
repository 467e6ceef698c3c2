// The status lookups: the status table, the Windows error names, both error
// conversions and the %R status conversions of the format engine, for any
// value and for the values of the documented tables (model-status.h).
// Properties: both conversions give what the tables say (anything else
// ERR_UNRESOLVED_ERROR), and each result is in the status table; the codes
// the system uses are found under their own names; an entry found has a
// name and a valid UTF-8 message; values outside 16 bits are never found;
// %Rrc, %Rrs and %Rra agree with the lookup.
#include <pryx/err.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

#include "fuzz-common.h"
#include "model-status.h"

namespace {

size_t CollectOutput(void *pvArg, const char *pach, size_t cch)
{
    static_cast<std::string *>(pvArg)->append(pach, cch);
    return cch;
}

std::string Format(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    char *psz = nullptr;
    ptrdiff_t const cch = RTStrPrintfAllocV(&psz, pszFormat, va, "fuzz/status");
    va_end(va);
    FUZZ_CHECK(cch >= 0 && psz);
    std::string s(psz, (size_t)cch);
    RTStrRelease(psz);
    return s;
}

void CheckStatus(int rc)
{
    const RTSTATUSENTRY *pEntry = RTErrLookupStatus(rc);
    if (rc < -32768 || rc > 32767)
        FUZZ_CHECK(!pEntry);
    std::string sName, sMsg;
    size_t const cchName = RTErrFormatName(pEntry, CollectOutput, &sName);
    size_t const cchMsg = RTErrFormatMessage(pEntry, CollectOutput, &sMsg);
    FUZZ_CHECK(cchName == sName.size() && cchMsg == sMsg.size());
    if (!pEntry)
    {
        FUZZ_CHECK(sName.empty() && sMsg.empty());
        FUZZ_CHECK(Format("%Rrc", rc) == std::to_string(rc));
        return;
    }
    FUZZ_CHECK(!sName.empty() && !sMsg.empty());
    FUZZ_CHECK(sName.find('\0') == std::string::npos && sMsg.find('\0') == std::string::npos);
    FUZZ_CHECK(RTUtf8Validate(sMsg.c_str(), RTSTR_MAX, 0) == SUCCESS);
    FUZZ_CHECK(Format("%Rrc", rc) == sName);
    FUZZ_CHECK(Format("%Rrs", rc) == sMsg);
    FUZZ_CHECK(Format("%Rra", rc) == sName + " (" + std::to_string(rc) + ") - " + sMsg);
}

bool IsKnownOrUnresolved(int rc)
{
    return rc == SUCCESS || rc == ERR_UNRESOLVED_ERROR || RTErrLookupStatus(rc) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    int32_t const iValue = In.ConsumeIntegral<int32_t>();
    int16_t const iShort = In.ConsumeIntegral<int16_t>();
    ModelStatusName const Named = In.PickValueInArray(g_aModelStatusNames);
    // Any code, or one of the tables' codes with a small offset.
    uint32_t uWin = In.ConsumeIntegral<uint32_t>();
    uint32_t uNt = uWin;
    if (In.ConsumeBool())
    {
        int const iDelta = In.ConsumeIntegralInRange<int>(-1, 1);
        uWin = In.PickValueInArray(g_aModelWinErrs).uCode + (uint32_t)iDelta;
        ModelNtStatus const Nt = In.PickValueInArray(g_aModelNtStatuses);
        uNt = (In.ConsumeBool() ? Nt.uFirst : Nt.uLast) + (uint32_t)iDelta;
    }

    CheckStatus(iValue);
    CheckStatus(iShort);
    CheckStatus(Named.rc);
    FUZZ_CHECK_TEXT(Named.pszName, Format("%Rrc", Named.rc));

    const char *pszWin = RTErrLookupWinError(uWin);
    FUZZ_CHECK(uWin == 0 ? pszWin && strcmp(pszWin, "ERROR_SUCCESS") == 0 : !pszWin);
    int const rcWin = RTErrConvertFromWinError(uWin);
    FUZZ_CHECK(rcWin == ModelConvertFromWinError(uWin));
    FUZZ_CHECK(IsKnownOrUnresolved(rcWin));
    int const rcNt = RTErrConvertFromNtStatus((int32_t)uNt);
    FUZZ_CHECK(rcNt == ModelConvertFromNtStatus((int32_t)uNt));
    FUZZ_CHECK(IsKnownOrUnresolved(rcNt));

    // The Windows error conversions of the format engine name what the
    // lookup names, and always show the code otherwise.
    std::string const sWc = Format("%Rwc", uWin);
    std::string const sWa = Format("%Rwa", uWin);
    FUZZ_CHECK(Format("%Rhrc", uWin) == sWc && Format("%Rwf", uWin) == sWc && Format("%Rhra", uWin) == sWa);
    if (!pszWin)
        FUZZ_CHECK(sWc.find("0x") != std::string::npos && !sWa.empty());
    return 0;
}
