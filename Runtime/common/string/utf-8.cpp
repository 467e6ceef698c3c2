#include <pryx/string.h>
#include <pryx/err.h>
#include <pryx/mem.h>

namespace {

// Bytes before the terminator, looking at no more than cchMax bytes. Every
// later pass works on this exact range, which holds no NUL, so it may read
// blocks without passing the terminator.
size_t rtUtf8Length(const char *psz, size_t cchMax)
{
    if (cchMax == RTSTR_MAX)
        return __builtin_strlen(psz);
    size_t cch = 0;
    while (cch < cchMax && psz[cch])
        cch++;
    return cch;
}

#if defined(__SSE2__)
// 16 bytes at any alignment (signed, for the range checks), and the widening
// of ASCII bytes to UTF-16 units.
typedef char RTUTF8V16 __attribute__((vector_size(16), may_alias, aligned(1)));
typedef signed char RTUTF8SV16 __attribute__((vector_size(16), may_alias, aligned(1)));
typedef uint16_t RTUTF16V8 __attribute__((vector_size(16), may_alias, aligned(1)));
typedef long long RTUTF8V2Q __attribute__((vector_size(16)));

inline RTUTF8SV16 rtUtf8Load16(const unsigned char *pb)
{
    return *(const RTUTF8SV16 *)pb;
}

// Bit i set where byte i of v has its top bit set (a byte that is not ASCII,
// or a lane that a comparison found true).
inline unsigned rtUtf8Mask(RTUTF8SV16 v)
{
    return (unsigned)__builtin_ia32_pmovmskb128((RTUTF8V16)v);
}

// Sum of the 16 bytes of v, in the two halves of the result (psadbw).
inline RTUTF8V2Q rtUtf8SumBytes(RTUTF8SV16 v)
{
    return (RTUTF8V2Q)__builtin_ia32_psadbw128((RTUTF8V16)v, (RTUTF8V16){});
}

// Each byte followed by a zero byte (punpcklbw / punpckhbw), written as a
// shuffle that both GCC and clang turn into those instructions.
inline void rtUtf8WidenAscii16(RTUTF8SV16 v, RTUTF16 *pwsz)
{
    RTUTF8SV16 const vZero = {};
    *(RTUTF16V8 *)pwsz = (RTUTF16V8)__builtin_shufflevector(v, vZero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                                            6, 22, 7, 23);
    *(RTUTF16V8 *)(pwsz + 8) = (RTUTF16V8)__builtin_shufflevector(v, vZero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                                  13, 29, 14, 30, 15, 31);
}

// The bytes in the whole blocks of ASCII at the start of pb[0..cb).
inline size_t rtUtf8AsciiBlocks(const unsigned char *pb, size_t cb)
{
    size_t off = 0;
    while (cb - off >= 16 && !rtUtf8Mask(rtUtf8Load16(pb + off)))
        off += 16;
    return off;
}

// Checks the 16 bytes at pb, which may read 2 more, as a piece of valid text
// of sequences of 1 to 4 bytes. *pfCarry holds the bytes at the start that
// the last sequence of the block before still needs as continuation bytes
// (bit i for byte i) and receives those that this block's last sequence
// needs from the next one. On success *pvExtra and *pvPairs grow by the
// block's continuation bytes and 4-byte lead bytes. False for anything the
// byte-by-byte path has to judge: invalid text, and the forms that only some
// callers accept (values above U+10FFFF, 5- and 6-byte sequences).
inline bool rtUtf8CheckBlock(const unsigned char *pb, unsigned *pfCarry, RTUTF8V2Q *pvExtra, RTUTF8V2Q *pvPairs)
{
    RTUTF8SV16 const v = rtUtf8Load16(pb);
    RTUTF8SV16 const vNext = rtUtf8Load16(pb + 1);
    RTUTF8SV16 const vNext2 = rtUtf8Load16(pb + 2);
    // Signed, 0x80..0xBF are -128..-65 and the lead bytes 0xC0..0xFF -64..-1.
    unsigned const fHigh = rtUtf8Mask(v);
    if (!(fHigh | *pfCarry))
        return true; // ASCII: nothing to check or count
    RTUTF8SV16 const vStart = v > -65; // ASCII or a lead byte
    RTUTF8SV16 const vLead4 = v > -17; // ASCII or 0xF0 and up
    unsigned const fStart = rtUtf8Mask(vStart);
    unsigned const fLead = fHigh & fStart;
    unsigned const fLead3 = fHigh & rtUtf8Mask(v > -33);
    unsigned const fLead4 = fHigh & rtUtf8Mask(vLead4);
    // Every lead byte wants one continuation byte, from 0xE0 on two and from
    // 0xF0 on three; they must be exactly the continuation bytes there are.
    unsigned const fWant = *pfCarry | (fLead << 1) | (fLead3 << 2) | (fLead4 << 3);
    if ((fWant & 0xffff) != (fHigh & ~fStart))
        return false;

    // The leads whose value the second (or third) byte can make wrong.
    RTUTF8SV16 const vBelowA0 = vNext < -96;
    RTUTF8SV16 const vBelow90 = vNext < -112;
    RTUTF8SV16 const vBad = ((v < -62) & vStart)                        // C0, C1: overlong
                          | (v > -12)                                   // F5 and up: too big or longer
                          | ((v == -32) & vBelowA0)                     // E0 80..9F: overlong
                          | ((v == -19) & ~vBelowA0)                    // ED A0..BF: surrogate
                          | ((v == -16) & vBelow90)                     // F0 80..8F: overlong
                          | ((v == -12) & ~vBelow90)                    // F4 90..BF: above U+10FFFF
                          | ((v == -17) & (vNext == -65) & ~(vNext2 < -66)); // EF BF BE/BF
    if (rtUtf8Mask(vBad) & fHigh)
        return false;

    *pfCarry = fWant >> 16;
    *pvExtra += rtUtf8SumBytes(vStart + 1);
    *pvPairs += rtUtf8SumBytes(-(vLead4 & (v < 0)));
    return true;
}
#endif

// The well-formed 2- and 3-byte sequences that are neither surrogates nor
// U+FFFE/U+FFFF, the bulk of non-ASCII text, decoded without the full
// decoder: the sequence length with *pCp set, or 0 for anything else (which
// the full decoder then judges).
inline size_t rtUtf8DecodeShort(const unsigned char *pb, size_t cbLeft, RTUNICP *pCp)
{
    unsigned const b0 = pb[0];
    if (b0 < 0xe0)
    {
        if (b0 < 0xc2 || cbLeft < 2 || (pb[1] & 0xc0) != 0x80)
            return 0;
        *pCp = ((b0 & 0x1f) << 6) | (pb[1] & 0x3f);
        return 2;
    }
    if (b0 >= 0xf0 || cbLeft < 3 || (pb[1] & 0xc0) != 0x80 || (pb[2] & 0xc0) != 0x80)
        return 0;
    RTUNICP const u = ((b0 & 0x0f) << 12) | ((pb[1] & 0x3f) << 6) | (pb[2] & 0x3f);
    if (u < 0x800 || (u >= 0xd800 && u <= 0xdfff) || u >= 0xfffe)
        return 0;
    *pCp = u;
    return 3;
}

// Decodes the multi-byte sequence at pb (pb[0] >= 0x80), reading at most cbLeft
// bytes and stopping at the first byte that is not a continuation, so a NUL
// ends it. Values above U+10FFFF are returned; the callers decide about them.
int rtUtf8DecodeMulti(const unsigned char *pb, size_t cbLeft, RTUNICP *pCp, size_t *pcbSeq)
{
    unsigned const bLead = pb[0];
    size_t cbSeq;
    RTUNICP uMin;
    RTUNICP uCp;
    if (bLead < 0xc0)
        return ERR_INVALID_UTF8;
    if (bLead < 0xe0)
    {
        cbSeq = 2;
        uMin = 0x80;
        uCp = bLead & 0x1f;
    }
    else if (bLead < 0xf0)
    {
        cbSeq = 3;
        uMin = 0x800;
        uCp = bLead & 0x0f;
    }
    else if (bLead < 0xf8)
    {
        cbSeq = 4;
        uMin = 0x10000;
        uCp = bLead & 0x07;
    }
    else if (bLead < 0xfc)
    {
        cbSeq = 5;
        uMin = 0x200000;
        uCp = bLead & 0x03;
    }
    else if (bLead < 0xfe)
    {
        cbSeq = 6;
        uMin = 0x4000000;
        uCp = bLead & 0x01;
    }
    else
        return ERR_INVALID_UTF8;

    if (cbSeq > cbLeft)
        return ERR_INVALID_UTF8;
    for (size_t i = 1; i < cbSeq; i++)
    {
        unsigned const b = pb[i];
        if ((b & 0xc0) != 0x80)
            return ERR_INVALID_UTF8;
        uCp = (uCp << 6) | (b & 0x3f);
    }

    if (uCp < uMin)
        return ERR_INVALID_UTF8;
    if (cbSeq == 3)
    {
        if (uCp >= 0xd800 && uCp <= 0xdfff)
            return ERR_SURROGATE_CODE_POINT;
        if (uCp >= 0xfffe)
            return ERR_NONCHARACTER_CODE_POINT;
    }
    *pCp = uCp;
    *pcbSeq = cbSeq;
    return SUCCESS;
}

// The sequence at pb (pb[0] >= 0x80), reading at most cbLeft bytes: the
// short forms at once, the rest through the full decoder. fUtf16 refuses
// values that UTF-16 cannot hold.
inline int rtUtf8DecodeSeq(const unsigned char *pb, size_t cbLeft, bool fUtf16, RTUNICP *pCp, size_t *pcbSeq)
{
    size_t const cbShort = rtUtf8DecodeShort(pb, cbLeft, pCp);
    if (cbShort)
    {
        *pcbSeq = cbShort;
        return SUCCESS;
    }
    int rc = rtUtf8DecodeMulti(pb, cbLeft, pCp, pcbSeq);
    if (RT_SUCCESS(rc) && fUtf16 && *pCp > 0x10ffff)
        rc = ERR_CODE_POINT_TOO_BIG;
    return rc;
}

#if defined(__SSE2__)
// Takes the blocks from off on as far as they are valid text, adding their
// continuation bytes to *pcbExtra and their 4-byte lead bytes to *pcPairs.
// Returns where the text is to be taken byte by byte, at the start of a code
// point; *poffStop receives the end of a block that was not taken, and stays
// as it is when the blocks went as far as they could.
inline size_t rtUtf8ScanBlocks(const unsigned char *pb, size_t cb, size_t off, size_t *poffStop, size_t *pcbExtra,
                               size_t *pcPairs)
{
    RTUTF8V2Q vExtra = {};
    RTUTF8V2Q vPairs = {};
    unsigned fCarry = 0;
    while (cb - off >= 18)
    {
        if (!rtUtf8CheckBlock(pb + off, &fCarry, &vExtra, &vPairs))
        {
            *poffStop = off + 16;
            break;
        }
        off += 16;
    }
    size_t cbExtra = (size_t)(vExtra[0] + vExtra[1]);
    size_t cPairs = (size_t)(vPairs[0] + vPairs[1]);
    // A sequence that the last block taken left open starts again from its
    // lead byte.
    if (fCarry)
    {
        while ((pb[--off] & 0xc0) == 0x80)
            cbExtra--;
        if (pb[off] >= 0xf0)
            cPairs--;
    }
    *pcbExtra += cbExtra;
    *pcPairs += cPairs;
    return off;
}
#endif

// Counts the code points and UTF-16 units of cb bytes without a NUL. *pcbBad
// receives the offset of the failing sequence. fUtf16 rejects values that
// UTF-16 cannot hold. The loops only track the bytes that do not start a
// code point and the code points that need a surrogate pair; the counts
// follow.
int rtUtf8Scan(const unsigned char *pb, size_t cb, bool fUtf16, size_t *pcCps, size_t *pcwc, size_t *pcbBad)
{
    size_t cbExtra = 0;
    size_t cPairs = 0;
    size_t off = 0;
    while (off < cb)
    {
        // Up to offStop byte by byte after the blocks: to the end, or over
        // the block that was not taken whole.
        size_t offStop = cb;
#if defined(__SSE2__)
        off += rtUtf8AsciiBlocks(pb + off, cb - off);
        if (cb - off >= 18)
            off = rtUtf8ScanBlocks(pb, cb, off, &offStop, &cbExtra, &cPairs);
        // The last few bytes at once when they are ASCII, through the block
        // that ends with them.
        if (offStop == cb && cb - off <= 16 && cb >= 16
            && !(rtUtf8Mask(rtUtf8Load16(pb + cb - 16)) >> (16 - (cb - off))))
            off = cb;
#endif
        while (off < offStop)
        {
            if (pb[off] < 0x80)
            {
                off++;
                continue;
            }
            RTUNICP uCp;
            size_t cbSeq;
            int rc = rtUtf8DecodeSeq(pb + off, cb - off, fUtf16, &uCp, &cbSeq);
            if (RT_FAILURE(rc))
            {
                *pcbBad = off;
                return rc;
            }
            off += cbSeq;
            cbExtra += cbSeq - 1;
            if (uCp >= 0x10000)
                cPairs++;
        }
    }
    *pcCps = cb - cbExtra;
    *pcwc = cb - cbExtra + cPairs;
    return SUCCESS;
}

// Writes the unit, or the surrogate pair, of uCp (at most U+10FFFF) at pwsz
// and returns the position behind it.
inline RTUTF16 *rtUtf8PutUtf16(RTUTF16 *pwsz, RTUNICP uCp)
{
    if (uCp < 0x10000)
        *pwsz++ = (RTUTF16)uCp;
    else
    {
        RTUNICP const uOff = uCp - 0x10000;
        *pwsz++ = (RTUTF16)(0xd800 | (uOff >> 10));
        *pwsz++ = (RTUTF16)(0xdc00 | (uOff & 0x3ff));
    }
    return pwsz;
}

// The value of the valid sequence at pb (pb[0] >= 0x80, nothing above
// U+10FFFF), with its length in *pcbSeq.
inline RTUNICP rtUtf8DecodeValid(const unsigned char *pb, size_t *pcbSeq)
{
    unsigned const b = pb[0];
    if (b < 0xe0)
    {
        *pcbSeq = 2;
        return ((b & 0x1f) << 6) | (pb[1] & 0x3f);
    }
    if (b < 0xf0)
    {
        *pcbSeq = 3;
        return ((b & 0x0f) << 12) | ((pb[1] & 0x3f) << 6) | (pb[2] & 0x3f);
    }
    *pcbSeq = 4;
    return ((RTUNICP)(b & 0x07) << 18) | ((pb[1] & 0x3f) << 12) | ((pb[2] & 0x3f) << 6) | (pb[3] & 0x3f);
}

// Converts cb validated bytes (no NUL, nothing above U+10FFFF) that make
// cwc units into pwsz, and terminates them; nothing after the terminator is
// touched.
void rtUtf8ConvertToUtf16(const unsigned char *pb, size_t cb, RTUTF16 *pwsz, size_t cwc)
{
    RTUTF16 *const pwszEnd = pwsz + cwc;
    size_t off = 0;
#if defined(__SSE2__)
    // Blocks of 16 bytes at fixed steps, so that a block's mask is ready
    // before the walk through the text gets there; the walk may end a block
    // up to 3 bytes into the next one. An ASCII run ends at a set bit of
    // fStop (a byte >= 0x80, or the next block). Its units are stored as a
    // whole block where that fits in the text's units and the terminator:
    // the units after the run are written again next.
    for (size_t offBlock = 0; cb - offBlock >= 16; offBlock += 16)
    {
        RTUTF8SV16 const v = rtUtf8Load16(pb + offBlock);
        unsigned const fHigh = rtUtf8Mask(v);
        if (!fHigh) // 16 units of the text itself
        {
            rtUtf8WidenAscii16(v, pwsz);
            pwsz += 16;
            off += 16;
            continue;
        }
        unsigned const fStop = fHigh | 0x10000;
        while (off < offBlock + 16)
        {
            if (pb[off] < 0x80)
            {
                size_t const cAscii = (unsigned)__builtin_ctz(fStop >> (off - offBlock));
                if (cb - off >= 16 && pwszEnd - pwsz >= 15)
                    rtUtf8WidenAscii16(rtUtf8Load16(pb + off), pwsz);
                else
                    for (size_t i = 0; i < cAscii; i++)
                        pwsz[i] = pb[off + i];
                pwsz += cAscii;
                off += cAscii;
            }
            else
            {
                size_t cbSeq;
                pwsz = rtUtf8PutUtf16(pwsz, rtUtf8DecodeValid(pb + off, &cbSeq));
                off += cbSeq;
            }
        }
    }
#endif
    while (off < cb)
    {
        if (pb[off] < 0x80)
            *pwsz++ = pb[off++];
        else
        {
            size_t cbSeq;
            pwsz = rtUtf8PutUtf16(pwsz, rtUtf8DecodeValid(pb + off, &cbSeq));
            off += cbSeq;
        }
    }
    *pwsz = 0;
}

#if defined(__SSE2__)
// Widens the run of ASCII bytes at the start of pb[0..cb) into pwsz, which
// has room for cb units, and returns its length. Whole blocks are stored,
// so the units after the run are to be written again by the caller.
inline size_t rtUtf8WidenAsciiRun(const unsigned char *pb, size_t cb, RTUTF16 *pwsz)
{
    size_t off = 0;
    while (cb - off >= 16)
    {
        RTUTF8SV16 const v = rtUtf8Load16(pb + off);
        rtUtf8WidenAscii16(v, pwsz + off);
        unsigned const fHigh = rtUtf8Mask(v);
        if (fHigh)
            return off + (unsigned)__builtin_ctz(fHigh);
        off += 16;
    }
    while (off < cb && pb[off] < 0x80)
    {
        pwsz[off] = pb[off];
        off++;
    }
    return off;
}
#endif

// Validates and converts cb bytes without a NUL in one pass into pwsz, which
// must hold cb + 1 units (no byte makes more than one unit). The checks and
// their order are rtUtf8Scan's with fUtf16, so a failure gives the same
// status; the units before the bad sequence are then written.
int rtUtf8ToUtf16OnePass(const unsigned char *pb, size_t cb, RTUTF16 *pwsz, size_t *pcwc)
{
    RTUTF16 *const pwszStart = pwsz;
    size_t off = 0;
    while (off < cb)
    {
        unsigned const b0 = pb[off];
        if (b0 < 0x80)
        {
#if defined(__SSE2__)
            // The units from pwsz on reach at least as far as the bytes from
            // off on.
            size_t const cAscii = rtUtf8WidenAsciiRun(pb + off, cb - off, pwsz);
            pwsz += cAscii;
            off += cAscii;
#else
            *pwsz++ = (RTUTF16)b0;
            off++;
#endif
            continue;
        }
        RTUNICP uCp;
        size_t cbSeq;
        int rc = rtUtf8DecodeSeq(pb + off, cb - off, true /*fUtf16*/, &uCp, &cbSeq);
        if (RT_FAILURE(rc))
            return rc;
        pwsz = rtUtf8PutUtf16(pwsz, uCp);
        off += cbSeq;
    }
    *pwsz = 0;
    *pcwc = (size_t)(pwsz - pwszStart);
    return SUCCESS;
}

// Size in bytes of an array of cItems items of cbItem bytes, false on overflow.
inline bool rtUtf8ArrayBytes(size_t cItems, size_t cbItem, size_t *pcb)
{
    return !__builtin_mul_overflow(cItems, cbItem, pcb);
}

} // namespace

