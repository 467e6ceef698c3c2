// Buffered output streams: the standard streams and files opened by name.
//
// All text handed in is UTF-8. The standard streams convert it to the
// console's ANSI code page; every stream in text mode writes a line feed as
// carriage return plus line feed. A stream whose write-out fails once stays
// in error and refuses all later output (output to a standard stream of a
// process without a console is silently lost that way). Buffered text is
// written out at the latest when the process ends.
#pragma once

#include <pryx/types.h>

inline constexpr uint32_t RTSTREAM_MAGIC = UINT32_C(0xe44e44ee);
inline constexpr uint32_t RTSTREAM_MAGIC_DEAD = UINT32_C(0x1bb1bb11);

struct RTSTREAMOBJ;
typedef RTSTREAMOBJ *PRTSTREAM;

// The standard output and error streams that the output functions use. The
// pointers are read at every call; a caller may store another stream here
// (before other threads write through them).
extern PRTSTREAM RTStdOutStream;
extern PRTSTREAM RTStdErrStream;
// The standard input stream (nothing reads it).
extern PRTSTREAM const RTStdInStream;

// Buffering modes of RTStreamSetBufferMode.
inline constexpr int RTSTREAMBUF_FULL = 1; // written out when the buffer is full
inline constexpr int RTSTREAMBUF_LINE = 2; // written out up to the last complete line
inline constexpr int RTSTREAMBUF_NONE = 3; // written out at once

// Opens pszFilename (UTF-8) as a fully buffered stream. pszMode: one of 'r',
// 'w', 'a' (the last counts), and optionally '+' (read and write), 'b'
// (binary: no line-feed translation), 't' (text, the default), 'x' (create a
// new file; only with 'w', which then also gets read access), 'e' or 'N' (not
// inherited by child processes), 'E' (inherited, the default).
// *ppStream is null until SUCCESS. ERR_INVALID_PARAMETER for a null name,
// ERR_INVALID_FLAGS for a bad or empty mode, ERR_NO_MEMORY, or the status of
// the file open. The stream is closed by RTStreamClose or at process end.
int RTStreamOpen(const char *pszFilename, const char *pszMode, PRTSTREAM *ppStream);
// Writes out what is buffered, closes the file and frees the stream opened by
// RTStreamOpen. The standard streams are only written out. Returns the status
// of the write-out or the close; ERR_INVALID_HANDLE for an invalid stream.
int RTStreamClose(PRTSTREAM pStream);

// Formats (see strformat.h) and writes to the stream under its lock, so the
// output of one call is never interleaved with another thread's. Returns the
// number of characters formatted, -2 for an invalid stream, -1 for a stream
// in error.
int RTStreamPrintf(PRTSTREAM pStream, const char *pszFormat, ...);
int RTStreamPrintfV(PRTSTREAM pStream, const char *pszFormat, va_list va);
// RTStreamPrintf on RTStdOutStream.
int RTStdOutPrintf(const char *pszFormat, ...);
int RTStdOutPrintfV(const char *pszFormat, va_list va);

// Writes cbBuf bytes. fConvert: the bytes are UTF-8 text that a standard
// stream converts to the ANSI code page (ignored by binary and opened
// streams). pcbWritten (optional) receives the input bytes taken, which is 0
// when converted text could not all be stored. Returns SUCCESS, the stream's
// stored error status, ERR_INVALID_HANDLE for an invalid stream, or the
// failure of this write (a chunk that is not valid UTF-8 fails alone and
// leaves the stream usable).
int RTStreamWrite(PRTSTREAM pStream, const void *pvBuf, size_t cbBuf, size_t *pcbWritten, bool fConvert);
// Writes out everything buffered. Returns SUCCESS or the stream's error.
int RTStreamFlush(PRTSTREAM pStream);

// Sets the buffering mode (RTSTREAMBUF_*). ERR_INVALID_HANDLE for an invalid
// stream, ERR_INVALID_PARAMETER for another mode.
int RTStreamSetBufferMode(PRTSTREAM pStream, int iMode);
