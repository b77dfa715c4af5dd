// CRC-32 (no final complement), MD5 and SHA-1.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Digest.h"

namespace {

std::string Hex(const uint8_t* p, int n) {
    std::string s;
    char b[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string Md5(const std::string& text) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, text.data(), static_cast<unsigned>(text.size()));
    MD5Final(&ctx);
    return Hex(ctx.digest, 16);
}

std::string Sha1(const std::string& text) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, text.data(), static_cast<unsigned>(text.size()));
    EXPECT_TRUE(SHA1Result(&ctx));
    char b[41];
    std::snprintf(b, sizeof b, "%08x%08x%08x%08x%08x", ctx.Intermediate_Hash[0], ctx.Intermediate_Hash[1],
                  ctx.Intermediate_Hash[2], ctx.Intermediate_Hash[3], ctx.Intermediate_Hash[4]);
    return b;
}

}  // namespace

// First in this program: the table has not been built by anyone yet.
TEST(Crc, FirstUseBuildsTheTable) {
    EXPECT_EQ(CalcCRC("abc"), 0xCADBBE3Du);
    EXPECT_TRUE(g_crcTableInitialised);
    EXPECT_TRUE(CheckFastCRC());
}

TEST(Crc, TextAndDataForms) {
    EXPECT_EQ(CalcCRC("123456789"), 0x340BC6D9u);
    EXPECT_EQ(~CalcCRC("123456789"), 0xCBF43926u);
    EXPECT_EQ(CalcCRC(""), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC_string(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC_string("abc"), 0xCADBBE3Du);
    const char* data = "123456789";
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), 9), 0x340BC6D9u);
    // A length short of one eight-byte block.
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), 8), CalcCRC("12345678"));
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), 0), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), -3), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), 0, 5u), 5u);
    // Continuing from a start value chains.
    EXPECT_EQ(CalcCRC("6789", CalcCRC("12345")), 0x340BC6D9u);
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data + 4), 5, CalcCRC(static_cast<const void*>(data), 4)), 0x340BC6D9u);
}

TEST(Crc, IntegerForms) {
    const int v = 0x04030201;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(CalcCRC(v), CalcCRC(static_cast<const void*>(bytes), 4));
    const uint64_t w = 0x0807060504030201ull;
    const uint8_t bytes8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(CalcCRC(w), CalcCRC(static_cast<const void*>(bytes8), 8));
}

TEST(Md5, KnownDigests) {
    EXPECT_EQ(Md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Md5, PiecewiseUpdateEqualsWhole) {
    std::string text(200, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    MD5_CTX ctx;
    MD5Init(&ctx);
    for (size_t i = 0; i < text.size(); i += 7)
        MD5Update(&ctx, text.data() + i, static_cast<unsigned>(std::min<size_t>(7, text.size() - i)));
    MD5Final(&ctx);
    EXPECT_EQ(Hex(ctx.digest, 16), Md5(text));
}

TEST(Sha1, KnownDigests) {
    EXPECT_EQ(Sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1(std::string(1000, 'a')), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
    // 55 and 56 bytes: the padding fits, or needs a second block.
    EXPECT_EQ(Sha1(std::string(55, 'a')), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
    EXPECT_EQ(Sha1(std::string(56, 'a')), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
}

TEST(Sha1, InputAfterResultCorruptsTheContext) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    SHA1Input(&ctx, "abc", 3);
    ASSERT_TRUE(SHA1Result(&ctx));
    SHA1Input(&ctx, "", 0);  // a length of 0 is ignored
    EXPECT_TRUE(SHA1Result(&ctx));
    SHA1Input(&ctx, "d", 1);
    EXPECT_FALSE(SHA1Result(&ctx));
}

// Eight bytes at a time must give what one byte at a time gives, for every
// length around the eight-byte steps and every alignment of the start.
TEST(Crc, BlocksOfAnyLengthAndAlignmentMatchTheBytewiseSum) {
    uint8_t data[80];
    for (int i = 0; i < 80; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int offset = 0; offset < 8; ++offset) {
        for (int length = 0; length <= 70; ++length) {
            uint32_t expected = 0xFFFFFFFFu;
            for (int i = 0; i < length; ++i) {
                expected ^= data[offset + i];
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 1) ? (expected >> 1) ^ 0xEDB88320u : expected >> 1;
            }
            EXPECT_EQ(CalcCRC(static_cast<const void*>(data + offset), length), expected) << offset << " " << length;
        }
    }
    // A text and a chain of starts: the sum of the whole equals the sum of its parts.
    const char* text = "a study planner spreads the week's work over free time";
    const uint32_t whole = CalcCRC(text);
    EXPECT_EQ(CalcCRC(text + 13, CalcCRC(static_cast<const void*>(text), 13)), whole);
}

// Long inputs at every start alignment, against one table lookup per byte:
// lengths run past many eight-byte blocks (and any wider block a faster loop
// might take), and a split at any point chains to the sum of the whole.
TEST(Crc, LongInputsOfRandomLengthMatchOneLookupPerByte) {
    std::mt19937 random(78);
    std::vector<uint8_t> data(4100 + 8);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    InitFastCRC();
    const auto bytewise = [](const uint8_t* p, int n, uint32_t crc) {
        for (int i = 0; i < n; ++i) crc = (crc >> 8) ^ g_crcTable[(crc ^ p[i]) & 0xFF];
        return crc;
    };
    std::uniform_int_distribution<int> anyLength(0, 4100);
    for (int round = 0; round < 40; ++round) {
        const int length = round == 0 ? 4100 : anyLength(random);
        for (int offset = 0; offset < 8; ++offset) {
            const uint8_t* p = data.data() + offset;
            const uint32_t whole = bytewise(p, length, 0xFFFFFFFFu);
            ASSERT_EQ(CalcCRC(static_cast<const void*>(p), length), length > 0 ? whole : 0xFFFFFFFFu)
                << offset << " " << length;
            const int split = length > 0 ? std::uniform_int_distribution<int>(0, length)(random) : 0;
            EXPECT_EQ(CalcCRC(static_cast<const void*>(p + split), length - split,
                              CalcCRC(static_cast<const void*>(p), split, 0xFFFFFFFFu)),
                      whole)
                << offset << " " << length << " " << split;
        }
    }
}
