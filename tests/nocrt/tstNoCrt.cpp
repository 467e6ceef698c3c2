// A program linked exactly like QovoStub.exe (no C runtime, our own entry
// point). tst-nocrt starts it with a mode as its first argument and checks
// what it prints and how it ends.
#include <pryx/assert.h>
#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/message.h>
#include <pryx/path.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include "internal/initterm.h"
#include "internal/nocrt.h"
#include <pryx/win.h>

namespace
{

// Set by a status initialiser and a plain initialiser of this image.
int g_cStatusInitRuns;
int g_cPlainInitRuns;
// Decimal record of the order of the runs: an initialiser multiplies by ten and appends its own
// digit. Status before plain gives 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12; the reverse order would
// leave 21.
int g_iInitOrder;

// Must return 0: a status initialiser reports failure by a non-zero result, and the start-up then
// ends the program before main.
int tstStatusInit(void)
{
    g_cStatusInitRuns++;
    g_iInitOrder = g_iInitOrder * 10 + 1;
    return 0;
}

void tstPlainInit(void)
{
    g_cPlainInitRuns++;
    g_iInitOrder = g_iInitOrder * 10 + 2;
}

// The linker sorts the parts of .CRT by the letters after '$', so the XI pointer lands before the
// XC one. Nothing refers to these constants by name; without "used" the compiler could drop them
// and the counters would stay 0.
__attribute__((section(".CRT$XIU"), used)) int (*const g_pfnTstStatusInit)(void) = tstStatusInit;
__attribute__((section(".CRT$XCU"), used)) void (*const g_pfnTstPlainInit)(void) = tstPlainInit;

// Takes decimal digits only: a null or empty string, a sign, a space or a prefix makes it return
// false and leaves *puValue as it was. The value is kept modulo 2^32, so "4294967297" yields 1.
bool tstParseUInt(const char *psz, uint32_t *puValue)
{
    uint32_t u = 0;
    if (!psz || !*psz)
        return false;
    for (; *psz; psz++)
    {
        if (*psz < '0' || *psz > '9')
            return false;
        u = u * 10 + (uint32_t)(*psz - '0');
    }
    *puValue = u;
    return true;
}

// One letter per handler and no line feed, so the order of the calls can be read off a single line
// of output.
void tstAtExitA(void) { RTStdOutPrintf("A"); }
void tstAtExitB(void) { RTStdOutPrintf("B"); }
void tstAtExitC(void) { RTStdOutPrintf("C"); }

uint32_t g_cFullRuns;
void tstAtExitCount(void) { g_cFullRuns++; }
void tstAtExitReport(void) { RTStdOutPrintf("ran=%u\n", g_cFullRuns); }

// The angle brackets make empty arguments and leading or trailing spaces visible.
int tstModeArgs(int cArgs, char **papszArgs)
{
    RTStdOutPrintf("argc=%d\n", cArgs);
    for (int i = 0; i < cArgs; i++)
        RTStdOutPrintf("argv[%d]=<%s>\n", i, papszArgs[i]);
    return 0;
}

// The bytes of an argument in hexadecimal, untouched by any code page.
int tstModeHex(int cArgs, char **papszArgs)
{
    // Index 0 is the program and 1 the mode, so the data starts at 2. An empty argument still
    // gives an empty line, which keeps lines and arguments in step.
    for (int i = 2; i < cArgs; i++)
    {
        // The cast to uint8_t comes first because char may be signed: 0xe9 would otherwise widen
        // to 0xffffffe9 and print as eight digits.
        for (const char *pch = papszArgs[i]; *pch; pch++)
            RTStdOutPrintf("%02x", (unsigned)(uint8_t)*pch);
        RTStdOutPrintf("\n");
    }
    return 0;
}

int tstModeAtExitFull(void)
{
    // Registered before the counters because exit handlers run in reverse order: this one runs
    // last and prints the final count, to be compared with "registered".
    if (atexit(tstAtExitReport) != 0)
        return 1;
    uint32_t cRegistered = 0;
    // Ends when atexit refuses a handler. Neither the refused call nor the report handler is
    // counted, so "registered" equals "ran" when the accepted counters run once each.
    while (atexit(tstAtExitCount) == 0)
        cRegistered++;
    // The list stays as it was after a refused registration.
    bool const fStillFull = atexit(tstAtExitCount) == -1;
    RTStdOutPrintf("registered=%u full=%RTbool\n", cRegistered, fStillFull);
    return 0;
}

// Long division by shift and subtract, one quotient bit per step, without using the division
// operators under test. 7 / 2 takes in the bits 1, 1, 1: the remainder goes 1, then 3 - 2 = 1,
// then 3 - 2 = 1, which gives quotient binary 011 = 3, remainder 1. uDiv must not be 0.
uint64_t tstRefUDiv(uint64_t uNum, uint64_t uDiv, uint64_t *puRem)
{
    uint64_t uQuot = 0;
    uint64_t uRem = 0;
    for (int iBit = 63; iBit >= 0; iBit--)
    {
        // The shift cannot lose a bit: before the last step at most 63 bits of uNum have been
        // taken in, so uRem is still below 2^63.
        uRem = (uRem << 1) | ((uNum >> iBit) & 1);
        if (uRem >= uDiv)
        {
            uRem -= uDiv;
            uQuot |= UINT64_C(1) << iBit;
        }
    }
    *puRem = uRem;
    return uQuot;
}

// Keeps the compiler from folding the divisions at compile time.
template <typename T>
T tstOpaque(T v)
{
    // The empty assembler statement emits no instruction but claims to read and change v in
    // memory. The compiler must therefore reload it and knows nothing about its value, which also
    // keeps the memory built-ins from being worked out in advance.
    __asm__ __volatile__("" : "+m"(v));
    return v;
}

int tstModeDiv(void)
{
    static const uint64_t s_au64Values[] = {
        0, 1, 2, 3, 7, 9, 10, 0xff, 0x100, 0xffff, 0x10000, 0x7fffffff, 0x80000000, 0xffffffff,
        UINT64_C(0x100000000), UINT64_C(0x100000001), UINT64_C(0x1ffffffff), UINT64_C(0x123456789),
        UINT64_C(0xfffffffe00000001), UINT64_C(0x7fffffffffffffff), UINT64_C(0x8000000000000000),
        UINT64_C(0x8000000000000001), UINT64_C(0xfffffffffffffffe), UINT64_C(0xffffffffffffffff),
        UINT64_C(10000000000000000000), UINT64_C(1000000000), UINT64_C(0x00000001fffffffe),
        UINT64_C(0xffffffff00000000), UINT64_C(0x8000000080000000), UINT64_C(0xdeadbeefcafebabe),
    };
    unsigned cErrors = 0;
    uint64_t uRand = UINT64_C(0x9e3779b97f4a7c15);
    // The first 30 * 30 = 900 rounds pair each table value with each other and itself: round 65
    // takes entry 65 / 30 = 2 as the dividend and entry 65 % 30 = 5 as the divisor, which is 2 /
    // 9. The other 20000 rounds use generated numbers.
    for (unsigned iRound = 0; iRound < RT_ELEMENTS(s_au64Values) * RT_ELEMENTS(s_au64Values) + 20000; iRound++)
    {
        uint64_t uNum, uDiv;
        if (iRound < RT_ELEMENTS(s_au64Values) * RT_ELEMENTS(s_au64Values))
        {
            uNum = s_au64Values[iRound / RT_ELEMENTS(s_au64Values)];
            uDiv = s_au64Values[iRound % RT_ELEMENTS(s_au64Values)];
        }
        else
        {
            // A xorshift generator with a fixed start value, so a failing pair comes up again in
            // the next run. Its state never becomes 0 once it is non-zero.
            uRand ^= uRand << 13;
            uRand ^= uRand >> 7;
            uRand ^= uRand << 17;
            uNum = uRand;
            // The shift of 0 to 63 bits varies the width of the divisor, and with it the size of
            // the quotient.
            uDiv = uRand >> (uRand % 64);
            uDiv ^= (iRound & 1) ? 0 : uNum >> 3;
        }
        // The table contains 0 and the exclusive-or can produce it; dividing by it is undefined.
        if (uDiv == 0)
            continue;

        uint64_t uRefRem;
        uint64_t const uRefQuot = tstRefUDiv(uNum, uDiv, &uRefRem);
        uint64_t const uQuot = tstOpaque(uNum) / tstOpaque(uDiv);
        uint64_t const uRem = tstOpaque(uNum) % tstOpaque(uDiv);
        if (uQuot != uRefQuot || uRem != uRefRem)
        {
            RTStdOutPrintf("unsigned %#RX64 / %#RX64: %#RX64 r %#RX64, expected %#RX64 r %#RX64\n", uNum, uDiv, uQuot,
                           uRem, uRefQuot, uRefRem);
            cErrors++;
        }

        int64_t const iNum = (int64_t)uNum;
        int64_t const iDiv = (int64_t)uDiv;
        // The quotient 2^63 does not fit into int64_t, so this division is undefined and traps on
        // x86. The unsigned check above has already covered the same bit patterns.
        if (iDiv == -1 && iNum == INT64_MIN)
            continue;
        // Negated as unsigned numbers because -INT64_MIN would overflow; here it correctly becomes
        // 2^63.
        uint64_t const uAbsNum = iNum < 0 ? 0 - uNum : uNum;
        uint64_t const uAbsDiv = iDiv < 0 ? 0 - uDiv : uDiv;
        uint64_t uAbsRem;
        uint64_t uAbsQuot = tstRefUDiv(uAbsNum, uAbsDiv, &uAbsRem);
        // C++ division truncates towards zero: the quotient is negative when the signs differ, and
        // the remainder takes the sign of the dividend. -7 / 2 is thus derived from 7 / 2 = 3 r 1
        // as -3 r -1.
        int64_t const iRefQuot = (int64_t)(((iNum < 0) != (iDiv < 0)) ? 0 - uAbsQuot : uAbsQuot);
        int64_t const iRefRem = (int64_t)(iNum < 0 ? 0 - uAbsRem : uAbsRem);
        int64_t const iQuot = tstOpaque(iNum) / tstOpaque(iDiv);
        int64_t const iRem = tstOpaque(iNum) % tstOpaque(iDiv);
        if (iQuot != iRefQuot || iRem != iRefRem)
        {
            RTStdOutPrintf("signed %RI64 / %RI64: %RI64 r %RI64, expected %RI64 r %RI64\n", iNum, iDiv, iQuot, iRem,
                           iRefQuot, iRefRem);
            cErrors++;
        }
    }
    RTStdOutPrintf("div errors=%u\n", cErrors);
    return cErrors ? 1 : 0;
}

int tstModeMem(void)
{
    unsigned cErrors = 0;
    char abBuf[300];
    for (unsigned cb = 0; cb < 40; cb++)
        for (unsigned offSrc = 0; offSrc < 8; offSrc++)
            for (unsigned offDst = 0; offDst < 8; offDst++)
            {
                // Refilled for each combination, since the previous move has changed the buffer.
                for (unsigned i = 0; i < sizeof(abBuf); i++)
                    abBuf[i] = (char)i;
                // Source and destination lie at most 7 bytes apart, so longer moves overlap in
                // both directions. With offSrc 0, offDst 3 and cb 10, bytes 100 to 109 go to 103
                // to 112, and a plain forward copy would read bytes it has already overwritten.
                __builtin_memmove(tstOpaque(&abBuf[100 + offDst]), tstOpaque(&abBuf[100 + offSrc]), tstOpaque(cb));
                for (unsigned i = 0; i < sizeof(abBuf); i++)
                {
                    char chExpected = (char)i;
                    // Inside the destination, byte i must hold the old byte i - offDst + offSrc;
                    // in the example byte 103 holds 100. Bytes outside must be unchanged.
                    if (i >= 100 + offDst && i < 100 + offDst + cb)
                        chExpected = (char)(i - offDst + offSrc);
                    if (abBuf[i] != chExpected)
                    {
                        cErrors++;
                        break;
                    }
                }
            }
    for (unsigned cb = 0; cb < 40; cb++)
    {
        __builtin_memset(abBuf, 'x', sizeof(abBuf));
        // The fill value is wider than a byte on purpose: memset must use its low byte only, 0xA5.
        __builtin_memset(tstOpaque(&abBuf[3]), tstOpaque(0x1A5), tstOpaque(cb));
        for (unsigned i = 0; i < 50; i++)
            if (abBuf[i] != ((i >= 3 && i < 3 + cb) ? (char)0xA5 : 'x'))
                cErrors++;
    }
    static const char s_szA[] = "abcdef\x80";
    static const char s_szB[] = "abcdeg\x01";
    // The first five characters agree and the sixth has 'f' below 'g'. The seventh pair, 0x80 and
    // 0x01, must compare as unsigned bytes, 128 above 1; a signed comparison would give the
    // opposite sign. Length 0 must report equality.
    if (__builtin_memcmp(tstOpaque(s_szA), tstOpaque(s_szB), 5) != 0 || __builtin_memcmp(tstOpaque(s_szA), tstOpaque(s_szB), 6) >= 0
        || __builtin_memcmp(tstOpaque(&s_szA[6]), tstOpaque(&s_szB[6]), 1) <= 0
        || __builtin_memcmp(tstOpaque(s_szA), tstOpaque(s_szB), 0) != 0)
        cErrors++;
    if (__builtin_strlen(tstOpaque(s_szA)) != 7 || __builtin_strlen(tstOpaque("")) != 0)
        cErrors++;
    RTStdOutPrintf("mem errors=%u\n", cErrors);
    return cErrors ? 1 : 0;
}

// Lengths around every block size the memory functions switch at (4, 8, 16,
// 64, the string-instruction threshold) and every alignment of both sides.
constexpr unsigned g_acbMemLengths[] = { 0,  1,  2,  3,  4,  5,  7,  8,  9,  12,  15,   16,   17,   31,  32,
                                         33, 47, 48, 63, 64, 65, 79, 80, 127, 128, 129, 255, 1000, 2047, 2048, 2049, 4099 };
// The furthest access is in tstMemCompare: 16 bytes in front, offset 15, length 4099 and 16 more
// bytes end at 4146, within 4160. A longer entry in g_acbMemLengths may need larger buffers.
uint8_t g_abMemA[4160];
uint8_t g_abMemB[4160];

// A byte pattern that differs from position to position and from its shift.
inline uint8_t tstMemByte(unsigned i, unsigned uSeed)
{
    // Without the term i >> 8 the pattern would repeat after 256 bytes, and a copy displaced by
    // 256 would pass. With seed 1, position 0 gives 13 and position 256 gives 14.
    return (uint8_t)(i * 7 + uSeed * 13 + (i >> 8));
}

int tstRefCompare(const uint8_t *pb1, const uint8_t *pb2, size_t cb)
{
    for (size_t i = 0; i < cb; i++)
        if (pb1[i] != pb2[i])
            return pb1[i] < pb2[i] ? -1 : 1;
    return 0;
}

int tstSign(int i)
{
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before it is
    // held against tstRefCompare.
    return i < 0 ? -1 : i > 0 ? 1 : 0;
}

// Returns 0, or 1 at the first wrong byte. The fill runs over the buffer that the copy has left
// behind, so the two steps must stay in this order.
unsigned tstMemCopyAndFill(unsigned cb, unsigned offDst, unsigned offSrc)
{
    unsigned cErrors = 0;
    for (unsigned i = 0; i < sizeof(g_abMemA); i++)
    {
        g_abMemA[i] = tstMemByte(i, 1);
        g_abMemB[i] = 0xEE;
    }
    __builtin_memcpy(tstOpaque(&g_abMemB[16 + offDst]), tstOpaque(&g_abMemA[16 + offSrc]), tstOpaque((size_t)cb));
    for (unsigned i = 0; i < sizeof(g_abMemB); i++)
    {
        bool const fIn = i >= 16 + offDst && i < 16 + offDst + cb;
        // The expected byte is computed from the pattern, not read from the source: with offDst 2
        // and offSrc 5, byte 18 must equal pattern position 21. Everything around the block must
        // still be 0xEE.
        if (g_abMemB[i] != (fIn ? tstMemByte(i - offDst + offSrc, 1) : 0xEE))
        {
            RTStdOutPrintf("memcpy %u bytes, dst+%u src+%u: byte %u wrong\n", cb, offDst, offSrc, i);
            return cErrors + 1;
        }
    }
    // A snapshot of the copy's result, against which the bytes around the filled block are
    // checked.
    static uint8_t s_abBefore[sizeof(g_abMemB)];
    for (unsigned i = 0; i < sizeof(g_abMemB); i++)
        s_abBefore[i] = g_abMemB[i];
    // offSrc serves as the fill value here; the added 0x100 must be ignored, so 0x105 fills with
    // 5.
    __builtin_memset(tstOpaque(&g_abMemB[16 + offDst]), tstOpaque(0x100 + offSrc), tstOpaque((size_t)cb));
    for (unsigned i = 0; i < sizeof(g_abMemB); i++)
    {
        bool const fIn = i >= 16 + offDst && i < 16 + offDst + cb;
        if (g_abMemB[i] != (fIn ? (uint8_t)offSrc : s_abBefore[i]))
        {
            RTStdOutPrintf("memset %u bytes at +%u: byte %u wrong\n", cb, offDst, i);
            return cErrors + 1;
        }
    }
    return cErrors;
}

// Equal blocks, then one byte made larger or smaller (across the sign bit)
// at the first, last and middle position, and at every position of short
// blocks.
unsigned tstMemCompare(unsigned cb, unsigned off1, unsigned off2)
{
    uint8_t *pb1 = &g_abMemA[16 + off1];
    uint8_t *pb2 = &g_abMemB[16 + off2];
    for (unsigned i = 0; i < cb + 16; i++)
        pb1[i] = pb2[i] = tstMemByte(i, 2);
    pb2[cb] ^= 0x55; // past the end: must not count
    if (__builtin_memcmp(tstOpaque(pb1), tstOpaque(pb2), tstOpaque((size_t)cb)) != 0)
    {
        RTStdOutPrintf("memcmp %u equal bytes at +%u/+%u: not 0\n", cb, off1, off2);
        return 1;
    }
    for (unsigned iPos = 0; iPos < cb; iPos++)
    {
        if (cb > 80 && iPos != 0 && iPos != cb / 2 && iPos != cb - 1)
            continue;
        // The first three pairs order differently as signed and unsigned bytes: 0x01 is below 0x80
        // unsigned, but 1 is above -128. The last pair differs by one and has no sign bit set.
        static const uint8_t s_abValues[][2] = { { 0x01, 0x80 }, { 0x80, 0x01 }, { 0x00, 0xff }, { 0x7f, 0x7e } };
        for (const auto &Pair : s_abValues)
        {
            uint8_t const b1 = pb1[iPos];
            uint8_t const b2 = pb2[iPos];
            pb1[iPos] = Pair[0];
            pb2[iPos] = Pair[1];
            int const iWant = tstRefCompare(pb1, pb2, cb);
            int const iGot = __builtin_memcmp(tstOpaque(pb1), tstOpaque(pb2), tstOpaque((size_t)cb));
            // Restored before the check, so the next pair starts from equal blocks again.
            pb1[iPos] = b1;
            pb2[iPos] = b2;
            if (tstSign(iGot) != iWant)
            {
                RTStdOutPrintf("memcmp %u bytes at +%u/+%u, %#x vs %#x at %u: %d\n", cb, off1, off2, Pair[0], Pair[1],
                               iPos, iGot);
                return 1;
            }
        }
    }
    return 0;
}

int tstModeMemSizes(void)
{
    unsigned cErrors = 0;
    for (unsigned cb : g_acbMemLengths)
        for (unsigned off1 = 0; off1 < 16; off1++)
            for (unsigned off2 = 0; off2 < 16; off2++)
            {
                cErrors += tstMemCopyAndFill(cb, off1, off2);
                // Above 80 bytes, comparing is limited to offsets that agree modulo 4, which is 64
                // of the 256 combinations.
                if (off2 % 4 == off1 % 4 || cb <= 80)
                    cErrors += tstMemCompare(cb, off1, off2);
            }
    RTStdOutPrintf("memsizes errors=%u\n", cErrors);
    return cErrors ? 1 : 0;
}

// Frames of several pages must be probed page by page.
__attribute__((noinline)) unsigned tstBigFrame(unsigned cDepth)
{
    // volatile keeps both writes, at the two ends of the array, from being dropped. Windows grows
    // a stack through its guard page, so a first touch far below that page would fault.
    volatile char abFrame[64 * 1024];
    abFrame[0] = (char)cDepth;
    abFrame[sizeof(abFrame) - 1] = (char)cDepth;
    unsigned uSum = (unsigned char)abFrame[0] + (unsigned char)abFrame[sizeof(abFrame) - 1];
    if (cDepth > 0)
        uSum += tstBigFrame(cDepth - 1);
    return uSum;
}

__attribute__((noinline)) void tstSmashStack(const char *pszSrc)
{
    char szBuf[8];
    char *pch = tstOpaque(szBuf);
    while (*pszSrc)
        *pch++ = *pszSrc++;
    *pch = '\0';
    RTStdOutPrintf("%s\n", szBuf);
}

int tstModeExecPath(void)
{
    char szDir[RTPROC_EXEC_PATH_SIZE];
    int const rc = RTPathExecDir(szDir, sizeof(szDir));
    RTStdOutPrintf("execdir=%Rrc <%s>\n", rc, RT_SUCCESS(rc) ? szDir : "");
    RTStdOutPrintf("name=<%s>\n", rtProcGetProgramName());
    RTMsgPrintInfo("hello %d", 42);
    return 0;
}

// Installed before the runtime's own filter, which must pass exceptions on to
// it. Ends the process with the exception code instead of a debugger.
LONG WINAPI tstXcptFilter(PEXCEPTION_POINTERS pXcptPtrs)
{
    rtNoCrtWriteLiteral("filter: ");
    rtNoCrtWriteHex32(pXcptPtrs->ExceptionRecord->ExceptionCode);
    rtNoCrtWriteLiteral("\n");
    return EXCEPTION_EXECUTE_HANDLER;
}

int tstModeInitOrder(void)
{
    // With both initialisers run once and in the right order this prints status=1 plain=1
    // order=12.
    RTStdOutPrintf("status=%d plain=%d order=%d\n", g_cStatusInitRuns, g_cPlainInitRuns, g_iInitOrder);
    return 0;
}

} // namespace

