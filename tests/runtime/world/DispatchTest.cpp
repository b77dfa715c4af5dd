// Event dispatch: nesting, current-event globals, skip rules and names.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// The tests load small objects whose handlers are the fixture's numbered codes, dispatch events to
// instances of them, and read from g_runs which handlers ran and as which object. Load comes
// before Make, since Make takes an index into the loaded objects. Perform_Event_Object lets a
// handler's error out as an exception, while Perform_Event ends the game on it, so tests that
// catch errors use the former. Many tests set the current-event globals to sentinel values first
// and check that a dispatch puts them back. The last test checks the event name texts and needs no
// world.
class Dispatch : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        room = new CRoom();
        Run_Room = room;
    }
    void TearDown() override {
        // Run_Room is cleared first so that it never points at a deleted room.
        Run_Room = nullptr;
        delete room;
        WorldTest::TearDown();
    }
    CInstance* Make(int object) { return room->AddInstance(0.0f, 0.0f, object); }
    // No object or event in these tests has these numbers, so a value left behind by a dispatch
    // cannot pass for a restored one.
    void SetSentinel() {
        Current_Object = 77;
        Current_Event_Type = 66;
        Current_Event_Number = 55;
    }
    // The depth must be back at 0 too, or later dispatches would reach the nesting limit early.
    void ExpectSentinel() {
        EXPECT_EQ(Current_Object, 77);
        EXPECT_EQ(Current_Event_Type, 66);
        EXPECT_EQ(Current_Event_Number, 55);
        EXPECT_EQ(Perform_Event_Depth(), 0);
    }
    CRoom* room = nullptr;
};

// The handler dispatches its own event again. Levels 1 to 32 each run it, and the next dispatch
// throws before its handler starts, so g_runs holds 32 entries. The error then passes through all
// the open levels, each of which must restore the globals.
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

// C is object 1 with parent 0 and has no handler of its own. The instance is a C, but while P's
// handler runs the current object is 0.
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

// The result tells whether a dispatch was allowed, not whether a handler ran. A missing event and
// an event without code both give true; without a running room the same call gives false.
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

// A New_Room of 3 stands for a pending change. A plain instance is then skipped unless the call is
// forced. A persistent one still gets types 0, 1, 2, 7 and 14 but not its step, and a UI instance
// gets its step.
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
        // Type 7 was loaded under number 10 and the others under 0, so each call names an event
        // that exists. A missing one would also return true but leave g_runs empty.
        const bool dispatched = Perform_Event_Object(c.self, c.self, 0, c.type, c.type == 7 ? 10 : 0, c.force);
        EXPECT_EQ(dispatched, c.runs) << "type " << c.type;
        EXPECT_EQ(g_runs.size(), c.runs ? 1u : 0u) << "type " << c.type;
    }
    // A persistent room lets a plain instance's Create through, yet still holds back its step.
    room->m_persistent = true;
    EXPECT_TRUE(Perform_Event(plain, plain, 0, 0));
    EXPECT_FALSE(Perform_Event(plain, plain, 3, 0));
    // Clean Up ignores the pending change but needs a started Create and no noted error.
    EXPECT_FALSE(Perform_Event(plain, plain, 12, 0));
    plain->m_InstFlags |= INSTANCE_CREATED;
    EXPECT_TRUE(Perform_Event(plain, plain, 12, 0));
    // The noted error is the only thing changed since the call that succeeded, so it alone causes
    // the refusal.
    Code_Error_Occured = 1;
    EXPECT_FALSE(Perform_Event(plain, plain, 12, 0));
    Code_Error_Occured = 0;
}

// The exception reaches the caller unchanged, and the globals are restored while it passes.
TEST_F(Dispatch, AnErrorLeavesTheGlobalsAsTheyWere) {
    Load({Obj("Thrower", -1, {{3, 0, kCodeThrow}})});
    CInstance* self = Make(0);
    SetSentinel();
    EXPECT_THROW(Perform_Event_Object(self, self, 0, 3, 0, false), ZVKTLException);
    ExpectSentinel();
}

