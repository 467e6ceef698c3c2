#include <pryx/err.h>

#include "internal/file.h"

// Works on a copy and stores it only at the end, so a rejected combination leaves *pfOpen as it
// was. On success an action and a deny mode are filled in.
int rtFileRecalcAndValidateFlags(uint64_t *pfOpen)
{
    uint64_t fOpen = *pfOpen;
    // Attribute access alone is enough; only a request with neither kind of access is refused.
    if (!(fOpen & RTFOPEN_ACCESS_MASK) && !(fOpen & RTFOPEN_ACCESS_ATTR_MASK))
        return ERR_INVALID_PARAMETER;
    if (fOpen & RTFOPEN_RESERVED_MASK)
        return ERR_INVALID_PARAMETER;
    if ((fOpen & RTFOPEN_TRUNCATE) && !(fOpen & RTFOPEN_WRITE))
        return ERR_INVALID_PARAMETER;

    switch (fOpen & RTFOPEN_ACTION_MASK)
    {
        case 0:
            fOpen |= RTFOPEN_OPEN;
            break;
        case RTFOPEN_OPEN:
            if (fOpen & RTFOPEN_NOT_CONTENT_INDEXED)
                return ERR_INVALID_PARAMETER;
            break;
        case RTFOPEN_OPEN_CREATE:
        case RTFOPEN_CREATE:
        case RTFOPEN_CREATE_REPLACE:
            break;
        default:
            return ERR_INVALID_PARAMETER;
    }

    // No deny bits means full sharing, so RTFOPEN_DENY_NONE is filled in; it is also the highest
    // value accepted.
    uint64_t const fDeny = fOpen & RTFOPEN_DENY_MASK;
    if (fDeny == 0)
        fOpen |= RTFOPEN_DENY_NONE;
    else if (fDeny > RTFOPEN_DENY_NONE)
        return ERR_INVALID_PARAMETER;

    *pfOpen = fOpen & UINT32_MAX;
    return SUCCESS;
}

static uint32_t rtFileShareMode(uint64_t fDeny)
{
    uint32_t fShare;
    switch (fDeny & ~RTFOPEN_DENY_NOT_DELETE)
    {
        case RTFOPEN_DENY_READ:
            fShare = RT_WIN_FILE_SHARE_WRITE;
            break;
        case RTFOPEN_DENY_WRITE:
            fShare = RT_WIN_FILE_SHARE_READ;
            break;
        case RTFOPEN_DENY_READWRITE:
            fShare = 0;
            break;
        default: // RTFOPEN_DENY_NONE, or RTFOPEN_DENY_NOT_DELETE alone
            fShare = RT_WIN_FILE_SHARE_READ | RT_WIN_FILE_SHARE_WRITE;
            break;
    }
    if (fDeny & RTFOPEN_DENY_NOT_DELETE)
        fShare |= RT_WIN_FILE_SHARE_DELETE;
    return fShare;
}

void rtFileWinOpenParams(uint64_t fOpen, RTFILEWINOPEN *pParams)
{
    uint32_t uDisposition;
    switch (fOpen & RTFOPEN_ACTION_MASK)
    {
        case RTFOPEN_OPEN_CREATE:
            uDisposition = RT_WIN_OPEN_ALWAYS;
            break;
        case RTFOPEN_CREATE:
            uDisposition = RT_WIN_CREATE_NEW;
            break;
        case RTFOPEN_CREATE_REPLACE:
            uDisposition = RT_WIN_CREATE_ALWAYS;
            break;
        default:
            uDisposition = (fOpen & RTFOPEN_TRUNCATE) ? RT_WIN_TRUNCATE_EXISTING : RT_WIN_OPEN_EXISTING;
            break;
    }

    uint32_t fAccess = 0;
    switch (fOpen & RTFOPEN_ACCESS_MASK)
    {
        case RTFOPEN_READ:
            fAccess = RT_WIN_FILE_GENERIC_READ;
            break;
        case RTFOPEN_WRITE:
            fAccess = RT_WIN_FILE_GENERIC_WRITE;
            break;
        case RTFOPEN_READWRITE:
            fAccess = RT_WIN_FILE_GENERIC_READ | RT_WIN_FILE_GENERIC_WRITE;
            break;
    }
    if ((fOpen & RTFOPEN_APPEND) && (fOpen & RTFOPEN_WRITE))
        fAccess &= ~RT_WIN_FILE_WRITE_DATA;
    if (uDisposition == RT_WIN_TRUNCATE_EXISTING)
        fAccess |= RT_WIN_GENERIC_WRITE;

    uint64_t fAttrAccess = fOpen & RTFOPEN_ACCESS_ATTR_MASK;
    if (!fAttrAccess)
        fAttrAccess = (fOpen & RTFOPEN_ACCESS_MASK) << 16;
    if (fAttrAccess & RTFOPEN_ACCESS_ATTR_READ)
        fAccess |= RT_WIN_ATTR_READ;
    if (fAttrAccess & RTFOPEN_ACCESS_ATTR_WRITE)
        fAccess |= RT_WIN_ATTR_WRITE;

    uint32_t fFlags = (fOpen & RTFOPEN_TEMPORARY) ? RT_WIN_FILE_ATTRIBUTE_TEMPORARY | RT_WIN_FILE_FLAG_DELETE_ON_CLOSE
                                                  : RT_WIN_FILE_ATTRIBUTE_NORMAL;
    if (fOpen & RTFOPEN_WRITE_THROUGH)
        fFlags |= RT_WIN_FILE_FLAG_WRITE_THROUGH;
    if (fOpen & RTFOPEN_ASYNC_IO)
        fFlags |= RT_WIN_FILE_FLAG_OVERLAPPED;
    if (fOpen & RTFOPEN_NO_CACHE)
    {
        // Unbuffered appends are not possible; the caller positions instead.
        fFlags |= RT_WIN_FILE_FLAG_NO_BUFFERING;
        fAccess &= ~RT_WIN_FILE_APPEND_DATA;
    }

    pParams->fDesiredAccess = fAccess;
    pParams->fShareMode = rtFileShareMode(fOpen & RTFOPEN_DENY_MASK);
    pParams->uCreationDisposition = uDisposition;
    pParams->fFlagsAndAttributes = fFlags;
    pParams->fInherit = (fOpen & RTFOPEN_INHERIT) != 0;
}

