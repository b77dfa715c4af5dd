// Shared set-up of the world tests: a test compiled application whose event
// routines record what ran, and data files with objects and rooms loaded directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/DataFileChunk.h"
#include "tools/gamedata/WorldChunks.h"

class CInstance;

// Code indices of the test application's routines.
enum TestCode : int32_t {
    kCodeRecord = 0,      // records the run (object, event, self)
    kCodeRecurse = 1,     // records, then dispatches its own event on self again
    kCodeThrow = 2,       // raises a script error
    kCodeRoomChange = 3,  // records, then asks for room 1
    kCodeRecord2 = 4,     // records too (a second entry)
    kCodeCount = 5,
};

// One run of a recording routine.
struct RunRecord {
    int object;  // Current_Object while it ran
    int type;    // Current_Event_Type
    int number;  // Current_Event_Number
    int self;    // self's id (-1 none)
    int code;    // which routine
};
extern std::vector<RunRecord> g_runs;
// Called by the recording routine after it records (tests set it to act
// inside an event); cleared by every set-up.
extern std::function<void(CInstance* self, CInstance* other)> g_onRecord;

// Installs the test application's code table as the compiled code.
void UseTestCode();

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a data file with these objects and rooms (and what `more`
    // writes after them) and loads its "OBJT" and "ROOM" chunks through
    // their loaders (the file stays alive).
    void Load(const std::vector<gamedata::ObjectRecord>& objects, const std::vector<gamedata::RoomRecord>& rooms = {},
              uint8_t version = 17, const std::function<void(gamedata::GameDataWriter&)>& more = {});
    std::vector<uint8_t> m_file;
};

// An object record with a name, a parent and events (type, number, code).
gamedata::ObjectRecord Obj(const std::string& name, int parent = -1, std::vector<gamedata::ObjectEvent> events = {});
