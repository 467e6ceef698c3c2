// Absolute paths: RTPathAbsEx of a path against a base (sometimes none, then
// the current directory) in both styles with every flag, into a block of
// every size. Properties: a result that does not fit gives
// ERR_BUFFER_OVERFLOW, the size it needs and an emptied block; one that fits
// is the one a large buffer gets; an absolute result is already normalised,
// so making it absolute again gives it back.
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "fuzz-common.h"

namespace {

constexpr size_t kBig = 2048;

bool IsAbsoluteResult(const char *psz, uint32_t uStyle)
{
    if (uStyle == RTPATHSTYLE_UNIX)
        return psz[0] == '/';
    bool const fLetter = (psz[0] >= 'A' && psz[0] <= 'Z') || (psz[0] >= 'a' && psz[0] <= 'z');
    return (psz[0] == '\\' && psz[1] == '\\') || (fLetter && psz[1] == ':' && psz[2] == '\\');
}

// A drive letter of the path itself keeps its case where the path is only
// rooted ("c:\a\..\b"); the absolute form upper-cases it.
bool SameButDriveCase(const char *psz1, const char *psz2)
{
    if (psz1[0] && psz1[1] == ':' && psz2[0] && psz2[1] == ':')
        return (psz1[0] & ~0x20) == (psz2[0] & ~0x20) && strcmp(psz1 + 1, psz2 + 1) == 0;
    return strcmp(psz1, psz2) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    size_t const cbDst = In.ConsumeIntegralInRange<size_t>(0, 80);
    uint32_t const fFlags = In.ConsumeIntegral<uint8_t>();
    bool const fNoBase = In.ConsumeIntegralInRange<int>(0, 15) == 0;
    std::string sBase = In.ConsumeRandomLengthString(200);
    std::string sPath = In.ConsumeRemainingBytesAsString();
    sBase.resize(strlen(sBase.c_str()));
    sPath.resize(strlen(sPath.c_str()));
    // Style bits, the three flags, and now and then a bit outside them.
    uint32_t const fAbs = (fFlags & RTPATHSTYLE_MASK) | ((uint32_t)(fFlags & 0x1c) << 14) | (fFlags & 0x80 ? 0x100 : 0);

    std::unique_ptr<char[]> pszBase = FuzzExactString(sBase);
    std::unique_ptr<char[]> pszPath = FuzzExactString(sPath);
    const char *pszBaseArg = fNoBase ? nullptr : pszBase.get();

    std::unique_ptr<char[]> pBig(new char[kBig]);
    size_t cbBig = kBig;
    int const rcBig = RTPathAbsEx(pszBaseArg, pszPath.get(), fAbs, pBig.get(), &cbBig);
    std::unique_ptr<char[]> pDst(new char[cbDst ? cbDst : 1]);
    size_t cbSmall = cbDst;
    int const rc = RTPathAbsEx(pszBaseArg, pszPath.get(), fAbs, pDst.get(), &cbSmall);
    if (rcBig == SUCCESS)
    {
        FUZZ_CHECK(cbBig == strlen(pBig.get()));
        if (cbBig < cbDst)
            FUZZ_CHECK(rc == SUCCESS && cbSmall == cbBig && strcmp(pDst.get(), pBig.get()) == 0);
        else
            FUZZ_CHECK(rc == ERR_BUFFER_OVERFLOW && cbSmall == cbBig + 1 && (!cbDst || pDst[0] == '\0'));
    }
    else if (rcBig == ERR_BUFFER_OVERFLOW)
        FUZZ_CHECK(rc == ERR_BUFFER_OVERFLOW);
    else
        FUZZ_CHECK(rc == rcBig || rc == ERR_BUFFER_OVERFLOW);
    if (rcBig != SUCCESS)
        return 0;

    uint32_t uStyle = fAbs & RTPATHSTYLE_MASK;
    if (uStyle == RTPATHSTYLE_HOST)
        uStyle = RTPATHSTYLE_DOS;
    if (!IsAbsoluteResult(pBig.get(), uStyle))
        return 0;
    std::unique_ptr<char[]> pszAgainIn = FuzzExactString(pBig.get());
    std::unique_ptr<char[]> pAgain(new char[kBig]);
    size_t cbAgain = kBig;
    int const rcAgain = RTPathAbsEx(nullptr, pszAgainIn.get(), uStyle, pAgain.get(), &cbAgain);
    if (rcAgain != SUCCESS || !SameButDriveCase(pAgain.get(), pBig.get()))
    {
        fprintf(stderr, "base '%s' path '%s' flags %#x: '%s', then %d '%s'\n", pszBaseArg ? pszBaseArg : "(null)",
                pszPath.get(), fAbs, pBig.get(), rcAgain, rcAgain == SUCCESS ? pAgain.get() : "");
        FUZZ_CHECK(!"a second RTPathAbsEx gives the same path");
    }
    return 0;
}
