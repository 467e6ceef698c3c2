// 64-bit division helpers that the 32-bit compiler calls for / and % on 64-bit
// operands. Built on the processor's 64-by-32-bit divide; division by zero
// faults like the hardware instruction does.
#include <stdint.h>

#if defined(__i386__)

namespace
{

// (uHi:uLo) / uDiv for uHi < uDiv, so that the quotient fits 32 bits.
inline uint32_t rtDiv64By32(uint32_t uHi, uint32_t uLo, uint32_t uDiv, uint32_t *puRem)
{
    uint32_t uQuot, uRem;
    __asm__("divl %[div]" : "=a"(uQuot), "=d"(uRem) : "a"(uLo), "d"(uHi), [div] "rm"(uDiv) : "cc");
    *puRem = uRem;
    return uQuot;
}

uint64_t rtUDivMod64(uint64_t uNum, uint64_t uDiv, uint64_t *puRem)
{
    uint32_t const uDivHi = (uint32_t)(uDiv >> 32);
    uint32_t const uDivLo = (uint32_t)uDiv;
    uint32_t const uNumHi = (uint32_t)(uNum >> 32);
    uint32_t const uNumLo = (uint32_t)uNum;

    if (uDivHi == 0)
    {
        uint32_t uRem;
        if (uNumHi < uDivLo)
        {
            uint32_t const uQuot = rtDiv64By32(uNumHi, uNumLo, uDivLo, &uRem);
            if (puRem)
                *puRem = uRem;
            return uQuot;
        }
        // Two steps: the high word first, its remainder carries into the low word.
        uint32_t const uQuotHi = rtDiv64By32(0, uNumHi, uDivLo, &uRem);
        uint32_t const uQuotLo = rtDiv64By32(uRem, uNumLo, uDivLo, &uRem);
        if (puRem)
            *puRem = uRem;
        return ((uint64_t)uQuotHi << 32) | uQuotLo;
    }

    // The divisor has 33 bits or more, so the quotient fits 32 bits. Estimate
    // it from the normalised top word of the divisor and half the dividend;
    // the estimate is at most one too large after the decrement, which the
    // final comparison corrects.
    if (uNum < uDiv)
    {
        if (puRem)
            *puRem = uNum;
        return 0;
    }
    unsigned const cShift = (unsigned)__builtin_clz(uDivHi);
    uint32_t const uDivNorm = (uint32_t)((uDiv << cShift) >> 32);
    uint64_t const uHalf = uNum >> 1;
    uint32_t uIgnored;
    uint32_t const uQuotEst = rtDiv64By32((uint32_t)(uHalf >> 32), (uint32_t)uHalf, uDivNorm, &uIgnored);
    uint64_t uQuot = ((uint64_t)uQuotEst << cShift) >> 31;
    if (uQuot != 0)
        uQuot--;
    uint64_t uRem = uNum - uQuot * uDiv;
    if (uRem >= uDiv)
    {
        uQuot++;
        uRem -= uDiv;
    }
    if (puRem)
        *puRem = uRem;
    return uQuot;
}

inline uint64_t rtAbs64(int64_t i) { return i < 0 ? 0 - (uint64_t)i : (uint64_t)i; }

} // namespace

extern "C" {

uint64_t __udivmoddi4(uint64_t uNum, uint64_t uDiv, uint64_t *puRem);
int64_t __divmoddi4(int64_t iNum, int64_t iDiv, int64_t *piRem);
uint64_t __udivdi3(uint64_t uNum, uint64_t uDiv);
uint64_t __umoddi3(uint64_t uNum, uint64_t uDiv);
int64_t __divdi3(int64_t iNum, int64_t iDiv);
int64_t __moddi3(int64_t iNum, int64_t iDiv);

uint64_t __udivmoddi4(uint64_t uNum, uint64_t uDiv, uint64_t *puRem)
{
    return rtUDivMod64(uNum, uDiv, puRem);
}

uint64_t __udivdi3(uint64_t uNum, uint64_t uDiv)
{
    return rtUDivMod64(uNum, uDiv, nullptr);
}

uint64_t __umoddi3(uint64_t uNum, uint64_t uDiv)
{
    uint64_t uRem;
    rtUDivMod64(uNum, uDiv, &uRem);
    return uRem;
}

// Signed forms truncate towards zero; the remainder takes the dividend's sign.
int64_t __divmoddi4(int64_t iNum, int64_t iDiv, int64_t *piRem)
{
    uint64_t uRem;
    uint64_t uQuot = rtUDivMod64(rtAbs64(iNum), rtAbs64(iDiv), &uRem);
    if ((iNum < 0) != (iDiv < 0))
        uQuot = 0 - uQuot;
    if (iNum < 0)
        uRem = 0 - uRem;
    if (piRem)
        *piRem = (int64_t)uRem;
    return (int64_t)uQuot;
}

int64_t __divdi3(int64_t iNum, int64_t iDiv)
{
    return __divmoddi4(iNum, iDiv, nullptr);
}

int64_t __moddi3(int64_t iNum, int64_t iDiv)
{
    int64_t iRem;
    __divmoddi4(iNum, iDiv, &iRem);
    return iRem;
}

} // extern "C"

#endif // __i386__
