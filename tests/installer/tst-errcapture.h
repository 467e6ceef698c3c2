// Standard error of the installer's units, captured into a file that a test
// reads back; messages go there in silent mode.
#pragma once

#include <pryx/stream.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

class ErrCapture
{
public:
    // Starts capturing into pathLog (replaced).
    void Start(const std::string &pathLog)
    {
        log = pathLog;
        ASSERT_GE(RTStreamOpen(log.c_str(), "w", &pErr), 0);
        pSaved = RTStdErrStream;
        RTStdErrStream = pErr;
    }
    void Stop()
    {
        if (!pErr)
            return;
        RTStdErrStream = pSaved;
        RTStreamClose(pErr);
        pErr = nullptr;
        DeleteFileA(log.c_str());
    }
    std::string Text()
    {
        RTStreamFlush(pErr);
        std::string s;
        HANDLE h = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        char ab[4096];
        DWORD cb;
        while (h != INVALID_HANDLE_VALUE && ReadFile(h, ab, sizeof(ab), &cb, nullptr) && cb)
            s.append(ab, cb);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return s;
    }

private:
    std::string log;
    PRTSTREAM pErr = nullptr;
    PRTSTREAM pSaved = nullptr;
};