// Half of cbTotal rounded up to a multiple of 256, or cbMax when the half is larger: 1000 gives
// 500, then 512. A total of 0 or 1 gives 0.
size_t rtFileOomChunk(size_t cbTotal, size_t cbMax)
{
    size_t const cbChunk = cbTotal / 2;
    if (cbChunk > cbMax)
        return cbMax;
    return (cbChunk + 255) & ~(size_t)255;
}

RTFILEACTION rtFileWinOpenAction(uint32_t uCreationDisposition, bool fAlreadyExisted)
{
    switch (uCreationDisposition)
    {
        case RT_WIN_CREATE_NEW:
            return RTFILEACTION_CREATED;
        case RT_WIN_CREATE_ALWAYS:
            return fAlreadyExisted ? RTFILEACTION_REPLACED : RTFILEACTION_CREATED;
        case RT_WIN_OPEN_ALWAYS:
            return fAlreadyExisted ? RTFILEACTION_OPENED : RTFILEACTION_CREATED;
        case RT_WIN_TRUNCATE_EXISTING:
            return RTFILEACTION_TRUNCATED;
        default:
            return RTFILEACTION_OPENED;
    }
}

namespace
{
struct FSTYPENAME
{
    const char *pszName;
    // In characters without the terminator; it must agree with pszName, since the lookup compares
    // lengths first.
    size_t cchName;
    RTFSTYPE enmType;
};

// In the order they are tried.
constexpr FSTYPENAME g_aFsTypeNames[] = {
    {"NTFS", 4, RTFSTYPE_NTFS},
    {"FAT", 3, RTFSTYPE_FAT},
    {"FAT32", 5, RTFSTYPE_FAT},
    {"exFAT", 5, RTFSTYPE_EXFAT},
    {"UDF", 3, RTFSTYPE_UDF},
    {"CDFS", 4, RTFSTYPE_ISO9660},
    {"HPFS", 4, RTFSTYPE_HPFS},
    {"ReFS", 4, RTFSTYPE_REFS},
    {"QovoSharedFolderFS", 18, RTFSTYPE_SHARED_FOLDER},
};
} // namespace

// cbName counts bytes, two per UTF-16 unit, so "NTFS" needs 8. The name needs no terminator, the
// comparison is case-sensitive, and the length test keeps "FAT" from matching "FAT32".
RTFSTYPE rtFsTypeFromName(const RTUTF16 *pwszName, size_t cbName)
{
    for (const FSTYPENAME &Entry : g_aFsTypeNames)
    {
        if (cbName != Entry.cchName * 2)
            continue;
        size_t i = 0;
        while (i < Entry.cchName && pwszName[i] == (RTUTF16)(unsigned char)Entry.pszName[i])
            i++;
        if (i == Entry.cchName)
            return Entry.enmType;
    }
    return RTFSTYPE_UNKNOWN;
}

// The limits are 8 TiB, 4 GiB and 2 GiB; UINT64_MAX stands for no limit known here.
uint64_t rtFsTypeMaxFileSize(RTFSTYPE enmType)
{
    switch (enmType)
    {
        case RTFSTYPE_ISO9660:
            return UINT64_C(1) << 43;
        case RTFSTYPE_FAT:
            return UINT64_C(1) << 32;
        case RTFSTYPE_HPFS:
            return UINT64_C(1) << 31;
        default:
            return UINT64_MAX;
    }
}

int rtFileDiskFullStatus(uint64_t offEnd, RTFSTYPE enmType)
{
    if (!rtFileDiskFullNeedsFsType(offEnd))
        return ERR_DISK_FULL;
    uint64_t const cbMax = rtFsTypeMaxFileSize(enmType);
    // The first test keeps an offEnd of UINT64_MAX from counting as too big on a type without a
    // limit. Reaching the limit exactly already counts: on FAT, 4 GiB gives ERR_FILE_TOO_BIG.
    return cbMax != UINT64_MAX && offEnd >= cbMax ? ERR_FILE_TOO_BIG : ERR_DISK_FULL;
}
