// Names of Windows error codes for %Rwc and %Rwa. Only ERROR_SUCCESS has one:
// the other codes print as hexadecimal numbers, which is what a reader looks
// up anyway.
#include <pryx/err.h>

const char *RTErrLookupWinError(uint32_t uNativeCode)
{
    return uNativeCode == 0 ? "ERROR_SUCCESS" : nullptr;
}
