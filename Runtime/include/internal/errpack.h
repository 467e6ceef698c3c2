// Compile-time packer of the status table: turns one readable list of
// (value, name, message) into sorted 64-bit entries, a word dictionary and one
// packed text area, so the program carries no generator and no initialiser.
//
// The dictionary is built from the words that recur in the texts (a run of
// letters and digits with the blank or underscore after it). Words are ranked
// by the bytes they save; the best ones get the codes of bytes that no text
// uses, so no literal byte ever needs the escape. Each text is then coded by
// longest match. Bad input (duplicate value, value outside 16 bits, name not
// made of A-Z, 0-9 and '_', over-long text, malformed UTF-8) stops the build.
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

// Packs aSrc into an area of at most t_cbMax bytes; twice the plain size of
// the texts always suffices (the words are copies of text pieces and coding
// never grows a text).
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
    char achPlain[t_cbMax]{};
    uint32_t aoffText[2 * t_cEntries + 1]{};
    uint32_t cbPlain = 0;
    bool afUsed[256]{};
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
        aoffText[2 * i] = cbPlain;
        for (uint32_t j = 0; j < cchName; j++)
            achPlain[cbPlain++] = Src.pszName[j];
        aoffText[2 * i + 1] = cbPlain;
        for (uint32_t j = 0; j < cchMsg; j++)
            achPlain[cbPlain++] = Src.pszMsg[j];
    }
    uint32_t const cTexts = 2 * cEntries;
    aoffText[cTexts] = cbPlain;
    for (uint32_t i = 0; i < cbPlain; i++)
        afUsed[(uint8_t)achPlain[i]] = true;

    // Words: every token occurrence, sorted by content, counted.
    uint32_t aoffTok[t_cbMax]{};
    uint32_t acchTok[t_cbMax]{};
    uint32_t cTok = 0;
    for (uint32_t iText = 0; iText < cTexts; iText++)
    {
        uint32_t const offEnd = aoffText[iText + 1];
        uint32_t off = aoffText[iText];
        while (off < offEnd)
        {
            if (!rtErrPackIsAlnum(achPlain[off]))
            {
                off++;
                continue;
            }
            uint32_t offTokEnd = off;
            while (offTokEnd < offEnd && rtErrPackIsAlnum(achPlain[offTokEnd]))
                offTokEnd++;
            if (offTokEnd < offEnd && (achPlain[offTokEnd] == ' ' || achPlain[offTokEnd] == '_'))
                offTokEnd++;
            aoffTok[cTok] = off;
            acchTok[cTok] = offTokEnd - off;
            cTok++;
            off = offTokEnd;
        }
    }
    auto fnCompare = [&](uint32_t a, uint32_t b) -> int {
        uint32_t const cch = acchTok[a] < acchTok[b] ? acchTok[a] : acchTok[b];
        for (uint32_t k = 0; k < cch; k++)
            if (achPlain[aoffTok[a] + k] != achPlain[aoffTok[b] + k])
                return (uint8_t)achPlain[aoffTok[a] + k] < (uint8_t)achPlain[aoffTok[b] + k] ? -1 : 1;
        return acchTok[a] < acchTok[b] ? -1 : acchTok[a] > acchTok[b] ? 1 : 0;
    };
    uint32_t aiTok[t_cbMax]{};
    for (uint32_t i = 0; i < cTok; i++)
        aiTok[i] = i;
    rtErrPackSort(aiTok, cTok, [&](uint32_t a, uint32_t b) { return fnCompare(a, b) < 0; });

    uint32_t aiCand[t_cbMax]{};
    int32_t aiSaving[t_cbMax]{};
    uint32_t cCand = 0;
    for (uint32_t i = 0; i < cTok;)
    {
        uint32_t j = i + 1;
        while (j < cTok && fnCompare(aiTok[i], aiTok[j]) == 0)
            j++;
        int32_t const cch = (int32_t)acchTok[aiTok[i]];
        int32_t const iSaving = (int32_t)(j - i) * (cch - 1) - cch;
        if (cch >= 2 && iSaving > 0)
        {
            aiSaving[aiTok[i]] = iSaving;
            aiCand[cCand++] = aiTok[i];
        }
        i = j;
    }
    rtErrPackSort(aiCand, cCand, [&](uint32_t a, uint32_t b) {
        return aiSaving[a] != aiSaving[b] ? aiSaving[a] > aiSaving[b] : fnCompare(a, b) < 0;
    });

    // The best words get the free codes and are stored plain at the start.
    uint32_t aiWordTok[256]{};
    uint8_t abWordCode[256]{};
    uint32_t aoffWord[256]{};
    uint32_t cWords = 0;
    uint32_t cbArea = 0;
    for (uint32_t uCode = 0; uCode < RTERRTEXT_ESCAPE && cWords < cCand; uCode++)
    {
        if (afUsed[uCode])
            continue;
        uint32_t const iTok = aiCand[cWords];
        aiWordTok[cWords] = iTok;
        abWordCode[cWords] = (uint8_t)uCode;
        aoffWord[cWords] = cbArea;
        for (uint32_t k = 0; k < acchTok[iTok]; k++)
            Res.achArea[cbArea++] = achPlain[aoffTok[iTok] + k];
        Res.auDict[uCode] = rtErrMakeWord(aoffWord[cWords], acchTok[iTok]);
        cWords++;
    }

    // Words by first byte, longest first, so the first match is the longest.
    uint32_t aiByFirst[256]{};
    for (uint32_t i = 0; i < cWords; i++)
        aiByFirst[i] = i;
    rtErrPackSort(aiByFirst, cWords, [&](uint32_t a, uint32_t b) {
        uint8_t const bA = (uint8_t)achPlain[aoffTok[aiWordTok[a]]];
        uint8_t const bB = (uint8_t)achPlain[aoffTok[aiWordTok[b]]];
        if (bA != bB)
            return bA < bB;
        return acchTok[aiWordTok[a]] > acchTok[aiWordTok[b]];
    });
    uint32_t aiFirstStart[257]{};
    for (uint32_t i = 0; i < cWords; i++)
        aiFirstStart[(uint8_t)achPlain[aoffTok[aiWordTok[i]]] + 1]++;
    for (uint32_t b = 0; b < 256; b++)
        aiFirstStart[b + 1] += aiFirstStart[b];

    // Code every text by longest match.
    uint32_t aoffCoded[2 * t_cEntries]{};
    uint32_t acbCoded[2 * t_cEntries]{};
    for (uint32_t iText = 0; iText < cTexts; iText++)
    {
        uint32_t const offEnd = aoffText[iText + 1];
        aoffCoded[iText] = cbArea;
        for (uint32_t off = aoffText[iText]; off < offEnd;)
        {
            uint8_t const bFirst = (uint8_t)achPlain[off];
            uint32_t iMatch = UINT32_MAX;
            for (uint32_t k = aiFirstStart[bFirst]; k < aiFirstStart[bFirst + 1] && iMatch == UINT32_MAX; k++)
            {
                uint32_t const iTok = aiWordTok[aiByFirst[k]];
                uint32_t const cch = acchTok[iTok];
                if (cch > offEnd - off)
                    continue;
                bool fEqual = true;
                for (uint32_t m = 0; m < cch && fEqual; m++)
                    fEqual = achPlain[off + m] == achPlain[aoffTok[iTok] + m];
                if (fEqual)
                    iMatch = aiByFirst[k];
            }
            if (iMatch != UINT32_MAX)
            {
                Res.achArea[cbArea++] = (char)abWordCode[iMatch];
                off += acchTok[aiWordTok[iMatch]];
            }
            else
                Res.achArea[cbArea++] = achPlain[off++];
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
