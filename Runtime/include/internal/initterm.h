// State recorded by the process start-up and the runtime initialisation that
// other runtime units read: the executable path, the arguments, the process ID
// and the initialisation count. Written before the runtime counts as
// initialised, read-only afterwards.
#pragma once

#include <pryx/types.h>

// Size of the executable-path buffer in bytes, terminator included.
inline constexpr size_t RTPROC_EXEC_PATH_SIZE = 4100;
// A program path given to RTR3Init must be shorter than this (bytes).
inline constexpr size_t RTPROC_EXEC_PATH_MAX_GIVEN = 4068;

// The executable's full UTF-8 path: cchPath bytes before the terminator; the
// directory part is the first cchDir bytes (no trailing separator unless it is
// a root); the file name starts at offName. The start-up fills szPath and
// cchPath (offName = cchPath until the initialisation parses the path).
// cchPath is 0 while no path is recorded.
struct RTPROCEXECPATH
{
    char szPath[RTPROC_EXEC_PATH_SIZE];
    size_t cchPath;
    size_t cchDir;
    size_t offName;
};
extern RTPROCEXECPATH g_rtProcExecPath;

// Directory length of a path as the start-up computes it before the path is
// parsed: the length without trailing slashes or backslashes, keeping the
// separator after "X:" and never below 1 (for a non-empty path).
size_t rtProcExecPathDirLenRaw(const char *pszPath, size_t cchPath);

// Initialisation count (changed atomically) and the flag that is set while
// the first initialisation runs.
extern int32_t volatile g_crtR3Users;
extern bool volatile g_frtR3Initializing;
// Union of the flags of all initialisation calls.
extern uint32_t g_frtR3InitFlags;
// Recorded arguments; -1 and null until a call records them.
extern int g_crtArgs;
extern char **g_papszrtArgs;
// The process ID, cached by the first initialisation.
extern uint32_t g_rtProcSelf;
// Nanosecond timestamp taken by the first initialisation.
extern uint64_t g_u64rtProgramStartNanoTS;

// True once the count is at least 1 and the first initialisation has ended.
bool rtR3InitIsCompleted(void);

// The file name of the executable (with extension) from the recorded path, or
// an empty string when no path is recorded. Never null.
const char *rtProcGetProgramName(void);

// Windows host version codes derived from the version record.
enum RTWINOSTYPE : uint32_t
{
    RTWINOSTYPE_UNKNOWN = 0,
    RTWINOSTYPE_W95 = 1,
    RTWINOSTYPE_W95SP1 = 2,
    RTWINOSTYPE_W95OSR2 = 3,
    RTWINOSTYPE_W98 = 4,
    RTWINOSTYPE_W98SP1 = 5,
    RTWINOSTYPE_W98SE = 6,
    RTWINOSTYPE_WME = 7,
    RTWINOSTYPE_NT310 = 100,
    RTWINOSTYPE_NT350 = 101,
    RTWINOSTYPE_NT351 = 102,
    RTWINOSTYPE_NT4 = 103,
    RTWINOSTYPE_W2K = 104,
    RTWINOSTYPE_XP = 105,
    RTWINOSTYPE_2003 = 107,
    RTWINOSTYPE_VISTA = 108,
    RTWINOSTYPE_2008 = 109,
    RTWINOSTYPE_W7 = 110,
    RTWINOSTYPE_2008R2 = 111,
    RTWINOSTYPE_W8 = 112,
    RTWINOSTYPE_2012 = 113,
    RTWINOSTYPE_W81 = 114,
    RTWINOSTYPE_2012R2 = 115,
    RTWINOSTYPE_W10 = 116,
    RTWINOSTYPE_2016 = 117,
    RTWINOSTYPE_2019 = 118,
    RTWINOSTYPE_2022 = 119,
    RTWINOSTYPE_W11 = 120,
    RTWINOSTYPE_NT_UNKNOWN = 199
};

// Platform IDs and the workstation product type of the version record.
inline constexpr uint32_t RTWIN_PLATFORM_WIN9X = 1;
inline constexpr uint32_t RTWIN_PLATFORM_NT = 2;
inline constexpr uint8_t RTWIN_PRODUCT_WORKSTATION = 1;

// The host version code for a version record (platform ID, major, minor and
// build numbers and product type). Pure.
RTWINOSTYPE rtR3WinCalcOsType(uint32_t uPlatformId, uint32_t uMajor, uint32_t uMinor, uint32_t uBuild,
                              uint8_t bProductType);

// Native stages of the initialisation (init-win.cpp, init-posix.cpp).
// First stage: platform state, version, DLL search hardening (unless
// deferred), optional functions. Returns the hardening's status.
int rtR3InitNativeFirst(uint32_t fFlags);
// Final stage, after everything else succeeded.
int rtR3InitNativeFinal(uint32_t fFlags);
// The DLL search hardening that RTR3INIT_F_DEFER_DLL_HARDENING postponed.
int rtR3InitNativeHardenDllSearch(uint32_t fFlags);
// The process ID of the caller.
uint32_t rtR3InitNativeProcessId(void);

// Writes the executable's full UTF-8 path into pszPath (cbPath bytes,
// terminator included) and, when pcchPath is given, its length in bytes
// without the terminator into *pcchPath. Failure: the converted platform
// error, or the conversion status (ERR_BUFFER_OVERFLOW when it does not fit).
// The one place that asks the platform for the path: the start-up and the
// initialisation both come here.
int rtProcInitExePath(char *pszPath, size_t cbPath, size_t *pcchPath);
