// Cleanup records: every file and directory a run creates, and the handle
// that pins it, from the moment it exists until the cleanup at the end.
#pragma once

#include <pryx/dir.h>
#include <pryx/file.h>

inline constexpr uint32_t QOVO_NO_PACKAGE = 0xFFFFFFFF;

struct CleanupRecord
{
    CleanupRecord *pNext;       // towards older records
    CleanupRecord *pPrev;       // towards newer records
    uint32_t packageIndex;      // QOVO_NO_PACKAGE for directories
    bool isFile;
    bool keep;                  // existed before the run: close, never delete
    RTFILE hFile;               // file records: NIL_RTFILE or the pinning handle
    RTDIR hDir;                 // directory records: NIL_RTDIR or the pinning handle
    char path[1];               // full path, allocated with the record
};

// Empties the list (forgetting, not freeing, whatever it held).
void InitCleanupRecords();

// A new record at the front of the list for pszPath, or null after
// "Out of memory!". The caller fills in the index, handle and keep flag.
CleanupRecord *AddCleanupRecord(const char *pszPath, bool isFile);

// The newest record of package iPackage, or null.
CleanupRecord *FindCleanupRecord(uint32_t iPackage);

// Closes the record's handle, deletes its file (unless it is marked keep)
// and drops the record at once, without retries: for a file that must not
// stay, such as a package whose extraction failed. Returns the deletion's
// status (SUCCESS when it was already gone or kept); the record is dropped
// in any case.
int DiscardCleanupRecord(CleanupRecord *pRec);

// Frees every record without touching what they name.
void DropCleanupRecords();

// Closes every record's handle and frees the records, leaving what they
// name in place: for what an extract-only run hands over to its user.
void ReleaseCleanupRecords();

// Closes and deletes what the records name, newest first, in up to five
// passes with waits in between (100 ms, then 3 x 3000 ms) while deletions
// fail; then removes pszPkgDir when given. Returns the last removal status.
int RunCleanup(const char *pszPkgDir);

// RunCleanup with the wait between passes done by pfnSleep, so that a test
// of the retries needs not wait 9.1 seconds. The product uses RunCleanup.
typedef int (*PFNCLEANUPSLEEP)(RTMSINTERVAL cMillies);
int RunCleanupEx(const char *pszPkgDir, PFNCLEANUPSLEEP pfnSleep);
