// The Park-Miller "minimal standard" generator: x' = x * 16807 mod (2^31 - 1).
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/rand.h>
#include <pryx/strformat.h>

#include "internal/rand.h"

static constexpr uint32_t g_u32ParkMillerMod = UINT32_C(0x7FFFFFFF);
// The sequence never reaches 0 on its own; a seed of 0 continues from this.
static constexpr uint32_t g_u32ZeroSubstitute = 20080806;
// Generators that are never seeded start here and so share one sequence.
static constexpr uint32_t g_u32InitialCtx = UINT32_C(0x20080806);
// "PM:" 8 digits "," 8 digits "," 2 digits ";"
static constexpr size_t g_cchState = 24;

// Advances the context and returns it. The product needs 64 bits before the modulo. From context 1
// the next two values are 16807 and 282475249.
static uint32_t rtRandParkMillerStep(RTRANDINT *pThis)
{
    uint32_t const u32Ctx = pThis->u.ParkMiller.u32Ctx ? pThis->u.ParkMiller.u32Ctx : g_u32ZeroSubstitute;
    uint32_t const u32New = (uint32_t)((uint64_t)u32Ctx * 16807 % g_u32ParkMillerMod);
    pThis->u.ParkMiller.u32Ctx = u32New;
    return u32New;
}

// Makes sure at least cBitsNeeded spare bits are there, from an extra step.
static void rtRandParkMillerRefill(RTRANDINT *pThis, uint32_t cBitsNeeded)
{
    // When too few spare bits are left, the remainder is dropped, not combined with the new ones.
    if (pThis->u.ParkMiller.cBits < cBitsNeeded)
    {
        pThis->u.ParkMiller.u32Bits = rtRandParkMillerStep(pThis);
        pThis->u.ParkMiller.cBits = 30;
    }
}

static uint32_t rtRandParkMillerGetU32(RTRANDINT *pThis, uint32_t u32First, uint32_t u32Last)
{
    // The bounds are inclusive, so the full range gives UINT32_MAX. Its 2^32 values do not fit a
    // 32-bit count, hence the branch without a modulo.
    uint32_t const u32Range = u32Last - u32First;
    if (u32Range == UINT32_MAX)
    {
        // 30 bits from one step, the top 2 from the spare bits.
        uint32_t const u32Ctx = rtRandParkMillerStep(pThis);
        // The refill may advance the same context, so it has to stay behind the main step;
        // swapping them would change the sequence a seed gives.
        rtRandParkMillerRefill(pThis, 2);
        // The shift by 30 keeps just the two lowest spare bits. From context 1 with no spare bits,
        // the step gives 16807 and the refill 282475249, whose low bits are 01, so the offset is
        // 0x40000000 + 8403 = 1073750227.
        uint32_t const u32 = u32First + ((pThis->u.ParkMiller.u32Bits << 30) | (u32Ctx >> 1));
        pThis->u.ParkMiller.u32Bits >>= 2;
        pThis->u.ParkMiller.cBits -= 2;
        return u32;
    }
    if (u32Range == g_u32ParkMillerMod - 1)
        return u32First + rtRandParkMillerStep(pThis);
    // The step's low bit is dropped and the rest reduced to the range. From context 1 with bounds
    // 10 and 19, 16807 >> 1 is 8403, % 10 leaves 3, and the result is 13.
    if (u32Range < UINT32_C(0x07FFFFFF))
        return u32First + (rtRandParkMillerStep(pThis) >> 1) % (u32Range + 1);

    // Ranges too wide for 30 bits take 6 spare bits on top.
    uint32_t const u32Ctx = rtRandParkMillerStep(pThis);
    rtRandParkMillerRefill(pThis, 6);
    // 6 + 30 bits make a 36-bit number, which is why this is done in 64 bits.
    uint64_t const u64 = ((uint64_t)(pThis->u.ParkMiller.u32Bits & 0x3F) << 30) | (u32Ctx >> 1);
    pThis->u.ParkMiller.u32Bits >>= 6;
    pThis->u.ParkMiller.cBits -= 6;
    return u32First + (uint32_t)(u64 % ((uint64_t)u32Range + 1));
}

