// Assertion reports: the last report is kept in static records and written
// straight to the standard error handle, with the thread's error values saved
// and restored around the output. Nothing is allocated and no lock is taken.
#include <pryx/assert.h>
#include <pryx/message.h>
#include <pryx/strformat.h>

#include "internal/assert.h"

// These records keep the caller's pointers, not copies of the text, so the strings must stay valid
// for as long as anyone may read the last report.
const char *volatile g_pszRTAssertExpr;
const char *volatile g_pszRTAssertFile;
uint32_t volatile g_u32RTAssertLine;
const char *volatile g_pszRTAssertFunction;
char g_szRTAssertMsg1[RTASSERT_MSG1_SIZE];
char g_szRTAssertMsg2[RTASSERT_MSG2_SIZE];
// Length of the text in g_szRTAssertMsg2, and so the offset at which the next append starts.
uint32_t volatile g_cchRTAssertMsg2;

namespace
{

constexpr char kszMsg1Format[] = "\n!!Assertion Failed!!\nExpression: %s\nLocation  : %s(%d) %s\n";
// Room of the second part below which an append still goes in.
constexpr uint32_t kcchMsg2AppendLimit = RTASSERT_MSG2_SIZE - 4;

// Catches null and small offsets from null: 0xfff counts as bad, 0x1000 does not. Other invalid
// addresses pass.
inline bool rtAssertIsBadPtr(const void *pv)
{
    return (uintptr_t)pv < 0x1000;
}

void rtAssertWriteFormattedV(size_t cbBuf, const char *pszFormat, va_list va)
{
    // Callers pass at most 4096 bytes; the buffer lives on the stack.
    char szBuf[RTASSERT_MSG2_SIZE];
    if (cbBuf > sizeof(szBuf))
        cbBuf = sizeof(szBuf);
    size_t const cch = RTStrPrintfTruncV(szBuf, cbBuf, pszFormat, va);
    rtNoCrtWriteStdErr(szBuf, cch);
}

void rtAssertWriteFormatted(size_t cbBuf, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    rtAssertWriteFormattedV(cbBuf, pszFormat, va);
    va_end(va);
}

// Stores the second part of the report and writes it out. Without fAppend the text starts at
// offset 0 and replaces what was there.
void rtAssertMsgSecondWorker(bool fAppend, const char *pszFormat, va_list va)
{
    RTASSERTERRSTATE SavedState;
    rtAssertSaveErrors(&SavedState);

    va_list vaCopy;
    // The arguments are formatted twice, and a va_list cannot be walked again once used, so the
    // stored text takes a copy.
    va_copy(vaCopy, va);
    uint32_t offStart = 0;
    if (fAppend)
        offStart = __atomic_load_n(&g_cchRTAssertMsg2, __ATOMIC_RELAXED);
    if (offStart < kcchMsg2AppendLimit)
    {
        // An append after 10 stored characters starts at index 10, over the old terminator, with
        // 10 bytes less room; adding 5 characters makes the length 15.
        size_t const cch = RTStrPrintfTruncV(&g_szRTAssertMsg2[offStart], sizeof(g_szRTAssertMsg2) - offStart,
                                             pszFormat, vaCopy);
        __atomic_exchange_n(&g_cchRTAssertMsg2, offStart + (uint32_t)cch, __ATOMIC_SEQ_CST);
    }
    va_end(vaCopy);

    // Writes just the new piece, as earlier pieces went out with their own calls. This happens
    // even when the record was too full to take it.
    rtAssertWriteFormattedV(RTASSERT_MSG2_SIZE, pszFormat, va);
    rtAssertRestoreErrors(&SavedState);
}

} // namespace

void RTAssertMsgFirst(const char *pszExpr, unsigned uLine, const char *pszFile, const char *pszFunction)
{
    RTASSERTERRSTATE SavedState;
    // Saved before anything else, since formatting and writing may change the thread's error
    // values that the code around the assertion still needs.
    rtAssertSaveErrors(&SavedState);

    g_pszRTAssertExpr = pszExpr;
    g_pszRTAssertFile = pszFile;
    g_u32RTAssertLine = uLine;
    g_pszRTAssertFunction = pszFunction;
    RTStrPrintfTrunc(g_szRTAssertMsg1, sizeof(g_szRTAssertMsg1), kszMsg1Format, pszExpr, pszFile, uLine,
                     pszFunction);

    rtAssertWriteFormatted(2048, kszMsg1Format, rtAssertIsBadPtr(pszExpr) ? "<none>" : pszExpr,
                           rtAssertIsBadPtr(pszFile) ? "<none>" : pszFile, uLine,
                           rtAssertIsBadPtr(pszFunction) ? "" : pszFunction);
    rtAssertRestoreErrors(&SavedState);
}

void RTAssertMsgSecondV(const char *pszFormat, va_list va)
{
    rtAssertMsgSecondWorker(false, pszFormat, va);
}

void RTAssertMsgSecond(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    rtAssertMsgSecondWorker(false, pszFormat, va);
    va_end(va);
}

void RTAssertMsgSecondAddV(const char *pszFormat, va_list va)
{
    rtAssertMsgSecondWorker(true, pszFormat, va);
}

void RTAssertMsgSecondAdd(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    rtAssertMsgSecondWorker(true, pszFormat, va);
    va_end(va);
}
