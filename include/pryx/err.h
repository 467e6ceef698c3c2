// Status codes: 0 is success, negative values are errors (ERR_), positive
// values are successes that carry information (INF_) or a warning (WRN_).
#pragma once

#include <pryx/types.h>

inline constexpr bool RT_SUCCESS(int rc) { return rc >= 0; }
inline constexpr bool RT_FAILURE(int rc) { return rc < 0; }

// One constant per line of err.def, named and valued there.
#define RTERR_DEF(a_Name, a_iValue, a_pszMsg) inline constexpr int a_Name = a_iValue;
#include <pryx/err.def>
#undef RTERR_DEF

// Status table. Each status the runtime knows has an entry with its name
// ("ERR_FILE_NOT_FOUND") and a short message ("File not found"). The entry is
// opaque: its texts are stored packed and are expanded straight into the
// format engine's output callback, so printing a status allocates nothing.
// All functions below are pure lookups over constant tables: any thread may
// call them at any time, also before the runtime is initialised.
typedef struct RTSTATUSENTRY RTSTATUSENTRY;

// Returns the entry of rc, or null when rc is not in the table (values
// outside -32768..32767 never are). The entry is constant data that lives as
// long as the process; it is never freed.
const RTSTATUSENTRY *RTErrLookupStatus(int rc);

// Writes the entry's name through pfnOutput(pvArgOutput, pach, cch) in one or
// more pieces, without a terminator, and returns the sum of pfnOutput's
// results. A null pEntry writes nothing and returns 0.
size_t RTErrFormatName(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput);

// As RTErrFormatName, for the entry's message (UTF-8).
size_t RTErrFormatMessage(const RTSTATUSENTRY *pEntry, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput);

// Name of a Windows error code: "ERROR_SUCCESS" for 0, null for every other
// code. The string is static and NUL-terminated.
const char *RTErrLookupWinError(uint32_t uNativeCode);

// Status code for a Windows error code as GetLastError returns it (also the
// Winsock codes and a few HRESULTs). 0 gives SUCCESS; a code without a
// mapping gives ERR_UNRESOLVED_ERROR and is reported nowhere.
int RTErrConvertFromWinError(uint32_t uNativeCode);

// Status code for an NT status value. 0 gives SUCCESS; a value without a
// mapping gives ERR_UNRESOLVED_ERROR.
int RTErrConvertFromNtStatus(int32_t rcNt);
