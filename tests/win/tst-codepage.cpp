/*
 * Checks the runtime's conversions from UTF-8 to the ANSI code page and to UTF-16 and back, using
 * the Windows conversion functions as the reference. One list of valid texts drives both
 * comparisons. A table of fixed bytes adds a check that does not depend on the platform's answer,
 * but only its rows for the active code page run, and the test is skipped when there are none.
 * Malformed input must give a specific error and a null result. Strings that the runtime returns
 * are given back with RTStrRelease.
 */
#include <gtest/gtest.h>
#include <pryx/string.h>
#include <pryx/err.h>

#include <windows.h>

#include <string>

namespace {

const char *const g_pszTag = "tests/win/tst-codepage";

// What the platform itself makes of valid UTF-8 in the ANSI code page.
std::string PlatformAnsi(const char *pszUtf8)
{
    // A length of -1 makes the count include the terminator, so even an empty text gives 1 and a
    // count of 0 means failure. The first call measures and the second fills the buffer.
    int const cwc = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, nullptr, 0);
    EXPECT_GT(cwc, 0);
    std::wstring wstr((size_t)cwc, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, &wstr[0], cwc);
    int const cb = WideCharToMultiByte(GetACP(), 0, wstr.c_str(), -1, nullptr, 0, nullptr, nullptr);
    EXPECT_GT(cb, 0);
    std::string str((size_t)cb, '\0');
    WideCharToMultiByte(GetACP(), 0, wstr.c_str(), -1, &str[0], cb, nullptr, nullptr);
    // Drops the terminator that cb counted: "5" gives cb 2 and a string of size 1. Left in, it
    // would make the comparison with a string built from a char pointer fail.
    str.resize(str.size() - 1);
    return str;
}

// Entries must be valid UTF-8, because the reference conversion rejects anything else, and must
// fit the fixed buffers of the UTF-16 test. Characters that the code page lacks are fine, as both
// sides have to replace them alike.
const char *const g_apszTexts[] = {
    "",
    "plain ASCII \t\r\n~",
    "caf\xc3\xa9 \xc3\x9f \xc3\xbf",              // Latin-1 range
    "\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d", // in cp1252, not in Latin-1
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",         // CJK
    "\xf0\x9f\x98\x80 emoji",                      // outside the BMP
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
};

TEST(Utf8ToAnsi, MatchesPlatformConversion)
{
    for (const char *pszText : g_apszTexts)
    {
        char *psz = nullptr;
        ASSERT_EQ(RTUtf8ToAnsi(&psz, pszText, g_pszTag), SUCCESS) << pszText;
        ASSERT_NE(psz, nullptr);
        EXPECT_EQ(std::string(psz), PlatformAnsi(pszText)) << pszText << " in code page " << GetACP();
        RTStrRelease(psz);
    }
}

// Known bytes for the code pages that Wine picks for en, ru and ja locales
// (LC_ALL=ru_RU.UTF-8 or ja_JP.UTF-8 runs the test under the other two).
TEST(Utf8ToAnsi, KnownCodePageBytes)
{
    // The literals before "5" are split because a hex escape takes in every hex digit that follows
    // it, so the 5 would become part of the escape.
    struct { UINT uCodePage; const char *pszUtf8; const char *pszAnsi; } const aCases[] = {
        { 1252, "caf\xc3\xa9", "caf\xe9" },
        { 1252, "\xe2\x82\xac" "5", "\x80" "5" },
        { 1252, "\xe6\x97\xa5", "?" }, // not in the code page: its default character
        { 1251, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "\xcf\xf0\xe8\xe2\xe5\xf2" },
        { 1251, "caf\xc3\xa9", "cafe" }, // best fit
        { 932, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\x93\xfa\x96\x7b\x8c\xea" },
    };
    UINT const uCodePage = GetACP();
    unsigned cChecked = 0;
    for (const auto &c : aCases)
    {
        if (c.uCodePage != uCodePage)
            continue;
        char *psz = nullptr;
        ASSERT_EQ(RTUtf8ToAnsi(&psz, c.pszUtf8, g_pszTag), SUCCESS);
        EXPECT_STREQ(psz, c.pszAnsi);
        RTStrRelease(psz);
        cChecked++;
    }
    // Without this count, a run under a code page that has no rows would pass without having
    // compared anything.
    if (!cChecked)
        GTEST_SKIP() << "no known bytes for ANSI code page " << uCodePage;
}

TEST(Utf8ToAnsi, InvalidInputFails)
{
    struct { const char *pszUtf8; int rc; } const aCases[] = {
        { "ok \xc0\x80", ERR_INVALID_UTF8 },
        { "ok \xed\xa0\x80", ERR_SURROGATE_CODE_POINT },
        { "ok \xef\xbf\xbf", ERR_NONCHARACTER_CODE_POINT },
        { "ok \xe2\x82", ERR_INVALID_UTF8 },
    };
    for (const auto &c : aCases)
    {
        // Starts as a non-null junk value, so the check below proves that the failing call itself
        // stored null.
        char *psz = (char *)(uintptr_t)0x1234;
        EXPECT_EQ(RTUtf8ToAnsi(&psz, c.pszUtf8, g_pszTag), c.rc) << c.pszUtf8;
        EXPECT_EQ(psz, nullptr);
    }
}

TEST(Utf8ToUtf16, MatchesPlatformForValidText)
{
    for (const char *pszText : g_apszTexts)
    {
        PRTUTF16 pwsz = nullptr;
        ASSERT_EQ(RTStrToUtf16(pszText, &pwsz, g_pszTag), SUCCESS);
        wchar_t awc[256];
        int const cwc = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszText, -1, awc, 256);
        ASSERT_GT(cwc, 0);
        // The cast works because wchar_t is a 16-bit UTF-16 unit on Windows.
        EXPECT_EQ(std::wstring((const wchar_t *)pwsz), std::wstring(awc)) << pszText;

        char *pszBack = nullptr;
        ASSERT_EQ(RTUtf16ToUtf8(pwsz, &pszBack, g_pszTag), SUCCESS);
        char achPlatform[512];
        ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, awc, -1, achPlatform, sizeof(achPlatform), nullptr, nullptr), 0);
        EXPECT_STREQ(pszBack, achPlatform);
        RTStrRelease(pszBack);
        RTStrRelease(pwsz);
    }
}

} // namespace
