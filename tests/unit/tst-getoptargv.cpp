/*
 * Exercises RTGetOptArgvFromCmdLine and RTGetOptArgvFree: quoting in the Microsoft and Bourne
 * shell styles, default and custom separators, rejected flags and malformed UTF-8. Tables of
 * command lines run through checkTable into split, which does the API calls and returns a result
 * code plus owned strings for comparison. Tests that need a specific error code or mixed flags
 * call split directly. The last two tests bypass it, because they examine the raw pointer vector
 * and how it is released.
 */
#include <gtest/gtest.h>
#include <pryx/err.h>
#include <pryx/getopt.h>

#include <string>
#include <vector>

namespace
{

struct SplitCase
{
    const char *pszCmdLine;
    std::vector<std::string> expected;
};

// On failure args stays empty, which is also what a blank command line gives, so callers have to
// compare rc as well.
struct SplitResult
{
    int rc;
    std::vector<std::string> args;
};

// Splits pszCmdLine both in place and into a copy, checks what the two have
// in common (result, terminating null, where the strings live, input left
// alone by the copy) and returns the result of the copy.
SplitResult split(const char *pszCmdLine, uint32_t fStyle, const char *pszSeparators = nullptr)
{
    SplitResult results[2];
    for (int iPass = 0; iPass < 2; iPass++)
    {
        bool const fInPlace = iPass == 1;
        // Each pass gets its own buffer, since the in-place pass overwrites its input.
        std::string buffer(pszCmdLine);
        char *pszInput = buffer.data();
        // Both outputs start with junk so that the failure checks below prove the call itself
        // reset them to null and 0.
        char **papszArgv = (char **)(uintptr_t)0xdead;
        int cArgs = -7;
        int rc = RTGetOptArgvFromCmdLine(&papszArgv, &cArgs, pszInput,
                                         fStyle | (fInPlace ? RTOPTARGV_MODIFY_INPUT : 0), pszSeparators);
        results[iPass].rc = rc;
        if (RT_FAILURE(rc))
        {
            // Nothing is freed on this path, as a failed call must hand out no vector.
            EXPECT_EQ(papszArgv, nullptr);
            EXPECT_EQ(cArgs, 0);
            if (!fInPlace)
            {
                EXPECT_EQ(buffer, pszCmdLine) << "a failed copy split leaves the input alone";
            }
            continue;
        }
        // A vector is required even for zero arguments, because its first entry then holds the
        // terminating null. ASSERT macros can't be used here: they need a function returning void.
        if (!papszArgv)
        {
            ADD_FAILURE() << "no vector";
            continue;
        }
        EXPECT_EQ(papszArgv[cArgs], nullptr);
        for (int i = 0; i < cArgs; i++)
        {
            // Copies the text, because both the vector and the buffer are gone by the time the two
            // passes are compared.
            results[iPass].args.emplace_back(papszArgv[i]);
            // The upper bound is inclusive so that an empty argument pointing at the buffer's own
            // terminating null still counts as inside.
            bool const fInside = papszArgv[i] >= pszInput && papszArgv[i] <= pszInput + buffer.size();
            EXPECT_EQ(fInside, fInPlace) << "argument " << i;
        }
        if (!fInPlace)
        {
            // std::string keeps its length, so even a null written into the middle of the buffer
            // makes this comparison fail.
            EXPECT_EQ(buffer, pszCmdLine) << "the copy split must not write the input";
        }
        RTGetOptArgvFree(papszArgv);
    }
    EXPECT_EQ(results[0].rc, results[1].rc);
    EXPECT_EQ(results[0].args, results[1].args) << "in place and copy differ";
    return results[0];
}

// Suits only command lines that must split successfully; a null pszSeparators selects the default
// separators.
void checkTable(const SplitCase *paCases, size_t cCases, uint32_t fStyle, const char *pszSeparators = nullptr)
{
    for (size_t i = 0; i < cCases; i++)
    {
        SCOPED_TRACE(testing::Message() << "command line [" << paCases[i].pszCmdLine << "]");
        SplitResult result = split(paCases[i].pszCmdLine, fStyle, pszSeparators);
        EXPECT_EQ(result.rc, SUCCESS);
        EXPECT_EQ(result.args, paCases[i].expected);
    }
}

} // namespace

