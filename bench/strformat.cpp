// The format engine's front ends against glibc's snprintf on typical
// installer messages. Each pair formats the same text (the nearest C
// equivalent where the engine has its own types).
#include <benchmark/benchmark.h>
#include <pryx/err.h>
#include <pryx/string.h>
#include <pryx/strformat.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// 82 characters long, as each doubled backslash is one character, so every message with it
// contains one long string copy beside its short conversions.
const char *const g_pszPath = "C:\\Users\\Administrator\\AppData\\Local\\Temp\\Ab3kQ9xZp2LmN8vR4tY6wE1u\\Product-x64.msi";

// Formats a write-failure message into a fixed buffer. The status code goes in as a number, so the
// time includes the engine's work of turning it into text.
void BM_RTStrPrintfTrunc_FileWriteError(benchmark::State &State)
{
    char szBuf[512];
    unsigned i = 0;
    for (auto _ : State)
    {
        // The masked counter runs 0, 1, 2, 3, 0 and so on, so the arguments vary while the length
        // of the number stays at one digit.
        size_t cch = RTStrPrintfTrunc(szBuf, sizeof(szBuf), "#%u: RTFileWrite('%s',, %#x,) failed: %Rrc", i++ & 3,
                                      g_pszPath, 0x2a4f00u, ERR_DISK_FULL);
        benchmark::DoNotOptimize(cch);
        // Marks the buffer as used, so that the compiler cannot drop stores whose text nobody
        // reads.
        benchmark::DoNotOptimize(szBuf);
    }
}
// Each engine case is registered directly before its C counterpart, which keeps the two results
// next to each other in the report.
BENCHMARK(BM_RTStrPrintfTrunc_FileWriteError);

