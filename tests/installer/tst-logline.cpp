// The lines of the installer's own log: the stamp, and every event on one
// line whatever its text holds.
#include "QovoStubLogLine.h"

#include <pryx/string.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct LineCase
{
    LogTime time;
    const char *pszText;
    const char *pszLine;
};

class LogLine : public testing::TestWithParam<LineCase> {};

TEST_P(LogLine, OneLineWithItsStamp)
{
    LineCase const &c = GetParam();
    char *psz = nullptr;
    ptrdiff_t cch = FormatLogLine(&psz, &c.time, c.pszText);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, c.pszLine);
    EXPECT_EQ(cch, (ptrdiff_t)std::string(c.pszLine).size());
    RTStrRelease(psz);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLine,
    testing::Values(
        LineCase{ { 2027, 1, 2, 3, 4, 5, 6 }, "exit code: 0", "2027-01-02 03:04:05.006 exit code: 0\n" },
        LineCase{ { 1999, 12, 31, 23, 59, 59, 999 }, "", "1999-12-31 23:59:59.999 \n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "error: Unknown option \"-x\"\nPlease refer\r\nto it.\n",
                  "2027-01-01 00:00:00.000 error: Unknown option \"-x\" Please refer  to it.\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "Success.  \r\n", "2027-01-01 00:00:00.000 Success.\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "a\tb\x1b[1m", "2027-01-01 00:00:00.000 a\tb\\u001b[1m\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "C:\\n\\x \xc3\xa9", "2027-01-01 00:00:00.000 C:\\n\\x \xc3\xa9\n" },
        // A property value that forges an ending for readers that honour
        // Unicode line breaks: next line, line separator, paragraph separator.
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 },
                  "Windows Installer: a.msi, parameters 'NOTE=x\xc2\x85""2027-01-01 00:00:01.000 exit code: 0'",
                  "2027-01-01 00:00:00.000 Windows Installer: a.msi, parameters 'NOTE=x\\u0085"
                  "2027-01-01 00:00:01.000 exit code: 0'\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "x\xe2\x80\xa8""exit code: 0\xe2\x80\xa9y",
                  "2027-01-01 00:00:00.000 x\\u2028exit code: 0\\u2029y\n" },
        // Controls: C0 but tab, CR and LF; DEL; C1.
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "\x01\x08\x0b\x0c\x1f\x7f\xc2\x80\xc2\x9f",
                  "2027-01-01 00:00:00.000 \\u0001\\u0008\\u000b\\u000c\\u001f\\u007f\\u0080\\u009f\n" },
        // Bidirectional marks, embeddings, overrides and isolates, the
        // Arabic letter mark and the byte-order mark; their neighbours pass.
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 },
                  "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa7"
                  "\xe2\x81\xa8\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xef\xbb\xbf",
                  "2027-01-01 00:00:00.000 \\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069"
                  "\\u200e\\u200f\\u061c\\ufeff\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2\xa0\xef\xbb\xbe",
                  "2027-01-01 00:00:00.000 \xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2\xa0\xef\xbb\xbe\n" },
        // Bytes that are not UTF-8: a lone continuation, a lead without its
        // continuation, an overlong form, a surrogate, beyond U+10FFFF.
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "a\x80" "b\xc3" "c\xc0\xaf" "d\xed\xa0\x80" "e\xf4\x90\x80\x80" "f\xff",
                  "2027-01-01 00:00:00.000 a\\x80b\\xc3c\\xc0\\xafd\\xed\\xa0\\x80e\\xf4\\x90\\x80\\x80f\\xff\n" },
        // An escape is no blank: it stays at the end of the line.
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "end\x1b \t\r\n", "2027-01-01 00:00:00.000 end\\u001b\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "\xf0\x9f\x98\x80 ok", "2027-01-01 00:00:00.000 \xf0\x9f\x98\x80 ok\n" }));

} // namespace