int RTUtf8CountCps(const char *psz, size_t cch, size_t *pcCps, size_t *pcbExamined)
{
    *pcCps = 0;
    size_t const cb = rtUtf8Length(psz, cch);
    if (pcbExamined)
        *pcbExamined = cb;
    size_t cCps = 0;
    size_t cwc = 0;
    size_t offBad = 0;
    int rc = rtUtf8Scan((const unsigned char *)psz, cb, false, &cCps, &cwc, &offBad);
    if (RT_FAILURE(rc))
    {
        if (pcbExamined)
            *pcbExamined = offBad;
        return rc;
    }
    *pcCps = cCps;
    return SUCCESS;
}

size_t RTUtf8CpCount(const char *psz)
{
    size_t cCps = 0;
    int rc = RTUtf8CountCps(psz, RTSTR_MAX, &cCps, nullptr);
    return RT_SUCCESS(rc) ? cCps : 0;
}

int RTUtf8Validate(const char *psz, size_t cch, uint32_t fFlags)
{
    if (fFlags & ~(RTUTF8_VALIDATE_TERMINATED | RTUTF8_VALIDATE_EXACT))
        return ERR_INVALID_PARAMETER;
    size_t cCps = 0;
    size_t cbExamined = 0;
    int rc = RTUtf8CountCps(psz, cch, &cCps, &cbExamined);
    if (RT_FAILURE(rc))
        return rc;
    // cbExamined never exceeds cch, so "terminator within cch" is the same as
    // cbExamined + 1 <= cch, written without the addition that could wrap.
    bool const fTerminated = cbExamined < cch;
    if (fFlags & RTUTF8_VALIDATE_EXACT)
    {
        if (fFlags & RTUTF8_VALIDATE_TERMINATED)
        {
            if (!fTerminated)
                return ERR_BUFFER_OVERFLOW;
            return cbExamined + 1 == cch ? SUCCESS : ERR_BUFFER_UNDERFLOW;
        }
        return cbExamined == cch ? SUCCESS : ERR_BUFFER_UNDERFLOW;
    }
    if ((fFlags & RTUTF8_VALIDATE_TERMINATED) && !fTerminated)
        return ERR_BUFFER_OVERFLOW;
    return SUCCESS;
}

