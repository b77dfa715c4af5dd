// Feeds one byte string to an image reader (and its header reader), in a
// buffer of exactly its length. Used by the fuzz targets and by their corpus
// tests; damaged input must only be refused.
#pragma once

#include <cstddef>
#include <cstdint>

// Each returns true when the reader decoded the input.
bool FuzzPngOnce(const uint8_t* data, size_t size);
bool FuzzJpegOnce(const uint8_t* data, size_t size);
bool FuzzGifOnce(const uint8_t* data, size_t size);
bool FuzzQoifOnce(const uint8_t* data, size_t size);
bool FuzzDdsOnce(const uint8_t* data, size_t size);
// The texture creation's dispatch by signature (header only, no device).
bool FuzzTextureDispatchOnce(const uint8_t* data, size_t size);

// The reader of a corpus folder's name ("png", "jpeg", ...), or null.
using FuzzImageFunction = bool (*)(const uint8_t* data, size_t size);
FuzzImageFunction FuzzImageReader(const char* name);
