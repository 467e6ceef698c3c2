/*
 * Builds UTF-8 inputs of a requested byte size and times how fast they become UTF-16, through the
 * library's calls and through two hand-written reference loops. The registrations at the end
 * choose the sizes; a BM_ function builds the text before timing starts and hands it to a Run
 * helper, which owns the timed loop. Output buffers are allocated outside that loop, except where
 * allocation is part of what is measured. Rates are reported in input bytes, so results for
 * different texts and converters can be compared directly.
 */
#include <benchmark/benchmark.h>
#include <pryx/string.h>
#include <pryx/err.h>

#include <emmintrin.h>
#include <string>
#include <vector>

namespace {

const char *const g_pszTag = "bench/utf16conv";

// Appends whole copies of the 64-byte path until cb is reached, then cuts to exactly cb bytes. For
// 260 that is five copies, 320 bytes, cut back to 260. Cutting anywhere is harmless because every
// character is one byte.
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
    // Only whole copies of the 60-byte text are added, so no multi-byte sequence is split and the
    // subtraction below cannot wrap. For 64 bytes: one copy, then four ASCII bytes of filler.
    while (str.size() + sizeof(s_szText) - 1 <= cb)
        str += s_szText;
    str += MakeAscii(cb - str.size());
    return str;
}

void RunToBuffer(benchmark::State &state, const std::string &str)
{
    // UTF-16 never needs more units than UTF-8 needs bytes (a 4-byte sequence becomes two units),
    // so one unit per byte plus the terminator is enough.
    std::vector<RTUTF16> vBuf(str.size() + 1);
    for (auto _ : state)
    {
        // Set again on every pass because the call receives the pointer's address.
        PRTUTF16 pwsz = vBuf.data();
        int rc = RTStrToUtf16Ex(str.c_str(), RTSTR_MAX, &pwsz, vBuf.size(), nullptr, g_pszTag);
        if (rc != SUCCESS)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(pwsz);
        // Makes the compiler treat the written units as observed, so the stores are not dropped.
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
        // Releasing inside the loop keeps memory use flat, and makes the figure cover allocation
        // and release as well as conversion.
        RTStrRelease(pwsz);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)str.size());
}

// The first pass of the caller's-buffer conversion alone: validating and
// counting the units.
void RunCount(benchmark::State &state, const std::string &str)
{
    for (auto _ : state)
    {
        size_t cwc = 0;
        int rc = RTUtf8CalcUtf16Length(str.c_str(), RTSTR_MAX, &cwc);
        if (rc != SUCCESS)
            state.SkipWithError("count failed");
        benchmark::DoNotOptimize(cwc);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)str.size());
}

// References on the same machine: a plain one-pass loop that converts
// well-formed text without checking it (what a conversion cannot beat by
// much), with and without an SSE2 path for ASCII blocks.
size_t RefOnePassScalar(const unsigned char *pb, size_t cb, RTUTF16 *pwsz)
{
    RTUTF16 *const pwszStart = pwsz;
    size_t off = 0;
    // The bound is tested only at the start of a character, so continuation bytes may be read
    // beyond cb. The SSE2 version relies on this when it passes a length of 1 to convert one whole
    // character.
    while (off < cb)
    {
        unsigned const b = pb[off];
        if (b < 0x80)
        {
            *pwsz++ = (RTUTF16)b;
            off++;
        }
        else if (b < 0xe0)
        {
            *pwsz++ = (RTUTF16)(((b & 0x1f) << 6) | (pb[off + 1] & 0x3f));
            off += 2;
        }
        else if (b < 0xf0)
        {
            *pwsz++ = (RTUTF16)(((b & 0x0f) << 12) | ((pb[off + 1] & 0x3f) << 6) | (pb[off + 2] & 0x3f));
            off += 3;
        }
        else
        {
            // Code points above 0xffff become a surrogate pair. For f0 9f 98 80, u is 0x1f600;
            // less 0x10000 that leaves 0xf600, giving 0xd83d and 0xde00.
            uint32_t const u = (((uint32_t)b & 0x07) << 18) | ((uint32_t)(pb[off + 1] & 0x3f) << 12)
                             | ((uint32_t)(pb[off + 2] & 0x3f) << 6) | (pb[off + 3] & 0x3f);
            *pwsz++ = (RTUTF16)(0xd800 | ((u - 0x10000) >> 10));
            *pwsz++ = (RTUTF16)(0xdc00 | ((u - 0x10000) & 0x3ff));
            off += 4;
        }
    }
    *pwsz = 0;
    // The terminator is written but not counted, so a caller can add the result to its pointer and
    // overwrite it.
    return (size_t)(pwsz - pwszStart);
}

