#pragma once

// Copies the ".custom" directory beside the executable, with everything in
// it, into pszDir and records the copy for the cleanup. Returns 0 when there
// is none or the copy worked, 1 after showing why it failed.
int CopyCustomDir(const char *pszDir);
