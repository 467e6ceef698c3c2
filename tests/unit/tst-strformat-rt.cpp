// The extended %R types of the format engine.
#include "tst-strformat-util.h"

#include <gtest/gtest.h>
#include <pryx/err.h>
#include <pryx/errinfo.h>
#include <pryx/string.h>

#include "internal/strformat.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Checks the extended %R types, from integers, addresses and status codes to hex dumps, byte
// units, escaped strings and named types. Tests pass a format to fmt and compare the text, or call
// a type handler directly with a captured output and a va_list. A trailing %d often shows that a
// type took exactly its own arguments, since a miscount would shift the value that follows. Small
// pointers such as 0x10 check that an unusable address prints a marker or nothing instead of being
// read. This constant is the number of hex digits in a pointer, 16 on a 64-bit host.
constexpr size_t g_cchPtrHex = sizeof(void *) * 2;

// Returns text that is already long enough unchanged; without that check the subtraction would
// wrap to a huge count. With 16 digits, 1a4 gets 13 zeros.
std::string zeroPad(const std::string &str, size_t cch)
{
    return str.size() >= cch ? str : std::string(cch - str.size(), '0') + str;
}

// Only the low byte of the argument counts: 0x101 is 1 and prints true, while 0x1ff is 255 and
// prints as a bad value between exclamation marks. The # flag pads true to the length of false;
// width and precision have no effect.
TEST(StrFormatRt, Booleans)
{
    EXPECT_EQ(fmt("%RTbool", 1), "true");
    EXPECT_EQ(fmt("%RTbool", 0), "false");
    EXPECT_EQ(fmt("%RTbool", 2), "!2!");
    EXPECT_EQ(fmt("%RTbool", true), "true");
    EXPECT_EQ(fmt("[%#RTbool]", 1), "[true ]");
    EXPECT_EQ(fmt("[%#RTbool]", 0), "[false]");
    EXPECT_EQ(fmt("%RTbool", 0x101), "true");
    EXPECT_EQ(fmt("%RTbool", 0x1ff), "!255!");
    EXPECT_EQ(fmt("[%10.3RTbool]", 1), "[true]");
}

