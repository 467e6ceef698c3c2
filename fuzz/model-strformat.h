// A reference of one conversion of the format engine: how flags, width and
// precision (digits or '*') are read, and what the integer, character,
// pointer and string conversions (UTF-8, UTF-16, UTF-32) print, built on the
// reference number formatter (model-fmtnumber.h) and codec (model-utf8.h).
#pragma once

#include <pryx/strformat.h>
#include <pryx/string.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "model-fmtnumber.h"
#include "model-utf8.h"

struct ModelConvSpec
{
    std::string sFlags;   // of " #'+-0"
    int iWidthKind;       // 0 none, 1 digits, 2 '*'
    int cchWidth;         // the digits' value or the '*' argument
    int iPrecisionKind;   // 0 none, 1 '.' alone, 2 '.' and digits, 3 ".*"
    int cchPrecision;
    const char *pszSize;  // "", "ll", "j", "l" or "L"
    char chConv;          // d i u o x X c p s
};

inline std::string ModelConvFormat(const ModelConvSpec &C)
{
    std::string s = "%" + C.sFlags;
    if (C.iWidthKind == 1)
        s += std::to_string(C.cchWidth);
    else if (C.iWidthKind == 2)
        s += '*';
    if (C.iPrecisionKind == 1)
        s += '.';
    else if (C.iPrecisionKind == 2)
        s += "." + std::to_string(C.cchPrecision);
    else if (C.iPrecisionKind == 3)
        s += ".*";
    return s + C.pszSize + C.chConv;
}

// The flags, width (-1: none) and precision (-1: none) the engine derives.
inline void ModelConvSettings(const ModelConvSpec &C, uint32_t *pfFlags, int *pcchWidth, int *pcchPrecision)
{
    uint32_t fFlags = 0;
    for (char ch : C.sFlags)
        fFlags |= ch == ' ' ? RTFMT_BLANK : ch == '#' ? RTFMT_SPECIAL : ch == '\'' ? RTFMT_GROUPED
                : ch == '+' ? RTFMT_PLUS : ch == '-' ? RTFMT_LEFT : RTFMT_ZEROPAD;
    int cchWidth = -1;
    if (C.iWidthKind)
    {
        cchWidth = C.cchWidth;
        if (cchWidth < 0)
        {
            fFlags |= RTFMT_LEFT;
            cchWidth = cchWidth == INT32_MIN ? INT32_MAX : -cchWidth;
        }
    }
    int cchPrecision = -1;
    if (C.iPrecisionKind)
        cchPrecision = C.iPrecisionKind == 1 ? 0 : C.cchPrecision < 0 ? 0 : C.cchPrecision;
    *pfFlags = fFlags;
    *pcchWidth = cchWidth;
    *pcchPrecision = cchPrecision;
}

inline std::string ModelPad(const std::string &sText, size_t cchText, int cchWidth, uint32_t fFlags)
{
    std::string const sPad = cchWidth > 0 && (size_t)cchWidth > cchText ? std::string((size_t)cchWidth - cchText, ' ')
                                                                        : std::string();
    return fFlags & RTFMT_LEFT ? sText + sPad : sPad + sText;
}

// An integer conversion of u64 (as the argument was passed: int or 64 bits).
inline std::string ModelConvInteger(const ModelConvSpec &C, uint64_t u64, bool f64)
{
    uint32_t fFlags;
    int cchWidth, cchPrecision;
    ModelConvSettings(C, &fFlags, &cchWidth, &cchPrecision);
    unsigned uBase = 10;
    if (C.chConv == 'd' || C.chConv == 'i')
    {
        fFlags |= RTFMT_SIGNED;
        if (!f64)
            u64 = (uint64_t)(int64_t)(int32_t)(uint32_t)u64;
    }
    else
    {
        if (!f64)
            u64 = (uint32_t)u64;
        uBase = C.chConv == 'o' ? 8 : C.chConv == 'u' ? 10 : 16;
        if (C.chConv == 'X')
            fFlags |= RTFMT_CAPITAL;
    }
    fFlags |= f64 ? RTFMT_64BIT : RTFMT_32BIT;
    return ModelFmtNumber(u64, uBase, cchWidth, cchPrecision, fFlags);
}

inline std::string ModelConvChar(const ModelConvSpec &C, int iValue)
{
    uint32_t fFlags;
    int cchWidth, cchPrecision;
    ModelConvSettings(C, &fFlags, &cchWidth, &cchPrecision);
    return ModelPad(std::string(1, (char)(uint8_t)iValue), 1, cchWidth, fFlags);
}

inline std::string ModelConvPointer(const ModelConvSpec &C, uintptr_t uPtr)
{
    uint32_t fFlags;
    int cchWidth, cchPrecision;
    ModelConvSettings(C, &fFlags, &cchWidth, &cchPrecision);
    if (!C.iWidthKind)
        cchWidth = 8;
    return ModelFmtNumber(uPtr, 16, cchWidth, cchPrecision, fFlags | RTFMT_ZEROPAD);
}

inline std::string ModelConvUtf8(const ModelConvSpec &C, const std::string &s)
{
    uint32_t fFlags;
    int cchWidth, cchPrecision;
    ModelConvSettings(C, &fFlags, &cchWidth, &cchPrecision);
    std::string const sText = cchPrecision >= 0 && (size_t)cchPrecision < s.size() ? s.substr(0, (size_t)cchPrecision)
                                                                                    : s;
    return ModelPad(sText, sText.size(), cchWidth, fFlags);
}

// pwsz: terminated units.
inline std::string ModelConvUtf16(const ModelConvSpec &C, const std::vector<RTUTF16> &units)
{
    uint32_t fFlags;
    int cchWidth, cchPrecision;
    ModelConvSettings(C, &fFlags, &cchWidth, &cchPrecision);
    std::string sText;
    size_t cCps = 0;
    for (size_t off = 0; units[off] && (cchPrecision < 0 || cCps < (size_t)cchPrecision);)
    {
        ModelCp16 const D = ModelUtf16Decode(&units[off], units.size() - off);
        if (D.rc != SUCCESS)
            break;
        sText += ModelUtf8Encode(D.Cp);
        cCps++;
        off += D.cwc;
    }
    return ModelPad(sText, cCps, cchWidth, fFlags);
}

inline std::string ModelConvUtf32(const ModelConvSpec &C, const std::vector<RTUNICP> &units)
{
    uint32_t fFlags;
    int cchWidth, cchPrecision;
    ModelConvSettings(C, &fFlags, &cchWidth, &cchPrecision);
    std::string sText;
    size_t c = 0;
    for (; units[c] && (cchPrecision < 0 || c < (size_t)cchPrecision); c++)
        sText += ModelUtf8Encode(units[c]);
    return ModelPad(sText, c, cchWidth, fFlags);
}
