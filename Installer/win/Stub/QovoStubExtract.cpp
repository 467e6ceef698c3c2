#include "QovoStub.h"
#include "QovoStubEnvironment.h"
#include "QovoStubExtract.h"
#include "QovoStubHeldPath.h"
#include "QovoStubLog.h"
#include "QovoStubMessages.h"
#include "QovoStubPackages.h"
#include "QovoStubRunState.h"

#include <pryx/err.h>
#include <pryx/dir.h>
#include <pryx/path.h>
#include <pryx/string.h>

namespace {

// Write access to a new file, never an existing one (which may be a hard
// link to a file elsewhere); others may read but not write.
constexpr uint64_t kOpenWrite = RTFOPEN_WRITE | RTFOPEN_DENY_WRITE | RTFOPEN_CREATE
                              | (UINT64_C(0700) << RTFOPEN_CREATE_MODE_SHIFT);
// Read access to the existing file; others may do anything. It overlaps the
// write handle, so the file is never without an open handle.
constexpr uint64_t kOpenFirstReopen = RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_OPEN
                                    | (UINT64_C(0700) << RTFOPEN_CREATE_MODE_SHIFT);
// Read access; others may read but not write, for as long as the run lasts.
constexpr uint64_t kOpenSecondReopen = RTFOPEN_READ | RTFOPEN_DENY_WRITE | RTFOPEN_OPEN;
static_assert(kOpenWrite == 0x1C000222 && kOpenFirstReopen == 0x1C000781 && kOpenSecondReopen == 0x721);

constexpr size_t kCompareBlock = 65536;

constexpr char kExtractionPath[] = "Extraction path";

int CompareWithResource(RTFILE hFile, const uint8_t *pbResource, size_t cbResource, const char *pszDestPath,
                        unsigned iPackage)
{
    // One block on the stack: extraction needs no heap beyond the records.
    uint8_t abBlock[kCompareBlock];
    // A resource of 150000 bytes is compared in blocks of 65536, 65536 and 18928. Reading starts
    // at the handle's current position, so the handle must be freshly opened; an empty resource
    // passes without a read.
    for (size_t off = 0; off < cbResource; off += kCompareBlock)
    {
        size_t const cb = cbResource - off < kCompareBlock ? cbResource - off : kCompareBlock;
        int rc = RTFileRead(hFile, abBlock, cb, nullptr);
        if (RT_FAILURE(rc))
            return PrintErrorStatus(rc, "#%u: RTFileRead failed on '%s' at offset %#zx: %Rrc", iPackage, pszDestPath,
                                    off, rc);
        if (__builtin_memcmp(abBlock, pbResource + off, cb) != 0)
            return PrintErrorStatus(ERR_MISMATCH, "#%u: File '%s' has change (mismatch in %#zx byte block at %#zx)",
                                    iPackage, pszDestPath, cb, off);
    }
    return SUCCESS;
}

} // namespace