// EXPECT_EXIT runs its statement in a child process, so neither the ended game nor the replaced
// output function touches this one. The expected text is a regular expression, in which #+ accepts
// a row of any length.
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
    // The kind is changed on a real instance, so nothing but the kind can cause the error.
    self->m_kind = OBJECT_KIND_STRUCT;
    std::string message;
    try {
        Perform_Event_Object(self, self, 0, 3, 0, false);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Attempt to dispatch event on non-instance object");
    // While errors are suppressed the same refusal comes back as false instead of an exception.
    // The handler runs in neither case.
    g_fSuppressErrors = 1;
    EXPECT_FALSE(Perform_Event_Object(self, self, 0, 3, 0, false));
    g_fSuppressErrors = 0;
    self->m_kind = OBJECT_KIND_INSTANCE;
    EXPECT_TRUE(g_runs.empty());
}

// The first of three instances asks for another room, so the other two never get the event and
// g_runs holds one entry.
TEST_F(Dispatch, AllStopsWhenAHandlerAsksForAnotherRoom) {
    Load({Obj("Changer", -1, {{3, 0, kCodeRoomChange}, {7, 4, kCodeRecord}})});
    for (int i = 0; i < 3; ++i) Make(0);
    Perform_Event_All(3, 0);
    EXPECT_EQ(g_runs.size(), 1u);
    g_runs.clear();
    Perform_Event_All(3, 0);  // the change is still pending: nothing at all
    EXPECT_TRUE(g_runs.empty());
    // -1 means no change is pending, which lets events through again.
    New_Room = -1;
    // Only the flag is set and the instance keeps its place in the list, so the dispatch itself
    // has to notice the flag and pass over it.
    room->m_pFirstActive->m_InstFlags |= INSTANCE_DEACTIVATED;
    Perform_Event_All(7, 4);
    ASSERT_EQ(g_runs.size(), 2u);  // the deactivated one is skipped
    EXPECT_EQ(g_runs[0].self, 100002);
}

