// The debugger's tags left by the game's flow: a room switch names both
// rooms, a restart and a modal dialog say so, and a game that says it is a
// debug build leaves none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/GameCommands.h"
#include "runtime/world/Room.h"
#include "tests/runtime/run/RunFixture.h"

namespace {

class GameFlowTags : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Debug_TakeTags();
        m_room = new CRoom();
        m_name = "rm_first";
        m_room->m_pName = m_name.data();
        Run_Room = m_room;
        Current_Room = 0;
        // Only the switch itself: no room is ended or started.
        g_RoomChangeHooks = RoomChangeHooks();
        g_RoomChangeHooks.roomCount = [] { return 2; };
    }
    void TearDown() override {
        g_RoomChangeHooks = RoomChangeHooks();
        m_room->m_pName = nullptr;
        Run_Room = nullptr;
        delete m_room;
        g_DebugBuild = 0;
        New_Room = kRoomChangeNone;
        Debug_TakeTags();
        RunTest::TearDown();
    }
    static std::vector<std::string> Texts(int kind) {
        std::vector<std::string> out;
        for (const DebugTag& t : Debug_TakeTags())
            if (t.kind == kind) out.push_back(t.text);
        return out;
    }
    CRoom* m_room = nullptr;
    std::string m_name;
};

TEST_F(GameFlowTags, ARoomSwitchNamesBothRooms) {
    New_Room = 1;
    EXPECT_FALSE(DoAStep_CheckRoomChange());
    EXPECT_EQ(Texts(eTagGameFlow), std::vector<std::string>{"Room switch from rm_first to <undefined>"});
}

TEST_F(GameFlowTags, RestartsAndModalDialogsAreTagged) {
    Command_RestartGame();
    Platform_SetMessageRecorder([](const char*) {});
    ShowMessage("hello");
    Platform_SetMessageRecorder(nullptr);
    const std::vector<DebugTag> tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].kind, eTagGameFlow);
    EXPECT_EQ(tags[0].text, "Game restarted");
    EXPECT_EQ(tags[1].kind, eTagMessages);
    EXPECT_EQ(tags[1].text, "Show modal dialog");
}

TEST_F(GameFlowTags, ADebugBuildLeavesNoTags) {
    g_DebugBuild = 1;
    New_Room = 1;
    DoAStep_CheckRoomChange();
    Command_RestartGame();
    EXPECT_TRUE(Debug_TakeTags().empty());
}

}  // namespace