int RTUtf8CalcUtf16Length(const char *psz, size_t cch, size_t *pcwc)
{
    if (pcwc)
        *pcwc = RTSTR_MAX;
    size_t const cb = rtUtf8Length(psz, cch);
    size_t cCps = 0;
    size_t cwc = 0;
    size_t offBad = 0;
    int rc = rtUtf8Scan((const unsigned char *)psz, cb, true, &cCps, &cwc, &offBad);
    if (RT_SUCCESS(rc) && pcwc)
        *pcwc = cwc;
    return rc;
}

namespace {

// Where a conversion writes: the caller's buffer of cGiven units, which must
// hold the cNeeded units and the terminator (*ppvOut already points at it),
// or a new allocation of cNeeded + 1 units (cGiven when that is more).
int rtUtf8OutputBuffer(void **ppvOut, bool fCallerBuffer, size_t cNeeded, size_t cGiven, size_t cbUnit,
                       int rcNoMemory, const char *pszTag)
{
    if (fCallerBuffer)
        return cNeeded >= cGiven ? ERR_BUFFER_OVERFLOW : SUCCESS;
    size_t cbAlloc;
    if (!rtUtf8ArrayBytes(cGiven > cNeeded + 1 ? cGiven : cNeeded + 1, cbUnit, &cbAlloc))
        return rcNoMemory;
    *ppvOut = RTMemAllocTag(cbAlloc, pszTag);
    return *ppvOut ? SUCCESS : rcNoMemory;
}

} // namespace

