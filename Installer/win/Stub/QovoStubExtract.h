// Extraction of the embedded packages with the tamper check.
#pragma once

#include "QovoStubCleanup.h"

struct RunEnvironment;
struct RunState;

// Extracts the packages of pState's set that fit the host (all of them
// for an extract-only run) into the held extraction directory (pState's
// pDirRecord, named by the settings' extractionDir), each into its
// record's pFile. Before the first
// package and after the last, the path must still name the held directory
// (VerifyExtractionDir). An extract-only run removes a package whose
// extraction failed. Leaves the directory current. Returns 0, or 1 after
// showing why.
int ExtractPackages(RunState *pState);

// Creates and opens the extraction directory pszDir in one step (mode 0700),
// or opens it when it exists (its record is then marked keep), and holds it
// in a new record of pList, in *ppDirRecord. With fTemplate, pszDir is a
// template of RTDirCreateTemp and a new directory is made from it. pszDir
// (a RTPATH_MAX buffer) is then replaced by the path the file system
// gives the held directory, with no links in it, and every directory above
// it is held too, so that the path cannot be led elsewhere; it must still
// name the held directory at the end. Returns 0, or 1 after showing why
// (*ppDirRecord may then hold a record for the cleanup).
int HoldExtractionDir(CleanupList *pList, char *pszDir, bool fTemplate, CleanupRecord **ppDirRecord);

// 0 when the path of pDirRec still names the directory that its handle
// holds (same file ID and volume); else 1 after showing why.
int VerifyExtractionDir(const CleanupRecord *pDirRec);

// Writes the RT_RCDATA resource pszResource of pEnv to pszDestPath and
// proves that the file is byte for byte the resource and that nobody can
// write it any more: it is held open, readable by others but not writable,
// in a new cleanup record of pList, in *ppRec (null when none was made).
// hWrite is an open write handle (the record's from then on; it stays the
// caller's when the resource is missing) or NIL_RTFILE to create the file.
// A file already at pszDestPath is removed first, never written through (it
// may be a hard link to another file); one that cannot be removed (a link,
// a directory, a file in use) is refused. Returns a status after printing
// the reason on the console.
int ExtractPackage(RunEnvironment const *pEnv, CleanupList *pList, const char *pszResource, const char *pszDestPath,
                   RTFILE hWrite, unsigned iPackage, CleanupRecord **ppRec);

// The proof of ExtractPackage once the file is held by hFile, which lets
// others read but not write: the file still has the size cbResource and
// the file ID of pWritten (what the write handle reported), it has no other
// name (a hard link), and its bytes, read from the start, are those of
// pbResource. Returns SUCCESS, or the
// read's status or ERR_MISMATCH after printing which check failed.
int CheckExtractedFile(RTFILE hFile, RTOBJINFO const *pWritten, const uint8_t *pbResource, size_t cbResource,
                       const char *pszDestPath, unsigned iPackage);

// Right before a package is handed over: the path of the package's record
// pPkgRec as the file system names the held file now goes into pszPath
// (cbPath bytes), and it must still lead to that very file (file ID and
// volume, not through a link) with no other name, inside the held
// extraction directory pDirRec. Returns 0, or 1 after showing why.
int VerifyHeldPackage(const CleanupRecord *pPkgRec, const CleanupRecord *pDirRec, char *pszPath, size_t cbPath);
