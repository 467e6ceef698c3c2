#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/mem.h>

#include "internal/file-win.h"
#include "internal/initterm-win.h"
#include "internal/path-win.h"

// 0 while it is unknown whether opens accept FILE_OPEN_REPARSE_POINT, 1 once such an open has
// worked, -1 once it was refused. Shared with the directory open code, which sets it both ways;
// the handle query here only ever sets -1. At -1 the option is no longer tried.
int32_t volatile g_iRtNtReparsePointSupport = 0;

// Decides whether a directory listing may ask for the layout that carries file IDs. With the
// version record filled in, 5.0 gives false while 5.1 and 6.0 give true.
bool rtFsNtHasIdBothDirInfo()
{
    if (g_WinOsInfoEx.dwMajorVersion)
        return g_WinOsInfoEx.dwMajorVersion > 5
               || (g_WinOsInfoEx.dwMajorVersion == 5 && g_WinOsInfoEx.dwMinorVersion >= 1);
    // Before the runtime initialisation only the major version is at hand.
    return rtPathWinMajorVersion() >= 5;
}

// Splits an NT name into its parent and its final component; a trailing
// separator is not part of either. The root "\" has itself as the parent and
// an empty name.
void rtFsNtSplitName(const UNICODE_STRING *pNtName, UNICODE_STRING *pParent, UNICODE_STRING *pName)
{
    // Length counts bytes, the indexes below count UTF-16 units.
    size_t cwc = pNtName->Length / sizeof(WCHAR);
    const WCHAR *pwc = pNtName->Buffer;
    if (cwc > 1 && pwc[cwc - 1] == L'\\')
        cwc--;
    size_t iSep = cwc;
    while (iSep > 0 && pwc[iSep - 1] != L'\\')
        iSep--;
    // iSep is the start of the final name (0 when there is no separator).
    size_t cwcParent = iSep > 1 ? iSep - 1 : iSep;
    // A drive root needs its separator: \??\C:\ and not \??\C:.
    if (cwcParent > 0 && pwc[cwcParent - 1] == L':')
        cwcParent++;
    // Both results are views into the buffer of pNtName, without a terminator of their own, and
    // are valid only as long as it is.
    pParent->Buffer = (WCHAR *)pwc;
    pParent->Length = (USHORT)(cwcParent * sizeof(WCHAR));
    pParent->MaximumLength = pParent->Length;
    pName->Buffer = (WCHAR *)pwc + iSep;
    pName->Length = (USHORT)((cwc - iSep) * sizeof(WCHAR));
    pName->MaximumLength = pName->Length;
}

