// The status table: names and messages of every status the runtime knows,
// packed at compile time, and the lookup behind %Rrc, %Rrs and %Rra.
#include <pryx/err.h>

#include "internal/errpack.h"
#include "internal/errtable.h"

namespace
{

// The name is the constant's own spelling, so the list cannot drift from err.h.
#define RTERR_ENTRY(a_Name, a_pszMsg) { a_Name, #a_Name, a_pszMsg }

constexpr RTERRSRC g_aStatusSrc[] =
{
    RTERR_ENTRY(ERR_CRYPT_INVALID_ALGORITHM, "Invalid cryptographic algorithm specified"),
    RTERR_ENTRY(ERR_BLOCKED_BY_POLICY, "A code integrity or application control policy blocked the file"),
    RTERR_ENTRY(ERR_ELEVATION_REQUIRED, "The requested operation requires elevation"),
    RTERR_ENTRY(ERR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the caller"),
    RTERR_ENTRY(ERR_ACCOUNT_RESTRICTED, "Account restriction: password rules, expired password or disabled account"),
    RTERR_ENTRY(ERR_BUFFER_UNDERFLOW, "String shorter than the exact length that the caller required"),
    RTERR_ENTRY(ERR_TRUST_FAILURE, "A trust verification failed"),
    RTERR_ENTRY(ERR_GETOPT_INDEX_MISSING, "Option with an index was given without the index digits and has no default index"),
    RTERR_ENTRY(ERR_GETOPT_INVALID_ARGUMENT_FORMAT, "Option value has an invalid format"),
    RTERR_ENTRY(ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, "Option value missing"),
    RTERR_ENTRY(ERR_GETOPT_UNKNOWN_OPTION, "Unknown option"),
    RTERR_ENTRY(ERR_ENV_INVALID_VAR_NAME, "Environment variable name contains '='"),
    RTERR_ENTRY(ERR_ENV_VAR_NOT_FOUND, "Environment variable not defined"),
    RTERR_ENTRY(ERR_IMAGE_HASH_INVALID, "The digital signature of the image could not be verified"),
    RTERR_ENTRY(ERR_MODULE_NOT_FOUND, "Module file not found as a regular file in the system directory"),
    RTERR_ENTRY(ERR_SYMBOL_NOT_FOUND, "The procedure was not found in the module"),
    RTERR_ENTRY(ERR_BAD_EXE_FORMAT, "Not a valid executable image, or the file is corrupt"),
    RTERR_ENTRY(ERR_INVALID_EXE_SIGNATURE, "The program cannot run in this mode (bad executable signature)"),
    RTERR_ENTRY(ERR_NET_PROVIDER_INIT_FAILED, "The network service provider failed to initialise"),
    RTERR_ENTRY(ERR_NET_HOST_UNREACHABLE, "No route to the remote host"),
    RTERR_ENTRY(ERR_NET_HOST_DOWN, "The remote host is down"),
    RTERR_ENTRY(ERR_NET_CONNECTION_REFUSED, "The remote host refused the connection"),
    RTERR_ENTRY(ERR_NET_TOO_MANY_REFERENCES, "Too many references to a kernel object"),
    RTERR_ENTRY(ERR_NET_SHUT_DOWN, "The socket has been shut down"),
    RTERR_ENTRY(ERR_NET_NOT_CONNECTED, "The socket is not connected"),
    RTERR_ENTRY(ERR_NET_ALREADY_CONNECTED, "The socket is already connected"),
    RTERR_ENTRY(ERR_NET_NO_BUFFER_SPACE, "No buffer space for the socket operation"),
    RTERR_ENTRY(ERR_NET_CONNECTION_RESET, "The connection was reset by the remote host"),
    RTERR_ENTRY(ERR_NET_CONNECTION_ABORTED, "The connection was aborted by the local host"),
    RTERR_ENTRY(ERR_NET_CONNECTION_DROPPED, "The network dropped the connection on reset"),
    RTERR_ENTRY(ERR_NET_UNREACHABLE, "The network is unreachable"),
    RTERR_ENTRY(ERR_NET_DOWN, "The network is down"),
    RTERR_ENTRY(ERR_NET_ADDRESS_NOT_AVAILABLE, "The address is not available, or the name has no data of the requested type"),
    RTERR_ENTRY(ERR_NET_ADDRESS_IN_USE, "The address is already in use"),
    RTERR_ENTRY(ERR_NET_ADDRESS_FAMILY_NOT_SUPPORTED, "The address family is not supported by the protocol"),
    RTERR_ENTRY(ERR_NET_PROTOCOL_FAMILY_NOT_SUPPORTED, "The protocol family is not supported"),
    RTERR_ENTRY(ERR_NET_OPERATION_NOT_SUPPORTED, "The operation is not supported on the socket"),
    RTERR_ENTRY(ERR_NET_SOCKET_TYPE_NOT_SUPPORTED, "The socket type is not supported"),
    RTERR_ENTRY(ERR_NET_PROTOCOL_NOT_SUPPORTED, "The protocol is not supported"),
    RTERR_ENTRY(ERR_NET_BAD_PROTOCOL_OPTION, "Unknown or invalid protocol option"),
    RTERR_ENTRY(ERR_NET_PROTOCOL_TYPE, "Wrong protocol type for the socket"),
    RTERR_ENTRY(ERR_NET_MSG_SIZE, "The message is larger than the socket allows"),
    RTERR_ENTRY(ERR_NET_DEST_ADDRESS_REQUIRED, "A destination address is required"),
    RTERR_ENTRY(ERR_NET_NOT_SOCKET, "The handle is not a socket"),
    RTERR_ENTRY(ERR_NET_ALREADY_IN_PROGRESS, "An operation is already in progress on the socket"),
    RTERR_ENTRY(ERR_NET_IN_PROGRESS, "A blocking socket operation is in progress"),
    RTERR_ENTRY(ERR_NET_PRINT_FAILURE, "Print queue full, no spool space or printing cancelled"),
    RTERR_ENTRY(ERR_NET_NAME_NOT_FOUND, "The network name or device does not exist"),
    RTERR_ENTRY(ERR_NET_PATH_NOT_FOUND, "The network path or host was not found"),
    RTERR_ENTRY(ERR_NET_BUSY, "The network or the remote computer is busy or out of resources"),
    RTERR_ENTRY(ERR_NET_FAILURE, "A network request failed (remote computer, adapter, share or redirector)"),
    RTERR_ENTRY(ERR_SEM_NESTED, "Recursive entry into a lock that forbids nesting"),
    RTERR_ENTRY(ERR_SEM_DESTROYED, "Semaphore destroyed while waiting"),
    RTERR_ENTRY(ERR_SEM_NOT_FOUND, "The system semaphore name was not found"),
    RTERR_ENTRY(ERR_SEM_OWNER_DIED, "Wait satisfied by an abandoned object"),
    RTERR_ENTRY(ERR_SEM_BUSY, "The lock is owned by another thread"),
    RTERR_ENTRY(ERR_TOO_MANY_SEM_POSTS, "Too many posts were made to a semaphore"),
    RTERR_ENTRY(ERR_NOT_OWNER, "Release of a lock by a thread that does not own it"),
    RTERR_ENTRY(ERR_TOO_MANY_SEM_REQUESTS, "The semaphore cannot be set again"),
    RTERR_ENTRY(ERR_SEM_IS_SET, "The semaphore is set and cannot be closed"),
    RTERR_ENTRY(ERR_EXCL_SEM_ALREADY_OWNED, "The exclusive semaphore is owned by another process"),
    RTERR_ENTRY(ERR_TOO_MANY_SEMAPHORES, "No more semaphores can be created"),
    RTERR_ENTRY(ERR_MORE_DATA, "More data is available"),
    RTERR_ENTRY(ERR_PIPE_NOT_CONNECTED, "No process is on the other end of the pipe"),
    RTERR_ENTRY(ERR_NO_DATA, "No data"),
    RTERR_ENTRY(ERR_PIPE_BUSY, "All pipe instances are busy"),
    RTERR_ENTRY(ERR_BAD_PIPE, "The pipe state is not valid"),
    RTERR_ENTRY(ERR_BROKEN_PIPE, "The pipe has been ended"),
    RTERR_ENTRY(ERR_PIPE_IN_USE, "The pipe is already connected or still waiting for a client"),
    RTERR_ENTRY(ERR_GENERAL_FAILURE, "General failure"),
    RTERR_ENTRY(ERR_SECTOR_NOT_FOUND, "The drive cannot find the requested sector"),
    RTERR_ENTRY(ERR_BAD_COMMAND_LENGTH, "A command of the wrong length was sent to the device"),
    RTERR_ENTRY(ERR_CRC_ERROR, "Data error (cyclic redundancy check)"),
    RTERR_ENTRY(ERR_INVALID_FUNCTION, "Request not valid for this device"),
    RTERR_ENTRY(ERR_DEVICE_NOT_READY, "The device is not ready"),
    RTERR_ENTRY(ERR_UNKNOWN_UNIT, "The device unit cannot be found"),
    RTERR_ENTRY(ERR_INTERNAL_ERROR_5, "Internal error, fifth kind: an unexpected state"),
    RTERR_ENTRY(ERR_INTERNAL_ERROR_4, "Internal error, fourth kind: an unexpected state"),
    RTERR_ENTRY(ERR_INTERNAL_ERROR_3, "Internal error, third kind: an unexpected state"),
    RTERR_ENTRY(ERR_INTERNAL_ERROR_2, "Internal error, second kind: an unexpected state"),
    RTERR_ENTRY(ERR_INTERNAL_ERROR, "Internal error (unexpected value or state)"),
    RTERR_ENTRY(ERR_NO_MORE_SEARCH_HANDLES, "No more search handles are available"),
    RTERR_ENTRY(ERR_NO_MORE_FILES, "No more entries in the enumeration"),
    RTERR_ENTRY(ERR_MEDIA_NOT_PRESENT, "No medium in the drive"),
    RTERR_ENTRY(ERR_IS_A_SYMLINK, "The object is a symbolic link or reparse point where a file was expected"),
    RTERR_ENTRY(ERR_TOO_MANY_SYMLINKS, "Too many levels of symbolic links, or a reparse point not resolved"),
    RTERR_ENTRY(ERR_UNKNOWN_DISK_FORMAT, "The disk has a format the system cannot read"),
    RTERR_ENTRY(ERR_DRIVE_LOCKED, "The drive is locked by another process"),
    RTERR_ENTRY(ERR_DISK_FULL, "No space left on the volume"),
    RTERR_ENTRY(ERR_INVALID_DRIVE, "The drive cannot be found"),
    RTERR_ENTRY(ERR_PATH_ZERO_LENGTH, "Empty path"),
    RTERR_ENTRY(ERR_PATH_NO_ROOT_SLASH, "The base path is a root without a separator to attach a relative path to"),
    RTERR_ENTRY(ERR_TYPE_MISMATCH, "The object is of the wrong type"),
    RTERR_ENTRY(ERR_FILE_TOO_BIG, "The write would pass the maximum file size of the file system"),
    RTERR_ENTRY(ERR_IS_A_DIRECTORY, "The object is a directory where a file was expected"),
    RTERR_ENTRY(ERR_NOT_A_DIRECTORY, "The object is not a directory"),
    RTERR_ENTRY(ERR_DIR_NOT_EMPTY, "The directory is not empty"),
    RTERR_ENTRY(ERR_FILE_NOT_LOCKED, "The region of the file is not locked"),
    RTERR_ENTRY(ERR_UNKNOWN_FILE_SYSTEM, "The volume holds no recognised file system"),
    RTERR_ENTRY(ERR_FILENAME_TOO_LONG, "The path is too long"),
    RTERR_ENTRY(ERR_NOT_SAME_DEVICE, "The file cannot be moved to another drive"),
    RTERR_ENTRY(ERR_CANT_REMOVE_DIR, "The directory cannot be removed (current directory or not empty)"),
    RTERR_ENTRY(ERR_CANT_CREATE, "The file or directory cannot be created"),
    RTERR_ENTRY(ERR_FILE_LOCK_VIOLATION, "Another process has locked a region of the file"),
    RTERR_ENTRY(ERR_FILE_LOCK_FAILED, "A region of the file could not be locked"),
    RTERR_ENTRY(ERR_SHARING_VIOLATION, "The file is open elsewhere in a way that forbids this access"),
    RTERR_ENTRY(ERR_WRITE_PROTECT, "The medium is write-protected"),
    RTERR_ENTRY(ERR_WRITE_ERROR, "Write error (nothing was written)"),
    RTERR_ENTRY(ERR_READ_ERROR, "The device cannot be read"),
    RTERR_ENTRY(ERR_EOF, "End of file reached before the requested amount was read"),
    RTERR_ENTRY(ERR_SEEK_ON_DEVICE, "Seek is not possible on this device or pipe"),
    RTERR_ENTRY(ERR_NEGATIVE_SEEK, "Seek to a position before the start of the file"),
    RTERR_ENTRY(ERR_SEEK_FAILED, "The drive cannot locate the requested area"),
    RTERR_ENTRY(ERR_TOO_MANY_OPEN_FILES, "Too many open files"),
    RTERR_ENTRY(ERR_ALREADY_EXISTS, "The file or directory already exists"),
    RTERR_ENTRY(ERR_INVALID_NAME, "The file or path name is not valid"),
    RTERR_ENTRY(ERR_PATH_NOT_FOUND, "Path not found"),
    RTERR_ENTRY(ERR_FILE_NOT_FOUND, "File not found"),
    RTERR_ENTRY(ERR_OPEN_FAILED, "The file or device could not be opened"),
    RTERR_ENTRY(ERR_AUTHENTICATION_FAILURE, "Logon refused (user name, password, guest access) or domain trust failed"),
    RTERR_ENTRY(ERR_END_OF_STRING, "End of string reached"),
    RTERR_ENTRY(ERR_NOT_FOUND, "The requested element or service was not found"),
    RTERR_ENTRY(ERR_TRAILING_SPACES, "The number is followed by blanks where the whole text had to be the number"),
    RTERR_ENTRY(ERR_TRAILING_CHARS, "The number is followed by other characters where the whole text had to be the number"),
    RTERR_ENTRY(ERR_CANCELLED, "The operation was cancelled"),
    RTERR_ENTRY(ERR_NO_CODE_POINT_MEMORY, "A code point array could not be allocated"),
    RTERR_ENTRY(ERR_NO_STR_MEMORY, "A string buffer could not be allocated"),
    RTERR_ENTRY(ERR_NO_UTF8_MEMORY, "A UTF-8 string could not be allocated"),
    RTERR_ENTRY(ERR_CODE_POINT_TOO_BIG, "The code point is above U+10FFFF"),
    RTERR_ENTRY(ERR_INVALID_UTF16, "Malformed UTF-16 (unpaired surrogate)"),
    RTERR_ENTRY(ERR_INVALID_UTF8, "Malformed UTF-8"),
    RTERR_ENTRY(ERR_SURROGATE_CODE_POINT, "UTF-8 encodes a surrogate code point"),
    RTERR_ENTRY(ERR_NONCHARACTER_CODE_POINT, "The string holds the code point U+FFFE or U+FFFF"),
    RTERR_ENTRY(ERR_NO_TRANSLATION, "A character has no mapping in the target code page"),
    RTERR_ENTRY(ERR_NO_DIGITS, "The text to convert to a number has no digits"),
    RTERR_ENTRY(ERR_PARSE_ERROR, "The text does not have the expected shape"),
    RTERR_ENTRY(ERR_TRY_AGAIN, "The operation would block or the resource is busy for now; try again"),
    RTERR_ENTRY(ERR_THREAD_RUNNING, "The thread has not ended yet"),
    RTERR_ENTRY(ERR_INVALID_UUID_FORMAT, "The text is not a valid UUID"),
    RTERR_ENTRY(ERR_MISMATCH, "Mismatch: the data differs from what was expected"),
    RTERR_ENTRY(ERR_SIGNAL_INVALID, "Invalid signal number"),
    RTERR_ENTRY(ERR_SIGNAL_PENDING, "A signal is already pending"),
    RTERR_ENTRY(ERR_SIGNAL_REFUSED, "The signal was refused or could not be sent"),
    RTERR_ENTRY(ERR_MAX_PROCESSES_REACHED, "No more processes can be created"),
    RTERR_ENTRY(ERR_MAX_THREADS_REACHED, "No more threads can be created"),
    RTERR_ENTRY(ERR_BUFFER_OVERFLOW, "Buffer overflow: the destination buffer is too small"),
    RTERR_ENTRY(ERR_TIMEOUT, "Timed out"),
    RTERR_ENTRY(ERR_INTERRUPTED, "Interrupted"),
    RTERR_ENTRY(ERR_ACCESS_DENIED, "Access denied"),
    RTERR_ENTRY(ERR_NOT_SUPPORTED, "Not supported on this host"),
    RTERR_ENTRY(ERR_NOT_IMPLEMENTED, "Not implemented"),
    RTERR_ENTRY(ERR_UNRESOLVED_ERROR, "A Windows or NT error without a matching status"),
    RTERR_ENTRY(ERR_THREAD_NOT_WAITABLE, "The thread is not waitable (or was already waited for)"),
    RTERR_ENTRY(ERR_THREAD_IS_DEAD, "The thread ended without reporting an exit status"),
    RTERR_ENTRY(ERR_FAILED_TO_SET_SELF_TLS, "The thread self pointer could not be stored in thread-local storage"),
    RTERR_ENTRY(ERR_NO_TLS_FOR_SELF, "No thread-local slot for the thread self pointer"),
    RTERR_ENTRY(ERR_WRONG_ORDER, "Called before the runtime recorded what it needs"),
    RTERR_ENTRY(ERR_INVALID_FMODE, "Invalid file mode"),
    RTERR_ENTRY(ERR_NO_TMP_MEMORY, "A temporary work buffer could not be allocated"),
    RTERR_ENTRY(ERR_NOT_A_REPARSE_POINT, "The file or directory is not a reparse point"),
    RTERR_ENTRY(ERR_INVALID_FLAGS, "Invalid flags"),
    RTERR_ENTRY(ERR_NOT_AVAILABLE, "Not available on this platform"),
    RTERR_ENTRY(ERR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running"),
    RTERR_ENTRY(ERR_NO_MEMORY, "Out of memory"),
    RTERR_ENTRY(ERR_INVALID_POINTER, "Invalid pointer"),
    RTERR_ENTRY(ERR_INVALID_HANDLE, "Invalid handle"),
    RTERR_ENTRY(ERR_INVALID_PARAMETER, "Invalid parameter"),
    RTERR_ENTRY(SUCCESS, "Success"),
    RTERR_ENTRY(INF_ALREADY_INITIALIZED, "Already initialised"),
    RTERR_ENTRY(WRN_NUMBER_TOO_BIG, "The number does not fit the destination type (value truncated)"),
    RTERR_ENTRY(WRN_NEGATIVE_UNSIGNED, "A minus sign was applied to an unsigned number (value negated)"),
    RTERR_ENTRY(WRN_TRAILING_CHARS, "The number is followed by other characters"),
    RTERR_ENTRY(WRN_TRAILING_SPACES, "The number is followed by blanks"),
    RTERR_ENTRY(INF_GETOPT_NOT_OPTION, "The argument is not an option"),
};

#undef RTERR_ENTRY

constexpr size_t g_cStatuses = RT_ELEMENTS(g_aStatusSrc);
constexpr auto g_StatusPacked = rtErrPack<g_cStatuses, 2 * rtErrPackPlainSize(g_aStatusSrc)>(g_aStatusSrc);
constexpr RTERRTABLE<g_cStatuses, g_StatusPacked.cbArea> g_StatusTable = rtErrPackTrim<g_StatusPacked.cbArea>(g_StatusPacked);
static_assert(rtErrPackVerify(g_StatusTable, g_aStatusSrc), "a packed status text does not expand to its source");

constexpr RTERRTEXTAREA g_StatusTexts = {g_StatusTable.achArea, g_StatusTable.cbArea, g_StatusTable.auDict};

} // namespace

size_t rtErrExpandText(const RTERRTEXTAREA *pArea, uint32_t off, uint32_t cb,
                       RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    return rtErrExpand(*pArea, off, cb, [=](const char *pch, size_t cch) { return pfnOutput(pvArgOutput, pch, cch); });
}

const RTSTATUSENTRY *rtErrStatusTable(size_t *pcEntries)
{
    *pcEntries = g_cStatuses;
    return g_StatusTable.aEntries;
}

const RTERRTEXTAREA *rtErrStatusTexts(void)
{
    return &g_StatusTexts;
}

const RTSTATUSENTRY *RTErrLookupStatus(int rc)
{
    size_t iLow = 0;
    size_t iHigh = g_cStatuses;
    while (iLow < iHigh)
    {
        size_t const iMid = iLow + (iHigh - iLow) / 2;
        int const iValue = rtErrEntryValue(g_StatusTable.aEntries[iMid]); // compared as int: no 16-bit aliasing
        if (rc == iValue)
            return &g_StatusTable.aEntries[iMid];
        if (rc < iValue)
            iHigh = iMid;
        else
            iLow = iMid + 1;
    }
    return nullptr;
}

size_t RTErrFormatName(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    if (!pEntry)
        return 0;
    return rtErrExpandText(&g_StatusTexts, rtErrEntryNameOff(*pEntry), rtErrEntryNameLen(*pEntry), pfnOutput, pvArgOutput);
}

size_t RTErrFormatMessage(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    if (!pEntry)
        return 0;
    return rtErrExpandText(&g_StatusTexts, rtErrEntryMsgOff(*pEntry), rtErrEntryMsgLen(*pEntry), pfnOutput, pvArgOutput);
}
