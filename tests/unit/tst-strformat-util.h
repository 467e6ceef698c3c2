// Helpers shared by the format engine suites: run the engine into a string
// and record every output call.
#pragma once

#include <pryx/strformat.h>

#include <stdarg.h>
#include <string>
#include <vector>

struct FmtCapture
{
    std::string strText;
    std::vector<std::string> aCalls; // every call with characters, in order
    unsigned cEndCalls = 0;
    unsigned cEmptyCalls = 0; // calls with a pointer and a count of 0
};

inline size_t fmtCaptureOutput(void *pvArg, const char *pachChars, size_t cchChars)
{
    FmtCapture *pCapture = (FmtCapture *)pvArg;
    if (!pachChars)
    {
        pCapture->cEndCalls++;
        return 0;
    }
    if (!cchChars)
        pCapture->cEmptyCalls++;
    pCapture->strText.append(pachChars, cchChars);
    pCapture->aCalls.emplace_back(pachChars, cchChars);
    return cchChars;
}

inline std::string fmtV(RTFMTTYPEFN pfnFormat, void *pvArgFormat, const char *pszFormat, va_list va)
{
    FmtCapture Capture;
    size_t const cch = RTStrFmtV(fmtCaptureOutput, &Capture, pfnFormat, pvArgFormat, pszFormat, va);
    if (cch != Capture.strText.size())
        return "<count mismatch: " + std::to_string(cch) + " for '" + Capture.strText + "'>";
    return Capture.strText;
}

// Formats with the engine (no type handler) into a std::string; the result
// also checks that the engine's count matches the text.
inline std::string fmt(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    std::string str = fmtV(nullptr, nullptr, pszFormat, va);
    va_end(va);
    return str;
}

inline std::string fmtCapture(FmtCapture &Capture, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    RTStrFmtV(fmtCaptureOutput, &Capture, nullptr, nullptr, pszFormat, va);
    va_end(va);
    return Capture.strText;
}

// Hex width of a pointer printed by the engine's bad-pointer text.
inline std::string fmtPtrHex(uintptr_t u)
{
    char sz[32];
    int i = 31;
    sz[i] = '\0';
    do
    {
        sz[--i] = "0123456789abcdef"[u & 15];
        u >>= 4;
    } while (u);
    std::string str(&sz[i]);
    if (str.size() < 8)
        str.insert(0, 8 - str.size(), '0');
    return str;
}
