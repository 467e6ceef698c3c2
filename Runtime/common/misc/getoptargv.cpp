/*
 * Splits one command-line string into an argv-style array of UTF-8 arguments and releases that
 * array again. A single loop alternates between skipping separators and unquoting one argument,
 * with either the Microsoft or the Bourne shell rules chosen by the style flag. Both splitters
 * share one read/write cursor, so unquoted text goes into a heap copy or straight back over the
 * input. The pointer array grows in steps while this runs, and its hidden first entry remembers
 * the heap copy. An array obtained here must go back through RTGetOptArgvFree, because the pointer
 * handed out is not the start of its allocation.
 */
#include <pryx/getopt.h>
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/string.h>

namespace
{

constexpr const char g_szTag[] = "Runtime/common/misc/getoptargv";
constexpr const char g_szDefaultSeparators[] = " \t\n\r";

// Entries of the pointer array grow in steps of this many arguments.
constexpr int RTARGV_GROWTH = 32;

// Reading and writing position of one split. Arguments are written at pszDst,
// which never passes pszSrc when both lie in the same string: no argument is
// longer than its source text.
struct RTARGVSPLIT
{
    const char *pszSrc;
    char *pszDst;
    const char *pszSeparators; // validated UTF-8
};

// Decodes the list anew for every code point tested. The decode status can be ignored because a
// caller's list has passed rtArgvValidateSeparators and the default one is plain ASCII.
bool rtArgvIsSeparator(const RTARGVSPLIT *pSplit, RTUNICP uc)
{
    for (const char *psz = pSplit->pszSeparators; *psz;)
    {
        RTUNICP ucSep;
        RTUtf8DecodeCp(&psz, &ucSep);
        if (ucSep == uc)
            return true;
    }
    return false;
}

void rtArgvPut(RTARGVSPLIT *pSplit, RTUNICP uc)
{
    if (uc < 0x80)
        *pSplit->pszDst++ = (char)uc;
    else
        pSplit->pszDst = RTUtf8EncodeCp(pSplit->pszDst, uc);
}

void rtArgvPutBackslashes(RTARGVSPLIT *pSplit, size_t cBackslashes)
{
    while (cBackslashes-- > 0)
        *pSplit->pszDst++ = '\\';
}

// One argument by the rules of Microsoft's C runtime. Stops behind an
// unquoted separator or at the end of the text.
int rtArgvSplitMsArg(RTARGVSPLIT *pSplit)
{
    // Quotes may open and close in the middle of an argument, and a quote still open at the end of
    // the text is closed silently. A bare "" writes nothing yet still counts as an empty argument,
    // since the caller has already recorded its start.
    bool fInQuotes = false;
    while (*pSplit->pszSrc)
    {
        if (*pSplit->pszSrc == '"')
        {
            pSplit->pszSrc++;
            if (!fInQuotes)
                fInQuotes = true;
            else if (*pSplit->pszSrc == '"')
            {
                *pSplit->pszDst++ = '"';
                // A doubled quote inside quotes gives one literal quote and leaves the quoting on:
                // "a""b" becomes a"b.
                pSplit->pszSrc++;
            }
            else
                fInQuotes = false;
            continue;
        }

        RTUNICP uc;
        int rc = RTUtf8DecodeCp(&pSplit->pszSrc, &uc);
        if (RT_FAILURE(rc))
            return rc;
        // The separator has been consumed by now, so when splitting in place the caller's
        // terminator lands on it at the latest and not on unread text.
        if (!fInQuotes && rtArgvIsSeparator(pSplit, uc))
            return SUCCESS;
        if (uc != '\\')
        {
            rtArgvPut(pSplit, uc);
            continue;
        }

        // Backslashes are literal unless a double quote follows the run:
        // then each pair gives one, and an odd one out escapes the quote.
        size_t cBackslashes = 1;
        while (*pSplit->pszSrc == '\\')
        {
            cBackslashes++;
            pSplit->pszSrc++;
        }
        if (*pSplit->pszSrc != '"')
            rtArgvPutBackslashes(pSplit, cBackslashes);
        else
        {
            // Three backslashes and a quote give one backslash and a literal quote. With two, one
            // backslash is written and the quote stays unread, so the top of the loop treats it as
            // opening or closing.
            rtArgvPutBackslashes(pSplit, cBackslashes / 2);
            if (cBackslashes & 1)
            {
                *pSplit->pszDst++ = '"';
                pSplit->pszSrc++;
            }
        }
    }
    return SUCCESS;
}

// One argument by the Bourne shell's quoting rules.
int rtArgvSplitShArg(RTARGVSPLIT *pSplit)
{
    // Quotes change the state without producing output, so a'b c'd is the single argument ab cd.
    // Separators are looked for in the unquoted state alone.
    enum { kNone, kDouble, kSingle } enmQuote = kNone;
    while (*pSplit->pszSrc)
    {
        RTUNICP uc;
        int rc = RTUtf8DecodeCp(&pSplit->pszSrc, &uc);
        if (RT_FAILURE(rc))
            return rc;
        switch (enmQuote)
        {
            case kNone:
                if (uc == '"')
                    enmQuote = kDouble;
                else if (uc == '\'')
                    enmQuote = kSingle;
                else if (rtArgvIsSeparator(pSplit, uc))
                    return SUCCESS;
                else if (uc != '\\')
                    rtArgvPut(pSplit, uc);
                else if (*pSplit->pszSrc)
                {
                    // The character behind an unquoted backslash is taken as it is, even a quote
                    // or a separator. A backslash that ends the text produces nothing.
                    rc = RTUtf8DecodeCp(&pSplit->pszSrc, &uc);
                    if (RT_FAILURE(rc))
                        return rc;
                    rtArgvPut(pSplit, uc);
                }
                break;

            case kSingle:
                if (uc == '\'')
                    enmQuote = kNone;
                else
                    rtArgvPut(pSplit, uc);
                break;

            case kDouble:
                if (uc == '"')
                    enmQuote = kNone;
                else if (uc != '\\')
                    rtArgvPut(pSplit, uc);
                else if (*pSplit->pszSrc)
                {
                    rc = RTUtf8DecodeCp(&pSplit->pszSrc, &uc);
                    if (RT_FAILURE(rc))
                        return rc;
                    // Within double quotes the backslash disappears only before these five
                    // characters: "\$x" gives $x, while "a\b" keeps its backslash.
                    if (uc != '"' && uc != '\\' && uc != '`' && uc != '$' && uc != '\n')
                        *pSplit->pszDst++ = '\\';
                    rtArgvPut(pSplit, uc);
                }
                break;
        }
    }
    return SUCCESS;
}

int rtArgvValidateSeparators(const char *pszSeparators)
{
    while (*pszSeparators)
    {
        RTUNICP uc;
        int rc = RTUtf8DecodeCp(&pszSeparators, &uc);
        if (RT_FAILURE(rc))
            return rc;
    }
    return SUCCESS;
}

// Skips separators in front of the next argument.
int rtArgvSkipSeparators(RTARGVSPLIT *pSplit)
{
    while (*pSplit->pszSrc)
    {
        // Decoding goes through a local pointer, so the first character that is no separator stays
        // unread for the splitter.
        const char *psz = pSplit->pszSrc;
        RTUNICP uc;
        int rc = RTUtf8DecodeCp(&psz, &uc);
        if (RT_FAILURE(rc))
            return rc;
        if (!rtArgvIsSeparator(pSplit, uc))
            break;
        pSplit->pszSrc = psz;
    }
    return SUCCESS;
}

// The pointer array handed out is preceded by one hidden entry holding the
// heap copy of the command line (null when split in place), so that the
// release works whatever order the caller has put the arguments in.
char **rtArgvVector(char **papszBlock)
{
    return papszBlock + 1;
}

// Inverse of rtArgvVector; valid only for the exact pointer that function returned, not for one
// advanced past some arguments.
char **rtArgvBlock(char **papszArgv)
{
    return papszArgv - 1;
}

// Makes room for RTARGV_GROWTH more arguments besides the hidden entry and the closing null: 34
// entries for cArgs 0, 66 for cArgs 32. On failure *ppapszBlock keeps the old block, which the
// caller still has to free.
int rtArgvGrow(char ***ppapszBlock, int cArgs)
{
    // Keeps the int argument count from overflowing before the next growth step.
    if (cArgs > INT32_MAX - RTARGV_GROWTH - 2)
        return ERR_NO_MEMORY;
    size_t const cEntries = 1 + (size_t)cArgs + RTARGV_GROWTH + 1;
    if (cEntries > SIZE_MAX / sizeof(char *))
        return ERR_NO_MEMORY;
    char **papszNew = (char **)RTMemReallocTag(*ppapszBlock, cEntries * sizeof(char *), g_szTag);
    if (!papszNew)
        return ERR_NO_MEMORY;
    *ppapszBlock = papszNew;
    return SUCCESS;
}

} // namespace

