// The byte ring: capacity one below its size, partial writes and reads,
// wrapping across the end of the block, and the refused size of 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/audio/core/host/RingBuffer.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

using RingBuffer = audiotest::AudioTest;

// One byte always stays unused, so a full ring can be told from an empty one by its two indices.
TEST_F(RingBuffer, AnEightByteRingHoldsSevenAndWritesWhatFits) {
    auto ring = ZVRingBuffer::Create(8);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->LengthFree(), 7u);
    EXPECT_EQ(ring->LengthUsed(), 0u);
    uint8_t out[16] = {};
    EXPECT_EQ(ring->Read(out, sizeof out), 0u) << "an empty ring reads nothing";

    const uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Write returns how many bytes it took: here 1 to 7. The bytes 8, 9 and 10 are dropped, so a
    // caller must offer the rest again.
    EXPECT_EQ(ring->Write(in, 10), 7u);
    EXPECT_EQ(ring->LengthFree(), 0u);
    EXPECT_EQ(ring->LengthUsed(), 7u);
    EXPECT_EQ(ring->Write(in, 1), 0u) << "a full ring takes nothing";
    EXPECT_EQ(ring->Read(out, 16), 7u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), std::vector<uint8_t>(in, in + 7));
}

TEST_F(RingBuffer, DataWrapsAcrossTheEndOfTheBlockInOrder) {
    auto ring = ZVRingBuffer::Create(8);
    ASSERT_NE(ring, nullptr);
    uint8_t out[8] = {};
    const uint8_t first[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(ring->Write(first, 5), 5u);
    // One byte, the 5, stays unread, so 7 - 1 = 6 bytes are free, just enough for the second
    // write.
    ASSERT_EQ(ring->Read(out, 4), 4u);  // read index 4, write index 5
    const uint8_t second[6] = {6, 7, 8, 9, 10, 11};
    EXPECT_EQ(ring->Write(second, 6), 6u);  // indices 5, 6, 7 then 0, 1, 2
    EXPECT_EQ(ring->LengthUsed(), 7u);
    // The read crosses the end of the block too, and gives the old 5 before the six new bytes.
    EXPECT_EQ(ring->Read(out, 8), 7u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ring->LengthUsed(), 0u);
}

TEST_F(RingBuffer, ASizeOfZeroIsRefusedAndLogged) {
    // Refusal is a null result, so callers have to check it before use.
    EXPECT_EQ(ZVRingBuffer::Create(0), nullptr);
    EXPECT_TRUE(audiotest::Logged("Error: A ring buffer cannot have a size of 0 bytes\n"));
}

}  // namespace
