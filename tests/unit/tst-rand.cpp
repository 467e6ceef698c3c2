// The Park-Miller generator, its operations and the process-wide generator.
#include <pryx/err.h>
#include <pryx/rand.h>

#include "internal/rand.h"

#include <gtest/gtest.h>

#include <string.h>
#include <set>
#include <string>

namespace
{

// The state text's digits may be of either case; restore accepts both.
std::string Lower(std::string str)
{
    for (char &ch : str)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    return str;
}

// A generator that is destroyed when the test ends.
class RandPM : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(RTRandGenCreateParkMiller(&m_hRand), SUCCESS); }
    void TearDown() override { EXPECT_EQ(RTRandGenDestroy(m_hRand), SUCCESS); }

    std::string State()
    {
        char szState[64];
        size_t cb = sizeof(szState);
        EXPECT_EQ(RTRandGenSaveState(m_hRand, szState, &cb), SUCCESS);
        return szState;
    }

    RTRAND m_hRand = NIL_RTRAND;
};

TEST_F(RandPM, KnownSequenceFromSeedOne)
{
    // The minimal standard generator's published sequence; the range
    // 0..0x7FFFFFFE hands out the context itself.
    static const uint32_t s_au32[] = {16807,      282475249,  1622650073, 984943658,  1144108930,
                                      470211272,  101027544,  1457850878, 1458777923, 2007237709};
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    for (uint32_t u32 : s_au32)
        EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, 0x7FFFFFFE), u32);

    // The well-known check value: the 10000th number from seed 1.
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    uint32_t u32 = 0;
    for (int i = 0; i < 10000; i++)
        u32 = RTRandGenU32Ex(m_hRand, 0, 0x7FFFFFFE);
    EXPECT_EQ(u32, 1043618065u);

    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    EXPECT_EQ(RTRandGenU32Ex(m_hRand, 100, 100u + 0x7FFFFFFE), 100u + 16807u);
}

TEST_F(RandPM, SeedZeroActsAsDecimal20080806)
{
    ASSERT_EQ(RTRandGenSeed(m_hRand, 0), SUCCESS);
    EXPECT_EQ(State(), "PM:00000000,00000000,00;");
    EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, 0x7FFFFFFE), 343173863u); // 20080806 * 16807 mod (2^31 - 1)

    RTRAND hOther = NIL_RTRAND;
    ASSERT_EQ(RTRandGenCreateParkMiller(&hOther), SUCCESS);
    ASSERT_EQ(RTRandGenSeed(m_hRand, 0), SUCCESS);
    ASSERT_EQ(RTRandGenSeed(hOther, 20080806), SUCCESS);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, 35), RTRandGenU32Ex(hOther, 0, 35)) << i;
    EXPECT_EQ(RTRandGenDestroy(hOther), SUCCESS);

    // Only the low 32 bits of the seed count.
    ASSERT_EQ(RTRandGenSeed(m_hRand, UINT64_C(0x1234500000001)), SUCCESS);
    EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, 0x7FFFFFFE), 16807u);
}

TEST_F(RandPM, FreshStateText)
{
    // The initial context is 0x20080806, different from the zero substitute.
    EXPECT_EQ(State(), "PM:20080806,00000000,00;");
}

TEST_F(RandPM, SmallRangeUsesOneStepPerDraw)
{
    // (ctx >> 1) mod 36 of the sequence from seed 1: the temporary names.
    static const uint32_t s_au32[] = {15, 12, 20, 1, 29, 4, 12, 31, 17, 18};
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    for (uint32_t u32 : s_au32)
        EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, 35), u32);

    // The fresh generator's first characters.
    RTRAND hFresh = NIL_RTRAND;
    ASSERT_EQ(RTRandGenCreateParkMiller(&hFresh), SUCCESS);
    static const uint32_t s_au32Fresh[] = {3, 30, 23, 22, 31};
    for (uint32_t u32 : s_au32Fresh)
        EXPECT_EQ(RTRandGenU32Ex(hFresh, 0, 35), u32);
    EXPECT_EQ(RTRandGenDestroy(hFresh), SUCCESS);

    EXPECT_EQ(RTRandGenU32Ex(m_hRand, 7, 7), 7u);
    for (int i = 0; i < 1000; i++)
    {
        uint32_t const u32 = RTRandGenU32Ex(m_hRand, 1000, 1009);
        ASSERT_GE(u32, 1000u);
        ASSERT_LE(u32, 1009u);
    }
}

TEST_F(RandPM, FullRangeTakesTopBitsFromSpareWord)
{
    // 30 bits of one step and 2 spare bits of an extra step.
    static const uint32_t s_au32[] = {0x400020d3, 0x305bd66c, 0xdd5a8615, 0xe218dbc1, 0x8e036d64};
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    for (uint32_t u32 : s_au32)
        EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, UINT32_MAX), u32);
    // Six steps so far; the spare word 282475249 has lost 10 of its 30 bits.
    EXPECT_EQ(Lower(State()), "pm:1c06dac8,0004358e,14;");
}