// On failure the outputs stay null and 0. With RTOPTARGV_MODIFY_INPUT the returned arguments point
// into pszCmdLine, which must then be writable and outlive the array; a failure halfway leaves it
// partly overwritten.
int RTGetOptArgvFromCmdLine(char ***ppapszArgv, int *pcArgs, const char *pszCmdLine,
                            uint32_t fFlags, const char *pszSeparators)
{
    *ppapszArgv = nullptr;
    *pcArgs = 0;

    uint32_t const uStyle = fFlags & RTOPTARGV_STYLE_MASK;
    if (uStyle != RTOPTARGV_MS_STYLE && uStyle != RTOPTARGV_BOURNE_SH)
        return ERR_INVALID_FLAGS;
    if (!pszSeparators)
        pszSeparators = g_szDefaultSeparators;
    else if (!*pszSeparators)
        return ERR_INVALID_PARAMETER;
    else
    {
        int rc = rtArgvValidateSeparators(pszSeparators);
        if (RT_FAILURE(rc))
            return rc;
    }

    char *pszCopy = nullptr;
    char *pszOut;
    if (fFlags & RTOPTARGV_MODIFY_INPUT)
        pszOut = const_cast<char *>(pszCmdLine);
    else
    {
        // The length of the input plus one is enough for all arguments: each terminator takes the
        // place of a consumed separator, and the last one uses the extra byte.
        pszCopy = (char *)RTMemAllocTag(__builtin_strlen(pszCmdLine) + 1, g_szTag);
        if (!pszCopy)
            return ERR_NO_UTF8_MEMORY;
        pszOut = pszCopy;
    }

    RTARGVSPLIT Split = {pszCmdLine, pszOut, pszSeparators};
    char **papszBlock = nullptr;
    int cArgs = 0;
    int rc;
    for (;;)
    {
        // Skipping before the end test keeps trailing separators from adding an empty argument.
        rc = rtArgvSkipSeparators(&Split);
        if (RT_FAILURE(rc) || !*Split.pszSrc)
            break;
        // True at 0, 32, 64 and so on, exactly when the reserved slots are used up. The closing
        // null has its own entry, so stopping at 32 arguments needs no further growth.
        if (cArgs % RTARGV_GROWTH == 0)
        {
            rc = rtArgvGrow(&papszBlock, cArgs);
            if (RT_FAILURE(rc))
                break;
        }
        // The start must be recorded before splitting, which moves pszDst. Growing the array later
        // moves these pointers but not the text they refer to.
        rtArgvVector(papszBlock)[cArgs++] = Split.pszDst;
        rc = uStyle == RTOPTARGV_MS_STYLE ? rtArgvSplitMsArg(&Split) : rtArgvSplitShArg(&Split);
        if (RT_FAILURE(rc))
            break;
        *Split.pszDst++ = '\0';
    }

    // Without arguments the loop never allocated, so two entries are made here, the hidden one and
    // the closing null, and the caller still gets a valid empty array.
    if (RT_SUCCESS(rc) && !papszBlock)
    {
        papszBlock = (char **)RTMemAllocTag(2 * sizeof(char *), g_szTag);
        if (!papszBlock)
            rc = ERR_NO_MEMORY;
    }
    if (RT_FAILURE(rc))
    {
        RTMemFree(papszBlock);
        RTMemFree(pszCopy);
        return rc;
    }

    // No argument points into the copy, so it can go at once; the hidden entry then holds null.
    if (cArgs == 0)
    {
        RTMemFree(pszCopy);
        pszCopy = nullptr;
    }
    papszBlock[0] = pszCopy;
    rtArgvVector(papszBlock)[cArgs] = nullptr;
    *ppapszArgv = rtArgvVector(papszBlock);
    *pcArgs = cArgs;
    return SUCCESS;
}

// All arguments lie in one allocation, so freeing the hidden entry releases them together. It has
// to be read before the block itself is freed. Text split in place remains the caller's.
void RTGetOptArgvFree(char **papszArgv)
{
    if (!papszArgv)
        return;
    char **papszBlock = rtArgvBlock(papszArgv);
    RTMemFree(papszBlock[0]);
    RTMemFree(papszBlock);
}