TEST(StrFormatRt, Integers)
{
    EXPECT_EQ(fmt("%'RU64", (uint64_t)1234567), "1 234 567");
    EXPECT_EQ(fmt("%'RU32", 1234567u), "1 234 567");
    EXPECT_EQ(fmt("%#RX64", UINT64_C(0x1122334455667788)), "0x1122334455667788");
    EXPECT_EQ(fmt("%RX32", 0xABCDu), "abcd");
    EXPECT_EQ(fmt("%08RX32", 0xABCDu), "0000abcd");
    EXPECT_EQ(fmt("%RI32", -5), "-5");
    // Narrow types cut the promoted int to their own size before the sign is applied: 0x1FF
    // becomes 0xFF, which is 255 unsigned and -1 signed. In the same way 0x12345 becomes 0x2345,
    // or 9029, as 16 bits.
    EXPECT_EQ(fmt("%RU8", 0x1FF), "255");
    EXPECT_EQ(fmt("%RI8", 0x1FF), "-1");
    EXPECT_EQ(fmt("%RI8", -128), "-128");
    EXPECT_EQ(fmt("%RU16", 0x12345), "9029");
    EXPECT_EQ(fmt("%RI16", 0x18000), "-32768");
    EXPECT_EQ(fmt("%RX8", 0x1AB), "ab");
    EXPECT_EQ(fmt("%RX16", 0xABCDE), "bcde");
    EXPECT_EQ(fmt("%RU64", UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(fmt("%RI64", INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(fmt("%RU32", UINT32_MAX), "4294967295");
    EXPECT_EQ(fmt("%RI32", INT32_MIN), "-2147483648");
    EXPECT_EQ(fmt("%RX64", UINT64_MAX), "ffffffffffffffff");
    // Sign flags work only with the signed types; hex stays lower case.
    EXPECT_EQ(fmt("%+RI32|% RI32|%+RU32", 5, 5, 5u), "+5| 5|5");
    EXPECT_EQ(fmt("[%-6RU32]", 42u), "[42    ]");
    // The width is compared with the 3 characters of -42 before the precision adds two zeros, so
    // three spaces come out and the field is 8 characters long, not 6.
    EXPECT_EQ(fmt("[%6.4RI32]", -42), "[   -0042]");
    EXPECT_EQ(fmt("%RU32%RU32", 1u, 2u), "12");
    // The type name ends after RU64, and the letters behind it are ordinary text.
    EXPECT_EQ(fmt("%RU64bit", (uint64_t)64), "64bit");
}

// One row for fmtTyped. The value is kept as a signed 64-bit number and narrowed there, so -1 can
// stand for all ones in either size. A cbArg of 0 selects the pointer size.
struct TypeCase
{
    const char *pszFormat;
    int64_t iValue;
    unsigned cbArg; // how the caller passes it: 4 or 8 bytes, or the pointer size
    const char *pszExpected;
};

// A variadic callee reads an argument by the size it expects, so the value must be cast to the
// type's real width before the call. With cbArg 4, -1 travels as 0xffffffff and %RCu prints
// 4294967295.
std::string fmtTyped(const TypeCase &Case)
{
    if (Case.cbArg == 8)
        return fmt(Case.pszFormat, (uint64_t)Case.iValue);
    if (Case.cbArg == 0)
        return fmt(Case.pszFormat, (uintptr_t)Case.iValue);
    return fmt(Case.pszFormat, (uint32_t)Case.iValue);
}

TEST(StrFormatRt, NumberTypesOfTheTable)
{
    const TypeCase aCases[] = {
        {"%RCi", -7, 4, "-7"},       {"%RHi", -7, 4, "-7"},      {"%RTint", -7, 4, "-7"},
        {"%RTgid", -7, 4, "-7"},     {"%RTuid", -7, 4, "-7"},    {"%RGi", INT64_MIN, 8, "-9223372036854775808"},
        {"%RTfoff", -1, 8, "-1"},    {"%RCu", -1, 4, "4294967295"}, {"%RHu", 7, 4, "7"},
        {"%RTuint", 7, 4, "7"},      {"%RGu", -1, 8, "18446744073709551615"},
        {"%RCx", 0xabc, 4, "abc"},   {"%RHx", 0xabc, 4, "abc"},  {"%RTxint", 0xabc, 4, "abc"},
        {"%RGx", INT64_C(0xabcdef012345), 8, "abcdef012345"},    {"%RTfile", 1234, 0, "1234"},
        {"%RTsock", 1234, 0, "1234"},
    };
    for (const TypeCase &Case : aCases)
        EXPECT_EQ(fmtTyped(Case), Case.pszExpected) << Case.pszFormat;
}

TEST(StrFormatRt, FixedWidthHexTypes)
{
    // Without a width, a native thread handle is filled with zeros to pointer size, and the #
    // prefix comes on top of those digits. A given width replaces that default and pads with
    // spaces, so width 12 puts 9 spaces before 1a4.
    std::string const strThrd = zeroPad("1a4", g_cchPtrHex);
    EXPECT_EQ(fmt("%RTnthrd", (uintptr_t)0x1A4), strThrd);
    EXPECT_EQ(fmt("%#RTnthrd", (uintptr_t)0x1A4), "0x" + strThrd);
    EXPECT_EQ(fmt("%12RTnthrd", (uintptr_t)0x1A4), "         1a4");
    EXPECT_EQ(fmt("%-6RTnthrd|", (uintptr_t)0x1A4), "1a4   |");

    // The zeros show the size of each type: 4 digits for 16 bits, 8 for 32 and 16 for 64. A value
    // too large for its type is cut, as %RTsel shows by printing 0x12345 as 2345.
    const TypeCase aCases[] = {
        {"%RCr", 0x1a4, 4, "000001a4"},   {"%RCv", 0x1a4, 4, "000001a4"},  {"%RTfmode", 0x81a4, 4, "000081a4"},
        {"%RTproc", 0x1a4, 4, "000001a4"}, {"%RTunicp", 0x20ac, 4, "000020ac"},
        {"%RCp", 0x1a4, 8, "00000000000001a4"}, {"%RGp", 0x1a4, 8, "00000000000001a4"},
        {"%RGr", 0x1a4, 8, "00000000000001a4"}, {"%RGv", 0x1a4, 8, "00000000000001a4"},
        {"%RHp", 0x1a4, 8, "00000000000001a4"}, {"%RTino", 0x1a4, 8, "00000000000001a4"},
        {"%RTptr", 0x1a4, 8, "00000000000001a4"}, {"%RTiop", 0x1f, 4, "001f"}, {"%RTsel", 0x12345, 4, "2345"},
        {"%RTutf16", 0xd83d, 4, "d83d"},   {"%#RTiop", 0x1f, 4, "0x001f"}, {"%#RGp", 1, 8, "0x0000000000000001"},
        // A width replaces the default; address types still pad with zeros.
        {"%6RGp", 0x1a4, 8, "0001a4"},    {"%6RTino", 0x1a4, 8, "   1a4"}, {"%2RTiop", 0x1f, 4, "1f"},
    };
    for (const TypeCase &Case : aCases)
        EXPECT_EQ(fmtTyped(Case), Case.pszExpected) << Case.pszFormat;

    // Handles and host addresses are pointer-sized.
    for (const char *pszFormat : {"%RHr", "%RHv", "%RRv", "%RTldrm", "%RTreg", "%RTsem", "%RTthrd"})
        EXPECT_EQ(fmt(pszFormat, (uintptr_t)0x1a4), zeroPad("1a4", g_cchPtrHex)) << pszFormat;
}

// The value never appears: eight X characters stand for it whatever it is, and the width is
// ignored. The argument is still consumed, or the %d in the last check would print 1 instead of 2.
TEST(StrFormatRt, HiddenValue)
{
    EXPECT_EQ(fmt("%RKv", 0x12345678u), "XXXXXXXX");
    EXPECT_EQ(fmt("%#RKv", 0u), "0xXXXXXXXX");
    EXPECT_EQ(fmt("[%20RKv]", 0x1u), "[XXXXXXXX]");
    EXPECT_EQ(fmt("%RKv%d", 1u, 2), "XXXXXXXX2");
}

TEST(StrFormatRt, FarPointers)
{
    // The high 16 bits are the selector and the low 16 bits the offset, both with leading zeros.
    EXPECT_EQ(fmt("%RTfp16", 0x12345678u), "1234:5678");
    EXPECT_EQ(fmt("%RTfp16", 0x00010002u), "0001:0002");
    // The structure is passed by value and initialised with the offset first, while the text shows
    // the selector first. The number after it proves that the whole structure was taken from the
    // arguments.
    RTFAR32 const Far32 = {0x89abcdef, 0x1b};
    EXPECT_EQ(fmt("%RTfp32|%d", Far32, 5), "001b:89abcdef|5");
    RTFAR64 const Far64 = {UINT64_C(0x123456789a), 0xffff};
    EXPECT_EQ(fmt("%RTfp64|%d", Far64, 6), "ffff:000000123456789a|6");
    EXPECT_EQ(fmt("[%20RTfp16]", 0x12345678u), "[1234:5678]");
}

// Puts the four bytes in memory in the order given, which is network order, so the value is right
// on little-endian and big-endian hosts alike.
uint32_t ipv4Value(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    uint8_t const ab[4] = {b0, b1, b2, b3};
    uint32_t u32;
    memcpy(&u32, ab, sizeof(u32));
    return u32;
}

TEST(StrFormatRt, Ipv4)
{
    EXPECT_EQ(fmt("%RTnaipv4", ipv4Value(0xc0, 0x00, 0x02, 0x01)), "192.0.2.1");
    EXPECT_EQ(fmt("%RTnaipv4", ipv4Value(255, 255, 255, 255)), "255.255.255.255");
    EXPECT_EQ(fmt("%RTnaipv4", 0u), "0.0.0.0");
}

struct Ipv6Case
{
    uint8_t ab[16];
    const char *pszExpected;
};

TEST(StrFormatRt, Ipv6)
{
    // The longest run of zero groups becomes a double colon. Of two equal runs the first wins, so
    // 1,0,0,4,0,0,7,8 gives 1::4:0:0:7:8, but a longer second run is preferred, and a single zero
    // group stays as 0. Under the prefixes ::, ::ffff: and ::ffff:0: the last four bytes are
    // printed in dotted form. The value 1 is an exception and stays ::1, while the value 2 already
    // gets dots.
    const Ipv6Case aCases[] = {
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
        {{0}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}, "::ffff:192.0.2.1"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 192, 0, 2, 1}, "::192.0.2.1"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 10, 1, 2, 3}, "::ffff:0:10.1.2.3"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8:0:1::1"},
        {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1::"},
        {{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}, "1:2:3:4:5:6:7:8"},
        {{0, 1, 0, 0, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}, "1:0:3:4:5:6:7:8"},
        {{0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 7, 0, 8}, "1::4:0:0:7:8"},
        {{0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 8}, "1:0:0:4::8"},
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1b, 0x21, 0xff, 0xfe, 0x3a, 0xbc, 0xde}, "fe80::21b:21ff:fe3a:bcde"},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "::0.0.0.2"},
    };
    for (const Ipv6Case &Case : aCases)
        EXPECT_EQ(fmt("%RTnaipv6", Case.ab), Case.pszExpected);
    EXPECT_EQ(fmt("%RTnaipv6", (const void *)nullptr), "<NULL>");
    EXPECT_EQ(fmt("%RTnaipv6", (const void *)0x10), "<00000010!BadIPv6>");
    // The width applies to the marker too: it has 18 characters, so two spaces fill up 20.
    EXPECT_EQ(fmt("%20RTnaipv6", (const void *)0x10), "  <00000010!BadIPv6>");
    EXPECT_EQ(fmt("%-20RTnaipv6|", (const void *)0x10), "<00000010!BadIPv6>  |");
}