int ExtractPackage(RunEnvironment const *pEnv, CleanupList *pList, const char *pszResource, const char *pszDestPath,
                   RTFILE hWrite, unsigned iPackage, CleanupRecord **ppRec)
{
    *ppRec = nullptr;
    if (!RT_VALID_PTR(pszResource) || !RT_VALID_PTR(pszDestPath))
        return ERR_INVALID_POINTER;

    // The bytes first: no file is made for a package that is not there.
    const void *pvResource = nullptr;
    size_t cbResource = 0;
    int rc = pEnv->pfnFindResource(pszResource, &pvResource, &cbResource);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: Failed to locate resource '%s': %Rrc", iPackage, pszResource, rc);

    if (hWrite == NIL_RTFILE)
    {
        rc = RTFileOpen(&hWrite, pszDestPath, kOpenWrite);
        if (rc == ERR_ALREADY_EXISTS)
        {
            // Replaced by name: deleting a hard link leaves its other names'
            // contents alone; a symbolic link, a directory or a file in use
            // cannot be deleted as a file and is refused.
            rc = RTFileDelete(pszDestPath);
            if (RT_SUCCESS(rc) && pEnv->pfnNameFreed)
                pEnv->pfnNameFreed(pszDestPath);
            // Made new again: whatever was put at the name meanwhile is
            // refused, never written through.
            if (RT_SUCCESS(rc))
                rc = RTFileOpen(&hWrite, pszDestPath, kOpenWrite);
        }
        if (RT_FAILURE(rc))
            return PrintErrorStatus(rc, "#%u: Failed to create/replace '%s' for writing: %Rrc", iPackage,
                                    pszDestPath, rc);
    }
    CleanupRecord *pRec = AddCleanupRecord(pList, pszDestPath, true);
    if (!pRec)
    {
        RTFileClose(hWrite);
        RTFileDelete(pszDestPath);
        return ERR_NO_MEMORY;
    }
    *ppRec = pRec;
    pRec->packageIndex = iPackage;
    pRec->hFile = hWrite;

    rc = RTFileWrite(hWrite, pvResource, cbResource, nullptr);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: RTFileWrite('%s',, %#x,) failed: %Rrc", iPackage, pszDestPath,
                                cbResource, rc);

    RTOBJINFO InfoWritten;
    rc = RTFileQueryInfo(hWrite, &InfoWritten, RTOBJADD_UNIX);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: RTFileQueryInfo failed on '%s': %Rrc", iPackage, pszDestPath, rc);

    RTFILE hSecond = NIL_RTFILE;
    rc = RTFileOpen(&hSecond, pszDestPath, kOpenFirstReopen);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: First re-opening of '%s' failed: %Rrc", iPackage, pszDestPath, rc);

    rc = RTFileClose(hWrite);
    if (RT_FAILURE(rc))
    {
        RTFileClose(hSecond);
        return PrintErrorStatus(rc, "#%u: RTFileClose('%s') failed: %Rrc", iPackage, pszDestPath, rc);
    }
    pRec->hFile = hSecond;

    RTFILE hThird = NIL_RTFILE;
    rc = RTFileOpen(&hThird, pszDestPath, kOpenSecondReopen);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: Second re-opening of '%s' failed: %Rrc", iPackage, pszDestPath, rc);
    pRec->hFile = hThird;

    rc = RTFileClose(hSecond);
    if (RT_FAILURE(rc))
        PrintError("#%u: Failed to close 2nd handle to '%s': %Rrc", iPackage, pszDestPath, rc);

    return CheckExtractedFile(hThird, &InfoWritten, static_cast<const uint8_t *>(pvResource), cbResource,
                              pszDestPath, iPackage);
}

int CheckExtractedFile(RTFILE hFile, RTOBJINFO const *pWritten, const uint8_t *pbResource, size_t cbResource,
                       const char *pszDestPath, unsigned iPackage)
{
    RTOBJINFO InfoNow;
    int rc = RTFileQueryInfo(hFile, &InfoNow, RTOBJADD_UNIX);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: RTFileQueryInfo failed on '%s': %Rrc", iPackage, pszDestPath, rc);

    if ((uint64_t)InfoNow.cbSize != cbResource)
        return PrintErrorStatus(ERR_MISMATCH, "#%u: File size of '%s' changed: %'RU64, expected %'RU32", iPackage,
                                pszDestPath, (uint64_t)InfoNow.cbSize, (uint32_t)cbResource);
    if (InfoNow.u.Unix.idNode != pWritten->u.Unix.idNode)
        return PrintErrorStatus(ERR_MISMATCH, "#%u: File ID of '%s' changed: %#RX64, expected %#RX64", iPackage,
                                pszDestPath, InfoNow.u.Unix.idNode, pWritten->u.Unix.idNode);
    if (InfoNow.u.Unix.cLinks != 1)
        return PrintErrorStatus(ERR_MISMATCH, "#%u: File '%s' has %u names (hard links), expected 1", iPackage,
                                pszDestPath, InfoNow.u.Unix.cLinks);

    return CompareWithResource(hFile, pbResource, cbResource, pszDestPath, iPackage);
}

