// Path components that Windows does not take as they stand: it opens a
// device in place of a file named like one, and drops a final dot or space.
#pragma once

#include <pryx/types.h>

// Whether the cchName bytes at pchName, one component of a path, are a name
// that Windows takes as it stands: no device name (CON, PRN, AUX, NUL,
// COM0 to COM9, LPT0 to LPT9 and the forms with a superscript digit,
// CONIN$, CONOUT$; with or without an extension, in any case), no final dot
// or space, no control character.
bool IsPlainPathName(const char *pchName, size_t cchName);

// The first component of pszPath after its root that is not a plain name:
// its start, with its length in *pcchName; null when every one is plain.
const char *FindUnplainPathName(const char *pszPath, size_t *pcchName);

// Whether two paths are the same but for the case of ASCII letters, as file
// systems on Windows take names and final paths give them back.
bool SamePathNoCase(const char *psz1, const char *psz2);
