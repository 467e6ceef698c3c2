// The path string operations with output buffers of every size, each a
// block of exactly that size: join, append, trailing separator, parse and
// reassemble, split, file name and suffix. Properties: a result that does not
// fit gives ERR_BUFFER_OVERFLOW without a write past the block and leaves
// the documented content; a result that fits is the one a large buffer gets;
// the split agrees with the file name and suffix lookups.
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "fuzz-common.h"

namespace {

constexpr size_t kBig = 1024;

void CheckJoinAppend(const std::string &sBase, const std::string &sAppend, size_t cbDst, size_t cchAppendMax,
                     uint32_t fStyle)
{
    std::unique_ptr<char[]> pszBase = FuzzExactString(sBase);
    std::unique_ptr<char[]> pszAppend = FuzzExactString(sAppend);

    std::unique_ptr<char[]> pBig(new char[kBig]);
    int const rcBig = RTPathJoin(pBig.get(), kBig, pszBase.get(), pszAppend.get());
    std::unique_ptr<char[]> pDst(new char[cbDst ? cbDst : 1]);
    memset(pDst.get(), '#', cbDst ? cbDst : 1);
    int const rc = RTPathJoin(pDst.get(), cbDst, pszBase.get(), pszAppend.get());
    // The base is copied in first, so it must fit even where the join
    // drops separators of it.
    if (rcBig == SUCCESS && strlen(pBig.get()) < cbDst && sBase.size() < cbDst)
        FUZZ_CHECK(rc == SUCCESS && strcmp(pDst.get(), pBig.get()) == 0);
    else if (rcBig == SUCCESS || rcBig == ERR_BUFFER_OVERFLOW)
    {
        FUZZ_CHECK(rc == ERR_BUFFER_OVERFLOW);
        for (size_t i = 0; i < cbDst; i++)
            FUZZ_CHECK(pDst[i] == '#');
    }
    else
        FUZZ_CHECK(rc == rcBig);

    // Append onto the base copied into a block of cbDst bytes (when it fits).
    if (sBase.size() < cbDst)
    {
        memcpy(pDst.get(), sBase.c_str(), sBase.size() + 1);
        memcpy(pBig.get(), sBase.c_str(), sBase.size() + 1);
        int const rcAppendBig = RTPathAppendEx(pBig.get(), kBig, pszAppend.get(), cchAppendMax, fStyle);
        int const rcAppend = RTPathAppendEx(pDst.get(), cbDst, pszAppend.get(), cchAppendMax, fStyle);
        if (rcAppendBig == SUCCESS && strlen(pBig.get()) < cbDst)
            FUZZ_CHECK(rcAppend == SUCCESS && strcmp(pDst.get(), pBig.get()) == 0);
        else if (rcAppendBig == SUCCESS || rcAppendBig == ERR_BUFFER_OVERFLOW)
            FUZZ_CHECK(rcAppend == ERR_BUFFER_OVERFLOW && strcmp(pDst.get(), sBase.c_str()) == 0);
        else
            FUZZ_CHECK(rcAppend == rcAppendBig);
    }

    // A trailing separator in a block of cbDst bytes.
    if (sBase.size() < cbDst)
    {
        memcpy(pDst.get(), sBase.c_str(), sBase.size() + 1);
        size_t const cch = RTPathEnsureTrailingSeparator(pDst.get(), cbDst);
        if (cch)
        {
            FUZZ_CHECK(cch < cbDst && strlen(pDst.get()) == cch);
            char const chLast = pDst[cch - 1];
            FUZZ_CHECK(chLast == '\\' || chLast == '/' || chLast == ':');
        }
        else
            FUZZ_CHECK(strcmp(pDst.get(), sBase.c_str()) == 0);
    }
}

void CheckSplit(const std::string &s)
{
    std::unique_ptr<char[]> psz = FuzzExactString(s);
    size_t cchDir = 0;
    ptrdiff_t offName = 0, offSuffix = 0;
    size_t const cch = RTPathParseSimple(psz.get(), &cchDir, &offName, &offSuffix);
    FUZZ_CHECK(cch == s.size() && cchDir <= cch);
    // The file name lookup takes any ':' and a UNC server name for a
    // separator and a name; the split sees only a drive prefix and a server
    // root. Where neither is in the path, they agree.
    const char *pszName = RTPathFilename(psz.get());
    bool const fUncOrColon = s.find(':') != std::string::npos || (s.size() >= 2 && (s[0] == '\\' || s[0] == '/')
                                                                  && (s[1] == '\\' || s[1] == '/'));
    if (!fUncOrColon)
        FUZZ_CHECK(offName == (pszName ? pszName - psz.get() : -1));
    if (offName >= 0)
        FUZZ_CHECK((size_t)offName >= cchDir && (size_t)offName < cch);
    if (offSuffix >= 0)
        FUZZ_CHECK(offName >= 0 && offSuffix > offName && (size_t)offSuffix < cch - 1 && psz[offSuffix] == '.');
    const char *pszSuffix = RTPathSuffix(psz.get());
    if (pszSuffix)
        FUZZ_CHECK(*pszSuffix == '.' && pszSuffix > psz.get() && pszSuffix[1] != '\0');
}

void CheckParse(const std::string &s, size_t cbRecord, size_t cbDst, uint32_t fFlags)
{
    std::unique_ptr<char[]> psz = FuzzExactString(s);
    std::unique_ptr<uint8_t[]> pRecord(new uint8_t[cbRecord ? cbRecord : 1]);
    auto *pParsed = reinterpret_cast<PRTPATHPARSED>(pRecord.get());
    int rc = RTPathParse(psz.get(), pParsed, cbRecord, fFlags);
    if (cbRecord < RTPATHPARSED_HDR_SIZE)
    {
        FUZZ_CHECK(rc == ERR_INVALID_PARAMETER || rc == ERR_INVALID_POINTER);
        return;
    }
    if (rc == ERR_BUFFER_OVERFLOW)
    {
        size_t const cComps = pParsed->cComps;
        FUZZ_CHECK(cComps > (cbRecord - RTPATHPARSED_HDR_SIZE) / sizeof(RTPATHPARSEDCOMP));
        cbRecord = RTPATHPARSED_HDR_SIZE + cComps * sizeof(RTPATHPARSEDCOMP);
        pRecord.reset(new uint8_t[cbRecord]);
        pParsed = reinterpret_cast<PRTPATHPARSED>(pRecord.get());
        rc = RTPathParse(psz.get(), pParsed, cbRecord, fFlags);
    }
    if (RT_FAILURE(rc))
    {
        FUZZ_CHECK(rc == ERR_PATH_ZERO_LENGTH || rc == ERR_INVALID_FLAGS || rc == ERR_FILENAME_TOO_LONG);
        return;
    }
    size_t offEnd = 0;
    for (unsigned i = 0; i < pParsed->cComps; i++)
    {
        RTPATHPARSEDCOMP const Comp = pParsed->aComps[i];
        FUZZ_CHECK(Comp.off >= offEnd && (size_t)Comp.off + Comp.cch <= s.size());
        offEnd = (size_t)Comp.off + Comp.cch;
    }
    if (pParsed->fProps & RTPATHPROP_SUFFIX)
        FUZZ_CHECK((size_t)pParsed->offSuffix + pParsed->cchSuffix <= s.size() && s[pParsed->offSuffix] == '.');

    // Reassemble into a block of cbDst bytes and into a large one.
    uint32_t const fStyle = fFlags & RTPATHSTYLE_MASK;
    std::unique_ptr<char[]> pBig(new char[kBig]);
    int const rcBig = RTPathParsedReassemble(psz.get(), pParsed, fStyle, pBig.get(), kBig);
    std::unique_ptr<char[]> pDst(new char[cbDst ? cbDst : 1]);
    int const rcDst = RTPathParsedReassemble(psz.get(), pParsed, fStyle, pDst.get(), cbDst);
    if (rcBig == SUCCESS)
    {
        FUZZ_CHECK(strlen(pBig.get()) == pParsed->cchPath);
        if (pParsed->cchPath < cbDst)
            FUZZ_CHECK(rcDst == SUCCESS && strcmp(pDst.get(), pBig.get()) == 0);
        else
            FUZZ_CHECK(rcDst == ERR_BUFFER_OVERFLOW && (!cbDst || pDst[0] == '\0'));
    }
    else
        FUZZ_CHECK(rcDst == rcBig || rcDst == ERR_BUFFER_OVERFLOW);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    size_t const cbDst = In.ConsumeIntegralInRange<size_t>(0, 96);
    size_t const cbRecord = In.ConsumeIntegralInRange<size_t>(0, 80);
    size_t const cchAppendMax = In.ConsumeBool() ? RTSTR_MAX : In.ConsumeIntegralInRange<size_t>(0, 40);
    uint32_t const fFlags = In.ConsumeIntegral<uint8_t>() & (RTPATHSTYLE_MASK | RTPATHPARSE_NO_START | RTPATHPARSE_NO_END);
    std::string sBase = In.ConsumeRandomLengthString(200);
    std::string sAppend = In.ConsumeRemainingBytesAsString();
    sBase.resize(strlen(sBase.c_str()));
    sAppend.resize(strlen(sAppend.c_str()));

    CheckJoinAppend(sBase, sAppend, cbDst, cchAppendMax, fFlags & RTPATHSTYLE_MASK);
    CheckSplit(sBase);
    CheckSplit(sAppend);
    CheckParse(sBase, cbRecord, cbDst, fFlags);
    CheckParse(sAppend, cbRecord, cbDst, fFlags);
    return 0;
}
