// One run of both JSON decoders over arbitrary bytes (the runtime's value
// tables must be set up by the caller).
#pragma once

#include <cstddef>
#include <cstdint>

void FuzzJsonOnce(const uint8_t* data, size_t size);
