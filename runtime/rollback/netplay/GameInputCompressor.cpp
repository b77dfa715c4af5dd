/*
 * Writes an input as its difference from a previous one, and reads it back onto an input that
 * already holds that previous one. The stream is one bit for "changed", two bits for the method,
 * then the changed bits, the changed bytes or the whole input. Neither the size nor the previous
 * input is in the stream, so both ends must agree on them. The encoder estimates the cost of each
 * method and takes the cheapest; the decoder asks CanRead before each read, since the reader
 * asserts on a short stream.
 */
#include "runtime/rollback/netplay/GameInputCompressor.h"

#include <bit>

namespace Rollback {
namespace {

// Reaches indices 0 to 15.
constexpr int kSmallIndexBits = 4;
// Reaches indices 0 to 255, enough for the 240 bits of a 30-byte input. Inputs of more than 32
// bytes would need a wider index.
constexpr int kLargeIndexBits = 8;
constexpr int kMethodWidth = 2;
constexpr int kByteBits = 8;
// Inputs of fewer bytes than this address their bits with a small index.
constexpr int kSmallBitIndexBelowBytes = 3;
// Inputs of at most this many bytes address their bytes with a small index.
constexpr int kSmallByteIndexUpToBytes = 16;
// The cost of one change as the method is chosen: its index and value bits.
constexpr unsigned kBitCostSmallIndex = 5;
// Index plus value: 8 + 1 here, 8 more value bits for a byte. The marker bit before each entry is
// not counted. The costs steer the choice alone; the decoder reads the method from the stream.
constexpr unsigned kBitCostLargeIndex = 9;
constexpr unsigned kByteCostSmallIndex = 12;
constexpr unsigned kByteCostLargeIndex = 16;

// Two bytes have 16 bits, the most a 4-bit index can name; a third byte would need indices up to
// 23.
bool SmallBitIndex(int size) { return size < kSmallBitIndexBelowBytes; }
bool SmallByteIndex(int size) { return size <= kSmallByteIndexUpToBytes; }

}  // namespace

// Going from 0x0F to 0x05 differs by 0x0A, which adds two changed bits and one changed byte. Both
// inputs are taken to have current's size.
void GameInputCompressor::CalculateChanges(const GameInput& current, const GameInput& previous, int& changed_bits,
                                           int& changed_bytes) {
    changed_bits = 0;
    changed_bytes = 0;
    for (int i = 0; i < current.size; i++) {
        const unsigned diff = static_cast<unsigned>(current.bits[i] ^ previous.bits[i]);
        if (diff == 0) continue;
        changed_bits += std::popcount(diff);
        changed_bytes++;
    }
}

// The width used is not written to the stream; ReadIndex must be given the same choice, which both
// ends derive from the input size.
void GameInputCompressor::WriteIndex(BitVectorWriter& writer, int index, bool small_index) {
    writer.Write(static_cast<unsigned>(index), small_index ? kSmallIndexBits : kLargeIndexBits);
}

int GameInputCompressor::ReadIndex(BitVectorReader& reader, bool small_index) {
    return static_cast<int>(reader.Read(small_index ? kSmallIndexBits : kLargeIndexBits));
}

void GameInputCompressor::EncodeGameInputAsBits(const GameInput& current, const GameInput& previous,
                                                BitVectorWriter& writer, bool small_index) {
    for (int bit = 0; bit < current.size * kByteBits; bit++) {
        if (current.value(bit) == previous.value(bit)) continue;
        // A 1 announces an entry and a 0 ends the list, so no count is needed.
        writer.Write(1, 1);
        WriteIndex(writer, bit, small_index);
        // The new value is sent rather than a flip, so the result does not depend on what the bit
        // held before.
        writer.Write(current.value(bit) ? 1 : 0, 1);
    }
    writer.Write(0, 1);
}

void GameInputCompressor::EncodeGameInputAsBytes(const GameInput& current, const GameInput& previous,
                                                 BitVectorWriter& writer, bool small_index) {
    for (int i = 0; i < current.size; i++) {
        if (current.bits[i] == previous.bits[i]) continue;
        writer.Write(1, 1);
        WriteIndex(writer, i, small_index);
        writer.Write(current.bits[i], kByteBits);
    }
    writer.Write(0, 1);
}

// Needs no markers and no end bit, because the reader knows the length from the size.
void GameInputCompressor::EncodeGameInputAsFull(const GameInput& current, BitVectorWriter& writer) {
    for (int i = 0; i < current.size; i++) writer.Write(current.bits[i], kByteBits);
}

void GameInputCompressor::EncodeGameInput(const GameInput& current, const GameInput& previous,
                                          BitVectorWriter& writer) {
    int changed_bits = 0;
    int changed_bytes = 0;
    CalculateChanges(current, previous, changed_bits, changed_bytes);
    // An input equal to the previous one costs a single bit.
    if (changed_bytes == 0) {
        writer.Write(0, 1);
        return;
    }
    writer.Write(1, 1);
    const int size = current.size;
    const unsigned bits_cost =
        static_cast<unsigned>(changed_bits) * (SmallBitIndex(size) ? kBitCostSmallIndex : kBitCostLargeIndex);
    const unsigned bytes_cost =
        static_cast<unsigned>(changed_bytes) * (SmallByteIndex(size) ? kByteCostSmallIndex : kByteCostLargeIndex);
    const unsigned full_cost = static_cast<unsigned>(size) * kByteBits;
    // With 2 bytes, one changed bit costs 5 against 12 and 16, so bits are sent; three changed
    // bits in one byte cost 15 against 12 and 16, so bytes are sent. With 1 byte and two changed
    // bits the costs are 10, 12 and 8, and the full input is sent. A tie between bytes and full
    // goes to full.
    if (bits_cost < full_cost && bits_cost < bytes_cost) {
        writer.Write(kMethodBits, kMethodWidth);
        EncodeGameInputAsBits(current, previous, writer, SmallBitIndex(size));
    } else if (bytes_cost >= full_cost) {
        writer.Write(kMethodFull, kMethodWidth);
        EncodeGameInputAsFull(current, writer);
    } else {
        writer.Write(kMethodBytes, kMethodWidth);
        EncodeGameInputAsBytes(current, previous, writer, SmallByteIndex(size));
    }
}

bool GameInputCompressor::DecodeGameInputAsBits(GameInput& input, BitVectorReader& reader, bool small_index, bool use) {
    const int index_bits = small_index ? kSmallIndexBits : kLargeIndexBits;
    for (;;) {
        if (!reader.CanRead(1)) return false;
        if (reader.Read(1) == 0) return true;
        // Index and value are checked together, so neither of the two reads below can run past the
        // end.
        if (!reader.CanRead(index_bits + 1)) return false;
        const int bit = ReadIndex(reader, small_index);
        const bool value = reader.Read(1) != 0;
        // The index field can name more than the input holds: for a 1-byte input a 4-bit index of
        // 9 is refused, since its bits are 0 to 7.
        if (bit >= input.size * kByteBits) return false;
        // An unused input is still read and checked to its end, which leaves the reader at
        // whatever follows it.
        if (!use) continue;
        if (value)
            input.set(bit);
        else
            input.clear(bit);
    }
}

bool GameInputCompressor::DecodeGameInputAsBytes(GameInput& input, BitVectorReader& reader, bool small_index,
                                                 bool use) {
    const int index_bits = small_index ? kSmallIndexBits : kLargeIndexBits;
    for (;;) {
        if (!reader.CanRead(1)) return false;
        if (reader.Read(1) == 0) return true;
        if (!reader.CanRead(index_bits + kByteBits)) return false;
        const int index = ReadIndex(reader, small_index);
        const unsigned value = reader.Read(kByteBits);
        // Must come before the store, as an 8-bit index can reach 255 and the array has 30 bytes.
        if (index >= input.size) return false;
        if (use) input.bits[index] = static_cast<uint8_t>(value);
    }
}

bool GameInputCompressor::DecodeGameInputAsFull(GameInput& input, BitVectorReader& reader, bool use) {
    // The length is fixed by the size, so one check covers the whole loop.
    if (!reader.CanRead(input.size * kByteBits)) return false;
    for (int i = 0; i < input.size; i++) {
        const unsigned value = reader.Read(kByteBits);
        if (use) input.bits[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// The input must come in holding the previous one, as unlisted bits and bytes are kept from it.
// With use false it is left alone and the reader just moves on. On failure the reader is not wound
// back, so the rest of the stream can no longer be lined up.
bool GameInputCompressor::DecodeGameInput(GameInput& input, BitVectorReader& reader, bool use) {
    if (!reader.CanRead(1)) return false;
    if (reader.Read(1) == 0) return true;
    if (!reader.CanRead(kMethodWidth)) return false;
    const unsigned method = reader.Read(kMethodWidth);
    // Changes land in a copy that replaces the input only once the whole
    // encoded input has proved sound, so a bad entry writes nothing.
    GameInput decoded = input;
    bool sound = true;
    switch (method) {
        case kMethodFull:
            sound = DecodeGameInputAsFull(decoded, reader, use);
            break;
        case kMethodBytes:
            sound = DecodeGameInputAsBytes(decoded, reader, SmallByteIndex(input.size), use);
            break;
        case kMethodBits:
            sound = DecodeGameInputAsBits(decoded, reader, SmallBitIndex(input.size), use);
            break;
        default:  // method 3 is never written and carries nothing
            break;
    }
    if (sound && use) input = decoded;
    return sound;
}

}  // namespace Rollback
