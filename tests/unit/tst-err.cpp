// Status table, its packed text form, and the Windows / NT error conversions.
#include <gtest/gtest.h>

#include <pryx/err.h>

#include "internal/errpack.h"
#include "internal/errtable.h"

#include <map>
#include <set>
#include <string.h>
#include <string>
#include <vector>

namespace
{

// Collects everything the expansion hands over, piece by piece.
struct Collector
{
    // The pieces joined together, for checks that do not care where one piece ends.
    std::string              str;
    // The pieces as they were handed over, which shows their boundaries and the number of calls.
    std::vector<std::string> aPieces;
    // Set when the callback is called with length 0, which the expansion must not do even for an
    // empty text.
    bool                     fEmptyCall = false;
};

// pvArg must point to a Collector. The bytes are copied with their explicit length, since a piece
// need not end in a zero; a piece of 2 bytes returns 6.
size_t CollectOutput(void *pvArg, const char *pach, size_t cch)
{
    Collector *pColl = static_cast<Collector *>(pvArg);
    if (cch == 0)
        pColl->fEmptyCall = true;
    pColl->str.append(pach, cch);
    pColl->aPieces.emplace_back(pach, cch);
    return cch * 3; // not the length, so the result must really be the callback's sum
}

// Looks up and expands in one step, and checks the returned sum on the way. A status without an
// entry yields an empty string, because formatting a null entry makes no callback.
std::string StatusName(int rc)
{
    Collector Coll;
    size_t const cch = RTErrFormatName(RTErrLookupStatus(rc), CollectOutput, &Coll);
    EXPECT_EQ(cch, Coll.str.size() * 3);
    return Coll.str;
}

std::string StatusMessage(int rc)
{
    Collector Coll;
    size_t const cch = RTErrFormatMessage(RTErrLookupStatus(rc), CollectOutput, &Coll);
    EXPECT_EQ(cch, Coll.str.size() * 3);
    return Coll.str;
}

// Windows error codes by the status they convert to. Where one status stands
// for several codes, every code is listed.
struct WinRow
{
    // Written as a plain number in the table, so that the expectation does not move when a status
    // constant is changed.
    int                   rc;
    std::vector<uint32_t> auCodes;
};

// A code may stand in one row only, which ExpectedWinMap checks. Codes that follow the Winsock
// offset are left out, except 10049, which shares its status with 11004. The last row holds the
// only code that needs more than 16 bits.
const WinRow g_aWinRows[] =
{
    {0, {0}},
    {-2, {87, 160, 1004, 10022}},
    {-4, {6, 130, 10009}},
    {-6, {487, 998, 10014}},
    {-8, {8, 14, 1450}},
    {-9, {1056}},
    {-19, {4390}},
    {-36, {1}},
    {-37, {50}},
    {-38, {5, 10013}},
    {-39, {995, 10004}},
    {-40, {121, 258, 1053, 1121, 1460, 10060}},
    {-41, {111, 122}},
    {-43, {164}},
    {-44, {89, 10067}},
    {-45, {156, 205}},
    {-46, {162}},
    {-47, {209}},
    {-49, {1705}},
    {-52, {10035, 11002}},
    {-58, {1113}},
    {-70, {1223}},
    {-78, {1060, 1168}},
    {-89, {1272, 1326, 1788, 1789}},
    {-101, {110}},
    {-102, {2}},
    {-103, {3}},
    {-104, {123, 161, 1200}},
    {-105, {80, 183}},
    {-106, {4, 10024}},
    {-107, {25}},
    {-108, {131}},
    {-109, {132}},
    {-110, {38}},
    {-111, {30}},
    {-112, {29}},
    {-113, {19}},
    {-114, {32, 1224}},
    {-115, {167}},
    {-116, {33}},
    {-117, {82}},
    {-118, {16, 10066}},
    {-119, {17}},
    {-120, {206, 10063}},
    {-122, {1005}},
    {-123, {158}},
    {-125, {145}},
    {-126, {267}},
    {-151, {15}},
    {-152, {39, 112, 10069}},
    {-154, {108}},
    {-155, {26}},
    {-156, {10062}},
    {-201, {18}},
    {-202, {113}},
    {-225, {1359}},
    {-251, {20}},
    {-252, {21}},
    {-253, {22}},
    {-254, {23}},
    {-255, {24}},
    {-256, {27}},
    {-257, {31}},
    {-300, {535, 536}},
    {-301, {109}},
    {-302, {230}},
    {-303, {231}},
    {-304, {232, 1812}},
    {-305, {233}},
    {-306, {234}},
    {-351, {100}},
    {-352, {101}},
    {-353, {102}},
    {-354, {103}},
    {-355, {288}},
    {-357, {298}},
    {-361, {105}},
    {-362, {187}},
    {-400, {51, 52, 57, 58, 59, 60, 65, 66, 70, 71, 72, 85, 86, 88}},
    {-401, {54, 56, 68, 69, 84}},
    {-402, {53, 64, 11001}},
    {-403, {55, 67}},
    {-404, {61, 62, 63}},
    {-449, {10049, 11004}},
    {-468, {10106}},
    {-600, {191}},
    {-608, {193, 1392}},
    {-609, {127}},
    {-610, {126}},
    {-619, {577}},
    {-750, {203}},
    {-22405, {1325, 1327, 1330, 1331}},
    {-22410, {1314}},
    {-22419, {740}},
    {-22430, {4551}},
    {-23502, {0x80090008}},
};

// The Winsock codes whose status is the negated offset from 9600.
std::vector<uint32_t> WinsockArithmeticCodes()
{
    // 10036 to 10059, then 10061, 10064 and 10065: 10036 becomes -436 and 10065 becomes -465. The
    // numbers skipped in between, 10060, 10062 and 10063, have rows in g_aWinRows.
    std::vector<uint32_t> au;
    for (uint32_t u = 10036; u <= 10059; u++)
        au.push_back(u);
    au.push_back(10061);
    au.push_back(10064);
    au.push_back(10065);
    return au;
}

// Merges the table and the Winsock run into one lookup, from which the test of unlisted codes
// takes its expectations.
std::map<uint32_t, int> ExpectedWinMap()
{
    std::map<uint32_t, int> Map;
    for (const WinRow &Row : g_aWinRows)
        for (uint32_t u : Row.auCodes)
        {
            // emplace does not overwrite: for a code that is already present it returns false in
            // second, which reports the duplicate.
            EXPECT_TRUE(Map.emplace(u, Row.rc).second) << "code listed twice: " << u;
        }
    // The result is not checked here because 10049 is already present from the table. Its value
    // there, -449, is also what the formula gives: -(10049 - 9600).
    for (uint32_t u : WinsockArithmeticCodes())
        Map.emplace(u, -(int)(u - 9600));
    return Map;
}

// Also reaches 0x80090008, which lies outside the range that EveryOtherCodeIsUnresolved walks
// through.
TEST(ErrConvertFromWinError, EveryListedCode)
{
    for (const WinRow &Row : g_aWinRows)
        for (uint32_t u : Row.auCodes)
            EXPECT_EQ(RTErrConvertFromWinError(u), Row.rc) << "Windows error " << u;
}

TEST(ErrConvertFromWinError, WinsockRunKeepsItsOffset)
{
    for (uint32_t u : WinsockArithmeticCodes())
        EXPECT_EQ(RTErrConvertFromWinError(u), -(int)(u - 9600)) << "Winsock error " << u;
    // The gaps of the run and its neighbours have mappings of their own.
    EXPECT_EQ(RTErrConvertFromWinError(10035), -52);
    EXPECT_EQ(RTErrConvertFromWinError(10060), -40);
    EXPECT_EQ(RTErrConvertFromWinError(10062), -156);
    EXPECT_EQ(RTErrConvertFromWinError(10063), -120);
    EXPECT_EQ(RTErrConvertFromWinError(10066), -118);
    // 10049 belongs to the run and 11004 does not, yet both must end at -449.
    EXPECT_EQ(RTErrConvertFromWinError(10049), RTErrConvertFromWinError(11004));
}

// Checks the whole range up to 16384 in both directions: listed codes give their status, the rest
// give -35, ERR_UNRESOLVED_ERROR.
TEST(ErrConvertFromWinError, EveryOtherCodeIsUnresolved)
{
    std::map<uint32_t, int> const Map = ExpectedWinMap();
    std::vector<uint32_t> auProbe;
    for (uint32_t u = 0; u <= 16384; u++)
        auProbe.push_back(u);
    // HRESULTs and codes that would alias listed ones if bits were dropped.
    for (uint32_t u : {0x80090007u, 0x80090009u, 0x00090008u, 0x80070005u, 0x80070002u, 0x80004005u,
                       0x10002u, 0x10005u, 0x100000u + 87u, 0xffffffffu, 0x7fffffffu, 0x80000000u})
        auProbe.push_back(u);
    // A conversion that cut the code to 16 bits would fail here: 0x10002 would become 2 and give
    // -102, and 0x80070005 would become 5 and give -38. Both must be unresolved.
    for (uint32_t u : auProbe)
    {
        auto const It = Map.find(u);
        int const rcExpected = It != Map.end() ? It->second : -35;
        EXPECT_EQ(RTErrConvertFromWinError(u), rcExpected) << "Windows error " << u;
    }
}

// NT status values by the status they convert to.
struct NtRow
{
    int                   rc;
    std::vector<uint32_t> auStatuses;
};

const NtRow g_aNtRows[] =
{
    {0, {0x00000000}},
    {-39, {0x000000C0, 0x00000101}},
    {-6, {0x80000002, 0xC0000005}},
    {-201, {0x80000006, 0x8000001A}},
    {-36, {0xC0000003}},
    {-4, {0xC0000008}},
    {-2, {0xC000000D, 0xC00000EF, 0xC00000F0, 0xC00000F1, 0xC00000F2, 0xC00000F3, 0xC00000F4, 0xC00000F5,
          0xC00000F6, 0xC00000F7, 0xC00000F8, 0xC00000F9, 0xC00000FA}},
    {-102, {0xC000000E, 0xC000000F, 0xC0000034}},
    {-253, {0xC0000010}},
    {-165, {0xC0000013}},
    {-8, {0xC0000017}},
    {-38, {0xC0000022}},
    {-141, {0xC0000024}},
    {-104, {0xC0000033, 0xC0000039, 0xC000003B}},
    {-103, {0xC000003A}},
    {-114, {0xC0000043}},
    {-89, {0xC000006D}},
    {-127, {0xC00000BA}},
    {-403, {0xC00000BE}},
    {-400, {0xC00000C4}},
    {-225, {0xC00000E5}},
    {-125, {0xC0000101}},
    {-126, {0xC0000103}},
    {-3775, {0xC0000190}},
    {-156, {0xC0000280}},
    {-619, {0xC0000428}},
};

TEST(ErrConvertFromNtStatus, EveryListedStatus)
{
    // The function takes NT statuses as signed 32-bit numbers, hence the cast: 0xC0000005 is
    // passed as -1073741819.
    for (const NtRow &Row : g_aNtRows)
        for (uint32_t u : Row.auStatuses)
            EXPECT_EQ(RTErrConvertFromNtStatus((int32_t)u), Row.rc) << std::hex << "NT status 0x" << u;
}

TEST(ErrConvertFromNtStatus, EveryOtherStatusIsUnresolved)
{
    std::map<uint32_t, int> Map;
    for (const NtRow &Row : g_aNtRows)
        for (uint32_t u : Row.auStatuses)
        {
            EXPECT_TRUE(Map.emplace(u, Row.rc).second) << std::hex << "listed twice: 0x" << u;
        }
    std::vector<uint32_t> auProbe;
    // The four bases are the severities held in the top two bits. Trying the same low codes under
    // each of them shows that the severity is compared too: 0xC0000005 is listed, 0x80000005 is
    // not.
    for (uint32_t uBase : {0x00000000u, 0x40000000u, 0x80000000u, 0xC0000000u})
        for (uint32_t u = 0; u < 0x800; u++)
            auProbe.push_back(uBase | u);
    // Values just beside listed ones: 0xC00000EE and 0xC00000FB enclose the run from 0xC00000EF to
    // 0xC00000FA, and 0xC0010034 and 0xD0000034 differ from the listed 0xC0000034 in upper bits
    // only.
    for (uint32_t u : {0x00000103u, 0xC0000001u, 0xC00000EEu, 0xC00000FBu, 0xC0010034u, 0xD0000034u, 0xffffffffu})
        auProbe.push_back(u);
    for (uint32_t u : auProbe)
    {
        auto const It = Map.find(u);
        int const rcExpected = It != Map.end() ? It->second : -35;
        EXPECT_EQ(RTErrConvertFromNtStatus((int32_t)u), rcExpected) << std::hex << "NT status 0x" << u;
    }
}

TEST(ErrConvertFrom, EveryResultHasATableEntry)
{
    // Starts with the fallback -35, which no row lists but both conversions return. The set
    // removes statuses that both tables share.
    std::set<int> Results = {-35};
    for (const WinRow &Row : g_aWinRows)
        Results.insert(Row.rc);
    for (uint32_t u : WinsockArithmeticCodes())
        Results.insert(-(int)(u - 9600));
    for (const NtRow &Row : g_aNtRows)
        Results.insert(Row.rc);
    for (int rc : Results)
    {
        EXPECT_NE(RTErrLookupStatus(rc), nullptr) << rc;
        std::string const strName = StatusName(rc);
        // rfind with position 0 can match only at the start, so comparing it with 0 is a prefix
        // test.
        EXPECT_TRUE(rc == 0 ? strName == "SUCCESS" : strName.rfind("ERR_", 0) == 0) << rc << " " << strName;
        EXPECT_FALSE(StatusMessage(rc).empty()) << rc;
    }
}

// The codes that the runtime's callers name, with their values.
struct NamedStatus
{
    // The literal number, kept apart from the constant so that a changed header shows up as a
    // difference between the two.
    int         iValue;
    int         iConstant;
    const char *pszName;
};

// The '#' operator turns the argument into text as it is written, without expanding it. The name
// therefore matches the constant even when that is a macro itself.
#define NAMED(a_iValue, a_Name) { a_iValue, a_Name, #a_Name }
const NamedStatus g_aNamed[] =
{
    NAMED(0, SUCCESS),
    NAMED(28, INF_ALREADY_INITIALIZED),
    NAMED(55, WRN_NUMBER_TOO_BIG),
    NAMED(57, WRN_NEGATIVE_UNSIGNED),
    NAMED(76, WRN_TRAILING_CHARS),
    NAMED(77, WRN_TRAILING_SPACES),
    NAMED(828, INF_GETOPT_NOT_OPTION),
    NAMED(-2, ERR_INVALID_PARAMETER),
    NAMED(-4, ERR_INVALID_HANDLE),
    NAMED(-6, ERR_INVALID_POINTER),
    NAMED(-8, ERR_NO_MEMORY),
    NAMED(-12, ERR_NOT_AVAILABLE),
    NAMED(-13, ERR_INVALID_FLAGS),
    NAMED(-20, ERR_NO_TMP_MEMORY),
    NAMED(-21, ERR_INVALID_FMODE),
    NAMED(-22, ERR_WRONG_ORDER),
    NAMED(-23, ERR_NO_TLS_FOR_SELF),
    NAMED(-24, ERR_FAILED_TO_SET_SELF_TLS),
    NAMED(-29, ERR_THREAD_IS_DEAD),
    NAMED(-30, ERR_THREAD_NOT_WAITABLE),
    NAMED(-35, ERR_UNRESOLVED_ERROR),
    NAMED(-36, ERR_NOT_IMPLEMENTED),
    NAMED(-37, ERR_NOT_SUPPORTED),
    NAMED(-38, ERR_ACCESS_DENIED),
    NAMED(-39, ERR_INTERRUPTED),
    NAMED(-40, ERR_TIMEOUT),
    NAMED(-41, ERR_BUFFER_OVERFLOW),
    NAMED(-48, ERR_MISMATCH),
    NAMED(-51, ERR_THREAD_RUNNING),
    NAMED(-53, ERR_PARSE_ERROR),
    NAMED(-56, ERR_NO_DIGITS),
    NAMED(-59, ERR_NONCHARACTER_CODE_POINT),
    NAMED(-60, ERR_SURROGATE_CODE_POINT),
    NAMED(-61, ERR_INVALID_UTF8),
    NAMED(-62, ERR_INVALID_UTF16),
    NAMED(-63, ERR_CODE_POINT_TOO_BIG),
    NAMED(-64, ERR_NO_UTF8_MEMORY),
    NAMED(-65, ERR_NO_STR_MEMORY),
    NAMED(-66, ERR_NO_CODE_POINT_MEMORY),
    NAMED(-76, ERR_TRAILING_CHARS),
    NAMED(-77, ERR_TRAILING_SPACES),
    NAMED(-83, ERR_END_OF_STRING),
    NAMED(-102, ERR_FILE_NOT_FOUND),
    NAMED(-103, ERR_PATH_NOT_FOUND),
    NAMED(-104, ERR_INVALID_NAME),
    NAMED(-105, ERR_ALREADY_EXISTS),
    NAMED(-106, ERR_TOO_MANY_OPEN_FILES),
    NAMED(-110, ERR_EOF),
    NAMED(-112, ERR_WRITE_ERROR),
    NAMED(-114, ERR_SHARING_VIOLATION),
    NAMED(-120, ERR_FILENAME_TOO_LONG),
    NAMED(-125, ERR_DIR_NOT_EMPTY),
    NAMED(-126, ERR_NOT_A_DIRECTORY),
    NAMED(-127, ERR_IS_A_DIRECTORY),
    NAMED(-128, ERR_FILE_TOO_BIG),
    NAMED(-141, ERR_TYPE_MISMATCH),
    NAMED(-142, ERR_PATH_NO_ROOT_SLASH),
    NAMED(-145, ERR_PATH_ZERO_LENGTH),
    NAMED(-152, ERR_DISK_FULL),
    NAMED(-160, ERR_IS_A_SYMLINK),
    NAMED(-165, ERR_MEDIA_NOT_PRESENT),
    NAMED(-201, ERR_NO_MORE_FILES),
    NAMED(-225, ERR_INTERNAL_ERROR),
    NAMED(-226, ERR_INTERNAL_ERROR_2),
    NAMED(-227, ERR_INTERNAL_ERROR_3),
    NAMED(-228, ERR_INTERNAL_ERROR_4),
    NAMED(-229, ERR_INTERNAL_ERROR_5),
    NAMED(-253, ERR_INVALID_FUNCTION),
    NAMED(-257, ERR_GENERAL_FAILURE),
    NAMED(-304, ERR_NO_DATA),
    NAMED(-355, ERR_NOT_OWNER),
    NAMED(-360, ERR_SEM_BUSY),
    NAMED(-361, ERR_SEM_OWNER_DIED),
    NAMED(-363, ERR_SEM_DESTROYED),
    NAMED(-364, ERR_SEM_NESTED),
    NAMED(-610, ERR_MODULE_NOT_FOUND),
    NAMED(-750, ERR_ENV_VAR_NOT_FOUND),
    NAMED(-752, ERR_ENV_INVALID_VAR_NAME),
    NAMED(-825, ERR_GETOPT_UNKNOWN_OPTION),
    NAMED(-826, ERR_GETOPT_REQUIRED_ARGUMENT_MISSING),
    NAMED(-827, ERR_GETOPT_INVALID_ARGUMENT_FORMAT),
    NAMED(-829, ERR_GETOPT_INDEX_MISSING),
    NAMED(-22401, ERR_BUFFER_UNDERFLOW),
};
#undef NAMED

// Ties three things together for a code: the constant's number, an entry in the table, and a name
// that expands to exactly the constant's spelling.
TEST(ErrLookupStatus, NamedCodesRoundTrip)
{
    for (const NamedStatus &Named : g_aNamed)
    {
        EXPECT_EQ(Named.iConstant, Named.iValue) << Named.pszName;
        EXPECT_NE(RTErrLookupStatus(Named.iValue), nullptr) << Named.pszName;
        EXPECT_EQ(StatusName(Named.iValue), Named.pszName);
        EXPECT_FALSE(StatusMessage(Named.iValue).empty()) << Named.pszName;
    }
}

TEST(ErrLookupStatus, TableIsSortedAndWellFormed)
{
    size_t cEntries = 0;
    const RTSTATUSENTRY *paEntries = rtErrStatusTable(&cEntries);
    // The table must hold more than the named codes, since the conversions return statuses that
    // have no constant in g_aNamed.
    ASSERT_GT(cEntries, RT_ELEMENTS(g_aNamed));
    std::set<std::string> Names;
    for (size_t i = 0; i < cEntries; i++)
    {
        int const iValue = rtErrEntryValue(paEntries[i]);
        if (i > 0)
        {
            // Strictly ascending: the binary search needs the order, and equal neighbours would
            // hide one of the two entries.
            EXPECT_LT(rtErrEntryValue(paEntries[i - 1]), iValue) << "entry " << i;
        }
        // The binary search must reach every entry, at every position.
        EXPECT_EQ(RTErrLookupStatus(iValue), &paEntries[i]) << iValue;

        std::string const strName = StatusName(iValue);
        std::string const strMsg = StatusMessage(iValue);
        // insert reports false for a name that an earlier entry already has.
        EXPECT_TRUE(Names.insert(strName).second) << "name used twice: " << strName;
        EXPECT_GE(strName.size(), 1u);
        EXPECT_LE(strName.size(), 63u) << strName;
        EXPECT_GE(strMsg.size(), 1u) << strName;
        EXPECT_LE(strMsg.size(), 255u) << strName;
        // The sign of the value decides the prefix: negative is ERR_, zero is SUCCESS, and a
        // positive value leaves the pointer null, so INF_ or WRN_ is accepted in the other branch.
        const char *pszPrefix = iValue < 0 ? "ERR_" : iValue == 0 ? "SUCCESS" : nullptr;
        if (pszPrefix)
        {
            EXPECT_EQ(strName.rfind(pszPrefix, 0), 0u) << iValue << " " << strName;
        }
        else
        {
            EXPECT_TRUE(strName.rfind("INF_", 0) == 0 || strName.rfind("WRN_", 0) == 0) << iValue << " " << strName;
        }
    }
}

TEST(ErrLookupStatus, ValuesBetweenEntriesFindNothing)
{
    size_t cEntries = 0;
    const RTSTATUSENTRY *paEntries = rtErrStatusTable(&cEntries);
    ASSERT_GT(cEntries, 1u);
    for (size_t i = 1; i < cEntries; i++)
    {
        int const iLow = rtErrEntryValue(paEntries[i - 1]);
        int const iHigh = rtErrEntryValue(paEntries[i]);
        // Neighbouring values leave no gap to probe. A difference of 2 is the smallest that does:
        // between 5 and 7 the three probes below would all hit 6.
        if (iHigh - iLow < 2)
            continue;
        EXPECT_EQ(RTErrLookupStatus(iLow + 1), nullptr) << iLow + 1;
        EXPECT_EQ(RTErrLookupStatus(iHigh - 1), nullptr) << iHigh - 1;
        EXPECT_EQ(RTErrLookupStatus(iLow + (iHigh - iLow) / 2), nullptr) << iLow + (iHigh - iLow) / 2;
    }
    // Values next to existing entries, such as 827 and 829 around 828, and the limits of the
    // 16-bit and 32-bit ranges. -460 is what the Winsock offset would give for 10060, which
    // converts to -40 instead.
    for (int rc : {-3, -1, 1, 29, 827, 829, -460, -22402, INT16_MIN, INT16_MAX, INT32_MIN, INT32_MAX})
        EXPECT_EQ(RTErrLookupStatus(rc), nullptr) << rc;
}

// Adding or subtracting 0x10000 leaves the low 16 bits alone: -102 + 65536 = 65434 is 0xFF9A, the
// same low half as -102. A lookup that narrowed its argument before comparing would find an entry
// here.
TEST(ErrLookupStatus, WideValuesDoNotAliasSixteenBitOnes)
{
    size_t cEntries = 0;
    const RTSTATUSENTRY *paEntries = rtErrStatusTable(&cEntries);
    for (size_t i = 0; i < cEntries; i++)
    {
        int const iValue = rtErrEntryValue(paEntries[i]);
        EXPECT_EQ(RTErrLookupStatus(iValue + 0x10000), nullptr) << iValue;
        EXPECT_EQ(RTErrLookupStatus(iValue - 0x10000), nullptr) << iValue;
    }
}

TEST(ErrFormat, NameAndMessageThroughCallback)
{
    Collector Coll;
    const RTSTATUSENTRY *pEntry = RTErrLookupStatus(ERR_FILE_NOT_FOUND);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(RTErrFormatName(pEntry, CollectOutput, &Coll), 3 * strlen("ERR_FILE_NOT_FOUND"));
    // Taken before the message is formatted, because both texts go into the same collector.
    size_t const cNamePieces = Coll.aPieces.size();
    EXPECT_EQ(RTErrFormatMessage(pEntry, CollectOutput, &Coll), 3 * strlen("File not found"));
    // The second text follows the first without a separator: formatting adds neither a terminator
    // nor a space.
    EXPECT_EQ(Coll.str, "ERR_FILE_NOT_FOUNDFile not found");
    EXPECT_GE(cNamePieces, 1u);
    EXPECT_FALSE(Coll.fEmptyCall);

    // A null entry is accepted: the result is 0 and the callback is not called, so callers can
    // pass on a failed lookup without a check.
    Collector Empty;
    EXPECT_EQ(RTErrFormatName(nullptr, CollectOutput, &Empty), 0u);
    EXPECT_EQ(RTErrFormatMessage(nullptr, CollectOutput, &Empty), 0u);
    EXPECT_TRUE(Empty.aPieces.empty());
}

TEST(ErrFormat, PackedTextsAreSmallerThanPlain)
{
    size_t cEntries = 0;
    const RTSTATUSENTRY *paEntries = rtErrStatusTable(&cEntries);
    // Sum of the expanded names and messages without terminators, the size the texts would have
    // unpacked.
    size_t cbPlain = 0;
    for (size_t i = 0; i < cEntries; i++)
        cbPlain += StatusName(rtErrEntryValue(paEntries[i])).size() + StatusMessage(rtErrEntryValue(paEntries[i])).size();
    const RTERRTEXTAREA *pArea = rtErrStatusTexts();
    // A null dictionary means plain texts, so this shows that the table is packed at all. The area
    // must then take less than three quarters of the plain size.
    ASSERT_NE(pArea->pauDict, nullptr);
    EXPECT_LT(pArea->cbArea, cbPlain * 3 / 4);
}

TEST(ErrLookupWinError, OnlySuccessHasAName)
{
    ASSERT_NE(RTErrLookupWinError(0), nullptr);
    EXPECT_STREQ(RTErrLookupWinError(0), "ERROR_SUCCESS");
    // 0x80070000 has a low half of 0 and must still not be taken for success.
    for (uint32_t u : {1u, 2u, 5u, 87u, 0x80070000u, 0x80070005u, 0x80004005u, 0xffffffffu})
        EXPECT_EQ(RTErrLookupWinError(u), nullptr) << u;
}

// Hand-made areas: the words "Hello" (code 1) and "World" (code 2) stored at
// the start, code 3 a word past the end of the area, 'A' a length-1 entry
// and 4 an empty one (both literal).
struct ExpandCase
{
    const char *pszWhat;
    // Stored in the area behind the two words. Bytes from 1 to 4 and 'A' have the dictionary
    // meanings above, and 0xff is the escape: what follows it is text and not a code.
    std::string strCodes;
    std::string strExpected;
};

// A bad escaped sequence yields one '?' for its lead byte, and reading goes on behind that byte:
// in ff c0 01 the 01 is still a word and gives "?Hello". When the text ends inside a sequence, the
// rest of it becomes a single '?'. An escape with nothing behind it yields nothing.
const ExpandCase g_aExpandCases[] =
{
    {"words", std::string("\x01 \x02", 3), "Hello World"},
    {"literal run then word", std::string("ab\x01", 3), "abHello"},
    {"length 0 and 1 entries are literal", std::string("A\x04", 2), std::string("A\x04", 2)},
    {"escaped word code", std::string("\xff\x01", 2), std::string("\x01", 1)},
    {"escaped ASCII byte", std::string("\xff\x7f", 2), "\x7f"},
    {"escaped byte 0xff", "\xff\xff", "?"},
    {"escaped 2-byte UTF-8", "\xff\xc3\xa9x", "\xc3\xa9x"},
    {"escaped 3-byte UTF-8", "\xff\xe2\x82\xac", "\xe2\x82\xac"},
    {"escaped 4-byte UTF-8", "\xff\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
    {"escaped bad lead byte", "\xff\xc0\x01", "?Hello"},
    {"escaped overlong 3-byte form", "\xff\xe0\x80\x80", "?\x80\x80"},
    {"escaped surrogate", "\xff\xed\xa0\x80", "?\xa0\x80"},
    {"escaped code point above U+10FFFF", "\xff\xf4\x90\x80\x80", "?\x90\x80\x80"},
    {"escaped sequence cut by the text end", "\xff\xe2\x82", "?"},
    {"escaped sequence with a word code inside", "\xff\xe2\x01\x02", "?HelloWorld"},
    {"escape at the text end", "ab\xff", "ab"},
    {"word past the area ends the text", "a\x03" "b", "a"},
    {"empty text", "", ""},
};

// Lays out "HelloWorld" at offsets 0 to 9 and the codes from offset 10. The returned area points
// into strArea and pauDict, so both must outlive it and the string must not be changed in the
// meantime. pauDict needs room for 256 entries.
RTERRTEXTAREA MakeArea(std::string &strArea, uint32_t *pauDict, const std::string &strCodes)
{
    strArea = "HelloWorld" + strCodes;
    // An entry of 0 has no length, so its byte stands for itself.
    for (unsigned i = 0; i < 256; i++)
        pauDict[i] = 0;
    pauDict[1] = rtErrMakeWord(0, 5);
    pauDict[2] = rtErrMakeWord(5, 5);
    // Begins 2 bytes before the end of the area but claims 4. With three codes the area has 13
    // bytes, and this word would run from 11 to 15.
    pauDict[3] = rtErrMakeWord((uint32_t)strArea.size() - 2, 4);
    // Points at the 'r' of "World". If length-1 entries were expanded, 'A' would come out as 'r'.
    pauDict['A'] = rtErrMakeWord(7, 1);
    return RTERRTEXTAREA{strArea.data(), (uint32_t)strArea.size(), pauDict};
}

TEST(ErrExpandText, DictionaryAndEscapes)
{
    for (const ExpandCase &Case : g_aExpandCases)
    {
        std::string strArea;
        uint32_t auDict[256];
        RTERRTEXTAREA const Area = MakeArea(strArea, auDict, Case.strCodes);
        Collector Coll;
        // 10 is the length of "HelloWorld", where the codes begin.
        size_t const cch = rtErrExpandText(&Area, 10, (uint32_t)Case.strCodes.size(), CollectOutput, &Coll);
        EXPECT_EQ(Coll.str, Case.strExpected) << Case.pszWhat;
        EXPECT_EQ(cch, 3 * Case.strExpected.size()) << Case.pszWhat;
        EXPECT_FALSE(Coll.fEmptyCall) << Case.pszWhat;
    }
}

TEST(ErrExpandText, LiteralRunsAndWordsArePiecesOfTheirOwn)
{
    std::string strArea;
    uint32_t auDict[256];
    // The literal is split after \x01 because a hexadecimal escape takes as many digits as follow,
    // and 'c' and 'd' are such digits.
    std::string const strCodes("ab\x01" "cd\x02\x02", 7);
    RTERRTEXTAREA const Area = MakeArea(strArea, auDict, strCodes);
    Collector Coll;
    rtErrExpandText(&Area, 10, (uint32_t)strCodes.size(), CollectOutput, &Coll);
    // Neighbouring literal bytes arrive as one piece, while two words in a row stay separate calls
    // even when they are the same word.
    std::vector<std::string> const aExpected = {"ab", "Hello", "cd", "World", "World"};
    EXPECT_EQ(Coll.aPieces, aExpected);
}

TEST(ErrExpandText, TextOutsideTheAreaYieldsNothing)
{
    std::string strArea;
    uint32_t auDict[256];
    RTERRTEXTAREA const Area = MakeArea(strArea, auDict, "abc");
    // The area is 13 bytes long. The first two texts end at 14, and the third starts past the end
    // although it is empty. The last two would wrap in 32 bits: 0xffffffff + 2 becomes 1, which
    // would look like a text inside the area.
    struct { uint32_t off, cb; } const aCases[] = {{10, 4}, {13, 1}, {14, 0}, {0xffffffff, 2}, {2, 0xffffffff}};
    for (const auto &Case : aCases)
    {
        Collector Coll;
        EXPECT_EQ(rtErrExpandText(&Area, Case.off, Case.cb, CollectOutput, &Coll), 0u) << Case.off << "+" << Case.cb;
        EXPECT_TRUE(Coll.aPieces.empty()) << Case.off << "+" << Case.cb;
    }
    Collector Coll;
    // Offset 13 is exactly the end, so an empty text there lies within bounds; it too yields no
    // call.
    EXPECT_EQ(rtErrExpandText(&Area, 13, 0, CollectOutput, &Coll), 0u);
    EXPECT_TRUE(Coll.aPieces.empty());
}

TEST(ErrExpandText, WithoutDictionaryTextsArePlain)
{
    // Bytes 2 to 5 hold what would be a word code and an escape in a packed area. Without a
    // dictionary they come through unchanged and in one piece: 4 bytes, so the callback's sum is
    // 12.
    std::string const strArea("xx\x01\xff\xc3\xa9yy", 8);
    RTERRTEXTAREA const Area = {strArea.data(), (uint32_t)strArea.size(), nullptr};
    Collector Coll;
    EXPECT_EQ(rtErrExpandText(&Area, 2, 4, CollectOutput, &Coll), 12u);
    EXPECT_EQ(Coll.str, std::string("\x01\xff\xc3\xa9", 4));
    EXPECT_EQ(Coll.aPieces.size(), 1u);
}

// The packer on a list that is out of order, reaches both ends of the 16-bit
// range, holds UTF-8 and an empty message, and repeats words.
constexpr RTERRSRC g_aPackSrc[] =
{
    {32767, "WRN_LAST_ONE", "The last one of the table is the last one"},
    {-32768, "ERR_FIRST_ONE", "The first one of the table is the first one"},
    {5, "INF_CAFE", "Caf\xc3\xa9 au lait \xe2\x82\xac 3 \xf0\x9f\x98\x80 the table"},
    {0, "SUCCESS", ""},
    {-7, "ERR_TABLE_TABLE_TABLE", "table table table table"},
};
// Packing takes two steps because the final size is known only afterwards: this one works in an
// area of twice the plain size, and the trim then takes the resulting cbArea as a template
// argument, which must be a compile-time constant.
constexpr auto g_PackBig = rtErrPack<RT_ELEMENTS(g_aPackSrc), 2 * rtErrPackPlainSize(g_aPackSrc)>(g_aPackSrc);
constexpr auto g_Pack = rtErrPackTrim<g_PackBig.cbArea>(g_PackBig);
// A list that does not survive packing stops the build here. The tests below repeat the check at
// run time through rtErrExpandText.
static_assert(rtErrPackVerify(g_Pack, g_aPackSrc));

TEST(ErrPack, SmallListRoundTripsAtRunTime)
{
    RTERRTEXTAREA const Area = {g_Pack.achArea, g_Pack.cbArea, g_Pack.auDict};
    std::vector<int> aiValues;
    for (const RTSTATUSENTRY &Entry : g_Pack.aEntries)
    {
        int const iValue = rtErrEntryValue(Entry);
        aiValues.push_back(iValue);
        // Searched by value because the packer has sorted the entries, while g_aPackSrc is out of
        // order.
        const RTERRSRC *pSrc = nullptr;
        for (const RTERRSRC &Src : g_aPackSrc)
            if (Src.iValue == iValue)
                pSrc = &Src;
        ASSERT_NE(pSrc, nullptr) << iValue;
        Collector Name, Msg;
        rtErrExpandText(&Area, rtErrEntryNameOff(Entry), rtErrEntryNameLen(Entry), CollectOutput, &Name);
        rtErrExpandText(&Area, rtErrEntryMsgOff(Entry), rtErrEntryMsgLen(Entry), CollectOutput, &Msg);
        EXPECT_EQ(Name.str, pSrc->pszName);
        EXPECT_EQ(Msg.str, pSrc->pszMsg);
    }
    // Ascending order with both ends of the 16-bit range in place, as RTErrLookupStatus needs it.
    EXPECT_EQ(aiValues, (std::vector<int>{-32768, -7, 0, 5, 32767}));

    unsigned cWords = 0;
    // Counts entries longer than one byte, since shorter ones stand for their own byte. At least
    // one real word must have been made out of the repeats.
    for (uint32_t uWord : g_Pack.auDict)
        cWords += rtErrWordLen(uWord) > 1;
    EXPECT_GT(cWords, 0u);
    EXPECT_LT(g_Pack.cbArea, rtErrPackPlainSize(g_aPackSrc));
}

// Repeats whose copies overlap each other, pieces that recur across the end
// of one text and the start of the next, and words inside longer words.
constexpr RTERRSRC g_aRepeatSrc[] =
{
    {-3, "ERR_AAAAAAAAAAAAAAAAAAAAA", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {-2, "ERR_ABABABABABABABAB", "abababababababababababababababa"},
    {-1, "ERR_ABCABCABCABCABCABC", "abcabcabcabcabcabcabcabc cabcab"},
    {1, "INF_ERR_AB", "ab abab ababab abababab"},
};
// The same pack and trim steps as for g_PackBig, with room for twice the plain size.
constexpr auto g_RepeatBig = rtErrPack<RT_ELEMENTS(g_aRepeatSrc), 2 * rtErrPackPlainSize(g_aRepeatSrc)>(g_aRepeatSrc);
constexpr auto g_Repeat = rtErrPackTrim<g_RepeatBig.cbArea>(g_RepeatBig);
static_assert(rtErrPackVerify(g_Repeat, g_aRepeatSrc));

TEST(ErrPack, OverlappingRepeatsRoundTripAtRunTime)
{
    RTERRTEXTAREA const Area = {g_Repeat.achArea, g_Repeat.cbArea, g_Repeat.auDict};
    for (size_t i = 0; i < RT_ELEMENTS(g_aRepeatSrc); i++)
    {
        // Entries and source can be paired by index because g_aRepeatSrc is already in ascending
        // order; adding a row out of order would break this.
        const RTSTATUSENTRY &Entry = g_Repeat.aEntries[i];
        EXPECT_EQ(rtErrEntryValue(Entry), g_aRepeatSrc[i].iValue);
        Collector Name, Msg;
        rtErrExpandText(&Area, rtErrEntryNameOff(Entry), rtErrEntryNameLen(Entry), CollectOutput, &Name);
        rtErrExpandText(&Area, rtErrEntryMsgOff(Entry), rtErrEntryMsgLen(Entry), CollectOutput, &Msg);
        EXPECT_EQ(Name.str, g_aRepeatSrc[i].pszName);
        EXPECT_EQ(Msg.str, g_aRepeatSrc[i].pszMsg);
    }
    // Words stand for the repeats: a third or more of the bytes go.
    EXPECT_LT(g_Repeat.cbArea, rtErrPackPlainSize(g_aRepeatSrc) * 2 / 3);
}

} // namespace
