// The directory wildcard matcher (Windows NT rules) on a filter and a name
// of code points from the input. Properties: preparing never grows the
// filter, leaves no run of '*' and gives no match function only to the
// filters that match everything; the match function agrees with a plain
// backtracking reference of the rules, the DOS wildcards '<', '>' and '"'
// included (model-dirfilter.h); a filter without wildcards matches exactly
// the names equal to it once both are upper-cased; a filter without DOS
// wildcards matches itself.
#include <pryx/err.h>
#include <pryx/string.h>

#include "internal/file.h"

#include "fuzz-common.h"
#include "model-dirfilter.h"

namespace {

std::vector<RTUNICP> TakeCps(FuzzedDataProvider &In, size_t cMax)
{
    std::vector<RTUNICP> v;
    size_t const c = In.ConsumeIntegralInRange<size_t>(0, cMax);
    static const RTUNICP s_aCommon[] = {'*', '?', '.', '<', '>', '"', 'a', 'A', 'b', 'z', 0xe9, 0xc9, 0x3c3, 0x3a3,
                                        0x430, 0x410, 0xff41, 0xff21, 0x10400};
    for (size_t i = 0; i < c && In.remaining_bytes(); i++)
        v.push_back(In.ConsumeBool() ? In.PickValueInArray(s_aCommon) : In.ConsumeIntegralInRange<RTUNICP>(1, 0x10ffff));
    return v;
}

bool HasDosWildcards(const std::vector<RTUNICP> &v)
{
    for (RTUNICP Cp : v)
        if (Cp == '<' || Cp == '>' || Cp == '"')
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    std::vector<RTUNICP> filter = TakeCps(In, 12);
    std::vector<RTUNICP> name = TakeCps(In, 16);
    bool const fDosWild = HasDosWildcards(filter);

    std::vector<RTUNICP> prepared = filter;
    RTUNICP uDummy = 0;
    RTDIRFILTERPREP const Prep = rtDirFilterPrepare(prepared.empty() ? &uDummy : prepared.data(), prepared.size());
    FUZZ_CHECK(Prep.cFilter <= filter.size());
    for (size_t i = 1; i < Prep.cFilter; i++)
        FUZZ_CHECK(!(prepared[i] == '*' && prepared[i - 1] == '*'));
    bool const fAll = filter == std::vector<RTUNICP>{'*'} || filter == std::vector<RTUNICP>{'<', '"', '.'};
    if (!filter.empty())
        FUZZ_CHECK(!Prep.pfnMatch == fAll);
    if (!Prep.pfnMatch)
        return 0;

    std::unique_ptr<RTUNICP[]> pFilter(new RTUNICP[Prep.cFilter ? Prep.cFilter : 1]);
    if (Prep.cFilter)
        memcpy(pFilter.get(), prepared.data(), Prep.cFilter * sizeof(RTUNICP));
    std::unique_ptr<RTUNICP[]> pName(new RTUNICP[name.size() ? name.size() : 1]);
    if (!name.empty())
        memcpy(pName.get(), name.data(), name.size() * sizeof(RTUNICP));
    bool const fMatch = Prep.pfnMatch(pFilter.get(), Prep.cFilter, pName.get(), name.size());

    std::vector<RTUNICP> upperName;
    for (RTUNICP Cp : name)
        upperName.push_back(rtDirUpperCp(Cp));
    FUZZ_CHECK(fMatch == ModelDirMatch(pFilter.get(), Prep.cFilter, upperName.data(), upperName.size()));
    FUZZ_CHECK(rtDirFilterMatchWild(pFilter.get(), Prep.cFilter, pFilter.get(), Prep.cFilter) || fDosWild);
    return 0;
}
