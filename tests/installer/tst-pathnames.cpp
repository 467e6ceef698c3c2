// Path components that Windows would turn into a device or rename.
#include "QovoStubPathNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool Plain(const std::string &name)
{
    return IsPlainPathName(name.data(), name.size());
}

TEST(PathNames, DevicesInAnyCaseWithAnyExtension)
{
    for (const char *psz : { "CON", "con", "PRN", "AUX", "NUL", "nul.msi", "NUL.tar.gz", "NUL .msi", "COM1.msi",
                             "com9", "COM0", "LPT1", "lpt9.cab", "CONIN$", "conout$.txt", "COM\xC2\xB9",
                             "LPT\xC2\xB3.msi" })
        EXPECT_FALSE(Plain(psz)) << psz;
}

TEST(PathNames, NamesThatOnlyLookLikeDevices)
{
    for (const char *psz : { "CONSOLE", "CON1", "NULL.msi", "COM10", "COM", "LPT", "COMA", "xCON", "AUX_", "COM\xC2\xB4",
                             "COM\xC2\xB9\xC2\xB9", "a.CON", "Qovolane.msi", ".custom", "a b.msi", "\xC3\xA9t\xC3\xA9" })
        EXPECT_TRUE(Plain(psz)) << psz;
}

TEST(PathNames, FinalDotOrSpaceAndControlCharacters)
{
    for (const char *psz : { "trail.msi.", "trail.msi ", "dir.", "...", "a\tb", "a\nb", "\x1f", "a\x7f" })
        EXPECT_FALSE(Plain(psz)) << psz;
    EXPECT_FALSE(Plain(""));
}

TEST(PathNames, FirstUnplainComponentAfterTheRoot)
{
    struct Case
    {
        const char *pszPath;
        const char *pszBad;   // null: all plain
    };
    static const Case s_aCases[] = {
        { "C:\\Users\\me\\Temp\\Qovo", nullptr },
        { "C:\\NUL", "NUL" },
        { "C:\\work\\CON\\x", "CON" },
        { "C:\\work\\x.\\y", "x." },
        { "C:\\work\\y ", "y " },
        { "C:/a/COM1.log/b", "COM1.log" },
        { "\\\\server\\share\\a\\aux", "aux" },
        { "\\\\server\\share\\", nullptr },
        { "C:\\", nullptr },
    };
    for (const Case &c : s_aCases)
    {
        size_t cch = 99;
        const char *pch = FindUnplainPathName(c.pszPath, &cch);
        if (!c.pszBad)
        {
            EXPECT_EQ(pch, nullptr) << c.pszPath;
            EXPECT_EQ(cch, 0u) << c.pszPath;
        }
        else
        {
            ASSERT_NE(pch, nullptr) << c.pszPath;
            EXPECT_EQ(std::string(pch, cch), c.pszBad) << c.pszPath;
        }
    }
}

} // namespace
