#include <pryx/err.h>
#include <pryx/file.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "internal/file-win.h"

namespace
{
typedef BOOL(WINAPI *PFNVERIFYCONSOLEIOHANDLE)(HANDLE);
typedef DWORD(WINAPI *PFNGETFINALPATHNAMEBYHANDLEW)(HANDLE, LPWSTR, DWORD, DWORD);

// An export of kernel32 that older hosts lack, resolved once: a null
// function with the resolved flag set means there is none. Racing first
// calls store the same values.
template <typename T> struct KernelExport
{
    T volatile pfn;
    bool volatile fResolved;

    T Get(const char *pszName)
    {
        if (!__atomic_load_n(&fResolved, __ATOMIC_ACQUIRE))
        {
            // kernel32 is mapped into every process, so no library search
            // (and no chance of planting) is involved in finding it.
            HMODULE const hMod = GetModuleHandleW(L"kernel32.dll");
            pfn = hMod ? (T)(void *)GetProcAddress(hMod, pszName) : nullptr;
            __atomic_store_n(&fResolved, true, __ATOMIC_RELEASE);
        }
        return pfn;
    }
};

KernelExport<PFNVERIFYCONSOLEIOHANDLE> g_VerifyConsoleIoHandle;
KernelExport<PFNGETFINALPATHNAMEBYHANDLEW> g_GetFinalPathNameByHandleW;

// Console handles are not file-system objects: the NT query refuses them.
bool rtFileIsBadHandle(HANDLE hFile)
{
    PFNVERIFYCONSOLEIOHANDLE const pfn = g_VerifyConsoleIoHandle.Get("VerifyConsoleIoHandle");
    if (pfn)
        return !pfn(hFile);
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

namespace
{
// The longest path Windows has, in UTF-16 units, and its terminator.
constexpr DWORD kcwcFinalPathMax = 32767 + 1;

// Asks for the final path of hFile with a buffer of cwcFirst units, and
// again with more room for as long as the system says that the buffer was
// too small, up to kcwcFinalPathMax. Success: *ppwszBuf (release with
// RTStrRelease) holds the *pcwc units of the path and a terminator.
// ERR_FILENAME_TOO_LONG when the system finds even the longest buffer too
// small: Wine does so for every final path above MAX_PATH.
int rtFileWinQueryFinalPathW(PFNGETFINALPATHNAMEBYHANDLEW pfnGetFinalPathNameByHandleW, HANDLE hFile,
                             DWORD cwcFirst, PRTUTF16 *ppwszBuf, DWORD *pcwc)
{
    *ppwszBuf = nullptr;
    *pcwc = 0;
    DWORD cwcBuf = cwcFirst < kcwcFinalPathMax ? cwcFirst : kcwcFinalPathMax;
    for (;;)
    {
        PRTUTF16 pwszBuf = RTUtf16Allocate(cwcBuf * sizeof(RTUTF16), "Runtime/r3/win/fileinfo-win");
        if (!pwszBuf)
            return ERR_NO_MEMORY;
        SetLastError(NO_ERROR);
        DWORD const cwc =
            pfnGetFinalPathNameByHandleW(hFile, rtWinW(pwszBuf), cwcBuf, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        DWORD const dwErr = GetLastError();
        if (cwc && cwc < cwcBuf)
        {
            *ppwszBuf = pwszBuf;
            *pcwc = cwc;
            return SUCCESS;
        }
        RTStrRelease(pwszBuf);

        // Windows answers a short buffer with the units it needs (terminator
        // included); the errors come from other versions and from Wine.
        if (!cwc && dwErr != ERROR_MORE_DATA && dwErr != ERROR_INSUFFICIENT_BUFFER)
        {
            int const rc = RTErrConvertFromWinError(dwErr);
            return RT_FAILURE(rc) ? rc : ERR_NOT_SUPPORTED;
        }
        if (cwcBuf >= kcwcFinalPathMax)
            return ERR_FILENAME_TOO_LONG;
        DWORD const cwcNext = cwc > cwcBuf ? cwc : cwcBuf * 2;
        cwcBuf = cwcNext < kcwcFinalPathMax ? cwcNext : kcwcFinalPathMax;
    }
}
} // namespace

int RTFileQueryFinalPath(RTFILE hFile, char *pszPath, size_t cbPath)
{
    if (!pszPath || !cbPath)
        return ERR_INVALID_PARAMETER;
    pszPath[0] = '\0';
    if (hFile == NIL_RTFILE)
        return ERR_INVALID_PARAMETER;
    PFNGETFINALPATHNAMEBYHANDLEW const pfnGetFinalPathNameByHandleW =
        g_GetFinalPathNameByHandleW.Get("GetFinalPathNameByHandleW");
    if (!pfnGetFinalPathNameByHandleW)
        return ERR_NOT_SUPPORTED;

    // A text of cbPath UTF-8 bytes never takes more UTF-16 units; the room
    // beyond that is for the "\\?\UNC\" prefix. A path that needs more is
    // still asked for whole, so that what does not fit is told apart from
    // what cannot be had.
    PRTUTF16 pwszBuf = nullptr;
    DWORD cwc = 0;
    int rc = rtFileWinQueryFinalPathW(pfnGetFinalPathNameByHandleW, (HANDLE)hFile,
                                      cbPath < kcwcFinalPathMax ? (DWORD)cbPath + 8 : kcwcFinalPathMax, &pwszBuf,
                                      &cwc);
    if (RT_SUCCESS(rc))
    {
        // "\\?\C:\a" becomes "C:\a", "\\?\UNC\server\share" "\\server\share";
        // any other form (a volume without a drive letter) has no path that
        // the ordinary functions take.
        wchar_t *pwc = rtWinW(pwszBuf);
        PRTUTF16 pwszStart = pwszBuf;
        if (cwc >= 4 && pwc[0] == '\\' && pwc[1] == '\\' && pwc[2] == '?' && pwc[3] == '\\')
        {
            if (cwc >= 8 && pwc[4] == 'U' && pwc[5] == 'N' && pwc[6] == 'C' && pwc[7] == '\\')
            {
                pwc[6] = '\\';
                pwszStart += 6;
            }
            else if (cwc >= 6 && pwc[5] == ':')
                pwszStart += 4;
            else
                pwszStart = nullptr;
        }
        if (!pwszStart)
            rc = ERR_NOT_SUPPORTED;
        else
        {
            char *psz = pszPath;
            rc = RTUtf16ToUtf8Ex(pwszStart, RTSTR_MAX, &psz, cbPath, nullptr, "Runtime/r3/win/fileinfo-win");
        }
        RTStrRelease(pwszBuf);
    }
    if (RT_FAILURE(rc))
        pszPath[0] = '\0';
    return rc;
}