TEST(StrFormatRt, Ipv6GroupWriter)
{
    char szBuf[8];
    const struct
    {
        uint16_t u;
        const char *psz;
    } aCases[] = {{0, "0"}, {0xf, "f"}, {0x10, "10"}, {0x1ab, "1ab"}, {0xffff, "ffff"}, {0x1000, "1000"}};
    for (auto &Case : aCases)
    {
        // The text is taken by the returned length, so this test does not rely on a terminator.
        // Leading zeros are dropped, but a zero value still gives one digit.
        size_t const cch = rtStrFormatIPv6Group(szBuf, Case.u);
        EXPECT_EQ(std::string(szBuf, cch), Case.psz);
    }
}

TEST(StrFormatRt, MacAndNetworkAddresses)
{
    uint8_t const abMac[6] = {0x00, 0x1b, 0x21, 0xAB, 0xcd, 0xef};
    EXPECT_EQ(fmt("%RTmac", abMac), "00:1b:21:ab:cd:ef");
    EXPECT_EQ(fmt("%RTmac", (const void *)0x20), "<00000020!BadMac>");

    RTNETADDR Addr = {};
    Addr.enmType = RTNETADDRTYPE_IPV4;
    Addr.abAddr[0] = 10;
    Addr.abAddr[3] = 7;
    Addr.uPort = 8080;
    EXPECT_EQ(fmt("%RTnaddr", &Addr), "10.0.0.7:8080");
    // This special port value means that no port is set, so the colon and number disappear.
    Addr.uPort = RTNETADDR_PORT_NA;
    EXPECT_EQ(fmt("%RTnaddr", &Addr), "10.0.0.7");

    RTNETADDR Addr6 = {};
    Addr6.enmType = RTNETADDRTYPE_IPV6;
    Addr6.abAddr[15] = 1;
    Addr6.uPort = 443;
    // With a port, the IPv6 text needs brackets, because its own colons would run into the port
    // separator; without one they are left out.
    EXPECT_EQ(fmt("%RTnaddr", &Addr6), "[::1]:443");
    Addr6.uPort = RTNETADDR_PORT_NA;
    EXPECT_EQ(fmt("%RTnaddr", &Addr6), "::1");

    RTNETADDR AddrMac = {};
    AddrMac.enmType = RTNETADDRTYPE_MAC;
    memcpy(AddrMac.abAddr, abMac, sizeof(abMac));
    EXPECT_EQ(fmt("%RTnaddr", &AddrMac), "00:1b:21:ab:cd:ef");

    RTNETADDR AddrOther = {};
    // A type that is not handled prints its number instead of reading the address bytes.
    AddrOther.enmType = 3;
    EXPECT_EQ(fmt("%RTnaddr", &AddrOther), "unsupported-netaddr-type=3");
    EXPECT_EQ(fmt("%RTnaddr", (const void *)nullptr), "<NULL>");
    EXPECT_EQ(fmt("%RTnaddr", (const void *)0x30), "<00000030!BadNetAddr>");
}

