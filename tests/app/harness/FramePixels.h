// Looking at a frame a step drew: the frame written as PNG for a person to
// see (its path printed), and colours compared channel by channel.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "tests/app/harness/Harness.h"

namespace apptest::pixels {

// The frame the last step drew, written as <name>.png under the temporary folder.
inline HarnessFrame Shot(const char* name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}

// The channel of a colour `shift` bits up (0 red, 8 green, 16 blue).
inline int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }
// Every channel of the two colours within `within` of each other.
inline bool Near(uint32_t a, uint32_t b, int within) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > within) return false;
    return true;
}

}  // namespace apptest::pixels
