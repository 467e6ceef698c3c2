// Helpers shared by the fuzz targets: exact-size heap copies (so that the
// address sanitizer sees a read or write one byte past them) and a check that
// ends the run with a message when a property does not hold.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#define FUZZ_CHECK(expr)                                                                    \
    do                                                                                      \
    {                                                                                       \
        if (!(expr))                                                                        \
        {                                                                                   \
            fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #expr);     \
            abort();                                                                        \
        }                                                                                   \
    } while (0)

// As FUZZ_CHECK for two texts that must be equal; shows both (escaped).
#define FUZZ_CHECK_TEXT(expected, actual) FuzzCheckText(expected, actual, __FILE__, __LINE__, #actual)

inline std::string FuzzEscape(const std::string &s)
{
    std::string sOut;
    for (unsigned char ch : s)
    {
        char sz[8];
        if (ch >= 0x20 && ch < 0x7f && ch != '\\')
            sOut += (char)ch;
        else
        {
            snprintf(sz, sizeof(sz), "\\x%02x", ch);
            sOut += sz;
        }
    }
    return sOut;
}

inline void FuzzCheckText(const std::string &sExpected, const std::string &sActual, const char *pszFile, int iLine,
                          const char *pszWhat)
{
    if (sExpected == sActual)
        return;
    fprintf(stderr, "%s:%d: property failed: %s is \"%s\", expected \"%s\"\n", pszFile, iLine, pszWhat,
            FuzzEscape(sActual).c_str(), FuzzEscape(sExpected).c_str());
    abort();
}

// As FUZZ_CHECK for two integers that must be equal; shows both.
#define FUZZ_CHECK_INT(expected, actual)                                                    \
    do                                                                                      \
    {                                                                                       \
        long long const llExpected_ = (long long)(expected), llActual_ = (long long)(actual); \
        if (llExpected_ != llActual_)                                                       \
        {                                                                                   \
            fprintf(stderr, "%s:%d: property failed: %s is %lld, expected %lld\n", __FILE__, __LINE__, #actual, \
                    llActual_, llExpected_);                                                \
            abort();                                                                        \
        }                                                                                   \
    } while (0)

// cb bytes copied from pv into a heap block of exactly cb bytes.
inline std::unique_ptr<char[]> FuzzExactCopy(const void *pv, size_t cb)
{
    std::unique_ptr<char[]> p(new char[cb ? cb : 1]);
    if (cb)
        memcpy(p.get(), pv, cb);
    return p;
}

// A NUL-terminated copy of s in a heap block of exactly s.size() + 1 bytes.
inline std::unique_ptr<char[]> FuzzExactString(const std::string &s)
{
    return FuzzExactCopy(s.c_str(), s.size() + 1);
}

// The input split at NUL bytes into at most cMax strings.
inline std::vector<std::string> FuzzSplitAtNul(const uint8_t *pb, size_t cb, size_t cMax)
{
    std::vector<std::string> v;
    size_t off = 0;
    while (off < cb && v.size() < cMax)
    {
        const void *pvNul = memchr(pb + off, 0, cb - off);
        size_t const offEnd = pvNul ? (size_t)((const uint8_t *)pvNul - pb) : cb;
        v.emplace_back((const char *)pb + off, offEnd - off);
        off = offEnd + 1;
    }
    return v;
}
