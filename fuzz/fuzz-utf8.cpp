// UTF-8 validation, counting, code-point access and conversion to UTF-16 and
// back; the input as bytes (NULs included) in a block of its own size, and
// as UTF-16 units. Properties: every status, code point, length and unit
// is the one of the reference codec (model-utf8.h); validation, counting and
// conversion agree on what is valid and on the lengths; a converted text
// comes back unchanged; caller buffers one unit too small are refused and
// left unchanged.
#include <pryx/err.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "fuzz-common.h"
#include "model-utf8.h"

namespace {

void CheckDecodeWalk(const char *pch, size_t cch)
{
    const char *psz = pch;
    size_t cchLeft = cch;
    while (cchLeft)
    {
        const char *pszBefore = psz;
        RTUNICP Cp = 0;
        ModelCp const M = ModelUtf8Decode((const uint8_t *)psz, cchLeft);
        int rc = RTUtf8DecodeCpN(&psz, &cchLeft, &Cp);
        FUZZ_CHECK(rc == M.rc && Cp == M.Cp && psz == pszBefore + M.cb);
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

// The unbounded decoders at every position of the terminated text, and the
// step back from every position.
void CheckDecodeAt(const uint8_t *pb, size_t cb)
{
    std::string const s((const char *)pb, cb);
    const char *pszText = s.c_str();
    for (size_t off = 0; off < cb; off++)
    {
        ModelCp const M = ModelUtf8Decode((const uint8_t *)pszText + off, cb + 1 - off);
        const char *psz = pszText + off;
        RTUNICP Cp = 0;
        FUZZ_CHECK(RTUtf8DecodeCp(&psz, &Cp) == M.rc && Cp == M.Cp && psz == pszText + off + M.cb);
        FUZZ_CHECK(RTUtf8CpAt(pszText + off) == M.Cp);
    }
    for (size_t off = 0; off <= cb; off++)
        FUZZ_CHECK(RTUtf8PrevCpStart(pszText, pszText + off) == pszText + ModelUtf8PrevCpStart(pb, off));
}

// Encoding of values taken from the input, the top-bit and boundary values
// included.
void CheckEncode(const uint8_t *pb, size_t cb)
{
    for (size_t off = 0; off + 4 <= cb && off < 64; off += 4)
    {
        RTUNICP Cp;
        memcpy(&Cp, pb + off, sizeof(Cp));
        RTUNICP const aCps[] = {Cp, Cp >> (Cp & 31), Cp & 0x7fffffff};
        for (RTUNICP CpEnc : aCps)
        {
            char achEnc[8];
            std::string const sRef = ModelUtf8Encode(CpEnc);
            char *pchEnd = RTUtf8EncodeCp(achEnc, CpEnc);
            FUZZ_CHECK((size_t)(pchEnd - achEnc) == sRef.size() && memcmp(achEnc, sRef.data(), sRef.size()) == 0);
        }
    }
}

// Text valid as a whole: counts agree, the walk back from the end finds the
// same starts, and the conversions to code points and UTF-16 round-trip.
void CheckValid(const char *pch, size_t cch, const ModelUtf8Text &M)
{
    size_t cCps = 0, cbExamined = 0;
    FUZZ_CHECK(RTUtf8CountCps(pch, cch, &cCps, &cbExamined) == SUCCESS);
    FUZZ_CHECK(cbExamined == strnlen(pch, cch));

    PRTUNICP paCps = nullptr;
    size_t cCps2 = 0;
    FUZZ_CHECK(RTUtf8ToCps(pch, cch, &paCps, 0, &cCps2, "fuzz/utf8") == SUCCESS);
    FUZZ_CHECK(cCps2 == cCps && paCps[cCps] == 0);
    FUZZ_CHECK(cCps == M.cps.size() && (!cCps || memcmp(paCps, M.cps.data(), cCps * sizeof(RTUNICP)) == 0));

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
    FUZZ_CHECK(rc == rcCalc && rc == M.rcUtf16);
    if (rc == ERR_CODE_POINT_TOO_BIG)
    {
        FUZZ_CHECK(!pwsz);
        return;
    }
    FUZZ_CHECK(rc == SUCCESS && cwc == cwc2 && pwsz[cwc] == 0);
    FUZZ_CHECK(cwc >= cCps && cwc <= 2 * cCps);
    std::vector<RTUTF16> const vRef = ModelUtf16Encode(M.cps);
    FUZZ_CHECK(cwc == vRef.size() && (!cwc || memcmp(pwsz, vRef.data(), cwc * sizeof(RTUTF16)) == 0));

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
    ModelUtf16Text const M = ModelUtf16Scan(p.get(), cwc);
    FUZZ_CHECK(rc == M.rc);

    // Both decoders at every position (the terminator may be read).
    for (size_t off = 0; off < cwcText; off++)
    {
        ModelCp16 const D = ModelUtf16Decode(p.get() + off, cwcText + 1 - off);
        PCRTUTF16 pwszCur = p.get() + off;
        RTUNICP Cp = 0;
        FUZZ_CHECK(RTUtf16DecodeCp(&pwszCur, &Cp) == D.rc && Cp == D.Cp && pwszCur == p.get() + off + D.cwc);
    }
    std::unique_ptr<RTUTF16[]> pBE(new RTUTF16[cwc + 1]);
    for (size_t i = 0; i <= cwc; i++)
        pBE[i] = (RTUTF16)((p[i] >> 8) | (p[i] << 8));
    for (size_t off = 0; off < cwcText; off++)
    {
        ModelCp16 const D = ModelUtf16Decode(p.get() + off, cwcText + 1 - off);
        PCRTUTF16 pwszCur = pBE.get() + off;
        RTUNICP Cp = 0;
        FUZZ_CHECK(RTUtf16BEDecodeCp(&pwszCur, &Cp) == D.rc && Cp == D.Cp && pwszCur == pBE.get() + off + D.cwc);
    }
    if (RT_FAILURE(rc))
    {
        FUZZ_CHECK(!psz && cch == RTSTR_MAX && cch2 == 0);
        return;
    }
    FUZZ_CHECK(cch == cch2 && psz[cch] == '\0' && strlen(psz) == cch);
    FUZZ_CHECK(M.utf8 == psz);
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
    ModelUtf8Text const M = ModelUtf8Scan(pb, cb);
    FUZZ_CHECK(rcValid == M.rc && rcCalc == M.rcUtf16);
    FUZZ_CHECK(RT_SUCCESS(rcCalc) ? cwc == M.cwc : cwc == RTSTR_MAX);
    if (RT_SUCCESS(rcValid))
        FUZZ_CHECK(cCps == M.cps.size() && cbExamined == M.cbExamined);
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
    CheckDecodeAt(pb, cb);
    CheckEncode(pb, cb);
    if (RT_SUCCESS(rcValid))
        CheckValid(pch, cb, M);
    CheckUtf16(pb, cb);
    return 0;
}
