// One run of the ini reader and writer over arbitrary bytes.
#include "tools/fuzz/ini/FuzzIni.h"

#include <string>

#include "runtime/data/IniFile.h"

namespace {

// The text written back from the text given, and the length the ini computed for it.
std::string Rewrite(const std::string& text, size_t* computed) {
    IniFile ini;
    ini.SetText(text.c_str());
    if (computed) *computed = ini.CalcFileSize();
    return ini.WriteIniFile(true);
}

}  // namespace

int FuzzIniOnce(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.SetText(text.c_str());
    const int sections = int(ini.Sections().size());
    size_t computed = 0;
    const std::string once = Rewrite(text, &computed);
    if (once.size() != computed) __builtin_trap();
    // The written form reads back to itself once its quotes and merged names settle.
    const std::string twice = Rewrite(once, nullptr);
    if (Rewrite(twice, nullptr) != twice) __builtin_trap();
    return sections;
}