// Compares the directory behind the held handle with the one the path leads to now, links
// followed. It needs an open hDir and returns an exit code.
int VerifyExtractionDir(const CleanupRecord *pDirRec)
{
    RTOBJINFO Held;
    int rc = RTDirQueryInfo(pDirRec->hDir, &Held, RTOBJADD_UNIX);
    if (RT_FAILURE(rc))
        return ShowError("RTDirQueryInfo failed on extraction path '%s': %Rrc", pDirRec->path, rc);
    RTOBJINFO Named;
    rc = RTPathQueryInfoEx(pDirRec->path, &Named, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK);
    if (RT_FAILURE(rc))
        return ShowError("Extraction path '%s' is gone: %Rrc", pDirRec->path, rc);
    // File IDs are unique only within one volume, so the volume has to match too.
    if (Named.u.Unix.idNode != Held.u.Unix.idNode || Named.u.Unix.idVolume != Held.u.Unix.idVolume)
        return ShowError("Extraction path '%s' was replaced: file ID %#RX64, expected %#RX64", pDirRec->path,
                         Named.u.Unix.idNode, Held.u.Unix.idNode);
    return RTEXITCODE_SUCCESS;
}

int VerifyHeldPackage(const CleanupRecord *pPkgRec, const CleanupRecord *pDirRec, char *pszPath, size_t cbPath)
{
    if (VerifyExtractionDir(pDirRec) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    // Without the path the file system gives the held file, the package is
    // not handed over: the recorded one may lead through a re-pointed link.
    int rc = RTFileQueryFinalPath(pPkgRec->hFile, pszPath, cbPath);
    if (RT_FAILURE(rc))
        return ShowError("Failed to query the path of package '%s': %Rrc", pPkgRec->path, rc);
    RTOBJINFO Held;
    rc = RTFileQueryInfo(pPkgRec->hFile, &Held, RTOBJADD_UNIX);
    if (RT_FAILURE(rc))
        return ShowError("RTFileQueryInfo failed on package '%s': %Rrc", pszPath, rc);
    RTOBJINFO Named;
    rc = RTPathQueryInfoEx(pszPath, &Named, RTOBJADD_UNIX, RTPATHQ_ON_LINK);
    if (RT_FAILURE(rc))
        return ShowError("Package '%s' is gone: %Rrc", pszPath, rc);
    if (Named.u.Unix.idNode != Held.u.Unix.idNode || Named.u.Unix.idVolume != Held.u.Unix.idVolume)
        return ShowError("Package '%s' was replaced: file ID %#RX64, expected %#RX64", pszPath, Named.u.Unix.idNode,
                         Held.u.Unix.idNode);
    if (Held.u.Unix.cLinks != 1)
        return ShowError("Package '%s' has %u names (hard links), expected 1", pszPath, Held.u.Unix.cLinks);
    return RTEXITCODE_SUCCESS;
}

int HoldExtractionDir(CleanupList *pList, char *pszDir, bool fTemplate, CleanupRecord **ppDirRecord)
{
    *ppDirRecord = nullptr;
    RTDIR hDir = NIL_RTDIR;
    bool fKeep = false;
    int rc;
    if (fTemplate)
    {
        rc = RTDirCreateTempOpen(pszDir, 0700, &hDir);
        if (RT_FAILURE(rc))
            return ShowError("Failed to create extraction path: %Rrc", rc);
    }
    else if (!RTDirExists(pszDir))
    {
        rc = RTDirCreateOpen(&hDir, pszDir, 0700, 0);
        if (rc == ERR_ALREADY_EXISTS)   // and is no directory
            return ShowError("Extraction path '%s' exists and is not a directory.", pszDir);
        if (RT_FAILURE(rc))
            return ShowError("Failed to create extraction path '%s': %Rrc", pszDir, rc);
    }
    else
    {
        rc = RTDirOpen(&hDir, pszDir);
        if (RT_FAILURE(rc))
            return ShowError("Failed to open extraction path '%s': %Rrc", pszDir, rc);
        fKeep = true;   // it was there before the run
    }

    // From here on the run names the directory as the file system does, by
    // a path without links: nobody can re-point a link in the path given
    // to move the packages somewhere else. Where that path cannot be had the
    // directory is refused: the given one may lead through links.
    char szFinal[RTPATH_MAX];
    rc = RTDirQueryFinalPath(hDir, szFinal, sizeof(szFinal));
    if (RT_SUCCESS(rc))
        rc = RTStrCopySized(pszDir, RTPATH_MAX, szFinal);
    if (RT_FAILURE(rc))
    {
        ShowError("Failed to resolve extraction path '%s': %Rrc", pszDir, rc);
        RTDirClose(hDir);
        if (!fKeep)
            RTDirRemove(pszDir);
        return RTEXITCODE_FAILURE;
    }

    CleanupRecord *pDirRec = AddCleanupRecord(pList, pszDir, false);
    if (!pDirRec)
    {
        RTDirClose(hDir);
        if (!fKeep)
            RTDirRemove(pszDir);
        return RTEXITCODE_FAILURE;
    }
    pDirRec->hDir = hDir;
    pDirRec->keep = fKeep;
    *ppDirRecord = pDirRec;

    if (HoldParentDirs(pList, pszDir, kExtractionPath) != RTEXITCODE_SUCCESS
        || CheckHeldName(hDir, pszDir, pszDir, kExtractionPath) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    return VerifyExtractionDir(pDirRec);
}

namespace {

// Removes what a failed extraction of package iPackage to pszDestPath left,
// so that no truncated or unproven file stays that looks like a complete
// package.
void DiscardFailedPackage(PackageRecord *pPkg, unsigned iPackage, const char *pszDestPath)
{
    if (!pPkg->pFile)
        return;
    int rc = DiscardCleanupRecord(pPkg->pFile);
    pPkg->pFile = nullptr;
    if (RT_FAILURE(rc))
        PrintError("#%u: The incomplete file '%s' could not be removed: %Rrc", iPackage, pszDestPath, rc);
}

} // namespace

int ExtractPackages(RunState *pState)
{
    RunSettings *pSettings = pState->pSettings;
    char *pszDir = pSettings->extractionDir;
    bool const fExtractOnly = pSettings->extractOnly;
    int rc = VerifyExtractionDir(pState->pDirRecord);
    if (rc != RTEXITCODE_SUCCESS)
        return rc;
    RTPathSetCurrent(pszDir);

    PackageSet *pSet = &pState->packages;
    for (unsigned i = 0; i < pSet->cPackages; i++)
    {
        PackageRecord *pPkg = &pSet->aPackages[i];
        if (!fExtractOnly && !PackageFitsHost(pState->pEnv, pPkg->pHdr))
        {
            WriteRunLog(pState->pLog, "package #%u %s: not extracted, it does not fit this host", i,
                        pPkg->pHdr->fileName);
            continue;
        }
        char szDestPath[RTPATH_MAX];
        rc = RTPathJoin(szDestPath, sizeof(szDestPath), pszDir, pPkg->pHdr->fileName);
        if (RT_FAILURE(rc))
            return ShowError("Internal error: Build extraction file name failed: %Rrc", rc);
        rc = ExtractPackage(pState->pEnv, &pState->cleanup, pPkg->pHdr->resourceName, szDestPath, NIL_RTFILE, i,
                            &pPkg->pFile);
        if (RT_FAILURE(rc))
        {
            // An extract-only run keeps what it extracted; the cleanup of
            // other runs removes everything anyway.
            if (fExtractOnly)
                DiscardFailedPackage(pPkg, i, szDestPath);
            return ShowError("Error extracting package #%u (%s): %Rrc", i, pPkg->pHdr->fileName, rc);
        }
        uint64_t cbFile = 0;
        int const rcSize = RTFileQuerySize(pPkg->pFile->hFile, &cbFile);
        if (RT_SUCCESS(rcSize))
            WriteRunLog(pState->pLog, "extracted package #%u: %s, %RU64 bytes, proof passed", i, szDestPath, cbFile);
        else
            WriteRunLog(pState->pLog, "extracted package #%u: %s, proof passed, size unknown (%Rrc)", i, szDestPath,
                        rcSize);
    }
    // The packages are where the run means them to be only if the path still
    // leads to the directory held since before the first was written.
    return VerifyExtractionDir(pState->pDirRecord);
}
