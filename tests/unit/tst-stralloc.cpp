/*
 * Exercises the string heap calls: allocating, duplicating with and without a maximum, and
 * resizing in place through a pointer. Strings obtained here go back through RTStrRelease, except
 * in the resize test, where a resize to 0 frees the string and clears the pointer.
 */
#include <gtest/gtest.h>
#include <pryx/string.h>
#include <pryx/err.h>

#include <cstring>

namespace {

const char *const g_pszTag = "tests/unit/tst-stralloc";

TEST(StrAllocate, SizeAndTerminator)
{
    for (size_t cb : { (size_t)0, (size_t)1, (size_t)2, (size_t)100 })
    {
        char *psz = RTStrAllocate(cb, g_pszTag);
        ASSERT_NE(psz, nullptr) << cb;
        EXPECT_EQ(psz[0], '\0');
        psz[cb ? cb - 1 : 0] = 'x'; // the whole size (at least 1 byte) is usable
        RTStrRelease(psz);
    }
    RTStrRelease(nullptr);
}

TEST(StrDuplicate, Copies)
{
    char *psz = RTStrDuplicate("h\xc3\xa9llo", g_pszTag);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "h\xc3\xa9llo");
    RTStrRelease(psz);

    struct { const char *pszSrc; size_t cchSrc; size_t cchMax; const char *pszExpect; } const aCases[] = {
        { "abcdef", 6, 3, "abc" },
        { "abcdef", 6, 6, "abcdef" },
        { "abcdef", 6, 100, "abcdef" },
        { "abcdef", 6, RTSTR_MAX, "abcdef" },
        { "ab\0cd", 5, 5, "ab" },
        { "abc", 3, 0, "" },
    };
    for (const auto &c : aCases)
    {
        // Exactly cchSrc bytes on the heap: nothing behind the maximum is read.
        char *pachSrc = new char[c.cchSrc + (c.cchMax > c.cchSrc ? 1 : 0)];
        memcpy(pachSrc, c.pszSrc, c.cchSrc);
        // A terminator is added only when the maximum lies beyond the source, as the copy must
        // then stop at it. With length 6 and maximum 6 there is none to find.
        if (c.cchMax > c.cchSrc)
            pachSrc[c.cchSrc] = '\0';

        char *pszCopy = RTStrDuplicateN(pachSrc, c.cchMax, g_pszTag);
        ASSERT_NE(pszCopy, nullptr);
        EXPECT_STREQ(pszCopy, c.pszExpect);
        RTStrRelease(pszCopy);

        // A junk value shows that the call replaces the pointer without needing a valid one on
        // entry.
        pszCopy = (char *)(uintptr_t)0x1234;
        EXPECT_EQ(RTStrDuplicateNEx(&pszCopy, pachSrc, c.cchMax, g_pszTag), SUCCESS);
        ASSERT_NE(pszCopy, nullptr);
        EXPECT_STREQ(pszCopy, c.pszExpect);
        RTStrRelease(pszCopy);
        delete[] pachSrc;
    }
}

TEST(StrResize, Cases)
{
    char *psz = nullptr;
    EXPECT_EQ(RTStrResize(&psz, 8, g_pszTag), SUCCESS);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(psz[0], '\0');
    EXPECT_EQ(psz[7], '\0');
    // Seven characters and the terminator fill the 8 bytes. Cutting to 4 keeps "abc" and puts the
    // terminator in byte 3.
    strcpy(psz, "abcdefg");

    // Shrinking cuts and terminates within the new size.
    EXPECT_EQ(RTStrResize(&psz, 4, g_pszTag), SUCCESS);
    EXPECT_STREQ(psz, "abc");
    // Growing keeps the text.
    EXPECT_EQ(RTStrResize(&psz, 64, g_pszTag), SUCCESS);
    EXPECT_STREQ(psz, "abc");
    EXPECT_EQ(psz[63], '\0');

    EXPECT_EQ(RTStrResize(&psz, 0, g_pszTag), SUCCESS);
    EXPECT_EQ(psz, nullptr);
    // The pointer is already null here, and a resize to 0 still succeeds.
    EXPECT_EQ(RTStrResize(&psz, 0, g_pszTag), SUCCESS);
    EXPECT_EQ(psz, nullptr);
}

} // namespace
