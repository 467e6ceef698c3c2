// The lines of the installer's own log (--log-file): the local time to the
// millisecond, then the event's text on the same line.
#pragma once

#include <pryx/types.h>

struct LogTime
{
    uint16_t year, month, day;
    uint16_t hour, minute, second, millisecond;
};

// "YYYY-MM-DD HH:MM:SS.mmm <text>\n" in a new string (release with
// RTStrRelease) in *ppszLine, so that every event is one line that says
// only what happened: CR and LF of the text become blanks, tabs stay,
// trailing blanks and tabs go; every other character that a reader could
// take as a line break or that changes how the line reads (C0 and C1
// controls, DEL, U+2028, U+2029, the bidirectional marks and controls,
// U+FEFF) is written as \uXXXX, and each byte that is not valid UTF-8 as
// \xNN (lower-case hex). Returns the length in bytes; on failure (out of
// memory) a negative count, *ppszLine null.
ptrdiff_t FormatLogLine(char **ppszLine, LogTime const *pTime, const char *pszText);
