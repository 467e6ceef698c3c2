// The raw standard-error writer of the host build: unbuffered writes to
// descriptor 2.
#include <pryx/message.h>

#include <errno.h>
#include <unistd.h>

void rtNoCrtWriteStdErr(const char *pch, size_t cch)
{
    while (cch > 0)
    {
        ssize_t const cbWritten = write(2, pch, cch);
        if (cbWritten < 0 && errno == EINTR)
            continue;
        if (cbWritten <= 0)
            return;
        pch += cbWritten;
        cch -= (size_t)cbWritten;
    }
}
