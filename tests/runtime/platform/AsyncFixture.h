// A started game with one instance whose asynchronous events (60, 62, 70)
// record a copy of async_load and of its "response_headers" map, and a loop
// that runs frames while a loopback server answers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// One delivered event: its number, the map's entries as text ("%g" for
// numbers) in their order, and the response-header map's entries.
struct SeenEvent {
    int number;
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> responseHeaders;
};
extern std::vector<SeenEvent> g_seenEvents;

class AsyncGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs frames until `done` holds (true) or 20 s passed (false).
    bool FramesUntil(const std::function<bool()>& done);
    // The completion events (62 with "http_status") of request `id`.
    std::vector<SeenEvent> CompletionsOf(int id) const;
    std::vector<SeenEvent> ProgressOf(int id) const;
    std::vector<uint8_t> m_file;
};
