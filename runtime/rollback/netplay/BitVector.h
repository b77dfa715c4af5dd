// Bit streams over caller-owned bytes, filled and read one value of up to 8
// bits at a time, least significant bit first. Bit n of the stream is bit
// (n mod 8) of byte n / 8. The writer never writes past its capacity and the
// reader never reads past its valid bits (both are contracts).
#pragma once

#include <cstdint>

namespace Rollback {

class BitVectorWriter {
public:
    // size_bits: the capacity of data in bits.
    BitVectorWriter(uint8_t* data, int size_bits) : data_(data), _size(size_bits) {}

    // Stores number_of_bits (at most 8) of value, setting or clearing each
    // target bit, so the buffer need not be cleared first.
    void Write(unsigned value, int number_of_bits);
    int GetOffset() const { return _offset; }

private:
    uint8_t* data_;
    int _size;
    int _offset = 0;
};

class BitVectorReader {
public:
    BitVectorReader(const uint8_t* data, int total_number_of_bits)
        : data_(data), _total_number_of_bits(total_number_of_bits) {}

    // The next number_of_bits (at most 8), least significant first.
    unsigned Read(int number_of_bits);
    // Whether number_of_bits more can be read: how a decoder of data from a
    // peer stops on a stream that runs short instead of breaking the contract.
    bool CanRead(int number_of_bits) const { return _offset + number_of_bits <= _total_number_of_bits; }
    int GetOffset() const { return _offset; }
    bool AtEnd() const { return _offset >= _total_number_of_bits; }

private:
    const uint8_t* data_;
    int _total_number_of_bits;
    int _offset = 0;
};

}  // namespace Rollback
