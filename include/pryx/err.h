// Status codes: 0 is success, negative values are errors (ERR_), positive
// values are successes that carry information (INF_) or a warning (WRN_).
#pragma once

#include <pryx/types.h>

inline constexpr bool RT_SUCCESS(int rc) { return rc >= 0; }
inline constexpr bool RT_FAILURE(int rc) { return rc < 0; }

inline constexpr int ERR_BUFFER_UNDERFLOW = -22401; // string shorter than the exact length that the caller required
inline constexpr int ERR_GETOPT_INDEX_MISSING = -829; // option with an index was given without the index digits and has no default index
inline constexpr int ERR_GETOPT_INVALID_ARGUMENT_FORMAT = -827; // option value has an invalid format
inline constexpr int ERR_GETOPT_REQUIRED_ARGUMENT_MISSING = -826; // option value missing
inline constexpr int ERR_GETOPT_UNKNOWN_OPTION = -825; // option parser met an unknown option
inline constexpr int ERR_ENV_INVALID_VAR_NAME = -752; // environment variable name contains '='
inline constexpr int ERR_ENV_VAR_NOT_FOUND = -750; // environment variable not defined
inline constexpr int ERR_MODULE_NOT_FOUND = -610; // module file not found as a regular file in the system directory
inline constexpr int ERR_SEM_NESTED = -364; // recursive entry into a lock that forbids nesting
inline constexpr int ERR_SEM_DESTROYED = -363; // semaphore destroyed while waiting
inline constexpr int ERR_SEM_OWNER_DIED = -361; // wait satisfied by an abandoned object
inline constexpr int ERR_SEM_BUSY = -360; // lock is owned by another thread (try-enter)
inline constexpr int ERR_NOT_OWNER = -355; // release of a write lock by a thread that does not own it
inline constexpr int ERR_NO_DATA = -304; // no data
inline constexpr int ERR_GENERAL_FAILURE = -257; // general failure
inline constexpr int ERR_INVALID_FUNCTION = -253; // request not valid for this device
inline constexpr int ERR_INTERNAL_ERROR_5 = -229; // internal error, fifth kind: an unexpected state
inline constexpr int ERR_INTERNAL_ERROR_4 = -228; // internal error, fourth kind: an unexpected state
inline constexpr int ERR_INTERNAL_ERROR_3 = -227; // internal error, third kind: an unexpected state
inline constexpr int ERR_INTERNAL_ERROR_2 = -226; // internal error, second kind: an unexpected state
inline constexpr int ERR_INTERNAL_ERROR = -225; // internal error (unexpected enum value or state)
inline constexpr int ERR_NO_MORE_FILES = -201; // a directory or object enumeration has no more entries
inline constexpr int ERR_MEDIA_NOT_PRESENT = -165; // no medium in the drive
inline constexpr int ERR_IS_A_SYMLINK = -160; // object is a reparse point / symbolic link where a file was expected
inline constexpr int ERR_DISK_FULL = -152; // no space left on the volume
inline constexpr int ERR_PATH_ZERO_LENGTH = -145; // empty path (or only separators where a path part is expected)
inline constexpr int ERR_PATH_NO_ROOT_SLASH = -142; // base path is only a root without a separator to attach a relative path to
inline constexpr int ERR_TYPE_MISMATCH = -141; // object is of the wrong type
inline constexpr int ERR_FILE_TOO_BIG = -128; // write would pass the file system's maximum file size
inline constexpr int ERR_IS_A_DIRECTORY = -127; // object is a directory where a file was expected
inline constexpr int ERR_NOT_A_DIRECTORY = -126; // object is not a directory
inline constexpr int ERR_DIR_NOT_EMPTY = -125; // directory still has entries
inline constexpr int ERR_FILENAME_TOO_LONG = -120; // path too long for the native form
inline constexpr int ERR_SHARING_VIOLATION = -114; // the file is open elsewhere in a way that forbids this access
inline constexpr int ERR_WRITE_ERROR = -112; // write made no progress (zero bytes written)
inline constexpr int ERR_EOF = -110; // end of file reached before the requested amount was read
inline constexpr int ERR_TOO_MANY_OPEN_FILES = -106; // too many open files
inline constexpr int ERR_ALREADY_EXISTS = -105; // file or directory already exists
inline constexpr int ERR_INVALID_NAME = -104; // the file or path name is not valid
inline constexpr int ERR_PATH_NOT_FOUND = -103; // path not found
inline constexpr int ERR_FILE_NOT_FOUND = -102; // file not found
inline constexpr int ERR_END_OF_STRING = -83; // bounded code-point decode called with no bytes left
inline constexpr int ERR_TRAILING_SPACES = -77; // number followed by blanks where the whole text had to be the number
inline constexpr int ERR_TRAILING_CHARS = -76; // number followed by other characters where the whole text had to be the number
inline constexpr int ERR_NO_CODE_POINT_MEMORY = -66; // a code-point array could not be allocated
inline constexpr int ERR_NO_STR_MEMORY = -65; // a string buffer could not be allocated
inline constexpr int ERR_NO_UTF8_MEMORY = -64; // a UTF-8 string could not be allocated
inline constexpr int ERR_CODE_POINT_TOO_BIG = -63; // UTF-8 code point above U+10FFFF where UTF-16 is wanted
inline constexpr int ERR_INVALID_UTF16 = -62; // malformed UTF-16 (unpaired surrogate)
inline constexpr int ERR_INVALID_UTF8 = -61; // malformed UTF-8 (bad lead byte, bad or missing continuation byte, overlong form)
inline constexpr int ERR_SURROGATE_CODE_POINT = -60; // UTF-8 encodes a surrogate code point U+D800..U+DFFF
inline constexpr int ERR_NONCHARACTER_CODE_POINT = -59; // a string holds the code point U+FFFE or U+FFFF (UTF-8 or UTF-16)
inline constexpr int ERR_NO_DIGITS = -56; // text to convert to a number has no digits
inline constexpr int ERR_PARSE_ERROR = -53; // text does not have the expected shape
inline constexpr int ERR_THREAD_RUNNING = -51; // exit status placeholder of a thread that has not ended
inline constexpr int ERR_MISMATCH = -48; // extracted file differs from what was written (size, file identity or contents)
inline constexpr int ERR_BUFFER_OVERFLOW = -41; // destination buffer too small
inline constexpr int ERR_TIMEOUT = -40; // wait timed out
inline constexpr int ERR_INTERRUPTED = -39; // wait interrupted by an alert or APC and not resumed
inline constexpr int ERR_ACCESS_DENIED = -38; // access denied
inline constexpr int ERR_NOT_SUPPORTED = -37; // feature not available on this host
inline constexpr int ERR_NOT_IMPLEMENTED = -36; // request not implemented by the object
inline constexpr int ERR_UNRESOLVED_ERROR = -35; // a Windows or NT error that the conversion does not know
inline constexpr int ERR_THREAD_NOT_WAITABLE = -30; // thread was not created waitable (or was already waited for)
inline constexpr int ERR_THREAD_IS_DEAD = -29; // thread ended without reporting an exit status
inline constexpr int ERR_FAILED_TO_SET_SELF_TLS = -24; // the thread self pointer could not be stored in thread-local storage
inline constexpr int ERR_NO_TLS_FOR_SELF = -23; // no thread-local slot could be allocated for the thread self pointer
inline constexpr int ERR_WRONG_ORDER = -22; // called before the runtime recorded what it needs
inline constexpr int ERR_INVALID_FMODE = -21; // mode word with invalid permission or type bits
inline constexpr int ERR_NO_TMP_MEMORY = -20; // a temporary work buffer could not be allocated
inline constexpr int ERR_INVALID_FLAGS = -13; // flag or mode combination not valid
inline constexpr int ERR_NOT_AVAILABLE = -12; // requested variant not available on this platform
inline constexpr int ERR_NO_MEMORY = -8; // allocation failed
inline constexpr int ERR_INVALID_POINTER = -6; // argument is not a valid pointer
inline constexpr int ERR_INVALID_HANDLE = -4; // handle is not valid
inline constexpr int ERR_INVALID_PARAMETER = -2; // invalid argument
inline constexpr int SUCCESS = 0; // success
inline constexpr int INF_ALREADY_INITIALIZED = 28; // initialisation already done
inline constexpr int WRN_NUMBER_TOO_BIG = 55; // number converted but does not fit the destination type (value truncated)
inline constexpr int WRN_NEGATIVE_UNSIGNED = 57; // a minus sign was applied to an unsigned number (value negated)
inline constexpr int WRN_TRAILING_CHARS = 76; // number converted; other characters follow it
inline constexpr int WRN_TRAILING_SPACES = 77; // number converted; only blanks follow it
inline constexpr int INF_GETOPT_NOT_OPTION = 828; // argument is not an option