// The result becomes the exit code: 98 for an unknown mode, 99 for a bad "exit" number, 1 from a
// mode whose checks failed. The start-up call receives the address of papszArgs, so arguments are
// read only after it.
int main(int cArgs, char **papszArgs)
{
    SetUnhandledExceptionFilter(tstXcptFilter);
    int rc = RTR3InitForExe(cArgs, &papszArgs, RTR3INIT_F_SYSTEM32_ONLY);
    if (RT_FAILURE(rc))
        return RTMsgPrintInitFailure(rc);

    const char *pszMode = cArgs >= 2 ? papszArgs[1] : "args";
    if (!RTStrCompare(pszMode, "args"))
        return tstModeArgs(cArgs, papszArgs);
    if (!RTStrCompare(pszMode, "hex"))
        return tstModeHex(cArgs, papszArgs);
    if (!RTStrCompare(pszMode, "exit"))
    {
        // Text without a line feed stays in the line-buffered stream until
        // the process ends.
        uint32_t uExit = 0;
        if (cArgs < 3 || !tstParseUInt(papszArgs[2], &uExit))
            return 99;
        RTStdOutPrintf("pending text");
        // Large values survive the cast: 4294967295 becomes -1, which Windows keeps as the same 32
        // bits.
        return (int)uExit;
    }
    if (!RTStrCompare(pszMode, "atexit"))
    {
        // Handlers run last registered first, so the whole output should be "main CBA".
        atexit(tstAtExitA);
        atexit(tstAtExitB);
        atexit(tstAtExitC);
        RTStdOutPrintf("main ");
        return 0;
    }
    if (!RTStrCompare(pszMode, "atexit-full"))
        return tstModeAtExitFull();
    if (!RTStrCompare(pszMode, "div"))
        return tstModeDiv();
    if (!RTStrCompare(pszMode, "mem"))
        return tstModeMem();
    if (!RTStrCompare(pszMode, "memsizes"))
        return tstModeMemSizes();
    if (!RTStrCompare(pszMode, "bigframe"))
    {
        // A level adds twice its depth, so the expected sum is 2 * (8 + 7 + ... + 0) = 72, from
        // nine nested frames of 64 KB.
        RTStdOutPrintf("bigframe=%u\n", tstBigFrame(8));
        return 0;
    }
    if (!RTStrCompare(pszMode, "cookie"))
    {
        tstSmashStack(cArgs >= 3 ? papszArgs[2] : "this text is far too long for eight bytes of stack");
        return 0;
    }
    if (!RTStrCompare(pszMode, "execpath"))
        return tstModeExecPath();
    if (!RTStrCompare(pszMode, "initorder"))
        return tstModeInitOrder();
    if (!RTStrCompare(pszMode, "text"))
    {
        // UTF-8 text through the standard output's code-page conversion.
        RTStdOutPrintf("caf\xc3\xa9\nline two\n");
        // 0xff and 0xfe never occur in valid UTF-8. The line that follows shows whether output
        // carries on after them.
        RTStdOutPrintf("invalid \xff\xfe chunk\n");
        RTStdOutPrintf("after\n");
        return 0;
    }
    if (!RTStrCompare(pszMode, "stderr"))
    {
        // Has no line feed, so its place relative to "out1" shows how standard error is buffered.
        RTStreamPrintf(RTStdErrStream, "err1 ");
        RTStdOutPrintf("out1\n");
        RTStreamPrintf(RTStdErrStream, "err2\n");
        return 0;
    }
    if (!RTStrCompare(pszMode, "msg"))
    {
        RTMsgPrintError("a\n\nb\n");
        RTMsgPrintError("\n");
        RTMsgPrintInfo("one %s", "two");
        return 0;
    }
    if (!RTStrCompare(pszMode, "assert"))
    {
        RTAssertMsgFirst("fValid", 1234, "Runtime/common/misc/tst", "tstAssert");
        RTAssertMsgSecond("rc=%Rrc\n", ERR_INVALID_HANDLE);
        RTAssertBreakpoint();
        return 0;
    }
    if (!RTStrCompare(pszMode, "initagain"))
    {
        // Reaching this mode means cArgs is at least 2, so the vector shifted by one still holds
        // an argument. The first repeat passes the same arguments as the initial call, the second
        // a different count and vector.
        char **papszOther = papszArgs + 1;
        int const rcSame = RTR3InitForExe(cArgs, &papszArgs, RTR3INIT_F_SYSTEM32_ONLY);
        int const rcOther = RTR3InitForExe(cArgs - 1, &papszOther, RTR3INIT_F_SYSTEM32_ONLY);
        RTStdOutPrintf("same=%d other=%d\n", rcSame, rcOther);
        return 0;
    }
    RTMsgPrintError("unknown mode '%s'", pszMode);
    return 98;
}
