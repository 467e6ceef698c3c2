// NT status values to status codes. Portable: the values are spelled as
// numbers, their NT names in comments.
#include <pryx/err.h>

int RTErrConvertFromNtStatus(int32_t rcNt)
{
    uint32_t const uStatus = (uint32_t)rcNt;

    // STATUS_INVALID_PARAMETER_1 .. STATUS_INVALID_PARAMETER_12
    if (uStatus >= 0xc00000ef && uStatus <= 0xc00000fa)
        return ERR_INVALID_PARAMETER;

    switch (uStatus)
    {
        case 0x00000000: return SUCCESS;
        case 0x00000080: return ERR_SEM_OWNER_DIED;      // STATUS_ABANDONED_WAIT_0
        case 0x000000c0:                                 // STATUS_USER_APC
        case 0x00000101:                                 // STATUS_ALERTED
            return ERR_INTERRUPTED;
        case 0x00000102: return ERR_TIMEOUT;             // STATUS_TIMEOUT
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