// Further codes that the Windows and NT error conversions return; each names
// the Windows condition it stands for.
inline constexpr int ERR_SERVICE_ALREADY_RUNNING = -9; // an instance of the service is already running
inline constexpr int ERR_NOT_A_REPARSE_POINT = -19; // the file or directory is not a reparse point
inline constexpr int ERR_MAX_THREADS_REACHED = -43; // no more threads can be created
inline constexpr int ERR_MAX_PROCESSES_REACHED = -44; // no more processes can be created
inline constexpr int ERR_SIGNAL_REFUSED = -45; // the signal was refused or could not be sent
inline constexpr int ERR_SIGNAL_PENDING = -46; // a signal is already pending
inline constexpr int ERR_SIGNAL_INVALID = -47; // invalid signal number
inline constexpr int ERR_INVALID_UUID_FORMAT = -49; // the text is not a valid UUID
inline constexpr int ERR_TRY_AGAIN = -52; // the operation would block or the resource is busy for now
inline constexpr int ERR_NO_TRANSLATION = -58; // a character has no mapping in the target code page
inline constexpr int ERR_CANCELLED = -70; // the operation was cancelled
inline constexpr int ERR_NOT_FOUND = -78; // the requested element or service was not found
inline constexpr int ERR_AUTHENTICATION_FAILURE = -89; // logon refused or domain trust failed
inline constexpr int ERR_OPEN_FAILED = -101; // the file or device could not be opened
inline constexpr int ERR_SEEK_FAILED = -107; // the drive cannot locate the requested area
inline constexpr int ERR_NEGATIVE_SEEK = -108; // seek to a position before the start of the file
inline constexpr int ERR_SEEK_ON_DEVICE = -109; // seek is not possible on this device or pipe
inline constexpr int ERR_READ_ERROR = -111; // the device cannot be read
inline constexpr int ERR_WRITE_PROTECT = -113; // the medium is write-protected
inline constexpr int ERR_FILE_LOCK_FAILED = -115; // a region of the file could not be locked
inline constexpr int ERR_FILE_LOCK_VIOLATION = -116; // another process has locked a region of the file
inline constexpr int ERR_CANT_CREATE = -117; // the file or directory cannot be created
inline constexpr int ERR_CANT_REMOVE_DIR = -118; // the directory cannot be removed (current directory or not empty)
inline constexpr int ERR_NOT_SAME_DEVICE = -119; // the file cannot be moved to another drive
inline constexpr int ERR_UNKNOWN_FILE_SYSTEM = -122; // the volume holds no recognised file system
inline constexpr int ERR_FILE_NOT_LOCKED = -123; // the region of the file is not locked
inline constexpr int ERR_INVALID_DRIVE = -151; // the drive cannot be found
inline constexpr int ERR_DRIVE_LOCKED = -154; // the drive is locked by another process
inline constexpr int ERR_UNKNOWN_DISK_FORMAT = -155; // the disk has a format the system cannot read
inline constexpr int ERR_TOO_MANY_SYMLINKS = -156; // too many levels of symbolic links, or a reparse point not resolved
inline constexpr int ERR_NO_MORE_SEARCH_HANDLES = -202; // no more search handles are available
inline constexpr int ERR_UNKNOWN_UNIT = -251; // the device unit cannot be found
inline constexpr int ERR_DEVICE_NOT_READY = -252; // the device is not ready
inline constexpr int ERR_CRC_ERROR = -254; // data error (cyclic redundancy check)
inline constexpr int ERR_BAD_COMMAND_LENGTH = -255; // a command of the wrong length was sent to the device
inline constexpr int ERR_SECTOR_NOT_FOUND = -256; // the drive cannot find the requested sector
inline constexpr int ERR_PIPE_IN_USE = -300; // the pipe is already connected or still waiting for a client
inline constexpr int ERR_BROKEN_PIPE = -301; // the pipe has been ended
inline constexpr int ERR_BAD_PIPE = -302; // the pipe state is not valid
inline constexpr int ERR_PIPE_BUSY = -303; // all pipe instances are busy
inline constexpr int ERR_PIPE_NOT_CONNECTED = -305; // no process is on the other end of the pipe
inline constexpr int ERR_MORE_DATA = -306; // more data is available
inline constexpr int ERR_TOO_MANY_SEMAPHORES = -351; // no more semaphores can be created
inline constexpr int ERR_EXCL_SEM_ALREADY_OWNED = -352; // the exclusive semaphore is owned by another process
inline constexpr int ERR_SEM_IS_SET = -353; // the semaphore is set and cannot be closed
inline constexpr int ERR_TOO_MANY_SEM_REQUESTS = -354; // the semaphore cannot be set again
inline constexpr int ERR_TOO_MANY_SEM_POSTS = -357; // too many posts were made to a semaphore
inline constexpr int ERR_SEM_NOT_FOUND = -362; // the system semaphore name was not found
inline constexpr int ERR_NET_FAILURE = -400; // a network request failed (remote computer, adapter, share or redirector)
inline constexpr int ERR_NET_BUSY = -401; // the network or the remote computer is busy or out of resources
inline constexpr int ERR_NET_PATH_NOT_FOUND = -402; // the network path or host was not found
inline constexpr int ERR_NET_NAME_NOT_FOUND = -403; // the network name or device does not exist
inline constexpr int ERR_NET_PRINT_FAILURE = -404; // print queue full, no spool space or printing cancelled
inline constexpr int ERR_NET_IN_PROGRESS = -436; // a blocking socket operation is in progress
inline constexpr int ERR_NET_ALREADY_IN_PROGRESS = -437; // an operation is already in progress on the socket
inline constexpr int ERR_NET_NOT_SOCKET = -438; // the handle is not a socket
inline constexpr int ERR_NET_DEST_ADDRESS_REQUIRED = -439; // a destination address is required
inline constexpr int ERR_NET_MSG_SIZE = -440; // the message is larger than the socket allows
inline constexpr int ERR_NET_PROTOCOL_TYPE = -441; // wrong protocol type for the socket
inline constexpr int ERR_NET_BAD_PROTOCOL_OPTION = -442; // unknown or invalid protocol option
inline constexpr int ERR_NET_PROTOCOL_NOT_SUPPORTED = -443; // protocol not supported
inline constexpr int ERR_NET_SOCKET_TYPE_NOT_SUPPORTED = -444; // socket type not supported
inline constexpr int ERR_NET_OPERATION_NOT_SUPPORTED = -445; // operation not supported on the socket
inline constexpr int ERR_NET_PROTOCOL_FAMILY_NOT_SUPPORTED = -446; // protocol family not supported
inline constexpr int ERR_NET_ADDRESS_FAMILY_NOT_SUPPORTED = -447; // address family not supported by the protocol
inline constexpr int ERR_NET_ADDRESS_IN_USE = -448; // address already in use
inline constexpr int ERR_NET_ADDRESS_NOT_AVAILABLE = -449; // address not available, or the name has no data of the requested type
inline constexpr int ERR_NET_DOWN = -450; // the network is down
inline constexpr int ERR_NET_UNREACHABLE = -451; // the network is unreachable
inline constexpr int ERR_NET_CONNECTION_DROPPED = -452; // the network dropped the connection on reset
inline constexpr int ERR_NET_CONNECTION_ABORTED = -453; // the connection was aborted by the local host
inline constexpr int ERR_NET_CONNECTION_RESET = -454; // the connection was reset by the remote host
inline constexpr int ERR_NET_NO_BUFFER_SPACE = -455; // no buffer space for the socket operation
inline constexpr int ERR_NET_ALREADY_CONNECTED = -456; // the socket is already connected
inline constexpr int ERR_NET_NOT_CONNECTED = -457; // the socket is not connected
inline constexpr int ERR_NET_SHUT_DOWN = -458; // the socket has been shut down
inline constexpr int ERR_NET_TOO_MANY_REFERENCES = -459; // too many references to a kernel object
inline constexpr int ERR_NET_CONNECTION_REFUSED = -461; // the remote host refused the connection
inline constexpr int ERR_NET_HOST_DOWN = -464; // the remote host is down
inline constexpr int ERR_NET_HOST_UNREACHABLE = -465; // no route to the remote host
inline constexpr int ERR_NET_PROVIDER_INIT_FAILED = -468; // the network service provider failed to initialise
inline constexpr int ERR_INVALID_EXE_SIGNATURE = -600; // the program cannot run in this mode (bad executable signature)
inline constexpr int ERR_BAD_EXE_FORMAT = -608; // not a valid executable image, or the file is corrupt
inline constexpr int ERR_SYMBOL_NOT_FOUND = -609; // the procedure was not found in the module
inline constexpr int ERR_IMAGE_HASH_INVALID = -619; // the digital signature of the image could not be verified
inline constexpr int ERR_TRUST_FAILURE = -3775; // a trust verification failed
inline constexpr int ERR_ACCOUNT_RESTRICTED = -22405; // account restriction: password rules, expired password or disabled account
inline constexpr int ERR_PRIVILEGE_NOT_HELD = -22410; // a required privilege is not held
inline constexpr int ERR_ELEVATION_REQUIRED = -22419; // the operation requires elevation
inline constexpr int ERR_BLOCKED_BY_POLICY = -22430; // a code integrity or application control policy blocked the file
inline constexpr int ERR_CRYPT_INVALID_ALGORITHM = -23502; // invalid cryptographic algorithm

