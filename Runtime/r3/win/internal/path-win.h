// Native path forms for the Windows back ends: every runtime operation that
// hands a UTF-8 path to Windows converts it with one of these.
#pragma once

#include <pryx/win.h>

// Converts pszPath into the form the Win32 file calls take (CreateFileW,
// CreateDirectoryW, SetCurrentDirectoryW, ...): the path itself while it is
// short enough for them, otherwise the \\?\ long-path form of its absolute,
// normalised version. Success: *ppwszPath is a new 0-terminated UTF-16
// string, release it with rtPathFreeWin32Form (or RTStrRelease). Failure:
// *ppwszPath is null; UTF-8 validation and memory statuses,
// ERR_FILENAME_TOO_LONG beyond the native limits, ERR_INVALID_NAME for a raw
// NT path (which has no Win32 form).
int rtPathToWin32Form(PRTUTF16 *ppwszPath, const char *pszPath);
// Releases a string from rtPathToWin32Form; null is ignored.
void rtPathFreeWin32Form(PRTUTF16 pwszPath);

// Converts pszPath into an absolute NT path under \??\ (\DosDevices\ before
// NT 4) for the NT calls. A path beginning with the raw marker \\:pryxnt:\ is
// passed on as the NT path from the separator after the marker; a \\?\ path
// only gets its prefix replaced; everything else is made absolute and
// normalised first. Success: pNtName->Buffer is a new terminated buffer
// (Length bytes without the terminator, MaximumLength = Length + 2) and
// *phRootDir is null; release both with rtPathFreeNtForm. Failure: pNtName is
// empty, nothing is allocated; ERR_FILENAME_TOO_LONG for more than 32766
// units, ERR_NO_TMP_MEMORY, or what the conversions report.
int rtPathToNtForm(UNICODE_STRING *pNtName, HANDLE *phRootDir, const char *pszPath);
// Frees the buffer of an NT form and clears the string and the root handle.
void rtPathFreeNtForm(UNICODE_STRING *pNtName, HANDLE *phRootDir);

// True when pszPath starts with the raw NT marker.
bool rtPathIsRawNt(const char *pszPath);

// Converts pszPath to its NT form and opens it with NtCreateFile (FILE_OPEN,
// FILE_ATTRIBUTE_NORMAL, OBJ_CASE_INSENSITIVE | fObjAttribs, the given access,
// share and create options). A drive root named without its separator
// (\??\C:) is retried with one. When pfObjDir is not null and pszPath is a
// raw NT path, a name that is no file-system object is opened as an NT
// object-manager directory instead and *pfObjDir is set (otherwise it is
// cleared). Success: *phHandle is the handle (close with NtClose). Failure:
// *phHandle is INVALID_HANDLE_VALUE and the status says why (converted NT
// status or a conversion status). The converted name is always freed.
int rtPathOpenNtDir(const char *pszPath, ACCESS_MASK fDesiredAccess, ULONG fShareAccess, ULONG fCreateOptions,
                    ULONG fObjAttribs, HANDLE *phHandle, bool *pfObjDir);

// The Windows major version from the process environment block.
uint32_t rtPathWinMajorVersion();
