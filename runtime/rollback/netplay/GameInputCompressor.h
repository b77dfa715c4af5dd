// The delta encoding of inputs in input messages: each input is written as a
// change against the one before it. An unchanged input is one 0 bit; a changed
// one is a 1 bit, a 2-bit method and the method's data:
//   0 changed bits:  per changed bit  1, bit index (4 bits below 3 bytes, else 8), new value (1 bit); then 0
//   1 changed bytes: per changed byte 1, byte index (4 bits up to 16 bytes, else 8), new value (8 bits); then 0
//   2 full input:    the size bytes, 8 bits each
// The encoder picks the method with the fewest data bits (ties go to method 1
// over 0, and to method 2 over 1).
#pragma once

#include "runtime/rollback/netplay/BitVector.h"
#include "runtime/rollback/netplay/GameInput.h"

namespace Rollback {

class GameInputCompressor {
public:
    enum Method : unsigned { kMethodBits = 0, kMethodBytes = 1, kMethodFull = 2, kMethodUnused = 3 };

    // Encodes current against previous.
    static void EncodeGameInput(const GameInput& current, const GameInput& previous, BitVectorWriter& writer);
    // Decodes one encoded input into input, which holds the previous one and
    // whose size is the message's input size. With use false the encoded input
    // is read and skipped and input stays as it was. Returns false, leaving
    // input unchanged, when the stream runs out or names a bit or byte beyond
    // the input's size: such data comes only from a faulty peer, and the
    // message carrying it is dropped.
    static bool DecodeGameInput(GameInput& input, BitVectorReader& reader, bool use);

    // The steps, usable alone.
    static void CalculateChanges(const GameInput& current, const GameInput& previous, int& changed_bits,
                                 int& changed_bytes);
    static void EncodeGameInputAsBits(const GameInput& current, const GameInput& previous, BitVectorWriter& writer,
                                      bool small_index);
    static void EncodeGameInputAsBytes(const GameInput& current, const GameInput& previous, BitVectorWriter& writer,
                                       bool small_index);
    static void EncodeGameInputAsFull(const GameInput& current, BitVectorWriter& writer);
    static void WriteIndex(BitVectorWriter& writer, int index, bool small_index);
    static int ReadIndex(BitVectorReader& reader, bool small_index);
    static bool DecodeGameInputAsBits(GameInput& input, BitVectorReader& reader, bool small_index, bool use);
    static bool DecodeGameInputAsBytes(GameInput& input, BitVectorReader& reader, bool small_index, bool use);
    static bool DecodeGameInputAsFull(GameInput& input, BitVectorReader& reader, bool use);
};

}  // namespace Rollback
