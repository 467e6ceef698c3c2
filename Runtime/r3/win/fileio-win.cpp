#include <pryx/err.h>
#include <pryx/file.h>

#include "internal/file-win.h"
#include "internal/path-win.h"

// The casts between RTFILE and HANDLE keep the whole value only while both have the same size.
static_assert(sizeof(RTFILE) == sizeof(HANDLE), "RTFILE is the native handle");

// The portable open-flag mapping spells these out; they must be the platform's.
static_assert(RT_WIN_CREATE_NEW == CREATE_NEW);
static_assert(RT_WIN_CREATE_ALWAYS == CREATE_ALWAYS);
static_assert(RT_WIN_OPEN_EXISTING == OPEN_EXISTING);
static_assert(RT_WIN_OPEN_ALWAYS == OPEN_ALWAYS);
static_assert(RT_WIN_TRUNCATE_EXISTING == TRUNCATE_EXISTING);
static_assert(RT_WIN_FILE_GENERIC_READ == FILE_GENERIC_READ);
static_assert(RT_WIN_FILE_GENERIC_WRITE == FILE_GENERIC_WRITE);
static_assert(RT_WIN_FILE_WRITE_DATA == FILE_WRITE_DATA);
static_assert(RT_WIN_FILE_APPEND_DATA == FILE_APPEND_DATA);
static_assert(RT_WIN_GENERIC_WRITE == GENERIC_WRITE);
static_assert(RT_WIN_ATTR_READ == (SYNCHRONIZE | FILE_READ_ATTRIBUTES));
static_assert(RT_WIN_ATTR_WRITE == (SYNCHRONIZE | FILE_WRITE_ATTRIBUTES));
static_assert(RT_WIN_FILE_SHARE_READ == FILE_SHARE_READ);
static_assert(RT_WIN_FILE_SHARE_WRITE == FILE_SHARE_WRITE);
static_assert(RT_WIN_FILE_SHARE_DELETE == FILE_SHARE_DELETE);
static_assert(RT_WIN_FILE_ATTRIBUTE_NORMAL == FILE_ATTRIBUTE_NORMAL);
static_assert(RT_WIN_FILE_ATTRIBUTE_TEMPORARY == FILE_ATTRIBUTE_TEMPORARY);
static_assert(RT_WIN_FILE_FLAG_DELETE_ON_CLOSE == FILE_FLAG_DELETE_ON_CLOSE);
static_assert(RT_WIN_FILE_FLAG_NO_BUFFERING == FILE_FLAG_NO_BUFFERING);
static_assert(RT_WIN_FILE_FLAG_OVERLAPPED == FILE_FLAG_OVERLAPPED);
static_assert(RT_WIN_FILE_FLAG_WRITE_THROUGH == FILE_FLAG_WRITE_THROUGH);

namespace
{
// ReadFile and WriteFile take 32-bit counts; larger transfers go in pieces.
constexpr size_t kMaxIoChunk = 0x80000000u;
// These two values go to rtFileOomChunk, which gives the first piece size after a call has failed
// with ERROR_NOT_ENOUGH_MEMORY: 16 KiB for reads and 32 KiB for writes.
constexpr size_t kReadChunkMax = 0x4000;
constexpr size_t kWriteChunkMax = 0x8000;

inline HANDLE rtFileNative(RTFILE hFile) { return (HANDLE)hFile; }

// Clamps before the cast, which would otherwise drop the high bits and turn a 4 GiB request into a
// count of 0. A 5 GiB transfer goes as 2, 2 and 1 GiB if each call completes in full.
inline DWORD rtFileIoSize(size_t cb) { return (DWORD)(cb > kMaxIoChunk ? kMaxIoChunk : cb); }
} // namespace

int RTFileOpen(PRTFILE phFile, const char *pszFilename, uint64_t fOpen)
{
    return RTFileOpenEx(pszFilename, fOpen, phFile, nullptr);
}

