/*
 * Runs RTStrFmtV into string buffers under three policies for text that does not fit. Each front
 * end puts a state on its stack and passes it with an output callback, which appends one piece and
 * terminates the string again. The Trunc pair cuts the text, the Chk pair cuts it but keeps
 * counting the length needed, and the Alloc pair moves from a stack buffer to a growing heap
 * block. The variadic functions only wrap their va_list forms.
 */
#include <pryx/strformat.h>
#include <pryx/mem.h>

namespace {

struct RTSTRPRINTFTRUNC
{
    char *pch;
    size_t cchLeft; // characters left, the terminator's byte not included
};

size_t rtStrPrintfTruncOutput(void *pvArg, const char *pachChars, size_t cchChars)
{
    RTSTRPRINTFTRUNC *pState = (RTSTRPRINTFTRUNC *)pvArg;
    // cchLeft leaves out the terminator's byte, so writing the NUL at pch stays in bounds even
    // when cchLeft is 0.
    size_t const cchCopy = cchChars < pState->cchLeft ? cchChars : pState->cchLeft;
    if (cchCopy)
    {
        __builtin_memcpy(pState->pch, pachChars, cchCopy);
        pState->pch += cchCopy;
        pState->cchLeft -= cchCopy;
    }
    *pState->pch = '\0';
    // Reports what was stored, not what was offered, unlike the Chk callback.
    return cchCopy;
}

struct RTSTRPRINTFCHK
{
    char *pch;
    size_t cbLeft; // bytes left, the terminator's byte included
    bool fOverflow;
};

size_t rtStrPrintfChkOutput(void *pvArg, const char *pachChars, size_t cchChars)
{
    RTSTRPRINTFCHK *pState = (RTSTRPRINTFCHK *)pvArg;
    // Strictly less, because cbLeft counts the terminator: with 4 bytes left "abc" fits, while
    // "abcd" is cut to 3 characters.
    if (cchChars < pState->cbLeft)
    {
        if (cchChars)
        {
            __builtin_memcpy(pState->pch, pachChars, cchChars);
            pState->pch += cchChars;
            pState->cbLeft -= cchChars;
        }
        *pState->pch = '\0';
        return cchChars;
    }
    // A zero-sized buffer stays untouched: cbLeft remains 0 and every call
    // ends up here.
    if (pState->cbLeft > 1)
    {
        size_t const cchCopy = pState->cbLeft - 1;
        __builtin_memcpy(pState->pch, pachChars, cchCopy);
        pState->pch += cchCopy;
    }
    if (pState->cbLeft >= 1)
    {
        *pState->pch = '\0';
        // Pinned to 1 so that a shorter piece arriving later is not appended behind the cut; only
        // empty pieces still fit.
        pState->cbLeft = 1;
    }
    pState->fOverflow = true;
    // The full length is returned even though the piece was cut, so the total becomes the length
    // the whole text needs.
    return cchChars;
}

// Size of the stack buffer the allocating front end starts in.
constexpr size_t RTSTRPRINTF_STACK_BUF = 2048;
// A buffer doubles until it reaches this size and then grows by this much at a time, unless one
// piece needs more.
constexpr size_t RTSTRPRINTF_MAX_STEP = 0x100000;
constexpr size_t RTSTRPRINTF_MAX_GROWTH = 0x40000000;

struct RTSTRPRINTFALLOC
{
    char *pch;       // write position; null after a failed growth
    size_t cchLeft;  // characters left, the terminator's byte not included
    char *pszBuf;
    size_t cbBuf;
    bool fHeap;
    const char *pszTag;
};

// Enlarges the buffer for a piece of cchNeeded characters. From 2048 bytes, a piece of 100 doubles
// it to 4096; a piece of 5000 exceeds the step, which becomes 8192, making 10240. On failure the
// state is unchanged, so pszBuf can still be released.
bool rtStrPrintfAllocGrow(RTSTRPRINTFALLOC *pState, size_t cchNeeded)
{
    size_t cbStep = pState->cbBuf < RTSTRPRINTF_MAX_STEP ? pState->cbBuf : RTSTRPRINTF_MAX_STEP;
    if (cbStep <= cchNeeded)
    {
        // Checked before rounding up, so adding 4095 cannot wrap.
        if (cchNeeded > RTSTRPRINTF_MAX_GROWTH)
            return false;
        cbStep = (cchNeeded + 4095) & ~(size_t)4095;
    }
    if (cbStep > RTSTRPRINTF_MAX_GROWTH || pState->cbBuf + cbStep < pState->cbBuf)
        return false;
    size_t const cbNew = pState->cbBuf + cbStep;
    // Kept as an offset, since pch points into the old block and must be rebuilt after the move.
    size_t const cchUsed = (size_t)(pState->pch - pState->pszBuf);
    char *pszNew;
    if (pState->fHeap)
        pszNew = (char *)RTMemReallocTag(pState->pszBuf, cbNew, pState->pszTag);
    else
    {
        // The first buffer is on the stack and cannot be reallocated, so its text and terminator
        // are copied to a new block.
        pszNew = (char *)RTMemAllocTag(cbNew, pState->pszTag);
        if (pszNew)
            __builtin_memcpy(pszNew, pState->pszBuf, cchUsed + 1);
    }
    if (!pszNew)
        return false;
    pState->pszBuf = pszNew;
    pState->fHeap = true;
    pState->cbBuf = cbNew;
    pState->pch = pszNew + cchUsed;
    // The terminator's byte was already set aside, so the whole step becomes room for characters.
    pState->cchLeft += cbStep;
    return true;
}

size_t rtStrPrintfAllocOutput(void *pvArg, const char *pachChars, size_t cchChars)
{
    RTSTRPRINTFALLOC *pState = (RTSTRPRINTFALLOC *)pvArg;
    // A failed growth is final: later pieces are dropped, so no text with a gap can result.
    if (!pState->pch)
        return 0;
    if (cchChars > pState->cchLeft && !rtStrPrintfAllocGrow(pState, cchChars))
    {
        pState->pch = nullptr;
        return 0;
    }
    if (cchChars)
    {
        __builtin_memcpy(pState->pch, pachChars, cchChars);
        pState->pch += cchChars;
        pState->cchLeft -= cchChars;
    }
    *pState->pch = '\0';
    return cchChars;
}

} // namespace

