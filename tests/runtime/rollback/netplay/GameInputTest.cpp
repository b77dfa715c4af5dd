// Game input and its delta compression: the description text, comparison, the
// method the encoder picks and the bits it costs, decoding (used, skipped, and
// refused when the stream names bits outside the input).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/BitVector.h"
#include "runtime/rollback/netplay/GameInput.h"
#include "runtime/rollback/netplay/GameInputCompressor.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace {

using Rollback::BitVectorReader;
using Rollback::BitVectorWriter;
using Rollback::GameInput;
using Rollback::GameInputCompressor;

constexpr int kMessageBits = 32768;

GameInput MakeInput(std::vector<uint8_t> bytes, int generation = 0, int frame = 0) {
    GameInput input;
    input.init(bytes.data(), static_cast<int>(bytes.size()));
    input.generation = generation;
    input.frame = frame;
    return input;
}

// The text is copied into the returned string before the local buffer goes away.
std::string Desc(const GameInput& input, bool show_frame = true) {
    char text[Rollback::kGameInputDescBytes];
    input.desc(text, sizeof text, show_frame);
    return text;
}

TEST(GameInput, DescriptionListsBitsInGroupsOfEight) {
    // Bits are printed lowest first, so 0x03 reads 11000000 and 0x80 reads 00000001.
    EXPECT_EQ(Desc(MakeInput({0x03}, 0, 5)), "(gen: 0, frame: 5, size: 1, bits: 11000000)");
    EXPECT_EQ(Desc(MakeInput({0x05, 0x80}, 3, 17)), "(gen: 3, frame: 17, size: 2, bits: 10100000 00000001)");
    EXPECT_EQ(Desc(MakeInput({0x01}), false), "(size:1, bits: 10000000)");
    // Bounded by the buffer: what fits, always terminated, no space left.
    char small[12];
    // The buffer takes 11 characters and the terminator. The return value counts the space left
    // including the terminator's byte, so 1 means full.
    EXPECT_EQ(MakeInput({0xFF}, 0, 5).desc(small, sizeof small), 1u);
    EXPECT_STREQ(small, "(gen: 0, fr");
}

