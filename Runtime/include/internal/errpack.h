// Compile-time packer of the status table: turns one readable list of
// (value, name, message) into sorted 64-bit entries, a word dictionary and one
// packed text area, so the program carries no generator and no initialiser.
//
// The dictionary words are pieces of the texts of any kind (" not ", "ERR_NET_",
// "tion"), chosen greedily: each round takes the piece that saves the most
// bytes given the words taken so far, where a new word may swallow whole
// earlier words and literal bytes but never part of one. The pieces and their
// places in the texts come from a suffix array of all texts. Only bytes that
// no text uses become word codes, so no literal byte ever needs the escape.
// A word stored inside a longer one takes no bytes of its own. Bad input
// (duplicate value, value outside 16 bits, name not made of A-Z, 0-9 and '_',
// over-long text, malformed UTF-8) stops the build.
#pragma once

#include "internal/errtable.h"

struct RTERRSRC
{
    int         iValue;
    const char *pszName;
    const char *pszMsg;
};

// Called only when the packer meets bad input; not constexpr, so the constant
// evaluation fails there and the compiler names the call.
void rtErrPackBadInput(const char *pszWhy);

template <size_t t_cEntries, size_t t_cbArea>
struct RTERRTABLE
{
    RTSTATUSENTRY aEntries[t_cEntries];
    uint32_t      auDict[256];
    char          achArea[t_cbArea];
    uint32_t      cbArea;
};

// Longest dictionary word the packer looks for. Longer repeats are rare in
// the texts, and each doubling of the limit costs a round of the suffix sort.
inline constexpr uint32_t RTERRPACK_MAX_WORD = 32;