// What the first dispatch keeps of the object's event, its code and the
// code's routine never outlives them: a change between two dispatches (in a
// handler, or between frames) is what the next one runs, through either way
// in.
TEST_F(Dispatch, AChangeBetweenTwoDispatchesIsWhatTheSecondRuns) {
    // An empty list of codes means that the second dispatch still returns true but runs nothing.
    struct Case {
        const char* name;
        std::function<void(CInstance* self, CEvent* event)> change;
        std::vector<int> codes;  // the routines the second dispatch runs
        int owner = 0;           // the object they run as
    };
    // The first case stores its new code here so that the loop can delete it after the checks.
    CCode* second = nullptr;
    const Case cases[] = {
        {"nothing", [](CInstance*, CEvent*) {}, {kCodeRecord}},
        {"the event's code replaced",
         [&](CInstance*, CEvent* event) { event->m_pCode = second = new CCode(kCodeRecord2, false); },
         {kCodeRecord2}},
        {"the code's routine replaced",
         [](CInstance*, CEvent* event) { event->m_pCode->m_pFunc = &g_pLLVMVars->pKTLFuncs[kCodeRecord2]; },
         {kCodeRecord2}},
        {"the code's routine taken away", [](CInstance*, CEvent* event) { event->m_pCode->m_pFunc = nullptr; }, {}},
        {"the code left without a function",
         [&](CInstance*, CEvent* event) {
             // The entry is static because the code keeps a pointer to it after this lambda
             // returns.
             static CompiledCodeEntry empty{"ktl_Object_test_Empty_0", nullptr, nullptr};
             event->m_pCode->m_pFunc = &empty;
         },
         {}},
        {"the code made a constant", [](CInstance*, CEvent* event) { event->m_pCode->m_kind = 3; }, {}},
        {"the event left without code", [](CInstance*, CEvent* event) { event->m_pCode = nullptr; }, {}},
        {"the event's owner changed", [](CInstance*, CEvent* event) { event->m_OwnerObjectID = 2; }, {kCodeRecord}, 2},
        {"the event taken from its object",
         [](CInstance*, CEvent* event) { Object_Data(0)->ForgetEvents({event}); },
         {}},
        {"the instance changed to an object with another handler",
         [](CInstance* self, CEvent*) { self->ChangeObjectIndex(1); },
         {kCodeRecord2},
         1},
        {"the instance changed to an object without one",
         [](CInstance* self, CEvent*) { self->ChangeObjectIndex(2); },
         {}},
        {"an event added to its object",
         [](CInstance*, CEvent*) {
             // The new event takes the same type and number as the loaded one, so the next
             // dispatch must find it and not the event kept from the first.
             CEvent* added = new CEvent(0);
             added->m_pCode = new CCode(kCodeRecord2, false);
             Object_Data(0)->AddEvent(3, 0, added);
         },
         {kCodeRecord2}},
    };
    // The second way in reads i_objectindex at the time of the call, so it follows an instance
    // that has changed its object.
    const std::function<bool(CInstance*)> entries[] = {
        [](CInstance* self) { return Perform_Event(self, self, 3, 0); },
        [](CInstance* self) { return Perform_Event_Object(self, self, self->i_objectindex, 3, 0, false); },
    };
    for (const auto& dispatch : entries) {
        for (const Case& c : cases) {
            // A fresh world for each case: the room goes while its objects are there.
            Run_Room = nullptr;
            delete room;
            Load({Obj("A", -1, {{3, 0, kCodeRecord}}), Obj("B", -1, {{3, 0, kCodeRecord2}}), Obj("C")});
            room = new CRoom();
            Run_Room = room;
            CInstance* self = Make(0);
            // The changes are made on this event directly, without telling the dispatcher about
            // them.
            CEvent* event = Object_Data(0)->GetEventRecursive(3, 0);
            ASSERT_NE(event, nullptr);
            // This first dispatch fills whatever is kept between dispatches; without it the change
            // would have nothing stale to expose.
            EXPECT_TRUE(dispatch(self)) << c.name;
            c.change(self, event);
            // Only the second dispatch is to be counted.
            g_runs.clear();
            // Noting an error beforehand shows whether the dispatch reached a code block, even
            // where no routine runs.
            Code_Error_Occured = 1;
            EXPECT_TRUE(dispatch(self)) << c.name;
            std::vector<int> codes;
            for (const RunRecord& r : g_runs) {
                codes.push_back(r.code);
                EXPECT_EQ(r.object, c.owner) << c.name;
            }
            EXPECT_EQ(codes, c.codes) << c.name;
            // A dispatch that reaches a code block clears the noted error,
            // whether a routine runs or not.
            const CEvent* now = Object_Data(self->i_objectindex)->GetEventRecursive(3, 0);
            // The event is looked up again after the change. With the routine taken away the code
            // block is still there, so the flag must be 0; with the event left without code, or no
            // event found, it stays 1.
            EXPECT_EQ(Code_Error_Occured, now && now->m_pCode ? 0 : 1) << c.name;
            Code_Error_Occured = 0;
            // Only the case that replaces the event's code sets this pointer; for the others it is
            // null and the delete does nothing.
            delete second;
            second = nullptr;
        }
    }
}

