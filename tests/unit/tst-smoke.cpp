/*
 * Checks that a tagged zeroed allocation is zero in all 64 bytes and that its duplicate ends in
 * zero too.
 */
#include <gtest/gtest.h>
#include <pryx/mem.h>

TEST(Mem, AllocZeroed)
{
    unsigned char *pb = (unsigned char *)RTMemAllocZTag(64, "tests/unit/tst-smoke");
    ASSERT_NE(pb, nullptr);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(pb[i], 0);
    unsigned char *pb2 = (unsigned char *)RTMemDupTag(pb, 64, "tests/unit/tst-smoke");
    ASSERT_NE(pb2, nullptr);
    EXPECT_EQ(pb2[63], 0);
    RTMemFree(pb2);
    RTMemFree(pb);
}
