/*
 * Tests directory entry names against a search filter without regard to case. rtDirFilterPrepare
 * comes first: it upcases the filter in place, collapses runs of '*' and picks the exact or the
 * wildcard matcher. Both matchers then upcase just the name, through rtDirUpperCp and its tables,
 * so lower-case letters in an unprepared filter would not match. The wildcard matcher keeps a bit
 * set of live filter positions instead of recursing, and nothing is kept between calls.
 */
#include <pryx/mem.h>

#include "internal/file.h"

namespace
{
constexpr RTUNICP kStar = '*';
constexpr RTUNICP kQm = '?';
constexpr RTUNICP kDosStar = '<'; // NT DOS_STAR
constexpr RTUNICP kDosQm = '>';   // NT DOS_QM
constexpr RTUNICP kDosDot = '"';  // NT DOS_DOT
constexpr unsigned kMaxDepth = 256;
constexpr const char *kTag = "Runtime/r3/dir";

// A block of case pairs where the lower-case letter is the odd or the even one
// of each pair.
struct CASEPAIRS
{
    // Both ends are inclusive. Each block begins with an upper-case letter, so taking 1 off a
    // lower-case one stays inside the block.
    RTUNICP ucFirst;
    RTUNICP ucLast;
    bool fLowerOdd;
};
constexpr CASEPAIRS g_aCasePairs[] = {
    {0x0100, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},  {0x0179, 0x017E, false},
    {0x0182, 0x0185, true},  {0x01A0, 0x01A5, true},  {0x01CD, 0x01DC, false}, {0x01DE, 0x01EF, true},
    {0x01F8, 0x021F, true},  {0x0222, 0x0233, true},  {0x0246, 0x024F, true},  {0x0370, 0x0373, true},
    {0x03D8, 0x03EF, true},  {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},  {0x04C1, 0x04CE, false},
    {0x04D0, 0x052F, true},  {0x1E00, 0x1E95, true},  {0x1EA0, 0x1EFF, true},  {0x2C80, 0x2CE3, true},
    {0xA640, 0xA66D, true},  {0xA680, 0xA69B, true},  {0xA722, 0xA72F, true},  {0xA732, 0xA76F, true},
};

// Blocks where the upper-case letter lies at a fixed distance.
struct CASERANGE
{
    RTUNICP ucFirst;
    RTUNICP ucLast;
    // Added to the lower-case letter. It is positive where the capitals lie higher, as in 0x1F00 +
    // 0x08 = 0x1F08.
    int32_t iDelta;
};
constexpr CASERANGE g_aCaseRanges[] = {
    {0x0061, 0x007A, -0x20},  {0x00E0, 0x00F6, -0x20},   {0x00F8, 0x00FE, -0x20},   {0x03AD, 0x03AF, -0x25},
    {0x03B1, 0x03C1, -0x20},  {0x03C3, 0x03CB, -0x20},   {0x03CD, 0x03CE, -0x3F},   {0x0430, 0x044F, -0x20},
    {0x0450, 0x045F, -0x50},  {0x0561, 0x0586, -0x30},   {0x10D0, 0x10FA, 0xBC0},   {0x1F00, 0x1F07, 0x08},
    {0x1F10, 0x1F15, 0x08},   {0x1F20, 0x1F27, 0x08},    {0x1F30, 0x1F37, 0x08},    {0x1F40, 0x1F45, 0x08},
    {0x1F60, 0x1F67, 0x08},   {0x2170, 0x217F, -0x10},   {0x24D0, 0x24E9, -0x1A},   {0x2C30, 0x2C5F, -0x30},
    {0x2D00, 0x2D25, -0x1C60}, {0xFF41, 0xFF5A, -0x20},  {0x10428, 0x1044F, -0x28},
};

struct CASESINGLE
{
    RTUNICP ucLower;
    RTUNICP ucUpper;
};
constexpr CASESINGLE g_aCaseSingles[] = {
    {0x00B5, 0x039C}, {0x00FF, 0x0178}, {0x0131, 0x0049}, {0x017F, 0x0053}, {0x0180, 0x0243},
    {0x0188, 0x0187}, {0x018C, 0x018B}, {0x0192, 0x0191}, {0x0195, 0x01F6}, {0x0199, 0x0198},
    {0x019A, 0x023D}, {0x019E, 0x0220}, {0x01A8, 0x01A7}, {0x01AD, 0x01AC}, {0x01B0, 0x01AF},
    {0x01B4, 0x01B3}, {0x01B6, 0x01B5}, {0x01B9, 0x01B8}, {0x01BD, 0x01BC}, {0x01BF, 0x01F7},
    {0x01C6, 0x01C4}, {0x01C9, 0x01C7}, {0x01CC, 0x01CA}, {0x01F3, 0x01F1}, {0x01F5, 0x01F4},
    {0x0253, 0x0181}, {0x0254, 0x0186}, {0x0256, 0x0189}, {0x0257, 0x018A}, {0x0259, 0x018F},
    {0x025B, 0x0190}, {0x0260, 0x0193}, {0x0263, 0x0194}, {0x0268, 0x0197}, {0x0269, 0x0196},
    {0x026F, 0x019C}, {0x0272, 0x019D}, {0x0275, 0x019F}, {0x0283, 0x01A9}, {0x0288, 0x01AE},
    {0x028A, 0x01B1}, {0x028B, 0x01B2}, {0x0292, 0x01B7}, {0x03AC, 0x0386}, {0x03C2, 0x03A3},
    {0x03CC, 0x038C}, {0x04CF, 0x04C0}, {0x1F51, 0x1F59}, {0x1F53, 0x1F5B}, {0x1F55, 0x1F5D},
    {0x1F57, 0x1F5F}, {0x214E, 0x2132}, {0x2184, 0x2183},
};
} // namespace