constexpr uint32_t rtErrPackStrLen(const char *psz)
{
    uint32_t cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

template <size_t t_cEntries>
constexpr size_t rtErrPackPlainSize(const RTERRSRC (&aSrc)[t_cEntries])
{
    size_t cb = 0;
    for (size_t i = 0; i < t_cEntries; i++)
        cb += rtErrPackStrLen(aSrc[i].pszName) + rtErrPackStrLen(aSrc[i].pszMsg);
    return cb;
}

// Heap sort of an index array; the compile-time evaluator has no library.
template <typename FnLess>
constexpr void rtErrPackSort(uint32_t *pai, uint32_t c, FnLess fnLess)
{
    auto fnSift = [&](uint32_t iRoot, uint32_t cHeap) {
        for (;;)
        {
            uint32_t iChild = 2 * iRoot + 1;
            if (iChild >= cHeap)
                return;
            if (iChild + 1 < cHeap && fnLess(pai[iChild], pai[iChild + 1]))
                iChild++;
            if (!fnLess(pai[iRoot], pai[iChild]))
                return;
            uint32_t const iTmp = pai[iRoot];
            pai[iRoot] = pai[iChild];
            pai[iChild] = iTmp;
            iRoot = iChild;
        }
    };
    for (uint32_t i = c / 2; i-- > 0;)
        fnSift(i, c);
    for (uint32_t cHeap = c; cHeap > 1; cHeap--)
    {
        uint32_t const iTmp = pai[0];
        pai[0] = pai[cHeap - 1];
        pai[cHeap - 1] = iTmp;
        fnSift(0, cHeap - 1);
    }
}

constexpr bool rtErrPackIsAlnum(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

// The packer's working state for t_cb bytes of texts: every text followed by
// a 0 byte, which no text contains, so no piece runs from one text into the
// next. Positions are byte offsets into achText.
template <size_t t_cb>
struct RTERRPACKWORK
{
    char     achText[t_cb];
    uint32_t cbText;
    // Every position, sorted by the RTERRPACK_MAX_WORD bytes from there, and
    // how many bytes of its text each shares with its predecessor (at most
    // RTERRPACK_MAX_WORD).
    uint32_t aiSuffix[t_cb];
    uint32_t acchShared[t_cb];
    // Candidate words: the pieces that start at the positions
    // aiSuffix[aiFirst[i]] up to aiSuffix[aiEnd[i] - 1], acch[i] bytes long,
    // and what each saves at most.
    uint32_t aiFirst[t_cb];
    uint32_t aiEnd[t_cb];
    uint32_t acch[t_cb];
    int32_t  aiGain[t_cb];
    uint32_t cCands;
    // The coding so far: where a code starts, the candidate whose word it is
    // (UINT32_MAX for a literal byte), and how often each word is used.
    bool     afStart[t_cb + 1];
    uint32_t aiWordAt[t_cb];
    uint32_t acUses[t_cb];
    uint32_t cWordsInUse;
};

// Sorts the positions by prefix doubling: after the round for k, the ranks
// order the 2k bytes from each position (bytes past the end of the array rank
// 0, below any byte). The 0 byte after each text keeps pieces apart: equal
// pieces of up to RTERRPACK_MAX_WORD bytes end up side by side.
template <size_t t_cb>
constexpr void rtErrPackSuffixes(RTERRPACKWORK<t_cb> &W)
{
    uint32_t const cb = W.cbText;
    uint32_t const cKeys = (cb > 256 ? cb : 256) + 1;
    uint32_t aRankA[t_cb]{};
    uint32_t aRankB[t_cb]{};
    uint32_t aiBySecond[t_cb]{};
    uint32_t acKey[(t_cb > 256 ? t_cb : 256) + 1]{};
    uint32_t *paRank = aRankA;
    uint32_t *paNew = aRankB;

    // Stable counting sort of paiFrom into aiSuffix by rank.
    auto fnSortByRank = [&](const uint32_t *paiFrom) {
        for (uint32_t r = 0; r < cKeys; r++)
            acKey[r] = 0;
        for (uint32_t i = 0; i < cb; i++)
            acKey[paRank[i]]++;
        for (uint32_t r = 1; r < cKeys; r++)
            acKey[r] += acKey[r - 1];
        for (uint32_t j = cb; j-- > 0;)
            W.aiSuffix[--acKey[paRank[paiFrom[j]]]] = paiFrom[j];
    };

    for (uint32_t i = 0; i < cb; i++)
    {
        paRank[i] = (uint8_t)W.achText[i] + 1;
        aiBySecond[i] = i;
    }
    fnSortByRank(aiBySecond);
    for (uint32_t k = 1; k < RTERRPACK_MAX_WORD; k *= 2)
    {
        // By the rank k bytes on (taken from the order so far), then by the
        // rank here.
        uint32_t c = 0;
        for (uint32_t i = cb > k ? cb - k : 0; i < cb; i++)
            aiBySecond[c++] = i;
        for (uint32_t j = 0; j < cb; j++)
            if (W.aiSuffix[j] >= k)
                aiBySecond[c++] = W.aiSuffix[j] - k;
        fnSortByRank(aiBySecond);

        uint32_t rNext = 0;
        uint32_t rFirst = 0;
        uint32_t rSecond = 0;
        for (uint32_t j = 0; j < cb; j++)
        {
            uint32_t const i = W.aiSuffix[j];
            uint32_t const rSecondHere = i + k < cb ? paRank[i + k] : 0;
            if (j == 0 || paRank[i] != rFirst || rSecondHere != rSecond)
            {
                rNext++;
                rFirst = paRank[i];
                rSecond = rSecondHere;
            }
            paNew[i] = rNext;
        }
        uint32_t *const paTmp = paRank;
        paRank = paNew;
        paNew = paTmp;
        if (rNext == cb)
            break;
    }

    for (uint32_t j = 1; j < cb; j++)
    {
        uint32_t const iA = W.aiSuffix[j - 1];
        uint32_t const iB = W.aiSuffix[j];
        uint32_t cch = 0;
        while (cch < RTERRPACK_MAX_WORD && W.achText[iA + cch] != '\0' && W.achText[iA + cch] == W.achText[iB + cch])
            cch++;
        W.acchShared[j] = cch;
    }
}

// Caps a figure below the number of text bytes, which no word can save:
// overlapping copies of a piece ("aaaa" in a run of a's) are all counted, so
// the figures can exceed what taking the word really saves.
template <size_t t_cb>
constexpr int32_t rtErrPackCapGain(const RTERRPACKWORK<t_cb> &W, int32_t iGain)
{
    return iGain < (int32_t)W.cbText ? iGain : (int32_t)W.cbText - 1;
}

// The candidates are the groups of positions that share a piece of two or
// more bytes, each with its longest shared piece (a shorter one of the same
// group could only save less). A stack of open groups, deepest on top, finds
// them in one pass; the depths on it rise, so it holds RTERRPACK_MAX_WORD at
// most. Only pieces that would save bytes if every copy became a code count.
template <size_t t_cb>
constexpr void rtErrPackCandidates(RTERRPACKWORK<t_cb> &W)
{
    uint32_t acchOpen[RTERRPACK_MAX_WORD + 1]{};
    uint32_t aiOpen[RTERRPACK_MAX_WORD + 1]{};
    uint32_t cOpen = 0;
    W.cCands = 0;
    for (uint32_t j = 1; j <= W.cbText; j++)
    {
        uint32_t const cchHere = j < W.cbText ? W.acchShared[j] : 0;
        uint32_t iFirst = j - 1;
        while (cOpen > 0 && acchOpen[cOpen - 1] > cchHere)
        {
            cOpen--;
            uint32_t const cch = acchOpen[cOpen];
            int32_t const iGain = (int32_t)((j - aiOpen[cOpen]) * (cch - 1)) - (int32_t)cch;
            if (cch >= 2 && iGain > 0)
            {
                W.aiFirst[W.cCands] = aiOpen[cOpen];
                W.aiEnd[W.cCands] = j;
                W.acch[W.cCands] = cch;
                W.aiGain[W.cCands] = rtErrPackCapGain(W, iGain);
                W.cCands++;
            }
            iFirst = aiOpen[cOpen];
        }
        if (cchHere > 0 && (cOpen == 0 || acchOpen[cOpen - 1] < cchHere))
        {
            acchOpen[cOpen] = cchHere;
            aiOpen[cOpen] = iFirst;
            cOpen++;
        }
    }
}

// What candidate iCand saves now: at each copy that starts and ends on a code
// boundary, the codes inside become one; less the bytes of the word itself.
// Never less than what taking the word really saves.
template <size_t t_cb>
constexpr int32_t rtErrPackGain(const RTERRPACKWORK<t_cb> &W, uint32_t iCand)
{
    uint32_t const cch = W.acch[iCand];
    int32_t iGain = -(int32_t)cch;
    for (uint32_t j = W.aiFirst[iCand]; j < W.aiEnd[iCand]; j++)
    {
        uint32_t const off = W.aiSuffix[j];
        if (!W.afStart[off] || !W.afStart[off + cch])
            continue;
        for (uint32_t k = 1; k < cch; k++)
            iGain += W.afStart[off + k];
    }
    return rtErrPackCapGain(W, iGain);
}

// Codes every fitting copy of candidate iCand as its word; words and literal
// bytes swallowed lose those uses.
template <size_t t_cb>
constexpr void rtErrPackTake(RTERRPACKWORK<t_cb> &W, uint32_t iCand)
{
    uint32_t const cch = W.acch[iCand];
    for (uint32_t j = W.aiFirst[iCand]; j < W.aiEnd[iCand]; j++)
    {
        uint32_t const off = W.aiSuffix[j];
        if (!W.afStart[off] || !W.afStart[off + cch])
            continue;
        bool fInner = false;
        for (uint32_t k = 1; k < cch; k++)
            fInner |= W.afStart[off + k];
        if (!fInner)
            continue;
        for (uint32_t k = 0; k < cch; k++)
        {
            if (!W.afStart[off + k])
                continue;
            uint32_t const iOld = W.aiWordAt[off + k];
            if (iOld != UINT32_MAX && --W.acUses[iOld] == 0)
                W.cWordsInUse--;
            W.aiWordAt[off + k] = UINT32_MAX;
            W.afStart[off + k] = k == 0;
        }
        W.aiWordAt[off] = iCand;
        if (W.acUses[iCand]++ == 0)
            W.cWordsInUse++;
    }
}

// Takes words while codes are free and a word saves bytes. What a candidate
// saves only falls as words are taken (code boundaries only disappear), so
// the candidates wait in buckets by a figure that may be stale but is never
// too low, and the one drawn from the top bucket is measured again: when its
// figure holds, no other candidate can beat it; else it moves down.
template <size_t t_cb>
constexpr void rtErrPackChoose(RTERRPACKWORK<t_cb> &W, uint32_t cCodes)
{
    for (uint32_t off = 0; off <= W.cbText; off++)
        W.afStart[off] = true;
    for (uint32_t off = 0; off < W.cbText; off++)
        W.aiWordAt[off] = UINT32_MAX;

    // One bucket per figure, below the number of text bytes (see above).
    uint32_t aiBucket[t_cb]{};
    uint32_t aiNext[t_cb]{};
    for (int32_t iGain = 0; iGain < (int32_t)W.cbText; iGain++)
        aiBucket[iGain] = UINT32_MAX;
    for (uint32_t iCand = 0; iCand < W.cCands; iCand++)
    {
        aiNext[iCand] = aiBucket[W.aiGain[iCand]];
        aiBucket[W.aiGain[iCand]] = iCand;
    }

    for (int32_t iTop = (int32_t)W.cbText - 1; iTop > 0 && W.cWordsInUse < cCodes;)
    {
        uint32_t const iCand = aiBucket[iTop];
        if (iCand == UINT32_MAX)
        {
            iTop--;
            continue;
        }
        aiBucket[iTop] = aiNext[iCand];
        int32_t const iGain = rtErrPackGain(W, iCand);
        if (iGain == iTop)
            rtErrPackTake(W, iCand);
        else if (iGain > 0)
        {
            aiNext[iCand] = aiBucket[iGain];
            aiBucket[iGain] = iCand;
        }
    }
}

// Packs aSrc into an area of at most t_cbMax bytes; twice the plain size of
// the texts always suffices (each word in use replaces at least its own bytes
// of some text, and coding never grows a text).
template <size_t t_cEntries, size_t t_cbMax>
consteval RTERRTABLE<t_cEntries, t_cbMax> rtErrPack(const RTERRSRC (&aSrc)[t_cEntries])
{
    RTERRTABLE<t_cEntries, t_cbMax> Res{};
    constexpr uint32_t cEntries = (uint32_t)t_cEntries;

    // Entries by value.
    uint32_t aiOrder[t_cEntries]{};
    for (uint32_t i = 0; i < cEntries; i++)
        aiOrder[i] = i;
    rtErrPackSort(aiOrder, cEntries, [&](uint32_t a, uint32_t b) { return aSrc[a].iValue < aSrc[b].iValue; });
    for (uint32_t i = 0; i < cEntries; i++)
    {
        int const iValue = aSrc[aiOrder[i]].iValue;
        if (iValue < INT16_MIN || iValue > INT16_MAX)
            rtErrPackBadInput("status value does not fit 16 bits");
        if (i > 0 && aSrc[aiOrder[i - 1]].iValue == iValue)
            rtErrPackBadInput("status value listed twice");
    }

    // All texts back to back (name, message per entry), checked.
    constexpr size_t cbWork = t_cbMax + 2 * t_cEntries;
    RTERRPACKWORK<cbWork> W{};
    uint32_t aoffText[2 * t_cEntries]{};
    bool afUsed[256]{};
    uint32_t cbText = 0;
    for (uint32_t i = 0; i < cEntries; i++)
    {
        RTERRSRC const &Src = aSrc[aiOrder[i]];
        uint32_t const cchName = rtErrPackStrLen(Src.pszName);
        uint32_t const cchMsg = rtErrPackStrLen(Src.pszMsg);
        if (cchName == 0 || cchName > RTERRTEXT_MAX_NAME)
            rtErrPackBadInput("status name empty or longer than 63 bytes");
        if (cchMsg > RTERRTEXT_MAX_MSG)
            rtErrPackBadInput("status message longer than 255 bytes");
        for (uint32_t j = 0; j < cchName; j++)
            if (!rtErrPackIsAlnum(Src.pszName[j]) && Src.pszName[j] != '_')
                rtErrPackBadInput("status name not made of A-Z, 0-9 and '_'");
        for (uint32_t j = 0; j < cchMsg;)
        {
            bool fValid = false;
            j += rtErrUtf8Seq(Src.pszMsg + j, cchMsg - j, &fValid);
            if (!fValid)
                rtErrPackBadInput("status message is not valid UTF-8");
        }
        for (int iText = 0; iText < 2; iText++)
        {
            const char *psz = iText == 0 ? Src.pszName : Src.pszMsg;
            aoffText[2 * i + iText] = cbText;
            for (uint32_t j = 0; psz[j]; j++)
            {
                W.achText[cbText++] = psz[j];
                afUsed[(uint8_t)psz[j]] = true;
            }
            W.achText[cbText++] = '\0';
        }
    }
    uint32_t const cTexts = 2 * cEntries;
    W.cbText = cbText;

    // The byte codes no text uses are the word codes.
    uint8_t abCodes[256]{};
    uint32_t cCodes = 0;
    for (uint32_t uCode = 0; uCode < RTERRTEXT_ESCAPE; uCode++)
        if (!afUsed[uCode])
            abCodes[cCodes++] = (uint8_t)uCode;

    rtErrPackSuffixes(W);
    rtErrPackCandidates(W);
    rtErrPackChoose(W, cCodes);

    // The words in use, longest first, stored plain at the start of the area;
    // one that is part of a word already stored points into it.
    uint32_t aiWords[256]{};
    uint32_t cWords = 0;
    for (uint32_t iCand = 0; iCand < W.cCands; iCand++)
        if (W.acUses[iCand] > 0)
            aiWords[cWords++] = iCand;
    rtErrPackSort(aiWords, cWords, [&](uint32_t a, uint32_t b) {
        return W.acch[a] != W.acch[b] ? W.acch[a] < W.acch[b] : a > b;
    });
    uint8_t abCodeOf[cbWork]{};
    uint32_t cbArea = 0;
    for (uint32_t iWord = cWords; iWord-- > 0;)
    {
        uint32_t const iCand = aiWords[iWord];
        uint32_t const cch = W.acch[iCand];
        const char *pchWord = &W.achText[W.aiSuffix[W.aiFirst[iCand]]];
        uint32_t offWord = cbArea;
        for (uint32_t off = 0; off + cch <= cbArea && offWord == cbArea; off++)
        {
            uint32_t k = 0;
            while (k < cch && Res.achArea[off + k] == pchWord[k])
                k++;
            if (k == cch)
                offWord = off;
        }
        if (offWord == cbArea)
            for (uint32_t k = 0; k < cch; k++)
                Res.achArea[cbArea++] = pchWord[k];
        uint8_t const bCode = abCodes[cWords - 1 - iWord];
        abCodeOf[iCand] = bCode;
        Res.auDict[bCode] = rtErrMakeWord(offWord, cch);
    }

    // Code every text as chosen: a word code where a word starts, else the byte.
    uint32_t aoffCoded[2 * t_cEntries]{};
    uint32_t acbCoded[2 * t_cEntries]{};
    for (uint32_t iText = 0; iText < cTexts; iText++)
    {
        aoffCoded[iText] = cbArea;
        for (uint32_t off = aoffText[iText]; W.achText[off] != '\0';)
        {
            uint32_t const iCand = W.aiWordAt[off];
            if (iCand != UINT32_MAX)
            {
                Res.achArea[cbArea++] = (char)abCodeOf[iCand];
                off += W.acch[iCand];
            }
            else
                Res.achArea[cbArea++] = W.achText[off++];
        }
        acbCoded[iText] = cbArea - aoffCoded[iText];
    }
    if (cbArea > RTERRTEXT_MAX_AREA)
        rtErrPackBadInput("packed status texts exceed the 17-bit offsets");
    Res.cbArea = cbArea;

    for (uint32_t i = 0; i < cEntries; i++)
        Res.aEntries[i] = rtErrMakeEntry(aSrc[aiOrder[i]].iValue, aoffCoded[2 * i], acbCoded[2 * i],
                                         aoffCoded[2 * i + 1], acbCoded[2 * i + 1]);
    return Res;
}

// Copies a packed table into one whose area has exactly t_cbArea bytes.
template <size_t t_cbArea, size_t t_cEntries, size_t t_cbMax>
consteval RTERRTABLE<t_cEntries, t_cbArea> rtErrPackTrim(const RTERRTABLE<t_cEntries, t_cbMax> &Big)
{
    RTERRTABLE<t_cEntries, t_cbArea> Res{};
    for (size_t i = 0; i < t_cEntries; i++)
        Res.aEntries[i] = Big.aEntries[i];
    for (size_t i = 0; i < 256; i++)
        Res.auDict[i] = Big.auDict[i];
    for (size_t i = 0; i < t_cbArea; i++)
        Res.achArea[i] = Big.achArea[i];
    Res.cbArea = Big.cbArea;
    return Res;
}

// True when every entry of Table expands to the name and message of the
// source entry with the same value.
template <size_t t_cEntries, size_t t_cbArea>
constexpr bool rtErrPackVerify(const RTERRTABLE<t_cEntries, t_cbArea> &Table, const RTERRSRC (&aSrc)[t_cEntries])
{
    RTERRTEXTAREA const Area = {Table.achArea, Table.cbArea, Table.auDict};
    for (size_t i = 0; i < t_cEntries; i++)
    {
        RTERRSRC const *pSrc = nullptr;
        for (size_t j = 0; j < t_cEntries; j++)
            if (aSrc[j].iValue == rtErrEntryValue(Table.aEntries[i]))
                pSrc = &aSrc[j];
        if (!pSrc)
            return false;
        for (int iText = 0; iText < 2; iText++)
        {
            const char *psz = iText == 0 ? pSrc->pszName : pSrc->pszMsg;
            uint32_t const off = iText == 0 ? rtErrEntryNameOff(Table.aEntries[i]) : rtErrEntryMsgOff(Table.aEntries[i]);
            uint32_t const cb = iText == 0 ? rtErrEntryNameLen(Table.aEntries[i]) : rtErrEntryMsgLen(Table.aEntries[i]);
            uint32_t cchSeen = 0;
            bool fSame = true;
            rtErrExpand(Area, off, cb, [&](const char *pch, size_t cch) -> size_t {
                for (size_t k = 0; k < cch && fSame; k++)
                    fSame = psz[cchSeen] != '\0' && psz[cchSeen++] == pch[k];
                return cch;
            });
            if (!fSame || psz[cchSeen] != '\0')
                return false;
        }
        if (i > 0 && rtErrEntryValue(Table.aEntries[i - 1]) >= rtErrEntryValue(Table.aEntries[i]))
            return false;
    }
    return true;
}
