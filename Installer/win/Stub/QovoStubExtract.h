// Extraction of the embedded packages with the tamper check.
#pragma once

#include "QovoStubCleanup.h"

// Extracts packages 0 to cPackages - 1 that fit the host (all of them with
// fExtractOnly) into pszDir, creating and opening it in one step (mode 0700)
// when it does not exist. *ppDirRecord is the caller's record of pszDir,
// holding the directory it created, or null; one is made when there is none
// and handed back, holding the directory. Before the first package and after
// the last, pszDir must still name the held directory (VerifyExtractionDir).
// With fExtractOnly a package whose extraction failed is removed again.
// Leaves pszDir the current directory. Returns 0, or 1 after showing why.
int ExtractPackages(unsigned cPackages, const char *pszDir, bool fExtractOnly, CleanupRecord **ppDirRecord);

// 0 when the path of pDirRec still names the directory that its handle
// holds (same file ID and volume); else 1 after showing why.
int VerifyExtractionDir(const CleanupRecord *pDirRec);

// Writes the RT_RCDATA resource pszResource to pszDestPath and proves that
// the file is byte for byte the resource and that nobody can write it any
// more: it is held open, readable by others but not writable, in its
// cleanup record. hWrite is an open write handle or NIL_RTFILE to create
// the file. Returns a status after printing the reason on the console.
int ExtractPackage(const char *pszResource, const char *pszDestPath, RTFILE hWrite, unsigned iPackage);