namespace
{
constexpr const char *kTag = "Runtime/r3/nt/fs-nt";

// What the next step of the query is after a step could not answer.
enum class NEXTSTEP
{
    // The return code is the final answer, good or bad.
    Done,
    HandleQuery,
    ParentDirQuery,
    ObjectManager
};

// Owns nothing: the entry points build it on their stack and release the NT name themselves after
// the last step.
struct QUERY
{
    UNICODE_STRING *pNtName;
    // Root for pNtName in every open; the two belong together and are freed together.
    HANDLE hRootDir;
    PRTOBJINFO pObjInfo;
    RTOBJADD enmAddAttr;
    // RTPATHQ_* flags; only the handle query looks at them.
    uint32_t fFlags;
    const char *pszPath;
    size_t cchPath;
};

bool rtFsNtEqualUnicode(const UNICODE_STRING *p1, const UNICODE_STRING *p2)
{
    // Length is in bytes, so it serves directly as the size to compare; checking it first keeps
    // the comparison within both buffers.
    return p1->Length == p2->Length && __builtin_memcmp(p1->Buffer, p2->Buffer, p1->Length) == 0;
}

bool rtFsNtEqualAscii(const UNICODE_STRING *pStr, const char *psz)
{
    size_t const cch = __builtin_strlen(psz);
    // "Device" has 6 characters and so needs a Length of 12. The counted string need not be
    // terminated, which is why the length is settled before any unit is read.
    if (pStr->Length != cch * sizeof(WCHAR))
        return false;
    for (size_t i = 0; i < cch; i++)
        if (pStr->Buffer[i] != (WCHAR)(unsigned char)psz[i])
            return false;
    return true;
}

int rtFsNtFinish(const QUERY &Query)
{
    if (Query.enmAddAttr == RTOBJADD_UNIX)
        return SUCCESS;
    return rtFsObjInfoCompleteOther(Query.pObjInfo, Query.enmAddAttr);
}

// The object-manager namespace (\Device, \??\C: and the like): only the type
// of the object can be told.
int rtFsNtQueryObjectManager(const QUERY &Query)
{
    PRTOBJINFO const pObjInfo = Query.pObjInfo;
    UNICODE_STRING Parent, Name;
    rtFsNtSplitName(Query.pNtName, &Parent, &Name);

    RTFMODE fMode;
    // The root has no parent that could list it, so its type is stated without asking the system.
    if (Name.Length == 0 && Parent.Length == sizeof(WCHAR) && Parent.Buffer[0] == L'\\')
        fMode = RTFS_TYPE_DIRECTORY | RTFS_UNIX_ALL_PERMS | RTFS_DOS_DIRECTORY;
    else
    {
        // A name without a separator leaves no directory to open.
        if (Parent.Length == 0)
            return ERR_FILE_NOT_FOUND;
        OBJECT_ATTRIBUTES ObjAttr;
        rtNtInitObjAttr(&ObjAttr, &Parent, OBJ_CASE_INSENSITIVE, Query.hRootDir);
        HANDLE hDir = nullptr;
        NTSTATUS rcNt = NtOpenDirectoryObject(&hDir, RTNT_DIRECTORY_QUERY, &ObjAttr);
        if (!NT_SUCCESS(rcNt))
            return RTErrConvertFromNtStatus(rcNt);

        size_t const cbBuf = 4096;
        uint8_t *pbBuf = (uint8_t *)RTMemAllocTag(cbBuf, kTag);
        if (!pbBuf)
        {
            NtClose(hDir);
            return ERR_NO_TMP_MEMORY;
        }
        // Stays the result when the listing ends, or a call fails, before the name turns up.
        int rc = ERR_FILE_NOT_FOUND;
        fMode = 0;
        // Holds the position in the listing between calls, so it must live outside the loop.
        ULONG uContext = 0;
        BOOLEAN fRestart = TRUE;
        for (;;)
        {
            ULONG cbReturned = 0;
            // Asks for a single entry per call, so the buffer has to hold just one record and its
            // two strings.
            rcNt = NtQueryDirectoryObject(hDir, pbBuf, (ULONG)cbBuf, TRUE, fRestart, &uContext, &cbReturned);
            // Cleared before the name check, because the continue below would otherwise restart
            // the listing at its first entry each time.
            fRestart = FALSE;
            if (!NT_SUCCESS(rcNt) || rcNt == RTNT_STATUS_NO_MORE_ENTRIES)
                break;
            // The strings of the entry lie in pbBuf as well, so the type has to be worked out
            // before the buffer is freed.
            const RTNTOBJDIRINFO *pEntry = (const RTNTOBJDIRINFO *)pbBuf;
            if (!rtFsNtEqualUnicode(&pEntry->Name, &Name))
                continue;
            if (rtFsNtEqualAscii(&pEntry->TypeName, "Directory"))
                fMode = RTFS_TYPE_DIRECTORY | RTFS_UNIX_ALL_PERMS | RTFS_DOS_DIRECTORY;
            else if (rtFsNtEqualAscii(&pEntry->TypeName, "SymbolicLink"))
                fMode = RTFS_TYPE_SYMLINK | RTFS_UNIX_ALL_PERMS | RTFS_DOS_NT_REPARSE_POINT;
            else if (rtFsNtEqualAscii(&pEntry->TypeName, "Device"))
                fMode = RTFS_TYPE_DEV_CHAR | 0666 | RTFS_DOS_NT_DEVICE;
            else
                fMode = RTFS_TYPE_FILE | 0666 | RTFS_DOS_NT_NORMAL;
            rc = SUCCESS;
            break;
        }
        RTMemFree(pbBuf);
        NtClose(hDir);
        if (RT_FAILURE(rc))
            return rc;
    }

    // Reached only once the type is known, so a failed lookup leaves the caller's structure
    // untouched here. Sizes and times remain 0, as the listing supplies none.
    __builtin_memset(pObjInfo, 0, sizeof(*pObjInfo));
    pObjInfo->fMode = fMode;
    pObjInfo->enmAddAttr = Query.enmAddAttr;
    if (Query.enmAddAttr == RTOBJADD_UNIX)
    {
        pObjInfo->u.Unix.uid = NIL_RTUID;
        pObjInfo->u.Unix.gid = NIL_RTGID;
        pObjInfo->u.Unix.cLinks = 1;
        return SUCCESS;
    }
    return rtFsObjInfoCompleteOther(pObjInfo, Query.enmAddAttr);
}

// Objects that cannot be opened themselves (access denied, in use) are still
// listed in their directory. rcOpen is why the object itself could not be
// opened, the answer when there is no parent to ask.
int rtFsNtQueryParentDir(const QUERY &Query, int rcOpen, NEXTSTEP *penmNext)
{
    *penmNext = NEXTSTEP::Done;
    UNICODE_STRING Parent, Name;
    rtFsNtSplitName(Query.pNtName, &Parent, &Name);
    // The root has no name to look up and a bare name has no parent, so the error of the earlier
    // open stands.
    if (Name.Length == 0 || Parent.Length == 0)
        return rcOpen;

    OBJECT_ATTRIBUTES ObjAttr;
    rtNtInitObjAttr(&ObjAttr, &Parent, OBJ_CASE_INSENSITIVE, Query.hRootDir);
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    HANDLE hDir = INVALID_HANDLE_VALUE;
    // Sharing everything, deletion included, keeps this short-lived handle from getting in the way
    // of others using the directory.
    NTSTATUS rcNt = NtCreateFile(&hDir, FILE_LIST_DIRECTORY | SYNCHRONIZE, &ObjAttr, &Ios, nullptr,
                                 FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 FILE_OPEN,
                                 FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                                 nullptr, 0);
    if (!NT_SUCCESS(rcNt))
    {
        if (rcNt == RTNT_STATUS_OBJECT_NAME_INVALID || rcNt == RTNT_STATUS_OBJECT_TYPE_MISMATCH)
        {
            *penmNext = NEXTSTEP::ObjectManager;
            return SUCCESS;
        }
        return RTErrConvertFromNtStatus(rcNt);
    }

    bool const fIdInfo = rtFsNtHasIdBothDirInfo();
    // One entry: the fixed part and a name of up to 255 units, with room to spare.
    union
    {
        // The structures give the buffer the alignment the query needs. A name of 255 units takes
        // 510 bytes, and ab adds 576 to the fixed part.
        FILE_ID_BOTH_DIR_INFORMATION Id;
        FILE_BOTH_DIR_INFORMATION Both;
        uint8_t ab[sizeof(FILE_ID_BOTH_DIR_INFORMATION) + 512 + 64];
    } u;
    __builtin_memset(&u, 0, sizeof(u));
    // Name acts as the filter, so the one entry returned is the object itself and no loop is
    // needed.
    rcNt = NtQueryDirectoryFile(hDir, nullptr, nullptr, nullptr, &Ios, &u, sizeof(u),
                                fIdInfo ? FileIdBothDirectoryInformation : FileBothDirectoryInformation, TRUE, &Name,
                                TRUE);
    int rc = SUCCESS;
    // The overflow status is not a success to NT_SUCCESS, but it only means that the name was cut
    // short. The fixed fields are filled in and the name is not used.
    if (NT_SUCCESS(rcNt) || rcNt == RTNT_STATUS_BUFFER_OVERFLOW)
    {
        // Both layouts agree up to the short name; only the file ID differs.
        FILE_BOTH_DIR_INFORMATION const &Entry = u.Both;
        // For a reparse point the file system reports the reparse tag in the EaSize field; for
        // anything else that field is a real size and must not be taken for a tag.
        uint32_t const uReparseTag =
            (Entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? (uint32_t)Entry.EaSize : 0;
        rtFsNtFillInfoBasics(Query.pObjInfo, Query.enmAddAttr, Entry.CreationTime.QuadPart,
                             Entry.LastAccessTime.QuadPart, Entry.LastWriteTime.QuadPart, Entry.ChangeTime.QuadPart,
                             Entry.EndOfFile.QuadPart, Entry.AllocationSize.QuadPart, Entry.FileAttributes,
                             Query.pszPath, Query.cchPath, uReparseTag);
        // An entry has no link count, so 1 is reported, and the file ID is 0 when the layout lacks
        // it.
        if (Query.enmAddAttr == RTOBJADD_UNIX)
            rtFsNtFillUnixAttr(Query.pObjInfo, hDir, 1, fIdInfo ? (uint64_t)u.Id.FileId.QuadPart : 0);
        else
            rc = rtFsObjInfoCompleteOther(Query.pObjInfo, Query.enmAddAttr);
    }
    else if (rcNt == RTNT_STATUS_NO_MORE_FILES)
        rc = ERR_FILE_NOT_FOUND;
    else
        rc = RTErrConvertFromNtStatus(rcNt);
    NtClose(hDir);
    return rc;
}

// Asks for no data access, only attributes, so that files in use by others can usually still be
// opened. On success the caller closes the handle.
NTSTATUS rtFsNtOpenForQuery(const QUERY &Query, ULONG fOptions, HANDLE *phFile)
{
    OBJECT_ATTRIBUTES ObjAttr;
    rtNtInitObjAttr(&ObjAttr, Query.pNtName, OBJ_CASE_INSENSITIVE, Query.hRootDir);
    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    *phFile = INVALID_HANDLE_VALUE;
    return NtCreateFile(phFile, SYNCHRONIZE | FILE_READ_ATTRIBUTES, &ObjAttr, &Ios, nullptr, FILE_ATTRIBUTE_NORMAL,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, fOptions, nullptr, 0);
}

// Fills the info from an opened handle. When the open fails in a way another step may get round,
// the function returns SUCCESS, puts the real error in *prcOpen and names that step in *penmNext;
// other open errors are returned directly.
int rtFsNtQueryByHandle(const QUERY &Query, NEXTSTEP *penmNext, int *prcOpen)
{
    *penmNext = NEXTSTEP::Done;
    *prcOpen = SUCCESS;
    ULONG const fBaseOptions = FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
    ULONG fOptions = fBaseOptions;
    // With this option the open stops at the link itself instead of its target. It is also tried
    // while support is still unknown.
    if (!(Query.fFlags & RTPATHQ_FOLLOW_LINK) && g_iRtNtReparsePointSupport >= 0)
        fOptions |= FILE_OPEN_REPARSE_POINT;

    HANDLE hFile;
    NTSTATUS rcNt = rtFsNtOpenForQuery(Query, fOptions, &hFile);
    // The invalid parameter may be the option or the name itself, so the open is repeated without
    // the option. Only when the complaint goes away is the option to blame and support recorded as
    // missing; if it persists, nothing has been learnt.
    if ((rcNt == RTNT_STATUS_INVALID_PARAMETER || rcNt == RTNT_STATUS_INVALID_PARAMETER_9)
        && (fOptions & FILE_OPEN_REPARSE_POINT) && g_iRtNtReparsePointSupport == 0)
    {
        fOptions = fBaseOptions;
        rcNt = rtFsNtOpenForQuery(Query, fOptions, &hFile);
        if (rcNt != RTNT_STATUS_INVALID_PARAMETER)
            g_iRtNtReparsePointSupport = -1;
    }
    if (!NT_SUCCESS(rcNt))
    {
        *prcOpen = RTErrConvertFromNtStatus(rcNt);
        // A wrong type or name points to something outside a file system, while a denied or
        // conflicting open can still be answered by the directory that lists the object.
        if (rcNt == RTNT_STATUS_OBJECT_TYPE_MISMATCH || rcNt == RTNT_STATUS_OBJECT_NAME_INVALID)
            *penmNext = NEXTSTEP::ObjectManager;
        else if (rcNt == RTNT_STATUS_ACCESS_DENIED || rcNt == RTNT_STATUS_SHARING_VIOLATION)
            *penmNext = NEXTSTEP::ParentDirQuery;
        else
            return *prcOpen;
        return SUCCESS;
    }

    IO_STATUS_BLOCK Ios;
    __builtin_memset(&Ios, 0, sizeof(Ios));
    FILE_ATTRIBUTE_TAG_INFORMATION TagInfo;
    __builtin_memset(&TagInfo, 0, sizeof(TagInfo));
    rcNt = NtQueryInformationFile(hFile, &Ios, &TagInfo, sizeof(TagInfo), FileAttributeTagInformation);
    // Without an answer the object is treated as an ordinary one, so the tag logic below does
    // nothing.
    if (!NT_SUCCESS(rcNt))
        TagInfo.FileAttributes = TagInfo.ReparseTag = 0;
    if (!(TagInfo.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        TagInfo.ReparseTag = 0;
    else if (TagInfo.ReparseTag != RT_IO_REPARSE_TAG_SYMLINK && (fOptions & FILE_OPEN_REPARSE_POINT))
    {
        // Junctions and mount points are always followed.
        HANDLE hFollowed;
        // Opening again without the option lands on the target. The first handle is closed only
        // after that worked, so one handle is open in either case; if the target cannot be
        // reached, the info describes the junction itself and keeps its tag.
        rcNt = rtFsNtOpenForQuery(Query, fBaseOptions, &hFollowed);
        if (NT_SUCCESS(rcNt))
        {
            NtClose(hFile);
            hFile = hFollowed;
            TagInfo.ReparseTag = 0;
        }
    }

    union
    {
        FILE_ALL_INFORMATION All;
        uint8_t ab[168];
    } u;
    __builtin_memset(&u, 0, sizeof(u));
    rcNt = NtQueryInformationFile(hFile, &Ios, &u, RTNT_FILE_ALL_INFO_FIXED_SIZE, FileAllInformation);
    int rc = SUCCESS;
    // As with a directory entry, an overflow concerns only the trailing name; the basic, standard
    // and ID parts read below are complete.
    if (NT_SUCCESS(rcNt) || rcNt == RTNT_STATUS_BUFFER_OVERFLOW)
    {
        FILE_ALL_INFORMATION const &All = u.All;
        rtFsNtFillInfoBasics(Query.pObjInfo, Query.enmAddAttr, All.BasicInformation.CreationTime.QuadPart,
                             All.BasicInformation.LastAccessTime.QuadPart, All.BasicInformation.LastWriteTime.QuadPart,
                             All.BasicInformation.ChangeTime.QuadPart, All.StandardInformation.EndOfFile.QuadPart,
                             All.StandardInformation.AllocationSize.QuadPart, All.BasicInformation.FileAttributes,
                             Query.pszPath, Query.cchPath, TagInfo.ReparseTag);
        if (Query.enmAddAttr == RTOBJADD_UNIX)
            rtFsNtFillUnixAttr(Query.pObjInfo, hFile, All.StandardInformation.NumberOfLinks,
                               (uint64_t)All.InternalInformation.IndexNumber.QuadPart);
        else
            rc = rtFsObjInfoCompleteOther(Query.pObjInfo, Query.enmAddAttr);
    }
    else
        rc = RTErrConvertFromNtStatus(rcNt);
    NtClose(hFile);
    return rc;
}

// One call that answers most queries without opening the object.
int rtFsNtQueryQuick(const QUERY &Query, NEXTSTEP *penmNext)
{
    *penmNext = NEXTSTEP::HandleQuery;
    // Null when the system call is not available. The UNIX attributes need a link count and file
    // ID, which this call does not return, so they go straight to the handle query.
    PFNNTQUERYFULLATTRIBUTESFILE const pfn = g_pfnNtQueryFullAttributesFile;
    if (Query.enmAddAttr == RTOBJADD_UNIX || !pfn)
        return SUCCESS;

    OBJECT_ATTRIBUTES ObjAttr;
    rtNtInitObjAttr(&ObjAttr, Query.pNtName, OBJ_CASE_INSENSITIVE, Query.hRootDir);
    FILE_NETWORK_OPEN_INFORMATION NetInfo;
    __builtin_memset(&NetInfo, 0, sizeof(NetInfo));
    NTSTATUS const rcNt = pfn(&ObjAttr, &NetInfo);
    if (NT_SUCCESS(rcNt))
    {
        // Reparse points need the handle query to tell links from junctions.
        if (NetInfo.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return SUCCESS;
        rtFsNtFillInfoBasics(Query.pObjInfo, Query.enmAddAttr, NetInfo.CreationTime.QuadPart,
                             NetInfo.LastAccessTime.QuadPart, NetInfo.LastWriteTime.QuadPart,
                             NetInfo.ChangeTime.QuadPart, NetInfo.EndOfFile.QuadPart, NetInfo.AllocationSize.QuadPart,
                             NetInfo.FileAttributes, Query.pszPath, Query.cchPath, 0);
        *penmNext = NEXTSTEP::Done;
        return rtFsNtFinish(Query);
    }
    // These codes suggest a name outside a file system, where opening a handle would not help
    // either.
    if (rcNt == RTNT_STATUS_OBJECT_TYPE_MISMATCH || rcNt == RTNT_STATUS_OBJECT_NAME_INVALID
        || rcNt == RTNT_STATUS_INVALID_PARAMETER)
        *penmNext = NEXTSTEP::ObjectManager;
    else if (rcNt != RTNT_STATUS_ACCESS_DENIED && rcNt != RTNT_STATUS_SHARING_VIOLATION)
    {
        *penmNext = NEXTSTEP::Done;
        return RTErrConvertFromNtStatus(rcNt);
    }
    // Denied access and sharing violations arrive here with HandleQuery still set, as do reparse
    // points above; the handle query decides whether the parent has to be asked.
    return SUCCESS;
}
} // namespace

// Starts at the parent directory, for callers that already know the object cannot be opened. The
// pointers must be valid, as nothing here checks them.
int rtFsNtQueryInfoFromParent(const char *pszPath, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr)
{
    UNICODE_STRING NtName;
    HANDLE hRootDir = nullptr;
    int rc = rtPathToNtForm(&NtName, &hRootDir, pszPath);
    if (RT_FAILURE(rc))
        return rc;
    QUERY const Query = {&NtName,  hRootDir, pObjInfo, enmAddAttr, RTPATHQ_FOLLOW_LINK,
                         pszPath, __builtin_strlen(pszPath)};
    NEXTSTEP enmNext;
    // ERR_ACCESS_DENIED is what the caller gets when the path has no parent to ask.
    rc = rtFsNtQueryParentDir(Query, ERR_ACCESS_DENIED, &enmNext);
    if (RT_SUCCESS(rc) && enmNext == NEXTSTEP::ObjectManager)
        rc = rtFsNtQueryObjectManager(Query);
    rtPathFreeNtForm(&NtName, &hRootDir);
    return rc;
}

int RTPathQueryInfoEx(const char *pszPath, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr, uint32_t fFlags)
{
    if (!RT_VALID_PTR(pszPath) || !RT_VALID_PTR(pObjInfo))
        return ERR_INVALID_POINTER;
    if (!*pszPath)
        return ERR_INVALID_PARAMETER;
    if (enmAddAttr < RTOBJADD_NOTHING || enmAddAttr > RTOBJADD_EASIZE)
        return ERR_INVALID_PARAMETER;
    // Exactly one of RTPATHQ_ON_LINK and RTPATHQ_FOLLOW_LINK is required; neither or both is
    // refused. RTPATHQ_NO_SYMLINKS may go with either, so it is masked out before the comparison.
    uint32_t const fLink = fFlags & ~RTPATHQ_NO_SYMLINKS;
    if ((fFlags & ~(RTPATHQ_ON_LINK | RTPATHQ_FOLLOW_LINK | RTPATHQ_NO_SYMLINKS))
        || (fLink != RTPATHQ_ON_LINK && fLink != RTPATHQ_FOLLOW_LINK))
        return ERR_INVALID_PARAMETER;

    UNICODE_STRING NtName;
    HANDLE hRootDir = nullptr;
    int rc = rtPathToNtForm(&NtName, &hRootDir, pszPath);
    if (RT_FAILURE(rc))
        return rc;

    QUERY const Query = {&NtName, hRootDir, pObjInfo, enmAddAttr, fFlags, pszPath, __builtin_strlen(pszPath)};
    NEXTSTEP enmNext;
    rc = rtFsNtQueryQuick(Query, &enmNext);
    // The parent step is chosen only by the handle query, which has stored the real open error
    // here by then.
    int rcOpen = ERR_ACCESS_DENIED;
    // The checks stand in the order in which steps can name each other: a step only points further
    // down, so one pass is enough and no step runs twice.
    if (RT_SUCCESS(rc) && enmNext == NEXTSTEP::HandleQuery)
        rc = rtFsNtQueryByHandle(Query, &enmNext, &rcOpen);
    if (RT_SUCCESS(rc) && enmNext == NEXTSTEP::ParentDirQuery)
        rc = rtFsNtQueryParentDir(Query, rcOpen, &enmNext);
    if (RT_SUCCESS(rc) && enmNext == NEXTSTEP::ObjectManager)
        rc = rtFsNtQueryObjectManager(Query);

    // Runs on success and failure alike, and only now, because the parent and name used by the
    // steps point into this buffer.
    rtPathFreeNtForm(&NtName, &hRootDir);
    return rc;
}
