// A data file made by the packer runs through the full start-up pass and the
// frame loop headless: the real loaders, the room start and the events.
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/DataFileView.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tools/packer/Packer.h"

namespace {

// Print receives nothing but the text, so the output is gathered at file level.
std::string g_printed;
void Print(const char* text) { g_printed += text; }

class HeadlessRun : public WorldTest {
protected:
    void TearDown() override {
        // Run_Start can leave the game marked as running, as the test without rooms shows, so the
        // flag is lowered before the base class cleans up.
        Run_Running = false;
        WorldTest::TearDown();
    }
    // Both passes over the file, as start-up runs them.
    bool LoadFile(const std::string& json) {
        // The packed bytes are kept in the fixture, not in a local, because the loaders are handed
        // raw pointers into them.
        m_file = packer::PackGameData(json);
        // The header pass registers every built-in: start from an empty table.
        FINALIZE_Code_Function();
        GameData_Reset();
        // Each result has its own variable, so the full pass runs even when the header pass fails;
        // a direct && of the two calls would skip it.
        const bool header = GetResolution(m_file.data(), uint32_t(m_file.size()));
        const bool full = LoadGameData(m_file.data(), uint32_t(m_file.size()));
        return header && full;
    }
};

// Two objects and a room; instance 100002 is listed first but created second.
const char* kGame = R"({
  "name": "Headless",
  "code": ["ktl_Object_test_Record_0", "ktl_Object_test_Recurse_0", "ktl_Object_test_Throw_0",
           "ktl_Object_test_RoomChange_0", "ktl_Object_test_Record2_0"],
  "objects": [
    {"name": "ob_a", "events": [{"type": "Create", "code": "ktl_Object_test_Record_0"},
                                {"type": "Step", "code": "ktl_Object_test_Record_0"}]},
    {"name": "ob_b", "parent": "ob_a", "events": [{"type": "Create", "code": "ktl_Object_test_Record2_0"}]}
  ],
  "rooms": [
    {"name": "rm_start", "width": 320, "height": 200, "instances": [
      {"object": "ob_b", "x": 1, "y": 2},
      {"object": "ob_a", "x": 3, "y": 4},
      {"object": "ob_b", "x": 5, "y": 6, "creationCode": "ktl_Object_test_Record_0"}
    ]}
  ]
})";

TEST_F(HeadlessRun, PackedGameRunsItsCreateEventsInCreationOrder) {
    ASSERT_TRUE(LoadFile(kGame));
    // The real loaders ran in the full pass.
    ASSERT_TRUE(Object_Exists(0));
    // Objects are numbered by their place in the description, so ob_b is 1 and its parent ob_a is
    // 0.
    EXPECT_STREQ(Object_Name(1), "ob_b");
    EXPECT_EQ(Object_Data(1)->m_pParent, Object_Data(0));
    ASSERT_TRUE(Room_Exists(0));
    EXPECT_EQ(Room_Data(0)->m_width, 320);
    EXPECT_EQ(Room_First(), 0);
    // The description gives no ids. The three instances take 100001 to 100003, and the room's
    // maximum is the last id in use, not the next free one.
    EXPECT_EQ(Room_Get_maxid(), 100003);

    g_printed.clear();
    // The output function is global, so it is swapped just around Run_Start and then put back.
    const ConsoleOutputFunc before = g_pOutputFunc;
    g_pOutputFunc = Print;
    Run_Start();
    g_pOutputFunc = before;
    // The start-up progress lines, in order.
    const size_t lists = g_printed.find("Done ObjectLists\n");
    ASSERT_NE(lists, std::string::npos) << g_printed;
    // The search begins at the first message, so it succeeds only if the second was printed after
    // it.
    EXPECT_NE(g_printed.find("About to startroom\n", lists), std::string::npos) << g_printed;
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Current_Room, 0);
    EXPECT_EQ(Run_Room->m_activeCount, 3);
    // Create in creation order, each followed by its creation code.
    ASSERT_EQ(g_runs.size(), 4u);
    // This instance is an ob_b. Its own Create entry runs in place of the one it would inherit
    // from ob_a, hence kCodeRecord2.
    EXPECT_EQ(g_runs[0].self, 100001);
    EXPECT_EQ(g_runs[0].code, kCodeRecord2);
    EXPECT_EQ(g_runs[1].self, 100002);
    EXPECT_EQ(g_runs[1].code, kCodeRecord);
    EXPECT_EQ(g_runs[2].self, 100003);
    // Type 0 is the Create event. It separates this record from the next one, which has the same
    // instance id but comes from the creation code.
    EXPECT_EQ(g_runs[2].type, 0);
    EXPECT_EQ(g_runs[3].self, 100003);  // the creation code after Create
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(CInstance::Find(100001 + i)->m_InstFlags & INSTANCE_CREATED);

    // A frame runs Step on every instance (ob_b inherits ob_a's Step).
    g_runs.clear();
    EXPECT_FALSE(SingleStep());
    ASSERT_EQ(g_runs.size(), 3u);
    for (const RunRecord& r : g_runs) {
        EXPECT_EQ(r.type, 3);
        // The recorded object is the one that defines the event, so it is 0 (ob_a) even for the
        // two ob_b instances.
        EXPECT_EQ(r.object, 0);
    }
}