int RTStrToUtf16Ex(const char *pszString, size_t cchString, PRTUTF16 *ppwszString, size_t cwcString,
                   size_t *pcwc, const char *pszTag)
{
    if (pcwc)
        *pcwc = 0;
    bool const fCallerBuffer = cwcString != 0 && *ppwszString != nullptr;
    if (!fCallerBuffer)
        *ppwszString = nullptr;

    size_t const cb = rtUtf8Length(pszString, cchString);
    size_t cwc = 0;
    // No byte makes more than one unit: in a new buffer of cb + 1 units the
    // text is checked and converted in one pass. A caller's buffer is only
    // written once the whole text is known to be valid, so it takes two.
    size_t cbAlloc = 0;
    if (!fCallerBuffer && rtUtf8ArrayBytes(cwcString > cb + 1 ? cwcString : cb + 1, sizeof(RTUTF16), &cbAlloc)
        && cb < RTSTR_MAX)
    {
        // An allocation this large that fails may still succeed at the
        // exact size, which the two passes below find.
        PRTUTF16 const pwsz = (PRTUTF16)RTMemAllocTag(cbAlloc, pszTag);
        if (pwsz)
        {
            int rc = rtUtf8ToUtf16OnePass((const unsigned char *)pszString, cb, pwsz, &cwc);
            if (RT_FAILURE(rc))
            {
                RTMemFree(pwsz);
                return rc;
            }
            if (pcwc)
                *pcwc = cwc;
            *ppwszString = pwsz;
            return SUCCESS;
        }
    }

    size_t cCps = 0;
    size_t offBad = 0;
    int rc = rtUtf8Scan((const unsigned char *)pszString, cb, true, &cCps, &cwc, &offBad);
    if (RT_FAILURE(rc))
        return rc;
    if (pcwc)
        *pcwc = cwc;

    void *pvOut = *ppwszString;
    rc = rtUtf8OutputBuffer(&pvOut, fCallerBuffer, cwc, cwcString, sizeof(RTUTF16), ERR_NO_STR_MEMORY, pszTag);
    if (RT_FAILURE(rc))
        return rc;
    PRTUTF16 const pwsz = (PRTUTF16)pvOut;
    rtUtf8ConvertToUtf16((const unsigned char *)pszString, cb, pwsz, cwc);
    *ppwszString = pwsz;
    return SUCCESS;
}

