// A reference of command-line splitting, rule by rule: separators, the
// Microsoft runtime's quotes and backslashes, the Bourne shell's quote
// states and escapes. Works on code points and writes each one back as the
// bytes it came from.
#pragma once

#include <pryx/err.h>
#include <pryx/getopt.h>

#include <string>
#include <vector>

#include "model-utf8.h"

struct ModelArgv
{
    int rc;
    std::vector<std::string> args;
};

// True when a quoting character is also a separator; the rules leave open
// which meaning wins then.
inline bool ModelArgvSeparatorsAmbiguous(const std::string &sSeparators)
{
    return sSeparators.find_first_of("\"'\\") != std::string::npos;
}

inline ModelArgv ModelArgvSplit(const std::string &sCmdLine, uint32_t fFlags, const std::string *psSeparators)
{
    uint32_t const fStyle = fFlags & RTOPTARGV_STYLE_MASK;
    if (fStyle != RTOPTARGV_MS_STYLE && fStyle != RTOPTARGV_BOURNE_SH)
        return {ERR_INVALID_FLAGS, {}};
    std::vector<RTUNICP> seps = {' ', '\t', '\n', '\r'};
    if (psSeparators)
    {
        if (psSeparators->empty())
            return {ERR_INVALID_PARAMETER, {}};
        ModelUtf8Text const S = ModelUtf8Scan((const uint8_t *)psSeparators->data(), psSeparators->size());
        if (S.rc != SUCCESS)
            return {S.rc, {}};
        seps = S.cps;
    }
    ModelUtf8Text const T = ModelUtf8Scan((const uint8_t *)sCmdLine.data(), sCmdLine.size());
    if (T.rc != SUCCESS)
        return {T.rc, {}};

    size_t const n = T.cps.size();
    auto const Cp = [&](size_t i) { return T.cps[i]; };
    auto const Bytes = [&](size_t i) {
        size_t const offEnd = i + 1 < n ? T.offs[i + 1] : T.cbExamined;
        return sCmdLine.substr(T.offs[i], offEnd - T.offs[i]);
    };
    auto const IsSep = [&](RTUNICP c) {
        for (RTUNICP s : seps)
            if (s == c)
                return true;
        return false;
    };

    ModelArgv R = {SUCCESS, {}};
    size_t i = 0;
    for (;;)
    {
        while (i < n && IsSep(Cp(i)))
            i++;
        if (i >= n)
            break;
        std::string sArg;
        if (fStyle == RTOPTARGV_MS_STYLE)
        {
            bool fInQuotes = false;
            while (i < n)
            {
                RTUNICP const c = Cp(i);
                if (c == '\\')
                {
                    size_t j = i;
                    while (j < n && Cp(j) == '\\')
                        j++;
                    size_t const cBackslashes = j - i;
                    if (j < n && Cp(j) == '"')
                    {
                        sArg.append(cBackslashes / 2, '\\');
                        if (cBackslashes % 2)
                        {
                            sArg += '"';
                            j++;
                        }
                    }
                    else
                        sArg.append(cBackslashes, '\\');
                    i = j;
                }
                else if (c == '"')
                {
                    if (!fInQuotes)
                        fInQuotes = true, i++;
                    else if (i + 1 < n && Cp(i + 1) == '"')
                        sArg += '"', i += 2;
                    else
                        fInQuotes = false, i++;
                }
                else if (!fInQuotes && IsSep(c))
                {
                    i++;
                    break;
                }
                else
                    sArg += Bytes(i++);
            }
        }
        else
        {
            enum { kNone, kDouble, kSingle } enmQuote = kNone;
            while (i < n)
            {
                RTUNICP const c = Cp(i);
                if (enmQuote == kSingle)
                {
                    if (c == '\'')
                        enmQuote = kNone, i++;
                    else
                        sArg += Bytes(i++);
                }
                else if (enmQuote == kDouble)
                {
                    if (c == '"')
                        enmQuote = kNone, i++;
                    else if (c == '\\')
                    {
                        if (i + 1 >= n)
                        {
                            i++;
                            break;
                        }
                        RTUNICP const cNext = Cp(i + 1);
                        if (!(cNext == '"' || cNext == '\\' || cNext == '`' || cNext == '$' || cNext == '\n'))
                            sArg += '\\';
                        sArg += Bytes(i + 1);
                        i += 2;
                    }
                    else
                        sArg += Bytes(i++);
                }
                else if (c == '"')
                    enmQuote = kDouble, i++;
                else if (c == '\'')
                    enmQuote = kSingle, i++;
                else if (IsSep(c))
                {
                    i++;
                    break;
                }
                else if (c == '\\')
                {
                    if (i + 1 >= n)
                    {
                        i++;
                        break;
                    }
                    sArg += Bytes(i + 1);
                    i += 2;
                }
                else
                    sArg += Bytes(i++);
            }
        }
        R.args.push_back(sArg);
    }
    return R;
}
