// Feeds one byte string to the ".ics" calendar reader. Used by the fuzzer and
// by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as calendar text; traps when an event comes out with a
// minute outside the day. Returns the number of events read (calendar names and refused
// values not counted).
int FuzzIcalOnce(const uint8_t* data, size_t size);