// Only the low 32 bits of the seed count. Clearing the spare bits makes the sequence depend on the
// seed alone, not on earlier draws.
static int rtRandParkMillerSeed(RTRANDINT *pThis, uint64_t u64Seed)
{
    pThis->u.ParkMiller.u32Ctx = (uint32_t)u64Seed;
    pThis->u.ParkMiller.u32Bits = 0;
    pThis->u.ParkMiller.cBits = 0;
    return SUCCESS;
}

// A new generator saves as "PM:20080806,00000000,00;". If the buffer is too small, *pcbState
// becomes 25, terminator included; on success it stays as passed in.
static int rtRandParkMillerSaveState(RTRANDINT *pThis, char *pszState, size_t *pcbState)
{
    if (*pcbState <= g_cchState)
    {
        *pcbState = g_cchState + 1;
        return ERR_BUFFER_OVERFLOW;
    }
    RTStrPrintfTrunc(pszState, *pcbState, "PM:%08RX32,%08RX32,%02x;", pThis->u.ParkMiller.u32Ctx,
                     pThis->u.ParkMiller.u32Bits, (unsigned)pThis->u.ParkMiller.cBits);
    return SUCCESS;
}

// Parses exactly cDigits hexadecimal digits at psz.
static bool rtRandParkMillerParseHex(const char *psz, unsigned cDigits, uint32_t *pu32)
{
    uint32_t u32 = 0;
    // Eight digits are the most that fit in u32; the callers ask for 8 or 2.
    for (unsigned i = 0; i < cDigits; i++)
    {
        char const ch = psz[i];
        unsigned uDigit;
        if (ch >= '0' && ch <= '9')
            uDigit = (unsigned)(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            uDigit = (unsigned)(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            uDigit = (unsigned)(ch - 'A' + 10);
        else
            return false;
        u32 = (u32 << 4) | uDigit;
    }
    *pu32 = u32;
    return true;
}

static int rtRandParkMillerRestoreState(RTRANDINT *pThis, const char *pszState)
{
    // Each field is checked before the next is looked at, so a short string
    // is never read past its terminator.
    uint32_t u32Ctx, u32Bits, cBits;
    // The fixed offsets mirror the saved layout: the fields start at 3, 12 and 21, and the
    // terminator must be at 24.
    if (pszState[0] != 'P' || pszState[1] != 'M' || pszState[2] != ':' ||
        !rtRandParkMillerParseHex(&pszState[3], 8, &u32Ctx) || pszState[11] != ',' ||
        !rtRandParkMillerParseHex(&pszState[12], 8, &u32Bits) || pszState[20] != ',' ||
        !rtRandParkMillerParseHex(&pszState[21], 2, &cBits) || pszState[23] != ';' || pszState[24] != '\0')
        return ERR_PARSE_ERROR;
    // Nothing is stored until the whole string has parsed, so a failed restore leaves the
    // generator as it was.
    pThis->u.ParkMiller.u32Ctx = u32Ctx;
    pThis->u.ParkMiller.u32Bits = u32Bits;
    pThis->u.ParkMiller.cBits = cBits;
    return SUCCESS;
}

// Gives the caller a generator that works without seeding, to be released with RTRandGenDestroy.
// On failure *phRand is NIL_RTRAND.
int RTRandGenCreateParkMiller(PRTRAND phRand)
{
    *phRand = NIL_RTRAND;
    RTRANDINT *pThis = (RTRANDINT *)RTMemAllocTag(sizeof(*pThis), "Runtime/common/rand/randparkmiller");
    if (!pThis)
        return ERR_NO_MEMORY;
    pThis->u32Magic = RTRANDINT_MAGIC;
    // This kind supplies only the 32-bit draw; the shared helpers build bytes and 64-bit values
    // from it through pfnGetU32.
    pThis->pfnGetBytes = rtRandAdvSynthesizeBytesFromU32;
    pThis->pfnGetU32 = rtRandParkMillerGetU32;
    pThis->pfnGetU64 = rtRandAdvSynthesizeU64FromU32;
    pThis->pfnSeed = rtRandParkMillerSeed;
    pThis->pfnSaveState = rtRandParkMillerSaveState;
    pThis->pfnRestoreState = rtRandParkMillerRestoreState;
    pThis->pfnDestroy = rtRandAdvDefaultDestroy;
    pThis->u.ParkMiller.u32Ctx = g_u32InitialCtx;
    pThis->u.ParkMiller.u32Bits = 0;
    pThis->u.ParkMiller.cBits = 0;
    *phRand = pThis;
    return SUCCESS;
}
