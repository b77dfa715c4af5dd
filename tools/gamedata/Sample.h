// A small sample data file: a header and the string pool, for the run script and tests.
#pragma once

#include <cstdint>
#include <vector>

namespace gamedata {

std::vector<uint8_t> BuildSampleFile();

}  // namespace gamedata