// The C side gets the status name as a ready string and so does no lookup. The text is 135
// characters, well inside the buffer.
void BM_snprintf_FileWriteError(benchmark::State &State)
{
    char szBuf[512];
    unsigned i = 0;
    for (auto _ : State)
    {
        int cch = snprintf(szBuf, sizeof(szBuf), "#%u: RTFileWrite('%s',, %#x,) failed: %s", i++ & 3, g_pszPath,
                           0x2a4f00u, "ERR_DISK_FULL");
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_snprintf_FileWriteError);

// A short message made up mostly of small decimal numbers, where the cost of parsing the format
// weighs more than copying text.
void BM_RTStrPrintfTrunc_Version(benchmark::State &State)
{
    char szBuf[64];
    unsigned i = 0;
    for (auto _ : State)
    {
        size_t cch = RTStrPrintfTrunc(szBuf, sizeof(szBuf), "Version: %u.%u.%ur%u", 7u, 1u, i++ & 15, 165432u);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_RTStrPrintfTrunc_Version);

void BM_snprintf_Version(benchmark::State &State)
{
    char szBuf[64];
    unsigned i = 0;
    for (auto _ : State)
    {
        // The third number runs from 0 to 15, so the text is 21 characters for 0 to 9 and 22 for
        // 10 to 15.
        int cch = snprintf(szBuf, sizeof(szBuf), "Version: %u.%u.%ur%u", 7u, 1u, i++ & 15, 165432u);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_snprintf_Version);

// One string conversion between literal pieces, with the same arguments in every iteration; the
// buffer is far larger than the text, so truncation plays no part.
void BM_RTStrPrintfTrunc_Path(benchmark::State &State)
{
    char szBuf[4100];
    for (auto _ : State)
    {
        size_t cch = RTStrPrintfTrunc(szBuf, sizeof(szBuf), "Extraction path          : %s\n", g_pszPath);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_RTStrPrintfTrunc_Path);

void BM_snprintf_Path(benchmark::State &State)
{
    char szBuf[4100];
    for (auto _ : State)
    {
        int cch = snprintf(szBuf, sizeof(szBuf), "Extraction path          : %s\n", g_pszPath);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_snprintf_Path);

// glibc's "'" uses the locale's separator, which the C locale does not have;
// plain %llu is the nearest equivalent there.
void BM_RTStrPrintfTrunc_GroupedU64(benchmark::State &State)
{
    char szBuf[64];
    // Eleven digits and above the 32-bit limit of 4294967295, so the conversion has to handle a
    // true 64-bit value.
    uint64_t u64 = UINT64_C(98765432109);
    for (auto _ : State)
    {
        size_t cch = RTStrPrintfTrunc(szBuf, sizeof(szBuf), "Written %'RU64 bytes", u64++);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_RTStrPrintfTrunc_GroupedU64);

// Starts from the same number as the grouped case but writes no separators, so the difference
// between the two includes the cost of grouping.
void BM_snprintf_U64(benchmark::State &State)
{
    char szBuf[64];
    unsigned long long u64 = 98765432109ULL;
    for (auto _ : State)
    {
        int cch = snprintf(szBuf, sizeof(szBuf), "Written %llu bytes", u64++);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_snprintf_U64);

// Three string conversions in a row, two of them very short, show the cost per conversion as well
// as that of the long copy. This front end returns a signed count, unlike the truncating one.
void BM_RTStrPrintfChk_MsiProperty(benchmark::State &State)
{
    char szBuf[4096];
    for (auto _ : State)
    {
        ptrdiff_t cch = RTStrPrintfChk(szBuf, sizeof(szBuf), "%s%s=\"%s\"", " ", "INSTALLDIR", g_pszPath);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_RTStrPrintfChk_MsiProperty);

void BM_snprintf_MsiProperty(benchmark::State &State)
{
    char szBuf[4096];
    for (auto _ : State)
    {
        int cch = snprintf(szBuf, sizeof(szBuf), "%s%s=\"%s\"", " ", "INSTALLDIR", g_pszPath);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_snprintf_MsiProperty);

// Mixes signed, hexadecimal, 64-bit and padded conversions, with no string arguments at all.
void BM_RTStrPrintfTrunc_Numbers(benchmark::State &State)
{
    char szBuf[128];
    int i = -123456;
    for (auto _ : State)
    {
        size_t cch = RTStrPrintfTrunc(szBuf, sizeof(szBuf), "%d %08x %lld %5u|%-6d|", i, 0xdeadbeefu,
                                      (long long)i * 1000003, 42u, i++);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_RTStrPrintfTrunc_Numbers);

void BM_snprintf_Numbers(benchmark::State &State)
{
    char szBuf[128];
    int i = -123456;
    for (auto _ : State)
    {
        // The cast comes before the multiplication because the product needs 64 bits: -123456 *
        // 1000003 is -123456370368. The value 0xdeadbeef already fills its eight digits, while 42
        // gets three leading spaces.
        int cch = snprintf(szBuf, sizeof(szBuf), "%d %08x %lld %5u|%-6d|", i, 0xdeadbeefu, (long long)i * 1000003,
                           42u, i++);
        benchmark::DoNotOptimize(cch);
        benchmark::DoNotOptimize(szBuf);
    }
}
BENCHMARK(BM_snprintf_Numbers);

// Measures the allocating front end. The release is inside the loop, so each iteration pays for
// formatting, allocation and freeing, and memory does not pile up.
void BM_RTStrPrintfAlloc_FileWriteError(benchmark::State &State)
{
    unsigned i = 0;
    for (auto _ : State)
    {
        char *psz = nullptr;
        ptrdiff_t cch = RTStrPrintfAlloc(&psz, "bench/strformat", "#%u: RTFileWrite('%s',, %#x,) failed: %Rrc",
                                         i++ & 3, g_pszPath, 0x2a4f00u, ERR_DISK_FULL);
        benchmark::DoNotOptimize(cch);
        RTStrRelease(psz);
    }
}
BENCHMARK(BM_RTStrPrintfAlloc_FileWriteError);

// The C counterpart also frees inside the loop, so both sides time a full allocate and free cycle;
// memory from asprintf goes back through free.
void BM_asprintf_FileWriteError(benchmark::State &State)
{
    unsigned i = 0;
    for (auto _ : State)
    {
        char *psz = nullptr;
        int cch = asprintf(&psz, "#%u: RTFileWrite('%s',, %#x,) failed: %s", i++ & 3, g_pszPath, 0x2a4f00u,
                           "ERR_DISK_FULL");
        benchmark::DoNotOptimize(cch);
        free(psz);
    }
}
BENCHMARK(BM_asprintf_FileWriteError);

} // namespace
