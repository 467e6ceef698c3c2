// Assertion reports for states that a correct program never reaches. A
// report is written straight to the standard error handle, in any state of
// the process: it allocates nothing, takes no lock and leaves the thread's
// last-error values as it found them. The caller then stops at a breakpoint.
//
//   RTAssertMsgFirst("RT_SUCCESS_NP(rc)", __LINE__, __FILE__, __func__);
//   RTAssertMsgSecond("RTSemEventSignal -> %Rrc\n", rc);
//   RTAssertBreakpoint();
#pragma once

#include <pryx/types.h>

// The last report, for a debugger or a dump to find. Two threads asserting at
// once may overwrite each other's records.
extern const char *volatile g_pszRTAssertExpr;
extern const char *volatile g_pszRTAssertFile;
extern uint32_t volatile g_u32RTAssertLine;
extern const char *volatile g_pszRTAssertFunction;
inline constexpr size_t RTASSERT_MSG1_SIZE = 1024;
inline constexpr size_t RTASSERT_MSG2_SIZE = 4096;
// The formatted first part.
extern char g_szRTAssertMsg1[RTASSERT_MSG1_SIZE];
// The formatted second part and its length in bytes.
extern char g_szRTAssertMsg2[RTASSERT_MSG2_SIZE];
extern uint32_t volatile g_cchRTAssertMsg2;

// The first part: records the location and writes
// "\n!!Assertion Failed!!\nExpression: <expr>\nLocation  : <file>(<line>) <function>\n".
// Pointers within 4 KiB of address 0 print as "<none>" (an empty function).
void RTAssertMsgFirst(const char *pszExpr, unsigned uLine, const char *pszFile, const char *pszFunction);
// The second part: formats into the record from its start and writes the text.
void RTAssertMsgSecond(const char *pszFormat, ...);
void RTAssertMsgSecondV(const char *pszFormat, va_list va);
// As RTAssertMsgSecond, appending to the recorded text (which stays unchanged
// when it already fills 4092 bytes or more); writes only the new text.
void RTAssertMsgSecondAdd(const char *pszFormat, ...);
void RTAssertMsgSecondAddV(const char *pszFormat, va_list va);

// Stops the thread at a breakpoint instruction; execution goes on after it
// only under a debugger.
inline void RTAssertBreakpoint(void)
{
#if defined(__i386__) || defined(__x86_64__)
    __asm__ __volatile__("int3");
#else
    __builtin_trap();
#endif
}

// Reports a failed expression with a formatted second part and stops at a
// breakpoint.
#define RTAssertReleaseMsg(expr, ...)                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        if (__builtin_expect(!(expr), 0))                                                                              \
        {                                                                                                              \
            RTAssertMsgFirst(#expr, __LINE__, __FILE__, __func__);                                                    \
            RTAssertMsgSecond(__VA_ARGS__);                                                                            \
            RTAssertBreakpoint();                                                                                      \
        }                                                                                                              \
    } while (0)
