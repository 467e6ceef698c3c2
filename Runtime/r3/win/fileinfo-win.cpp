/*
 * Turns what Windows reports about an open handle into an RTOBJINFO record. RTFileQueryInfo asks
 * the NT layer for the fixed file information, passes the numbers through rtFsNtFillInfoBasics,
 * and then has either rtFsNtFillUnixAttr or rtFsObjInfoCompleteOther fill the extra attributes the
 * caller chose. That order matters, since the basics step zeroes the union that the second step
 * fills. When the query is refused, rtFileIsBadHandle helps to tell a dead handle from a device,
 * which gets a minimal record. The only shared state is a cached kernel32 function pointer.
 */
#include <pryx/err.h>
#include <pryx/file.h>

#include "internal/file-win.h"

namespace
{
typedef BOOL(WINAPI *PFNVERIFYCONSOLEIOHANDLE)(HANDLE);

// Resolved once: a null pointer with the resolved flag set means kernel32 has
// no such export. Racing first calls store the same values.
PFNVERIFYCONSOLEIOHANDLE volatile g_pfnVerifyConsoleIoHandle = nullptr;
bool volatile g_fVerifyConsoleIoHandleResolved = false;

PFNVERIFYCONSOLEIOHANDLE rtFileGetVerifyConsoleIoHandle()
{
    if (!g_fVerifyConsoleIoHandleResolved)
    {
        // kernel32 is mapped into every process, so no library search (and no
        // chance of planting) is involved in finding it.
        HMODULE const hMod = GetModuleHandleW(L"kernel32.dll");
        PFNVERIFYCONSOLEIOHANDLE pfn = nullptr;
        if (hMod)
            pfn = (PFNVERIFYCONSOLEIOHANDLE)(void *)GetProcAddress(hMod, "VerifyConsoleIoHandle");
        g_pfnVerifyConsoleIoHandle = pfn;
        // The flag goes last, with release order, so that it is not set ahead of the pointer it
        // vouches for. Set first, it could let another thread take the initial null for a missing
        // export.
        __atomic_store_n(&g_fVerifyConsoleIoHandleResolved, true, __ATOMIC_RELEASE);
    }
    return g_pfnVerifyConsoleIoHandle;
}

// Console handles are not file-system objects: the NT query refuses them.
bool rtFileIsBadHandle(HANDLE hFile)
{
    PFNVERIFYCONSOLEIOHANDLE const pfn = rtFileGetVerifyConsoleIoHandle();
    if (pfn)
        return !pfn(hFile);
    // GetFileType returns FILE_TYPE_UNKNOWN both for a live handle of an odd kind and for a
    // failure. Clearing the error value keeps a stale one from making a live handle look bad.
    SetLastError(NO_ERROR);
    DWORD const uType = GetFileType(hFile);
    return uType == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}
} // namespace

void rtFsNtFillInfoBasics(PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr, int64_t iCreationTime, int64_t iLastAccessTime,
                          int64_t iLastWriteTime, int64_t iChangeTime, int64_t cbEndOfFile, int64_t cbAllocation,
                          uint32_t fAttribs, const char *pszName, size_t cchName, uint32_t uReparseTag)
{
    pObjInfo->cbSize = cbEndOfFile;
    pObjInfo->cbAllocated = cbAllocation;
    pObjInfo->BirthTime = rtTimeSpecFromNtTime(iCreationTime);
    pObjInfo->AccessTime = rtTimeSpecFromNtTime(iLastAccessTime);
    pObjInfo->ModificationTime = rtTimeSpecFromNtTime(iLastWriteTime);
    pObjInfo->ChangeTime = rtTimeSpecFromNtTime(iChangeTime);
    pObjInfo->fMode = rtFsModeFromDos(fAttribs, pszName, cchName, uReparseTag, 0);
    pObjInfo->enmAddAttr = enmAddAttr;
    // Gives the later steps a known start: rtFsObjInfoCompleteOther reads cLinks from this union
    // and takes 0 as not set.
    __builtin_memset(&pObjInfo->u, 0, sizeof(pObjInfo->u));
}

int rtFsObjInfoCompleteOther(PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr)
{
    pObjInfo->enmAddAttr = enmAddAttr;
    switch (enmAddAttr)
    {
        case RTOBJADD_NOTHING:
            return SUCCESS;
        case RTOBJADD_UNIX:
            pObjInfo->u.Unix.uid = NIL_RTUID;
            pObjInfo->u.Unix.gid = NIL_RTGID;
            // A link count that is already filled in is kept; 0 becomes 1, since an existing
            // object has at least one name.
            if (!pObjInfo->u.Unix.cLinks)
                pObjInfo->u.Unix.cLinks = 1;
            return SUCCESS;
        case RTOBJADD_OWNER:
            pObjInfo->u.UnixOwner.uid = NIL_RTUID;
            pObjInfo->u.UnixOwner.szName[0] = '\0';
            return SUCCESS;
        case RTOBJADD_GROUP:
            pObjInfo->u.UnixGroup.gid = NIL_RTGID;
            pObjInfo->u.UnixGroup.szName[0] = '\0';
            return SUCCESS;
        case RTOBJADD_EASIZE:
            pObjInfo->u.EASize.cb = 0;
            return SUCCESS;
        default:
            return ERR_INTERNAL_ERROR;
    }
}

