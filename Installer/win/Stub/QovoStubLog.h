// The installer's own log (--log-file): one UTF-8 line per event, stamped
// with the local time, appended to the file the command line names.
#pragma once

#include "QovoStubWrittenFile.h"

#include <pryx/file.h>
#include <pryx/types.h>

#include <stdarg.h>

struct SecretList;

struct RunLog
{
    WrittenFile file;             // closed (hFile NIL_RTFILE) while no log is open
    SecretList const *pSecrets;   // values masked in every line; null: none (not owned)
};

// Makes *pLog a closed log without secrets.
void InitRunLog(RunLog *pLog);

// Opens pszFile (UTF-8, absolute) for appending into *pLog, created when new,
// else proved and held as OpenWrittenFile says: the run writes it through
// its own handle only. Returns 0, or 1 after the message (*pLog then stays
// closed).
int OpenRunLog(RunLog *pLog, const char *pszFile);

// The build's default log (g_szDefaultLogFile), with %VAR% expanded and
// made absolute, into pszFile (cbFile bytes): for a run whose command line
// names none. Returns 0 (pszFile empty when the build has none), or 1 after
// the message.
int ExpandDefaultLogFile(char *pszFile, size_t cbFile);

// One line with the formatted text, the log's secrets masked in it. Does
// nothing when pLog is null or closed; a write that fails is not reported
// (the log never fails a run).
void WriteRunLog(RunLog *pLog, const char *pszFormat, ...);
void WriteRunLogV(RunLog *pLog, const char *pszFormat, va_list va);

// Closes the log; a closed (or zeroed) one stays closed.
void CloseRunLog(RunLog *pLog);
