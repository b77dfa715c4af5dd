// The event built-ins on a loaded game, debug output and its line cutting,
// the native-call argument rules and the overlay switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/world/EventFunctions.h"
#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {
namespace EventFunctionsTestLocal {

using builtincall::Bool;

// Each output call is stored as its own entry, because the test of long messages checks where the
// pieces are cut.
std::vector<std::string> g_lines;
void Collect(const char* text) { g_lines.push_back(text); }

// Tags are kept apart from the console lines: they arrive through another hook, with a kind and
// without the closing newline.
std::vector<std::pair<int, std::string>> g_tags;
void Tag(int kind, const char* text) { g_tags.emplace_back(kind, text); }

class EventBuiltins : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        room = new CRoom();
        Run_Room = room;
        g_lines.clear();
        g_tags.clear();
        // The old function must be read before Collect replaces it, or TearDown would restore
        // Collect itself.
        m_savedOutput = g_pOutputFunc;
        g_pOutputFunc = Collect;
        Misc_SetDebugTagHook(Tag);
    }
    void TearDown() override {
        Misc_SetDebugTagHook(nullptr);
        g_pOutputFunc = m_savedOutput;
        WorldTest::TearDown();
    }
    // The built-ins run with the instance as both self and other.
    RValue Call(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr) {
        return builtincall::Call(f, std::move(args), self, self);
    }
    std::string ErrorOf(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr) {
        return builtincall::ErrorOf(f, std::move(args), self, self);
    }
    // Joins the pieces, for tests that care about the text and not about how it was cut.
    std::string Output() {
        std::string all;
        for (const std::string& l : g_lines) all += l;
        return all;
    }
    CRoom* room = nullptr;
    ConsoleOutputFunc m_savedOutput = nullptr;
};

TEST_F(EventBuiltins, UserEventsAreOtherEventsFromTen) {
    // User event n is number n + 10 of the other events, so 0 and 15 reach the events 10 and 25
    // defined here.
    Load({Obj("Widget", -1, {{EVENT_OTHER, 10, kCodeRecord}, {EVENT_OTHER, 25, kCodeRecord}})});
    CInstance* self = room->AddInstance(0, 0, 0);
    for (int n : {0, 15}) {
        // The record of runs is global and is cleared on each pass, so exactly one run must come
        // from each call.
        g_runs.clear();
        Call(F_EventUser, {Num(n)}, self);
        ASSERT_EQ(g_runs.size(), 1u) << n;
        EXPECT_EQ(g_runs[0].type, EVENT_OTHER);
        EXPECT_EQ(g_runs[0].number, n + 10);
        EXPECT_EQ(g_runs[0].self, self->i_id);
    }
}

TEST_F(EventBuiltins, PerformReportsWhetherTheObjectHasTheEvent) {
    // C has no events of its own and names object 0 as its parent, so an event found for it must
    // come from P.
    Load({Obj("P", -1, {{3, 1, kCodeRecord}}), Obj("C", 0)});
    CInstance* self = room->AddInstance(0, 0, 1);
    RValue ran = Call(F_EventPerform, {Num(3), Num(1)}, self);
    EXPECT_EQ(KIND_OF(&ran), KIND_BOOL);
    EXPECT_EQ(ran.val, 1.0) << "inherited from the parent";
    EXPECT_EQ(Call(F_EventPerform, {Num(3), Num(2)}, self).val, 0.0);
    // The instance is a C, but the event is looked up in the object given as the first argument,
    // here P.
    EXPECT_EQ(Call(F_EventPerformObject, {Num(0), Num(3), Num(1)}, self).val, 1.0);
    EXPECT_EQ(Call(F_EventPerformObject, {Num(1), Num(3), Num(7)}, self).val, 0.0);
    // Of the four calls the first and the third ran code. The two that answered 0 must have run
    // nothing.
    EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(EventBuiltins, InheritedRunsTheParentsEventAndNeedsACurrentObject) {
    // Both objects define event 3, 4 with different code, so the recorded code shows which of them
    // ran.
    Load({Obj("P", -1, {{3, 4, kCodeRecord}}), Obj("C", 0, {{3, 4, kCodeRecord2}})});
    CInstance* self = room->AddInstance(0, 0, 1);
    // event_inherited takes no arguments and learns from these globals which event is running and
    // for which object, so the test sets them by hand.
    Current_Object = 1;
    Current_Event_Type = 3;
    Current_Event_Number = 4;
    Call(F_EventInherited, {}, self);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].code, kCodeRecord);
    // The parent's code runs on the same instance, but the recorded object is the parent, 0.
    EXPECT_EQ(g_runs[0].object, 0);
    Current_Object = -1;
    EXPECT_EQ(ErrorOf(F_EventInherited, {}, self), "Attempt to dispatch event on non-instance object");
}

