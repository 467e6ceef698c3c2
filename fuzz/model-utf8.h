// A reference UTF-8 and UTF-16 codec for the fuzz targets, written from the
// documented rules alone (lead bytes, continuation bytes, the smallest value
// of each length, surrogates, non-characters, values above U+10FFFF), so
// that a fault shared by the runtime's scan and its conversions is seen.
#pragma once

#include <pryx/err.h>
#include <pryx/string.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// One decoded sequence: its status, its value (RTCP_INVALID on failure) and
// its length in bytes (1 on failure).
struct ModelCp
{
    int rc;
    RTUNICP Cp;
    size_t cb;
};

// The sequence at pb with cbLeft bytes that may be read.
inline ModelCp ModelUtf8Decode(const uint8_t *pb, size_t cbLeft)
{
    ModelCp const Bad = {ERR_INVALID_UTF8, RTCP_INVALID, 1};
    uint8_t const bLead = pb[0];
    if (bLead < 0x80)
        return {SUCCESS, bLead, 1};
    size_t cb;
    RTUNICP Cp, CpMin;
    if (bLead >= 0xc0 && bLead <= 0xdf)
        cb = 2, Cp = bLead & 0x1f, CpMin = 0x80;
    else if (bLead >= 0xe0 && bLead <= 0xef)
        cb = 3, Cp = bLead & 0x0f, CpMin = 0x800;
    else if (bLead >= 0xf0 && bLead <= 0xf7)
        cb = 4, Cp = bLead & 0x07, CpMin = 0x10000;
    else if (bLead >= 0xf8 && bLead <= 0xfb)
        cb = 5, Cp = bLead & 0x03, CpMin = 0x200000;
    else if (bLead == 0xfc || bLead == 0xfd)
        cb = 6, Cp = bLead & 0x01, CpMin = 0x4000000;
    else
        return Bad;
    if (cb > cbLeft)
        return Bad;
    for (size_t i = 1; i < cb; i++)
    {
        if ((pb[i] & 0xc0) != 0x80)
            return Bad;
        Cp = (Cp << 6) | (pb[i] & 0x3f);
    }
    if (Cp < CpMin)
        return Bad;
    if (Cp >= 0xd800 && Cp <= 0xdfff)
        return {ERR_SURROGATE_CODE_POINT, RTCP_INVALID, 1};
    if (Cp == 0xfffe || Cp == 0xffff)
        return {ERR_NONCHARACTER_CODE_POINT, RTCP_INVALID, 1};
    return {SUCCESS, Cp, cb};
}

// A whole text up to its NUL or cch bytes: the first failure (and, for the
// UTF-16 side, the first value above U+10FFFF), the code points and the
// bytes examined.
struct ModelUtf8Text
{
    int rc;        // validation status
    int rcUtf16;   // status where UTF-16 is produced or counted
    std::vector<RTUNICP> cps;
    std::vector<size_t> offs; // start of each code point
    size_t cbExamined;
    size_t cwc;    // UTF-16 units needed
};

inline ModelUtf8Text ModelUtf8Scan(const uint8_t *pb, size_t cch)
{
    ModelUtf8Text T = {SUCCESS, SUCCESS, {}, {}, 0, 0};
    size_t off = 0;
    while (off < cch && pb[off])
    {
        ModelCp const D = ModelUtf8Decode(pb + off, cch - off);
        if (D.rc != SUCCESS)
        {
            T.rc = D.rc;
            if (T.rcUtf16 == SUCCESS)
                T.rcUtf16 = D.rc;
            return T;
        }
        if (D.Cp > 0x10ffff && T.rcUtf16 == SUCCESS)
            T.rcUtf16 = ERR_CODE_POINT_TOO_BIG;
        T.cps.push_back(D.Cp);
        T.offs.push_back(off);
        T.cwc += D.Cp >= 0x10000 ? 2 : 1;
        off += D.cb;
    }
    T.cbExamined = off;
    return T;
}

