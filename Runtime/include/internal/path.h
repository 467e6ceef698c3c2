// Character classes and root rules shared by the path units.
#pragma once

#include <pryx/path.h>

inline bool rtPathIsDosSep(char ch) { return ch == '\\' || ch == '/'; }
inline bool rtPathIsSep(char ch, uint32_t uStyle)
{
    return uStyle == RTPATHSTYLE_UNIX ? ch == '/' : rtPathIsDosSep(ch);
}
inline bool rtPathIsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
// A drive prefix: an ASCII letter followed by ':'.
inline bool rtPathHasVolume(const char *psz) { return rtPathIsAsciiLetter(psz[0]) && psz[1] == ':'; }
inline char rtPathUpperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? (char)(ch - 'a' + 'A') : ch; }
// The host style is the DOS style.
inline uint32_t rtPathResolveStyle(uint32_t fFlags)
{
    uint32_t const uStyle = fFlags & RTPATHSTYLE_MASK;
    return uStyle == RTPATHSTYLE_HOST ? RTPATHSTYLE_DOS : uStyle;
}

// Number of leading characters of a DOS path that belong to its root and are
// never removed when separators are collapsed (drive prefix with its
// separator, one separator, or \\server\share\).
size_t rtPathRootSpecLen(const char *pszPath);