size_t RefOnePassSse2(const unsigned char *pb, size_t cb, RTUTF16 *pwsz)
{
    RTUTF16 *const pwszStart = pwsz;
    size_t off = 0;
    __m128i const vZero = _mm_setzero_si128();
    // The unsigned subtraction needs off to stay at or below cb, which holds as long as the text
    // ends on a whole character.
    while (cb - off >= 16)
    {
        __m128i const v = _mm_loadu_si128((const __m128i *)(pb + off));
        // The mask has a bit for each byte of 0x80 or above, so a single such byte sends the block
        // down the one-character path.
        if (_mm_movemask_epi8(v))
        {
            size_t const cwc = RefOnePassScalar(pb + off, 1, pwsz); // one character, then blocks again
            pwsz += cwc;
            unsigned const b = pb[off];
            // Steps by the sequence length, using the same lead byte limits as the scalar loop;
            // both must change together.
            off += b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            continue;
        }
        // Interleaving with zero bytes widens 16 ASCII bytes to 16 little-endian units, stored as
        // two halves of eight.
        _mm_storeu_si128((__m128i *)pwsz, _mm_unpacklo_epi8(v, vZero));
        _mm_storeu_si128((__m128i *)(pwsz + 8), _mm_unpackhi_epi8(v, vZero));
        pwsz += 16;
        off += 16;
    }
    // Converts the last bytes, fewer than 16, and writes the terminator even when none are left.
    pwsz += RefOnePassScalar(pb + off, cb - off, pwsz);
    return (size_t)(pwsz - pwszStart);
}

// The converter is a template argument rather than a run-time pointer, so the compiler can call it
// directly or inline it.
template <size_t (*pfnRef)(const unsigned char *, size_t, RTUTF16 *)>
void RunReference(benchmark::State &state, const std::string &str)
{
    std::vector<RTUTF16> vBuf(str.size() + 1);
    for (auto _ : state)
    {
        size_t cwc = pfnRef((const unsigned char *)str.data(), str.size(), vBuf.data());
        benchmark::DoNotOptimize(cwc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)str.size());
}

void BM_RefSse2OnePassAscii(benchmark::State &state)
{
    RunReference<RefOnePassSse2>(state, MakeAscii((size_t)state.range(0)));
}

void BM_RefScalarOnePassMixed(benchmark::State &state)
{
    RunReference<RefOnePassScalar>(state, MakeMixed((size_t)state.range(0)));
}

void BM_RefSse2OnePassMixed(benchmark::State &state)
{
    RunReference<RefOnePassSse2>(state, MakeMixed((size_t)state.range(0)));
}

void BM_Utf8ToUtf16Ascii(benchmark::State &state)
{
    RunToBuffer(state, MakeAscii((size_t)state.range(0)));
}

void BM_Utf8ToUtf16Mixed(benchmark::State &state)
{
    RunToBuffer(state, MakeMixed((size_t)state.range(0)));
}

void BM_CalcUtf16LengthMixed(benchmark::State &state)
{
    RunCount(state, MakeMixed((size_t)state.range(0)));
}

void BM_StrToUtf16AllocAscii(benchmark::State &state)
{
    RunAllocating(state, MakeAscii((size_t)state.range(0)));
}

void BM_StrToUtf16AllocMixed(benchmark::State &state)
{
    RunAllocating(state, MakeMixed((size_t)state.range(0)));
}

// Each Arg is the input size in bytes that the function reads back with state.range(0).
BENCHMARK(BM_Utf8ToUtf16Ascii)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Utf8ToUtf16Mixed)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CalcUtf16LengthMixed)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_StrToUtf16AllocAscii)->Arg(260)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_StrToUtf16AllocMixed)->Arg(260)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_RefSse2OnePassAscii)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_RefScalarOnePassMixed)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_RefSse2OnePassMixed)->Arg(4096)->Arg(1 << 20);

} // namespace
