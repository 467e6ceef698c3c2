// What the Windows file and directory back ends share: NT status values and
// the few NT interfaces that the mingw headers lack, and the helpers that fill
// an RTOBJINFO from NT information records.
#pragma once

#include "internal/file.h"
#include <pryx/win.h>

inline constexpr NTSTATUS RTNT_STATUS_SUCCESS = 0;
inline constexpr NTSTATUS RTNT_STATUS_BUFFER_OVERFLOW = (NTSTATUS)0x80000005;
inline constexpr NTSTATUS RTNT_STATUS_NO_MORE_FILES = (NTSTATUS)0x80000006;
inline constexpr NTSTATUS RTNT_STATUS_NO_MORE_ENTRIES = (NTSTATUS)0x8000001A;
inline constexpr NTSTATUS RTNT_STATUS_NOT_IMPLEMENTED = (NTSTATUS)0xC0000002;
inline constexpr NTSTATUS RTNT_STATUS_INVALID_INFO_CLASS = (NTSTATUS)0xC0000003;
inline constexpr NTSTATUS RTNT_STATUS_INVALID_PARAMETER = (NTSTATUS)0xC000000D;
inline constexpr NTSTATUS RTNT_STATUS_ACCESS_DENIED = (NTSTATUS)0xC0000022;
inline constexpr NTSTATUS RTNT_STATUS_BUFFER_TOO_SMALL = (NTSTATUS)0xC0000023;
inline constexpr NTSTATUS RTNT_STATUS_OBJECT_TYPE_MISMATCH = (NTSTATUS)0xC0000024;
inline constexpr NTSTATUS RTNT_STATUS_OBJECT_NAME_INVALID = (NTSTATUS)0xC0000033;
inline constexpr NTSTATUS RTNT_STATUS_OBJECT_NAME_NOT_FOUND = (NTSTATUS)0xC0000034;
inline constexpr NTSTATUS RTNT_STATUS_SHARING_VIOLATION = (NTSTATUS)0xC0000043;
// NtCreateFile's ninth parameter (the create options) was refused.
inline constexpr NTSTATUS RTNT_STATUS_INVALID_PARAMETER_9 = (NTSTATUS)0xC00000F7;

inline constexpr ULONG RTNT_DIRECTORY_QUERY = 0x0001;
inline constexpr ULONG RTNT_DIRECTORY_TRAVERSE = 0x0002;

// One entry of NtQueryDirectoryObject.
struct RTNTOBJDIRINFO
{
    UNICODE_STRING Name;
    UNICODE_STRING TypeName;
};

extern "C" {
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE hFile, HANDLE hEvent, PIO_APC_ROUTINE pfnApc, PVOID pvApcCtx,
                                    PIO_STATUS_BLOCK pIos, PVOID pvBuf, ULONG cbBuf,
                                    FILE_INFORMATION_CLASS enmClass, BOOLEAN fReturnSingleEntry,
                                    PUNICODE_STRING pFileName, BOOLEAN fRestartScan);
NTSTATUS NTAPI NtOpenDirectoryObject(PHANDLE phDir, ACCESS_MASK fDesiredAccess, POBJECT_ATTRIBUTES pObjAttr);
NTSTATUS NTAPI NtQueryDirectoryObject(HANDLE hDir, PVOID pvBuf, ULONG cbBuf, BOOLEAN fReturnSingleEntry,
                                      BOOLEAN fRestartScan, PULONG puContext, PULONG pcbReturned);
BOOLEAN NTAPI RtlEqualUnicodeString(PCUNICODE_STRING pStr1, PCUNICODE_STRING pStr2, BOOLEAN fCaseInsensitive);
}

// Disk device queries (the winioctl.h values).
inline constexpr DWORD RT_IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
inline constexpr DWORD RT_IOCTL_DISK_GET_LENGTH_INFO = 0x0007405C;
inline constexpr DWORD RT_MEDIA_TYPE_REMOVABLE = 11;
inline constexpr DWORD RT_MEDIA_TYPE_FIXED = 12;
struct RTDISKGEOMETRY
{
    LARGE_INTEGER Cylinders;
    DWORD MediaType;
    DWORD TracksPerCylinder;
    DWORD SectorsPerTrack;
    DWORD BytesPerSector;
};
static_assert(sizeof(RTDISKGEOMETRY) == 24, "DISK_GEOMETRY layout");

inline void rtNtInitObjAttr(OBJECT_ATTRIBUTES *pObjAttr, UNICODE_STRING *pName, ULONG fAttribs, HANDLE hRoot)
{
    pObjAttr->Length = sizeof(*pObjAttr);
    pObjAttr->RootDirectory = hRoot;
    pObjAttr->ObjectName = pName;
    pObjAttr->Attributes = fAttribs;
    pObjAttr->SecurityDescriptor = nullptr;
    pObjAttr->SecurityQualityOfService = nullptr;
}

