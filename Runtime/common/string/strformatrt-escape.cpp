// Escaped strings: URI parts (%RMpa, %RMpp, %RMpq, %RMpf), XML element text and
// attribute values (%RMes, %RMas) and JSON strings (%RMjs).
#include <pryx/strformat.h>
#include "internal/strformatrt.h"

namespace {

// The order counts: rtFmtEscaped treats kEscUriAll and everything after it as a URI, so new
// non-URI kinds belong in front of it.
enum RTSTRFMTESC : uint8_t
{
    kEscXmlElem,
    kEscXmlAttr,
    kEscJson,
    kEscUriAll,
    kEscUriPath,
    kEscUriQuery,
    kEscUriForm,
};

// Explicit ASCII ranges keep the result independent of the locale. Bytes from 0x80 up fail the
// test, so UTF-8 text is percent-encoded byte by byte.
bool rtFmtIsUriUnreserved(unsigned char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-'
        || ch == '.' || ch == '_' || ch == '~';
}

// Leaves out the terminator; callers go by the returned length.
size_t rtFmtPutText(char *pach, const char *psz)
{
    size_t cch = 0;
    while (psz[cch])
    {
        pach[cch] = psz[cch];
        cch++;
    }
    return cch;
}

// Writes the escape for ch (at most 8 characters) into pach and returns its
// length, or 0 when ch stays as it is.
size_t rtFmtEscape(char *pach, RTSTRFMTESC enmEsc, unsigned char ch)
{
    switch (enmEsc)
    {
        case kEscXmlElem:
        case kEscXmlAttr:
            switch (ch)
            {
                case '<': return rtFmtPutText(pach, "&lt;");
                case '>': return rtFmtPutText(pach, "&gt;");
                case '&': return rtFmtPutText(pach, "&amp;");
                case '"': return rtFmtPutText(pach, "&quot;");
            }
            // Only element text escapes the apostrophe. An attribute value can keep it because
            // rtFmtEscaped encloses the value in double quotes.
            if (enmEsc == kEscXmlElem)
                return ch == '\'' ? rtFmtPutText(pach, "&apos;") : 0;
            // XML parsers turn a literal newline in an attribute value into a space; the character
            // reference preserves it.
            if (ch == '\n')
                return rtFmtPutText(pach, "&#xA;");
            if (ch == '\r')
                return rtFmtPutText(pach, "&#xD;");
            return 0;

        case kEscJson:
        {
            char chEsc = 0;
            switch (ch)
            {
                case '\b': chEsc = 'b'; break;
                case '\t': chEsc = 't'; break;
                case '\n': chEsc = 'n'; break;
                case '\f': chEsc = 'f'; break;
                case '"': chEsc = '"'; break;
                case '\\': chEsc = '\\'; break;
            }
            if (chEsc)
            {
                pach[0] = '\\';
                pach[1] = chEsc;
                return 2;
            }
            if (ch >= 0x20)
                return 0;
            size_t const cch = rtFmtPutText(pach, "\\u00");
            pach[cch] = g_achHexLower[ch >> 4];
            pach[cch + 1] = g_achHexLower[ch & 15];
            return cch + 2;
        }

        default:
            if (rtFmtIsUriUnreserved(ch) || (enmEsc == kEscUriPath && ch == '/')
                || (enmEsc == kEscUriQuery && ch == '+'))
                return 0;
            // A blank becomes '+' while a literal '+' falls through to %2B, so the two stay
            // distinct in form data.
            if (enmEsc == kEscUriForm && ch == ' ')
            {
                pach[0] = '+';
                return 1;
            }
            pach[0] = '%';
            pach[1] = g_achHexUpper[ch >> 4];
            pach[2] = g_achHexUpper[ch & 15];
            return 3;
    }
}

// Width and precision count source bytes, not escaped output: "a&b" as XML element text with width
// 5 gets two blanks and then a&amp;b.
size_t rtFmtEscaped(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *psz, RTSTRFMTESC enmEsc, int cchWidth,
                    int cchPrecision, uint32_t fFlags)
{
    // The substitute is escaped like any other text, so in XML it comes out as &lt;NULL&gt;.
    if (!RT_VALID_PTR(psz))
        psz = "<NULL>";
    size_t const cchMax = fFlags & RTFMT_PRECISION ? (size_t)cchPrecision : ~(size_t)0;
    size_t cch = 0;
    // The limit is tested before the byte is read, so a string with a precision needs no
    // terminator within that many bytes.
    while (cch < cchMax && psz[cch])
        cch++;
    bool const fUri = enmEsc >= kEscUriAll;
    bool const fQuoted = enmEsc == kEscXmlAttr || enmEsc == kEscJson;
    size_t const cPad = cchWidth > 0 && (size_t)cchWidth > cch ? (size_t)cchWidth - cch : 0;

    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    if (fQuoted)
        rtFmtOutChar(Out, '"');
    // Round 0 writes the leading padding and the text, round 1 only the trailing padding. The test
    // below pads in round 0 without RTFMT_LEFT and in round 1 with it, in both cases inside the
    // quotes.
    for (int iSide = 0; iSide < 2; iSide++)
    {
        // URI padding is written as %20 because a raw blank is not allowed in a URI.
        if ((iSide == 0) != ((fFlags & RTFMT_LEFT) != 0))
            for (size_t i = 0; i < cPad; i++)
                rtFmtOutStr(Out, fUri ? "%20" : " ");
        if (iSide == 1)
            break;
        // offRun is the first byte not yet written, so unescaped stretches go out in one piece.
        // For "a<b" in XML, the run "a" and &lt; are written at offset 1, offRun becomes 2, and
        // the call after the loop writes "b".
        size_t offRun = 0;
        for (size_t off = 0; off < cch; off++)
        {
            char achEsc[8];
            size_t const cchEsc = rtFmtEscape(achEsc, enmEsc, (unsigned char)psz[off]);
            if (!cchEsc)
                continue;
            rtFmtOutRun(Out, &psz[offRun], off - offRun);
            rtFmtOutPut(Out, achEsc, cchEsc);
            offRun = off + 1;
        }
        rtFmtOutRun(Out, &psz[offRun], cch - offRun);
    }
    if (fQuoted)
        rtFmtOutChar(Out, '"');
    return rtFmtOutDone(Out);
}

} // namespace