// Maps one character to one character, so upcasing keeps the length of a name. A character found
// in no table comes back unchanged.
RTUNICP rtDirUpperCp(RTUNICP uc)
{
    if (uc < 0x80)
        return uc >= 'a' && uc <= 'z' ? uc - 0x20 : uc;
    // The singles must be tried first because they override the blocks: 0x0131 gives 0x0049 here,
    // while the pair block 0x0100 to 0x0137 would give 0x0130.
    for (const CASESINGLE &Single : g_aCaseSingles)
        if (uc == Single.ucLower)
            return Single.ucUpper;
    for (const CASERANGE &Range : g_aCaseRanges)
        if (uc >= Range.ucFirst && uc <= Range.ucLast)
            return (RTUNICP)((int32_t)uc + Range.iDelta);
    for (const CASEPAIRS &Pairs : g_aCasePairs)
        if (uc >= Pairs.ucFirst && uc <= Pairs.ucLast)
        {
            // 0x0101 is odd in a block with odd lower-case letters and gives 0x0100; 0x013A is
            // even in a block with even ones and gives 0x0139.
            bool const fOdd = (uc & 1) != 0;
            return fOdd == Pairs.fLowerOdd ? uc - 1 : uc;
        }
    return uc;
}

bool rtDirFilterMatchExact(const RTUNICP *paFilter, size_t cFilter, const RTUNICP *paName, size_t cName)
{
    // Besides ruling out a match, this keeps the loop below within paFilter.
    if (cFilter != cName)
        return false;
    for (size_t i = 0; i < cName; i++)
        if (rtDirUpperCp(paName[i]) != paFilter[i])
            return false;
    return true;
}

namespace
{
// The filter positions that are still alive, one bit each.
struct FILTERSTATES
{
    // Bit i set means that the first i filter characters can match the name read so far; bit
    // cFilter means the whole filter is used up.
    uint32_t *pau32Cur;
    // Filled from pau32Cur for one name character, then swapped with it.
    uint32_t *pau32Next;
    size_t cWords;
};

inline bool rtDirStateTest(const uint32_t *pau32, size_t i) { return (pau32[i / 32] >> (i % 32)) & 1; }
inline void rtDirStateSet(uint32_t *pau32, size_t i) { pau32[i / 32] |= UINT32_C(1) << (i % 32); }

// Adds the positions reachable from the live ones without consuming a name
// character, with the name at offName.
void rtDirFilterClosure(const RTUNICP *paFilter, size_t cFilter, uint32_t *pau32, const RTUNICP *paName,
                        size_t cName, size_t offName)
{
    bool const fAtEnd = offName == cName;
    // The end test comes first so that paName[cName] is not read.
    bool const fAtDot = !fAtEnd && paName[offName] == '.';
    // Every step goes forward, so one pass in order reaches them all.
    for (size_t i = 0; i < cFilter; i++)
    {
        if (!rtDirStateTest(pau32, i))
            continue;
        RTUNICP const uc = paFilter[i];
        // The stars can match nothing anywhere, DOS_QM only at a dot or the end, DOS_DOT only at
        // the end. So the filter "A>>" also matches the name "a".
        if (uc == kStar || uc == kDosStar || (uc == kDosQm && (fAtEnd || fAtDot)) || (uc == kDosDot && fAtEnd))
            rtDirStateSet(pau32, i + 1);
    }
}
} // namespace

