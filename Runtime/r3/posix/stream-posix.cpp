// Host back end of the streams: file descriptors for the standard streams
// and opened files, and a destructor that runs the stream terminator at
// process end.
#include <pryx/err.h>

#include "internal/stream.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Runs when main returns or exit() is called, but not after _exit() or a fatal signal.
__attribute__((destructor)) void rtStrmPosixTerm(void)
{
    rtStreamTerm();
}

// The descriptor number itself is stored in the handle, so nothing is allocated and
// rtStrmPosixToFd gets it back by the reverse cast.
inline RTFILE rtStrmPosixFromFd(int fd)
{
    return (RTFILE)(intptr_t)fd;
}

inline int rtStrmPosixToFd(RTFILE hFile)
{
    return (int)(intptr_t)hFile;
}

int rtStrmPosixConvertErrno(int iErr)
{
    switch (iErr)
    {
        case ENOENT:
            return ERR_FILE_NOT_FOUND;
        case EEXIST:
            return ERR_ALREADY_EXISTS;
        case EACCES:
        case EPERM:
            return ERR_ACCESS_DENIED;
        case ENOMEM:
            return ERR_NO_MEMORY;
        case EBADF:
            return ERR_INVALID_HANDLE;
        default:
            return ERR_GENERAL_FAILURE;
    }
}

} // namespace

RTFILE rtStrmNativeStdHandle(int iStream, bool *pfRedirected)
{
    *pfRedirected = false;
    // F_GETFD fails on a closed descriptor, so a process started without, say, descriptor 2 gets
    // NIL_RTFILE for it.
    if (iStream < 0 || iStream > 2 || fcntl(iStream, F_GETFD) < 0)
        return NIL_RTFILE;
    *pfRedirected = !isatty(iStream);
    return rtStrmPosixFromFd(iStream);
}

int rtStrmNativeOpen(const char *pszFilename, uint64_t fOpen, RTFILE *phFile)
{
    int fFlags;
    switch (fOpen & RTFOPEN_ACCESS_MASK)
    {
        case RTFOPEN_READ:
            fFlags = O_RDONLY;
            break;
        case RTFOPEN_WRITE:
            fFlags = O_WRONLY;
            break;
        // Read and write together end up here, as does a request with neither access bit.
        default:
            fFlags = O_RDWR;
            break;
    }
    switch (fOpen & RTFOPEN_ACTION_MASK)
    {
        case RTFOPEN_OPEN_CREATE:
            fFlags |= O_CREAT;
            break;
        case RTFOPEN_CREATE:
            // O_EXCL makes open fail with EEXIST if the name exists, which is returned as
            // ERR_ALREADY_EXISTS.
            fFlags |= O_CREAT | O_EXCL;
            break;
        case RTFOPEN_CREATE_REPLACE:
            fFlags |= O_CREAT | O_TRUNC;
            break;
        default:
            break;
    }
    if (fOpen & RTFOPEN_APPEND)
        fFlags |= O_APPEND;
    // Descriptors survive exec by default on POSIX, so the flag is needed whenever inheritance was
    // not asked for.
    if (!(fOpen & RTFOPEN_INHERIT))
        fFlags |= O_CLOEXEC;
    // The kernel uses the mode only when O_CREAT creates the file, and then reduces it by the
    // umask.
    mode_t const fMode = (mode_t)((fOpen & RTFOPEN_CREATE_MODE_MASK) >> RTFOPEN_CREATE_MODE_SHIFT);
    int const fd = open(pszFilename, fFlags, fMode);
    if (fd < 0)
        return rtStrmPosixConvertErrno(errno);
    *phFile = rtStrmPosixFromFd(fd);
    return SUCCESS;
}

// Writes until everything is out: if 60 of 100 bytes go out, the next round sends the other 40. On
// an error, earlier rounds may already have written part of the data.
int rtStrmNativeWrite(RTFILE hFile, const void *pv, size_t cb)
{
    const char *pch = (const char *)pv;
    while (cb > 0)
    {
        ssize_t const cbWritten = write(rtStrmPosixToFd(hFile), pch, cb);
        if (cbWritten < 0)
        {
            if (errno == EINTR)
                continue;
            return rtStrmPosixConvertErrno(errno);
        }
        // Without this a write that makes no progress would loop forever.
        if (cbWritten == 0)
            return ERR_GENERAL_FAILURE;
        pch += cbWritten;
        cb -= (size_t)cbWritten;
    }
    return SUCCESS;
}

int rtStrmNativeClose(RTFILE hFile)
{
    if (close(rtStrmPosixToFd(hFile)) != 0)
        return rtStrmPosixConvertErrno(errno);
    return SUCCESS;
}
