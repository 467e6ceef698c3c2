// How the installer talks to its user: a message box captioned
// with the product's title, or the console in silent mode and wherever a box
// could not be seen (a window station that is not visible, as under a
// deployment agent, or no display); and diagnostic "error: " lines on the
// standard error stream. Every message also goes into the installer's own
// log once one is bound.
#pragma once

#include <pryx/types.h>

// Binds the message functions to the silent flag *pfSilent (the run
// settings' own, which must outlive every message): set, they write to the
// console; clear, or never bound, they show boxes. The flag is read at each
// message, so that "--silent --help" prints the help while "--help --silent"
// shows a box.
void BindMessageMode(const bool *pfSilent);

// Binds the message functions to the run's log (null: none), which must
// stay valid until it is unbound; every message then also goes there.
struct RunLog;
void BindMessageLog(RunLog *pLog);

// Whether a window of the run could be seen: false on a window station that
// is not visible (a service's, a deployment agent's), where a box or the
// Windows Installer's wizard would wait for ever.
bool WindowsCanBeSeen();

// An error box (or, when silent or no box can be seen, an error message on
// standard error).
// A format that yields no text shows nothing. Always returns EXIT_FAILURE.
int ShowError(const char *pszFormat, ...);
// An information box (or, when silent, a line on standard output; when no
// box can be seen, a line on standard error).
void ShowInfo(const char *pszFormat, ...);
// As ShowError; returns EXIT_SYNTAX.
int ShowSyntaxError(const char *pszFormat, ...);

// The text of the last error shown (a box or standard error) or remembered,
// empty while there was none: for the log of a run whose log opens only
// after the message (a refused command line).
const char *LastErrorText();
// Keeps a text as the last error where the message itself went out another
// way (the option parser's own report on standard error).
void RememberError(const char *pszFormat, ...);

// "error: <text>\n" on the standard error stream, never a box. PrintError
// returns what the stream print returned, PrintErrorFailure EXIT_FAILURE and
// PrintErrorStatus the status it was given.
int PrintError(const char *pszFormat, ...);
int PrintErrorFailure(const char *pszFormat, ...);
int PrintErrorStatus(int rc, const char *pszFormat, ...);
