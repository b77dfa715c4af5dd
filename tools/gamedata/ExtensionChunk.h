// Writer of the extension chunk ("EXTN"): the packages, each with its files
// (and their functions) and its options. Every record is written after the
// list that points at it; a text is the offset of its characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct ExtensionFunctionRecord {
    std::string name;          // the name scripts call
    int32_t id = 0;            // the function's number in the runtime's table
    int32_t kind = 12;         // 12: the C calling form
    int32_t resultType = 2;    // 1 text, 2 number
    std::string externalName;  // the symbol in the native file
    std::vector<int32_t> argumentTypes;
};

struct ExtensionFileRecord {
    std::string fileName;
    std::string finalFunction;  // empty: none
    std::string initFunction;   // empty: none
    int32_t kind = 1;           // 1 native library, 2 script source, 5 placeholder
    std::vector<ExtensionFunctionRecord> functions;
};

struct ExtensionOptionRecord {
    std::string name;
    std::string value;  // plain; stored as base64
    int32_t kind = 2;   // 0 boolean, 1 number, 2 text
};

struct ExtensionPackageRecord {
    std::string folder;
    std::string name;
    std::string version;
    std::string className;
    std::vector<ExtensionFileRecord> files;
    std::vector<ExtensionOptionRecord> options;
};

// Writes the whole "EXTN" chunk.
void writeExtensionChunk(GameDataWriter& w, const std::vector<ExtensionPackageRecord>& packages);

// The base64 text (with "=" padding) the chunk stores option values as.
std::string extensionBase64(const std::string& plain);

}  // namespace gamedata
