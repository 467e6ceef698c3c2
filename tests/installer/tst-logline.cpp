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
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "a\tb\x1b[1m", "2027-01-01 00:00:00.000 a\tb [1m\n" },
        LineCase{ { 2027, 1, 1, 0, 0, 0, 0 }, "C:\\n\\x \xc3\xa9", "2027-01-01 00:00:00.000 C:\\n\\x \xc3\xa9\n" }));

} // namespace