int RTStrToUtf16(const char *pszString, PRTUTF16 *ppwszString, const char *pszTag)
{
    *ppwszString = nullptr;
    return RTStrToUtf16Ex(pszString, RTSTR_MAX, ppwszString, 0, nullptr, pszTag);
}

int RTUtf8ToCps(const char *psz, size_t cch, PRTUNICP *ppaCps, size_t cCps, size_t *pcCps, const char *pszTag)
{
    if (pcCps)
        *pcCps = 0;
    bool const fCallerBuffer = cCps != 0 && *ppaCps != nullptr;
    if (!fCallerBuffer)
        *ppaCps = nullptr;

    size_t const cb = rtUtf8Length(psz, cch);
    size_t cCpsNeeded = 0;
    size_t cwc = 0;
    size_t offBad = 0;
    int rc = rtUtf8Scan((const unsigned char *)psz, cb, false, &cCpsNeeded, &cwc, &offBad);
    if (RT_FAILURE(rc))
        return rc;
    if (pcCps)
        *pcCps = cCpsNeeded;

    void *pvOut = *ppaCps;
    rc = rtUtf8OutputBuffer(&pvOut, fCallerBuffer, cCpsNeeded, cCps, sizeof(RTUNICP), ERR_NO_CODE_POINT_MEMORY,
                            pszTag);
    if (RT_FAILURE(rc))
        return rc;
    PRTUNICP const paCps = (PRTUNICP)pvOut;

    const unsigned char *pb = (const unsigned char *)psz;
    size_t off = 0;
    size_t i = 0;
    while (off < cb)
    {
        if (pb[off] < 0x80)
            paCps[i++] = pb[off++];
        else
        {
            RTUNICP uCp = 0;
            size_t cbSeq = 1;
            rtUtf8DecodeMulti(pb + off, cb - off, &uCp, &cbSeq); // validated above
            paCps[i++] = uCp;
            off += cbSeq;
        }
    }
    paCps[i] = 0;
    *ppaCps = paCps;
    return SUCCESS;
}