TEST_F(HeadlessRun, PackerRefusesBadDescriptions) {
    struct Case {
        const char* json;
        // Part of the expected message; the text around it is free to differ.
        const char* fragment;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"objects": [{"name": "a", "events": [{"type": "Step", "code": "missing"}]}]})", "unknown code entry"},
        {R"({"objects": [{"name": "a"}, {"name": "a"}]})", "used twice"},
        {R"({"objects": [{"name": "a", "parent": "nobody"}]})", "unknown object"},
        {R"({"rooms": [{"name": "r", "instances": [{"object": "ghost"}]}]})", "unknown object"},
        {R"({"rooms": [{"name": "r"}], "roomOrder": [4]})", "no room 4"},
        {R"({"objects": [{"name": "a", "index": -2}]})", "out of range"},
        {R"({"objects": [{"name": "a", "events": [{"type": "Sometimes"}]}]})", "unknown event type"},
        {R"({"objects": [{"name": "a", "physics": {"shape": "blob"}}]})", "unknown shape"},
        {R"({"objects": [{"name": "a", "physics": {"points": [[1]]}}]})", "a point must be [x, y]"},
        {R"({"rooms": [{"name": "r", "physics": {"gravity": 10}}]})", "gravity must be [x, y]"},
    };
    for (const Case& c : cases) {
        try {
            packer::PackGameData(c.json);
            // Reached only when packing did not throw. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "packed: " << c.json;
        } catch (const packer::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

TEST_F(HeadlessRun, EmptyRoomOrderStopsTheGame) {
    // The room exists but the given order is empty, which ends the run before a room starts. The
    // main game above leaves roomOrder out altogether and starts in room 0.
    ASSERT_TRUE(LoadFile(R"({"rooms": [{"name": "r"}], "roomOrder": []})"));
    Run_Start();
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(New_Room, -400);
    EXPECT_FALSE(Run_Running);
}

TEST_F(HeadlessRun, GameWithoutRoomsRunsFramesWithoutARoom) {
    ASSERT_TRUE(LoadFile(R"({"objects": [{"name": "a"}]})"));
    Run_Start();
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_TRUE(Run_Running);
    // With no room at all the game keeps running, so a frame has to cope with a null Run_Room.
    EXPECT_FALSE(SingleStep());
}

}  // namespace

namespace {

// Damaged object and room chunks either load or are refused; nothing crashes.
TEST_F(HeadlessRun, DamagedObjectAndRoomChunksFailCleanly) {
    const std::vector<uint8_t> good = packer::PackGameData(kGame);
    // A fixed seed damages the same bytes in every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&] {
        // A linear congruential generator; the unsigned arithmetic wraps at 32 bits by definition.
        // The low bits of such a sequence repeat after short periods, so the lowest eight are
        // dropped from the result.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the good file, so damage does not pile up.
        std::vector<uint8_t> file = good;
        // Odd rounds damage ROOM and even rounds OBJT, 150 of each.
        const auto chunk = FindChunk(file, round % 2 ? "ROOM" : "OBJT");
        // One to four bytes are written. Together with the parity above, OBJT gets 1 or 3 and ROOM
        // 2 or 4: round 2 writes 3 bytes to OBJT, round 3 writes 4 to ROOM. A byte can be hit
        // twice or receive the value it already had.
        for (int k = 0; k < 1 + round % 4; ++k) {
            // The offset stays inside the chunk's data, so the chunk can still be found below. The
            // modulo needs a chunk that is not empty.
            const uint32_t at = chunk.first + next() % chunk.second;
            file[at] = static_cast<uint8_t>(next());
        }
        m_file = file;
        // These are set again after every assignment to m_file, because its storage may have
        // moved. This test does not go through LoadFile, so it sets the addresses and the format
        // version itself.
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
        g_wadVersion = 17;
        // The previous round may have stopped halfway through a load, so both tables are
        // initialised again before each one.
        Object_Init();
        Room_Init();
        try {
            const auto objt = FindChunk(m_file, "OBJT");
            Object_Load(m_file.data() + objt.first, objt.second, m_file.data());
            const auto room = FindChunk(m_file, "ROOM");
            Room_Load(m_file.data() + room.first, room.second, m_file.data());
        } catch (const DataFileError&) {
            ++refused;
        } catch (const ZVKTLException&) {
            ++refused;  // a background or tile list that should be empty
        }
    }
    // Just a lower bound: harmless damage may load normally, but at least one round must be
    // refused. An exception of any other type would escape the handlers and fail the test.
    EXPECT_GT(refused, 0);
}

}  // namespace
