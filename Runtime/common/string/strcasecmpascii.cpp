/*
 * Compares a UTF-8 string with an ASCII string, ignoring the case of A to Z; a null pointer sorts
 * before any string.
 */
#include <pryx/string.h>
#include <pryx/err.h>

namespace {

inline RTUNICP rtStrFoldAscii(RTUNICP u)
{
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

} // namespace

int RTStrCaseCompareAscii(const char *psz1, const char *psz2)
{
    if (psz1 == psz2)
        return 0;
    if (!psz1)
        return -1;
    if (!psz2)
        return 1;
    for (;;)
    {
        const char *const pszCp = psz1;
        RTUNICP uCp;
        int rc = RTUtf8DecodeCp(&psz1, &uCp);
        // At a malformed sequence the rest is compared byte by byte, case included, starting from
        // that sequence.
        if (RT_FAILURE(rc))
            return RTStrCompare(pszCp, psz2);
        RTUNICP const uAscii = (unsigned char)*psz2++;
        if (uCp == uAscii)
        {
            if (!uCp)
                return 0;
            continue;
        }
        // A code point beyond ASCII sorts after whatever ASCII character psz2 has.
        if (uCp >= 0x80)
            return 1;
        RTUNICP const uFold1 = rtStrFoldAscii(uCp);
        RTUNICP const uFold2 = rtStrFoldAscii(uAscii);
        if (uFold1 != uFold2)
            return (int)uFold1 - (int)uFold2;
    }
}
