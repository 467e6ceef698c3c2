// The number formatters called directly: RTStrFmtNumber into a block of the
// documented minimum size (64 bytes for bases 8, 10 and 16, RTSTRFMT_NUMBER_BUF
// for the others), RTStrFmtU32/U64 and RTStrFmtDouble into blocks of every
// size, with any base, width, precision and flags. Properties: nothing is
// written outside the blocks; the text in bases 8, 10 and 16 is the one of
// the reference formatter (model-fmtnumber.h); the length returned is the
// text's; a small buffer gets the start of the same text and
// ERR_BUFFER_OVERFLOW; plain conversions agree with the host's snprintf.
#include <pryx/err.h>
#include <pryx/strformat.h>

#include "fuzz-common.h"
#include "model-fmtnumber.h"

#include <limits.h>

namespace {

int PickWidth(FuzzedDataProvider &In)
{
    switch (In.ConsumeIntegralInRange<int>(0, 3))
    {
        case 0: return -1;
        case 1: return In.ConsumeIntegralInRange<int>(0, 80);
        case 2: return In.PickValueInArray({INT_MIN, INT_MAX, INT_MAX - 1, -2, 62, 63, 64, 65, 66});
        default: return In.ConsumeIntegral<int>();
    }
}

// What the host's printf writes for the conversions both share.
void CheckAgainstPrintf(uint64_t u64, unsigned uiBase, int cchWidth, uint32_t fFlags, const char *pszText)
{
    char szFormat[16];
    char *pch = szFormat;
    *pch++ = '%';
    if (fFlags & RTFMT_LEFT)
        *pch++ = '-';
    if (fFlags & RTFMT_ZEROPAD)
        *pch++ = '0';
    if ((fFlags & RTFMT_SIGNED) && (fFlags & RTFMT_PLUS))
        *pch++ = '+';
    if ((fFlags & RTFMT_SIGNED) && (fFlags & RTFMT_BLANK))
        *pch++ = ' ';
    *pch++ = '*';
    *pch++ = 'l';
    *pch++ = 'l';
    *pch++ = fFlags & RTFMT_SIGNED ? 'd' : uiBase == 10 ? 'u' : uiBase == 8 ? 'o' : fFlags & RTFMT_CAPITAL ? 'X' : 'x';
    *pch = '\0';
    char szExpected[128];
    snprintf(szExpected, sizeof(szExpected), szFormat, cchWidth, (long long)u64);
    FUZZ_CHECK(strcmp(szExpected, pszText) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    uint64_t const u64 = In.ConsumeIntegral<uint64_t>();
    unsigned const uiBase = In.ConsumeIntegralInRange<unsigned>(0, 18);
    int const cchWidth = PickWidth(In);
    int const cchPrecision = PickWidth(In);
    uint32_t const fFlags = In.ConsumeIntegral<uint16_t>() & (2 * RTFMT_64BIT - 1);
    size_t const cbSmall = In.ConsumeIntegralInRange<size_t>(0, 80);

    unsigned const uiEffBase = uiBase < 2 || uiBase > 16 ? 10 : uiBase;
    bool const fDocumentedBase = uiEffBase == 8 || uiEffBase == 10 || uiEffBase == 16;
    size_t const cbBuf = fDocumentedBase ? 64 : RTSTRFMT_NUMBER_BUF;
    std::unique_ptr<char[]> pBuf(new char[cbBuf]);
    int const cch = RTStrFmtNumber(pBuf.get(), u64, uiBase, cchWidth, cchPrecision, fFlags);
    FUZZ_CHECK(cch >= 0 && (size_t)cch < cbBuf && strlen(pBuf.get()) == (size_t)cch);
    if (fDocumentedBase)
    {
        if (ModelFmtNumber(u64, uiEffBase, cchWidth, cchPrecision, fFlags) != pBuf.get())
            fprintf(stderr, "value %#llx base %u width %d precision %d flags %#x\n", (unsigned long long)u64, uiBase,
                    cchWidth, cchPrecision, fFlags);
        FUZZ_CHECK_TEXT(ModelFmtNumber(u64, uiEffBase, cchWidth, cchPrecision, fFlags), pBuf.get());
    }

    // Plain conversions: the host's printf as the reference. The 64-bit
    // flag makes the value's sign that of all 64 bits.
    uint32_t const fPlain = RTFMT_LEFT | RTFMT_ZEROPAD | RTFMT_CAPITAL | RTFMT_SIGNED | RTFMT_PLUS | RTFMT_BLANK;
    if ((uiEffBase == 8 || uiEffBase == 10 || uiEffBase == 16) && !(fFlags & ~fPlain & ~RTFMT_64BIT & ~RTFMT_WIDTH)
        && (fFlags & RTFMT_64BIT) && cchPrecision < 0 && cchWidth <= 40 && (uiEffBase == 10 || !(fFlags & RTFMT_SIGNED)))
    {
        char szNum[RTSTRFMT_NUMBER_BUF];
        RTStrFmtNumber(szNum, u64, uiEffBase, cchWidth < 0 ? 0 : cchWidth, -1, fFlags);
        CheckAgainstPrintf(u64, uiEffBase, cchWidth < 0 ? 0 : cchWidth, fFlags, szNum);
    }

    // The fixed-buffer forms: the same text (with the value's own width
    // bits), cut to the buffer.
    for (int i = 0; i < 2; i++)
    {
        uint32_t const fWidth = i ? RTFMT_64BIT : RTFMT_32BIT;
        uint64_t const uValue = i ? u64 : (uint32_t)u64;
        char szFull[RTSTRFMT_NUMBER_BUF];
        int const cchFull = RTStrFmtNumber(szFull, uValue, uiBase, cchWidth, cchPrecision,
                                           (fFlags & (RTFMT_8BIT - 1)) | fWidth);
        std::unique_ptr<char[]> pSmall(new char[cbSmall ? cbSmall : 1]);
        pSmall[0] = '#';
        int const rc = i ? RTStrFmtU64(pSmall.get(), cbSmall, uValue, uiBase, cchWidth, cchPrecision, fFlags)
                         : RTStrFmtU32(pSmall.get(), cbSmall, (uint32_t)uValue, uiBase, cchWidth, cchPrecision, fFlags);
        if ((size_t)cchFull < cbSmall)
            FUZZ_CHECK(rc == cchFull && strcmp(pSmall.get(), szFull) == 0);
        else
        {
            FUZZ_CHECK(rc == ERR_BUFFER_OVERFLOW);
            if (cbSmall)
                FUZZ_CHECK(strlen(pSmall.get()) == cbSmall - 1 && memcmp(pSmall.get(), szFull, cbSmall - 1) == 0);
            else
                FUZZ_CHECK(pSmall[0] == '#');
        }
    }

    double rd;
    memcpy(&rd, &u64, sizeof(rd));
    char szFull[RTSTRFMT_NUMBER_BUF];
    int const cchDouble = RTStrFmtDouble(szFull, sizeof(szFull), &rd, cchWidth, cchPrecision, fFlags);
    FUZZ_CHECK(cchDouble > 0 && strlen(szFull) == (size_t)cchDouble);
    std::unique_ptr<char[]> pSmall(new char[cbSmall ? cbSmall : 1]);
    int const rc = RTStrFmtDouble(pSmall.get(), cbSmall, &rd, cchWidth, cchPrecision, fFlags);
    if ((size_t)cchDouble < cbSmall)
        FUZZ_CHECK(rc == cchDouble && strcmp(pSmall.get(), szFull) == 0);
    else
        FUZZ_CHECK(rc == ERR_BUFFER_OVERFLOW && (!cbSmall || strncmp(pSmall.get(), szFull, cbSmall - 1) == 0));
    return 0;
}