TEST(GameInput, EqualComparesFramesUnlessBitsOnly) {
    const GameInput a = MakeInput({1, 2}, 0, 4);
    GameInput later = a;
    later.frame = 5;
    // Each failed comparison logs its reason, so the capture has to start before the first one.
    rollback_test::LogCapture capture;
    EXPECT_FALSE(a.equal(later));
    EXPECT_TRUE(a.equal(later, true));
    GameInput other_bits = a;
    other_bits.bits[1] = 3;
    EXPECT_FALSE(a.equal(other_bits, true));
    // The extra byte is zero, yet the inputs differ: size is compared as well as bits.
    EXPECT_FALSE(a.equal(MakeInput({1, 2, 0}, 0, 4)));
    const std::string log = capture.take();
    EXPECT_NE(log.find("frames don't match: 4, 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("bits don't match\n"), std::string::npos);
    EXPECT_NE(log.find("sizes don't match: 2, 3\n"), std::string::npos);
}

// The writer sets and clears bits in place, least significant first.
TEST(BitVector, WritesOverOldBitsAndReadsThemBack) {
    // Starting from all ones shows that writing a zero really clears the bit. Bits 0 to 2 become 1
    // 0 1 and bits 3 to 10 become 0, which leaves 0x05 and, with bits 11 to 15 untouched, 0xF8.
    uint8_t data[2] = {0xFF, 0xFF};
    BitVectorWriter writer(data, 16);
    writer.Write(0x5, 3);   // 1 0 1
    writer.Write(0x00, 8);  // eight zeros across the byte boundary
    writer.Write(0, 0);     // nothing
    EXPECT_EQ(writer.GetOffset(), 11);
    EXPECT_EQ(data[0], 0x05);
    EXPECT_EQ(data[1], 0xF8);
    // The reader is limited to the 11 bits written, not to the two bytes behind them, so it
    // refuses a twelfth.
    BitVectorReader reader(data, 11);
    EXPECT_EQ(reader.Read(3), 0x5u);
    EXPECT_EQ(reader.Read(8), 0x00u);
    EXPECT_FALSE(reader.CanRead(1));
}

struct EncodeCase {
    const char* what;
    std::vector<uint8_t> previous;
    std::vector<uint8_t> current;
    // An unchanged input is a single 0 bit with no method field. Its case uses 99 so that the
    // method check below is skipped.
    unsigned method;
    int bits;
};

// A changed input costs 1 bit plus 2 for the method. Method 0 adds a flag, an index and a value
// bit per changed bit; method 1 adds a flag, an index and 8 bits per changed byte; both end with a
// 0 bit. Method 2 adds the whole input. One byte of 10 costs 3 + (1 + 4 + 8) + 1 = 17. An index
// takes 4 bits, or 8 when there are more than 16 positions, hence 21 for the 20-byte input.
TEST(GameInputCompressor, PicksTheCheapestMethod) {
    const EncodeCase cases[] = {
        {"unchanged", {1, 2, 3}, {1, 2, 3}, 99, 1},
        {"8 bytes, two bits in two bytes", {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0x80}, 0, 24},
        {"3 bytes all flipped", {0, 0, 0}, {0xFF, 0xFF, 0xFF}, 2, 27},
        {"10 bytes, one byte fully changed", std::vector<uint8_t>(10, 0), {0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0}, 1, 17},
        {"8 bytes, four bits in three bytes (tie)",
         std::vector<uint8_t>(8, 0),
         {0x03, 0, 0x10, 0, 0, 0x40, 0, 0},
         1,
         43},
        {"2 bytes, bit 9", {0, 0}, {0, 0x02}, 0, 10},
        {"4 bytes all flipped", {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 2, 35},
        {"20 bytes, one byte",
         std::vector<uint8_t>(20, 0),
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
         1,
         21},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const GameInput previous = MakeInput(c.previous);
        const GameInput current = MakeInput(c.current);
        uint8_t buffer[kMessageBits / 8] = {};
        BitVectorWriter writer(buffer, kMessageBits);
        GameInputCompressor::EncodeGameInput(current, previous, writer);
        EXPECT_EQ(writer.GetOffset(), c.bits);
        if (c.method <= 3) {
            // This reader only peeks at the header. The decode below starts again from bit 0 with
            // its own reader.
            BitVectorReader reader(buffer, writer.GetOffset());
            EXPECT_EQ(reader.Read(1), 1u);
            EXPECT_EQ(reader.Read(2), c.method);
        }
        // Decoding into the previous input gives the current one and consumes
        // exactly what was written.
        GameInput decoded = previous;
        BitVectorReader reader(buffer, writer.GetOffset());
        ASSERT_TRUE(GameInputCompressor::DecodeGameInput(decoded, reader, true));
        EXPECT_EQ(reader.GetOffset(), c.bits);
        EXPECT_TRUE(decoded.equal(current, true));
    }
}

// Many inputs of each size, each changed at random against the one before:
// a stream that decodes back to the same inputs, with use false reading the
// same bits and changing nothing.
TEST(GameInputCompressor, StreamsRoundTripAndSkip) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    for (int size = 1; size <= Rollback::GAMEINPUT_MAX_BYTES; size++) {
        SCOPED_TRACE(size);
        std::vector<GameInput> inputs;
        GameInput current = GameInput::Empty(size);
        for (int i = 0; i < 40; i++) {
            // Zero changes is a wanted outcome, as it puts unchanged inputs into the stream. The
            // full rewrite, about one time in nine, brings in large changes.
            const int changes = static_cast<int>(random() % 4);
            for (int c = 0; c < changes; c++) {
                const int bit = static_cast<int>(random() % static_cast<unsigned>(size * 8));
                if (random() % 2)
                    current.set(bit);
                else
                    current.clear(bit);
            }
            if (random() % 9 == 0)
                for (int b = 0; b < size; b++) current.bits[b] = static_cast<uint8_t>(random());
            inputs.push_back(current);
        }
        std::vector<uint8_t> buffer(kMessageBits / 8);
        BitVectorWriter writer(buffer.data(), kMessageBits);
        // Each input is encoded against the one before it and the first against an empty input, so
        // the decoder has to start from the same empty input and decode in place.
        GameInput base = GameInput::Empty(size);
        for (const GameInput& input : inputs) {
            GameInputCompressor::EncodeGameInput(input, base, writer);
            base = input;
        }
        GameInput decoded = GameInput::Empty(size);
        BitVectorReader reader(buffer.data(), writer.GetOffset());
        for (const GameInput& input : inputs) {
            ASSERT_TRUE(GameInputCompressor::DecodeGameInput(decoded, reader, true));
            ASSERT_TRUE(decoded.equal(input, true));
        }
        EXPECT_TRUE(reader.AtEnd());
        // The number of bits an entry takes depends on the stream and the input size, not on the
        // base. The skipper therefore stays aligned although its input never follows the changes.
        GameInput untouched = GameInput::Empty(size);
        BitVectorReader skipper(buffer.data(), writer.GetOffset());
        for (size_t i = 0; i < inputs.size(); i++) {
            ASSERT_TRUE(GameInputCompressor::DecodeGameInput(untouched, skipper, false));
        }
        EXPECT_EQ(skipper.GetOffset(), writer.GetOffset());
        EXPECT_TRUE(untouched.equal(GameInput::Empty(size), true));
    }
}

// An input message holds up to 4,095 bits: a stream of 4,000 bits of 8-byte
// inputs, each changing every byte, decodes to its last input.
TEST(GameInputCompressor, FourThousandBitMessageDecodesEveryInput) {
    std::vector<uint8_t> buffer(kMessageBits / 8);
    BitVectorWriter writer(buffer.data(), kMessageBits);
    GameInput base = GameInput::Empty(8);
    std::vector<GameInput> sent;
    // 67 bits each (1 + 2 + 64): 59 inputs make 3,953 bits, then single
    // unchanged-input bits fill up to 4,000.
    for (int i = 0; i < 59; i++) {
        GameInput input = GameInput::Empty(8);
        // Flipping every bit makes the whole input the cheapest form: 67 bits, against 3 + 8 * 13
        // + 1 = 108 as byte entries.
        for (int b = 0; b < 8; b++) input.bits[b] = static_cast<uint8_t>(~base.bits[b]);
        GameInputCompressor::EncodeGameInput(input, base, writer);
        sent.push_back(input);
        base = input;
    }
    while (writer.GetOffset() < 4000) {
        GameInputCompressor::EncodeGameInput(base, base, writer);
        sent.push_back(base);
    }
    ASSERT_EQ(writer.GetOffset(), 4000);
    GameInput decoded = GameInput::Empty(8);
    // The limit is the 4,000 bits written, not the buffer size. Zeros after them would otherwise
    // decode as more unchanged inputs.
    BitVectorReader reader(buffer.data(), 4000);
    size_t count = 0;
    while (!reader.AtEnd()) {
        ASSERT_TRUE(GameInputCompressor::DecodeGameInput(decoded, reader, true));
        // This has to come before sent[count] is read, so that a decoder finding too many inputs
        // fails here instead of indexing past the end.
        ASSERT_LT(count, sent.size());
        ASSERT_TRUE(decoded.equal(sent[count], true)) << count;
        count++;
    }
    EXPECT_EQ(count, sent.size());
}

// A peer's stream that names a byte or bit beyond the input, or ends early,
// is refused and the input keeps every byte it had.
TEST(GameInputCompressor, RefusesEntriesOutsideTheInput) {
    // The streams are written field by field because the encoder would not produce them. A 4-bit
    // index can name bytes up to 15, so a 4-byte input leaves room for an index such as 5. In the
    // first case the entry for byte 0 is valid, yet it must not be kept once the second is
    // refused.
    struct Case {
        const char* what;
        int size;
        std::vector<std::pair<unsigned, int>> fields;  // value, width
    } cases[] = {
        {"byte index 5 of a 4-byte input after a good entry",
         4,
         {{1, 1}, {1, 2}, {1, 1}, {0, 4}, {0xAA, 8}, {1, 1}, {5, 4}, {0xBB, 8}, {0, 1}}},
        {"byte index 200 of a 20-byte input", 20, {{1, 1}, {1, 2}, {1, 1}, {200, 8}, {0xBB, 8}, {0, 1}}},
        {"bit index 30 of a 3-byte input", 3, {{1, 1}, {0, 2}, {1, 1}, {30, 8}, {1, 1}, {0, 1}}},
        {"byte index 1 of a 1-byte input", 1, {{1, 1}, {1, 2}, {1, 1}, {1, 4}, {0xBB, 8}, {0, 1}}},
        {"stream ends inside a full input", 4, {{1, 1}, {2, 2}, {0xFF, 8}}},
        {"stream ends before the terminator", 4, {{1, 1}, {1, 2}, {1, 1}, {0, 4}, {0xAA, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t buffer[64] = {};
        BitVectorWriter writer(buffer, 512);
        for (auto [value, width] : c.fields) writer.Write(value, width);
        GameInput input = GameInput::Empty(c.size);
        // 0x11 differs from the values in the streams and from zero, so a stray write or a cleared
        // byte shows up.
        std::memset(input.bits, 0x11, static_cast<size_t>(c.size));
        const GameInput before = input;
        // Ending the reader at the last written bit is what makes the short streams short: the
        // full 4-byte input needs 32 bits and finds 8.
        BitVectorReader reader(buffer, writer.GetOffset());
        EXPECT_FALSE(GameInputCompressor::DecodeGameInput(input, reader, true));
        // The whole array is compared, not just the first size bytes, so a write beyond the input
        // is caught too.
        EXPECT_EQ(std::memcmp(input.bits, before.bits, sizeof input.bits), 0);
    }
}

}  // namespace
