#pragma once

struct CleanupList;

// Copies the ".custom" directory beside the executable, with everything in
// it, into pszDir and records the copy in pList for the cleanup. Returns 0
// when there is none or the copy worked, 1 after showing why it failed.
int CopyCustomDir(CleanupList *pList, const char *pszDir);
