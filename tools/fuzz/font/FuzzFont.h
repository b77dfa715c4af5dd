// Feeds one byte string to the fonts made at run time: the face lookup and
// the font built from a file through FreeType (metrics, kerning, the glyph
// cache's texture). Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes as a font file into the save area and makes fonts from it
// for two character ranges and two sizes, each either valid or refused.
// Returns the number of valid fonts made.
int FuzzFontOnce(const uint8_t* data, size_t size);
