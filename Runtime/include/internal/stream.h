// The stream record and the back end that the portable stream code uses for
// handles, files and locks.
#pragma once

#include <pryx/critsect.h>
#include <pryx/file.h>
#include <pryx/stream.h>

enum RTSTREAMBUFDIR : uint32_t
{
    RTSTREAMBUFDIR_NONE = 0,
    RTSTREAMBUFDIR_WRITE = 2
};

enum RTSTREAMBUFSTYLE : uint32_t
{
    RTSTREAMBUFSTYLE_UNBUFFERED = 0,
    RTSTREAMBUFSTYLE_LINE = 1,
    RTSTREAMBUFSTYLE_FULL = 2
};

struct RTSTREAMOBJ
{
    uint32_t u32Magic;            // RTSTREAM_MAGIC while alive
    int32_t i32Error;             // first write failure; the stream refuses output while negative
    int32_t iStream;              // 0, 1, 2 for the standard streams, -1 for an opened one
    RTFILE hFile;                 // NIL_RTFILE until a standard stream needs its handle
    char *pchBuf;                 // output buffer, null until the first write
    uint32_t cbBufAlloc;
    uint32_t offBufFirst;         // first buffered byte not yet written out
    uint32_t offBufEnd;           // end of the buffered bytes
    RTSTREAMBUFDIR enmBufDir;
    RTSTREAMBUFSTYLE enmBufStyle;
    bool fCurrentCodeSet;         // convert to the ANSI code page
    bool fBinary;                 // no line-feed translation
    RTCRITSECT *pCritSect;        // created on first use, published atomically
    RTSTREAMOBJ *pNext;           // list of opened streams
    RTSTREAMOBJ *pPrev;
};

// Buffer sizes of a fully buffered stream and of the others, and the smallest
// size tried when memory is short.
inline constexpr uint32_t RTSTREAM_BUF_SIZE_FULL = 64 * 1024;
inline constexpr uint32_t RTSTREAM_BUF_SIZE_OTHER = 16 * 1024;
inline constexpr uint32_t RTSTREAM_BUF_SIZE_MIN = 256;

// What an RTStreamOpen mode string asks for.
struct RTSTRMMODE
{
    uint64_t fOpen;     // RTFOPEN_* word for the back end's open
    bool fBinary;       // 'b': no line-feed translation
};
// Parses pszMode ('r', 'w' or 'a', optionally followed by '+', 'b', 't', 'x',
// 'e', 'N', 'E') into *pMode. ERR_INVALID_FLAGS for a null or empty mode, an
// unknown letter, no access letter, or 'x' with 'r' or 'a'; *pMode is then
// left alone.
int rtStrmParseMode(const char *pszMode, RTSTRMMODE *pMode);

// Flushes the standard streams and closes every opened stream; registered as
// a process terminator.
void rtStreamTerm(void);

// Back end (stream-win.cpp, stream-posix.cpp).

// The handle of standard stream iStream (0, 1, 2), or NIL_RTFILE when there is
// none. *pfRedirected: the handle is not a console (a file or a pipe).
RTFILE rtStrmNativeStdHandle(int iStream, bool *pfRedirected);
int rtStrmNativeOpen(const char *pszFilename, uint64_t fOpen, RTFILE *phFile);
// Writes all cb bytes or fails.
int rtStrmNativeWrite(RTFILE hFile, const void *pv, size_t cb);
int rtStrmNativeClose(RTFILE hFile);