// Two events whose kept answers share one place in their object, dispatched
// in turn with no code written between them: each runs its own handler,
// never the routine the other kept there.
TEST_F(Dispatch, EventsSharingAKeptPlaceEachRunTheirOwnHandler) {
    Load({Obj("A", -1, {{3, 0, kCodeRecord}, {2, 2, kCodeRecord2}})});
    CInstance* self = Make(0);
    const CObjectKT::KeptEvent* step = nullptr;
    const CObjectKT::KeptEvent* alarm = nullptr;
    // This form of the lookup also hands back the place where the answer is kept, so the two
    // places can be compared.
    ASSERT_NE(Object_Data(0)->GetEventRecursive(3, 0, step), nullptr);
    ASSERT_NE(Object_Data(0)->GetEventRecursive(2, 2, alarm), nullptr);
    // If the events had separate places, the alternation below would pass without testing
    // anything.
    ASSERT_EQ(step, alarm) << "the two events no longer share a place: pick two that do";
    const std::function<bool(int, int)> entries[] = {
        [&](int type, int number) { return Perform_Event(self, self, type, number); },
        [&](int type, int number) { return Perform_Event_Object(self, self, 0, type, number, false); },
    };
    for (const auto& dispatch : entries) {
        g_runs.clear();
        // From the second call on, each dispatch finds the place last filled by the other event.
        // Three rounds give six runs in strict alternation.
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(dispatch(3, 0));
            EXPECT_TRUE(dispatch(2, 2));
        }
        std::vector<int> codes;
        for (const RunRecord& r : g_runs) codes.push_back(r.code);
        EXPECT_EQ(codes,
                  (std::vector<int>{kCodeRecord, kCodeRecord2, kCodeRecord, kCodeRecord2, kCodeRecord, kCodeRecord2}));
    }
}

// What a handler sees of the running event, at each level of a nesting, and
// what it finds again after a nested event returned or failed.
struct Seen {
    int object, type, number, relative, depth;
    // The comparison lets whole vectors of Seen be checked at once, and the output operator makes
    // a failed check print the values.
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{" << s.object << "," << s.type << "," << s.number << "," << s.relative << "," << s.depth << "}";
}
// The values are given in the order in which Seen declares its members, so the two must change
// together.
Seen SeenNow() {
    return {Current_Object, Current_Event_Type, Current_Event_Number, Argument_Relative, Perform_Event_Depth()};
}

