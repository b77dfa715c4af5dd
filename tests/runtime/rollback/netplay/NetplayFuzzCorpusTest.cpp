// The peer and relay message fuzz target's seeds: well-formed datagrams are
// read and come back the same when written again; short ones, and relay
// datagrams without the magic word, are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/fuzz/netplay/FuzzNetplay.h"

namespace {

TEST(NetplayFuzzCorpus, SeedsAreReadOrRefused) {
    const std::map<std::string, int> expected = {
        {"peer_sync_request", 1}, {"peer_sync_reply", 1},  {"peer_quality_report", 1},  {"peer_keep_alive", 1},
        {"peer_input_ack", 1},    {"peer_input", 1},       {"peer_short", 0},           {"relay_ping", 1},
        {"relay_chat", 1},        {"relay_prefs_long", 1}, {"relay_state_response", 1}, {"relay_bad_magic", 0},
    };
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_NETPLAY_CORPUS)) {
        const std::string name = entry.path().filename().string();
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a seed without an expectation: " << name;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(FuzzNetplayOnce(bytes.data(), bytes.size()), it->second) << name;
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

}  // namespace