bool rtDirFilterMatchWild(const RTUNICP *paFilter, size_t cFilter, const RTUNICP *paName, size_t cName)
{
    // Matching follows the wildcards the way a recursive matcher would, but
    // in time proportional to filter times name. Such a matcher goes one
    // level deeper at each '*' that is not last and at each DOS_STAR, and
    // gives up beyond kMaxDepth levels; do the same.
    unsigned cLevels = 0;
    // A closing '*' is not counted but a closing DOS_STAR is: "A*B*" counts 1, "A*B<" counts 2.
    for (size_t i = 0; i < cFilter; i++)
        if ((paFilter[i] == kStar && i + 1 < cFilter) || paFilter[i] == kDosStar)
            cLevels++;
    if (cLevels > kMaxDepth)
        return false;

    // DOS_STAR consumes anything but the name's last dot.
    size_t offLastDot = cName;
    for (size_t i = cName; i-- > 0;)
        if (paName[i] == '.')
        {
            offLastDot = i;
            break;
        }

    // There are cFilter + 1 positions, so a filter of 32 characters needs a second word for bit
    // 32.
    size_t const cWords = cFilter / 32 + 1;
    // Holds both sets for filters of up to 511 characters. Longer ones share one heap block, and a
    // failed allocation is reported as no match.
    uint32_t au32Stack[2 * 16];
    uint32_t *pau32Heap = nullptr;
    uint32_t *pau32 = au32Stack;
    if (cWords > 16)
    {
        pau32Heap = (uint32_t *)RTMemAllocTag(2 * cWords * sizeof(uint32_t), kTag);
        if (!pau32Heap)
            return false;
        pau32 = pau32Heap;
    }
    FILTERSTATES States = {pau32, pau32 + cWords, cWords};
    __builtin_memset(States.pau32Cur, 0, cWords * sizeof(uint32_t));
    rtDirStateSet(States.pau32Cur, 0);
    // Lets leading wildcards match nothing. For an empty name this is the only closure, and it
    // decides the result.
    rtDirFilterClosure(paFilter, cFilter, States.pau32Cur, paName, cName, 0);

    for (size_t off = 0; off < cName; off++)
    {
        RTUNICP const ucName = paName[off];
        RTUNICP const ucUpper = rtDirUpperCp(ucName);
        bool fAlive = false;
        __builtin_memset(States.pau32Next, 0, cWords * sizeof(uint32_t));
        // Filter "A*B" with name "aab": the live positions go from {0} to {1,2} after the first
        // 'a', stay {1,2} after the second, and become {1,2,3} after 'b'. Bit 3 is cFilter, so the
        // name matches.
        for (size_t i = 0; i < cFilter; i++)
        {
            if (!rtDirStateTest(States.pau32Cur, i))
                continue;
            RTUNICP const uc = paFilter[i];
            // SIZE_MAX marks a position that dies here. Both stars stay at i and move on through
            // the closure; in "a.b.c" DOS_STAR consumes the dot at offset 1 but not the one at 3.
            size_t iNext = SIZE_MAX;
            if (uc == kStar)
                iNext = i;
            else if (uc == kDosStar)
                iNext = ucName != '.' || off != offLastDot ? i : SIZE_MAX;
            else if (uc == kDosQm)
                iNext = ucName != '.' ? i + 1 : SIZE_MAX;
            else if (uc == kDosDot)
                iNext = ucName == '.' ? i + 1 : SIZE_MAX;
            else if (uc == kQm || uc == ucUpper)
                iNext = i + 1;
            if (iNext != SIZE_MAX)
            {
                rtDirStateSet(States.pau32Next, iNext);
                fAlive = true;
            }
        }
        if (!fAlive)
            break;
        // The character at off is consumed, so the zero-length rules must look at the one after
        // it.
        rtDirFilterClosure(paFilter, cFilter, States.pau32Next, paName, cName, off + 1);
        uint32_t *pau32Tmp = States.pau32Cur;
        States.pau32Cur = States.pau32Next;
        States.pau32Next = pau32Tmp;
        if (off + 1 == cName)
        {
            bool const fMatch = rtDirStateTest(States.pau32Cur, cFilter);
            // Freed through pau32Heap because after the swaps pau32Cur may point to either half of
            // the block.
            RTMemFree(pau32Heap);
            return fMatch;
        }
    }
    // Reached with an empty name or once no position is alive. Only the empty name can still
    // match, for example against a lone DOS_QM.
    bool const fMatch = cName == 0 && rtDirStateTest(States.pau32Cur, cFilter);
    RTMemFree(pau32Heap);
    return fMatch;
}

RTDIRFILTERPREP rtDirFilterPrepare(RTUNICP *paFilter, size_t cFilter)
{
    RTDIRFILTERPREP Prep = {nullptr, cFilter};
    // For these two filters pfnMatch stays null and the filter is left as given.
    if ((cFilter == 1 && paFilter[0] == kStar)
        || (cFilter == 3 && paFilter[0] == kDosStar && paFilter[1] == kDosDot && paFilter[2] == '.'))
        return Prep;

    bool fWild = false;
    size_t cOut = 0;
    for (size_t i = 0; i < cFilter; i++)
    {
        RTUNICP const uc = rtDirUpperCp(paFilter[i]);
        // Compares with the last character kept, so "a***b" becomes "A*B". The matches stay the
        // same, and the depth limit counts one '*' instead of three.
        if (uc == kStar && cOut > 0 && paFilter[cOut - 1] == kStar)
            continue;
        if (uc == kStar || uc == kQm || uc == kDosStar || uc == kDosQm || uc == kDosDot)
            fWild = true;
        // cOut never passes i, so no unread character is overwritten.
        paFilter[cOut++] = uc;
    }
    Prep.cFilter = cOut;
    Prep.pfnMatch = fWild ? rtDirFilterMatchWild : rtDirFilterMatchExact;
    return Prep;
}
