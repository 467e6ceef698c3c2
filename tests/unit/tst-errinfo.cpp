/*
 * Takes one static error record from empty through set to cleared and checks what %RTeim and
 * %RTeic print for it on the way.
 */
#include <gtest/gtest.h>
#include <pryx/err.h>
#include <pryx/errinfo.h>
#include <pryx/strformat.h>

#include <string>

// A record made by the error-information functions is what the %RTei types print.
TEST(ErrInfo, RecordsFromTheApiFormat)
{
    RTERRINFOSTATIC Static;
    PRTERRINFO pErrInfo = RTErrInfoInitStatic(&Static);
    char sz[256];
    RTStrPrintfTrunc(sz, sizeof(sz), "[%RTeim]", pErrInfo);
    EXPECT_STREQ(sz, "[]") << "nothing stored yet";

    EXPECT_EQ(RTErrInfoSetF(pErrInfo, ERR_MODULE_NOT_FOUND, "no %s here", "x.dll"), ERR_MODULE_NOT_FOUND);
    EXPECT_TRUE(RTErrInfoIsSet(pErrInfo));
    RTStrPrintfTrunc(sz, sizeof(sz), "[%RTeim]", pErrInfo);
    // The colon and the blank belong to the message part, so an empty record prints neither of
    // them.
    EXPECT_STREQ(sz, "[: no x.dll here]");
    RTStrPrintfTrunc(sz, sizeof(sz), "%RTeic", pErrInfo);
    EXPECT_NE(std::string(sz).find("no x.dll here"), std::string::npos) << sz;

    RTErrInfoClear(pErrInfo);
    EXPECT_FALSE(RTErrInfoIsSet(pErrInfo));
}
