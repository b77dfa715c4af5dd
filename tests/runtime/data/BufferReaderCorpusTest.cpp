// The seed corpora of the ini and buffer-reader fuzz targets run as ordinary
// tests: every file is read or refused without harm, and the known streams
// give their known results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/ProcessFlags.h"
#include "tools/fuzz/inflate/FuzzInflate.h"
#include "tools/fuzz/ini/FuzzIni.h"

namespace {

std::map<std::string, std::string> Corpus(const char* folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return files;
}

int Ini(const std::string& bytes) { return FuzzIniOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
int Inflate(const std::string& bytes) {
    return FuzzInflateOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(BufferReaderCorpus, IniSeedsReadAndSettleWhenWrittenBack) {
    const auto files = Corpus(KESTOVA_INI_CORPUS);
    ASSERT_GE(files.size(), 5u);
    for (const auto& [name, bytes] : files) Ini(bytes);
    EXPECT_EQ(Ini(files.at("options.ini")), 2);
    // The second header of "a" merges into the first; "[unclosed" makes no section.
    EXPECT_EQ(Ini(files.at("quirks.ini")), 1);
    EXPECT_EQ(Ini(files.at("empty.ini")), 0);
}

TEST(BufferReaderCorpus, InflateSeedsInflateOrAreRefused) {
    g_fInhibitDefaultOutput = true;
    g_pOutputFunc = [](const char*) {};
    const auto files = Corpus(KESTOVA_INFLATE_CORPUS);
    ASSERT_GE(files.size(), 8u);
    for (const auto& [name, bytes] : files) Inflate(bytes);
    EXPECT_EQ(Inflate(files.at("text.z")), 45 * 40);
    EXPECT_EQ(Inflate(files.at("zeros.z")), 100000);
    EXPECT_EQ(Inflate(files.at("empty.z")), 0);
    EXPECT_EQ(Inflate(files.at("cut.z")), -1);
    EXPECT_EQ(Inflate(files.at("garbage.bin")), -1);
    EXPECT_EQ(Inflate(files.at("dictionary.z")), -1);
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
}

}  // namespace
