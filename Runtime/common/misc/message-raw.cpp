// Raw writers for the process start-up: numbers and strings straight to the
// standard error handle, before anything else of the runtime works. The
// numbers are made on the stack; nothing is allocated.
#include <pryx/message.h>
#include <pryx/strformat.h>

namespace
{

constexpr size_t kcbNumBuf = 64;

void rtNoCrtWriteNumber(uint32_t uValue, unsigned uBase, int cchWidth, uint32_t fFlags)
{
    char szNum[kcbNumBuf];
    int const cch = RTStrFmtU32(szNum, sizeof(szNum), uValue, uBase, cchWidth, 0, fFlags);
    if (cch > 0)
        rtNoCrtWriteStdErr(szNum, (size_t)cch);
}

} // namespace

void rtNoCrtWriteStatus(const char *pchMsg, size_t cchMsg, int rc)
{
    rtNoCrtWriteStdErr(pchMsg, cchMsg);
    rtNoCrtWriteNumber((uint32_t)rc, 10, 0, RTFMT_SIGNED);
    rtNoCrtWriteLiteral("\r\n");
}

void rtNoCrtWriteHex32(uint32_t uValue)
{
    rtNoCrtWriteNumber(uValue, 16, 8, RTFMT_ZEROPAD);
}

void rtNoCrtWriteString(const char *psz)
{
    if ((uintptr_t)psz < 0x1000)
    {
        rtNoCrtWriteLiteral("<pszString=");
        rtNoCrtWriteHex32((uint32_t)(uintptr_t)psz);
        rtNoCrtWriteLiteral(">");
        return;
    }
    rtNoCrtWriteStdErr(psz, __builtin_strlen(psz));
}

void rtNoCrtWriteDecHex(uint32_t uValue)
{
    rtNoCrtWriteNumber(uValue, 10, 0, 0);
    rtNoCrtWriteLiteral(" (");
    rtNoCrtWriteHex(uValue);
    rtNoCrtWriteLiteral(")");
}

void rtNoCrtWriteHex(uint32_t uValue)
{
    rtNoCrtWriteNumber(uValue, 16, 0, RTFMT_SPECIAL);
}