// The outputs get their failure values before the parameter checks, so a caller finds NIL_RTFILE
// after any error. The handle is handed out only once the follow-up steps have succeeded, while
// penmAction can also be set on failure.
int RTFileOpenEx(const char *pszFilename, uint64_t fOpen, PRTFILE phFile, RTFILEACTION *penmAction)
{
    if (phFile)
        *phFile = NIL_RTFILE;
    if (penmAction)
        *penmAction = RTFILEACTION_INVALID;
    if (!phFile || !pszFilename)
        return ERR_INVALID_PARAMETER;

    // Changes the local copy of fOpen, so the flag tests further down see the recalculated value.
    int rc = rtFileRecalcAndValidateFlags(&fOpen);
    if (RT_FAILURE(rc))
        return rc;
    RTFILEWINOPEN Params;
    rtFileWinOpenParams(fOpen, &Params);

    SECURITY_ATTRIBUTES SecAttr;
    SecAttr.nLength = sizeof(SecAttr);
    SecAttr.lpSecurityDescriptor = nullptr;
    // Takes effect only when Params.fInherit is set; without the attributes, child processes do
    // not inherit the handle.
    SecAttr.bInheritHandle = TRUE;

    PRTUTF16 pwszPath = nullptr;
    rc = rtPathToWin32Form(&pwszPath, pszFilename);
    if (RT_FAILURE(rc))
        return rc;

    HANDLE hFile = CreateFileW(rtWinW(pwszPath), Params.fDesiredAccess, Params.fShareMode,
                               Params.fInherit ? &SecAttr : nullptr, Params.uCreationDisposition,
                               Params.fFlagsAndAttributes, nullptr);
    // Taken at once, before another call can overwrite it, and needed on success too:
    // CREATE_ALWAYS and OPEN_ALWAYS then report ERROR_ALREADY_EXISTS if the file was there, which
    // tells a new file from an old one.
    DWORD const dwErr = GetLastError();
    if (hFile == INVALID_HANDLE_VALUE)
    {
        if (penmAction && Params.uCreationDisposition == CREATE_NEW && dwErr == ERROR_FILE_EXISTS)
            *penmAction = RTFILEACTION_ALREADY_EXISTS;
        rtPathFreeWin32Form(pwszPath);
        return RTErrConvertFromWinError(dwErr);
    }

    RTFILEACTION enmAction = rtFileWinOpenAction(Params.uCreationDisposition, dwErr == ERROR_ALREADY_EXISTS);
    if ((fOpen & RTFOPEN_NOT_CONTENT_INDEXED)
        && (enmAction == RTFILEACTION_CREATED || enmAction == RTFILEACTION_REPLACED))
    {
        if (!SetFileAttributesW(rtWinW(pwszPath), FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
            rc = RTErrConvertFromWinError(GetLastError());
    }
    else if ((fOpen & (RTFOPEN_ACTION_MASK | RTFOPEN_TRUNCATE)) == (RTFOPEN_OPEN_CREATE | RTFOPEN_TRUNCATE)
             && enmAction == RTFILEACTION_OPENED)
    {
        // An existing file opened with the open-or-create and truncate flags is emptied here.
        // SetEndOfFile cuts at the current position, which is 0 on a fresh handle, so this must
        // come before any read, write or seek.
        if (SetEndOfFile(hFile))
            enmAction = RTFILEACTION_TRUNCATED;
        else
            rc = RTErrConvertFromWinError(GetLastError());
    }
    rtPathFreeWin32Form(pwszPath);

    if (penmAction)
        *penmAction = enmAction;
    if (RT_FAILURE(rc))
    {
        // The handle is closed because the caller never receives it. The file itself stays as the
        // steps above left it.
        CloseHandle(hFile);
        return rc;
    }
    *phFile = (RTFILE)hFile;
    return SUCCESS;
}

int RTFileClose(RTFILE hFile)
{
    // NIL_RTFILE counts as already closed, so cleanup code can pass a handle that was never
    // opened.
    if (hFile == NIL_RTFILE)
        return SUCCESS;
    if (!CloseHandle(rtFileNative(hFile)))
        return RTErrConvertFromWinError(GetLastError());
    return SUCCESS;
}

// With pcbRead, a short count is a success, and SUCCESS with 0 bytes marks the end of the file.
// Without it the buffer must be filled completely. With 100 bytes left and 150 asked for, the
// first form returns 100 bytes and the second ends with ERR_EOF.
int RTFileRead(RTFILE hFile, void *pvBuf, size_t cbToRead, size_t *pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (cbToRead == 0)
        return SUCCESS;
    uint8_t *pbBuf = (uint8_t *)pvBuf;
    HANDLE const hNative = rtFileNative(hFile);

    DWORD cbRead = 0;
    if (ReadFile(hNative, pbBuf, rtFileIoSize(cbToRead), &cbRead, nullptr))
    {
        if (pcbRead)
        {
            *pcbRead = cbRead;
            return SUCCESS;
        }
        size_t cbDone = cbRead;
        while (cbDone < cbToRead)
        {
            DWORD cbPart = 0;
            if (!ReadFile(hNative, pbBuf + cbDone, rtFileIoSize(cbToRead - cbDone), &cbPart, nullptr))
                return RTErrConvertFromWinError(GetLastError());
            // Windows reports the end of a file as a successful read of zero bytes. Without this
            // test the loop would never finish.
            if (cbPart == 0)
                return ERR_EOF;
            cbDone += cbPart;
        }
        return SUCCESS;
    }

    DWORD dwErr = GetLastError();
    if (dwErr != ERROR_NOT_ENOUGH_MEMORY)
        return RTErrConvertFromWinError(dwErr);

    // The system could not lock the whole buffer: read it in smaller pieces.
    size_t cbChunk = rtFileOomChunk(cbToRead, kReadChunkMax);
    size_t cbDone = 0;
    while (cbDone < cbToRead)
    {
        size_t const cbLeft = cbToRead - cbDone;
        DWORD cbPart = 0;
        if (!ReadFile(hNative, pbBuf + cbDone, (DWORD)(cbChunk < cbLeft ? cbChunk : cbLeft), &cbPart, nullptr))
        {
            dwErr = GetLastError();
            // A failed 16-byte piece is retried with 8 bytes, and if that fails too the error is
            // returned. The offset does not move on a retry, so no byte is skipped, and the
            // smaller size is kept for the pieces that follow.
            if (dwErr == ERROR_NOT_ENOUGH_MEMORY && cbChunk > 8)
            {
                cbChunk /= 2;
                continue;
            }
            return RTErrConvertFromWinError(dwErr);
        }
        cbDone += cbPart;
        // A caller that accepts partial counts gets the first piece that succeeds; only the
        // fill-it-all form goes on.
        if (pcbRead)
        {
            *pcbRead = cbDone;
            return SUCCESS;
        }
        if (cbPart == 0)
            return ERR_EOF;
    }
    return SUCCESS;
}

// A write failed for lack of space: past the file system's size limit it is
// the file that is too big, not the volume that is full.
static int rtFileWinDiskFull(RTFILE hFile, size_t cbTried)
{
    // The current position plus the attempted size is the end the write was aiming for. If the
    // position cannot be read, the plain disk-full answer stands.
    uint64_t const offNow = RTFileTell(hFile);
    if (offNow == UINT64_MAX)
        return ERR_DISK_FULL;
    uint64_t const offEnd = offNow + cbTried;
    if (!rtFileDiskFullNeedsFsType(offEnd))
        return ERR_DISK_FULL;
    RTFSTYPE enmType = RTFSTYPE_UNKNOWN;
    // The status is not needed: on failure enmType is still RTFSTYPE_UNKNOWN, and the decision is
    // made with that.
    RTFileQueryFsType(hFile, &enmType);
    return rtFileDiskFullStatus(offEnd, enmType);
}

// The error value comes in as a parameter because the position and file system queries made for a
// full disk can overwrite the thread's own copy.
static int rtFileWinWriteError(RTFILE hFile, DWORD dwErr, size_t cbTried)
{
    int rc = RTErrConvertFromWinError(dwErr);
    if (rc == ERR_DISK_FULL)
        rc = rtFileWinDiskFull(hFile, cbTried);
    return rc;
}

// Follows the same two contracts as RTFileRead: with pcbWritten a short count is a success,
// without it the whole buffer must go out or an error is returned. In the second case the caller
// does not learn how much was written before the error.
int RTFileWrite(RTFILE hFile, const void *pvBuf, size_t cbToWrite, size_t *pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (cbToWrite == 0)
        return SUCCESS;
    const uint8_t *pbBuf = (const uint8_t *)pvBuf;
    HANDLE const hNative = rtFileNative(hFile);

    DWORD cbWritten = 0;
    if (WriteFile(hNative, pbBuf, rtFileIoSize(cbToWrite), &cbWritten, nullptr))
    {
        // The count is capped at the request, so a caller that advances by it cannot run past its
        // own buffer.
        if (pcbWritten)
        {
            *pcbWritten = cbWritten < cbToWrite ? cbWritten : cbToWrite;
            return SUCCESS;
        }
        size_t cbDone = cbWritten;
        while (cbDone < cbToWrite)
        {
            DWORD cbPart = 0;
            DWORD const cbThis = rtFileIoSize(cbToWrite - cbDone);
            if (!WriteFile(hNative, pbBuf + cbDone, cbThis, &cbPart, nullptr))
                return rtFileWinWriteError(hFile, GetLastError(), cbThis);
            // A write that succeeds with zero bytes makes no progress, so it ends the loop as an
            // error instead of repeating forever.
            if (cbPart == 0)
                return ERR_WRITE_ERROR;
            cbDone += cbPart;
        }
        return SUCCESS;
    }

    DWORD dwErr = GetLastError();
    if (dwErr != ERROR_NOT_ENOUGH_MEMORY)
        return rtFileWinWriteError(hFile, dwErr, cbToWrite);

    // The system could not lock the whole buffer: write it in smaller pieces.
    size_t cbChunk = rtFileOomChunk(cbToWrite, kWriteChunkMax);
    size_t cbDone = 0;
    while (cbDone < cbToWrite)
    {
        size_t const cbLeft = cbToWrite - cbDone;
        // Kept in a variable because the disk-full check needs the size of the piece that failed,
        // not of the whole request.
        DWORD const cbThis = (DWORD)(cbChunk < cbLeft ? cbChunk : cbLeft);
        DWORD cbPart = 0;
        if (!WriteFile(hNative, pbBuf + cbDone, cbThis, &cbPart, nullptr))
        {
            dwErr = GetLastError();
            if (dwErr == ERROR_NOT_ENOUGH_MEMORY && cbChunk > 8)
            {
                cbChunk /= 2;
                continue;
            }
            return rtFileWinWriteError(hFile, dwErr, cbThis);
        }
        cbDone += cbPart;
        if (pcbWritten)
        {
            *pcbWritten = cbDone;
            return SUCCESS;
        }
        if (cbPart == 0)
            return ERR_WRITE_ERROR;
    }
    return SUCCESS;
}

int RTFileSeek(RTFILE hFile, int64_t offSeek, unsigned uMethod, uint64_t *poffActual)
{
    if (poffActual)
        *poffActual = 0;
    // The method goes to SetFilePointer unchanged, so the RTFILE_SEEK values have to match the
    // Windows ones.
    if (uMethod > RTFILE_SEEK_END)
        return ERR_INVALID_PARAMETER;

    // A low result of all ones is a valid position, so success is told by the
    // error value, which must be cleared first.
    LONG lHigh = (LONG)(offSeek >> 32);
    SetLastError(NO_ERROR);
    // The offset travels in two halves: -1 becomes a high half of -1 and a low half of 0xFFFFFFFF.
    // lHigh is input and output, and comes back as the upper half of the new position.
    DWORD const dwLow = SetFilePointer(rtFileNative(hFile), (LONG)(uint32_t)offSeek, &lHigh, uMethod);
    if (dwLow == INVALID_SET_FILE_POINTER)
    {
        DWORD const dwErr = GetLastError();
        if (dwErr != NO_ERROR)
            return RTErrConvertFromWinError(dwErr);
    }
    // Joins the halves again: high 1 and low 0x10 give position 0x100000010.
    if (poffActual)
        *poffActual = ((uint64_t)(uint32_t)lHigh << 32) | dwLow;
    return SUCCESS;
}

// A relative seek by 0 reports the position without moving it. Failure is UINT64_MAX, since 0 is a
// valid position.
uint64_t RTFileTell(RTFILE hFile)
{
    uint64_t off = 0;
    if (RT_FAILURE(RTFileSeek(hFile, 0, RTFILE_SEEK_CURRENT, &off)))
        return UINT64_MAX;
    return off;
}

int RTFileFlush(RTFILE hFile)
{
    if (!FlushFileBuffers(rtFileNative(hFile)))
        return RTErrConvertFromWinError(GetLastError());
    return SUCCESS;
}

int RTFileQuerySize(RTFILE hFile, uint64_t *pcbSize)
{
    *pcbSize = 0;
    HANDLE const hNative = rtFileNative(hFile);
    DWORD dwHigh = 0;
    SetLastError(NO_ERROR);
    DWORD const dwLow = GetFileSize(hNative, &dwHigh);
    // INVALID_FILE_SIZE can also be the low half of a real size, such as 0xFFFFFFFF bytes, so the
    // error value cleared above decides.
    DWORD const dwErr = dwLow == INVALID_FILE_SIZE ? GetLastError() : NO_ERROR;
    if (dwErr == NO_ERROR)
    {
        *pcbSize = ((uint64_t)dwHigh << 32) | dwLow;
        return SUCCESS;
    }
    // Converted before the device queries below change the error value; it is the result if the
    // handle is no disk either.
    int const rc = RTErrConvertFromWinError(dwErr);

    // Disk devices have no file size, but a geometry and a length.
    RTDISKGEOMETRY Geometry;
    __builtin_memset(&Geometry, 0, sizeof(Geometry));
    DWORD cbReturned = 0;
    if (DeviceIoControl(hNative, RT_IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &Geometry, sizeof(Geometry),
                        &cbReturned, nullptr)
        && (Geometry.MediaType == RT_MEDIA_TYPE_REMOVABLE || Geometry.MediaType == RT_MEDIA_TYPE_FIXED))
    {
        // Widening the first factor makes the whole product 64-bit: 1000 cylinders of 255 tracks
        // with 63 sectors of 512 bytes give 8225280000 bytes, beyond 32 bits. The product counts
        // whole cylinders, so the length query below replaces it when the device answers.
        uint64_t cbDisk = (uint64_t)Geometry.Cylinders.QuadPart * Geometry.TracksPerCylinder
                          * Geometry.SectorsPerTrack * Geometry.BytesPerSector;
        LARGE_INTEGER cbLength;
        cbLength.QuadPart = 0;
        if (DeviceIoControl(hNative, RT_IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &cbLength, sizeof(cbLength),
                            &cbReturned, nullptr))
            cbDisk = (uint64_t)cbLength.QuadPart;
        *pcbSize = cbDisk;
        return SUCCESS;
    }
    return rc;
}

int RTFileQueryFsType(RTFILE hFile, RTFSTYPE *penmType)
{
    *penmType = RTFSTYPE_UNKNOWN;
    union
    {
        FILE_FS_ATTRIBUTE_INFORMATION Info;
        uint8_t ab[4112];
    } u;
    __builtin_memset(&u, 0, sizeof(u));
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    NTSTATUS const rcNt =
        NtQueryVolumeInformationFile(rtFileNative(hFile), &Ios, &u, sizeof(u), FileFsAttributeInformation);
    if (!NT_SUCCESS(rcNt))
        return RTErrConvertFromNtStatus(rcNt);
    size_t cbName = u.Info.FileSystemNameLength;
    // The name length is in bytes and the name starts at offset 12, so at most 4112 - 12 = 4100
    // bytes of it lie inside the buffer. The clamp keeps rtFsTypeFromName within that.
    size_t const cbNameMax = sizeof(u) - __builtin_offsetof(FILE_FS_ATTRIBUTE_INFORMATION, FileSystemName);
    if (cbName > cbNameMax)
        cbName = cbNameMax;
    *penmType = rtFsTypeFromName((const RTUTF16 *)u.Info.FileSystemName, cbName);
    return SUCCESS;
}

int RTFileDelete(const char *pszFilename)
{
    return rtFsNtRemoveName(pszFilename, false);
}

// Moves a file but refuses a directory as the source. MoveFileExW gets no copy flag, so a move to
// another volume fails, and without RTFILEMOVE_FLAGS_REPLACE an existing target makes it fail as
// well.
int RTFileRename(const char *pszSrc, const char *pszDst, unsigned fRename)
{
    if (!RT_VALID_PTR(pszSrc) || !RT_VALID_PTR(pszDst))
        return ERR_INVALID_POINTER;
    if (fRename & ~RTFILEMOVE_FLAGS_REPLACE)
        return ERR_INVALID_PARAMETER;

    PRTUTF16 pwszSrc = nullptr;
    int rc = rtPathToWin32Form(&pwszSrc, pszSrc);
    if (RT_FAILURE(rc))
        return rc;
    PRTUTF16 pwszDst = nullptr;
    rc = rtPathToWin32Form(&pwszDst, pszDst);
    if (RT_SUCCESS(rc))
    {
        DWORD const fAttribs = GetFileAttributesW(rtWinW(pwszSrc));
        // INVALID_FILE_ATTRIBUTES has the directory bit set too, so it must be tested first;
        // otherwise a missing source would be reported as a directory.
        if (fAttribs == INVALID_FILE_ATTRIBUTES)
            rc = RTErrConvertFromWinError(GetLastError());
        else if (fAttribs & FILE_ATTRIBUTE_DIRECTORY)
            rc = ERR_IS_A_DIRECTORY;
        else if (!MoveFileExW(rtWinW(pwszSrc), rtWinW(pwszDst),
                              (fRename & RTFILEMOVE_FLAGS_REPLACE) ? MOVEFILE_REPLACE_EXISTING : 0))
            rc = RTErrConvertFromWinError(GetLastError());
        // Freed only where its conversion succeeded, while the source path below is freed in both
        // cases.
        rtPathFreeWin32Form(pwszDst);
    }
    rtPathFreeWin32Form(pwszSrc);
    return rc;
}

bool RTFileIsValid(RTFILE hFile)
{
    if (hFile == NIL_RTFILE)
        return false;
    // FILE_TYPE_UNKNOWN is also what a failure returns; the error value tells.
    SetLastError(NO_ERROR);
    switch (GetFileType(rtFileNative(hFile)))
    {
        case FILE_TYPE_DISK:
        case FILE_TYPE_CHAR:
        case FILE_TYPE_PIPE:
        case FILE_TYPE_REMOTE:
            return true;
        case FILE_TYPE_UNKNOWN:
            return GetLastError() == NO_ERROR;
        default:
            return false;
    }
}

// The value is stored before it is judged, so *phFile is written even when ERR_INVALID_HANDLE is
// returned. Only INVALID_HANDLE_VALUE is refused; RTFileIsValid is the call that asks the system.
int RTFileFromNative(PRTFILE phFile, intptr_t uNative)
{
    *phFile = (RTFILE)uNative;
    return (HANDLE)uNative == INVALID_HANDLE_VALUE ? ERR_INVALID_HANDLE : SUCCESS;
}
