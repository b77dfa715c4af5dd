// Event dispatch: nesting, current-event globals, skip rules and names.
#include <cstdio>
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class Dispatch : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        room = new CRoom();
        Run_Room = room;
    }
    void TearDown() override {
        Run_Room = nullptr;
        delete room;
        WorldTest::TearDown();
    }
    CInstance* Make(int object) { return room->AddInstance(0.0f, 0.0f, object); }
    void SetSentinel() {
        Current_Object = 77;
        Current_Event_Type = 66;
        Current_Event_Number = 55;
    }
    void ExpectSentinel() {
        EXPECT_EQ(Current_Object, 77);
        EXPECT_EQ(Current_Event_Type, 66);
        EXPECT_EQ(Current_Event_Number, 55);
        EXPECT_EQ(Perform_Event_Depth(), 0);
    }
    CRoom* room = nullptr;
};

TEST_F(Dispatch, SelfDispatchStopsAt32LevelsWithTheGlobalsRestored) {
    Load({Obj("Loop", -1, {{3, 0, kCodeRecurse}})});
    CInstance* self = Make(0);
    SetSentinel();
    std::string message;
    try {
        Perform_Event_Object(self, self, 0, 3, 0, false);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(g_runs.size(), 32u);
    ExpectSentinel();
}

TEST_F(Dispatch, AnInheritedHandlerRunsAsItsOwner) {
    Load({Obj("P", -1, {{3, 2, kCodeRecord}}), Obj("C", 0)});
    CInstance* self = Make(1);
    SetSentinel();
    EXPECT_TRUE(Perform_Event(self, self, 3, 2));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].object, 0);
    EXPECT_EQ(g_runs[0].type, 3);
    EXPECT_EQ(g_runs[0].number, 2);
    ExpectSentinel();
}

TEST_F(Dispatch, NoHandlerStillCountsAsDispatched) {
    Load({Obj("Plain", -1, {{2, 0, -1}})});
    CInstance* self = Make(0);
    EXPECT_TRUE(Perform_Event(self, self, 3, 0));
    EXPECT_TRUE(Perform_Event(self, self, 2, 0));  // an alarm without code
    EXPECT_TRUE(g_runs.empty());
    Run_Room = nullptr;
    EXPECT_FALSE(Perform_Event(self, self, 3, 0));
    EXPECT_FALSE(Perform_Event(nullptr, nullptr, 3, 0));
}

TEST_F(Dispatch, PendingRoomChangeLetsOnlySomeEventsThrough) {
    Load({Obj("All", -1,
              {{0, 0, kCodeRecord},
               {1, 0, kCodeRecord},
               {2, 0, kCodeRecord},
               {3, 0, kCodeRecord},
               {7, 10, kCodeRecord},
               {12, 0, kCodeRecord},
               {14, 0, kCodeRecord}})});
    CInstance* plain = Make(0);
    CInstance* persistent = Make(0);
    persistent->m_InstFlags |= INSTANCE_PERSISTENT;
    CInstance* ui = Make(0);
    ui->m_InstFlags |= INSTANCE_UI_VIEW;
    New_Room = 3;
    struct Case {
        CInstance* self;
        int type;
        bool force;
        bool runs;
    };
    const Case cases[] = {
        {plain, 3, false, false},      {plain, 0, false, false},     {plain, 3, true, true},
        {persistent, 3, false, false}, {persistent, 0, false, true}, {persistent, 1, false, true},
        {persistent, 2, false, true},  {persistent, 7, false, true}, {persistent, 14, false, true},
        {ui, 3, false, true},
    };
    for (const Case& c : cases) {
        g_runs.clear();
        const bool dispatched = Perform_Event_Object(c.self, c.self, 0, c.type, c.type == 7 ? 10 : 0, c.force);
        EXPECT_EQ(dispatched, c.runs) << "type " << c.type;
        EXPECT_EQ(g_runs.size(), c.runs ? 1u : 0u) << "type " << c.type;
    }
    room->m_persistent = true;
    EXPECT_TRUE(Perform_Event(plain, plain, 0, 0));
    EXPECT_FALSE(Perform_Event(plain, plain, 3, 0));
    // Clean Up ignores the pending change but needs a started Create and no noted error.
    EXPECT_FALSE(Perform_Event(plain, plain, 12, 0));
    plain->m_InstFlags |= INSTANCE_CREATED;
    EXPECT_TRUE(Perform_Event(plain, plain, 12, 0));
    Code_Error_Occured = 1;
    EXPECT_FALSE(Perform_Event(plain, plain, 12, 0));
    Code_Error_Occured = 0;
}

