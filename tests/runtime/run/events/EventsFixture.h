// Shared set-up of the event-loop tests: a test compiled application whose
// routines record what ran, and whole games packed from JSON and started headless.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// One run of a recording routine.
struct EventRun {
    std::string code;  // which routine
    int object;        // Current_Object
    int type;          // Current_Event_Type
    int number;        // Current_Event_Number
    int self;          // self's instance id, -1 when self is not an instance
};
extern std::vector<EventRun> g_eventRuns;
// What the asynchronous handler saw: async_load and the map's keys.
extern std::vector<int> g_asyncLoads;
extern std::vector<std::vector<std::string>> g_asyncKeys;
// What event_data held at each run of the event-data routine.
extern std::vector<int> g_eventData;
// Whether the failing routine raises its error; off at every set-up, so that
// the fixture's own shut-down can run the game's end events.
extern bool g_failRaises;

// The names of the test application's code entries, for the "code" list of a game.
extern const char* const kEventsCode;

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Packs the game, runs both loading passes and starts it (the first room).
    void StartGameFrom(const std::string& json);
    // Runs one frame's step (with the room-change check).
    void Frame();
    // The runs of one event (type, number), in order, as self ids.
    std::vector<int> SelvesOf(int type, int number) const;
    std::vector<uint8_t> m_file;
};
