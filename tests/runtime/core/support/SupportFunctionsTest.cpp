// MurmurHash3, bit helpers, path and text helpers, byte buffer, spine errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Murmur.h"
#include "runtime/core/support/SupportFunctions.h"

TEST(Murmur, ReferenceVectors) {
    EXPECT_EQ(murmurhash("", 0, 0), 0u);
    // With no input bytes, only the seed passes through the final mixing. Seed 0 stays 0, while
    // seed 1 is already scattered over the word.
    EXPECT_EQ(murmurhash("", 0, 1), 0x514E28B7u);
    // Four bytes make one full block with no tail. The shorter inputs below cover tails of three,
    // two and one byte, and the 13-byte text is three blocks plus a one-byte tail.
    EXPECT_EQ(murmurhash("\xff\xff\xff\xff", 4, 0), 0x76293B50u);
    EXPECT_EQ(murmurhash("\x21\x43\x65\x87", 4, 0), 0xF55B516Bu);
    EXPECT_EQ(murmurhash("\x21\x43\x65", 3, 0), 0x7E4A8634u);
    EXPECT_EQ(murmurhash("\x21\x43", 2, 0), 0xA0F7B07Au);
    EXPECT_EQ(murmurhash("\x21", 1, 0), 0x72661CF4u);
    EXPECT_EQ(murmurhash("Hello, world!", 13, 1234), 0xFAF6CDB3u);
}

TEST(Bits, PowersAndLogs) {
    EXPECT_EQ(NextPowerOfTwo(17), 32u);
    EXPECT_EQ(NextPowerOfTwo(32), 32u);
    // Zero is passed through as 0 and not raised to 1, so a caller that needs a usable size has to
    // treat it separately.
    EXPECT_EQ(NextPowerOfTwo(0), 0u);
    EXPECT_EQ(NextPowerOfTwo(1), 1u);
    EXPECT_EQ(FastLog2(1), 0);
    EXPECT_EQ(FastLog2(0x80000000u), 31);
    // The logarithm is rounded down: 1000 lies between 512 and 1024, which gives 9.
    EXPECT_EQ(FastLog2(1000), 9);
    EXPECT_FALSE(IsBigEndian());
}

TEST(Paths, ExtractFilePath) {
    struct Case {
        const char* path;
        bool keep;
        const char* expected;
    } cases[] = {
        {"dir/sub/file.txt", true, "dir/sub/"},
        {"dir/sub/file.txt", false, "dir/sub"},
        {"file.txt", true, ""},
        {"/file", false, ""},
        {"/file", true, "/"},
        {"a\\b\\c.txt", true, "a\\b\\"},
        {"d\xc3\xa9r/x", false, "d\xc3\xa9r"},
    };
    for (const Case& c : cases) {
        char* out = ExtractFilePath(c.path, c.keep);
        EXPECT_STREQ(out, c.expected) << c.path;
        // The result is a block of its own from MemoryManager, even when the path is empty, and
        // the caller has to free it.
        MemoryManager::Free(out);
    }
}

TEST(Text, WideningKeepsTheSignAndNarrowingTheLowByte) {
    uint16_t* wide = ASCIIToUnicode("A\xe9");
    EXPECT_EQ(wide[0], 0x41);
    // The byte 0xE9 is widened as a signed char, -23, so the upper byte fills with ones and gives
    // 0xFFE9.
    EXPECT_EQ(wide[1], 0xFFE9);
    EXPECT_EQ(wide[2], 0);
    char* narrow = UnicodeToASCII(wide);
    EXPECT_STREQ(narrow, "A\xe9");
    MemoryManager::Free(wide);
    MemoryManager::Free(narrow);
    // 0x141 keeps only its low byte 0x41, the letter A. Conversion stops at the zero unit, so 0x43
    // is not reached.
    const uint16_t units[] = {0x141, 0x42, 0, 0x43};
    narrow = UnicodeToASCII(units);
    EXPECT_STREQ(narrow, "AB");
    MemoryManager::Free(narrow);
}

TEST(ByteBuffer, CopiesOnlyWhatFits) {
    uint8_t storage[6] = {};
    Buffer b;
    b.m_pData = storage;
    b.m_Size = 6;
    const uint8_t in[4] = {1, 2, 3, 4};
    b.WriteByteArray(4, in);
    EXPECT_EQ(b.m_Position, 4u);
    // Two of the six bytes are left and four are asked for. The write is all or nothing, so
    // neither the position nor byte 4 changes.
    b.WriteByteArray(4, in);  // does not fit: nothing copied
    EXPECT_EQ(b.m_Position, 4u);
    EXPECT_EQ(storage[4], 0);
    b.m_Position = 0;
    uint8_t out[4] = {};
    b.ReadByteArray(4, out);
    EXPECT_EQ(0, std::memcmp(in, out, 4));
    // Reads follow the same rule: from position 4, four more bytes would pass the size of 6, and
    // the position stays.
    b.ReadByteArray(4, out);
    EXPECT_EQ(b.m_Position, 4u);
}

TEST(SpineErrors, KeptCutAndCounted) {
    // The error count is global and may already hold errors from earlier tests, so only the
    // difference is checked.
    const int before = g_totalSpineErrors;
    testing::internal::CaptureStdout();
    // The %s has to come out unchanged, which shows that the message is treated as text and not as
    // a format string.
    ReportSpineError("bad bone %s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Spine Error:bad bone %s\n");
    EXPECT_STREQ(g_lastSpineError, "bad bone %s");
    const std::string longText(3000, 'q');
    testing::internal::CaptureStdout();
    ReportSpineError(longText.c_str());
    testing::internal::GetCapturedStdout();
    // The kept copy is cut to 1023 characters plus the terminator.
    EXPECT_EQ(std::strlen(g_lastSpineError), 1023u);
    EXPECT_EQ(g_totalSpineErrors, before + 2);
}