// In the plain case b's step first sees {2,3,1,0,1}: the relative setting is 0 although the caller
// had 1. The nested user event runs as its owner P and sees {0,7,10,0,2}. Back in the step,
// {2,3,1,1,1} shows the step's own setting of 1 again. The failing case adds the same values once
// more after the catch.
TEST_F(Dispatch, ANestedEventSeesItsOwnGlobalsAndItsCallerFindsItsOwnAgain) {
    // B's user event 0 is inherited from P; B's step dispatches it on an
    // instance of A, whose user event 1 throws when asked to.
    Load({Obj("P", -1, {{7, 10, kCodeRecord}}), Obj("A", -1, {{7, 11, kCodeThrow}}),
          Obj("B", 0, {{3, 1, kCodeRecord}})});
    CInstance* a = Make(1);
    CInstance* b = Make(2);
    std::vector<Seen> seen;
    bool nestedThrows = false;
    g_onRecord = [&](CInstance* self, CInstance*) {
        seen.push_back(SeenNow());
        // The nested user event is recorded through this same function; without the return it
        // would dispatch itself again and again.
        if (Current_Event_Type != 3) return;
        Argument_Relative = 1;  // a handler's own setting is its own
        Perform_Event(self, a, 7, 10);
        seen.push_back(SeenNow());
        if (nestedThrows) {
            try {
                // Perform_Event would end the game at this error, so the nested call that fails
                // goes through Perform_Event_Object. The throwing handler records nothing itself.
                Perform_Event_Object(a, self, 1, 7, 11, false);
            } catch (const ZVKTLException&) {
                seen.push_back(SeenNow());
            }
        }
    };
    struct Case {
        bool nestedThrows;
        std::vector<Seen> seen;
    };
    const Case cases[] = {
        {false, {{2, 3, 1, 0, 1}, {0, 7, 10, 0, 2}, {2, 3, 1, 1, 1}}},
        {true, {{2, 3, 1, 0, 1}, {0, 7, 10, 0, 2}, {2, 3, 1, 1, 1}, {2, 3, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        seen.clear();
        nestedThrows = c.nestedThrows;
        SetSentinel();
        // A 1 outside the dispatch shows both that the handler starts from 0 and that the caller
        // gets its own value back.
        Argument_Relative = 1;
        EXPECT_TRUE(Perform_Event(b, b, 3, 1));
        EXPECT_EQ(seen, c.seen) << "nested throws " << c.nestedThrows;
        ExpectSentinel();
        EXPECT_EQ(Argument_Relative, 1);
    }
    // An error two levels down unwinds through both, each putting back what it changed.
    g_onRecord = [&](CInstance* self, CInstance*) {
        // The step is now level 1 and the throwing event level 2, with no catch between them.
        if (Current_Event_Type == 3) Perform_Event_Object(a, self, 1, 7, 11, false);
    };
    SetSentinel();
    Argument_Relative = 1;
    EXPECT_THROW(Perform_Event_Object(b, b, 2, 3, 1, false), ZVKTLException);
    ExpectSentinel();
    EXPECT_EQ(Argument_Relative, 1);
}

// The profiler may start or stop between any two frames: a dispatch times its
// handler's block exactly while the profiler collects, and runs it either way.
TEST_F(Dispatch, TheProfilerTimesEachHandlerWhileItCollectsAndOnlyThen) {
    // Step and draw carry different codes, so the pushed ids also show the order of the timings.
    Load({Obj("A", -1, {{3, 0, kCodeRecord}, {8, 0, kCodeRecord2}}), Obj("T", -1, {{3, 0, kCodeThrow}})});
    CInstance* self = Make(0);
    CInstance* thrower = Make(1);
    // The hooks capture nothing, so what they record has to be static and is emptied before use.
    static std::vector<int> pushed;
    static int open = 0;
    pushed.clear();
    open = 0;
    const ProfileHooks saved = g_ProfileHooks;
    Profile_SetHooks({[](int kind, int id) {
                          // A timing of another kind is noted as -1, which matches no expected
                          // code, so it fails the comparison instead of passing for a script.
                          pushed.push_back(kind == kProfileScript ? id : -1);
                          ++open;
                          return true;
                      },
                      [] { --open; }});
    // A handler's timing is opened under its code's index, so the expected ids are read from the
    // loaded events.
    const int stepCode = Object_Data(0)->GetEventRecursive(3, 0)->m_pCode->m_index;
    const int drawCode = Object_Data(0)->GetEventRecursive(8, 0)->m_pCode->m_index;
    struct Case {
        bool collecting;
        std::vector<int> pushed;
    };
    // Collecting goes off, on, off and on again, so a choice remembered from an earlier dispatch
    // would show in a later frame. Both handlers must run in each frame, timed or not.
    const Case frames[] = {{false, {}}, {true, {stepCode, drawCode}}, {false, {}}, {true, {stepCode, drawCode}}};
    for (const Case& f : frames) {
        pushed.clear();
        g_runs.clear();
        g_bProfile = f.collecting;
        EXPECT_TRUE(Perform_Event(self, self, 3, 0));
        EXPECT_TRUE(Perform_Event(self, self, 8, 0));
        EXPECT_EQ(pushed, f.pushed) << "collecting " << f.collecting;
        EXPECT_EQ(open, 0);
        EXPECT_EQ(g_runs.size(), 2u);
    }
    // A handler that fails while timed closes its timing.
    pushed.clear();
    // The last frame left collecting on, so this handler is timed. One push with nothing left open
    // means that the exception closed the timing on its way out.
    EXPECT_THROW(Perform_Event_Object(thrower, thrower, 1, 3, 0, false), ZVKTLException);
    EXPECT_EQ(pushed.size(), 1u);
    EXPECT_EQ(open, 0);
    g_bProfile = false;
    Profile_SetHooks(saved);
}

// The number is read according to the type: 65 is a key for type 5, and for type 7 the user events
// start at 10, so 12 is User Defined 2. Numbers without a name get a fallback that differs by
// type, as do the types themselves, such as 12 and 15. Within type 7 the prefix depends on the
// number too: 59 is an Other Event and 81 an Async Event, both unknown.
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
    // Type 4 shares the step text, but here 999 gives <undefined> and is not printed as a number.
    EXPECT_STREQ(Get_Event_Name(4, 999), " Step Event<undefined>");
    EXPECT_STREQ(StepToStr(2), "End");
    EXPECT_STREQ(WebToStr(80), "Audio Playback Ended");
}

}  // namespace
