// Removal by name that never reaches through a link: the name is opened
// itself, inside its parent, and what was opened must be that name before it
// goes.
#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/file-win.h"
#include "internal/path-win.h"

namespace
{
constexpr const char *kTag = "Runtime/r3/nt/remove-r3-nt";

// Room for the longest name a handle reports (32767 units), as a file name
// or as an object name; a multiple of 16, so that a second one placed
// behind it is aligned.
constexpr ULONG kcbNameInfo = ((sizeof(FILE_NAME_INFORMATION) > sizeof(OBJECT_NAME_INFORMATION)
                                    ? sizeof(FILE_NAME_INFORMATION)
                                    : sizeof(OBJECT_NAME_INFORMATION))
                               + 32767 * sizeof(WCHAR) + 15)
                              & ~15u;

constexpr ULONG kfShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume-relative name that hFile reports, as a view into *pInfo.
NTSTATUS rtFsNtQueryHandleName(HANDLE hFile, FILE_NAME_INFORMATION *pInfo, UNICODE_STRING *pName)
{
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    NTSTATUS const rcNt = NtQueryInformationFile(hFile, &Ios, pInfo, kcbNameInfo, FileNameInformation);
    if (!NT_SUCCESS(rcNt))
        return rcNt;
    pName->Buffer = pInfo->FileName;
    pName->Length = (USHORT)(pInfo->FileNameLength > 0xfffe ? 0xfffe : pInfo->FileNameLength);
    pName->MaximumLength = pName->Length;
    return rcNt;
}

// The object name of hFile, volume device or drive included, as a view
// into pvBuf (kcbNameInfo bytes).
NTSTATUS rtFsNtQueryObjectName(HANDLE hFile, void *pvBuf, UNICODE_STRING *pName)
{
    ULONG cbRet = 0;
    NTSTATUS const rcNt = NtQueryObject(hFile, ObjectNameInformation, pvBuf, kcbNameInfo, &cbRet);
    if (NT_SUCCESS(rcNt))
        *pName = ((OBJECT_NAME_INFORMATION *)pvBuf)->Name;
    return rcNt;
}

NTSTATUS rtFsNtQueryVolumeSerial(HANDLE hFile, ULONG *puSerial)
{
    union
    {
        FILE_FS_VOLUME_INFORMATION Info;
        uint8_t ab[sizeof(FILE_FS_VOLUME_INFORMATION) + 64 * sizeof(WCHAR)];
    } u;
    __builtin_memset(&u, 0, sizeof(u));
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    NTSTATUS const rcNt = NtQueryVolumeInformationFile(hFile, &Ios, &u, sizeof(u), FileFsVolumeInformation);
    *puSerial = u.Info.VolumeSerialNumber;
    return rcNt == RTNT_STATUS_BUFFER_OVERFLOW ? 0 : rcNt;
}

// Whether hObj, opened as pName inside hParent, is that name itself. Windows
// opens a link itself when asked and marks it; Wine follows a Unix link all
// the same and reports nothing, but its handle names (and lies on the volume
// of) what the link leads to. Wine has no volume information for a drive
// its mount manager does not know (one added while it runs); there the
// object names, which carry the drive, tell the volume apart instead.
// ERR_IS_A_SYMLINK when it is not the name; a failing query gives its
// converted status.
int rtFsNtCheckOpenedName(HANDLE hParent, HANDLE hObj, const UNICODE_STRING *pName)
{
    ULONG uParentSerial = 0, uObjSerial = 0;
    NTSTATUS rcNt = rtFsNtQueryVolumeSerial(hParent, &uParentSerial);
    if (NT_SUCCESS(rcNt))
        rcNt = rtFsNtQueryVolumeSerial(hObj, &uObjSerial);
    bool const fObjectNames = rcNt == RTNT_STATUS_NOT_IMPLEMENTED;
    if (!NT_SUCCESS(rcNt) && !fObjectNames)
        return RTErrConvertFromNtStatus(rcNt);
    if (uParentSerial != uObjSerial)
        return ERR_IS_A_SYMLINK;

    uint8_t *pbBuf = (uint8_t *)RTMemAllocTag(2 * kcbNameInfo, kTag);
    if (!pbBuf)
        return ERR_NO_MEMORY;
    UNICODE_STRING ParentName, ObjName;
    if (fObjectNames)
    {
        rcNt = rtFsNtQueryObjectName(hParent, pbBuf, &ParentName);
        if (NT_SUCCESS(rcNt))
            rcNt = rtFsNtQueryObjectName(hObj, pbBuf + kcbNameInfo, &ObjName);
    }
    else
    {
        rcNt = rtFsNtQueryHandleName(hParent, (FILE_NAME_INFORMATION *)pbBuf, &ParentName);
        if (NT_SUCCESS(rcNt))
            rcNt = rtFsNtQueryHandleName(hObj, (FILE_NAME_INFORMATION *)(pbBuf + kcbNameInfo), &ObjName);
    }
    int rc = SUCCESS;
    if (!NT_SUCCESS(rcNt))
        rc = RTErrConvertFromNtStatus(rcNt);
    else
    {
        // The root names itself "\"; every other directory has no separator at
        // its end. The object must be the parent's name, a separator and the
        // name asked for, in any case.
        USHORT const cbSep = sizeof(WCHAR);
        if (ParentName.Length >= cbSep && ParentName.Buffer[ParentName.Length / sizeof(WCHAR) - 1] == L'\\')
            ParentName.Length -= cbSep;
        bool fSame = ObjName.Length == ParentName.Length + cbSep + pName->Length;
        if (fSame)
        {
            UNICODE_STRING ObjParent = {ParentName.Length, ParentName.Length, ObjName.Buffer};
            WCHAR *pwcRest = ObjName.Buffer + ParentName.Length / sizeof(WCHAR);
            UNICODE_STRING ObjFinal = {pName->Length, pName->Length, pwcRest + 1};
            fSame = pwcRest[0] == L'\\' && RtlEqualUnicodeString(&ObjParent, &ParentName, TRUE)
                    && RtlEqualUnicodeString(&ObjFinal, pName, TRUE);
        }
        if (!fSame)
            rc = ERR_IS_A_SYMLINK;
    }
    RTMemFree(pbBuf);
    return rc;
}

// What the object that hObj holds is: its reparse attribute, its name, and
// for a file that it is none of a directory. The first failure wins.
int rtFsNtCheckRemovable(HANDLE hParent, HANDLE hObj, const UNICODE_STRING *pName, bool fDirectory)
{
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    FILE_ATTRIBUTE_TAG_INFORMATION TagInfo;
    __builtin_memset(&TagInfo, 0, sizeof(TagInfo));
    NTSTATUS rcNt = NtQueryInformationFile(hObj, &Ios, &TagInfo, sizeof(TagInfo), FileAttributeTagInformation);
    if (NT_SUCCESS(rcNt))
    {
        if (TagInfo.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return ERR_IS_A_SYMLINK;
    }
    else if (rcNt != RTNT_STATUS_INVALID_PARAMETER && rcNt != RTNT_STATUS_NOT_IMPLEMENTED
             && rcNt != RTNT_STATUS_INVALID_INFO_CLASS)
        return RTErrConvertFromNtStatus(rcNt);

    int const rc = rtFsNtCheckOpenedName(hParent, hObj, pName);
    if (RT_FAILURE(rc))
        return rc;

    FILE_BASIC_INFORMATION BasicInfo;
    __builtin_memset(&BasicInfo, 0, sizeof(BasicInfo));
    rcNt = NtQueryInformationFile(hObj, &Ios, &BasicInfo, sizeof(BasicInfo), FileBasicInformation);
    if (!NT_SUCCESS(rcNt))
        return RTErrConvertFromNtStatus(rcNt);
    if (!fDirectory && (BasicInfo.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERR_IS_A_DIRECTORY;
    if (BasicInfo.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return ERR_IS_A_SYMLINK;
    return SUCCESS;
}

// Opens the parent directory of the name, following links as any path
// lookup does; a parent that is missing or no directory leaves no path.
int rtFsNtOpenParent(UNICODE_STRING *pParentName, HANDLE *phParent)
{
    OBJECT_ATTRIBUTES ObjAttr;
    rtNtInitObjAttr(&ObjAttr, pParentName, OBJ_CASE_INSENSITIVE, nullptr);
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    NTSTATUS const rcNt = NtCreateFile(phParent, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &ObjAttr, &Ios, nullptr,
                                       FILE_ATTRIBUTE_NORMAL, kfShareAll, FILE_OPEN,
                                       FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                                       nullptr, 0);
    if (NT_SUCCESS(rcNt))
        return SUCCESS;
    *phParent = INVALID_HANDLE_VALUE;
    int const rc = RTErrConvertFromNtStatus(rcNt);
    return rc == ERR_FILE_NOT_FOUND || rc == ERR_NOT_A_DIRECTORY ? ERR_PATH_NOT_FOUND : rc;
}
} // namespace

int rtFsNtRemoveName(const char *pszPath, bool fDirectory)
{
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;
    UNICODE_STRING NtName;
    HANDLE hRootDir = nullptr;
    int rc = rtPathToNtForm(&NtName, &hRootDir, pszPath);
    if (RT_FAILURE(rc))
        return rc;
    UNICODE_STRING ParentName, Name;
    rtFsNtSplitName(&NtName, &ParentName, &Name);

    HANDLE hParent = INVALID_HANDLE_VALUE;
    if (!Name.Length)
        rc = fDirectory ? ERR_ACCESS_DENIED : ERR_IS_A_DIRECTORY; // a root has no name to remove
    else
        rc = rtFsNtOpenParent(&ParentName, &hParent);
    HANDLE hObj = INVALID_HANDLE_VALUE;
    if (RT_SUCCESS(rc))
    {
        OBJECT_ATTRIBUTES ObjAttr;
        rtNtInitObjAttr(&ObjAttr, &Name, OBJ_CASE_INSENSITIVE, hParent);
        IO_STATUS_BLOCK Ios;
        __builtin_memset(&Ios, 0, sizeof(Ios));
        ULONG const fOptions = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT
                               | (fDirectory ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE);
        NTSTATUS const rcNt = NtCreateFile(&hObj, DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &ObjAttr, &Ios,
                                           nullptr, FILE_ATTRIBUTE_NORMAL, kfShareAll, FILE_OPEN, fOptions, nullptr, 0);
        // A file system that cannot open a name without following it cannot
        // remove one safely either.
        if (rcNt == RTNT_STATUS_INVALID_PARAMETER)
            rc = ERR_NOT_SUPPORTED;
        else if (!NT_SUCCESS(rcNt))
            rc = RTErrConvertFromNtStatus(rcNt);
        if (RT_FAILURE(rc))
            hObj = INVALID_HANDLE_VALUE;
    }
    if (RT_SUCCESS(rc))
        rc = rtFsNtCheckRemovable(hParent, hObj, &Name, fDirectory);
    if (RT_SUCCESS(rc))
    {
        IO_STATUS_BLOCK Ios;
        __builtin_memset(&Ios, 0, sizeof(Ios));
        FILE_DISPOSITION_INFORMATION Disposition;
        Disposition.DoDeleteFile = TRUE;
        NTSTATUS const rcNt =
            NtSetInformationFile(hObj, &Ios, &Disposition, sizeof(Disposition), FileDispositionInformation);
        if (!NT_SUCCESS(rcNt))
            rc = RTErrConvertFromNtStatus(rcNt);
    }

    if (hObj != INVALID_HANDLE_VALUE)
    {
        NTSTATUS const rcNt = NtClose(hObj);
        if (RT_SUCCESS(rc) && !NT_SUCCESS(rcNt))
            rc = RTErrConvertFromNtStatus(rcNt);
    }
    if (hParent != INVALID_HANDLE_VALUE)
        NtClose(hParent);
    rtPathFreeNtForm(&NtName, &hRootDir);
    return rc;
}