TEST_F(RandPM, WideRangeTakesSixSpareBits)
{
    static const uint32_t s_au32[] = {268443864, 2690373233u, 1834649114, 1108925382, 1308847465};
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    for (uint32_t u32 : s_au32)
        EXPECT_EQ(RTRandGenU32Ex(m_hRand, 5, 0xF0000004), u32);
    for (int i = 0; i < 1000; i++)
    {
        uint32_t const u32 = RTRandGenU32Ex(m_hRand, 0x10000000, 0x18000000);
        ASSERT_GE(u32, 0x10000000u);
        ASSERT_LE(u32, 0x18000000u);
    }
}

TEST_F(RandPM, Bytes)
{
    // Little-endian bytes of full-range draws; the last draw gives its low bytes.
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    uint8_t ab[8];
    memset(ab, 0xEE, sizeof(ab));
    RTRandGenBytes(m_hRand, ab, 6);
    static const uint8_t s_abExpect[8] = {0xd3, 0x20, 0x00, 0x40, 0x6c, 0xd6, 0xEE, 0xEE};
    EXPECT_EQ(memcmp(ab, s_abExpect, sizeof(ab)), 0);
    RTRandGenBytes(m_hRand, ab, 0);
}

TEST_F(RandPM, U64StaysInRange)
{
    ASSERT_EQ(RTRandGenSeed(m_hRand, 1), SUCCESS);
    EXPECT_EQ(RTRandGenU64Ex(m_hRand, 10, 45), 10u + 15u);
    EXPECT_EQ(RTRandGenU64Ex(m_hRand, UINT64_C(0x100000000), UINT64_C(0x100000000)), UINT64_C(0x100000000));

    // A range just above 32 bits: a high word of 1 with any low word above 0
    // would fall outside, which half of all plain high/low draws do.
    for (int i = 0; i < 2000; i++)
        ASSERT_LE(RTRandGenU64Ex(m_hRand, 0, UINT64_C(0x100000000)), UINT64_C(0x100000000));

    uint64_t u64Min = UINT64_MAX, u64Max = 0;
    for (int i = 0; i < 2000; i++)
    {
        uint64_t const u64 = RTRandGenU64Ex(m_hRand, UINT64_C(1) << 40, (UINT64_C(1) << 41) - 1);
        ASSERT_GE(u64, UINT64_C(1) << 40);
        ASSERT_LE(u64, (UINT64_C(1) << 41) - 1);
        u64Min = u64 < u64Min ? u64 : u64Min;
        u64Max = u64 > u64Max ? u64 : u64Max;
    }
    // Both halves of the range are reached.
    EXPECT_LT(u64Min, UINT64_C(3) << 39);
    EXPECT_GT(u64Max, UINT64_C(3) << 39);
    EXPECT_LE(RTRandGenU64Ex(m_hRand, 0, UINT64_MAX), UINT64_MAX);
}

TEST_F(RandPM, SaveStateNeedsMoreThan24Bytes)
{
    char szState[32];
    memset(szState, '#', sizeof(szState));
    size_t cb = 24;
    EXPECT_EQ(RTRandGenSaveState(m_hRand, szState, &cb), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, 25u);
    EXPECT_EQ(szState[0], '#');
    cb = 25;
    EXPECT_EQ(RTRandGenSaveState(m_hRand, szState, &cb), SUCCESS);
    EXPECT_STREQ(szState, "PM:20080806,00000000,00;");
}

TEST_F(RandPM, RestoreRoundTrip)
{
    ASSERT_EQ(RTRandGenSeed(m_hRand, 12345), SUCCESS);
    RTRandGenU32Ex(m_hRand, 0, UINT32_MAX); // leaves spare bits
    std::string const strSaved = State();
    EXPECT_EQ(Lower(strSaved), "pm:6ac05600,1ab01580,1c;");

    uint32_t au32First[16];
    for (uint32_t &u32 : au32First)
        u32 = RTRandGenU32Ex(m_hRand, 0, UINT32_MAX);
    ASSERT_EQ(RTRandGenRestoreState(m_hRand, strSaved.c_str()), SUCCESS);
    EXPECT_EQ(State(), strSaved);
    for (uint32_t u32 : au32First)
        EXPECT_EQ(RTRandGenU32Ex(m_hRand, 0, UINT32_MAX), u32);

    // Either case of hexadecimal digits.
    ASSERT_EQ(RTRandGenRestoreState(m_hRand, "PM:6ac05600,1ab01580,1C;"), SUCCESS);
    EXPECT_EQ(Lower(State()), "pm:6ac05600,1ab01580,1c;");
}

