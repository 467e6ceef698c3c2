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
