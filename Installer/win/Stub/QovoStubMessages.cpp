#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/message.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include <pryx/win.h>

namespace {

// The settings' silent flag, once bound.
const bool *g_pfSilent = nullptr;

bool IsSilent()
{
    return g_pfSilent && *g_pfSilent;
}

void ShowBox(const char *pszText, UINT fType)
{
    PRTUTF16 pwszText = nullptr;
    int rc = RTStrToUtf16(pszText, &pwszText, QOVO_TAG);
    if (RT_SUCCESS(rc))
    {
        MessageBoxW(GetDesktopWindow(), rtWinW(pwszText), g_wszProductTitle, fType);
        RTStrRelease(pwszText);
    }
    else
        MessageBoxA(GetDesktopWindow(), pszText, g_szProductTitle, fType);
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
    if (IsSilent())
        RTMsgPrintError("%s", pszText ? pszText : "");
    else
        ShowBox(pszText ? pszText : "", MB_ICONERROR);
    RTStrRelease(pszText);
    return RTEXITCODE_FAILURE;
}

int PrintErrorV(const char *pszFormat, va_list va)
{
    return (int)RTStreamPrintf(RTStdErrStream, "error: %N\n", pszFormat, &va);
}

} // namespace

void BindMessageMode(const bool *pfSilent)
{
    g_pfSilent = pfSilent;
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
    if (IsSilent())
        RTStdOutPrintf("%s\n", pszText);
    else
        ShowBox(pszText, MB_ICONINFORMATION);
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
