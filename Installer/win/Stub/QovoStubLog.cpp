#include "QovoStubLog.h"
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubLogLine.h"
#include "QovoStubMessages.h"
#include "QovoStubSecrets.h"

#include <pryx/err.h>
#include <pryx/strformat.h>
#include <pryx/string.h>
#include <pryx/utf16.h>
#include <pryx/path.h>

#include <pryx/win.h>

void InitRunLog(RunLog *pLog)
{
    InitWrittenFile(&pLog->file);
    pLog->pSecrets = nullptr;
}

int ExpandDefaultLogFile(char *pszFile, size_t cbFile)
{
    pszFile[0] = '\0';
    if (!g_szDefaultLogFile[0])
        return RTEXITCODE_SUCCESS;
    PRTUTF16 pwszGiven = nullptr;
    int rc = RTStrToUtf16(g_szDefaultLogFile, &pwszGiven, QOVO_TAG);
    if (RT_FAILURE(rc))
        return ShowError("RTStrToUtf16 failed on '%s': %Rrc", g_szDefaultLogFile, rc);
    static wchar_t s_wszExpanded[RTPATH_MAX];
    DWORD const cwc = ExpandEnvironmentStringsW(rtWinW(pwszGiven), s_wszExpanded, RT_ELEMENTS(s_wszExpanded));
    RTStrRelease(pwszGiven);
    if (!cwc || cwc > RT_ELEMENTS(s_wszExpanded))
        return ShowError("The default log file '%s' cannot be expanded (error %u)", g_szDefaultLogFile,
                         cwc ? (unsigned)ERROR_INSUFFICIENT_BUFFER : (unsigned)GetLastError());
    char *pszExpanded = nullptr;
    rc = RTUtf16ToUtf8(reinterpret_cast<PCRTUTF16>(s_wszExpanded), &pszExpanded, QOVO_TAG);
    if (RT_SUCCESS(rc))
    {
        size_t cb = cbFile;
        rc = RTPathAbsEx(nullptr, pszExpanded, 0, pszFile, &cb);
    }
    if (RT_FAILURE(rc))
    {
        ShowError("The default log file '%s' (%s) cannot be used: %Rrc", g_szDefaultLogFile,
                  pszExpanded ? pszExpanded : "", rc);
        RTStrRelease(pszExpanded);
        pszFile[0] = '\0';
        return RTEXITCODE_FAILURE;
    }
    RTStrRelease(pszExpanded);
    return RTEXITCODE_SUCCESS;
}

int OpenRunLog(RunLog *pLog, const char *pszFile)
{
    return OpenWrittenFile(&pLog->file, pszFile, WrittenFileUse::OwnLog, "log file");
}

void WriteRunLogV(RunLog *pLog, const char *pszFormat, va_list va)
{
    if (!pLog || pLog->file.hFile == NIL_RTFILE)
        return;
    SYSTEMTIME St;
    GetLocalTime(&St);
    LogTime const Time = { St.wYear, St.wMonth, St.wDay, St.wHour, St.wMinute, St.wSecond, St.wMilliseconds };
    char *pszText = nullptr;
    if (RTStrPrintfAllocV(&pszText, pszFormat, va, QOVO_TAG) < 0)
        return;
    char *pszMasked = nullptr;
    if (pLog->pSecrets && MaskSecrets(pLog->pSecrets, pszText, &pszMasked) >= 0)
    {
        RTStrRelease(pszText);
        pszText = pszMasked;
    }
    else if (pLog->pSecrets)
        return RTStrRelease(pszText);   // no line rather than one that shows a secret
    char *pszLine = nullptr;
    ptrdiff_t const cch = FormatLogLine(&pszLine, &Time, pszText);
    RTStrRelease(pszText);
    if (cch > 0)
        RTFileWrite(pLog->file.hFile, pszLine, (size_t)cch, nullptr);
    RTStrRelease(pszLine);
}

void WriteRunLog(RunLog *pLog, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    WriteRunLogV(pLog, pszFormat, va);
    va_end(va);
}

void CloseRunLog(RunLog *pLog)
{
    CloseWrittenFile(&pLog->file);
}
