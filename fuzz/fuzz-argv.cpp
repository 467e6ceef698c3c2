// Command-line splitting in both quoting styles, copying and in place, with
// default and given separators. Properties: the status and the arguments are
// those of the reference splitter (model-argv.h); both ways of splitting
// agree; every argument is valid UTF-8; and a vector quoted by each style's
// rules, joined with blanks and split again gives the same vector back.
#include <pryx/err.h>
#include <pryx/getopt.h>
#include <pryx/string.h>

#include "fuzz-common.h"
#include "model-argv.h"

namespace {

struct Split
{
    int rc;
    std::vector<std::string> args;
};

Split DoSplit(const std::string &sCmdLine, uint32_t fFlags, const char *pszSeparators)
{
    std::unique_ptr<char[]> pszCmdLine = FuzzExactString(sCmdLine);
    char **papszArgv = nullptr;
    int cArgs = -1;
    Split Result;
    Result.rc = RTGetOptArgvFromCmdLine(&papszArgv, &cArgs, pszCmdLine.get(), fFlags, pszSeparators);
    if (RT_FAILURE(Result.rc))
    {
        FUZZ_CHECK(!papszArgv && cArgs == 0);
        return Result;
    }
    FUZZ_CHECK(papszArgv && cArgs >= 0);
    FUZZ_CHECK(papszArgv[cArgs] == nullptr);
    for (int i = 0; i < cArgs; i++)
    {
        FUZZ_CHECK(papszArgv[i] != nullptr);
        if (fFlags & RTOPTARGV_MODIFY_INPUT)
            FUZZ_CHECK(papszArgv[i] >= pszCmdLine.get() && papszArgv[i] <= pszCmdLine.get() + sCmdLine.size());
        Result.args.emplace_back(papszArgv[i]);
    }
    RTGetOptArgvFree(papszArgv);
    return Result;
}

// The Microsoft runtime's rules: quotes around, a double quote and the
// backslashes in front of it escaped, backslashes before the closing quote
// doubled.
std::string QuoteMs(const std::string &s)
{
    std::string sOut = "\"";
    size_t cBackslashes = 0;
    for (char ch : s)
    {
        if (ch == '\\')
        {
            cBackslashes++;
            continue;
        }
        if (ch == '"')
            sOut.append(cBackslashes * 2 + 1, '\\');
        else
            sOut.append(cBackslashes, '\\');
        cBackslashes = 0;
        sOut += ch;
    }
    sOut.append(cBackslashes * 2, '\\');
    return sOut + "\"";
}

// The Bourne shell's: single quotes around, a single quote as '\''.
std::string QuoteSh(const std::string &s)
{
    std::string sOut = "'";
    for (char ch : s)
        if (ch == '\'')
            sOut += "'\\''";
        else
            sOut += ch;
    return sOut + "'";
}

void CheckRoundTrip(const std::vector<std::string> &args, uint32_t fStyle)
{
    std::string sJoined;
    for (const std::string &s : args)
    {
        if (!sJoined.empty())
            sJoined += ' ';
        sJoined += fStyle == RTOPTARGV_BOURNE_SH ? QuoteSh(s) : QuoteMs(s);
    }
    Split Again = DoSplit(sJoined, fStyle, nullptr);
    FUZZ_CHECK(Again.rc == SUCCESS);
    FUZZ_CHECK(Again.args == args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    uint32_t const fFlags = In.ConsumeIntegral<uint8_t>() & 7;
    bool const fOwnSeparators = In.ConsumeBool();
    std::string sSeparators = fOwnSeparators ? In.ConsumeRandomLengthString(8) : std::string();
    sSeparators.resize(strlen(sSeparators.c_str()));
    std::string sCmdLine = In.ConsumeRemainingBytesAsString();
    sCmdLine.resize(strlen(sCmdLine.c_str()));
    std::unique_ptr<char[]> pszSeparators = FuzzExactString(sSeparators);
    const char *pszSep = fOwnSeparators ? pszSeparators.get() : nullptr;

    Split Copied = DoSplit(sCmdLine, fFlags & ~RTOPTARGV_MODIFY_INPUT, pszSep);
    Split InPlace = DoSplit(sCmdLine, fFlags | RTOPTARGV_MODIFY_INPUT, pszSep);
    FUZZ_CHECK(Copied.rc == InPlace.rc);
    FUZZ_CHECK(Copied.args == InPlace.args);
    ModelArgv const Ref = ModelArgvSplit(sCmdLine, fFlags, fOwnSeparators ? &sSeparators : nullptr);
    if (!fOwnSeparators || !ModelArgvSeparatorsAmbiguous(sSeparators))
    {
        FUZZ_CHECK_INT(Ref.rc, Copied.rc);
        FUZZ_CHECK_INT(Ref.args.size(), Copied.args.size());
        for (size_t i = 0; i < Ref.args.size(); i++)
            FUZZ_CHECK_TEXT(Ref.args[i], Copied.args[i]);
    }
    if (RT_FAILURE(Copied.rc))
        return 0;
    for (const std::string &s : Copied.args)
        FUZZ_CHECK(RTUtf8Validate(s.c_str(), RTSTR_MAX, 0) == SUCCESS);

    CheckRoundTrip(Copied.args, RTOPTARGV_MS_STYLE);
    CheckRoundTrip(Copied.args, RTOPTARGV_BOURNE_SH);
    return 0;
}
