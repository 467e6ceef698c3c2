/*
 * Decodes UTF-16 and converts it to UTF-8. A conversion fixes the range of units with
 * rtUtf16Length, validates it and counts the bytes with rtUtf16Scan, and only then writes it with
 * rtUtf16ConvertToUtf8, which checks nothing and so depends on a successful scan of the same
 * range. rtUtf16Decode is the common judge of surrogates and refused values, both for the scan and
 * for the functions that step through a string one code point at a time. Only the latter can read
 * big-endian units.
 */
#include <pryx/utf16.h>
#include <pryx/err.h>
#include <pryx/mem.h>

namespace {

// Units before the terminator, looking at no more than cwcMax units.
size_t rtUtf16Length(PCRTUTF16 pwsz, size_t cwcMax)
{
    size_t cwc = 0;
    // The limit is tested first, so the unit at cwcMax is not read.
    while (cwc < cwcMax && pwsz[cwc])
        cwc++;
    return cwc;
}

inline bool rtUtf16IsHighSurrogate(RTUNICP u) { return u >= 0xd800 && u <= 0xdbff; }
inline bool rtUtf16IsLowSurrogate(RTUNICP u) { return u >= 0xdc00 && u <= 0xdfff; }

// The shift is done in int; the cast drops the bits above 16, so 0x1234 becomes 0x3412.
inline RTUTF16 rtUtf16Swap(RTUTF16 wc) { return (RTUTF16)((wc << 8) | (wc >> 8)); }

// Decodes the code point at pwsz from at most cwcLeft units (at least 1).
// fBigEndian swaps the bytes of each unit first.
int rtUtf16Decode(PCRTUTF16 pwsz, size_t cwcLeft, bool fBigEndian, RTUNICP *pCp, size_t *pcwcSeq)
{
    RTUNICP const u = fBigEndian ? rtUtf16Swap(pwsz[0]) : pwsz[0];
    if (u < 0xd800 || (u >= 0xe000 && u <= 0xfffd))
    {
        *pCp = u;
        *pcwcSeq = 1;
        return SUCCESS;
    }
    // U+FFFE and U+FFFF are refused with a status of their own, apart from broken surrogates.
    if (u >= 0xfffe)
        return ERR_NONCHARACTER_CODE_POINT;
    // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A high surrogate in the last unit,
    // one without a low behind it, and a lone low surrogate all end in the error below.
    if (rtUtf16IsHighSurrogate(u) && cwcLeft >= 2)
    {
        RTUNICP const u2 = fBigEndian ? rtUtf16Swap(pwsz[1]) : pwsz[1];
        if (rtUtf16IsLowSurrogate(u2))
        {
            *pCp = 0x10000 + ((u - 0xd800) << 10) + (u2 - 0xdc00);
            *pcwcSeq = 2;
            return SUCCESS;
        }
    }
    return ERR_INVALID_UTF16;
}

int rtUtf16DecodeCp(PCRTUTF16 *ppwsz, bool fBigEndian, PRTUNICP pCp)
{
    RTUNICP uCp;
    size_t cwcSeq;
    // The unit behind a high surrogate is read only when that one is not the
    // terminator, so an unbounded scan never passes the end.
    int rc = rtUtf16Decode(*ppwsz, RTSTR_MAX, fBigEndian, &uCp, &cwcSeq);
    // A bad unit is stepped over singly, so a loop makes progress and the unit after it is judged
    // afresh. A terminator decodes as code point 0 and is stepped over as well, so callers have to
    // stop on it.
    if (RT_FAILURE(rc))
    {
        *pCp = RTCP_INVALID;
        *ppwsz += 1;
        return rc;
    }
    *pCp = uCp;
    *ppwsz += cwcSeq;
    return SUCCESS;
}

// UTF-8 bytes needed for cwc units without a 0 unit.
int rtUtf16Scan(PCRTUTF16 pwsz, size_t cwc, size_t *pcch)
{
    size_t cch = 0;
    size_t off = 0;
    while (off < cwc)
    {
        RTUNICP const u = pwsz[off];
        // Units below 0x800 cannot be surrogates or refused values, so they are counted without
        // the decoder.
        if (u < 0x80)
        {
            cch++;
            off++;
        }
        else if (u < 0x800)
        {
            cch += 2;
            off++;
        }
        else
        {
            RTUNICP uCp;
            size_t cwcSeq;
            // Passing the units left keeps a high surrogate at the end from reading beyond the
            // range.
            int rc = rtUtf16Decode(pwsz + off, cwc - off, false, &uCp, &cwcSeq);
            if (RT_FAILURE(rc))
                return rc;
            // A pair makes 4 bytes; a single unit that gets here is at least 0x800 and makes 3.
            cch += cwcSeq == 2 ? 4 : 3;
            off += cwcSeq;
        }
    }
    *pcch = cch;
    return SUCCESS;
}

// Converts cwc validated units (no 0 unit) into psz and terminates it.
void rtUtf16ConvertToUtf8(PCRTUTF16 pwsz, size_t cwc, char *psz)
{
    unsigned char *pb = (unsigned char *)psz;
    size_t off = 0;
    while (off < cwc)
    {
        // off already stands behind this unit, so only a pair advances it again. As an example,
        // 0x20AC is written as E2 82 AC.
        RTUNICP u = pwsz[off++];
        if (u < 0x80)
            *pb++ = (unsigned char)u;
        else if (u < 0x800)
        {
            *pb++ = (unsigned char)(0xc0 | (u >> 6));
            *pb++ = (unsigned char)(0x80 | (u & 0x3f));
        }
        else if (!rtUtf16IsHighSurrogate(u))
        {
            *pb++ = (unsigned char)(0xe0 | (u >> 12));
            *pb++ = (unsigned char)(0x80 | ((u >> 6) & 0x3f));
            *pb++ = (unsigned char)(0x80 | (u & 0x3f));
        }
        else
        {
            // The scan has proved that a low surrogate follows, so it is read without a check.
            u = 0x10000 + ((u - 0xd800) << 10) + (pwsz[off++] - 0xdc00u);
            *pb++ = (unsigned char)(0xf0 | (u >> 18));
            *pb++ = (unsigned char)(0x80 | ((u >> 12) & 0x3f));
            *pb++ = (unsigned char)(0x80 | ((u >> 6) & 0x3f));
            *pb++ = (unsigned char)(0x80 | (u & 0x3f));
        }
    }
    *pb = '\0';
}

} // namespace

