// The raw standard-error writer: GetStdHandle and WriteFile, nothing else, so
// that it works in any state of the process.
#include <pryx/message.h>

#include <pryx/win.h>

void rtNoCrtWriteStdErr(const char *pch, size_t cch)
{
    HANDLE const hStdErr = GetStdHandle(STD_ERROR_HANDLE);
    if (!hStdErr || hStdErr == INVALID_HANDLE_VALUE)
        return;
    while (cch > 0)
    {
        DWORD const cbChunk = cch > 0x10000000 ? 0x10000000 : (DWORD)cch;
        DWORD cbWritten = 0;
        if (!WriteFile(hStdErr, pch, cbChunk, &cbWritten, NULL) || cbWritten == 0)
            return;
        pch += cbWritten;
        cch -= cbWritten;
    }
}
