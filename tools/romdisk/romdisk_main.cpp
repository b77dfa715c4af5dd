// Makes the program's built-in data area at build time and writes it as a
// C++ source defining g_RomDiskBuiltInArea (16-byte aligned) and
// g_RomDiskBuiltInAreaSize. The bytes are written as a string literal of
// three-digit octal escapes, which the compiler reads far faster than a
// list of numbers.
//
// usage: kestova_romdiskgen OUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/romdisk/RomDiskArea.h"

namespace {

constexpr size_t kBytesPerLine = 32;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.cpp\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> area = RomDiskArea_Draw();
    std::string text;
    text.reserve(area.size() * 4 + area.size() / kBytesPerLine * 4 + 512);
    text += "// Made by tools/romdisk at build time: do not edit.\n";
    text += "#include \"runtime/run/startup/RomDisk.h\"\n\n";
    text += "// One byte more than the area: the literal's terminating zero.\n";
    text += "alignas(16) const uint8_t g_RomDiskBuiltInArea[" + std::to_string(area.size() + 1) + "] =\n";
    char escape[8];
    for (size_t i = 0; i < area.size(); ++i) {
        if (i % kBytesPerLine == 0) text += "    \"";
        std::snprintf(escape, sizeof escape, "\\%03o", area[i]);
        text += escape;
        if (i % kBytesPerLine == kBytesPerLine - 1 || i + 1 == area.size()) text += "\"\n";
    }
    text += ";\nconst size_t g_RomDiskBuiltInAreaSize = " + std::to_string(area.size()) + ";\n";
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
