// Extraction of the embedded packages with the tamper check.
#pragma once

#include "QovoStubCleanup.h"

struct RunEnvironment;

// Extracts packages 0 to cPackages - 1 of pEnv's resources that fit pEnv's
// host (all of them with fExtractOnly) into pszDir, creating and opening it in one step (mode 0700)
// when it does not exist. *ppDirRecord is the caller's record of pszDir,
// holding the directory it created, or null; one is made when there is none
// and handed back, holding the directory. Before the first package and after
// the last, pszDir must still name the held directory (VerifyExtractionDir).
// With fExtractOnly a package whose extraction failed is removed again.
// Leaves pszDir the current directory. Returns 0, or 1 after showing why.
int ExtractPackages(RunEnvironment const *pEnv, unsigned cPackages, const char *pszDir, bool fExtractOnly, CleanupRecord **ppDirRecord);

// 0 when the path of pDirRec still names the directory that its handle
// holds (same file ID and volume); else 1 after showing why.
int VerifyExtractionDir(const CleanupRecord *pDirRec);

// Writes the RT_RCDATA resource pszResource of pEnv to pszDestPath and proves that
// the file is byte for byte the resource and that nobody can write it any
// more: it is held open, readable by others but not writable, in its
// cleanup record. hWrite is an open write handle or NIL_RTFILE to create
// the file. Returns a status after printing the reason on the console.
int ExtractPackage(RunEnvironment const *pEnv, const char *pszResource, const char *pszDestPath, RTFILE hWrite, unsigned iPackage);

// The proof of ExtractPackage once the file is held by hFile, which lets
// others read but not write: the file still has the size cbResource and
// the file ID of pWritten (what the write handle reported), and its bytes,
// read from the start, are those of pbResource. Returns SUCCESS, or the
// read's status or ERR_MISMATCH after printing which check failed.
int CheckExtractedFile(RTFILE hFile, RTOBJINFO const *pWritten, const uint8_t *pbResource, size_t cbResource,
                       const char *pszDestPath, unsigned iPackage);
