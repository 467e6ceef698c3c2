/*
 * Holds the rules for opening files and judging file systems as plain computations that make no
 * system call. Open flags are first checked and completed by rtFileRecalcAndValidateFlags, then
 * translated by rtFileWinOpenParams into the arguments of the Windows open call. The disposition
 * chosen there is also what rtFileWinOpenAction needs afterwards to tell what the open did. The
 * file-system half turns a volume's type name into a type and a size limit, which decides how a
 * full disk is reported.
 */
#include <pryx/err.h>

#include "internal/file.h"

// Numbers of the Windows interface, spelled out so that the rules can be
// built and tested without the platform headers.
namespace
{
constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;

constexpr uint32_t kFileGenericRead = 0x120089;
constexpr uint32_t kFileGenericWrite = 0x120116;
constexpr uint32_t kFileWriteData = 0x2;
constexpr uint32_t kFileAppendData = 0x4;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kAttrRead = 0x100080;  // SYNCHRONIZE | FILE_READ_ATTRIBUTES
constexpr uint32_t kAttrWrite = 0x100100; // SYNCHRONIZE | FILE_WRITE_ATTRIBUTES

constexpr uint32_t kShareRead = 1;
constexpr uint32_t kShareWrite = 2;
constexpr uint32_t kShareDelete = 4;

constexpr uint32_t kAttributeNormal = 0x80;
constexpr uint32_t kAttributeTemporary = 0x100;
constexpr uint32_t kFlagDeleteOnClose = 0x04000000;
constexpr uint32_t kFlagNoBuffering = 0x20000000;
constexpr uint32_t kFlagOverlapped = 0x40000000;
constexpr uint32_t kFlagWriteThrough = 0x80000000;
} // namespace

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

// Windows share flags say what others may do, so each deny mode is inverted: denying reads leaves
// only write sharing.
static uint32_t rtFileShareMode(uint64_t fDeny)
{
    uint32_t fShare;
    switch (fDeny & ~RTFOPEN_DENY_NOT_DELETE)
    {
        case RTFOPEN_DENY_READ:
            fShare = kShareWrite;
            break;
        case RTFOPEN_DENY_WRITE:
            fShare = kShareRead;
            break;
        case RTFOPEN_DENY_READWRITE:
            fShare = 0;
            break;
        default: // RTFOPEN_DENY_NONE, or RTFOPEN_DENY_NOT_DELETE alone
            fShare = kShareRead | kShareWrite;
            break;
    }
    // Delete sharing is independent of the read and write modes, which is why the switch masks
    // this bit out.
    if (fDeny & RTFOPEN_DENY_NOT_DELETE)
        fShare |= kShareDelete;
    return fShare;
}

void rtFileWinOpenParams(uint64_t fOpen, RTFILEWINOPEN *pParams)
{
    uint32_t uDisposition;
    switch (fOpen & RTFOPEN_ACTION_MASK)
    {
        case RTFOPEN_OPEN_CREATE:
            uDisposition = kOpenAlways;
            break;
        case RTFOPEN_CREATE:
            uDisposition = kCreateNew;
            break;
        case RTFOPEN_CREATE_REPLACE:
            uDisposition = kCreateAlways;
            break;
        default:
            // RTFOPEN_TRUNCATE affects the disposition only here, for a plain open; the creating
            // actions ignore it.
            uDisposition = (fOpen & RTFOPEN_TRUNCATE) ? kTruncateExisting : kOpenExisting;
            break;
    }

    uint32_t fAccess = 0;
    switch (fOpen & RTFOPEN_ACCESS_MASK)
    {
        case RTFOPEN_READ:
            fAccess = kFileGenericRead;
            break;
        case RTFOPEN_WRITE:
            fAccess = kFileGenericWrite;
            break;
        case RTFOPEN_READWRITE:
            fAccess = kFileGenericRead | kFileGenericWrite;
            break;
    }
    // Without FILE_WRITE_DATA the remaining FILE_APPEND_DATA right makes Windows write at the end
    // of a local file: 0x120116 becomes 0x120114.
    if ((fOpen & RTFOPEN_APPEND) && (fOpen & RTFOPEN_WRITE))
        fAccess &= ~kFileWriteData;
    // Windows requires GENERIC_WRITE for TRUNCATE_EXISTING; the specific rights in
    // kFileGenericWrite do not include that bit.
    if (uDisposition == kTruncateExisting)
        fAccess |= kGenericWrite;

    // Without an explicit attribute request the data access bits, moved up 16, serve as one. An
    // explicit request replaces this default.
    uint64_t fAttrAccess = fOpen & RTFOPEN_ACCESS_ATTR_MASK;
    if (!fAttrAccess)
        fAttrAccess = (fOpen & RTFOPEN_ACCESS_MASK) << 16;
    if (fAttrAccess & RTFOPEN_ACCESS_ATTR_READ)
        fAccess |= kAttrRead;
    if (fAttrAccess & RTFOPEN_ACCESS_ATTR_WRITE)
        fAccess |= kAttrWrite;

    // The normal attribute is meant to stand alone, so a temporary file gets its own pair instead
    // of an addition.
    uint32_t fFlags = (fOpen & RTFOPEN_TEMPORARY) ? kAttributeTemporary | kFlagDeleteOnClose : kAttributeNormal;
    if (fOpen & RTFOPEN_WRITE_THROUGH)
        fFlags |= kFlagWriteThrough;
    if (fOpen & RTFOPEN_ASYNC_IO)
        fFlags |= kFlagOverlapped;
    if (fOpen & RTFOPEN_NO_CACHE)
    {
        // Unbuffered appends are not possible; the caller positions instead.
        fFlags |= kFlagNoBuffering;
        fAccess &= ~kFileAppendData;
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

// Create-always and open-always succeed whether or not the file was there, so only they need
// fAlreadyExisted; the other dispositions settle the answer alone.
RTFILEACTION rtFileWinOpenAction(uint32_t uCreationDisposition, bool fAlreadyExisted)
{
    switch (uCreationDisposition)
    {
        case kCreateNew:
            return RTFILEACTION_CREATED;
        case kCreateAlways:
            return fAlreadyExisted ? RTFILEACTION_REPLACED : RTFILEACTION_CREATED;
        case kOpenAlways:
            return fAlreadyExisted ? RTFILEACTION_OPENED : RTFILEACTION_CREATED;
        case kTruncateExisting:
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
