// The stream mode parser of RTStreamOpen. Properties: it accepts exactly the
// strings of its letters that name an access ('x' only with 'w'); the open
// flags it gives pass the file layer's own validation; 'b' and 't' decide
// the translation by the last one given; a refused mode leaves the result
// alone.
#include <pryx/err.h>
#include <pryx/file.h>

#include "internal/file.h"
#include "internal/stream.h"

#include "fuzz-common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    std::string sMode((const char *)pb, cb);
    sMode.resize(strlen(sMode.c_str()));
    std::unique_ptr<char[]> pszMode = FuzzExactString(sMode);

    char chAccess = 0;
    bool fKnownLetters = true, fExclusive = false, fBinary = false, fPlus = false;
    for (char ch : sMode)
    {
        if (ch == 'r' || ch == 'w' || ch == 'a')
            chAccess = ch;
        else if (ch == 'x')
            fExclusive = true;
        else if (ch == 'b' || ch == 't')
            fBinary = ch == 'b';
        else if (ch == '+')
            fPlus = true;
        else if (ch != 'e' && ch != 'N' && ch != 'E')
            fKnownLetters = false;
    }
    bool const fValid = fKnownLetters && chAccess && !(fExclusive && chAccess != 'w');

    RTSTRMMODE Mode = {UINT64_C(0x5a5a5a5a), true};
    int const rc = rtStrmParseMode(pszMode.get(), &Mode);
    if (!fValid)
    {
        FUZZ_CHECK(rc == ERR_INVALID_FLAGS && Mode.fOpen == UINT64_C(0x5a5a5a5a) && Mode.fBinary);
        return 0;
    }
    FUZZ_CHECK(rc == SUCCESS && Mode.fBinary == fBinary);
    uint64_t fOpen = Mode.fOpen;
    FUZZ_CHECK(rtFileRecalcAndValidateFlags(&fOpen) == SUCCESS);
    FUZZ_CHECK((Mode.fOpen & RTFOPEN_ACCESS_MASK) == (fPlus || (chAccess == 'w' && fExclusive) ? RTFOPEN_READWRITE
                                                      : chAccess == 'r' ? RTFOPEN_READ : RTFOPEN_WRITE));
    FUZZ_CHECK(rtStrmParseMode(nullptr, &Mode) == ERR_INVALID_FLAGS);
    return 0;
}
