#include "QovoStubLogLine.h"
#include "QovoStub.h"

#include <pryx/strformat.h>
#include <pryx/string.h>

namespace {

// A code point that some reader takes as a line break or that changes how
// the rest of the line reads: controls, Unicode line and paragraph breaks,
// bidirectional marks, embeddings, overrides and isolates, the byte-order
// mark. Tab, CR and LF have rules of their own.
bool IsEscaped(RTUNICP uc)
{
    return uc < 0x20 || (uc >= 0x7f && uc <= 0x9f) || uc == 0x061c || uc == 0x200e || uc == 0x200f
        || uc == 0x2028 || uc == 0x2029 || (uc >= 0x202a && uc <= 0x202e) || (uc >= 0x2066 && uc <= 0x2069)
        || uc == 0xfeff;
}

// Decodes one well-formed UTF-8 sequence at psz (shortest form, no
// surrogates, at most U+10FFFF). Returns its length in bytes, or 0 when the
// byte at psz starts none.
size_t DecodeUtf8(const unsigned char *psz, RTUNICP *puc)
{
    unsigned char const b0 = psz[0];
    if (b0 < 0x80)
    {
        *puc = b0;
        return 1;
    }
    size_t cb;
    RTUNICP uc;
    RTUNICP ucMin;
    if (b0 >= 0xc2 && b0 <= 0xdf)
        cb = 2, uc = b0 & 0x1f, ucMin = 0x80;
    else if (b0 >= 0xe0 && b0 <= 0xef)
        cb = 3, uc = b0 & 0x0f, ucMin = 0x800;
    else if (b0 >= 0xf0 && b0 <= 0xf4)
        cb = 4, uc = b0 & 0x07, ucMin = 0x10000;
    else
        return 0;
    for (size_t i = 1; i < cb; i++)
    {
        if ((psz[i] & 0xc0) != 0x80)
            return 0;
        uc = (uc << 6) | (psz[i] & 0x3f);
    }
    if (uc < ucMin || uc > 0x10ffff || (uc >= 0xd800 && uc <= 0xdfff))
        return 0;
    *puc = uc;
    return cb;
}

// Writes the text as it goes into a line to pszDst (null: only counts).
// Returns the length written in bytes; *pcchKept is the length without the
// trailing blanks and tabs.
size_t WriteLineText(char *pszDst, const char *pszText, size_t *pcchKept)
{
    static constexpr char s_szHex[] = "0123456789abcdef";
    size_t off = 0;
    size_t cchKept = 0;   // up to the last character that is not a blank or tab
    const unsigned char *psz = (const unsigned char *)pszText;
    while (*psz)
    {
        RTUNICP uc = 0;
        size_t const cb = DecodeUtf8(psz, &uc);
        char achEscape[6];
        const char *pchOut = (const char *)psz;
        size_t cchOut = cb;
        bool fBlank = false;
        if (!cb)
        {
            achEscape[0] = '\\';
            achEscape[1] = 'x';
            achEscape[2] = s_szHex[*psz >> 4];
            achEscape[3] = s_szHex[*psz & 0xf];
            pchOut = achEscape;
            cchOut = 4;
        }
        else if (uc == '\r' || uc == '\n' || uc == ' ' || uc == '\t')
        {
            // A message's own line breaks become blanks; its tabs stay.
            pchOut = uc == '\t' ? "\t" : " ";
            cchOut = 1;
            fBlank = true;
        }
        else if (IsEscaped(uc))
        {
            achEscape[0] = '\\';
            achEscape[1] = 'u';
            for (int i = 0; i < 4; i++)
                achEscape[2 + i] = s_szHex[(uc >> (12 - 4 * i)) & 0xf];
            pchOut = achEscape;
            cchOut = 6;
        }
        if (pszDst)
            __builtin_memcpy(pszDst + off, pchOut, cchOut);
        off += cchOut;
        if (!fBlank)
            cchKept = off;
        psz += cb ? cb : 1;
    }
    *pcchKept = cchKept;
    return off;
}

} // namespace

ptrdiff_t FormatLogLine(char **ppszLine, LogTime const *pTime, const char *pszText)
{
    *ppszLine = nullptr;
    char szStamp[32];
    ptrdiff_t const cchStamp = RTStrPrintfChk(szStamp, sizeof(szStamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u ",
                                              pTime->year, pTime->month, pTime->day, pTime->hour, pTime->minute,
                                              pTime->second, pTime->millisecond);
    if (cchStamp < 0)
        return -1;
    size_t cchText = 0;
    size_t const cchAll = WriteLineText(nullptr, pszText, &cchText);
    size_t const cchLine = (size_t)cchStamp + cchText + 1;
    // Room for the trailing blanks too, written before the line is cut.
    char *psz = RTStrAllocate((size_t)cchStamp + cchAll + 2, QOVO_TAG);
    if (!psz)
        return -1;
    __builtin_memcpy(psz, szStamp, (size_t)cchStamp);
    WriteLineText(psz + cchStamp, pszText, &cchText);
    psz[cchStamp + cchText] = '\n';
    psz[cchLine] = '\0';
    *ppszLine = psz;
    return (ptrdiff_t)cchLine;
}
