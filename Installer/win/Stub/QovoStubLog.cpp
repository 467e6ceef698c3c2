#include "QovoStubLog.h"
#include "QovoStub.h"
#include "QovoStubLogLine.h"
#include "QovoStubMessages.h"
#include "QovoStubSecrets.h"

#include <pryx/err.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

#include <pryx/win.h>

void InitRunLog(RunLog *pLog)
{
    InitWrittenFile(&pLog->file);
    pLog->pSecrets = nullptr;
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