// M: escaped strings.
size_t rtStrFormatRtEscaped(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                            int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    char const ch1 = psz[1];
    if (ch1 == 'p')
    {
        // The argument is taken before the variant letter is checked, so an unknown letter prints
        // nothing but still uses it up.
        const char *pszArg = va_arg(*pArgs, const char *);
        char const ch2 = psz[2];
        *ppszFormat = rtFmtSkip(psz, 3);
        RTSTRFMTESC enmEsc;
        switch (ch2)
        {
            case 'a': enmEsc = kEscUriAll; break;
            case 'p': enmEsc = kEscUriPath; break;
            case 'q': enmEsc = kEscUriQuery; break;
            case 'f': enmEsc = kEscUriForm; break;
            default: return 0;
        }
        return rtFmtEscaped(pfnOutput, pvArgOutput, pszArg, enmEsc, cchWidth, cchPrecision, fFlags);
    }
    if (ch1 == 'e' || ch1 == 'a' || ch1 == 'j')
    {
        *ppszFormat = rtFmtSkip(psz, 3);
        // Here the check comes before va_arg, so a missing 's' leaves the argument in the list.
        if (psz[2] != 's')
            return 0;
        RTSTRFMTESC const enmEsc = ch1 == 'e' ? kEscXmlElem : ch1 == 'a' ? kEscXmlAttr : kEscJson;
        return rtFmtEscaped(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), enmEsc, cchWidth,
                            cchPrecision, fFlags);
    }
    *ppszFormat = rtFmtSkip(psz, 2);
    return 0;
}