TEST(StrFormatRt, Uuid)
{
    // The first three fields are stored little-endian, so 78 56 34 12 prints as 12345678, while
    // the last eight bytes print in memory order.
    uint8_t const ab[16] = {0x78, 0x56, 0x34, 0x12, 0xbc, 0x9a, 0xf0, 0xde,
                            0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    EXPECT_EQ(fmt("%RTuuid", ab), "12345678-9abc-def0-0123-456789abcdef");
    EXPECT_EQ(fmt("%RTuuid", (const void *)0x40), "<00000040!BadUuid>");
}

// Gets the expected message from the library's own lookup, so the tests do not have to repeat the
// wording of the status table.
std::string statusMessage(int rc)
{
    FmtCapture Capture;
    RTErrFormatMessage(RTErrLookupStatus(rc), fmtCaptureOutput, &Capture);
    return Capture.strText;
}

TEST(StrFormatRt, StatusCodes)
{
    EXPECT_EQ(fmt("%Rrc", ERR_FILE_NOT_FOUND), "ERR_FILE_NOT_FOUND");
    EXPECT_EQ(fmt("%Rrc", SUCCESS), "SUCCESS");
    std::string const strMsg = statusMessage(ERR_FILE_NOT_FOUND);
    // An empty message would make the comparisons below pass for a type that prints nothing.
    ASSERT_FALSE(strMsg.empty());
    EXPECT_EQ(fmt("%Rrs", ERR_FILE_NOT_FOUND), strMsg);
    EXPECT_EQ(fmt("%Rrf", ERR_FILE_NOT_FOUND), strMsg);
    EXPECT_EQ(fmt("%Rra", ERR_FILE_NOT_FOUND), "ERR_FILE_NOT_FOUND (-102) - " + strMsg);

    EXPECT_EQ(fmt("%Rrc", 99999), "99999");
    EXPECT_EQ(fmt("%Rrc", -99999), "-99999");
    EXPECT_EQ(fmt("%Rrs", 99999), "Unknown Status 99999 (0x1869f)");
    // The hex form is the 32-bit two's complement of the status: 0x100000000 minus 99999 is
    // 0xfffe7961.
    EXPECT_EQ(fmt("%Rrs", -99999), "Unknown Status -99999 (0xfffe7961)");
    EXPECT_EQ(fmt("%Rra", -99999), "Unknown Status -99999 (0xfffe7961)");
    EXPECT_EQ(fmt("%Rrf", -99999), "Unknown Status -99999 (0xfffe7961)");
    // Width, precision and flags are not used.
    EXPECT_EQ(fmt("[%-30.2Rrc]", ERR_FILE_NOT_FOUND), "[ERR_FILE_NOT_FOUND]");

    // The installer's own message shape.
    EXPECT_EQ(fmt("#%u: RTFileWrite('%s',, %#x,) failed: %Rrc", 2u, "C:\\t\\a.msi", 0x1000u, ERR_DISK_FULL),
              "#2: RTFileWrite('C:\\t\\a.msi',, 0x1000,) failed: ERR_DISK_FULL");
}

TEST(StrFormatRt, WindowsErrorCodes)
{
    EXPECT_EQ(fmt("%Rwc", 0u), "ERROR_SUCCESS");
    EXPECT_EQ(fmt("%Rwf", 0u), "ERROR_SUCCESS");
    EXPECT_EQ(fmt("%Rwc", 5u), "0x5");
    EXPECT_EQ(fmt("%Rwa", 0u), "ERROR_SUCCESS (0x0)");
    EXPECT_EQ(fmt("%Rwa", 5u), "Unknown Status 0x5");
    // An HRESULT of the Win32 facility is looked up by its low 16 bits: 0x80070000 holds code 0,
    // so the name is found and the full value is added. The same code under another facility,
    // 0x80080000, is printed as plain hex.
    EXPECT_EQ(fmt("%Rwc", 0x80070000u), "ERROR_SUCCESS/0x80070000");
    EXPECT_EQ(fmt("%Rwa", 0x80070000u), "ERROR_SUCCESS (0x80070000)");
    EXPECT_EQ(fmt("%Rwc", 0x80070005u), "0x80070005");
    EXPECT_EQ(fmt("%Rwc", 0x80080000u), "0x80080000");
    // The %Rhr types give the same texts as the %Rw types for these values.
    EXPECT_EQ(fmt("%Rhrc|%Rhrf|%Rhra", 0u, 5u, 0x80070000u), "ERROR_SUCCESS|0x5|ERROR_SUCCESS (0x80070000)");
}

// Fills the structure by hand so that a test can choose flags that do not mark it as valid. Only
// the pointer to the message is stored, so the caller's buffer must outlive the result.
RTERRINFO makeErrInfo(int rc, char *pszMsg, size_t cbMsg, uint32_t fFlags = UINT32_C(0xbabe0004))
{
    RTERRINFO ErrInfo = {};
    ErrInfo.fFlags = fFlags;
    ErrInfo.rc = rc;
    ErrInfo.pszMsg = pszMsg;
    ErrInfo.cbMsg = cbMsg;
    return ErrInfo;
}

TEST(StrFormatRt, ErrorInformation)
{
    char szMsg[32] = "could not bind";
    std::string const strStatus = statusMessage(ERR_SYMBOL_NOT_FOUND);
    RTERRINFO ErrInfo = makeErrInfo(ERR_SYMBOL_NOT_FOUND, szMsg, sizeof(szMsg));
    EXPECT_EQ(fmt("%RTeic", &ErrInfo), strStatus + ": could not bind");
    // The # flag changes only the separator, from a colon to a dash. %RTeic puts the status
    // message in front, and %RTeim starts with the separator.
    EXPECT_EQ(fmt("%#RTeic", &ErrInfo), strStatus + " - could not bind");
    EXPECT_EQ(fmt("%RTeim", &ErrInfo), ": could not bind");
    EXPECT_EQ(fmt("%#RTeim", &ErrInfo), " - could not bind");

    // The message ends at the buffer size even without a terminator.
    char achNoTerm[4] = {'a', 'b', 'c', 'd'};
    // The size of 3 is one less than the array, so the d must not appear in the text.
    RTERRINFO Cut = makeErrInfo(-99999, achNoTerm, 3);
    EXPECT_EQ(fmt("%RTeic", &Cut), "Unknown Status -99999 (0xfffe7961): abc");

    RTERRINFO NoMsg = makeErrInfo(ERR_SYMBOL_NOT_FOUND, nullptr, 0);
    // Without a message the separator goes as well, which leaves the bare status message, or
    // nothing for %RTeim.
    EXPECT_EQ(fmt("%RTeic", &NoMsg), strStatus);
    EXPECT_EQ(fmt("[%RTeim]", &NoMsg), "[]");

    // The upper half and bit 2 must both match: each value here fails at least one of the two, and
    // the types then print nothing. The value 0xbabe0007 further down shows that extra low bits do
    // no harm.
    for (uint32_t fFlags : {UINT32_C(0), UINT32_C(0x4), UINT32_C(0xbabe0000), UINT32_C(0xbabf0004)})
    {
        RTERRINFO Invalid = makeErrInfo(ERR_SYMBOL_NOT_FOUND, szMsg, sizeof(szMsg), fFlags);
        EXPECT_EQ(fmt("[%RTeic|%RTeim]", &Invalid, &Invalid), "[|]") << fFlags;
    }
    RTERRINFO Extra = makeErrInfo(ERR_SYMBOL_NOT_FOUND, szMsg, sizeof(szMsg), UINT32_C(0xbabe0007));
    EXPECT_EQ(fmt("%RTeim", &Extra), ": could not bind");
    EXPECT_EQ(fmt("[%RTeic|%RTeim]", (const void *)nullptr, (const void *)0x10), "[|]");
}

// The bytes count up from 0x41, so the text column of a dump reads ABC and so on. The cast wraps
// after 0xff.
std::vector<uint8_t> bytesUpTo(size_t cb)
{
    std::vector<uint8_t> ab(cb);
    for (size_t i = 0; i < cb; i++)
        ab[i] = (uint8_t)(0x41 + i);
    return ab;
}

TEST(StrFormatRt, HexDumpOneLine)
{
    uint8_t const ab[3] = {0x01, 0x02, 0x03};
    // The precision is the number of bytes to dump and comes before the pointer when given as a
    // star. A space separates the bytes by default, a colon with the quote flag, and nothing with
    // #, which wins when both are set.
    EXPECT_EQ(fmt("%.*Rhxs", 3, ab), "01 02 03");
    EXPECT_EQ(fmt("%#.*Rhxs", 3, ab), "010203");
    EXPECT_EQ(fmt("%'.*Rhxs", 3, ab), "01:02:03");
    EXPECT_EQ(fmt("%#'.*Rhxs", 3, ab), "010203");
    EXPECT_EQ(fmt("[%.*Rhxs]", 0, ab), "[]");
    // The upper-case X variant takes one more 64-bit argument, the address to show in front. It
    // gets 8 digits, or 16 once it needs more than 32 bits.
    EXPECT_EQ(fmt("%.*RhXs", 3, ab, UINT64_C(0x1000)), "00001000: 01 02 03");
    EXPECT_EQ(fmt("%.*RhXs", 1, ab, UINT64_C(0x123456789)), "0000000123456789: 01");
    EXPECT_EQ(fmt("[%.*RhXs]", 0, ab, UINT64_C(0x1000)), "[]");
    std::vector<uint8_t> const ab16 = bytesUpTo(16);
    // Without a precision, 16 bytes are dumped.
    EXPECT_EQ(fmt("%Rhxs", ab16.data()), "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50");
}

TEST(StrFormatRt, HexDumpLines)
{
    std::vector<uint8_t> ab = bytesUpTo(20);
    // These four bytes test the limits of the text column: 0x00 and 0x7f lie outside the printable
    // range and become dots, while 0x20 and 0x7e are its first and last characters and are shown.
    ab[1] = 0x00;
    ab[2] = 0x7f;
    ab[3] = 0x20;
    ab[4] = 0x7e;
    // A line holds the address, the offset from the start, 16 bytes with a dash after the eighth,
    // and the text. The second line has only 4 bytes, so 12 missing ones at 3 characters each
    // leave 36 spaces, which keeps the text column aligned.
    std::string const strExpected =
        "00001000/0000: 41 00 7f 20 7e 46 47 48-49 4a 4b 4c 4d 4e 4f 50 A.. ~FGHIJKLMNOP\n"
        "00001010/0010: 51 52 53 54" + std::string(36, ' ') + " QRST";
    EXPECT_EQ(fmt("%.*RhXd", 20, ab.data(), UINT64_C(0x1000)), strExpected);

    // Width gives the bytes per line.
    EXPECT_EQ(fmt("%4.*RhXd", 6, ab.data(), UINT64_C(0)),
              "00000000/0000: 41 00 7f 20 A.. \n00000004/0004: 7e 46       ~F");
    EXPECT_EQ(fmt("%10.*RhXd", 10, ab.data(), UINT64_C(0)),
              "00000000/0000: 41 00 7f 20 7e 46 47 48-49 4a A.. ~FGHIJ");
    // A range that needs more than 32 bits shows 16 digits on every line.
    EXPECT_EQ(fmt("%2.*RhXd", 4, ab.data(), UINT64_C(0xfffffffe)),
              "00000000fffffffe/0000: 41 00 A.\n0000000100000000/0002: 7f 20 . ");
    EXPECT_EQ(fmt("[%.*RhXd]", 0, ab.data(), UINT64_C(0)), "[]");

    // %Rhxd shows the pointer itself.
    uintptr_t const uAddr = (uintptr_t)ab.data();
    // The address differs from run to run, so the part before the slash is parsed back and
    // compared as a number.
    std::string const strLine = fmt("%.*Rhxd", 2, ab.data());
    std::string const strAddr = strLine.substr(0, strLine.find('/'));
    EXPECT_EQ(strtoull(strAddr.c_str(), nullptr, 16), (unsigned long long)uAddr);
    EXPECT_GE(strAddr.size(), 8u);
}

TEST(StrFormatRt, HexDumpFoldsRepeatedLines)
{
    std::vector<uint8_t> const abZero(64, 0);
    std::string const strZeroLine = " 00 00 00 00 00 00 00 00-00 00 00 00 00 00 00 00 ................";
    // The 64 bytes make four equal lines. The first and the last are printed in full, and the two
    // between them become one ditto line.
    EXPECT_EQ(fmt("%.*RhXD", 64, abZero.data(), UINT64_C(0)),
              "00000000/0000:" + strZeroLine + "\n******** ****  <ditto x 2>\n00000030/0030:" + strZeroLine);

    // Three equal lines: the middle one is followed by the last, so nothing folds.
    EXPECT_EQ(fmt("%.*RhXD", 48, abZero.data(), UINT64_C(0)),
              "00000000/0000:" + strZeroLine + "\n00000010/0010:" + strZeroLine + "\n00000020/0020:" + strZeroLine);

    // Folded lines, then a different one, then the last.
    std::vector<uint8_t> abMixed(8 * 16, 0);
    abMixed[5 * 16] = 1;
    std::string const strDump = fmt("%.*RhXD", (int)abMixed.size(), abMixed.data(), UINT64_C(0x100));
    std::string const strOne = " 01 00 00 00 00 00 00 00-00 00 00 00 00 00 00 00 ................";
    EXPECT_EQ(strDump, "00000100/0000:" + strZeroLine + "\n******** ****  <ditto x 4>"
                       "\n00000150/0050:" + strOne
                       + "\n00000160/0060:" + strZeroLine + "\n00000170/0070:" + strZeroLine);

    // The plain dump never folds.
    std::string const strPlain = fmt("%.*RhXd", 64, abZero.data(), UINT64_C(0));
    EXPECT_EQ(strPlain.find("ditto"), std::string::npos);
}

TEST(StrFormatRt, HexDumpNullPointer)
{
    EXPECT_EQ(fmt("%.*Rhxd|%d", 20, (const void *)nullptr, 5), "<null>|5");
    // The address argument is consumed even though nothing is dumped, so the 6 still reaches %d.
    EXPECT_EQ(fmt("%.*RhXD|%d", 20, (const void *)nullptr, UINT64_C(0x1000), 6), "<null>|6");
    EXPECT_EQ(fmt("%Rhxs|", (const void *)nullptr), "<null>|");
}

TEST(StrFormatRt, ByteUnits)
{
    // In the type name, c adds the B for bytes and u leaves it out; the last letter selects powers
    // of 1024 with Ki, powers of 1024 with K, or powers of 1000. Binary units cut the fraction, so
    // 2047 is 1.9KiB, while decimal ones round, so 1050 is 1.1kB. Rounding does not move to the
    // next unit: 999999 gives 1000.0kB. At most three decimals are printed. With none, 1536 stays
    // in bytes and 2048 becomes 2KiB.
    const struct
    {
        const char *pszFormat;
        uint64_t cb;
        const char *pszExpected;
    } aCases[] = {
        {"%Rhcb", 1536, "1.5KiB"},
        {"%RhcB", 1536, "1.5KB"},
        {"%Rhub", 1536, "1.5Ki"},
        {"%RhuB", 1536, "1.5K"},
        {"% Rhcb", 1536, "1.5 KiB"},
        {"%Rhci", 1500, "1.5kB"},
        {"%Rhui", 1500, "1.5k"},
        {"%Rhcb", 512, "512B"},
        {"% Rhcb", 512, "512 B"},
        {"%Rhub", 512, "512"},
        {"%Rhci", 1999, "2.0kB"},
        {"%Rhci", 999, "999B"},
        {"%Rhci", 1000, "1.0kB"},
        {"%Rhci", 1049, "1.0kB"},
        {"%Rhci", 1050, "1.1kB"},
        {"%Rhci", 999999, "1000.0kB"},
        {"%Rhci", 1000000, "1.0MB"},
        {"%Rhcb", 1023, "1023B"},
        {"%Rhcb", 1024, "1.0KiB"},
        {"%Rhcb", 2047, "1.9KiB"},
        {"%Rhcb", UINT64_C(0x180000), "1.5MiB"},
        {"%Rhcb", UINT64_C(0x40000000), "1.0GiB"},
        {"%Rhcb", UINT64_C(0x10000000000), "1.0TiB"},
        {"%Rhcb", UINT64_C(0x4000000000000), "1.0PiB"},
        {"%Rhcb", UINT64_MAX, "15.9EiB"},
        {"%Rhci", UINT64_MAX, "18.4EB"},
        {"%.3Rhcb", 1536, "1.500KiB"},
        {"%.3Rhcb", 1537, "1.500KiB"},
        {"%.3Rhci", 1537, "1.537kB"},
        {"%.2Rhci", 1995, "2.00kB"},
        {"%.9Rhcb", 1536, "1.500KiB"},
        {"%.0Rhcb", 1536, "1536B"},
        {"%.0Rhcb", 2048, "2KiB"},
        {"%.0Rhcb", 3071, "2KiB"},
        {"%.0Rhci", 1009, "1009B"},
        {"%.0Rhci", 1010, "1kB"},
        {"%.0Rhci", 1500, "2kB"},
        {"%10Rhcb", 1536, "    1.5KiB"},
        {"%010Rhcb", 1536, "00001.5KiB"},
        {"%-10Rhcb|", 1536, "1.5KiB|"},
        {"%3Rhcb", 1536, "1.5KiB"},
    };
    for (auto &Case : aCases)
        EXPECT_EQ(fmt(Case.pszFormat, Case.cb), Case.pszExpected) << Case.pszFormat << " of " << Case.cb;
    // A very large width does not grow the text beyond 79 characters.
    EXPECT_EQ(fmt("%200Rhcb", (uint64_t)1536).size(), 79u);
}

TEST(StrFormatRt, EscapedStrings)
{
    // Width and precision count source characters, not the escaped output: precision 2 keeps two
    // of the < signs and prints 8 characters for them, and width 4 adds two spaces to a pair.
    // Padding is part of the value, so it goes inside the quotes and is itself escaped as %20 in
    // %RMpa. The URL types differ in the space, slash and plus: %RMpf turns a space into a plus,
    // %RMpp keeps the slash and %RMpq keeps the plus.
    const struct
    {
        const char *pszFormat;
        const char *pszArg;
        const char *pszExpected;
    } aCases[] = {
        {"%RMes", "<a&b>", "&lt;a&amp;b&gt;"},
        {"%RMes", "\"it's\"\n", "&quot;it&apos;s&quot;\n"},
        {"%RMas", "<a&b>", "\"&lt;a&amp;b&gt;\""},
        {"%RMas", "'\"\n\r\t", "\"'&quot;&#xA;&#xD;\t\""},
        {"%RMjs", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"%RMjs", "\b\t\n\f\r\x01\x1f", "\"\\b\\t\\n\\f\\u000d\\u0001\\u001f\""},
        {"%RMjs", "\x7f\xc3\xa9", "\"\x7f\xc3\xa9\""},
        {"%RMpf", "a b/c", "a+b%2Fc"},
        {"%RMpp", "a b/c", "a%20b/c"},
        {"%RMpa", "a b/c+d", "a%20b%2Fc%2Bd"},
        {"%RMpq", "a b/c+d", "a%20b%2Fc+d"},
        {"%RMpf", "a+b", "a%2Bb"},
        {"%RMpa", "AZaz09-._~", "AZaz09-._~"},
        {"%RMpa", "\xc3\xa9%", "%C3%A9%25"},
        {"%RMes", "", ""},
        {"%RMjs", "", "\"\""},
        {"%.2RMes", "<<<<", "&lt;&lt;"},
        {"%.3RMjs", "abcdef", "\"abc\""},
        {"%6RMes", "ab", "    ab"},
        {"%-6RMes|", "ab", "ab    |"},
        {"%6RMas", "ab", "\"    ab\""},
        {"%-6RMjs", "ab", "\"ab    \""},
        {"%4RMpa", "a", "%20%20%20a"},
        {"%-4RMpa|", "a", "a%20%20%20|"},
        {"%4RMes", "<<", "  &lt;&lt;"},
    };
    for (auto &Case : aCases)
        EXPECT_EQ(fmt(Case.pszFormat, Case.pszArg), Case.pszExpected) << Case.pszFormat << " of " << Case.pszArg;

    // The replacement for a null pointer is escaped like any other text, which keeps the output
    // valid in its surroundings. The low address 0x10 is treated the same way.
    EXPECT_EQ(fmt("%RMes", (const char *)nullptr), "&lt;NULL&gt;");
    EXPECT_EQ(fmt("%RMas", (const char *)0x10), "\"&lt;NULL&gt;\"");
    EXPECT_EQ(fmt("%RMjs", (const char *)nullptr), "\"<NULL>\"");
    EXPECT_EQ(fmt("%RMpa", (const char *)nullptr), "%3CNULL%3E");
}

TEST(StrFormatRt, EscapedStringsPassUnchangedRunsWhole)
{
    FmtCapture Capture;
    fmtCapture(Capture, "%RMes", "abc<def&&g");
    std::string strJoined;
    // Brackets around each captured output call show how the text was split: a run without special
    // characters goes out in one call, and the two ampersands in a row share another.
    for (const std::string &str : Capture.aCalls)
        strJoined += "[" + str + "]";
    EXPECT_EQ(strJoined, "[abc][&lt;][def][&amp;&amp;][g]");
}

TEST(StrFormatRt, BaseNames)
{
    const struct
    {
        const char *pszPath;
        const char *pszExpected;
    } aCases[] = {
        {"C:\\dir\\file.txt", "file.txt"}, {"/usr/lib/libx.so", "libx.so"}, {"file", "file"},
        {"C:file", "file"},                 {"dir\\sub\\", "sub\\"},         {"a//b//", "b//"},
        {"\\\\", "\\\\"},                   {"", ""},                        {"x:/y\\z", "z"},
    };
    for (auto &Case : aCases)
        EXPECT_EQ(fmt("%Rbn", Case.pszPath), Case.pszExpected) << Case.pszPath;
    EXPECT_EQ(fmt("[%20.2Rbn]", "C:\\dir\\file.txt"), "[file.txt]");
    EXPECT_EQ(fmt("%Rbn", (const char *)nullptr), "<NULL>");
    EXPECT_EQ(fmt("%Rbn", (const char *)0x10), "<00000010!BadBaseName>");
}

TEST(StrFormatRt, FunctionNames)
{
    // The name is the last word before the parameter list, or the whole text when there is none.
    // The template row shows that a comma and space inside angle brackets do not end the search
    // early.
    const struct
    {
        const char *pszSig;
        const char *pszExpected;
    } aCases[] = {
        {"void __cdecl rtThreadLockRW(void)", "rtThreadLockRW"},
        {"int main(int, char **)", "main"},
        {"rtFoo", "rtFoo"},
        {"static void  rtBar (int)", "rtBar"},
        {"std::map<int, int> __cdecl ns::rtMake(void)", "ns::rtMake"},
        {"int\trtTab(void)", "rtTab"},
    };
    for (auto &Case : aCases)
        EXPECT_EQ(fmt("%Rfn", Case.pszSig), Case.pszExpected) << Case.pszSig;
    EXPECT_EQ(fmt("%Rfn", (const char *)0x10), "<00000010!BadFnNm>");
}

// Writes the high byte first and copies both bytes into the unit, so memory is big-endian on any
// host. No terminator is added; callers that need one list a 0 at the end.
std::vector<RTUTF16> bigEndianUnits(std::initializer_list<uint16_t> aUnits)
{
    std::vector<RTUTF16> awc;
    for (uint16_t u : aUnits)
    {
        uint8_t const ab[2] = {(uint8_t)(u >> 8), (uint8_t)u};
        RTUTF16 wc;
        memcpy(&wc, ab, sizeof(wc));
        awc.push_back(wc);
    }
    return awc;
}

TEST(StrFormatRt, BigEndianUtf16)
{
    std::vector<RTUTF16> const awc = bigEndianUnits({'H', 0xe9, 0xd83d, 0xde00, 'x', 0});
    // The precision counts 16-bit units, and the surrogate pair uses two of them. So 5 units give
    // four characters, and the pair becomes one 4-byte UTF-8 sequence.
    EXPECT_EQ(fmt("%.*lRbs", 5, awc.data()), "H\xc3\xa9\xf0\x9f\x98\x80x");
    // A precision beyond the text stops at the terminator.
    EXPECT_EQ(fmt("%.*lRbs", 99, awc.data()), "H\xc3\xa9\xf0\x9f\x98\x80x");
    EXPECT_EQ(fmt("%.*lRbs", 2, awc.data()), "H\xc3\xa9");
    // A pair cut by the precision is not read beyond it.
    EXPECT_EQ(fmt("%.*lRbs", 3, awc.data()), "H\xc3\xa9");
    // Without a precision nothing is printed, even though the text is terminated.
    EXPECT_EQ(fmt("[%lRbs]", awc.data()), "[]");
    // The padding is counted in characters, not UTF-8 bytes: two characters, 3 bytes long, get
    // four spaces.
    EXPECT_EQ(fmt("[%6.*lRbs]", 2, awc.data()), "[    H\xc3\xa9]");
    EXPECT_EQ(fmt("[%-6.*lRbs]", 2, awc.data()), "[H\xc3\xa9    ]");
    // The marker for a null pointer is not cut to the precision of 2, but the width still pads it
    // to 8.
    EXPECT_EQ(fmt("[%8.*lRbs]", 2, (PCRTUTF16)nullptr), "[  <NULL>]");
    // A low surrogate without its high half ends the output, so the b after it is lost.
    std::vector<RTUTF16> const awcBad = bigEndianUnits({'a', 0xdc00, 'b', 0});
    EXPECT_EQ(fmt("%.*lRbs", 3, awcBad.data()), "a");
    // Without the l prefix the type is unknown and takes no argument.
    EXPECT_EQ(fmt("[%Rbs%d]", 7), "[7]");
}

TEST(StrFormatRt, TimeSpec)
{
    int64_t const i64Ns = 1234567;
    // The type takes a pointer to a 64-bit count of nanoseconds and prints it grouped and signed.
    EXPECT_EQ(fmt("%RDtimespec", &i64Ns), "1 234 567 ns");
    int64_t const i64Neg = -1000;
    EXPECT_EQ(fmt("%RDtimespec", &i64Neg), "-1 000 ns");
    EXPECT_EQ(fmt("%RDtimespec", (const int64_t *)0x10), "<00000010!BadRD>");
}

TEST(StrFormatRt, ControlRegisters)
{
    // The value is followed by the names of its set bits, lowest first: 0x80000011 has bits 0, 4
    // and 31, which are PE, ET and PG. Set bits without a name are collected in one unkn value at
    // the end, and a zero value gets no braces.
    EXPECT_EQ(fmt("%RAx86[cr0]", UINT64_C(0x80000011)), "80000011{PE,ET,PG}");
    EXPECT_EQ(fmt("%RAx86[cr0]", UINT64_C(0)), "00000000");
    EXPECT_EQ(fmt("%RAx86[cr0]", UINT64_C(0x80000100)), "80000100{PG,unkn=0x100}");
    EXPECT_EQ(fmt("%RAx86[cr0]", UINT64_C(0x100000001)), "100000001{PE,unkn=0x100000000}");
    EXPECT_EQ(fmt("%RAx86[cr0]", UINT64_C(0x1000)), "00001000{unkn=0x1000}");
    EXPECT_EQ(fmt("%RAx86[cr4]", UINT64_C(0x362020)), "00362020{PAE,VMXE,PCIDE,OSXSAVE,SMEP,SMAP}");
    EXPECT_EQ(fmt("%RAx86[cr4]|", UINT64_C(0x600)), "00000600{OSFXSR,OSXMMEEXCPT}|");
    // Only cr0 and cr4 have names in these checks; for cr3 the text after %RA comes out as
    // ordinary characters.
    EXPECT_EQ(fmt("%RAx86[cr3]|", UINT64_C(1)), "x86[cr3]|");
}

TEST(StrFormatRt, NamedTypeRegistryIsEmpty)
{
    // With no types registered, a well-formed name prints a marker and still takes its argument,
    // so the format after it stays in step.
    EXPECT_EQ(fmt("%R[foo]", (const void *)nullptr), "<missing:%R[foo]>");
    EXPECT_EQ(fmt("%R[foo]%d", (const void *)nullptr, 3), "<missing:%R[foo]>3");
    EXPECT_EQ(fmt("[%R[]]", (const void *)nullptr), "[<missing:%R[]>]");
    // No closing bracket: the name stays ordinary text, the argument is taken.
    EXPECT_EQ(fmt("%R[foo", (const void *)nullptr), "foo");
    // A percent sign or a second opening bracket inside the name makes it invalid. The rest is
    // then read as normal format text, with the argument already gone.
    EXPECT_EQ(fmt("%R[a%d]", (const void *)nullptr, 4), "a4]");
    EXPECT_EQ(fmt("%R[a[b]", (const void *)nullptr), "a[b]");
}

// Echoes what the lookup passed in: type name, user pointer, value, width, flags in hex and
// precision, in that order. It prints through the same output function and returns the count,
// which fmtWithRegistry checks against the captured text.
size_t namedTypeHandler(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *pszType, const void *pvValue,
                        int cchWidth, int cchPrecision, uint32_t fFlags, void *pvUser)
{
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "{%s:%s:%d:%d:%x:%d}", pszType, (const char *)pvUser,
                    *(const int *)pvValue, cchWidth, fFlags, cchPrecision);
}

