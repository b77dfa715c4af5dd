// The debugger link's packet fuzz target: each seed runs through the
// dispatcher, and its replies carry their own sizes; a packet too short for
// its command word is dropped without a reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "tools/fuzz/dbglink/FuzzDbgLink.h"

namespace {

TEST(DbgLinkFuzzCorpus, SeedsAreAnsweredWithinTheirBytes) {
    const std::map<std::string, int> expected = {
        {"ping", 1},  {"game_structure", 1}, {"pause", 0}, {"instances", 1}, {"buffers", 1},
        {"batch", 1}, {"breakpoints", 0},    {"poke", 1},  {"short", 0},     {"unknown", 0},
    };
    const bool quiet = g_fInhibitDefaultOutput;
    g_fInhibitDefaultOutput = true;
    FuzzDbgLinkSetUp();
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_DBGLINK_CORPUS)) {
        const std::string name = entry.path().filename().string();
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a seed without an expectation: " << name;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(FuzzDbgLinkOnce(bytes.data(), bytes.size()), it->second) << name;
        ++seen;
    }
    g_fInhibitDefaultOutput = quiet;
    EXPECT_EQ(seen, expected.size());
}

}  // namespace
