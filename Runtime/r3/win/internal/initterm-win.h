// Windows state recorded by the runtime initialisation: module handles, the
// version record and the optional functions looked up at run time. Each
// function pointer is null when the host lacks the function or before
// RTR3Init has run; callers check before calling.
#pragma once

#include "internal/initterm.h"
#include <pryx/win.h>

// Non-null once the initialisation configured the loader.
extern HMODULE g_hModKernel32;
extern HMODULE g_hModNtDll;

// The operating system's extended version record and its host version code.
extern OSVERSIONINFOEXW g_WinOsInfoEx;
extern RTWINOSTYPE g_enmWinVer;

typedef BOOL(WINAPI *PFNISDEBUGGERPRESENT)(void);
typedef VOID(WINAPI *PFNGETSYSTEMTIMEASFILETIME)(LPFILETIME);
typedef BOOL(WINAPI *PFNISPROCESSORFEATUREPRESENT)(DWORD);
typedef VOID(WINAPI *PFNGETCURRENTTHREADSTACKLIMITS)(PULONG_PTR, PULONG_PTR);
typedef LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI *PFNSETUNHANDLEDEXCEPTIONFILTER)(LPTOP_LEVEL_EXCEPTION_FILTER);
typedef LONG(WINAPI *PFNUNHANDLEDEXCEPTIONFILTER)(struct _EXCEPTION_POINTERS *);
typedef NTSTATUS(NTAPI *PFNNTQUERYFULLATTRIBUTESFILE)(POBJECT_ATTRIBUTES, PFILE_NETWORK_OPEN_INFORMATION);
typedef int(WINAPI *PFNWSAGETLASTERROR)(void);
typedef void(WINAPI *PFNWSASETLASTERROR)(int);
typedef BOOL(WINAPI *PFNSETDLLDIRECTORYW)(LPCWSTR);
typedef BOOL(WINAPI *PFNSETDEFAULTDLLDIRECTORIES)(DWORD);

extern PFNISDEBUGGERPRESENT g_pfnIsDebuggerPresent;
extern PFNGETSYSTEMTIMEASFILETIME g_pfnGetSystemTimeAsFileTime;
extern PFNISPROCESSORFEATUREPRESENT g_pfnIsProcessorFeaturePresent;
extern PFNGETCURRENTTHREADSTACKLIMITS g_pfnGetCurrentThreadStackLimits;
extern PFNSETUNHANDLEDEXCEPTIONFILTER g_pfnSetUnhandledExceptionFilter;
extern PFNUNHANDLEDEXCEPTIONFILTER g_pfnUnhandledExceptionFilter;
extern PFNNTQUERYFULLATTRIBUTESFILE g_pfnNtQueryFullAttributesFile;

// Windows Sockets, kept only so that assertion reports can leave the socket
// error value as they found it. g_fOldWinSock: wsock32.dll is in use.
extern HMODULE g_hModWinSock;
extern bool g_fOldWinSock;
extern PFNWSAGETLASTERROR g_pfnWSAGetLastError;
extern PFNWSASETLASTERROR g_pfnWSASetLastError;

// The filter that was installed before the runtime's own; null when none was
// kept.
extern LPTOP_LEVEL_EXCEPTION_FILTER g_pfnUnhandledXcptFilter;

// The runtime's unhandled-exception filter: calls the kept filter, else
// returns EXCEPTION_CONTINUE_SEARCH.
LONG WINAPI rtR3WinUnhandledXcptFilter(PEXCEPTION_POINTERS pXcptPtrs);

// The error-mode and DLL-directory part of the hardening with the given host
// version code and functions (either may be null when the host lacks it).
// ERR_INTERNAL_ERROR_3 when SetDllDirectoryW fails, else ERR_INTERNAL_ERROR_4
// when SetDefaultDllDirectories fails, else SUCCESS.
int rtR3WinHardenDllSearchWith(uint32_t fFlags, RTWINOSTYPE enmWinVer, PFNSETDLLDIRECTORYW pfnSetDllDirectoryW,
                               PFNSETDEFAULTDLLDIRECTORIES pfnSetDefaultDllDirectories);