// Runs the type lookup on a registry given by the test. The result is the printed text, a bar, and
// the part of the format that was not consumed.
std::string fmtWithRegistry(const RTSTRFMTNAMEDTYPE *paEntries, size_t cEntries, const char *pszType, const void *pv,
                            int cchWidth = -1, int cchPrecision = -1, uint32_t fFlags = 0)
{
    // A va_list can only be started inside a variadic function, so this helper exists to pass pv
    // as the one variable argument. fFlags has to stay the last named parameter because va_start
    // refers to it.
    struct Helper
    {
        static size_t call(const RTSTRFMTNAMEDTYPE *paEntries, size_t cEntries, FmtCapture &Capture,
                           const char **ppsz, int cchWidth, int cchPrecision, uint32_t fFlags, ...)
        {
            va_list va;
            va_start(va, fFlags);
            size_t const cch = rtStrFormatTypeWith(paEntries, cEntries, fmtCaptureOutput, &Capture, ppsz, &va,
                                                   cchWidth, cchPrecision, fFlags);
            va_end(va);
            return cch;
        }
    };
    FmtCapture Capture;
    const char *psz = pszType;
    size_t const cch = Helper::call(paEntries, cEntries, Capture, &psz, cchWidth, cchPrecision, fFlags, pv);
    EXPECT_EQ(cch, Capture.strText.size());
    return Capture.strText + "|" + psz;
}