int RTUtf8DecodeCpN(const char **ppsz, size_t *pcch, PRTUNICP pCp)
{
    if (*pcch == 0)
    {
        *pCp = RTCP_INVALID;
        return ERR_END_OF_STRING;
    }
    const unsigned char *pb = (const unsigned char *)*ppsz;
    if (*pb < 0x80)
    {
        *pCp = *pb;
        *ppsz += 1;
        *pcch -= 1;
        return SUCCESS;
    }
    RTUNICP uCp;
    size_t cbSeq;
    int rc = rtUtf8DecodeMulti(pb, *pcch, &uCp, &cbSeq);
    if (RT_FAILURE(rc))
    {
        *pCp = RTCP_INVALID;
        *ppsz += 1;
        *pcch -= 1;
        return rc;
    }
    *pCp = uCp;
    *ppsz += cbSeq;
    *pcch -= cbSeq;
    return SUCCESS;
}

int RTUtf8DecodeCp(const char **ppsz, PRTUNICP pCp)
{
    size_t cchUnbounded = RTSTR_MAX;
    return RTUtf8DecodeCpN(ppsz, &cchUnbounded, pCp);
}

RTUNICP RTUtf8CpAt(const char *psz)
{
    RTUNICP uCp;
    RTUtf8DecodeCp(&psz, &uCp);
    return uCp;
}

