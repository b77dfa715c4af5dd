// Feeds one byte string to the skeleton kit's atlas and skeleton readers and
// exercises what they accept. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are an atlas text, a line "@@", then a skeleton JSON; without
// that line they are the JSON alone over a small built-in atlas. Whatever
// is read is posed through every animation, its bounds and clipping
// updated, and disposed. Returns 1 when the skeleton was accepted.
int FuzzSkeletonOnce(const uint8_t* data, size_t size);
