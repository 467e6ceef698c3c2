// The Windows error and NT status conversions against the switch statements
// they were before they became tables: the same status for every 16-bit code
// and for the same codes with other high bits.
#include <gtest/gtest.h>

#include <pryx/err.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace
{

// The former RTErrConvertFromWinError, word for word.
int RefConvertFromWinError(uint32_t uNativeCode)
{
    // The contiguous Winsock codes keep their offset: WSAEINPROGRESS (10036)
    // is -436 and so on; the gaps in this run have mappings of their own below.
    if ((uNativeCode >= 10036 && uNativeCode <= 10059)
        || uNativeCode == 10061 || uNativeCode == 10064 || uNativeCode == 10065)
        return -(int)(uNativeCode - 9600);

    switch (uNativeCode)
    {
        case 0:     return SUCCESS;

        case 87:    // ERROR_INVALID_PARAMETER
        case 160:   // ERROR_BAD_ARGUMENTS
        case 1004:  // ERROR_INVALID_FLAGS
        case 10022: // WSAEINVAL
            return ERR_INVALID_PARAMETER;
        case 6:     // ERROR_INVALID_HANDLE
        case 130:   // ERROR_DIRECT_ACCESS_HANDLE
        case 10009: // WSAEBADF
            return ERR_INVALID_HANDLE;
        case 487:   // ERROR_INVALID_ADDRESS
        case 998:   // ERROR_NOACCESS
        case 10014: // WSAEFAULT
            return ERR_INVALID_POINTER;
        case 8:     // ERROR_NOT_ENOUGH_MEMORY
        case 14:    // ERROR_OUTOFMEMORY
        case 1450:  // ERROR_NO_SYSTEM_RESOURCES
            return ERR_NO_MEMORY;
        case 1056:  return ERR_SERVICE_ALREADY_RUNNING;  // ERROR_SERVICE_ALREADY_RUNNING
        case 4390:  return ERR_NOT_A_REPARSE_POINT;      // ERROR_NOT_A_REPARSE_POINT
        case 1:     return ERR_NOT_IMPLEMENTED;          // ERROR_INVALID_FUNCTION
        case 50:    return ERR_NOT_SUPPORTED;            // ERROR_NOT_SUPPORTED
        case 5:     // ERROR_ACCESS_DENIED
        case 10013: // WSAEACCES
            return ERR_ACCESS_DENIED;
        case 995:   // ERROR_OPERATION_ABORTED
        case 10004: // WSAEINTR
            return ERR_INTERRUPTED;
        case 121:   // ERROR_SEM_TIMEOUT
        case 258:   // WAIT_TIMEOUT
        case 1053:  // ERROR_SERVICE_REQUEST_TIMEOUT
        case 1121:  // ERROR_COUNTER_TIMEOUT
        case 1460:  // ERROR_TIMEOUT
        case 10060: // WSAETIMEDOUT
            return ERR_TIMEOUT;
        case 111:   // ERROR_BUFFER_OVERFLOW
        case 122:   // ERROR_INSUFFICIENT_BUFFER
            return ERR_BUFFER_OVERFLOW;
        case 164:   return ERR_MAX_THREADS_REACHED;      // ERROR_MAX_THRDS_REACHED
        case 89:    // ERROR_NO_PROC_SLOTS
        case 10067: // WSAEPROCLIM
            return ERR_MAX_PROCESSES_REACHED;
        case 156:   // ERROR_SIGNAL_REFUSED
        case 205:   // ERROR_NO_SIGNAL_SENT
            return ERR_SIGNAL_REFUSED;
        case 162:   return ERR_SIGNAL_PENDING;           // ERROR_SIGNAL_PENDING
        case 209:   return ERR_SIGNAL_INVALID;           // ERROR_INVALID_SIGNAL_NUMBER
        case 1705:  return ERR_INVALID_UUID_FORMAT;      // RPC_S_INVALID_STRING_UUID
        case 10035: // WSAEWOULDBLOCK
        case 11002: // WSATRY_AGAIN
            return ERR_TRY_AGAIN;
        case 1113:  return ERR_NO_TRANSLATION;           // ERROR_NO_UNICODE_TRANSLATION
        case 1223:  return ERR_CANCELLED;                // ERROR_CANCELLED
        case 1060:  // ERROR_SERVICE_DOES_NOT_EXIST
        case 1168:  // ERROR_NOT_FOUND
            return ERR_NOT_FOUND;
        case 1272:  // ERROR_SMB_GUEST_LOGON_BLOCKED
        case 1326:  // ERROR_LOGON_FAILURE
        case 1788:  // ERROR_TRUSTED_DOMAIN_FAILURE
        case 1789:  // ERROR_TRUSTED_RELATIONSHIP_FAILURE
            return ERR_AUTHENTICATION_FAILURE;

        case 110:   return ERR_OPEN_FAILED;              // ERROR_OPEN_FAILED
        case 2:     return ERR_FILE_NOT_FOUND;           // ERROR_FILE_NOT_FOUND
        case 3:     return ERR_PATH_NOT_FOUND;           // ERROR_PATH_NOT_FOUND
        case 123:   // ERROR_INVALID_NAME
        case 161:   // ERROR_BAD_PATHNAME
        case 1200:  // ERROR_BAD_DEVICE
            return ERR_INVALID_NAME;
        case 80:    // ERROR_FILE_EXISTS
        case 183:   // ERROR_ALREADY_EXISTS
            return ERR_ALREADY_EXISTS;
        case 4:     // ERROR_TOO_MANY_OPEN_FILES
        case 10024: // WSAEMFILE
            return ERR_TOO_MANY_OPEN_FILES;
        case 25:    return ERR_SEEK_FAILED;              // ERROR_SEEK
        case 131:   return ERR_NEGATIVE_SEEK;            // ERROR_NEGATIVE_SEEK
        case 132:   return ERR_SEEK_ON_DEVICE;           // ERROR_SEEK_ON_DEVICE
        case 38:    return ERR_EOF;                      // ERROR_HANDLE_EOF
        case 30:    return ERR_READ_ERROR;               // ERROR_READ_FAULT
        case 29:    return ERR_WRITE_ERROR;              // ERROR_WRITE_FAULT
        case 19:    return ERR_WRITE_PROTECT;            // ERROR_WRITE_PROTECT
        case 32:    // ERROR_SHARING_VIOLATION
        case 1224:  // ERROR_USER_MAPPED_FILE
            return ERR_SHARING_VIOLATION;
        case 167:   return ERR_FILE_LOCK_FAILED;         // ERROR_LOCK_FAILED
        case 33:    return ERR_FILE_LOCK_VIOLATION;      // ERROR_LOCK_VIOLATION
        case 82:    return ERR_CANT_CREATE;              // ERROR_CANNOT_MAKE
        case 16:    // ERROR_CURRENT_DIRECTORY
        case 10066: // WSAENOTEMPTY
            return ERR_CANT_REMOVE_DIR;
        case 17:    return ERR_NOT_SAME_DEVICE;          // ERROR_NOT_SAME_DEVICE
        case 206:   // ERROR_FILENAME_EXCED_RANGE
        case 10063: // WSAENAMETOOLONG
            return ERR_FILENAME_TOO_LONG;
        case 1005:  return ERR_UNKNOWN_FILE_SYSTEM;      // ERROR_UNRECOGNIZED_VOLUME
        case 158:   return ERR_FILE_NOT_LOCKED;          // ERROR_NOT_LOCKED
        case 145:   return ERR_DIR_NOT_EMPTY;            // ERROR_DIR_NOT_EMPTY
        case 267:   return ERR_NOT_A_DIRECTORY;          // ERROR_DIRECTORY
        case 15:    return ERR_INVALID_DRIVE;            // ERROR_INVALID_DRIVE
        case 39:    // ERROR_HANDLE_DISK_FULL
        case 112:   // ERROR_DISK_FULL
        case 10069: // WSAEDQUOT
            return ERR_DISK_FULL;
        case 108:   return ERR_DRIVE_LOCKED;             // ERROR_DRIVE_LOCKED
        case 26:    return ERR_UNKNOWN_DISK_FORMAT;      // ERROR_NOT_DOS_DISK
        case 10062: return ERR_TOO_MANY_SYMLINKS;        // WSAELOOP
        case 18:    return ERR_NO_MORE_FILES;            // ERROR_NO_MORE_FILES
        case 113:   return ERR_NO_MORE_SEARCH_HANDLES;   // ERROR_NO_MORE_SEARCH_HANDLES
        case 1359:  return ERR_INTERNAL_ERROR;           // ERROR_INTERNAL_ERROR

        case 20:    return ERR_UNKNOWN_UNIT;             // ERROR_BAD_UNIT
        case 21:    return ERR_DEVICE_NOT_READY;         // ERROR_NOT_READY
        case 22:    return ERR_INVALID_FUNCTION;         // ERROR_BAD_COMMAND
        case 23:    return ERR_CRC_ERROR;                // ERROR_CRC
        case 24:    return ERR_BAD_COMMAND_LENGTH;       // ERROR_BAD_LENGTH
        case 27:    return ERR_SECTOR_NOT_FOUND;         // ERROR_SECTOR_NOT_FOUND
        case 31:    return ERR_GENERAL_FAILURE;          // ERROR_GEN_FAILURE

        case 535:   // ERROR_PIPE_CONNECTED
        case 536:   // ERROR_PIPE_LISTENING
            return ERR_PIPE_IN_USE;
        case 109:   return ERR_BROKEN_PIPE;              // ERROR_BROKEN_PIPE
        case 230:   return ERR_BAD_PIPE;                 // ERROR_BAD_PIPE
        case 231:   return ERR_PIPE_BUSY;                // ERROR_PIPE_BUSY
        case 232:   // ERROR_NO_DATA
        case 1812:  // ERROR_RESOURCE_DATA_NOT_FOUND
            return ERR_NO_DATA;
        case 233:   return ERR_PIPE_NOT_CONNECTED;       // ERROR_PIPE_NOT_CONNECTED
        case 234:   return ERR_MORE_DATA;                // ERROR_MORE_DATA

        case 100:   return ERR_TOO_MANY_SEMAPHORES;      // ERROR_TOO_MANY_SEMAPHORES
        case 101:   return ERR_EXCL_SEM_ALREADY_OWNED;   // ERROR_EXCL_SEM_ALREADY_OWNED
        case 102:   return ERR_SEM_IS_SET;               // ERROR_SEM_IS_SET
        case 103:   return ERR_TOO_MANY_SEM_REQUESTS;    // ERROR_TOO_MANY_SEM_REQUESTS
        case 288:   return ERR_NOT_OWNER;                // ERROR_NOT_OWNER
        case 298:   return ERR_TOO_MANY_SEM_POSTS;       // ERROR_TOO_MANY_POSTS
        case 105:   return ERR_SEM_OWNER_DIED;           // ERROR_SEM_OWNER_DIED
        case 187:   return ERR_SEM_NOT_FOUND;            // ERROR_SEM_NOT_FOUND

        case 51:    // ERROR_REM_NOT_LIST
        case 52:    // ERROR_DUP_NAME
        case 57:    // ERROR_ADAP_HDW_ERR
        case 58:    // ERROR_BAD_NET_RESP
        case 59:    // ERROR_UNEXP_NET_ERR
        case 60:    // ERROR_BAD_REM_ADAP
        case 65:    // ERROR_NETWORK_ACCESS_DENIED
        case 66:    // ERROR_BAD_DEV_TYPE
        case 70:    // ERROR_SHARING_PAUSED
        case 71:    // ERROR_REQ_NOT_ACCEP
        case 72:    // ERROR_REDIR_PAUSED
        case 85:    // ERROR_ALREADY_ASSIGNED
        case 86:    // ERROR_INVALID_PASSWORD
        case 88:    // ERROR_NET_WRITE_FAULT
            return ERR_NET_FAILURE;
        case 54:    // ERROR_NETWORK_BUSY
        case 56:    // ERROR_TOO_MANY_CMDS
        case 68:    // ERROR_TOO_MANY_NAMES
        case 69:    // ERROR_TOO_MANY_SESS
        case 84:    // ERROR_OUT_OF_STRUCTURES
            return ERR_NET_BUSY;
        case 53:    // ERROR_BAD_NETPATH
        case 64:    // ERROR_NETNAME_DELETED
        case 11001: // WSAHOST_NOT_FOUND
            return ERR_NET_PATH_NOT_FOUND;
        case 55:    // ERROR_DEV_NOT_EXIST
        case 67:    // ERROR_BAD_NET_NAME
            return ERR_NET_NAME_NOT_FOUND;
        case 61:    // ERROR_PRINTQ_FULL
        case 62:    // ERROR_NO_SPOOL_SPACE
        case 63:    // ERROR_PRINT_CANCELLED
            return ERR_NET_PRINT_FAILURE;
        case 11004: return ERR_NET_ADDRESS_NOT_AVAILABLE; // WSANO_DATA, as WSAEADDRNOTAVAIL
        case 10106: return ERR_NET_PROVIDER_INIT_FAILED; // WSAEPROVIDERFAILEDINIT

        case 191:   return ERR_INVALID_EXE_SIGNATURE;    // ERROR_INVALID_EXE_SIGNATURE
        case 193:   // ERROR_BAD_EXE_FORMAT
        case 1392:  // ERROR_FILE_CORRUPT
            return ERR_BAD_EXE_FORMAT;
        case 127:   return ERR_SYMBOL_NOT_FOUND;         // ERROR_PROC_NOT_FOUND
        case 126:   return ERR_MODULE_NOT_FOUND;         // ERROR_MOD_NOT_FOUND
        case 577:   return ERR_IMAGE_HASH_INVALID;       // ERROR_INVALID_IMAGE_HASH
        case 203:   return ERR_ENV_VAR_NOT_FOUND;        // ERROR_ENVVAR_NOT_FOUND

        case 1325:  // ERROR_PASSWORD_RESTRICTION
        case 1327:  // ERROR_ACCOUNT_RESTRICTION
        case 1330:  // ERROR_PASSWORD_EXPIRED
        case 1331:  // ERROR_ACCOUNT_DISABLED
            return ERR_ACCOUNT_RESTRICTED;
        case 1314:  return ERR_PRIVILEGE_NOT_HELD;       // ERROR_PRIVILEGE_NOT_HELD
        case 740:   return ERR_ELEVATION_REQUIRED;       // ERROR_ELEVATION_REQUIRED
        case 4551:  return ERR_BLOCKED_BY_POLICY;        // ERROR_SYSTEM_INTEGRITY_POLICY_VIOLATION
        case 0x80090008: return ERR_CRYPT_INVALID_ALGORITHM; // NTE_BAD_ALGID
    }
    return ERR_UNRESOLVED_ERROR;
}

// RTErrConvertFromNtStatus as a switch. The wait results STATUS_ABANDONED_WAIT_0
// (0x80) and STATUS_TIMEOUT (0x102) are not in it: the event wait maps those
// itself.
int RefConvertFromNtStatus(int32_t rcNt)
{
    uint32_t const uStatus = (uint32_t)rcNt;

    // STATUS_INVALID_PARAMETER_1 .. STATUS_INVALID_PARAMETER_12
    if (uStatus >= 0xc00000ef && uStatus <= 0xc00000fa)
        return ERR_INVALID_PARAMETER;

    switch (uStatus)
    {
        case 0x00000000: return SUCCESS;
        case 0x000000c0:                                 // STATUS_USER_APC
        case 0x00000101:                                 // STATUS_ALERTED
            return ERR_INTERRUPTED;
        case 0x80000002:                                 // STATUS_DATATYPE_MISALIGNMENT
        case 0xc0000005:                                 // STATUS_ACCESS_VIOLATION
            return ERR_INVALID_POINTER;
        case 0x80000006:                                 // STATUS_NO_MORE_FILES
        case 0x8000001a:                                 // STATUS_NO_MORE_ENTRIES
            return ERR_NO_MORE_FILES;
        case 0xc0000003: return ERR_NOT_IMPLEMENTED;     // STATUS_INVALID_INFO_CLASS
        case 0xc0000008: return ERR_INVALID_HANDLE;      // STATUS_INVALID_HANDLE
        case 0xc000000d: return ERR_INVALID_PARAMETER;   // STATUS_INVALID_PARAMETER
        case 0xc000000e:                                 // STATUS_NO_SUCH_DEVICE
        case 0xc000000f:                                 // STATUS_NO_SUCH_FILE
        case 0xc0000034:                                 // STATUS_OBJECT_NAME_NOT_FOUND
            return ERR_FILE_NOT_FOUND;
        case 0xc0000010: return ERR_INVALID_FUNCTION;    // STATUS_INVALID_DEVICE_REQUEST
        case 0xc0000013: return ERR_MEDIA_NOT_PRESENT;   // STATUS_NO_MEDIA_IN_DEVICE
        case 0xc0000017: return ERR_NO_MEMORY;           // STATUS_NO_MEMORY
        case 0xc0000022: return ERR_ACCESS_DENIED;       // STATUS_ACCESS_DENIED
        case 0xc0000024: return ERR_TYPE_MISMATCH;       // STATUS_OBJECT_TYPE_MISMATCH
        case 0xc0000033:                                 // STATUS_OBJECT_NAME_INVALID
        case 0xc0000039:                                 // STATUS_OBJECT_PATH_INVALID
        case 0xc000003b:                                 // STATUS_OBJECT_PATH_SYNTAX_BAD
            return ERR_INVALID_NAME;
        case 0xc000003a: return ERR_PATH_NOT_FOUND;      // STATUS_OBJECT_PATH_NOT_FOUND
        case 0xc0000043: return ERR_SHARING_VIOLATION;   // STATUS_SHARING_VIOLATION
        case 0xc000006d: return ERR_AUTHENTICATION_FAILURE; // STATUS_LOGON_FAILURE
        case 0xc00000ba: return ERR_IS_A_DIRECTORY;      // STATUS_FILE_IS_A_DIRECTORY
        case 0xc00000be: return ERR_NET_NAME_NOT_FOUND;  // STATUS_BAD_NETWORK_PATH
        case 0xc00000c4: return ERR_NET_FAILURE;         // STATUS_UNEXPECTED_NETWORK_ERROR
        case 0xc00000e5: return ERR_INTERNAL_ERROR;      // STATUS_INTERNAL_ERROR
        case 0xc0000101: return ERR_DIR_NOT_EMPTY;       // STATUS_DIRECTORY_NOT_EMPTY
        case 0xc0000103: return ERR_NOT_A_DIRECTORY;     // STATUS_NOT_A_DIRECTORY
        case 0xc0000190: return ERR_TRUST_FAILURE;       // STATUS_TRUST_FAILURE
        case 0xc0000280: return ERR_TOO_MANY_SYMLINKS;   // STATUS_REPARSE_POINT_NOT_RESOLVED
        case 0xc0000428: return ERR_IMAGE_HASH_INVALID;  // STATUS_INVALID_IMAGE_HASH
    }
    return ERR_UNRESOLVED_ERROR;
}

// Every low 16-bit code under each of the high halves, plus a few whole
// values; returns the first differences as "code: got, expected".
template <typename FnNew, typename FnRef>
std::vector<std::string> Differences(std::initializer_list<uint32_t> auHigh, std::initializer_list<uint32_t> auExtra,
                                     FnNew fnNew, FnRef fnRef)
{
    std::vector<uint32_t> auProbe(auExtra);
    for (uint32_t uHigh : auHigh)
        for (uint32_t uLow = 0; uLow <= 0xffff; uLow++)
            auProbe.push_back(uHigh | uLow);
    std::vector<std::string> aDiffs;
    for (uint32_t u : auProbe)
    {
        int const rcNew = fnNew(u);
        int const rcRef = fnRef(u);
        if (rcNew != rcRef && aDiffs.size() < 20)
            aDiffs.push_back(std::to_string(u) + ": " + std::to_string(rcNew) + ", expected " + std::to_string(rcRef));
    }
    return aDiffs;
}

TEST(ErrConvertTables, WinErrorsAsTheSwitch)
{
    // 0x10000 itself, HRESULTs of the Win32 facility, NTE_BAD_ALGID and its
    // neighbours, and values that alias table codes in their low 16 bits.
    std::vector<std::string> const aDiffs = Differences(
        {0x00000000u, 0x00010000u, 0x00090000u, 0x80070000u, 0x80090000u, 0xffff0000u},
        {0x80090007u, 0x80090008u, 0x80090009u, 0x7fffffffu, 0x80000000u, 0xffffffffu},
        [](uint32_t u) { return RTErrConvertFromWinError(u); }, RefConvertFromWinError);
    EXPECT_TRUE(aDiffs.empty()) << ::testing::PrintToString(aDiffs);
}

TEST(ErrConvertTables, NtStatusesAsTheSwitch)
{
    // Each severity, and values with a facility, the customer bit or a code
    // above 0x3fff that would alias known ones if those bits were dropped.
    std::vector<std::string> const aDiffs = Differences(
        {0x00000000u, 0x40000000u, 0x80000000u, 0xc0000000u, 0x00010000u, 0xc0010000u, 0xc0070000u,
         0xd0000000u, 0xe0000000u, 0x3fff0000u},
        {0x7fffffffu, 0xffffffffu},
        [](uint32_t u) { return RTErrConvertFromNtStatus((int32_t)u); },
        [](uint32_t u) { return RefConvertFromNtStatus((int32_t)u); });
    EXPECT_TRUE(aDiffs.empty()) << ::testing::PrintToString(aDiffs);
}

} // namespace
