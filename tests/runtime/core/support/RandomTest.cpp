// The random generator: seeding schemes, draw ranges and state save.
#include <gtest/gtest.h>

#include "runtime/core/support/Random.h"

TEST(Random, PlainSeedZeroGivesTheStartState) {
    static const uint32_t kStart[16] = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D, 0x351, 0xAFB,
                                        0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64, 0x368, 0xB46};
    // Seeding with another value and drawing once moves both the words and the index away from the
    // start state, so the checks below can pass only if seeding with 0 resets them.
    InitRandom(12345);
    ZVRandom();
    EXPECT_EQ(InitRandom(0), 0u);
    RndState s;
    GetRndState(&s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.state[i], kStart[i]) << i;
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(s.seed, 0u);
}

TEST(Random, ExtendedSeedWords) {
    EXPECT_EQ(InitRandomExt(0), 0u);
    RndState s;
    GetRndState(&s);
    EXPECT_EQ(s.state[0], 2531011u);
    EXPECT_EQ(s.state[1], 505908858u);
    // The extended seeding leaves the top bit of its words clear, so the start words have 31
    // significant bits.
    for (uint32_t w : s.state) EXPECT_EQ(w & 0x80000000u, 0u);
}

TEST(Random, SavedStateReplaysTheSameDraws) {
    InitRandomExt(99);
    ZVRandom();
    RndState s;
    GetRndState(&s);
    // The two initialisers run from left to right, so a is the earlier draw. The replay below
    // relies on that order.
    const uint32_t a = ZVRandom(), b = ZVRandom();
    // One more draw moves the generator beyond the values to be replayed, so restoring has to
    // rewind three steps.
    ZVRandom();
    SetRndState(&s);
    EXPECT_EQ(ZVRandom(), a);
    EXPECT_EQ(ZVRandom(), b);
}

TEST(Random, DifferentSeedsGiveDifferentSequences) {
    InitRandom(1);
    const uint32_t a = ZVRandom();
    InitRandom(2);
    EXPECT_NE(ZVRandom(), a);
}

TEST(Random, DrawRanges) {
    InitRandom(7);
    bool sawFive = false, sawZero = false;
    for (int i = 0; i < 2000; ++i) {
        // A negative bound draws from the same range as its magnitude: -6 gives 0 to 5. The two
        // flags show that both ends are reached.
        const uint32_t r = ZVRandom(-6);
        EXPECT_LT(r, 6u);
        sawFive |= r == 5;
        sawZero |= r == 0;
        EXPECT_LE(iZVRandom(), 2147483647);
        EXPECT_GE(iZVRandom(), 0);
        const double f1 = fZVRandom(1.0);
        EXPECT_GE(f1, 0.0);
        EXPECT_LT(f1, 1.0);
        const double f10 = fZVRandom(10.0);
        EXPECT_LT(f10, 10.0);
    }
    EXPECT_TRUE(sawFive);
    EXPECT_TRUE(sawZero);
}

TEST(Random, WellOutputMatchesTheReferenceStep) {
    // One step of WELL512a computed by hand from the start state (index 0).
    InitRandom(0);
    const uint32_t s[16] = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D, 0x351, 0xAFB,
                            0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64, 0x368, 0xB46};
    // With the index at 0, the step reads slots 0, 13, 9 and 15, which are the index plus those
    // offsets modulo 16.
    uint32_t a = s[0], c = s[13];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[9];
    c ^= c >> 11;
    a = b ^ c;
    const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    const uint32_t z = s[15];
    const uint32_t expected = z ^ b ^ d ^ (z << 2) ^ (b << 18) ^ (c << 28);
    EXPECT_EQ(ZVRandom(), expected);
    // The index steps down by one modulo 16, so from 0 it wraps to 15.
    EXPECT_EQ(g_RndIndex, 15);
}