TEST_F(RandPM, RestoreRejectsOtherShapes)
{
    static const char *const s_apszBad[] = {
        "",
        "PM:",
        "PM:20080806,00000000,00",
        "PM:20080806,00000000,00;x",
        "PM:20080806,00000000,0;",
        "PM:2008080,00000000,00;",
        "PM:200808060,00000000,00;",
        "PM:2008080g,00000000,00;",
        "PM:20080806;00000000,00;",
        "PM:20080806,00000000;00;",
        "PM: 2008080,00000000,00;",
        "PM:0x080806,00000000,00;",
        "pm:20080806,00000000,00;",
        "XX:20080806,00000000,00;",
        "PM:20080806,00000000,00,",
    };
    ASSERT_EQ(RTRandGenSeed(m_hRand, 99), SUCCESS);
    std::string const strBefore = State();
    for (const char *psz : s_apszBad)
    {
        EXPECT_EQ(RTRandGenRestoreState(m_hRand, psz), ERR_PARSE_ERROR) << psz;
        EXPECT_EQ(State(), strBefore) << psz;
    }
}

TEST(RandGen, BadHandles)
{
    EXPECT_EQ(RTRandGenDestroy(NIL_RTRAND), SUCCESS);
    EXPECT_EQ(RTRandGenSeed(NIL_RTRAND, 1), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTRandGenU32Ex(NIL_RTRAND, 0, 35), UINT32_MAX);
    EXPECT_EQ(RTRandGenU64Ex(NIL_RTRAND, 0, 35), UINT64_MAX);
    RTRandGenBytes(NIL_RTRAND, nullptr, 4);

    RTRAND const hNearNull = reinterpret_cast<RTRAND>(uintptr_t(0x10));
    EXPECT_EQ(RTRandGenDestroy(hNearNull), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTRandGenSeed(hNearNull, 1), ERR_INVALID_HANDLE);

    // A record whose magic says it was destroyed.
    RTRANDINT Dead = {};
    Dead.u32Magic = RTRANDINT_MAGIC_DEAD;
    EXPECT_EQ(RTRandGenSeed(&Dead, 1), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTRandGenU32Ex(&Dead, 0, 35), UINT32_MAX);
    EXPECT_EQ(RTRandGenDestroy(&Dead), ERR_INVALID_HANDLE);
    char szState[32];
    size_t cb = sizeof(szState);
    EXPECT_EQ(RTRandGenSaveState(&Dead, szState, &cb), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTRandGenRestoreState(&Dead, "PM:20080806,00000000,00;"), ERR_INVALID_HANDLE);
}

TEST(RandGen, DestroySetsDeadMagic)
{
    RTRAND hRand = NIL_RTRAND;
    ASSERT_EQ(RTRandGenCreateParkMiller(&hRand), SUCCESS);
    EXPECT_EQ(hRand->u32Magic, RTRANDINT_MAGIC);
    EXPECT_EQ(RTRANDINT_MAGIC_DEAD, UINT32_C(0xE6ACEEE7));
    EXPECT_EQ(RTRandGenDestroy(hRand), SUCCESS);
}

TEST(RandGen, NoSystemGenerator)
{
    RTRAND hRand = reinterpret_cast<RTRAND>(uintptr_t(0x12345678));
    EXPECT_EQ(RTRandGenCreateSystem(&hRand), ERR_NOT_SUPPORTED);
    EXPECT_EQ(hRand, NIL_RTRAND);
}

// The shared generator's seed comes from the system's random source, fresh
// on every call: 64 seeds of 64 bits are all different (a repeat would have
// odds of about 2^-52).
TEST(RandProcess, SystemSeedIsFreshEachCall)
{
    std::set<uint64_t> seeds;
    for (int i = 0; i < 64; i++)
    {
        uint64_t u64Seed = 1;
        ASSERT_EQ(rtRandSystemSeed(&u64Seed), SUCCESS);
        seeds.insert(u64Seed);
    }
    EXPECT_EQ(seeds.size(), 64u);
}

TEST(RandProcess, DrawsFromTheSharedGenerator)
{
    for (int i = 0; i < 1000; i++)
        ASSERT_LE(RTRandU32Ex(0, 35), 35u);
    EXPECT_EQ(RTRandU32Ex(9, 9), 9u);

    // Seeding the shared generator makes its draws follow the known sequence.
    RTRAND const hShared = rtRandProcessGenerator();
    ASSERT_NE(hShared, NIL_RTRAND);
    EXPECT_EQ(rtRandProcessGenerator(), hShared);
    ASSERT_EQ(RTRandGenSeed(hShared, 1), SUCCESS);
    EXPECT_EQ(RTRandU32Ex(0, 35), 15u);
    EXPECT_EQ(RTRandU32Ex(0, 35), 12u);
    EXPECT_EQ(RTRandU32Ex(0, 0x7FFFFFFE), 1622650073u);
}

} // namespace