TEST(StrFormatRt, NamedTypeLookup)
{
    static char s_szUserA[] = "ua";
    static char s_szUserB[] = "ub";
    static char s_szUserC[] = "uc";
    static char s_szUserD[] = "ud";
    // The entries are sorted by name and chosen so that a prefix is not taken for a match: abc is
    // the start of abcd, and ab, abcde and c must be reported as missing.
    const RTSTRFMTNAMEDTYPE aEntries[] = {
        {"abc", namedTypeHandler, s_szUserA},
        {"abcd", namedTypeHandler, s_szUserB},
        {"b", namedTypeHandler, s_szUserC},
        {"zz", namedTypeHandler, s_szUserD},
    };
    int const iValue = 42;
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[abc]tail", &iValue), "{abc:ua:42:-1:0:-1}|tail");
    // In the expected text the first 2 is RTFMT_LEFT in hex and the last 2 is the precision.
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[abcd]", &iValue, 5, 2, RTFMT_LEFT), "{abcd:ub:42:5:2:2}|");
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[b]", &iValue), "{b:uc:42:-1:0:-1}|");
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[zz]", &iValue), "{zz:ud:42:-1:0:-1}|");
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[ab]", &iValue), "<missing:%R[ab]>|");
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[abcde]", &iValue), "<missing:%R[abcde]>|");
    EXPECT_EQ(fmtWithRegistry(aEntries, 4, "R[c]", &iValue), "<missing:%R[c]>|");
    for (size_t i = 0; i < RT_ELEMENTS(aEntries); i++)
        EXPECT_EQ(rtStrFormatTypeLookup(aEntries, RT_ELEMENTS(aEntries), aEntries[i].pszName,
                                        strlen(aEntries[i].pszName)),
                  &aEntries[i]);
    EXPECT_EQ(rtStrFormatTypeLookup(aEntries, 0, "abc", 3), nullptr);
}

