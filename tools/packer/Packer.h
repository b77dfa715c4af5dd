// The packer: writes a data file from a JSON description of the game's
// objects, rooms and their events, which name compiled code entries.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace packer {

// A description that cannot be packed: malformed JSON, a missing or
// duplicated name, an unknown code entry, an index out of range.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data file for a description (see the packer's usage text for the format).
// Sprite frames are read from files below `baseFolder`.
std::vector<uint8_t> PackGameData(const std::string& jsonText, const std::string& baseFolder = ".");

// The description format, for the command's usage text.
const char* DescriptionFormat();

}  // namespace packer