TEST_F(Dispatch, AnErrorLeavesTheGlobalsAsTheyWere) {
    Load({Obj("Thrower", -1, {{3, 0, kCodeThrow}})});
    CInstance* self = Make(0);
    SetSentinel();
    EXPECT_THROW(Perform_Event_Object(self, self, 0, 3, 0, false), ZVKTLException);
    ExpectSentinel();
}

TEST_F(Dispatch, AnErrorThroughPerformEventEndsTheGame) {
    Load({Obj("Thrower", -1, {{3, 0, kCodeThrow}})});
    CInstance* self = Make(0);
    // Without a handler of the game's own the error is shown and the game ends
    // with status 1; the process must get through its exit cleanly.
    // The console's lines go to standard error, which the check reads.
    EXPECT_EXIT(
        {
            g_pOutputFunc = [](const char* text) { std::fputs(text, stderr); };
            Perform_Event(self, self, 3, 0);
        },
        ::testing::ExitedWithCode(1),
        "ERROR!!! :: #+.ERROR in action number 1.of  Step Event0 for object Thrower:.thrown by a handler");
}

TEST_F(Dispatch, NonInstanceTargetIsAnError) {
    Load({Obj("A", -1, {{3, 0, kCodeRecord}})});
    CInstance* self = Make(0);
    self->m_kind = OBJECT_KIND_STRUCT;
    std::string message;
    try {
        Perform_Event_Object(self, self, 0, 3, 0, false);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Attempt to dispatch event on non-instance object");
    g_fSuppressErrors = 1;
    EXPECT_FALSE(Perform_Event_Object(self, self, 0, 3, 0, false));
    g_fSuppressErrors = 0;
    self->m_kind = OBJECT_KIND_INSTANCE;
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(Dispatch, AllStopsWhenAHandlerAsksForAnotherRoom) {
    Load({Obj("Changer", -1, {{3, 0, kCodeRoomChange}, {7, 4, kCodeRecord}})});
    for (int i = 0; i < 3; ++i) Make(0);
    Perform_Event_All(3, 0);
    EXPECT_EQ(g_runs.size(), 1u);
    g_runs.clear();
    Perform_Event_All(3, 0);  // the change is still pending: nothing at all
    EXPECT_TRUE(g_runs.empty());
    New_Room = -1;
    room->m_pFirstActive->m_InstFlags |= INSTANCE_DEACTIVATED;
    Perform_Event_All(7, 4);
    ASSERT_EQ(g_runs.size(), 2u);  // the deactivated one is skipped
    EXPECT_EQ(g_runs[0].self, 100002);
}

TEST(EventNames, Texts) {
    struct Case {
        int type, number;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Create Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 1, " Step Event1"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 50, "Keyboard Event for 2-key Key"},
        {9, 112, "Key Press Event for F1 Key"},
        {9, 100, "Key Press Event for Keypad-4 Key"},
        {10, 108, "Key Release Event for <unknown> Key"},
        {10, 27, "Key Release Event for <Escape> Key"},
        {6, 60, "Mouse Event for Mouse Wheel Up"},
        {6, 20, "Mouse Event for <unknown>"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 59, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 81, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {12, 0, "<Unknown Event>"},
        {15, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Get_Event_Name(c.type, c.number), c.text) << c.type << "," << c.number;
    EXPECT_STREQ(Get_Event_Name(4, 999), " Step Event<undefined>");
    EXPECT_STREQ(StepToStr(2), "End");
    EXPECT_STREQ(WebToStr(80), "Audio Playback Ended");
}

}  // namespace
