#pragma once

struct CleanupList;
struct RunLog;

// Copies the ".custom" directory beside the executable, with everything in
// it, into pszDir and records the copy in pList for the cleanup; pLog (may
// be null) gets a line saying what was copied where, or that there was none.
// Returns 0 when there is none or the copy worked, 1 after showing why it
// failed.
int CopyCustomDir(CleanupList *pList, const char *pszDir, RunLog *pLog);
