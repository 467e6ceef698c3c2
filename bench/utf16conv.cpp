#include <benchmark/benchmark.h>
#include <pryx/string.h>
#include <pryx/err.h>

#include <string>
#include <vector>

namespace {

const char *const g_pszTag = "bench/utf16conv";

std::string MakeAscii(size_t cb)
{
    static const char s_szPath[] = "C:\\Program Files\\Qovolane\\Installer\\packages\\product-x86_64.msi ";
    std::string str;
    while (str.size() < cb)
        str += s_szPath;
    str.resize(cb);
    return str;
}

// Paths and messages as users write them: mostly ASCII, with Latin, CJK and
// emoji runs (1, 2, 3 and 4 bytes per code point).
std::string MakeMixed(size_t cb)
{
    static const char s_szText[] = "C:\\Users\\Zo\xc3\xab M\xc3\xbcller\\\xe6\x96\x87\xe6\xa1\xa3\\"
                                   "\xf0\x9f\x98\x80 r\xc3\xa9sum\xc3\xa9 \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt ";
    std::string str;
    while (str.size() + sizeof(s_szText) - 1 <= cb)
        str += s_szText;
    str += MakeAscii(cb - str.size());
    return str;
}

void RunToBuffer(benchmark::State &state, const std::string &str)
{
    std::vector<RTUTF16> vBuf(str.size() + 1);
    for (auto _ : state)
    {
        PRTUTF16 pwsz = vBuf.data();
        int rc = RTStrToUtf16Ex(str.c_str(), RTSTR_MAX, &pwsz, vBuf.size(), nullptr, g_pszTag);
        if (rc != SUCCESS)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(pwsz);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)str.size());
}

void RunAllocating(benchmark::State &state, const std::string &str)
{
    for (auto _ : state)
    {
        PRTUTF16 pwsz = nullptr;
        int rc = RTStrToUtf16(str.c_str(), &pwsz, g_pszTag);
        if (rc != SUCCESS)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(pwsz);
        RTStrRelease(pwsz);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)str.size());
}

void BM_Utf8ToUtf16Ascii(benchmark::State &state)
{
    RunToBuffer(state, MakeAscii((size_t)state.range(0)));
}

void BM_Utf8ToUtf16Mixed(benchmark::State &state)
{
    RunToBuffer(state, MakeMixed((size_t)state.range(0)));
}

void BM_StrToUtf16AllocAscii(benchmark::State &state)
{
    RunAllocating(state, MakeAscii((size_t)state.range(0)));
}

void BM_StrToUtf16AllocMixed(benchmark::State &state)
{
    RunAllocating(state, MakeMixed((size_t)state.range(0)));
}

BENCHMARK(BM_Utf8ToUtf16Ascii)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Utf8ToUtf16Mixed)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_StrToUtf16AllocAscii)->Arg(260)->Arg(4096);
BENCHMARK(BM_StrToUtf16AllocMixed)->Arg(260)->Arg(4096);

} // namespace
