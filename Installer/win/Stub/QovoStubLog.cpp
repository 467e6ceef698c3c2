#include "QovoStubLog.h"
#include "QovoStub.h"
#include "QovoStubLogLine.h"
#include "QovoStubMessages.h"
#include "QovoStubSecrets.h"

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

#include <pryx/win.h>

int CheckLogFilePath(const char *pszFile, const char *pszWhat)
{
    if (RTDirExists(pszFile))
        return ShowError("The %s '%s' is a directory.", pszWhat, pszFile);
    char szDir[RTPATH_MAX];
    int rc = RTStrCopySized(szDir, sizeof(szDir), pszFile);
    if (RT_FAILURE(rc))
        return ShowError("%s path is too long (%Rrc)", pszWhat, rc);
    char *pszName = RTPathFilename(szDir);
    if (!pszName)
        return ShowError("The %s '%s' names no file.", pszWhat, pszFile);
    *pszName = '\0';
    if (!RTDirExists(szDir))
        return ShowError("The directory of the %s '%s' does not exist.", pszWhat, pszFile);
    return RTEXITCODE_SUCCESS;
}

int OpenRunLog(RunLog *pLog, const char *pszFile)
{
    pLog->hFile = NIL_RTFILE;
    if (CheckLogFilePath(pszFile, "log file") != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    RTFILE hFile = NIL_RTFILE;
    int rc = RTFileOpen(&hFile, pszFile, RTFOPEN_WRITE | RTFOPEN_APPEND | RTFOPEN_OPEN_CREATE | RTFOPEN_DENY_NONE);
    if (RT_FAILURE(rc))
        return ShowError("Failed to open the log file '%s': %Rrc", pszFile, rc);
    pLog->hFile = hFile;
    return RTEXITCODE_SUCCESS;
}

void WriteRunLogV(RunLog *pLog, const char *pszFormat, va_list va)
{
    if (!pLog || pLog->hFile == NIL_RTFILE)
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
        RTFileWrite(pLog->hFile, pszLine, (size_t)cch, nullptr);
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
    if (pLog->hFile == NIL_RTFILE)
        return;
    RTFileClose(pLog->hFile);
    pLog->hFile = NIL_RTFILE;
}
