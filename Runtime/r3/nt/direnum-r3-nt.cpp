#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "internal/file-win.h"
#include "internal/path-win.h"

namespace
{
constexpr const char *kTag = "Runtime/r3/nt/direnum-r3-nt";
constexpr uint32_t kDirMagic = 0x19291112;
constexpr uint32_t kDirMagicDead = 0xE6D6EEED;
} // namespace

struct RTDIRINTERNAL
{
    uint32_t u32Magic;
    RTDIRFILTER enmFilter;
    // Null when there is no filter or it matches everything.
    PFNRTDIRFILTER pfnFilter;
    // The filter as upper-cased code points (cucFilter of them), and as UTF-8.
    PRTUNICP puszFilter;
    size_t cucFilter;
    char *pszFilter;
    size_t cchFilter;
    // The directory, ending with a separator.
    char *pszPath;
    size_t cchPath;
    // Size of this fixed part; the strings follow it in the same block.
    size_t cbSelf;
    uint32_t fFlags;
    // The caller's path ended with a separator.
    bool fDirSlash;
    // An NT object-manager directory rather than a file-system one.
    bool fIsNtObjDir;
    HANDLE hDir;
    // The filter for the native query (RTDIRFILTER_WINNT only); its buffer is
    // a separate allocation.
    UNICODE_STRING NtFilterStr;
};

static bool rtDirIsSep(char ch) { return ch == '\\' || ch == '/'; }

static void rtDirFree(RTDIRINTERNAL *pDir)
{
    if (pDir->NtFilterStr.Buffer)
        RTStrRelease(pDir->NtFilterStr.Buffer);
    RTMemFree(pDir);
}

// The directory part as an absolute path with a trailing separator, or (with
// RTDIR_F_NO_ABS_PATH) as given with a separator added. Release with
// RTStrRelease; null when memory runs out or the path cannot be made absolute.
static char *rtDirBuildPath(const char *pszDir, size_t cchDir, uint32_t fFlags)
{
    char *pszCopy = RTStrDuplicateN(pszDir, cchDir, kTag);
    if (!pszCopy)
        return nullptr;
    if (!(fFlags & RTDIR_F_NO_ABS_PATH))
    {
        char *pszAbs = RTPathAbsExDup(nullptr, pszCopy, RTPATHSTYLE_HOST | RTPATHABS_TRAILING_SLASH);
        RTStrRelease(pszCopy);
        return pszAbs;
    }
    size_t const cch = __builtin_strlen(pszCopy);
    if (cch > 0 && rtDirIsSep(pszCopy[cch - 1]))
        return pszCopy;
    if (RT_FAILURE(RTStrResize(&pszCopy, cch + 2, kTag)))
    {
        RTStrRelease(pszCopy);
        return nullptr;
    }
    pszCopy[cch] = '\\';
    pszCopy[cch + 1] = '\0';
    return pszCopy;
}

