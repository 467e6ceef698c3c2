// Program messages: every line gets the executable's file name and a kind
// word in front, so multi-line messages stay readable in logs and callers
// never need a trailing line feed.
#include <pryx/err.h>
#include <pryx/message.h>
#include <pryx/strformat.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include "internal/initterm.h"

namespace
{

bool rtMsgHasLineFeed(const char *psz)
{
    for (; *psz; psz++)
        if (*psz == '\n')
            return true;
    return false;
}

void rtMsgWorker(PRTSTREAM pStream, const char *pszKind, const char *pszFormat, va_list va)
{
    if (!pszFormat || !*pszFormat || (pszFormat[0] == '\n' && pszFormat[1] == '\0'))
    {
        RTStreamPrintf(pStream, "\n");
        return;
    }

    // Read at every call (it is an offset into the recorded path), so that a
    // program path given to a later RTR3Init shows up at once.
    const char *pszName = rtProcGetProgramName();
    va_list vaCopy;
    va_copy(vaCopy, va);
    char *pszMsg = nullptr;
    ptrdiff_t const cchMsg = RTStrPrintfAllocV(&pszMsg, pszFormat, vaCopy, "Runtime/common/misc/message");
    va_end(vaCopy);
    if (cchMsg < 0 || !pszMsg)
    {
        RTStreamPrintf(pStream, "%s: %s", pszName, pszKind);
        RTStreamPrintfV(pStream, pszFormat, va);
        if (!rtMsgHasLineFeed(pszFormat))
            RTStreamPrintf(pStream, "\n");
        return;
    }

    size_t off = 0;
    size_t const cch = (size_t)cchMsg;
    while (off < cch)
    {
        size_t cchLine = 0;
        while (off + cchLine < cch && pszMsg[off + cchLine] != '\n')
            cchLine++;
        if (cchLine > 0)
            RTStreamPrintf(pStream, "%s: %s%.*s\n", pszName, pszKind, (int)cchLine, &pszMsg[off]);
        else
            RTStreamPrintf(pStream, "\n");
        off += cchLine + 1;
    }
    RTStrRelease(pszMsg);
}

} // namespace

int RTMsgPrintErrorV(const char *pszFormat, va_list va)
{
    rtMsgWorker(RTStdErrStream, "error: ", pszFormat, va);
    return 0;
}

int RTMsgPrintError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    rtMsgWorker(RTStdErrStream, "error: ", pszFormat, va);
    va_end(va);
    return 0;
}

int RTMsgPrintInfoV(const char *pszFormat, va_list va)
{
    rtMsgWorker(RTStdOutStream, "info: ", pszFormat, va);
    return 0;
}

int RTMsgPrintInfo(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    rtMsgWorker(RTStdOutStream, "info: ", pszFormat, va);
    va_end(va);
    return 0;
}

int RTMsgPrintInitFailure(int rcRTR3Init)
{
    size_t const offName = g_rtProcExecPath.offName;
    if (offName > 0 && offName < RTPROC_EXEC_PATH_SIZE && g_rtProcExecPath.szPath[0] != '\0'
        && g_rtProcExecPath.szPath[offName] != '\0')
        RTStreamPrintf(RTStdErrStream, "%s: fatal error: RTR3Init: %Rrc\n", &g_rtProcExecPath.szPath[offName],
                       rcRTR3Init);
    else
        RTStreamPrintf(RTStdErrStream, "fatal error: RTR3Init: %Rrc\n", rcRTR3Init);
    return RTEXITCODE_INIT;
}