// Returns the characters stored, without the terminator. An empty buffer is not written to and
// nothing is formatted.
size_t RTStrPrintfTruncV(char *pszBuffer, size_t cbBuffer, const char *pszFormat, va_list args)
{
    if (!cbBuffer)
        return 0;
    RTSTRPRINTFTRUNC State = {pszBuffer, cbBuffer - 1};
    return RTStrFmtV(rtStrPrintfTruncOutput, &State, nullptr, nullptr, pszFormat, args);
}

size_t RTStrPrintfTrunc(char *pszBuffer, size_t cbBuffer, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    size_t const cch = RTStrPrintfTruncV(pszBuffer, cbBuffer, pszFormat, args);
    va_end(args);
    return cch;
}

ptrdiff_t RTStrPrintfChkV(char *pszBuffer, size_t cbBuffer, const char *pszFormat, va_list args)
{
    RTSTRPRINTFCHK State = {pszBuffer, cbBuffer, false};
    size_t const cch = RTStrFmtV(rtStrPrintfChkOutput, &State, nullptr, nullptr, pszFormat, args);
    if (!State.fOverflow)
        return (ptrdiff_t)cch;
    // Negative means cut, and the magnitude is the buffer size needed: "hello" into 4 bytes gives
    // -6. The extra 1 also keeps the result negative when cch is 0.
    return -(ptrdiff_t)(cch + 1);
}

ptrdiff_t RTStrPrintfChk(char *pszBuffer, size_t cbBuffer, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    ptrdiff_t const cch = RTStrPrintfChkV(pszBuffer, cbBuffer, pszFormat, args);
    va_end(args);
    return cch;
}

// On success the caller owns *ppszBuffer and gets the length; on failure it gets -1 and a null
// pointer.
ptrdiff_t RTStrPrintfAllocV(char **ppszBuffer, const char *pszFormat, va_list args, const char *pszTag)
{
    *ppszBuffer = nullptr;
    char szStack[RTSTRPRINTF_STACK_BUF];
    // Needed if no callback ever runs, because the copy below takes the terminator too.
    szStack[0] = '\0';
    RTSTRPRINTFALLOC State = {szStack, sizeof(szStack) - 1, szStack, sizeof(szStack), false, pszTag};
    RTStrFmtV(rtStrPrintfAllocOutput, &State, nullptr, nullptr, pszFormat, args);
    if (!State.pch)
    {
        // pch is null by now, but pszBuf still holds the last good block, and fHeap tells whether
        // it is ours to free.
        if (State.fHeap)
            RTMemFree(State.pszBuf);
        return -1;
    }
    size_t const cch = (size_t)(State.pch - State.pszBuf);
    if (State.fHeap)
    {
        // Trims the slack from growing; if that fails, the larger block is returned, as its text
        // is complete.
        char *pszShrunk = (char *)RTMemReallocTag(State.pszBuf, cch + 1, pszTag);
        *ppszBuffer = pszShrunk ? pszShrunk : State.pszBuf;
    }
    else
    {
        // Text that stayed on the stack costs a single allocation of the exact size.
        char *psz = (char *)RTMemAllocTag(cch + 1, pszTag);
        if (!psz)
            return -1;
        __builtin_memcpy(psz, szStack, cch + 1);
        *ppszBuffer = psz;
    }
    return (ptrdiff_t)cch;
}

ptrdiff_t RTStrPrintfAlloc(char **ppszBuffer, const char *pszTag, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    ptrdiff_t const cch = RTStrPrintfAllocV(ppszBuffer, pszFormat, args, pszTag);
    va_end(args);
    return cch;
}