// Opens the directory; a handle that does not share deletion keeps the
// directory from being removed or renamed while it is open.
static int rtDirNativeOpen(RTDIRINTERNAL *pDir)
{
    ACCESS_MASK fAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    ULONG const fShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    ULONG const fOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;
    bool fReparse = (pDir->fFlags & RTDIR_F_NO_FOLLOW) && !pDir->fDirSlash && g_iRtNtReparsePointSupport >= 0;
    HANDLE hDir = INVALID_HANDLE_VALUE;
    int rc;
    for (;;)
    {
        bool fObjDir = false;
        rc = rtPathOpenNtDir(pDir->pszPath, fAccess, fShare, fOptions | (fReparse ? FILE_OPEN_REPARSE_POINT : 0),
                             OBJ_CASE_INSENSITIVE, &hDir, &fObjDir);
        if (rc == ERR_ACCESS_DENIED && (fAccess & FILE_TRAVERSE))
        {
            fAccess &= ~(ACCESS_MASK)FILE_TRAVERSE;
            continue;
        }
        if (rc == ERR_INVALID_PARAMETER && fReparse)
        {
            g_iRtNtReparsePointSupport = -1;
            fReparse = false;
            continue;
        }
        pDir->fIsNtObjDir = fObjDir;
        break;
    }
    if (RT_FAILURE(rc))
        return rc;

    if (fReparse && !pDir->fIsNtObjDir)
    {
        g_iRtNtReparsePointSupport = 1;
        IO_STATUS_BLOCK Ios;
        __builtin_memset(&Ios, 0, sizeof(Ios));
        FILE_ATTRIBUTE_TAG_INFORMATION TagInfo;
        __builtin_memset(&TagInfo, 0, sizeof(TagInfo));
        NTSTATUS const rcNt =
            NtQueryInformationFile(hDir, &Ios, &TagInfo, sizeof(TagInfo), FileAttributeTagInformation);
        if (NT_SUCCESS(rcNt) && (TagInfo.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        {
            NtClose(hDir);
            hDir = INVALID_HANDLE_VALUE;
            if (TagInfo.ReparseTag == RT_IO_REPARSE_TAG_SYMLINK)
                return ERR_IS_A_SYMLINK;
            // Junctions and mount points are followed.
            rc = rtPathOpenNtDir(pDir->pszPath, fAccess, fShare, fOptions, OBJ_CASE_INSENSITIVE, &hDir, nullptr);
            if (RT_FAILURE(rc))
                return rc;
        }
    }
    pDir->hDir = hDir;
    return SUCCESS;
}

int RTDirOpen(PRTDIR ppDir, const char *pszPath)
{
    return RTDirOpenFiltered(ppDir, pszPath, RTDIRFILTER_NONE, 0);
}

// The record of a directory handle for pszPath, with its filter and flags,
// not yet open. Success: *ppDir is the new record (free with rtDirFree).
static int rtDirAllocRecord(const char *pszPath, RTDIRFILTER enmFilter, uint32_t fFlags, RTDIRINTERNAL **ppDir)
{
    *ppDir = nullptr;
    const char *pszFilter = nullptr;
    switch (enmFilter)
    {
        case RTDIRFILTER_NONE:
            break;
        case RTDIRFILTER_WINNT:
            pszFilter = RTPathFilename(pszPath);
            if (!pszFilter)
                enmFilter = RTDIRFILTER_NONE;
            break;
        case RTDIRFILTER_UNIX:
        case RTDIRFILTER_UNIX_UPCASED:
            return ERR_NOT_AVAILABLE;
        default:
            return ERR_INVALID_PARAMETER;
    }

    size_t const cchPathIn = __builtin_strlen(pszPath);
    char *pszDirPath;
    if (pszFilter)
        pszDirPath = pszFilter == pszPath ? rtDirBuildPath(".", 1, fFlags)
                                           : rtDirBuildPath(pszPath, (size_t)(pszFilter - pszPath), fFlags);
    else
        pszDirPath = rtDirBuildPath(pszPath, cchPathIn, fFlags);
    if (!pszDirPath)
        return ERR_NO_MEMORY;
    size_t const cchDirPath = __builtin_strlen(pszDirPath);

    // The filter as code points, before the block is sized for them.
    PRTUNICP puszFilter = nullptr;
    size_t cucFilter = 0;
    size_t const cchFilter = pszFilter ? __builtin_strlen(pszFilter) : 0;
    int rc = SUCCESS;
    if (pszFilter)
        rc = RTUtf8ToCps(pszFilter, cchFilter, &puszFilter, 0, &cucFilter, kTag);
    if (RT_FAILURE(rc))
    {
        RTStrRelease(pszDirPath);
        return rc;
    }

    size_t const cbSelf = sizeof(RTDIRINTERNAL);
    size_t const cbCps = pszFilter ? (cucFilter + 1) * sizeof(RTUNICP) : 0;
    size_t const cbFilter = pszFilter ? cchFilter + 1 : 0;
    RTDIRINTERNAL *pDir = (RTDIRINTERNAL *)RTMemAllocZTag(cbSelf + cbCps + cbFilter + cchDirPath + 1, kTag);
    if (!pDir)
    {
        RTStrRelease(puszFilter);
        RTStrRelease(pszDirPath);
        return ERR_NO_MEMORY;
    }
    uint8_t *pbNext = (uint8_t *)pDir + cbSelf;
    pDir->cbSelf = cbSelf;
    pDir->enmFilter = enmFilter;
    pDir->fFlags = fFlags;
    pDir->fDirSlash = cchPathIn > 0 && rtDirIsSep(pszPath[cchPathIn - 1]);
    pDir->hDir = INVALID_HANDLE_VALUE;
    if (pszFilter)
    {
        pDir->puszFilter = (PRTUNICP)pbNext;
        __builtin_memcpy(pDir->puszFilter, puszFilter, cbCps);
        RTDIRFILTERPREP const Prep = rtDirFilterPrepare(pDir->puszFilter, cucFilter);
        pDir->puszFilter[Prep.cFilter] = 0;
        pDir->cucFilter = Prep.cFilter;
        pDir->pfnFilter = Prep.pfnMatch;
        pbNext += cbCps;
        pDir->pszFilter = (char *)pbNext;
        __builtin_memcpy(pDir->pszFilter, pszFilter, cbFilter);
        pDir->cchFilter = cchFilter;
        pbNext += cbFilter;
    }
    RTStrRelease(puszFilter);
    pDir->pszPath = (char *)pbNext;
    __builtin_memcpy(pDir->pszPath, pszDirPath, cchDirPath + 1);
    pDir->cchPath = cchDirPath;
    RTStrRelease(pszDirPath);

    if (pszFilter)
    {
        PRTUTF16 pwszFilter = nullptr;
        rc = RTStrToUtf16(pDir->pszFilter, &pwszFilter, kTag);
        if (RT_SUCCESS(rc))
        {
            size_t const cbUtf16 = RTUtf16Length(pwszFilter) * sizeof(RTUTF16);
            if (cbUtf16 + sizeof(RTUTF16) > 0xFFFF)
                rc = ERR_FILENAME_TOO_LONG;
            pDir->NtFilterStr.Buffer = (PWSTR)pwszFilter;
            pDir->NtFilterStr.Length = (USHORT)cbUtf16;
            pDir->NtFilterStr.MaximumLength = (USHORT)(cbUtf16 + sizeof(RTUTF16));
        }
    }

    if (RT_FAILURE(rc))
    {
        rtDirFree(pDir);
        return rc;
    }
    *ppDir = pDir;
    return SUCCESS;
}

int RTDirOpenFiltered(PRTDIR ppDir, const char *pszPath, RTDIRFILTER enmFilter, uint32_t fFlags)
{
    if (!RT_VALID_PTR(ppDir) || !RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;
    if (fFlags & ~RTDIR_F_VALID_MASK)
        return ERR_INVALID_FLAGS;

    RTDIRINTERNAL *pDir = nullptr;
    int rc = rtDirAllocRecord(pszPath, enmFilter, fFlags, &pDir);
    if (RT_FAILURE(rc))
        return rc;
    rc = rtDirNativeOpen(pDir);
    if (RT_FAILURE(rc))
    {
        rtDirFree(pDir);
        return rc;
    }
    pDir->u32Magic = kDirMagic;
    *ppDir = pDir;
    return SUCCESS;
}

// Marks the directory that hDir holds not content indexed, through the
// handle. The other attributes and the times stay as they are.
static NTSTATUS rtDirNativeSetNotIndexed(HANDLE hDir)
{
    IO_STATUS_BLOCK Ios = {};
    FILE_BASIC_INFORMATION Basic;
    __builtin_memset(&Basic, 0, sizeof(Basic));
    NTSTATUS rcNt = NtQueryInformationFile(hDir, &Ios, &Basic, sizeof(Basic), FileBasicInformation);
    if (!NT_SUCCESS(rcNt))
        return rcNt;
    FILE_BASIC_INFORMATION Set;
    __builtin_memset(&Set, 0, sizeof(Set));   // times of 0 are left alone
    Set.FileAttributes = Basic.FileAttributes | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    Ios = {};
    return NtSetInformationFile(hDir, &Ios, &Set, sizeof(Set), FileBasicInformation);
}

// Creates the directory of pDir's path and opens it in the same call; the
// handle shares reading and writing but not deletion, as RTDirOpen's does.
// It has no delete access itself, which would keep every other handle that
// does not share deletion (RTDirOpen's) out. A directory whose attribute
// cannot be set is closed and removed again before the failure is returned.
static int rtDirNativeCreate(RTDIRINTERNAL *pDir, const char *pszPath, PSECURITY_DESCRIPTOR pSd, uint32_t fCreate)
{
    UNICODE_STRING NtName;
    HANDLE hRootDir = nullptr;
    int rc = rtPathToNtForm(&NtName, &hRootDir, pszPath);
    if (RT_FAILURE(rc))
        return rc;
    OBJECT_ATTRIBUTES ObjAttr;
    rtNtInitObjAttr(&ObjAttr, &NtName, OBJ_CASE_INSENSITIVE, hRootDir);
    ObjAttr.SecurityDescriptor = pSd;
    ACCESS_MASK const fAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES
                              | SYNCHRONIZE;
    ULONG const fShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    ULONG const fOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;
    IO_STATUS_BLOCK Ios = {};
    HANDLE hDir = INVALID_HANDLE_VALUE;
    NTSTATUS rcNt = NtCreateFile(&hDir, fAccess, &ObjAttr, &Ios, nullptr, FILE_ATTRIBUTE_NORMAL, fShare, FILE_CREATE,
                                 fOptions, nullptr, 0);
    rtPathFreeNtForm(&NtName, &hRootDir);
    // The Win32 conversion, so that an existing name is ERR_ALREADY_EXISTS
    // as with RTDirCreate.
    if (!NT_SUCCESS(rcNt))
        return RTErrConvertFromWinError(RtlNtStatusToDosError(rcNt));

    if (!(fCreate & RTDIRCREATE_KEEP_INDEXING))
    {
        rcNt = rtDirNativeSetNotIndexed(hDir);
        if (!NT_SUCCESS(rcNt) && !(fCreate & RTDIRCREATE_IGNORE_INDEX_ERROR))
        {
            NtClose(hDir);
            RTDirRemove(pszPath);
            return RTErrConvertFromWinError(RtlNtStatusToDosError(rcNt));
        }
    }
    pDir->hDir = hDir;
    return SUCCESS;
}

int RTDirCreateOpen(PRTDIR ppDir, const char *pszPath, RTFMODE fMode, uint32_t fCreate)
{
    if (!RT_VALID_PTR(ppDir))
        return ERR_INVALID_POINTER;
    RTDIRPRIVATESD Priv;
    PSECURITY_DESCRIPTOR pSd = nullptr;
    int rc = rtDirCreateSecurity(pszPath, fMode, fCreate, &Priv, &pSd);
    if (RT_FAILURE(rc))
        return rc;

    RTDIRINTERNAL *pDir = nullptr;
    rc = rtDirAllocRecord(pszPath, RTDIRFILTER_NONE, 0, &pDir);
    if (RT_FAILURE(rc))
        return rc;
    rc = rtDirNativeCreate(pDir, pszPath, pSd, fCreate);
    if (RT_FAILURE(rc))
    {
        rtDirFree(pDir);
        return rc;
    }
    pDir->u32Magic = kDirMagic;
    *ppDir = pDir;
    return SUCCESS;
}

int RTDirQueryInfo(RTDIR hDir, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr)
{
    if (!RTDirIsValid(hDir) || hDir->fIsNtObjDir)
        return ERR_INVALID_HANDLE;
    return RTFileQueryInfo((RTFILE)hDir->hDir, pObjInfo, enmAddAttr);
}

int RTDirQueryFinalPath(RTDIR hDir, char *pszPath, size_t cbPath)
{
    if (!RTDirIsValid(hDir) || hDir->fIsNtObjDir)
    {
        if (pszPath && cbPath)
            pszPath[0] = '\0';
        return ERR_INVALID_HANDLE;
    }
    return RTFileQueryFinalPath((RTFILE)hDir->hDir, pszPath, cbPath);
}

int RTDirClose(RTDIR hDir)
{
    RTDIRINTERNAL *pDir = hDir;
    if (!RT_VALID_PTR(pDir) || pDir->u32Magic != kDirMagic)
        return ERR_INVALID_PARAMETER;
    pDir->u32Magic = kDirMagicDead;
    if (pDir->hDir != INVALID_HANDLE_VALUE)
        NtClose(pDir->hDir);
    pDir->hDir = INVALID_HANDLE_VALUE;
    rtDirFree(pDir);
    return SUCCESS;
}

bool RTDirIsValid(RTDIR hDir)
{
    return RT_VALID_PTR(hDir) && hDir->u32Magic == kDirMagic;
}
