// A screenshot taken from the X server the tests run on.
#pragma once

#include <cstdint>
#include <vector>

// Part of the X server's screen as RGBA rows top to bottom; empty without a
// display.
std::vector<uint8_t> ScreenPixels(int x, int y, int w, int h);
