// Extraction of the embedded packages with the tamper check.
#pragma once

#include "QovoStubCleanup.h"

struct RunEnvironment;

// Extracts packages 0 to cPackages - 1 of pEnv's resources that fit pEnv's
// host (all of them with fExtractOnly) into pszDir. *ppDirRecord is the
// caller's record of pszDir, holding it, or null: then HoldExtractionDir
// makes one (and may rewrite pszDir, a QOVO_PATH_MAX buffer). Before the
// first package and after the last, pszDir must still name the held
// directory (VerifyExtractionDir).
// With fExtractOnly a package whose extraction failed is removed again.
// Leaves pszDir the current directory. Returns 0, or 1 after showing why.
int ExtractPackages(RunEnvironment const *pEnv, unsigned cPackages, char *pszDir, bool fExtractOnly,
                    CleanupRecord **ppDirRecord);

// Creates and opens the extraction directory pszDir in one step (mode 0700),
// or opens it when it exists (its record is then marked keep), and holds it
// in a new directory record in *ppDirRecord. With fTemplate, pszDir is a
// template of RTDirCreateTemp and a new directory is made from it. pszDir
// (a QOVO_PATH_MAX buffer) is then replaced by the path the file system
// gives the held directory, with no links in it, and every directory above
// it is held too, so that the path cannot be led elsewhere; it must still
// name the held directory at the end. Returns 0, or 1 after showing why
// (*ppDirRecord may then hold a record for the cleanup).
int HoldExtractionDir(char *pszDir, bool fTemplate, CleanupRecord **ppDirRecord);

// 0 when the path of pDirRec still names the directory that its handle
// holds (same file ID and volume); else 1 after showing why.
int VerifyExtractionDir(const CleanupRecord *pDirRec);

// Writes the RT_RCDATA resource pszResource of pEnv to pszDestPath and proves that
// the file is byte for byte the resource and that nobody can write it any
// more: it is held open, readable by others but not writable, in its
// cleanup record. hWrite is an open write handle or NIL_RTFILE to create
// the file; a file already at pszDestPath is removed first, never written
// through (it may be a hard link to another file), and one that cannot be
// removed (a link, a directory, a file in use) is refused. Returns a status after printing the reason on the console.
int ExtractPackage(RunEnvironment const *pEnv, const char *pszResource, const char *pszDestPath, RTFILE hWrite, unsigned iPackage);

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
