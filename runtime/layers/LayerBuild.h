// Building a data room's layers from its records, and the run-length coded
// tilemap cells those records carry.
#pragma once

#include <cstdint>

// Expands run-length coded tilemap cells into out[0 .. expected-1]: a control
// byte c; with its top bit set the next cell repeated (c & 0x7F) + 1 times,
// else the next c cells as they are (c = 0 is a one-byte filler). Decoding
// stops once `expected` cells were described or the data reaches `end`;
// nothing is read at or past `end` and no cell is written past `expected`
// (cells the data did not reach are 0). Returns the number of cells the
// data described, which exceeds `expected` when the last run overshoots;
// when it differs from `expected` the debug console says so.
int DecodeTileMap(const uint8_t* data, const uint8_t* end, uint32_t* out, int expected);

// The run-time type of an effect parameter of the data file's type (0 real,
// 1 colour: floats, type 1; 2 sprite name: strings, type 4), with the size of
// one value and the values one entry adds; -1 for an unknown type.
int ConvertFileEffectParamType(int fileType, int* valueSize, int* valuesPerEntry);
