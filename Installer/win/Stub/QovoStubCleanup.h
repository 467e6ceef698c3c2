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
    uint32_t packageIndex;      // for messages; QOVO_NO_PACKAGE for directories
    bool isFile;
    bool keep;                  // existed before the run: close, never delete
    RTFILE hFile;               // file records: NIL_RTFILE or the pinning handle
    RTDIR hDir;                 // directory records: NIL_RTDIR or the pinning handle
    char path[1];               // full path, allocated with the record
};

// The records of one run, newest first: a circular list around a fixed
// head that names nothing.
struct CleanupList
{
    CleanupRecord head;
};

// Makes the list empty (forgetting, not freeing, whatever it held).
void InitCleanupList(CleanupList *pList);

// A new record at the front of pList for pszPath, or null after
// "Out of memory!". The caller fills in the index, handle and keep flag.
CleanupRecord *AddCleanupRecord(CleanupList *pList, const char *pszPath, bool isFile);

// Closes the record's handle, deletes its file (unless it is marked keep)
// and drops the record from its list at once, without retries: for a file
// that must not stay, such as a package whose extraction failed. Returns
// the deletion's status (SUCCESS when it was already gone or kept); the
// record is dropped in any case.
int DiscardCleanupRecord(CleanupRecord *pRec);

// Frees every record without touching what they name.
void DropCleanupRecords(CleanupList *pList);

// Closes every record's handle and frees the records, leaving what they
// name in place: for what an extract-only run hands over to its user.
void ReleaseCleanupRecords(CleanupList *pList);

// Closes and deletes what the records name, newest first, in up to
// QOVO_CLEANUP_PASSES passes with waits in between (100 ms, then 3000 ms
// each) while deletions fail; then removes pszPkgDir when given. Records
// that are done with are freed; those given up stay in the list. Returns
// the last removal status.
inline constexpr unsigned QOVO_CLEANUP_PASSES = 5;
int RunCleanup(CleanupList *pList, const char *pszPkgDir);

// RunCleanup with the wait between passes done by pfnSleep, so that a test
// of the retries needs not wait 9.1 seconds. The product uses RunCleanup.
typedef int (*PFNCLEANUPSLEEP)(RTMSINTERVAL cMillies);
int RunCleanupEx(CleanupList *pList, const char *pszPkgDir, PFNCLEANUPSLEEP pfnSleep);
