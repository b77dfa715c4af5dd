// Our reader of a TrueType 'kern' table (the Microsoft layout: a 16-bit
// version 0 and a list of subtables). Only horizontal, non-minimum format-0
// subtables give pairs; the table comes from a font file we do not trust, so
// every subtable header and pair list is bounds-checked against the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct KernPair {
    uint16_t left;   // glyph index of the first (left) glyph
    uint16_t right;  // glyph index of the second (right) glyph
    int16_t value;   // in font units
};

// Every pair of the usable subtables, in table order. A subtable whose
// length runs past the table ends the walk (what follows cannot be found);
// a table of another version, or shorter than its header, gives nothing.
std::vector<KernPair> ReadKernTable(const uint8_t* table, size_t length);
