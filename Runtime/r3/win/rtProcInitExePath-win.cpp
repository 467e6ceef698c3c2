// The executable's path from the module file name of the process image.
#include <pryx/err.h>
#include <pryx/utf16.h>

#include "internal/initterm.h"
#include <pryx/win.h>

int rtProcInitExePath(char *pszPath, size_t cbPath, size_t *pcchPath)
{
    RTUTF16 wszPath[RTPROC_EXEC_PATH_SIZE];
    DWORD const cwc = GetModuleFileNameW(GetModuleHandleA(NULL), rtWinW(wszPath), RTPROC_EXEC_PATH_SIZE);
    if (cwc == 0)
        return RTErrConvertFromWinError(GetLastError());
    if (cwc >= RTPROC_EXEC_PATH_SIZE)
        return ERR_BUFFER_OVERFLOW;
    return RTUtf16ToUtf8Ex(wszPath, cwc, &pszPath, cbPath, pcchPath, "Runtime/r3/win/rtProcInitExePath-win");
}