// Status table. Each status the runtime knows has an entry with its name
// ("ERR_FILE_NOT_FOUND") and a short message ("File not found"). The entry is
// opaque: its texts are stored packed and are expanded straight into the
// format engine's output callback, so printing a status allocates nothing.
// All functions below are pure lookups over constant tables: any thread may
// call them at any time, also before the runtime is initialised.
typedef struct RTSTATUSENTRY RTSTATUSENTRY;

// Returns the entry of rc, or null when rc is not in the table (values
// outside -32768..32767 never are). The entry is constant data that lives as
// long as the process; it is never freed.
const RTSTATUSENTRY *RTErrLookupStatus(int rc);

// Writes the entry's name through pfnOutput(pvArgOutput, pach, cch) in one or
// more pieces, without a terminator, and returns the sum of pfnOutput's
// results. A null pEntry writes nothing and returns 0.
size_t RTErrFormatName(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput);

// As RTErrFormatName, for the entry's message (UTF-8).
size_t RTErrFormatMessage(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput);

// Name of a Windows error code: "ERROR_SUCCESS" for 0, null for every other
// code. The string is static and NUL-terminated.
const char *RTErrLookupWinError(uint32_t uNativeCode);

// Status code for a Windows error code as GetLastError returns it (also the
// Winsock codes and a few HRESULTs). 0 gives SUCCESS; a code without a
// mapping gives ERR_UNRESOLVED_ERROR and is reported nowhere.
int RTErrConvertFromWinError(uint32_t uNativeCode);

// Status code for an NT status value. 0 gives SUCCESS; a value without a
// mapping gives ERR_UNRESOLVED_ERROR.
int RTErrConvertFromNtStatus(int32_t rcNt);
