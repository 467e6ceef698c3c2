// NT status values to status codes. Portable: the values are spelled as
// numbers, their NT names in comments.
#include <pryx/err.h>

#include "internal/errconv.h"

namespace
{

// The key of an NT status in the table: its severity (bits 30-31) above its
// code (bits 0-13). Values with a facility, the customer bit or a code above
// 0x3fff have none, which a table entry cannot have either: narrowing stops
// the build then.
constexpr uint32_t rtErrNtKey(uint32_t uStatus)
{
    if (uStatus & UINT32_C(0x3fffc000))
        return UINT32_MAX;
    return (uStatus >> 16 & 0xc000) | (uStatus & 0x3fff);
}

constexpr RTERRCONVPAIR g_aNtStatuses[] =
{
    {rtErrNtKey(0x00000000), SUCCESS},
    {rtErrNtKey(0x000000c0), ERR_INTERRUPTED},              // STATUS_USER_APC
    {rtErrNtKey(0x00000101), ERR_INTERRUPTED},              // STATUS_ALERTED
    {rtErrNtKey(0x80000002), ERR_INVALID_POINTER},          // STATUS_DATATYPE_MISALIGNMENT
    {rtErrNtKey(0x80000006), ERR_NO_MORE_FILES},            // STATUS_NO_MORE_FILES
    {rtErrNtKey(0x8000001a), ERR_NO_MORE_FILES},            // STATUS_NO_MORE_ENTRIES
    {rtErrNtKey(0xc0000003), ERR_NOT_IMPLEMENTED},          // STATUS_INVALID_INFO_CLASS
    {rtErrNtKey(0xc0000005), ERR_INVALID_POINTER},          // STATUS_ACCESS_VIOLATION
    {rtErrNtKey(0xc0000008), ERR_INVALID_HANDLE},           // STATUS_INVALID_HANDLE
    {rtErrNtKey(0xc000000d), ERR_INVALID_PARAMETER},        // STATUS_INVALID_PARAMETER
    {rtErrNtKey(0xc000000e), ERR_FILE_NOT_FOUND},           // STATUS_NO_SUCH_DEVICE
    {rtErrNtKey(0xc000000f), ERR_FILE_NOT_FOUND},           // STATUS_NO_SUCH_FILE
    {rtErrNtKey(0xc0000010), ERR_INVALID_FUNCTION},         // STATUS_INVALID_DEVICE_REQUEST
    {rtErrNtKey(0xc0000013), ERR_MEDIA_NOT_PRESENT},        // STATUS_NO_MEDIA_IN_DEVICE
    {rtErrNtKey(0xc0000017), ERR_NO_MEMORY},                // STATUS_NO_MEMORY
    {rtErrNtKey(0xc0000022), ERR_ACCESS_DENIED},            // STATUS_ACCESS_DENIED
    {rtErrNtKey(0xc0000024), ERR_TYPE_MISMATCH},            // STATUS_OBJECT_TYPE_MISMATCH
    {rtErrNtKey(0xc0000033), ERR_INVALID_NAME},             // STATUS_OBJECT_NAME_INVALID
    {rtErrNtKey(0xc0000034), ERR_FILE_NOT_FOUND},           // STATUS_OBJECT_NAME_NOT_FOUND
    {rtErrNtKey(0xc0000039), ERR_INVALID_NAME},             // STATUS_OBJECT_PATH_INVALID
    {rtErrNtKey(0xc000003a), ERR_PATH_NOT_FOUND},           // STATUS_OBJECT_PATH_NOT_FOUND
    {rtErrNtKey(0xc000003b), ERR_INVALID_NAME},             // STATUS_OBJECT_PATH_SYNTAX_BAD
    {rtErrNtKey(0xc0000043), ERR_SHARING_VIOLATION},        // STATUS_SHARING_VIOLATION
    {rtErrNtKey(0xc000006d), ERR_AUTHENTICATION_FAILURE},   // STATUS_LOGON_FAILURE
    {rtErrNtKey(0xc00000ba), ERR_IS_A_DIRECTORY},           // STATUS_FILE_IS_A_DIRECTORY
    {rtErrNtKey(0xc00000be), ERR_NET_NAME_NOT_FOUND},       // STATUS_BAD_NETWORK_PATH
    {rtErrNtKey(0xc00000c4), ERR_NET_FAILURE},              // STATUS_UNEXPECTED_NETWORK_ERROR
    {rtErrNtKey(0xc00000e5), ERR_INTERNAL_ERROR},           // STATUS_INTERNAL_ERROR
    {rtErrNtKey(0xc0000101), ERR_DIR_NOT_EMPTY},            // STATUS_DIRECTORY_NOT_EMPTY
    {rtErrNtKey(0xc0000103), ERR_NOT_A_DIRECTORY},          // STATUS_NOT_A_DIRECTORY
    {rtErrNtKey(0xc0000190), ERR_TRUST_FAILURE},            // STATUS_TRUST_FAILURE
    {rtErrNtKey(0xc0000280), ERR_TOO_MANY_SYMLINKS},        // STATUS_REPARSE_POINT_NOT_RESOLVED
    {rtErrNtKey(0xc0000428), ERR_IMAGE_HASH_INVALID},       // STATUS_INVALID_IMAGE_HASH
};
static_assert(rtErrConvIsSorted(g_aNtStatuses), "NT status values out of order or listed twice");

} // namespace

int RTErrConvertFromNtStatus(int32_t rcNt)
{
    uint32_t const uStatus = (uint32_t)rcNt;

    // STATUS_INVALID_PARAMETER_1 .. STATUS_INVALID_PARAMETER_12
    if (uStatus >= 0xc00000ef && uStatus <= 0xc00000fa)
        return ERR_INVALID_PARAMETER;
    return rtErrConvLookup(g_aNtStatuses, RT_ELEMENTS(g_aNtStatuses), rtErrNtKey(uStatus));
}