void rtFsNtFillUnixAttr(PRTOBJINFO pObjInfo, HANDLE hFile, uint32_t cLinks, uint64_t idNode)
{
    RTOBJUNIXATTR *pUnix = &pObjInfo->u.Unix;
    pUnix->uid = NIL_RTUID;
    pUnix->gid = NIL_RTGID;
    pUnix->cLinks = cLinks ? cLinks : 1;
    pUnix->idNode = idNode;
    pUnix->fFlags = 0;
    pUnix->idGeneration = 0;
    pUnix->idDevice = 0;
    pUnix->idVolume = 0;

    union
    {
        FILE_FS_VOLUME_INFORMATION Info;
        uint8_t ab[2048];
    } u;
    // Clears just the fixed structure, so the serial number reads as 0 until the query fills it.
    // The rest of the 2048 bytes is room for the volume label.
    __builtin_memset(&u, 0, sizeof(u.Info));
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    NTSTATUS const rcNt = NtQueryVolumeInformationFile(hFile, &Ios, &u, sizeof(u), FileFsVolumeInformation);
    // The overflow status means the label was cut, while the serial number ahead of it is already
    // in place. On any other failure idVolume stays 0 and the caller is not told.
    if (NT_SUCCESS(rcNt) || rcNt == RTNT_STATUS_BUFFER_OVERFLOW)
        pUnix->idVolume = u.Info.VolumeSerialNumber;
}

int RTFileQueryInfo(RTFILE hFile, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr)
{
    if (hFile == NIL_RTFILE || !pObjInfo || enmAddAttr < RTOBJADD_NOTHING || enmAddAttr > RTOBJADD_EASIZE)
        return ERR_INVALID_PARAMETER;
    HANDLE const hNative = (HANDLE)hFile;

    // Room for the fixed part and a cut name; only the fixed part is asked for.
    union
    {
        FILE_ALL_INFORMATION All;
        uint8_t ab[168];
    } u;
    __builtin_memset(&u, 0, sizeof(u));
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    NTSTATUS const rcNt = NtQueryInformationFile(hNative, &Ios, &u, RTNT_FILE_ALL_INFO_FIXED_SIZE, FileAllInformation);
    // The file name comes last in this record and the requested length leaves it out, so the
    // overflow status is an expected result with the fixed part filled. NT_SUCCESS is false for
    // that status, hence the separate test.
    if (NT_SUCCESS(rcNt) || rcNt == RTNT_STATUS_BUFFER_OVERFLOW)
    {
        FILE_ALL_INFORMATION const &All = u.All;
        rtFsNtFillInfoBasics(pObjInfo, enmAddAttr, All.BasicInformation.CreationTime.QuadPart,
                             All.BasicInformation.LastAccessTime.QuadPart, All.BasicInformation.LastWriteTime.QuadPart,
                             All.BasicInformation.ChangeTime.QuadPart, All.StandardInformation.EndOfFile.QuadPart,
                             All.StandardInformation.AllocationSize.QuadPart, All.BasicInformation.FileAttributes,
                             nullptr, 0, 0);
        if (enmAddAttr == RTOBJADD_UNIX)
        {
            rtFsNtFillUnixAttr(pObjInfo, hNative, All.StandardInformation.NumberOfLinks,
                               (uint64_t)All.InternalInformation.IndexNumber.QuadPart);
            return SUCCESS;
        }
        return rtFsObjInfoCompleteOther(pObjInfo, enmAddAttr);
    }

    int const rc = RTErrConvertFromNtStatus(rcNt);
    // These codes are checked against the handle itself before the device record is used. The
    // not-implemented and invalid-function codes skip that probe, and any other code goes back to
    // the caller as it is.
    if (rc == ERR_INVALID_HANDLE || rc == ERR_ACCESS_DENIED || rc == ERR_TYPE_MISMATCH)
    {
        if (rtFileIsBadHandle(hNative))
            return ERR_INVALID_HANDLE;
    }
    else if (rc != ERR_NOT_IMPLEMENTED && rc != ERR_INVALID_FUNCTION && rcNt != RTNT_STATUS_NOT_IMPLEMENTED)
        return rc;

    // A device (a console, a pipe on Wine) that has no file information.
    __builtin_memset(pObjInfo, 0, sizeof(*pObjInfo));
    // Sizes, times and the extra attributes stay zero in this record; only the mode and the
    // attribute kind carry information.
    pObjInfo->enmAddAttr = enmAddAttr;
    pObjInfo->fMode = rtFsModeFromDos(FILE_ATTRIBUTE_DEVICE, nullptr, 0, 0, 0);
    return SUCCESS;
}