// The bytes written for Cp: 1 to 6, or 0x7F alone for a value with the top
// bit set; no check of the value.
inline std::string ModelUtf8Encode(RTUNICP Cp)
{
    std::string s;
    if (Cp & 0x80000000u)
        return std::string(1, '\x7f');
    if (Cp < 0x80)
        return std::string(1, (char)Cp);
    int cb = Cp < 0x800 ? 2 : Cp < 0x10000 ? 3 : Cp < 0x200000 ? 4 : Cp < 0x4000000 ? 5 : 6;
    static const uint8_t s_abLead[7] = {0, 0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
    s.resize((size_t)cb);
    for (int i = cb - 1; i > 0; i--, Cp >>= 6)
        s[(size_t)i] = (char)(0x80 | (Cp & 0x3f));
    s[0] = (char)(s_abLead[cb] | Cp);
    return s;
}

// The UTF-16 units of code points of at most U+10FFFF.
inline std::vector<RTUTF16> ModelUtf16Encode(const std::vector<RTUNICP> &cps)
{
    std::vector<RTUTF16> v;
    for (RTUNICP Cp : cps)
        if (Cp >= 0x10000)
        {
            v.push_back((RTUTF16)(0xd800 + ((Cp - 0x10000) >> 10)));
            v.push_back((RTUTF16)(0xdc00 + ((Cp - 0x10000) & 0x3ff)));
        }
        else
            v.push_back((RTUTF16)Cp);
    return v;
}

// One UTF-16 code point at pwc with cwcLeft units that may be read.
struct ModelCp16
{
    int rc;
    RTUNICP Cp;
    size_t cwc;
};

inline ModelCp16 ModelUtf16Decode(const RTUTF16 *pwc, size_t cwcLeft)
{
    RTUTF16 const wc = pwc[0];
    if (wc >= 0xd800 && wc <= 0xdbff)
    {
        if (cwcLeft >= 2 && pwc[1] >= 0xdc00 && pwc[1] <= 0xdfff)
            return {SUCCESS, 0x10000 + ((RTUNICP)(wc - 0xd800) << 10) + (RTUNICP)(pwc[1] - 0xdc00), 2};
        return {ERR_INVALID_UTF16, RTCP_INVALID, 1};
    }
    if (wc >= 0xdc00 && wc <= 0xdfff)
        return {ERR_INVALID_UTF16, RTCP_INVALID, 1};
    if (wc == 0xfffe || wc == 0xffff)
        return {ERR_NONCHARACTER_CODE_POINT, RTCP_INVALID, 1};
    return {SUCCESS, wc, 1};
}

// A UTF-16 text up to its 0 unit or cwc units, as UTF-8.
struct ModelUtf16Text
{
    int rc;
    std::string utf8;
    std::vector<RTUNICP> cps;
};

inline ModelUtf16Text ModelUtf16Scan(const RTUTF16 *pwc, size_t cwc)
{
    ModelUtf16Text T = {SUCCESS, {}, {}};
    size_t off = 0;
    while (off < cwc && pwc[off])
    {
        ModelCp16 const D = ModelUtf16Decode(pwc + off, cwc - off);
        if (D.rc != SUCCESS)
        {
            T.rc = D.rc;
            T.utf8.clear();
            T.cps.clear();
            return T;
        }
        T.utf8 += ModelUtf8Encode(D.Cp);
        T.cps.push_back(D.Cp);
        off += D.cwc;
    }
    return T;
}

// The start of the code point in front of off (stepping back over at most
// five continuation bytes to a lead byte announcing exactly that many).
inline size_t ModelUtf8PrevCpStart(const uint8_t *pb, size_t off)
{
    if (off == 0)
        return 0;
    size_t i = off - 1;
    if (pb[i] < 0x80)
        return i;
    if ((pb[i] & 0xc0) != 0x80)
        return 0;
    size_t cCont = 0;
    while ((pb[i] & 0xc0) == 0x80)
    {
        cCont++;
        if (cCont > 5 || i == 0)
            return 0;
        i--;
    }
    static const uint8_t s_abMask[6] = {0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe};
    static const uint8_t s_abLead[6] = {0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
    return (pb[i] & s_abMask[cCont]) == s_abLead[cCont] ? i : 0;
}
