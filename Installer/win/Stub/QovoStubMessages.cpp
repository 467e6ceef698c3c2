#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubLog.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/message.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include <pryx/win.h>

namespace {

// The settings' silent flag and the run's log, once bound; the last error's
// text (cut to the buffer).
const bool *g_pfSilent = nullptr;
RunLog *g_pLog = nullptr;
char g_szLastError[512];

bool IsSilent()
{
    return g_pfSilent && *g_pfSilent;
}

// Can anybody see a box? Not on a window station that is not visible (a
// service's, a deployment agent's), where a box would wait for ever.
bool OnVisibleWindowStation()
{
    USEROBJECTFLAGS Flags = {};
    DWORD cbNeeded = 0;
    HWINSTA hStation = GetProcessWindowStation();
    if (!hStation || !GetUserObjectInformationW(hStation, UOI_FLAGS, &Flags, sizeof(Flags), &cbNeeded))
        return true;   // no answer: the box is tried
    return (Flags.dwFlags & WSF_VISIBLE) != 0;
}

// The box, or false when none could be shown: on a window station nobody
// sees, or when the box fails at once (no display).
bool ShowBox(const char *pszText, UINT fType)
{
    if (!OnVisibleWindowStation())
        return false;
    int iAnswer;
    PRTUTF16 pwszText = nullptr;
    int rc = RTStrToUtf16(pszText, &pwszText, QOVO_TAG);
    if (RT_SUCCESS(rc))
    {
        iAnswer = MessageBoxW(GetDesktopWindow(), rtWinW(pwszText), g_wszProductTitle, fType);
        RTStrRelease(pwszText);
    }
    else
        iAnswer = MessageBoxA(GetDesktopWindow(), pszText, g_szProductTitle, fType);
    return iAnswer > 0;
}

int ShowErrorV(const char *pszFormat, va_list va)
{
    char *pszText = nullptr;
    ptrdiff_t cch = RTStrPrintfAllocV(&pszText, pszFormat, va, QOVO_TAG);
    if (cch == 0)
    {
        RTStrRelease(pszText);
        return RTEXITCODE_FAILURE;
    }
    const char *pszShown = pszText ? pszText : "";
    RTStrCopySized(g_szLastError, sizeof(g_szLastError), pszShown);
    WriteRunLog(g_pLog, "error: %s", pszShown);
    if (IsSilent() || !ShowBox(pszShown, MB_ICONERROR))
        RTMsgPrintError("%s", pszShown);
    RTStrRelease(pszText);
    return RTEXITCODE_FAILURE;
}

int PrintErrorV(const char *pszFormat, va_list va)
{
    if (g_pLog)
    {
        va_list vaLog;
        va_copy(vaLog, va);
        WriteRunLog(g_pLog, "error: %N", pszFormat, &vaLog);
        va_end(vaLog);
    }
    return (int)RTStreamPrintf(RTStdErrStream, "error: %N\n", pszFormat, &va);
}

} // namespace

bool WindowsCanBeSeen()
{
    return OnVisibleWindowStation();
}

const char *LastErrorText()
{
    return g_szLastError;
}

void RememberError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    RTStrPrintfTruncV(g_szLastError, sizeof(g_szLastError), pszFormat, va);
    va_end(va);
}

void BindMessageMode(const bool *pfSilent)
{
    g_pfSilent = pfSilent;
}

void BindMessageLog(RunLog *pLog)
{
    g_pLog = pLog;
}

int ShowError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    ShowErrorV(pszFormat, va);
    va_end(va);
    return RTEXITCODE_FAILURE;
}

int ShowSyntaxError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    ShowError("%N", pszFormat, &va);
    va_end(va);
    return RTEXITCODE_SYNTAX;
}

void ShowInfo(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    char *pszText = nullptr;
    ptrdiff_t cch = RTStrPrintfAllocV(&pszText, pszFormat, va, QOVO_TAG);
    va_end(va);
    if (cch < 0)
        return;
    WriteRunLog(g_pLog, "info: %s", pszText);
    if (IsSilent())
        RTStdOutPrintf("%s\n", pszText);
    else if (!ShowBox(pszText, MB_ICONINFORMATION))
        RTStreamPrintf(RTStdErrStream, "%s\n", pszText);
    RTStrRelease(pszText);
}

int PrintError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    int cch = PrintErrorV(pszFormat, va);
    va_end(va);
    return cch;
}

int PrintErrorFailure(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    PrintErrorV(pszFormat, va);
    va_end(va);
    return RTEXITCODE_FAILURE;
}

int PrintErrorStatus(int rc, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    PrintErrorV(pszFormat, va);
    va_end(va);
    return rc;
}
