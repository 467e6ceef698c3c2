// The installer's own log (--log-file): one UTF-8 line per event, stamped
// with the local time, appended to the file the command line names.
#pragma once

#include <pryx/file.h>
#include <pryx/types.h>

#include <stdarg.h>

struct SecretList;

struct RunLog
{
    RTFILE hFile;                 // NIL_RTFILE while no log is open
    SecretList const *pSecrets;   // values masked in every line; null: none (not owned)
};

// 0 when pszFile (UTF-8, absolute) can be a log file: its directory exists
// and it does not name a directory. Else 1 after saying which is wrong, the
// file named pszWhat in the messages ("MSI log file", "log file").
int CheckLogFilePath(const char *pszFile, const char *pszWhat);

// Checks pszFile (CheckLogFilePath) and opens it for appending, created when
// new, into *pLog. Returns 0, or 1 after the message (*pLog then stays
// closed).
int OpenRunLog(RunLog *pLog, const char *pszFile);

// One line with the formatted text, the log's secrets masked in it. Does
// nothing when pLog is null or closed; a write that fails is not reported
// (the log never fails a run).
void WriteRunLog(RunLog *pLog, const char *pszFormat, ...);
void WriteRunLogV(RunLog *pLog, const char *pszFormat, va_list va);

// Closes the log; a closed one stays closed.
void CloseRunLog(RunLog *pLog);
