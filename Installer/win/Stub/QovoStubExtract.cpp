/*
 * Unpacks the packages from the resources into the extraction directory and proves that what lies
 * on disk is what was written. ExtractPackages first gets hold of the directory, then sends each
 * wanted package through ExtractPackage, which writes the file, trades the write handle for one
 * that shuts out writers, and has CheckExtractedFile compare the result. Handles are stored in
 * cleanup records, so the files stay pinned after these functions return and the cleanup closes
 * them. The directory is checked before the first package and again after the last.
 */
#include "QovoStub.h"
#include "QovoStubEnvironment.h"
#include "QovoStubExtract.h"
#include "QovoStubMessages.h"
#include "QovoStubPackages.h"

#include <pryx/err.h>
#include <pryx/path.h>

namespace {

// Write access; create or replace; others may read but not write.
constexpr uint64_t kOpenWrite = RTFOPEN_WRITE | RTFOPEN_DENY_WRITE | RTFOPEN_CREATE_REPLACE
                              | (UINT64_C(0700) << RTFOPEN_CREATE_MODE_SHIFT);
// Read access to the existing file; others may do anything. It overlaps the
// write handle, so the file is never without an open handle.
constexpr uint64_t kOpenFirstReopen = RTFOPEN_READ | RTFOPEN_DENY_NONE | RTFOPEN_OPEN
                                    | (UINT64_C(0700) << RTFOPEN_CREATE_MODE_SHIFT);
// Read access; others may read but not write, for as long as the run lasts.
constexpr uint64_t kOpenSecondReopen = RTFOPEN_READ | RTFOPEN_DENY_WRITE | RTFOPEN_OPEN;
// Pins the combined flag values, so a change to a constant or to the library's flags stops the
// build instead of quietly changing how files are shared.
static_assert(kOpenWrite == 0x1C000322 && kOpenFirstReopen == 0x1C000781 && kOpenSecondReopen == 0x721);

constexpr size_t kCompareBlock = 65536;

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

// Returns a status code, not an exit code. hWrite may be a handle the caller has already opened
// for writing, or NIL_RTFILE to have the file created here.
int ExtractPackage(RunEnvironment const *pEnv, const char *pszResource, const char *pszDestPath, RTFILE hWrite,
                   unsigned iPackage)
{
    if (!RT_VALID_PTR(pszResource) || !RT_VALID_PTR(pszDestPath))
        return ERR_INVALID_POINTER;

    int rc;
    if (hWrite == NIL_RTFILE)
    {
        rc = RTFileOpen(&hWrite, pszDestPath, kOpenWrite);
        if (RT_FAILURE(rc))
            return PrintErrorStatus(rc, "#%u: Failed to create/replace '%s' for writing: %Rrc", iPackage,
                                    pszDestPath, rc);
    }
    CleanupRecord *pRec = AddCleanupRecord(pszDestPath, true);
    if (!pRec)
        return ERR_NO_MEMORY;
    // From here on the record owns the handle, so the error returns below leave the closing and
    // deleting to the cleanup or to DiscardFailedPackage.
    pRec->packageIndex = iPackage;
    pRec->hFile = hWrite;

    const void *pvResource = nullptr;
    size_t cbResource = 0;
    rc = pEnv->pfnFindResource(pszResource, &pvResource, &cbResource);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: Failed to locate resource '%s': %Rrc", iPackage, pszResource, rc);

    rc = RTFileWrite(hWrite, pvResource, cbResource, nullptr);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: RTFileWrite('%s',, %#x,) failed: %Rrc", iPackage, pszDestPath,
                                cbResource, rc);

    // The file's identity is taken while the write handle is still open, as the reference for the
    // file that the path leads to later.
    RTOBJINFO InfoWritten;
    rc = RTFileQueryInfo(hWrite, &InfoWritten, RTOBJADD_UNIX);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: RTFileQueryInfo failed on '%s': %Rrc", iPackage, pszDestPath, rc);

    // A handle that denies writing cannot be opened while the write handle exists. This one denies
    // nothing, so it can overlap both the write handle and the final one.
    RTFILE hSecond = NIL_RTFILE;
    rc = RTFileOpen(&hSecond, pszDestPath, kOpenFirstReopen);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: First re-opening of '%s' failed: %Rrc", iPackage, pszDestPath, rc);

    rc = RTFileClose(hWrite);
    if (RT_FAILURE(rc))
    {
        // The record still names hWrite, so the second handle is known only here and has to be
        // closed on the spot.
        RTFileClose(hSecond);
        return PrintErrorStatus(rc, "#%u: RTFileClose('%s') failed: %Rrc", iPackage, pszDestPath, rc);
    }
    // The record follows each change of handle at once, so that a failure in the next step leaves
    // it with the handle that is still open.
    pRec->hFile = hSecond;

    RTFILE hThird = NIL_RTFILE;
    rc = RTFileOpen(&hThird, pszDestPath, kOpenSecondReopen);
    if (RT_FAILURE(rc))
        return PrintErrorStatus(rc, "#%u: Second re-opening of '%s' failed: %Rrc", iPackage, pszDestPath, rc);
    pRec->hFile = hThird;

    // The third handle already pins the file, so a failed close is reported but does not fail the
    // extraction.
    rc = RTFileClose(hSecond);
    if (RT_FAILURE(rc))
        PrintError("#%u: Failed to close 2nd handle to '%s': %Rrc", iPackage, pszDestPath, rc);

    // The checks use the last handle, when others can no longer write, so what they find stays
    // true while that handle is open.
    return CheckExtractedFile(hThird, &InfoWritten, static_cast<const uint8_t *>(pvResource), cbResource,
                              pszDestPath, iPackage);
}

// The checks run from cheap to costly: size, identity, then every byte. Equal sizes also mean that
// the comparison neither reads past the end of the file nor misses extra bytes: 150001 bytes for a
// resource of 150000 fail without a read.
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
    // A different ID means that the path led to another file when it was reopened, even if the
    // contents are equal.
    if (InfoNow.u.Unix.idNode != pWritten->u.Unix.idNode)
        return PrintErrorStatus(ERR_MISMATCH, "#%u: File ID of '%s' changed: %#RX64, expected %#RX64", iPackage,
                                pszDestPath, InfoNow.u.Unix.idNode, pWritten->u.Unix.idNode);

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

namespace {

// The directory record for pszDir, holding it open: a new directory is
// created and opened in one step, an existing one opened and marked keep.
int HoldExtractionDir(const char *pszDir, CleanupRecord **ppDirRecord)
{
    // A record passed in means that the caller has already created and recorded the directory. The
    // caller must therefore set the pointer to null when it has none.
    if (*ppDirRecord)
    {
        if (!RTDirExists(pszDir))
            return ShowError("RTDirExists failed on '%s' which we just created!", pszDir);
        return RTEXITCODE_SUCCESS;
    }
    // A directory made here keeps the record's default of keep false, so the cleanup removes it
    // again.
    if (!RTDirExists(pszDir))
    {
        RTDIR hDir = NIL_RTDIR;
        int rc = RTDirCreateOpen(&hDir, pszDir, 0700, 0);
        if (rc == ERR_ALREADY_EXISTS)   // and is no directory
            return ShowError("Extraction path '%s' exists and is not a directory.", pszDir);
        if (RT_FAILURE(rc))
            return ShowError("Failed to create extraction path '%s': %Rrc", pszDir, rc);
        CleanupRecord *pDirRec = AddCleanupRecord(pszDir, false);
        if (!pDirRec)
        {
            // Without a record the cleanup would not know the directory, so it is undone by hand,
            // the handle first.
            RTDirClose(hDir);
            RTDirRemove(pszDir);
            return PrintErrorFailure("Failed to add cleanup record for dir '%s'", pszDir);
        }
        pDirRec->hDir = hDir;
        *ppDirRecord = pDirRec;
        return RTEXITCODE_SUCCESS;
    }
    CleanupRecord *pDirRec = *ppDirRecord = AddCleanupRecord(pszDir, false);
    if (!pDirRec)
        return PrintErrorFailure("Failed to add cleanup record for existing dir '%s'", pszDir);
    // Set before the open, so that a failure there cannot lead the cleanup to delete a directory
    // the run did not make.
    pDirRec->keep = true;   // it was there before the run
    int rc = RTDirOpen(&pDirRec->hDir, pszDir);
    if (RT_FAILURE(rc))
        return ShowError("Failed to open extraction path '%s': %Rrc", pszDir, rc);
    return RTEXITCODE_SUCCESS;
}

// Removes what a failed extraction of package iPackage to pszDestPath left,
// so that no truncated or unproven file stays that looks like a complete
// package.
void DiscardFailedPackage(unsigned iPackage, const char *pszDestPath)
{
    // There is no record when the file could not even be created, and then nothing is left to
    // remove.
    CleanupRecord *pRec = FindCleanupRecord(iPackage);
    if (!pRec)
        return;
    int rc = DiscardCleanupRecord(pRec);
    if (RT_FAILURE(rc))
        PrintError("#%u: The incomplete file '%s' could not be removed: %Rrc", iPackage, pszDestPath, rc);
}

} // namespace

int ExtractPackages(RunEnvironment const *pEnv, unsigned cPackages, const char *pszDir, bool fExtractOnly,
                    CleanupRecord **ppDirRecord)
{
    int rc = HoldExtractionDir(pszDir, ppDirRecord);
    if (rc != RTEXITCODE_SUCCESS)
        return rc;
    CleanupRecord *pDirRec = *ppDirRecord;
    rc = VerifyExtractionDir(pDirRec);
    if (rc != RTEXITCODE_SUCCESS)
        return rc;
    // pszDir has to be absolute: a relative one would from here on be resolved against itself, in
    // the paths joined below and in the final check.
    RTPathSetCurrent(pszDir);

    for (unsigned i = 0; i < cPackages; i++)
    {
        const PackageHeader *pHdr = FindPackageHeader(pEnv, i);
        if (!pHdr)
            return RTEXITCODE_FAILURE;
        // An extract-only run takes the packages of every architecture; an installing run skips
        // those that do not fit the host.
        if (!fExtractOnly && !PackageFitsHost(pEnv, pHdr))
            continue;
        char szDestPath[QOVO_PATH_MAX];
        rc = RTPathJoin(szDestPath, sizeof(szDestPath), pszDir, pHdr->fileName);
        if (RT_FAILURE(rc))
            return ShowError("Internal error: Build extraction file name failed: %Rrc", rc);
        // The index is passed on as the record's package index. Skipped packages leave gaps: if
        // only 0 and 2 fit, FindCleanupRecord(1) returns null.
        rc = ExtractPackage(pEnv, pHdr->resourceName, szDestPath, NIL_RTFILE, i);
        if (RT_FAILURE(rc))
        {
            // An extract-only run keeps what it extracted; the cleanup of
            // other runs removes everything anyway.
            if (fExtractOnly)
                DiscardFailedPackage(i, szDestPath);
            // Ends the run at the first failure; packages already extracted keep their records and
            // handles.
            return ShowError("Error extracting package #%u (%s): %Rrc", i, pHdr->fileName, rc);
        }
    }
    // The packages are where the run means them to be only if the path still
    // leads to the directory held since before the first was written.
    return VerifyExtractionDir(pDirRec);
}
