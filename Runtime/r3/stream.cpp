// Buffered output streams over the standard handles and over opened files.
// Text is copied into one heap buffer per stream, line feeds are translated
// while copying, and the buffer goes out with one file write per flush.
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/once.h>
#include <pryx/strformat.h>
#include <pryx/stream.h>
#include <pryx/string.h>

#include "internal/initterm.h"
#include "internal/stream.h"

namespace
{

constexpr char kszTag[] = "Runtime/r3/stream";

// Text mode, converted to the ANSI code page, no handle until the first
// write-out.
RTSTREAMOBJ g_StdIn = { RTSTREAM_MAGIC, 0, 0, NIL_RTFILE, nullptr, 0, 0, 0, RTSTREAMBUFDIR_NONE,
                        RTSTREAMBUFSTYLE_UNBUFFERED, true, false, nullptr, nullptr, nullptr };
RTSTREAMOBJ g_StdOut = { RTSTREAM_MAGIC, 0, 1, NIL_RTFILE, nullptr, 0, 0, 0, RTSTREAMBUFDIR_NONE,
                         RTSTREAMBUFSTYLE_LINE, true, false, nullptr, nullptr, nullptr };
RTSTREAMOBJ g_StdErr = { RTSTREAM_MAGIC, 0, 2, NIL_RTFILE, nullptr, 0, 0, 0, RTSTREAMBUFDIR_NONE,
                         RTSTREAMBUFSTYLE_UNBUFFERED, true, false, nullptr, nullptr, nullptr };

// The opened streams, guarded by g_StreamListCritSect; both are set up by the
// first open.
RTSTREAMOBJ *g_pStreamListHead;
RTCRITSECT g_StreamListCritSect = RTCRITSECT_INITIALIZER;
RTONCE g_StreamListOnce = RTONCE_INITIALIZER;

bool rtStrmIsValid(PRTSTREAM pStream)
{
    return RT_VALID_PTR(pStream) && pStream->u32Magic == RTSTREAM_MAGIC;
}

// Enters the stream's lock, creating it on first use, and returns it. Null
// when it could not be created or entered (the owner entering again from
// inside a formatting call): the stream then works without it.
RTCRITSECT *rtStrmLock(PRTSTREAM pStream)
{
    // The acquire load pairs with the exchange below, so a lock seen here is fully initialised.
    RTCRITSECT *pCritSect = __atomic_load_n(&pStream->pCritSect, __ATOMIC_ACQUIRE);
    if (pCritSect)
        return RT_SUCCESS(RTCritSectEnter(pCritSect)) ? pCritSect : nullptr;

    RTCRITSECT *pNew = (RTCRITSECT *)RTMemAllocTag(sizeof(*pNew), kszTag);
    if (!pNew)
        return nullptr;
    // Without nesting, a second enter by the owner fails, and that failure becomes the null
    // return.
    uint32_t fFlags = RTCRITSECT_F_NO_NESTING;
    if (!rtR3InitIsCompleted())
        fFlags |= RTCRITSECT_F_BOOTSTRAP_HACK;
    if (RT_FAILURE(RTCritSectInitEx(pNew, fFlags, NIL_RTLOCKVALCLASS, RTLOCKVAL_SUB_CLASS_NONE, "RTSemSpinMutex")))
    {
        RTMemFree(pNew);
        return nullptr;
    }
    // The lock is entered before it is published, so a thread that finds it has to wait until this
    // one has finished.
    RTCritSectEnter(pNew);

    RTCRITSECT *pExpected = nullptr;
    if (__atomic_compare_exchange_n(&pStream->pCritSect, &pExpected, pNew, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return pNew;

    // Another thread published its lock first: use that one.
    RTCritSectLeave(pNew);
    RTCritSectDelete(pNew);
    RTMemFree(pNew);
    return RT_SUCCESS(RTCritSectEnter(pExpected)) ? pExpected : nullptr;
}

void rtStrmUnlock(RTCRITSECT *pCritSect)
{
    if (pCritSect)
        RTCritSectLeave(pCritSect);
}

// Writes cb bytes at pch to the stream's handle, fetching the handle of a
// standard stream at its first write-out.
int rtStrmWriteOut(PRTSTREAM pStream, const char *pch, size_t cb)
{
    // An opened stream has iStream -1 and gets its handle in RTStreamOpen, so only the standard
    // streams may look one up here.
    if (pStream->hFile == NIL_RTFILE)
    {
        if (pStream->iStream < 0)
            return ERR_INVALID_HANDLE;
        bool fRedirected = false;
        RTFILE const hFile = rtStrmNativeStdHandle(pStream->iStream, &fRedirected);
        if (hFile == NIL_RTFILE)
            return ERR_INVALID_HANDLE;
        // The handle is kept, so the lookup and the test for redirection succeed only once. A
        // redirected stream then fills its buffer instead of writing at each line feed.
        pStream->hFile = hFile;
        if (fRedirected)
            pStream->enmBufStyle = RTSTREAMBUFSTYLE_FULL;
    }
    return rtStrmNativeWrite(pStream->hFile, pch, cb);
}

// Writes out everything buffered and empties the buffer.
int rtStrmFlushBuffer(PRTSTREAM pStream)
{
    uint32_t const offFirst = pStream->offBufFirst;
    uint32_t const offEnd = pStream->offBufEnd;
    // The offsets are reset before the write, so a failed write drops the buffered bytes and later
    // output cannot send them twice. The bytes in pchBuf are untouched, which is why the saved
    // offsets still reach them.
    pStream->offBufFirst = 0;
    pStream->offBufEnd = 0;
    if (offEnd <= offFirst)
        return SUCCESS;
    return rtStrmWriteOut(pStream, &pStream->pchBuf[offFirst], offEnd - offFirst);
}

// Appends bytes as they are and writes the buffer out only when it is full and more remain. In a
// 16-byte buffer with 4 bytes free, a 10-byte copy stores 4, flushes, then stores the other 6 at
// the start. After a failure the caller does not learn how many bytes were taken.
int rtStrmBufCopy(PRTSTREAM pStream, const char *pch, size_t cb)
{
    while (cb > 0)
    {
        if (pStream->offBufEnd >= pStream->cbBufAlloc)
        {
            int const rc = rtStrmFlushBuffer(pStream);
            if (RT_FAILURE(rc))
                return rc;
        }
        size_t cbChunk = pStream->cbBufAlloc - pStream->offBufEnd;
        if (cbChunk > cb)
            cbChunk = cb;
        __builtin_memcpy(&pStream->pchBuf[pStream->offBufEnd], pch, cbChunk);
        pStream->offBufEnd += (uint32_t)cbChunk;
        pch += cbChunk;
        cb -= cbChunk;
    }
    return SUCCESS;
}

// After a copy: an unbuffered stream writes out everything, a line-buffered
// one everything up to the last line feed.
int rtStrmBufFlushAsStyled(PRTSTREAM pStream)
{
    if (pStream->enmBufStyle == RTSTREAMBUFSTYLE_FULL || pStream->offBufEnd <= pStream->offBufFirst)
        return SUCCESS;
    if (pStream->enmBufStyle == RTSTREAMBUFSTYLE_UNBUFFERED || pStream->pchBuf[pStream->offBufEnd - 1] == '\n')
        return rtStrmFlushBuffer(pStream);

    // offLf stops just past the last line feed. With the four bytes a, CR, LF, b it goes from 4 to
    // 3: three bytes are written, and b moves to the front with offBufEnd 1.
    uint32_t offLf = pStream->offBufEnd;
    while (offLf > pStream->offBufFirst && pStream->pchBuf[offLf - 1] != '\n')
        offLf--;
    if (offLf == pStream->offBufFirst)
        return SUCCESS;

    int const rc = rtStrmWriteOut(pStream, &pStream->pchBuf[pStream->offBufFirst], offLf - pStream->offBufFirst);
    uint32_t const cbRest = pStream->offBufEnd - offLf;
    // The unfinished line is kept even when the write failed. Source and target may overlap, hence
    // memmove.
    __builtin_memmove(pStream->pchBuf, &pStream->pchBuf[offLf], cbRest);
    pStream->offBufFirst = 0;
    pStream->offBufEnd = cbRest;
    return rc;
}

// Buffers the input, in text mode with a carriage return before each line feed, then flushes as
// the style asks. The count covers input bytes taken into the buffer, not bytes sent: a, LF, b
// fills four bytes but reports 3.
int rtStrmBufferedWrite(PRTSTREAM pStream, const char *pch, size_t cb, size_t *pcbWritten)
{
    size_t cbDone = 0;
    int rc = SUCCESS;
    if (pStream->fBinary)
    {
        rc = rtStrmBufCopy(pStream, pch, cb);
        if (RT_SUCCESS(rc))
            cbDone = cb;
    }
    else
    {
        while (cbDone < cb)
        {
            size_t cbRun = 0;
            while (cbDone + cbRun < cb && pch[cbDone + cbRun] != '\n')
                cbRun++;
            rc = rtStrmBufCopy(pStream, &pch[cbDone], cbRun);
            if (RT_FAILURE(rc))
                break;
            cbDone += cbRun;
            if (cbDone >= cb)
                break;
            // The pair is stored directly, without the space check of rtStrmBufCopy, so both bytes
            // must fit. Flushing first also keeps the pair within one write.
            if (pStream->cbBufAlloc - pStream->offBufEnd < 2)
            {
                rc = rtStrmFlushBuffer(pStream);
                if (RT_FAILURE(rc))
                    break;
            }
            pStream->pchBuf[pStream->offBufEnd++] = '\r';
            pStream->pchBuf[pStream->offBufEnd++] = '\n';
            cbDone++;
        }
    }
    if (RT_SUCCESS(rc))
        rc = rtStrmBufFlushAsStyled(pStream);
    if (pcbWritten)
        *pcbWritten = cbDone;
    return rc;
}

// Prepares the stream for output and must succeed before anything is copied. The buffer is kept
// from call to call, and its size follows the style at the time of allocation; a later change of
// style does not resize it.
int rtStrmEnsureWriteBuffer(PRTSTREAM pStream)
{
    if (pStream->enmBufDir == RTSTREAMBUFDIR_WRITE)
        return SUCCESS;
    pStream->enmBufDir = RTSTREAMBUFDIR_WRITE;
    pStream->offBufFirst = 0;
    pStream->offBufEnd = 0;
    if (pStream->pchBuf)
        return SUCCESS;

    uint32_t cbBuf = pStream->enmBufStyle == RTSTREAMBUFSTYLE_FULL ? RTSTREAM_BUF_SIZE_FULL : RTSTREAM_BUF_SIZE_OTHER;
    // When memory is short, half the size is tried until it would fall below
    // RTSTREAM_BUF_SIZE_MIN; a smaller buffer only means more writes.
    while (cbBuf >= RTSTREAM_BUF_SIZE_MIN)
    {
        pStream->pchBuf = (char *)RTMemAllocZTag(cbBuf, kszTag);
        if (pStream->pchBuf)
        {
            pStream->cbBufAlloc = cbBuf;
            return SUCCESS;
        }
        cbBuf /= 2;
    }
    pStream->enmBufDir = RTSTREAMBUFDIR_NONE;
    // The error sticks, so later writes fail at once in rtStrmWriteLocked and do not try to
    // allocate again.
    pStream->i32Error = ERR_NO_MEMORY;
    return ERR_NO_MEMORY;
}

// A chunk that is not valid UTF-8 is dropped on its own; it says nothing
// about the stream.
bool rtStrmIsChunkError(int rc)
{
    return rc == ERR_INVALID_UTF8 || rc == ERR_SURROGATE_CODE_POINT || rc == ERR_NONCHARACTER_CODE_POINT
        || rc == ERR_CODE_POINT_TOO_BIG;
}

// Passes one chunk through RTUtf8ToAnsi, which needs terminated text, and buffers the result. The
// converted length may differ from cb, so a partial count cannot be mapped back: the caller gets
// cb when all of it was buffered, else 0.
int rtStrmWriteConverted(PRTSTREAM pStream, const char *pch, size_t cb, size_t *pcbWritten)
{
    char *pszCopy = nullptr;
    const char *pszUtf8 = pch;
    // Text that already ends in a zero byte is used in place. Testing cb first keeps the index
    // from wrapping when cb is 0.
    if (cb == 0 || pch[cb - 1] != '\0')
    {
        pszCopy = RTStrDuplicateN(pch, cb, kszTag);
        if (!pszCopy)
            return ERR_NO_UTF8_MEMORY;
        pszUtf8 = pszCopy;
    }

    char *pszAnsi = nullptr;
    int rc = RTUtf8ToAnsi(&pszAnsi, pszUtf8, kszTag);
    if (RT_SUCCESS(rc))
    {
        size_t const cchAnsi = __builtin_strlen(pszAnsi);
        size_t cbAnsiWritten = 0;
        rc = rtStrmBufferedWrite(pStream, pszAnsi, cchAnsi, &cbAnsiWritten);
        if (pcbWritten)
            *pcbWritten = cbAnsiWritten == cchAnsi ? cb : 0;
        RTStrRelease(pszAnsi);
    }
    RTStrRelease(pszCopy);
    return rc;
}

// The write of RTStreamWrite, with the stream's lock held.
int rtStrmWriteLocked(PRTSTREAM pStream, const void *pvBuf, size_t cbBuf, size_t *pcbWritten, bool fConvert)
{
    if (pcbWritten)
        *pcbWritten = 0;
    // An earlier failure blocks the stream: its code is returned again and nothing is buffered.
    int rc = pStream->i32Error;
    if (RT_FAILURE(rc))
        return rc;
    rc = rtStrmEnsureWriteBuffer(pStream);
    if (RT_FAILURE(rc))
        return rc;

    // Conversion needs a stream in the current code set, text mode and the caller's request.
    // RTStreamOpen sets fCurrentCodeSet to false, so opened files skip it and get at most the line
    // feed translation.
    if (pStream->fCurrentCodeSet && !pStream->fBinary && fConvert)
        rc = rtStrmWriteConverted(pStream, (const char *)pvBuf, cbBuf, pcbWritten);
    else
        rc = rtStrmBufferedWrite(pStream, (const char *)pvBuf, cbBuf, pcbWritten);
    if (RT_FAILURE(rc) && !rtStrmIsChunkError(rc))
        pStream->i32Error = rc;
    return rc;
}

// Output callback for RTStrFmtV. It reports each chunk as taken whatever the write returned, so
// formatting runs on; a lasting failure is left in i32Error.
size_t rtStrmOutput(void *pvArg, const char *pachChars, size_t cchChars)
{
    if (cchChars)
        rtStrmWriteLocked((PRTSTREAM)pvArg, pachChars, cchChars, nullptr, true);
    return cchChars;
}

// Writes out what is pending (unless the stream is in error) and releases the
// buffer and the lock. Single-threaded: process end or the stream's close.
int rtStrmTermOne(PRTSTREAM pStream)
{
    int rc = SUCCESS;
    if (pStream->enmBufDir == RTSTREAMBUFDIR_WRITE && pStream->offBufEnd > pStream->offBufFirst
        && pStream->i32Error >= 0)
        rc = rtStrmFlushBuffer(pStream);
    // The buffer and lock fields go back to empty, so a standard stream used after this builds
    // both anew. The file handle is left to the caller.
    RTMemFree(pStream->pchBuf);
    pStream->pchBuf = nullptr;
    pStream->cbBufAlloc = 0;
    pStream->offBufFirst = 0;
    pStream->offBufEnd = 0;
    pStream->enmBufDir = RTSTREAMBUFDIR_NONE;
    RTCRITSECT *pCritSect = pStream->pCritSect;
    pStream->pCritSect = nullptr;
    if (pCritSect)
    {
        RTCritSectDelete(pCritSect);
        RTMemFree(pCritSect);
    }
    return rc;
}

int rtStrmListInit(void *pvUser)
{
    (void)pvUser;
    g_pStreamListHead = nullptr;
    return RTCritSectInit(&g_StreamListCritSect);
}

// The caller holds g_StreamListCritSect, except in rtStreamTerm, which has already deleted it. A
// stream that has no predecessor and is not the head leaves the head unchanged.
void rtStrmListUnlink(PRTSTREAM pStream)
{
    if (pStream->pPrev)
        pStream->pPrev->pNext = pStream->pNext;
    else if (g_pStreamListHead == pStream)
        g_pStreamListHead = pStream->pNext;
    if (pStream->pNext)
        pStream->pNext->pPrev = pStream->pPrev;
    pStream->pNext = nullptr;
    pStream->pPrev = nullptr;
}

} // namespace

// Turns a mode string in the manner of fopen into open flags. Letters may come in any order, and
// of rival letters the last wins: "rb+" opens an existing file for binary reading and writing,
// while "wbt" ends as text. A string without r, w or a fails, and on failure *pMode is not
// written.
int rtStrmParseMode(const char *pszMode, RTSTRMMODE *pMode)
{
    if (!pszMode || !*pszMode)
        return ERR_INVALID_FLAGS;
    char chAccess = '\0';
    bool fPlus = false;
    bool fBinary = false;
    bool fExclusive = false;
    bool fNoInherit = false;
    for (const char *pch = pszMode; *pch; pch++)
        switch (*pch)
        {
            case 'r':
            case 'w':
            case 'a':
                chAccess = *pch;
                break;
            case '+':
                fPlus = true;
                break;
            case 'b':
                fBinary = true;
                break;
            case 't':
                fBinary = false;
                break;
            case 'x':
                fExclusive = true;
                break;
            case 'e':
            case 'N':
                fNoInherit = true;
                break;
            case 'E':
                fNoInherit = false;
                break;
            default:
                return ERR_INVALID_FLAGS;
        }

    uint64_t fOpen;
    switch (chAccess)
    {
        case 'r':
            // Exclusive creation goes only with w: r needs an existing file and a accepts one.
            if (fExclusive)
                return ERR_INVALID_FLAGS;
            fOpen = RTFOPEN_OPEN | RTFOPEN_READ;
            break;
        case 'w':
            fOpen = fExclusive ? RTFOPEN_CREATE | RTFOPEN_READWRITE : RTFOPEN_CREATE_REPLACE | RTFOPEN_WRITE;
            break;
        case 'a':
            if (fExclusive)
                return ERR_INVALID_FLAGS;
            fOpen = RTFOPEN_OPEN_CREATE | RTFOPEN_WRITE | RTFOPEN_APPEND;
            break;
        default:
            return ERR_INVALID_FLAGS;
    }
    if (fPlus)
        fOpen |= RTFOPEN_READWRITE;
    if (!fNoInherit)
        fOpen |= RTFOPEN_INHERIT;
    fOpen |= RTFOPEN_DENY_NONE | (UINT64_C(0666) << RTFOPEN_CREATE_MODE_SHIFT);
    pMode->fOpen = fOpen;
    pMode->fBinary = fBinary;
    return SUCCESS;
}

// The output and error pointers can be reassigned. RTStdOutPrintf and RTStdOutPrintfV read
// RTStdOutStream at each call and so follow the change.
PRTSTREAM RTStdOutStream = &g_StdOut;
PRTSTREAM RTStdErrStream = &g_StdErr;
PRTSTREAM const RTStdInStream = &g_StdIn;

// Opens a file as a fully buffered stream and links it into the list that rtStreamTerm empties at
// process end. The object is complete and its handle open before it is linked, so a failed open
// only has to free the memory.
int RTStreamOpen(const char *pszFilename, const char *pszMode, PRTSTREAM *ppStream)
{
    if (!ppStream)
        return ERR_INVALID_PARAMETER;
    *ppStream = nullptr;
    if (!pszFilename)
        return ERR_INVALID_PARAMETER;
    RTSTRMMODE Mode;
    int rc = rtStrmParseMode(pszMode, &Mode);
    if (RT_FAILURE(rc))
        return rc;

    rc = RTOnce(&g_StreamListOnce, rtStrmListInit, nullptr);
    if (RT_FAILURE(rc))
        return rc;

    PRTSTREAM pStream = (PRTSTREAM)RTMemAllocZTag(sizeof(*pStream), kszTag);
    if (!pStream)
        return ERR_NO_MEMORY;
    pStream->u32Magic = RTSTREAM_MAGIC;
    pStream->i32Error = SUCCESS;
    // -1 marks an opened stream, the only kind that RTStreamClose frees. Members not set here stay
    // zero from the allocation, among them pchBuf, pCritSect and the list links.
    pStream->iStream = -1;
    pStream->hFile = NIL_RTFILE;
    pStream->enmBufDir = RTSTREAMBUFDIR_NONE;
    pStream->enmBufStyle = RTSTREAMBUFSTYLE_FULL;
    pStream->fCurrentCodeSet = false;
    pStream->fBinary = Mode.fBinary;

    rc = rtStrmNativeOpen(pszFilename, Mode.fOpen, &pStream->hFile);
    if (RT_FAILURE(rc))
    {
        RTMemFree(pStream);
        return rc;
    }

    RTCritSectEnter(&g_StreamListCritSect);
    pStream->pNext = g_pStreamListHead;
    if (g_pStreamListHead)
        g_pStreamListHead->pPrev = pStream;
    g_pStreamListHead = pStream;
    RTCritSectLeave(&g_StreamListCritSect);

    *ppStream = pStream;
    return SUCCESS;
}

int RTStreamClose(PRTSTREAM pStream)
{
    if (!rtStrmIsValid(pStream))
        return ERR_INVALID_HANDLE;
    // The standard streams are static objects, so closing one only flushes it and it stays usable.
    if (pStream->iStream >= 0)
        return RTStreamFlush(pStream);

    RTCritSectEnter(&g_StreamListCritSect);
    // Unlinking comes first, so that rtStreamTerm cannot find the stream and free it a second
    // time.
    rtStrmListUnlink(pStream);
    RTCritSectLeave(&g_StreamListCritSect);

    pStream->u32Magic = RTSTREAM_MAGIC_DEAD;
    // Pending text goes out while the handle is still open. The handle is closed even when that
    // fails, and the first error is the one returned.
    int rc = rtStrmTermOne(pStream);
    int const rc2 = rtStrmNativeClose(pStream->hFile);
    if (RT_SUCCESS(rc))
        rc = rc2;
    RTMemFree(pStream);
    return rc;
}

// Returns -2 for an invalid stream, -1 for one already in error, else the length from RTStrFmtV. A
// lasting write failure during this call does not change that length; it shows in later calls.
int RTStreamPrintfV(PRTSTREAM pStream, const char *pszFormat, va_list va)
{
    if (!rtStrmIsValid(pStream))
        return -2;
    if (pStream->i32Error < 0)
        return -1;
    RTCRITSECT *pCritSect = rtStrmLock(pStream);
    size_t const cch = RTStrFmtV(rtStrmOutput, pStream, nullptr, nullptr, pszFormat, va);
    rtStrmUnlock(pCritSect);
    return (int)cch;
}

int RTStreamPrintf(PRTSTREAM pStream, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    int const cch = RTStreamPrintfV(pStream, pszFormat, va);
    va_end(va);
    return cch;
}

int RTStdOutPrintfV(const char *pszFormat, va_list va)
{
    return RTStreamPrintfV(RTStdOutStream, pszFormat, va);
}

int RTStdOutPrintf(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    int const cch = RTStreamPrintfV(RTStdOutStream, pszFormat, va);
    va_end(va);
    return cch;
}

int RTStreamWrite(PRTSTREAM pStream, const void *pvBuf, size_t cbBuf, size_t *pcbWritten, bool fConvert)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (!rtStrmIsValid(pStream))
        return ERR_INVALID_HANDLE;
    RTCRITSECT *pCritSect = rtStrmLock(pStream);
    int const rc = rtStrmWriteLocked(pStream, pvBuf, cbBuf, pcbWritten, fConvert);
    rtStrmUnlock(pCritSect);
    return rc;
}

int RTStreamFlush(PRTSTREAM pStream)
{
    if (!rtStrmIsValid(pStream))
        return ERR_INVALID_HANDLE;
    RTCRITSECT *pCritSect = rtStrmLock(pStream);
    int rc = pStream->i32Error;
    if (RT_SUCCESS(rc) && pStream->enmBufDir == RTSTREAMBUFDIR_WRITE)
    {
        rc = rtStrmFlushBuffer(pStream);
        if (RT_FAILURE(rc))
            pStream->i32Error = rc;
    }
    rtStrmUnlock(pCritSect);
    return rc;
}

// Takes effect with the next write: bytes already pending stay buffered, and an allocated buffer
// keeps its size.
int RTStreamSetBufferMode(PRTSTREAM pStream, int iMode)
{
    if (!rtStrmIsValid(pStream))
        return ERR_INVALID_HANDLE;
    RTSTREAMBUFSTYLE enmStyle;
    switch (iMode)
    {
        case RTSTREAMBUF_FULL:
            enmStyle = RTSTREAMBUFSTYLE_FULL;
            break;
        case RTSTREAMBUF_LINE:
            enmStyle = RTSTREAMBUFSTYLE_LINE;
            break;
        case RTSTREAMBUF_NONE:
            enmStyle = RTSTREAMBUFSTYLE_UNBUFFERED;
            break;
        default:
            return ERR_INVALID_PARAMETER;
    }
    RTCRITSECT *pCritSect = rtStrmLock(pStream);
    pStream->enmBufStyle = enmStyle;
    rtStrmUnlock(pCritSect);
    return SUCCESS;
}

// Runs at process end, when no other thread may be using the streams. The standard streams are
// flushed and keep their magic; the opened ones are flushed, closed and freed.
void rtStreamTerm(void)
{
    rtStrmTermOne(&g_StdIn);
    rtStrmTermOne(&g_StdOut);
    rtStrmTermOne(&g_StdErr);

    // If no open has set up the list, or its setup failed, there is no lock to delete and no
    // stream to close.
    if (!rtOnceIsDone(__atomic_load_n(&g_StreamListOnce.iState, __ATOMIC_ACQUIRE)) || RT_FAILURE(g_StreamListOnce.rc))
        return;
    RTCritSectDelete(&g_StreamListCritSect);
    while (PRTSTREAM pStream = g_pStreamListHead)
    {
        rtStrmListUnlink(pStream);
        pStream->u32Magic = RTSTREAM_MAGIC_DEAD;
        rtStrmTermOne(pStream);
        rtStrmNativeClose(pStream->hFile);
        RTMemFree(pStream);
    }
    // Resetting the once lets a later RTStreamOpen set up the list and its lock again.
    g_StreamListOnce = RTONCE_INITIALIZER;
}