TEST_F(EventBuiltins, DebugMessagesFormatTheirPlaceholdersAndNothingAsAFormat) {
    struct Case {
        std::vector<RValue> args;
        const char* line;
    };
    std::vector<Case> cases;
    cases.push_back({{Str("x={0} y={1}"), Num(3), Str("a")}, "x=3 y=a\n"});
    cases.push_back({{Num(3)}, "3\n"});
    // Only a string in first place works as a template. After a number the other arguments are
    // ignored.
    cases.push_back({{Num(3), Str("ignored")}, "3\n"});
    cases.push_back({{Str("%n%s%x")}, "%n%s%x\n"});
    // The inserted value contains a percent sign too, so neither the template nor the finished
    // text may be passed on as a format.
    cases.push_back({{Str("{0}%s"), Str("%n")}, "%n%s\n"});
    cases.push_back({{Str("")}, "\n"});
    for (Case& c : cases) {
        g_lines.clear();
        g_tags.clear();
        Call(F_ShowDebugMessage, c.args);
        EXPECT_EQ(Output(), c.line);
        // A message produces one tag, with the text as printed but without the newline.
        ASSERT_EQ(g_tags.size(), 1u);
        EXPECT_EQ(g_tags[0].first, 1);
        EXPECT_EQ(g_tags[0].second + "\n", c.line);
    }
}

TEST_F(EventBuiltins, LongMessagesGoOutInPiecesOfTheConsoleLine) {
    // 2500 characters go out as 1023, 1023 and 454, and only the last piece carries the newline.
    Call(F_ShowDebugMessage, {Str(std::string(2500, 'q').c_str())});
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0], std::string(1023, 'q'));
    EXPECT_EQ(g_lines[1], std::string(1023, 'q'));
    EXPECT_EQ(g_lines[2], std::string(454, 'q') + "\n");
    g_lines.clear();
    // A message of 1024 characters is not cut, although pieces are 1023 long: it goes out whole,
    // as 1025 characters with its newline.
    Call(F_ShowDebugMessage, {Str(std::string(1024, 'q').c_str())});
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].size(), 1025u);
    // A two-byte character across the cut moves whole into the next piece.
    g_lines.clear();
    // The two bytes sit at positions 1022 and 1023, so a cut after 1023 bytes would split them.
    // The first piece ends one byte early instead.
    Call(F_ShowDebugMessage, {Str((std::string(1022, 'q') + "\xC3\xA9" + std::string(100, 'q')).c_str())});
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], std::string(1022, 'q'));
    EXPECT_EQ(g_lines[1], "\xC3\xA9" + std::string(100, 'q') + "\n");
}

TEST_F(EventBuiltins, MessageExtTakesItsValuesFromAnArray) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // Slots 0 and 1 are both filled after this call, so the argument is the highest index wanted
    // and not a count.
    ARRAY_Grow(a, 1);
    a->m_items[0] = Num(1);
    a->m_items[1] = Str("two");
    RValue array = Undef();
    array.pRefArray = a;
    array.kind = KIND_ARRAY;
    // The placeholders name array positions and may stand in any order: {1} takes "two" and {0}
    // takes 1.
    Call(F_ShowDebugMessageExt, {Str("{1}-{0}"), array});
    EXPECT_EQ(Output(), "two-1\n");
    // The first argument must be a string here, whereas show_debug_message also accepts a number.
    EXPECT_EQ(ErrorOf(F_ShowDebugMessageExt, {Num(1), Num(2)}), "show_debug_message_ext :: argument 0 is not a string");
    EXPECT_EQ(ErrorOf(F_ShowDebugMessageExt, {Str("x"), Num(2)}),
              "show_debug_message_ext :: argument 1 is not an array");
}

