// Extraction of the embedded packages with the tamper check.
#pragma once

#include "QovoStubCleanup.h"

// Extracts packages 0 to cPackages - 1 that fit the host (all of them with
// fExtractOnly) into pszDir, creating it (mode 0700) when it does not exist.
// *ppDirRecord is the caller's record of pszDir or null; one is made when
// there is none and handed back. Leaves pszDir the current directory.
// Returns 0, or 1 after showing why.
int ExtractPackages(unsigned cPackages, const char *pszDir, bool fExtractOnly, CleanupRecord **ppDirRecord);

// Writes the RT_RCDATA resource pszResource to pszDestPath and proves that
// the file is byte for byte the resource and that nobody can write it any
// more: it is held open, readable by others but not writable, in its
// cleanup record. hWrite is an open write handle or NIL_RTFILE to create
// the file. Returns a status after printing the reason on the console.
int ExtractPackage(const char *pszResource, const char *pszDestPath, RTFILE hWrite, unsigned iPackage);
