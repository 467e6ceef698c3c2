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
// RTStrRelease) in *ppszLine. Line breaks and other control characters of
// the text (but tabs) become blanks and trailing blanks go, so that every
// event is one line. Returns the length in bytes; on failure (out of memory)
// a negative count, *ppszLine null.
ptrdiff_t FormatLogLine(char **ppszLine, LogTime const *pTime, const char *pszText);