TEST_F(EventBuiltins, ExternalDefineChecksItsArguments) {
    struct Case {
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<Case> cases;
    // The fifth value says how many argument types follow. It promises 2 but only one is given.
    // The library named here is never reported as missing, so the count is checked before loading.
    cases.push_back(
        {{Str("lib"), Str("f"), Num(0), Num(0), Num(2), Num(0)}, "Wrong number of arguments to external_define()"});
    cases.push_back({{Str("lib"), Str("f"), Num(0)}, "Wrong number of arguments to external_define()"});
    // All 17 promised types are present, so the count matches and it is the limit of 16 that
    // refuses the call.
    std::vector<RValue> many = {Str("lib"), Str("f"), Num(0), Num(0), Num(17)};
    for (int i = 0; i < 17; ++i) many.push_back(Num(0));
    cases.push_back({many, "DLL functions can have at most 16 arguments"});
    // Five arguments are within the limit of 16, but the third type, 1, marks a string, which is
    // allowed only with up to 4 arguments.
    cases.push_back({{Str("lib"), Str("f"), Num(0), Num(0), Num(5), Num(0), Num(0), Num(1), Num(0), Num(0)},
                     "DLL functions with more than 4 arguments cannot have string arguments"});
    // The argument list is valid here, so the failure comes from loading: the file is not a
    // library.
    cases.push_back({{Str("/etc/passwd"), Str("f"), Num(0), Num(0), Num(0)}, "Error defining an external function."});
    for (Case& c : cases) EXPECT_EQ(ErrorOf(F_ExternalDefine, c.args), c.message);
    // Calling with the handle -1 raises nothing and answers -1.
    EXPECT_EQ(Call(F_ExternalCall, {Num(-1)}).val, -1.0);
}

TEST_F(EventBuiltins, OverlaySwitchesClampAndTheLogHidesTheOverlayWithIt) {
    GraphicsPerf::ms_DisplayFlags = 0;
    GraphicsPerf::ms_frameScale = 1;
    struct Case {
        double scale;
        float stored;
    };
    // The scale is held between 0.5 and 4: 10 becomes 4, 0.1 becomes 0.5, and 2 passes unchanged.
    // The last argument, 3, is cut to an alpha of 1 each time.
    for (const Case& c : {Case{10, 4.0f}, Case{0.1, 0.5f}, Case{2, 2.0f}}) {
        Call(F_ShowDebugOverlay, {Bool(true), Undef(), Num(c.scale), Num(3)});
        EXPECT_EQ(GraphicsPerf::ms_frameScale, c.stored);
        EXPECT_EQ(GraphicsPerf::ms_debugAlpha, 1.0f);
    }
    // The loop ended with scale 2, so that is the value an undefined argument must leave in place.
    Call(F_ShowDebugOverlay, {Bool(true), Undef(), Undef()});
    EXPECT_EQ(GraphicsPerf::ms_frameScale, 2.0f) << "undefined leaves the scale";
    EXPECT_TRUE(GraphicsPerf::ms_debugGamepadEnable);
    EXPECT_EQ(GraphicsPerf::ms_debugGamepadIndex, -1);
    EXPECT_EQ(Call(F_IsDebugOverlayOpen, {}).val, 1.0);
    // The overlay is open at this point, so the 0 that follows shows that hiding the log closes
    // the overlay as well.
    Call(F_ShowDebugLog, {Bool(false)});
    EXPECT_EQ(Call(F_IsDebugOverlayOpen, {}).val, 0.0);
    Call(F_ShowDebugLog, {Bool(true)});
    // The comparison is with the whole mask, so both bits must be set; a test for nonzero would
    // pass with just one.
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 0x40000004u, 0x40000004u);
    Call(F_ShowDebugOverlay, {Bool(false)});
    EXPECT_EQ(Call(F_IsDebugOverlayOpen, {}).val, 0.0);
    // These flags are static and outlast the test, so they are cleared for whatever runs next.
    GraphicsPerf::ms_DisplayFlags = 0;
    GraphicsPerf::ms_MinimisedFlags = 0;
}

}  // namespace EventFunctionsTestLocal
}  // namespace
