// The directories of a path, held open so that the path keeps leading where
// it leads: a held directory cannot be renamed or deleted, and each must be
// named by its own prefix of the path (no link target reached by another name).
#pragma once

#include "QovoStubCleanup.h"

// 0 when the file system still names the directory that hDir holds pszName
// (the final path of pszPath or of a directory above it); else 1 after the
// message, which names pszWhat ("Extraction path", "log file").
int CheckHeldName(RTDIR hDir, const char *pszName, const char *pszPath, const char *pszWhat);

// Holds every directory above pszPath (a final path, with no links in it)
// open in a record of its own in pList, marked keep, each checked with
// CheckHeldName. A directory that the user may not open is left unheld (the
// identity checks still see a change). Returns 0, or 1 after the message.
int HoldParentDirs(CleanupList *pList, const char *pszPath, const char *pszWhat);

// Opens the existing directory pszDir, replaces it (a RTPATH_MAX buffer) by
// the final path of what was opened, and holds it and every directory above
// it in pList (records marked keep). Where the final path cannot be had the
// directory is refused. Returns 0, or 1 after the message.
int HoldExistingDir(CleanupList *pList, char *pszDir, const char *pszWhat);