TEST(StrFormatRt, UnknownTypeNames)
{
    // Table types consume their first letter, the rest is ordinary text.
    EXPECT_EQ(fmt("%RU99"), "99");
    // Like the U above, the T is consumed and the letters after it are printed, with no argument
    // taken.
    EXPECT_EQ(fmt("[%RTnope]"), "[nope]");
    // Types that take the argument before their last letter.
    EXPECT_EQ(fmt("%Rrx%d", 1, 2), "2");
    EXPECT_EQ(fmt("%Rwx%d", 1u, 2), "2");
    EXPECT_EQ(fmt("%Rhrx%d", 1u, 2), "2");
    EXPECT_EQ(fmt("%Rhxq%d", (const void *)nullptr, 3), "3");
    EXPECT_EQ(fmt("%RhXq%d", (const void *)nullptr, UINT64_C(0), 3), "3");
    // The type takes its string before the last letter is checked, so the s is gone although
    // nothing is printed.
    EXPECT_EQ(fmt("%RMpz%d", "s", 4), "4");
    // The others take nothing.
    EXPECT_EQ(fmt("%Rhcq%d", 5), "5");
    EXPECT_EQ(fmt("%RMxy%d", 5), "y5");
    EXPECT_EQ(fmt("%RMez%d", 5), "5");
    EXPECT_EQ(fmt("%Rbz%d", 5), "5");
    EXPECT_EQ(fmt("%Rfz%d", 5), "5");
    EXPECT_EQ(fmt("%RDfoo%d", 5), "foo5");
    EXPECT_EQ(fmt("%RZ%d", 5), "5");
    EXPECT_EQ(fmt("%Rhq%d", 5), "5");
    // The terminator is never passed.
    EXPECT_EQ(fmt("a%R"), "a");
    EXPECT_EQ(fmt("a%RM"), "a");
    EXPECT_EQ(fmt("a%RMe"), "a");
    EXPECT_EQ(fmt("a%Rh"), "a");
    EXPECT_EQ(fmt("a%Rhc"), "a");
    EXPECT_EQ(fmt("a%Rb"), "a");
    EXPECT_EQ(fmt("a%RT"), "a");
}