size_t RTUtf16Length(PCRTUTF16 pwsz)
{
    return pwsz ? rtUtf16Length(pwsz, RTSTR_MAX) : 0;
}

int RTUtf16DecodeCp(PCRTUTF16 *ppwsz, PRTUNICP pCp)
{
    return rtUtf16DecodeCp(ppwsz, false, pCp);
}

int RTUtf16BEDecodeCp(PCRTUTF16 *ppwsz, PRTUNICP pCp)
{
    return rtUtf16DecodeCp(ppwsz, true, pCp);
}

// The length excludes the terminator. On failure *pcch stays RTSTR_MAX, and a null pcch leaves a
// pure validity check.
int RTUtf16CalcUtf8Length(PCRTUTF16 pwsz, size_t cwc, size_t *pcch)
{
    if (pcch)
        *pcch = RTSTR_MAX;
    size_t cch = 0;
    int rc = rtUtf16Scan(pwsz, rtUtf16Length(pwsz, cwc), &cch);
    if (RT_SUCCESS(rc) && pcch)
        *pcch = cch;
    return rc;
}

// Writes to the caller's buffer when cch and *ppsz are both nonzero; otherwise it allocates at
// least cch bytes, which the caller then owns. Nothing is written to a caller's buffer unless the
// whole text is valid and fits.
int RTUtf16ToUtf8Ex(PCRTUTF16 pwszString, size_t cwcString, char **ppsz, size_t cch, size_t *pcch,
                    const char *pszTag)
{
    if (pcch)
        *pcch = 0;
    bool const fCallerBuffer = cch != 0 && *ppsz != nullptr;
    if (!fCallerBuffer)
        *ppsz = nullptr;

    size_t const cwc = rtUtf16Length(pwszString, cwcString);
    size_t cchNeeded = 0;
    int rc = rtUtf16Scan(pwszString, cwc, &cchNeeded);
    if (RT_FAILURE(rc))
        return rc;
    // Set before the size check, so a caller whose buffer is too small learns the length.
    if (pcch)
        *pcch = cchNeeded;

    char *psz;
    if (fCallerBuffer)
    {
        // Equality fails too, for want of the terminator's byte: 5 bytes of text need cch of 6.
        if (cchNeeded >= cch)
            return ERR_BUFFER_OVERFLOW;
        psz = *ppsz;
    }
    else
    {
        psz = RTStrAllocate(cch > cchNeeded + 1 ? cch : cchNeeded + 1, pszTag);
        if (!psz)
            return ERR_NO_UTF8_MEMORY;
    }
    rtUtf16ConvertToUtf8(pwszString, cwc, psz);
    *ppsz = psz;
    return SUCCESS;
}

int RTUtf16ToUtf8(PCRTUTF16 pwszString, char **ppsz, const char *pszTag)
{
    *ppsz = nullptr;
    return RTUtf16ToUtf8Ex(pwszString, RTSTR_MAX, ppsz, 0, nullptr, pszTag);
}