TEST(GetOptArgv, NothingToSplit)
{
    static const char *const s_apsz[] = {"", " ", " \t\r\n ", "\n"};
    for (uint32_t fStyle : {RTOPTARGV_MS_STYLE, RTOPTARGV_BOURNE_SH})
        for (const char *psz : s_apsz)
        {
            SCOPED_TRACE(testing::Message() << "style " << fStyle << " [" << psz << "]");
            SplitResult result = split(psz, fStyle);
            EXPECT_EQ(result.rc, SUCCESS);
            EXPECT_TRUE(result.args.empty());
        }
}

TEST(GetOptArgv, MicrosoftRules)
{
    // Backslashes are special only in front of a double quote: each pair yields one, and an odd
    // one left over makes the quote literal. So a\\\"b gives a\"b, while a\\b keeps both. Inside
    // quotes a doubled quote yields one literal quote and quoting stays on, which is why the
    // INSTALLDIR value keeps its space. An unclosed quote runs to the end, and single quotes are
    // ordinary characters.
    static const SplitCase s_aCases[] = {
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"a\\\\\"b c\"", {"a\\b c"}},              // a\\"b c"  -> a\b c
        {"a\\\\\\\"b", {"a\\\"b"}},                // a\\\"b    -> a\"b
        {"a\\\\\\\\\"b c\"", {"a\\\\b c"}},        // a\\\\"b c" -> a\\b c
        {"\\\"", {"\""}},                           // \"        -> "
        {"\"a\"\"b\"", {"a\"b"}},                  // "a""b"    -> a"b
        {"\"\"\"", {"\""}},                         // """       -> "
        {"a\"\"\"\"b", {"a\"b"}},                  // a""""b    -> a"b
        {"a \"\" b", {"a", "", "b"}},
        {"\"\"", {""}},
        {"\"a\\\"b\"", {"a\"b"}},                  // "a\"b"    -> a"b
        {"a\\b", {"a\\b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\", {"a\\"}},
        {"a\\\\ b", {"a\\\\", "b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"a b", {"a b"}},
        {"\"a\tb\nc\"", {"a\tb\nc"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb\nc\rd", {"a", "b", "c", "d"}},
        {"'a b'", {"'a", "b'"}},
        {"\"C:\\Program Files\\Qovolane\\setup.exe\" --path \"C:\\x y\\\\\" -s",
         {"C:\\Program Files\\Qovolane\\setup.exe", "--path", "C:\\x y\\", "-s"}},
        {"setup.exe --msiparams \"INSTALLDIR=\"\"C:\\Program Files\\Qovolane\"\"\"",
         {"setup.exe", "--msiparams", "INSTALLDIR=\"C:\\Program Files\\Qovolane\""}},
        {"\"C:\\\xc3\x9cr\xc3\xbcn\\kur.exe\" \xc3\xa9t\xc3\xa9 \"\xe2\x80\x90\xe2\x80\x90path\" \xf0\x9f\x98\x80",
         {"C:\\\xc3\x9cr\xc3\xbcn\\kur.exe", "\xc3\xa9t\xc3\xa9", "\xe2\x80\x90\xe2\x80\x90path", "\xf0\x9f\x98\x80"}},
        // U+3000 is no separator by default.
        {"a\xe3\x80\x80" "b", {"a\xe3\x80\x80" "b"}},
    };
    checkTable(s_aCases, RT_ELEMENTS(s_aCases), RTOPTARGV_MS_STYLE);
}

TEST(GetOptArgv, BourneShellRules)
{
    // Outside quotes a backslash makes the next character literal, a newline included. Inside
    // double quotes it is dropped before $, ", \, ` and newline but kept before others, so "a\nb"
    // with a letter n is unchanged. A lone backslash at the very end disappears. Adjoining quoted
    // and bare pieces form one argument, and an empty pair of quotes still counts as one.
    static const SplitCase s_aCases[] = {
        {"prog 'a b' c", {"prog", "a b", "c"}},
        {"'a\\ \"b'", {"a\\ \"b"}},                 // single quotes keep everything
        {"\"a\\$b\"", {"a$b"}},
        {"\"a\\nb\"", {"a\\nb"}},
        {"\"a\\\"b\"", {"a\"b"}},
        {"\"a\\\\b\"", {"a\\b"}},
        {"\"a\\`b\"", {"a`b"}},
        {"\"a\\\nb\"", {"a\nb"}},
        {"\"a\tb c\"", {"a\tb c"}},
        {"a\\ b", {"a b"}},
        {"a\\\\", {"a\\"}},
        {"a\\'b", {"a'b"}},
        {"a\\", {"a"}},
        {"\"a\\", {"a"}},
        {"a\\\xc3\xa9", {"a\xc3\xa9"}},
        {"\"a\\\xc3\xa9\"", {"a\\\xc3\xa9"}},
        {"a\"b c\"d'e f'g", {"ab cde fg"}},
        {"'unterminated  x", {"unterminated  x"}},
        {"\"open  x", {"open  x"}},
        {"''", {""}},
        {"a '' \"\" b", {"a", "", "", "b"}},
        {"'\"' \"'\"", {"\"", "'"}},
        {"a\\\n b", {"a\n", "b"}},
        {"  x\t\ty  ", {"x", "y"}},
        {"\xc3\xa9t\xc3\xa9 '\xe2\x82\xac 1'", {"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac 1"}},
    };
    checkTable(s_aCases, RT_ELEMENTS(s_aCases), RTOPTARGV_BOURNE_SH);
}

TEST(GetOptArgv, CustomSeparators)
{
    // Custom separators replace the defaults, so the tab and space stay in the text. Runs of them
    // produce no empty arguments. The rows avoid backslashes and single quotes, which lets both
    // styles share the table.
    static const SplitCase s_aSemicolon[] = {
        {"a;b c;;\"d;e\"", {"a", "b c", "d;e"}},
        {";;", {}},
        {"a\tb", {"a\tb"}},
    };
    checkTable(s_aSemicolon, RT_ELEMENTS(s_aSemicolon), RTOPTARGV_MS_STYLE, ";");
    checkTable(s_aSemicolon, RT_ELEMENTS(s_aSemicolon), RTOPTARGV_BOURNE_SH, ";");

    // Separators match as whole code points, not bytes. The literals are broken up because a \x
    // escape would swallow a following b or c as another hex digit.
    static const SplitCase s_aUnicode[] = {
        {"a\xc3\xa9" "b\xe2\x80\xa2\xe2\x80\xa2" "c", {"a", "b", "c"}},
        {"'a\xc3\xa9" "b'\xc3\xa9" "c", {"a\xc3\xa9" "b", "c"}},
        {"x y", {"x y"}},
    };
    checkTable(s_aUnicode, RT_ELEMENTS(s_aUnicode), RTOPTARGV_BOURNE_SH, "\xc3\xa9\xe2\x80\xa2");
}

TEST(GetOptArgv, ManyArguments)
{
    // The counts sit around multiples of 32 to catch errors where the vector grows: 32 arguments
    // need 33 entries with the terminating null.
    for (int cArgs : {31, 32, 33, 64, 65, 100})
    {
        SCOPED_TRACE(cArgs);
        std::string cmdLine;
        std::vector<std::string> expected;
        for (int i = 0; i < cArgs; i++)
        {
            // Has to come before the next statement, which reads the argument back from expected.
            expected.push_back("arg" + std::to_string(i));
            cmdLine += (i % 3 == 0 ? "\"" + expected.back() + "\"" : expected.back()) + "  ";
        }
        for (uint32_t fStyle : {RTOPTARGV_MS_STYLE, RTOPTARGV_BOURNE_SH})
        {
            SplitResult result = split(cmdLine.c_str(), fStyle);
            EXPECT_EQ(result.rc, SUCCESS);
            EXPECT_EQ(result.args, expected);
        }
    }
}

TEST(GetOptArgv, Failures)
{
    // Separators are validated even when the command line is empty. Several rows put a good
    // argument before the bad bytes, so the call fails after part of the line was already split,
    // and split still demands cleared outputs.
    struct
    {
        const char *pszCmdLine;
        uint32_t fFlags;
        const char *pszSeparators;
        int rc;
    } const s_aCases[] = {
        {"a b", 2, nullptr, ERR_INVALID_FLAGS},
        {"a b", 3, nullptr, ERR_INVALID_FLAGS},
        {"a b", 3 | RTOPTARGV_MODIFY_INPUT, nullptr, ERR_INVALID_FLAGS},
        {"a b", RTOPTARGV_MS_STYLE, "", ERR_INVALID_PARAMETER},
        {"a b", RTOPTARGV_BOURNE_SH, "\xff", ERR_INVALID_UTF8},
        {"", RTOPTARGV_MS_STYLE, " \xc3", ERR_INVALID_UTF8},
        {"a \xff", RTOPTARGV_MS_STYLE, nullptr, ERR_INVALID_UTF8},
        {"a \xff", RTOPTARGV_BOURNE_SH, nullptr, ERR_INVALID_UTF8},
        {"\xc0\x80", RTOPTARGV_MS_STYLE, nullptr, ERR_INVALID_UTF8},
        {"a \"b \xe2\x82\"", RTOPTARGV_MS_STYLE, nullptr, ERR_INVALID_UTF8},
        {"a '\xed\xa0\x80'", RTOPTARGV_BOURNE_SH, nullptr, ERR_SURROGATE_CODE_POINT},
        {"a \\\xff", RTOPTARGV_BOURNE_SH, nullptr, ERR_INVALID_UTF8},
        {"a \"\\\xff\"", RTOPTARGV_BOURNE_SH, nullptr, ERR_INVALID_UTF8},
        {"a \\\\\xef\xbf\xbf", RTOPTARGV_MS_STYLE, nullptr, ERR_NONCHARACTER_CODE_POINT},
        {" \xff", RTOPTARGV_MS_STYLE, nullptr, ERR_INVALID_UTF8},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.pszCmdLine << "] flags " << c.fFlags);
        SplitResult result = split(c.pszCmdLine, c.fFlags, c.pszSeparators);
        EXPECT_EQ(result.rc, c.rc);
    }
}

TEST(GetOptArgv, OnlyTheLowThreeFlagBitsCount)
{
    // Getting two arguments shows the Bourne style was still recognised; Microsoft rules would
    // split this into three.
    SplitResult result = split("a 'b c'", RTOPTARGV_BOURNE_SH | 0x100);
    EXPECT_EQ(result.rc, SUCCESS);
    EXPECT_EQ(result.args, (std::vector<std::string>{"a", "b c"}));
}

TEST(GetOptArgv, InPlaceSplitWritesIntoTheInput)
{
    // A writable array, as the call modifies it.
    char szCmdLine[] = "prog \"a b\" c";
    char **papszArgv;
    int cArgs;
    ASSERT_EQ(RTGetOptArgvFromCmdLine(&papszArgv, &cArgs, szCmdLine, RTOPTARGV_MODIFY_INPUT, nullptr), SUCCESS);
    ASSERT_EQ(cArgs, 3);
    EXPECT_EQ(papszArgv[0], &szCmdLine[0]);
    EXPECT_STREQ(papszArgv[1], "a b");
    // Offset 5 held the opening quote: the text is shifted left over it instead of starting at
    // offset 6.
    EXPECT_EQ(papszArgv[1], &szCmdLine[5]);
    EXPECT_STREQ(papszArgv[2], "c");
    // The strings live in szCmdLine, but the vector still has to be released.
    RTGetOptArgvFree(papszArgv);
}

TEST(GetOptArgv, FreeAfterReordering)
{
    char **papszArgv;
    int cArgs;
    ASSERT_EQ(RTGetOptArgvFromCmdLine(&papszArgv, &cArgs, "  first second third", RTOPTARGV_MS_STYLE, nullptr),
              SUCCESS);
    ASSERT_EQ(cArgs, 3);
    // Callers may permute the vector, so freeing must not rely on the first entry still pointing
    // at the first string.
    std::swap(papszArgv[0], papszArgv[2]);
    RTGetOptArgvFree(papszArgv);
    RTGetOptArgvFree(nullptr);
}
