// Program messages and the raw writers of the process start-up.
//
// Program messages put the executable's file name and a kind word in front of
// every line ("setup.exe: error: ..."), so callers never add a trailing line
// feed. The raw writers go straight to the process's standard error handle,
// without stream, buffer, lock or conversion, and work before the runtime is
// initialised; they ignore every failure.
#pragma once

#include <pryx/types.h>

// Prints the formatted message on RTStdErrStream, every line as
// "<program>: error: <line>\n"; an empty line stays empty. Output failures are
// ignored. Returns 0.
int RTMsgPrintError(const char *pszFormat, ...);
int RTMsgPrintErrorV(const char *pszFormat, va_list va);
// As RTMsgPrintError on RTStdOutStream with "info: ".
int RTMsgPrintInfo(const char *pszFormat, ...);
int RTMsgPrintInfoV(const char *pszFormat, va_list va);
// Prints the line for a failed runtime initialisation on RTStdErrStream:
// "<program>: fatal error: RTR3Init: <status name>\n", without the program
// name when no executable path is recorded. Returns RTEXITCODE_INIT (3).
int RTMsgPrintInitFailure(int rcRTR3Init);

// Raw writers.

// Writes cch bytes.
void rtNoCrtWriteStdErr(const char *pch, size_t cch);
// Writes cchMsg bytes of pchMsg, rc as a signed decimal number and "\r\n".
void rtNoCrtWriteStatus(const char *pchMsg, size_t cchMsg, int rc);
// Writes exactly eight lower-case hexadecimal digits.
void rtNoCrtWriteHex32(uint32_t uValue);
// Writes a NUL-terminated string; a pointer within 4096 bytes of address 0 is
// written as "<pszString=" and its address as eight hexadecimal digits, ">".
void rtNoCrtWriteString(const char *psz);
// Writes "<decimal> (0x<hex>)".
void rtNoCrtWriteDecHex(uint32_t uValue);
// Writes "0x<hex>", lower case, no leading zeros.
void rtNoCrtWriteHex(uint32_t uValue);

// Writes a string literal without counting at run time.
template <size_t N>
inline void rtNoCrtWriteLiteral(const char (&szText)[N])
{
    rtNoCrtWriteStdErr(szText, N - 1);
}