// The bytes that FileAllInformation fills before the variable-length name.
inline constexpr ULONG RTNT_FILE_ALL_INFO_FIXED_SIZE = 104;

// Fills the sizes, times and mode of *pObjInfo and sets its enmAddAttr;
// the additional-attribute union is cleared. pszName (cchName bytes, may be
// null) and uReparseTag feed the mode derivation.
void rtFsNtFillInfoBasics(PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr, int64_t iCreationTime, int64_t iLastAccessTime,
                          int64_t iLastWriteTime, int64_t iChangeTime, int64_t cbEndOfFile, int64_t cbAllocation,
                          uint32_t fAttribs, const char *pszName, size_t cchName, uint32_t uReparseTag);
// Fills the additional attributes that RTOBJADD_UNIX does not cover (owner,
// group, EA size, nothing); ERR_INTERNAL_ERROR for an unknown value.
int rtFsObjInfoCompleteOther(PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr);
// Fills the Unix block: no uid/gid, cLinks at least 1, the file ID, and the
// serial number of the volume that holds hFile (0 when that query fails).
void rtFsNtFillUnixAttr(PRTOBJINFO pObjInfo, HANDLE hFile, uint32_t cLinks, uint64_t idNode);

// Splits an NT name into its parent and its final component (views into
// pNtName's buffer); a trailing separator is not part of either. The root "\"
// has itself as the parent and an empty name; a drive root keeps its
// separator (\??\C:\).
void rtFsNtSplitName(const UNICODE_STRING *pNtName, UNICODE_STRING *pParent, UNICODE_STRING *pName);

// Removes the file (fDirectory false) or the empty directory that pszPath
// names, never what a link there leads to: the name is opened itself, inside
// its parent, and must be what it opened (no reparse point; the handle names
// the parent's name and that final component, on the parent's volume), else
// ERR_IS_A_SYMLINK and nothing is removed. A file system that cannot open a
// name without following it gives ERR_NOT_SUPPORTED. A missing parent gives
// ERR_PATH_NOT_FOUND, a missing name ERR_FILE_NOT_FOUND; a file removal of a
// directory ERR_IS_A_DIRECTORY, a directory removal of a file
// ERR_NOT_A_DIRECTORY, of a non-empty one ERR_DIR_NOT_EMPTY; an object open
// elsewhere without delete sharing ERR_SHARING_VIOLATION.
int rtFsNtRemoveName(const char *pszPath, bool fDirectory);

// Whether NtCreateFile takes FILE_OPEN_REPARSE_POINT: 0 not known yet,
// 1 it does, -1 it refuses it (old file systems). One word with plain stores;
// racing writers learn the same thing.
extern int32_t volatile g_iRtNtReparsePointSupport;

// The path query's answer for objects that cannot be opened themselves: the
// entry in the parent directory. Used by RTPathQueryInfoEx when opening the
// object is denied; a seam for tests, where nothing is denied.
int rtFsNtQueryInfoFromParent(const char *pszPath, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr);

// FileIdBothDirectoryInformation exists from Windows XP (5.1) on.
bool rtFsNtHasIdBothDirInfo();

// A security descriptor for a directory that only its creator, SYSTEM and the
// administrators may use, with room for everything it points to: a protected
// DACL (nothing inherited from the parent) granting those three full control,
// inherited by everything created inside.
struct RTDIRPRIVATESD
{
    SECURITY_DESCRIPTOR Sd;
    alignas(DWORD) uint8_t abAcl[sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)];
    alignas(DWORD) uint8_t abUser[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(DWORD) uint8_t abSystem[SECURITY_MAX_SID_SIZE];
    alignas(DWORD) uint8_t abAdmins[SECURITY_MAX_SID_SIZE];
};
// Fills *pPriv; the user is the one the calling thread acts for. A failing
// Windows call gives its converted error.
int rtDirBuildPrivateSd(RTDIRPRIVATESD *pPriv);
// What creating a directory at pszPath with fMode and the RTDIRCREATE_*
// flags fCreate takes: checks the pointer, the flags and the mode, and for an
// owner-only mode fills *pPriv and points *ppSd at its descriptor (else
// *ppSd is null: the parent's inheritance applies).
int rtDirCreateSecurity(const char *pszPath, RTFMODE fMode, uint32_t fCreate, RTDIRPRIVATESD *pPriv,
                        PSECURITY_DESCRIPTOR *ppSd);
