#include "QovoStubSecrets.h"

#include <pryx/string.h>

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// Is the name pchName (cchName bytes) one of the blank-separated names?
bool IsNameInList(const char *pchName, size_t cchName, const char *pszNames)
{
    for (const char *psz = pszNames; *psz;)
    {
        while (IsBlank(*psz))
            psz++;
        const char *pszEnd = psz;
        while (*pszEnd && !IsBlank(*pszEnd))
            pszEnd++;
        if ((size_t)(pszEnd - psz) == cchName && cchName && __builtin_memcmp(psz, pchName, cchName) == 0)
            return true;
        psz = pszEnd;
    }
    return false;
}

bool IsNameInArray(const char *pchName, size_t cchName, const char *const *papszNames)
{
    for (; papszNames && *papszNames; papszNames++)
        if (__builtin_strlen(*papszNames) == cchName && __builtin_memcmp(*papszNames, pchName, cchName) == 0)
            return true;
    return false;
}

bool HasValue(SecretList const *pList, const char *pszValue)
{
    const char *psz = pList->achValues;
    for (size_t i = 0; i < pList->cValues; i++, psz += __builtin_strlen(psz) + 1)
        if (RTStrCompare(psz, pszValue) == 0)
            return true;
    return false;
}

// Reads the value that starts at psz (behind the '=') into pszDst (cbDst
// bytes, at least 1; what does not fit is left out), the double quotes of a
// quoted one taken off and its doubled ones made single. Returns the
// position behind the value.
const char *ReadValue(const char *psz, char *pszDst, size_t cbDst)
{
    size_t off = 0;
    auto const Put = [&](char ch) {
        if (off + 1 < cbDst)
            pszDst[off++] = ch;
    };
    if (*psz != '"')
    {
        while (*psz && !IsBlank(*psz))
            Put(*psz++);
        pszDst[off] = '\0';
        return psz;
    }
    for (psz++; *psz; psz++)
    {
        if (*psz == '"')
        {
            if (psz[1] != '"')
            {
                psz++;
                break;
            }
            psz++;
        }
        Put(*psz);
    }
    pszDst[off] = '\0';
    return psz;
}

// How a value's double quotes (and the backslashes before them) are
// written in one of its forms.
struct QuoteForm
{
    const char *pszQuote;      // what stands for one double quote
    bool fDoubleBackslashes;   // the backslashes right before a quote are doubled
};

constexpr QuoteForm g_aForms[] = {
    { "\"", false },             // as given
    { "\"\"", false },           // in the MSI parameter text; typed in quotes
    { "\"\"\"\"", false },       // the MSI text's doubled quote typed in quotes
    { "\\\"", true },            // escaped in a raw command line
    { "\\\"\\\"", true },        // the MSI text's doubled quote, escaped
};

// The length of the form Form of pszValue at the start of pszText, or 0
// when it does not stand there.
size_t MatchForm(const char *pszText, const char *pszValue, QuoteForm const &Form)
{
    size_t off = 0;
    for (const char *psz = pszValue; *psz;)
    {
        if (*psz == '\\' && Form.fDoubleBackslashes)
        {
            size_t cBackslashes = 0;
            while (psz[cBackslashes] == '\\')
                cBackslashes++;
            size_t const cWritten = psz[cBackslashes] == '"' ? 2 * cBackslashes : cBackslashes;
            for (size_t i = 0; i < cWritten; i++)
                if (pszText[off++] != '\\')
                    return 0;
            psz += cBackslashes;
            continue;
        }
        if (*psz == '"')
        {
            for (const char *pszQ = Form.pszQuote; *pszQ; pszQ++)
                if (pszText[off++] != *pszQ)
                    return 0;
            psz++;
            continue;
        }
        if (pszText[off++] != *psz++)
            return 0;
    }
    return off;
}

// The longest form of any value at the start of pszText; 0 when none.
size_t MatchAnySecret(SecretList const *pList, const char *pszText)
{
    size_t cchBest = 0;
    const char *pszValue = pList->achValues;
    for (size_t i = 0; i < pList->cValues; i++, pszValue += __builtin_strlen(pszValue) + 1)
    {
        bool const fQuotes = RTStrFind(pszValue, "\"") != nullptr;
        for (QuoteForm const &Form : g_aForms)
        {
            size_t const cch = MatchForm(pszText, pszValue, Form);
            if (cch > cchBest)
                cchBest = cch;
            if (!fQuotes)
                break;   // without a quote every form is the one as given
        }
    }
    return cchBest;
}

// Writes the masked text to pszDst (null: only counts); returns its length.
size_t WriteMasked(SecretList const *pList, const char *pszText, char *pszDst)
{
    size_t const cchMask = sizeof(QOVO_SECRET_MASK) - 1;
    size_t off = 0;
    for (const char *psz = pszText; *psz;)
    {
        size_t const cchSecret = MatchAnySecret(pList, psz);
        if (cchSecret)
        {
            if (pszDst)
                __builtin_memcpy(pszDst + off, QOVO_SECRET_MASK, cchMask);
            off += cchMask;
            psz += cchSecret;
            continue;
        }
        if (pszDst)
            pszDst[off] = *psz;
        off++;
        psz++;
    }
    return off;
}

} // namespace

void CollectSecrets(SecretList *pList, const char *pszParameters, const char *pszNames,
                    const char *const *papszNames)
{
    pList->cbUsed = 0;
    pList->cValues = 0;
    pList->achValues[0] = '\0';
    for (const char *psz = pszParameters; *psz;)
    {
        while (IsBlank(*psz))
            psz++;
        const char *pchName = psz;
        while (*psz && *psz != '=' && !IsBlank(*psz))
            psz++;
        if (*psz != '=')
            continue;   // a word that sets no property
        size_t const cchName = (size_t)(psz - pchName);
        size_t const cbFree = sizeof(pList->achValues) - pList->cbUsed;
        if (cbFree < 2)
            break;
        char *pszValue = &pList->achValues[pList->cbUsed];
        psz = ReadValue(psz + 1, pszValue, cbFree);
        if (!*pszValue || HasValue(pList, pszValue))
            continue;
        if (!IsNameInList(pchName, cchName, pszNames) && !IsNameInArray(pchName, cchName, papszNames))
            continue;
        pList->cbUsed += __builtin_strlen(pszValue) + 1;
        pList->cValues++;
    }
}

ptrdiff_t MaskSecrets(SecretList const *pList, const char *pszText, char **ppszMasked)
{
    *ppszMasked = nullptr;
    size_t const cch = WriteMasked(pList, pszText, nullptr);
    char *psz = RTStrAllocate(cch + 1, QOVO_TAG);
    if (!psz)
        return -1;
    WriteMasked(pList, pszText, psz);
    psz[cch] = '\0';
    *ppszMasked = psz;
    return (ptrdiff_t)cch;
}