// One family handler on its own, as a program that lists it calls it: the
// text it prints, the format left after the type, and the int argument that
// follows the type's own (which shows what the type consumed).
struct FamilyResult
{
    std::string strText;
    std::string strRest;
    int iNext;
};

// Calls a handler without the engine around it. The first letter of the format must be the R,
// since no percent sign is parsed here. An int has to follow the type's own arguments, because the
// last va_arg reads one.
FamilyResult fmtFamily(RTSTRFMTRTFAMILYFN *pfnFamily, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    FmtCapture Capture;
    const char *psz = pszFormat;
    // Both the format and the va_list go in by address, so the handler's progress through them can
    // be seen afterwards.
    pfnFamily(fmtCaptureOutput, &Capture, &psz, &va, -1, -1, 0, 0);
    // The initialisers in braces are evaluated from left to right, after the handler has moved
    // both psz and va.
    FamilyResult Result = {Capture.strText, psz, va_arg(va, int)};
    va_end(va);
    return Result;
}

TEST(StrFormatRt, NumbersFamilyPrintsTheScalarsAndPassesOverRecords)
{
    static const uint8_t s_abUuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Numbers, handles and booleans come out as from the full family.
    for (RTSTRFMTRTFAMILYFN *pfn : {rtStrFormatRtTypes, rtStrFormatRtNumbers})
    {
        SCOPED_TRACE(pfn == rtStrFormatRtTypes ? "full family" : "numbers only");
        FamilyResult r = fmtFamily(pfn, "RU64!", UINT64_C(12345678901), 7);
        EXPECT_EQ(r.strText + r.strRest, "12345678901!");
        EXPECT_EQ(r.iNext, 7);
        r = fmtFamily(pfn, "RX32", 0xbeefu, 7);
        EXPECT_EQ(r.strText, "beef");
        EXPECT_EQ(r.iNext, 7);
        r = fmtFamily(pfn, "RTbool", 1, 7);
        EXPECT_EQ(r.strText, "true");
        EXPECT_EQ(r.iNext, 7);
        r = fmtFamily(pfn, "RTnthrd", (void *)0x1234, 7);
        EXPECT_EQ(r.strText, zeroPad("1234", g_cchPtrHex));
        EXPECT_EQ(r.iNext, 7);
    }
    // A record: the full family prints it; the numbers family prints nothing,
    // takes no argument and moves past the name.
    FamilyResult r = fmtFamily(rtStrFormatRtTypes, "RTuuid.", (const void *)s_abUuid, 7);
    EXPECT_EQ(r.strText + r.strRest, "04030201-0605-0807-090a-0b0c0d0e0f10.");
    EXPECT_EQ(r.iNext, 7);
    for (const char *pszRecord : {"RTuuid.", "RTnaipv6.", "RTnaipv4.", "RTfp16.", "RTmac.", "RTeic."})
    {
        SCOPED_TRACE(pszRecord);
        // The call passes no record, just the 7. A handler that took an argument here would
        // consume it, and iNext would no longer be 7.
        r = fmtFamily(rtStrFormatRtNumbers, pszRecord, 7);
        EXPECT_EQ(r.strText, "");
        EXPECT_EQ(r.strRest, ".");
        EXPECT_EQ(r.iNext, 7);
    }
}

} // namespace
