/*
 * Moves values bit by bit at a running offset, so a value may straddle two bytes; Write and Read
 * mirror each other and must be called with the same widths in the same order.
 */
#include "runtime/rollback/netplay/BitVector.h"

#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace Rollback {

void BitVectorWriter::Write(unsigned val, int number_of_bits) {
    NETPLAY_ASSERT(number_of_bits <= 8);
    NETPLAY_ASSERT(val < (1u << number_of_bits));
    NETPLAY_ASSERT((_offset + number_of_bits) <= _size);
    // Writing 5 in 3 bits at offset 6 sets bit 6, clears bit 7 and sets bit 0 of the next byte.
    for (int i = 0; i < number_of_bits; i++, _offset++) {
        const uint8_t mask = static_cast<uint8_t>(1u << (_offset % 8));
        if (val & (1u << i))
            data_[_offset / 8] = static_cast<uint8_t>(data_[_offset / 8] | mask);
        else
            data_[_offset / 8] = static_cast<uint8_t>(data_[_offset / 8] & ~mask);
    }
}

unsigned BitVectorReader::Read(int number_of_bits) {
    NETPLAY_ASSERT(number_of_bits <= 8);
    NETPLAY_ASSERT((_offset + number_of_bits) <= _total_number_of_bits);
    unsigned value = 0;
    for (int i = 0; i < number_of_bits; i++, _offset++)
        if (data_[_offset / 8] & (1u << (_offset % 8))) value |= 1u << i;
    return value;
}

}  // namespace Rollback
