// Native module loader: loads DLLs by absolute path, or by bare name from the
// Windows system directory only, and looks up their exports. Loading from the
// system directory keeps a DLL of the same name beside the executable or in
// the current directory from being picked up.
//
// Every function here needs the runtime initialisation (RTR3Init) to have
// configured the loader first; a call before that is a programming error that
// writes an assertion report and stops the process.
#pragma once

#include <pryx/errinfo.h>
#include <pryx/types.h>

// Handle of a loaded module; freed by RTLdrClose.
typedef struct RTLDRMODINTERNAL *RTLDRMOD;
typedef RTLDRMOD *PRTLDRMOD;
inline constexpr RTLDRMOD NIL_RTLDRMOD = nullptr;

// Load flags.
inline constexpr uint32_t RTLDRLOAD_LOCAL = 0x1;       // symbols kept local: not available on Windows (ERR_INVALID_FLAGS)
inline constexpr uint32_t RTLDRLOAD_NO_UNLOAD = 0x2;   // RTLdrClose never unloads the module
inline constexpr uint32_t RTLDRLOAD_SEARCH_SAFE = 0x4; // dependencies only from the system, application and DLL's own directory
inline constexpr uint32_t RTLDRLOAD_NO_SUFFIX = 0x8;   // do not add ".DLL" to a name without suffix
inline constexpr uint32_t RTLDRLOAD_FLAGS_VALID_MASK = 0xf;

// Loads the system DLL pszFilename (a bare name such as "MSI.DLL" or "ole32";
// ".DLL" is added when the name has no suffix) from the system directory,
// honouring side-by-side redirection into the Windows directory's store.
// fNoUnload: RTLDRLOAD_NO_UNLOAD. *phLdrMod is NIL_RTLDRMOD unless SUCCESS.
// ERR_INVALID_PARAMETER: bad pointer, a name with '/', '\\' or ':' or of
// 3075 bytes or more. ERR_MODULE_NOT_FOUND: no regular file of that name in
// the system directory. Otherwise the converted Windows error of the load.
int RTLdrLoadSystem(const char *pszFilename, bool fNoUnload, PRTLDRMOD phLdrMod);
// As RTLdrLoadSystem with RTLDRLOAD_* flags (any of the bits 0xff0:
// ERR_INVALID_FLAGS).
int RTLdrLoadSystemEx(const char *pszFilename, uint32_t fFlags, PRTLDRMOD phLdrMod);

// Loads the module at the absolute path pszFilename (".DLL" is added when the
// file name has no suffix, unless RTLDRLOAD_NO_SUFFIX). pErrInfo (may be null)
// is reset and gets a message on failure. *phLdrMod is NIL_RTLDRMOD unless
// SUCCESS. ERR_INVALID_POINTER for bad pointers, ERR_INVALID_PARAMETER for
// flags above 15, ERR_INVALID_FLAGS for RTLDRLOAD_LOCAL, ERR_INTERNAL_ERROR_2
// for a path that does not start with a root, ERR_NO_MEMORY, conversion
// errors, or the converted Windows error of the load.
int RTLdrLoadEx(const char *pszFilename, PRTLDRMOD phLdrMod, uint32_t fFlags, PRTERRINFO pErrInfo);
// RTLdrLoadEx with flags 0 and no error information.
int RTLdrLoad(const char *pszFilename, PRTLDRMOD phLdrMod);

// Looks up the export pszSymbol and stores its address in *ppvValue (null on
// failure). ERR_INVALID_HANDLE, ERR_INVALID_PARAMETER (null name),
// ERR_INVALID_POINTER (bad ppvValue); a missing export gives the converted
// ERROR_PROC_NOT_FOUND.
int RTLdrGetSymbol(RTLDRMOD hLdrMod, const char *pszSymbol, void **ppvValue);
// The address of the export pszSymbol, or null on any failure.
void *RTLdrGetFunction(RTLDRMOD hLdrMod, const char *pszSymbol);
// Loads the system DLL pszFilename without unload, looks up pszSymbol and
// closes the handle (the module stays loaded, so the address stays usable).
// Null on any failure.
void *RTLdrGetSystemSymbol(const char *pszFilename, const char *pszSymbol);
// The native module handle (HMODULE) of hLdrMod, or ~0 when it is not a valid
// handle of a native module.
uintptr_t RTLdrGetNativeHandle(RTLDRMOD hLdrMod);

// Closes the handle and unloads the module unless it was loaded with
// RTLDRLOAD_NO_UNLOAD. NIL_RTLDRMOD is SUCCESS; a bad handle ERR_INVALID_HANDLE.
int RTLdrClose(RTLDRMOD hLdrMod);