char *RTUtf8EncodeCp(char *psz, RTUNICP cp)
{
    unsigned char *pb = (unsigned char *)psz;
    if (cp < 0x80)
        *pb++ = (unsigned char)cp;
    else if (cp < 0x800)
    {
        *pb++ = (unsigned char)(0xc0 | (cp >> 6));
        *pb++ = (unsigned char)(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        *pb++ = (unsigned char)(0xe0 | (cp >> 12));
        *pb++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3f));
        *pb++ = (unsigned char)(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x200000)
    {
        *pb++ = (unsigned char)(0xf0 | (cp >> 18));
        *pb++ = (unsigned char)(0x80 | ((cp >> 12) & 0x3f));
        *pb++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3f));
        *pb++ = (unsigned char)(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x4000000)
    {
        *pb++ = (unsigned char)(0xf8 | (cp >> 24));
        *pb++ = (unsigned char)(0x80 | ((cp >> 18) & 0x3f));
        *pb++ = (unsigned char)(0x80 | ((cp >> 12) & 0x3f));
        *pb++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3f));
        *pb++ = (unsigned char)(0x80 | (cp & 0x3f));
    }
    else if (cp <= 0x7fffffff)
    {
        *pb++ = (unsigned char)(0xfc | (cp >> 30));
        *pb++ = (unsigned char)(0x80 | ((cp >> 24) & 0x3f));
        *pb++ = (unsigned char)(0x80 | ((cp >> 18) & 0x3f));
        *pb++ = (unsigned char)(0x80 | ((cp >> 12) & 0x3f));
        *pb++ = (unsigned char)(0x80 | ((cp >> 6) & 0x3f));
        *pb++ = (unsigned char)(0x80 | (cp & 0x3f));
    }
    else
        *pb++ = 0x7f; // no UTF-8 form exists; keep the output one byte long
    return (char *)pb;
}

const char *RTUtf8PrevCpStart(const char *pszStart, const char *psz)
{
    if (psz <= pszStart)
        return pszStart;
    const unsigned char *const pbStart = (const unsigned char *)pszStart;
    const unsigned char *pb = (const unsigned char *)psz - 1;
    if (*pb < 0x80)
        return (const char *)pb;
    if ((*pb & 0xc0) != 0x80)
        return pszStart; // a lead byte with nothing behind it

    unsigned cContinuation = 0;
    while ((*pb & 0xc0) == 0x80)
    {
        if (++cContinuation > 5 || pb == pbStart)
            return pszStart;
        pb--;
    }
    // The lead byte must announce exactly cContinuation + 1 bytes: its top
    // cContinuation + 1 bits set and the next one clear.
    unsigned const fMask = 0xff00u >> (cContinuation + 2);
    unsigned const fWant = (0xff00u >> (cContinuation + 1)) & 0xff;
    if ((*pb & fMask) == fWant)
        return (const char *)pb;
    return pszStart;
}
