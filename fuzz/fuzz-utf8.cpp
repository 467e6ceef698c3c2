// UTF-8 validation, counting, code-point access and conversion to UTF-16 and
// back; the input as bytes (NULs included) in a block of its own size, and
// as UTF-16 units. Properties: validation, counting and conversion agree on
// what is valid and on the lengths; a converted text comes back unchanged;
// decoding code point by code point re-encodes to the same bytes; caller
// buffers one unit too small are refused and left unchanged.
#include <pryx/err.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "fuzz-common.h"

namespace {

void CheckDecodeWalk(const char *pch, size_t cch)
{
    const char *psz = pch;
    size_t cchLeft = cch;
    while (cchLeft)
    {
        const char *pszBefore = psz;
        RTUNICP Cp = 0;
        int rc = RTUtf8DecodeCpN(&psz, &cchLeft, &Cp);
        FUZZ_CHECK(psz > pszBefore && (size_t)(psz - pch) + cchLeft == cch);
        if (RT_FAILURE(rc))
        {
            FUZZ_CHECK(Cp == RTCP_INVALID && psz == pszBefore + 1);
            continue;
        }
        // A well-formed sequence re-encodes to itself.
        char achEnc[8];
        char *pchEnd = RTUtf8EncodeCp(achEnc, Cp);
        FUZZ_CHECK((size_t)(pchEnd - achEnc) == (size_t)(psz - pszBefore));
        FUZZ_CHECK(memcmp(achEnc, pszBefore, (size_t)(psz - pszBefore)) == 0);
    }
    RTUNICP Cp = 0;
    FUZZ_CHECK(RTUtf8DecodeCpN(&psz, &cchLeft, &Cp) == ERR_END_OF_STRING && Cp == RTCP_INVALID);
}

// Text valid as a whole: counts agree, the walk back from the end finds the
// same starts, and the conversions to code points and UTF-16 round-trip.
void CheckValid(const char *pch, size_t cch)
{
    size_t cCps = 0, cbExamined = 0;
    FUZZ_CHECK(RTUtf8CountCps(pch, cch, &cCps, &cbExamined) == SUCCESS);
    FUZZ_CHECK(cbExamined == strnlen(pch, cch));

    PRTUNICP paCps = nullptr;
    size_t cCps2 = 0;
    FUZZ_CHECK(RTUtf8ToCps(pch, cch, &paCps, 0, &cCps2, "fuzz/utf8") == SUCCESS);
    FUZZ_CHECK(cCps2 == cCps && paCps[cCps] == 0);

    // Walk back from the end to the start, one code point at a time.
    size_t cBack = 0;
    const char *psz = pch + cbExamined;
    while (psz > pch)
    {
        const char *pszPrev = RTUtf8PrevCpStart(pch, psz);
        FUZZ_CHECK(pszPrev < psz);
        cBack++;
        FUZZ_CHECK(cBack <= cCps);
        const char *pszDecode = pszPrev;
        RTUNICP Cp;
        FUZZ_CHECK(RTUtf8DecodeCp(&pszDecode, &Cp) == SUCCESS && pszDecode == psz);
        FUZZ_CHECK(Cp == paCps[cCps - cBack]);
        psz = pszPrev;
    }
    FUZZ_CHECK(cBack == cCps);
    RTStrRelease(paCps);

    size_t cwc = 0;
    int rcCalc = RTUtf8CalcUtf16Length(pch, cch, &cwc);
    PRTUTF16 pwsz = nullptr;
    size_t cwc2 = 0;
    int rc = RTStrToUtf16Ex(pch, cch, &pwsz, 0, &cwc2, "fuzz/utf8");
    FUZZ_CHECK(rc == rcCalc);
    if (rc == ERR_CODE_POINT_TOO_BIG)
    {
        FUZZ_CHECK(!pwsz);
        return;
    }
    FUZZ_CHECK(rc == SUCCESS && cwc == cwc2 && pwsz[cwc] == 0);
    FUZZ_CHECK(cwc >= cCps && cwc <= 2 * cCps);

    // A caller buffer of exactly the size needed, and one unit less.
    std::unique_ptr<RTUTF16[]> pExact(new RTUTF16[cwc + 1]);
    PRTUTF16 pwszExact = pExact.get();
    FUZZ_CHECK(RTStrToUtf16Ex(pch, cch, &pwszExact, cwc + 1, nullptr, "fuzz/utf8") == SUCCESS);
    FUZZ_CHECK(pwszExact == pExact.get() && memcmp(pwszExact, pwsz, (cwc + 1) * sizeof(RTUTF16)) == 0);
    if (cwc)
    {
        std::unique_ptr<RTUTF16[]> pShort(new RTUTF16[cwc]);
        pShort[0] = 0x1234;
        PRTUTF16 pwszShort = pShort.get();
        size_t cwcNeeded = 0;
        FUZZ_CHECK(RTStrToUtf16Ex(pch, cch, &pwszShort, cwc, &cwcNeeded, "fuzz/utf8") == ERR_BUFFER_OVERFLOW);
        FUZZ_CHECK(cwcNeeded == cwc && pShort[0] == 0x1234);
    }

    // And back to the same bytes.
    char *pszBack = nullptr;
    size_t cchBack = 0;
    FUZZ_CHECK(RTUtf16ToUtf8Ex(pwsz, RTSTR_MAX, &pszBack, 0, &cchBack, "fuzz/utf8") == SUCCESS);
    FUZZ_CHECK(cchBack == cbExamined && memcmp(pszBack, pch, cchBack) == 0 && pszBack[cchBack] == '\0');
    size_t cchCalc = 0;
    FUZZ_CHECK(RTUtf16CalcUtf8Length(pwsz, RTSTR_MAX, &cchCalc) == SUCCESS && cchCalc == cchBack);
    RTStrRelease(pszBack);
    RTStrRelease(pwsz);
}

// The input as UTF-16 units: validation by conversion, and a valid text
// goes to UTF-8 and back unchanged.
void CheckUtf16(const uint8_t *pb, size_t cb)
{
    size_t const cwc = cb / 2;
    std::unique_ptr<RTUTF16[]> p(new RTUTF16[cwc + 1]);
    memcpy(p.get(), pb, cwc * 2);
    p[cwc] = 0;
    size_t cwcText = RTUtf16Length(p.get());

    size_t cch = 0;
    int rcCalc = RTUtf16CalcUtf8Length(p.get(), cwc, &cch);
    char *psz = nullptr;
    size_t cch2 = 0;
    int rc = RTUtf16ToUtf8Ex(p.get(), cwc, &psz, 0, &cch2, "fuzz/utf8");
    FUZZ_CHECK(rc == rcCalc);
    if (RT_FAILURE(rc))
    {
        FUZZ_CHECK(!psz && cch == RTSTR_MAX && cch2 == 0);
        return;
    }
    FUZZ_CHECK(cch == cch2 && psz[cch] == '\0' && strlen(psz) == cch);
    FUZZ_CHECK(RTUtf8Validate(psz, RTSTR_MAX, 0) == SUCCESS);

    // The same code points when walked in both forms.
    PCRTUTF16 pwsz = p.get();
    const char *pszWalk = psz;
    for (size_t i = 0; pwsz < p.get() + cwcText; i++)
    {
        RTUNICP Cp16, Cp8;
        FUZZ_CHECK(RTUtf16DecodeCp(&pwsz, &Cp16) == SUCCESS);
        FUZZ_CHECK(RTUtf8DecodeCp(&pszWalk, &Cp8) == SUCCESS);
        FUZZ_CHECK(Cp16 == Cp8);
    }
    FUZZ_CHECK(*pszWalk == '\0');

    if (cch)
    {
        std::unique_ptr<char[]> pShort(new char[cch]);
        pShort[0] = 'Z';
        char *pszShort = pShort.get();
        FUZZ_CHECK(RTUtf16ToUtf8Ex(p.get(), cwc, &pszShort, cch, nullptr, "fuzz/utf8") == ERR_BUFFER_OVERFLOW);
        FUZZ_CHECK(pShort[0] == 'Z');
    }

    PRTUTF16 pwszBack = nullptr;
    FUZZ_CHECK(RTStrToUtf16(psz, &pwszBack, "fuzz/utf8") == SUCCESS);
    FUZZ_CHECK(RTUtf16Length(pwszBack) == cwcText && memcmp(pwszBack, p.get(), cwcText * 2) == 0);
    RTStrRelease(pwszBack);
    RTStrRelease(psz);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    std::unique_ptr<char[]> pExact = FuzzExactCopy(pb, cb);
    const char *pch = pExact.get();

    int const rcValid = RTUtf8Validate(pch, cb, 0);
    size_t cwc = 0;
    int const rcCalc = RTUtf8CalcUtf16Length(pch, cb, &cwc);
    size_t cCps = 0, cbExamined = 0;
    int const rcCount = RTUtf8CountCps(pch, cb, &cCps, &cbExamined);
    // Counting accepts what validation accepts; UTF-16 also refuses values
    // above U+10FFFF.
    FUZZ_CHECK(rcCount == rcValid);
    FUZZ_CHECK(RT_SUCCESS(rcValid) ? rcCalc == SUCCESS || rcCalc == ERR_CODE_POINT_TOO_BIG : RT_FAILURE(rcCalc));
    if (RT_FAILURE(rcValid))
    {
        FUZZ_CHECK(cCps == 0 && cbExamined < cb);
        FUZZ_CHECK(cwc == RTSTR_MAX);
        PRTUTF16 pwsz = nullptr;
        FUZZ_CHECK(RT_FAILURE(RTStrToUtf16Ex(pch, cb, &pwsz, 0, nullptr, "fuzz/utf8")) && !pwsz);
    }

    // The flags: TERMINATED and EXACT as documented.
    size_t const cchText = strnlen(pch, cb);
    int const rcTerm = RTUtf8Validate(pch, cb, RTUTF8_VALIDATE_TERMINATED);
    if (RT_SUCCESS(rcValid))
        FUZZ_CHECK(rcTerm == (cchText < cb ? SUCCESS : ERR_BUFFER_OVERFLOW));
    int const rcExact = RTUtf8Validate(pch, cb, RTUTF8_VALIDATE_EXACT);
    if (RT_SUCCESS(rcValid))
        FUZZ_CHECK(rcExact == (cchText == cb ? SUCCESS : ERR_BUFFER_UNDERFLOW));
    FUZZ_CHECK(RTUtf8Validate(pch, cb, 4) == ERR_INVALID_PARAMETER);

    CheckDecodeWalk(pch, cb);
    if (RT_SUCCESS(rcValid))
        CheckValid(pch, cb);
    CheckUtf16(pb, cb);
    return 0;
}
