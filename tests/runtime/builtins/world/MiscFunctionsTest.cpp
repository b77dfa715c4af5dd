// The collector's statistics and switches, alarms, the game speed, the
// extension options and the family's registration (with and without the
// workshop mode).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

// Calls the built-ins directly with made-up arguments and checks the returned value, the error
// text or the global that the call should have changed. The collector's settings, the game timer,
// the extension list and the function table are process-wide, so a test that changes them puts
// back the old values or resets them at its end. The registration tests work differently: they
// empty the function table, run the family's registration and read the ids, which follow the order
// of registration. Hooks and the workshop switch must therefore be set before InitMiscFunctions()
// runs.
std::string TextOf(const RValue& v) { return KIND_OF(&v) == KIND_STRING ? RValueStringText(&v) : "<not text>"; }
// Binds a temporary result to a reference, so that KIND_OF, which takes an address, can be used on
// a call's result directly.
uint32_t KindOf(const RValue& v) { return KIND_OF(&v); }

class MiscBuiltins : public AssetTest {
protected:
    // The built-ins run with the instance as both self and other.
    RValue Call(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr) {
        return builtincall::Call(f, std::move(args), self, self);
    }
    // The text of the error that the call raises, with the same instance in both roles as in
    // Call().
    std::string ErrorOf(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr) {
        return builtincall::ErrorOf(f, std::move(args), self, self);
    }
    // The value must be a struct. A missing member gives -999, which no test here expects, so it
    // cannot pass for a real 0.
    static double Member(const RValue& s, const char* name) {
        const RValue* v = s.pObj->FindValue(name);
        if (!v) return -999;
        // A 64-bit integer sits in v64; reading it through val would take its bits for a double.
        return KIND_OF(v) == KIND_INT64 ? double(v->v64) : v->val;
    }
};

// The figures come from the generation that g_LastGenCollected names, so the test writes them into
// generation 0 by hand and needs no real collection.
TEST_F(MiscBuiltins, StatsBeforeAnyCollectionAreZeroWithFiveGenerations) {
    const int32_t savedGen = g_LastGenCollected;
    CGCGeneration& g0 = g_GCGens[0];
    const int32_t touched = g0.m_touched, freed = g0.m_freed;
    const int64_t time = g0.m_prevTime;
    // Points the statistics at generation 0, whose figures are cleared next. An earlier test may
    // have left a collection's numbers there.
    g_LastGenCollected = 0;
    g0.m_touched = g0.m_freed = 0;
    g0.m_prevTime = 0;
    RValue stats = Call(F_GCGetStats, {});
    ASSERT_EQ(KIND_OF(&stats), KIND_STRUCT);
    EXPECT_EQ(Member(stats, "objects_touched"), 0);
    EXPECT_EQ(Member(stats, "objects_collected"), 0);
    EXPECT_EQ(Member(stats, "traversal_time"), 0);
    EXPECT_EQ(Member(stats, "num_generations"), 5);
    // Figures of the collected generation, and none for a generation past the last.
    g0.m_touched = 12;
    g0.m_freed = 5;
    RValue after = Call(F_GCGetStats, {});
    EXPECT_EQ(Member(after, "objects_touched"), 12);
    EXPECT_EQ(Member(after, "objects_collected"), 5);
    // With five generations, 7 is past the last. Generation 0 still holds 12 touched objects, so
    // the expected 0 shows that the statistics do not fall back on it.
    g_LastGenCollected = 7;
    RValue unknown = Call(F_GCGetStats, {});
    EXPECT_EQ(Member(unknown, "objects_touched"), 0);
    g_LastGenCollected = savedGen;
    g0.m_touched = touched;
    g0.m_freed = freed;
    g0.m_prevTime = time;
}

TEST_F(MiscBuiltins, GenerationCountsSeeEveryLiveObjectOnce) {
    // A missing member or one of another kind gives an empty list, which the size check below then
    // reports.
    auto counts = [&]() {
        RValue stats = Call(F_GCGetStats, {});
        const RValue* a = stats.pObj->FindValue("num_objects_in_generation");
        std::vector<double> out;
        if (a && KIND_OF(a) == KIND_ARRAY)
            for (int i = 0; i < a->pRefArray->m_length; ++i) out.push_back(a->pRefArray->m_items[i].val);
        return out;
    };
    // This call leaves its own struct and array holder alive, and the next call counts them.
    const std::vector<double> before = counts();
    ASSERT_EQ(before.size(), 5u);
    ZVObjectBase* made = JS_NewStandardObject();
    ASSERT_GE(made->m_slot, 0);
    // The statistics make a struct and an array of their own per call.
    const std::vector<double> after = counts();
    // Read after the second call, so it is the generation the struct is in when the counts are
    // compared.
    const int g = made->m_generation;
    double total = 0;
    // The sum over the five generations does not change if an object moves from one to another.
    for (int i = 0; i < 5; ++i) total += after[size_t(i)] - before[size_t(i)];
    // At least 1 and not exactly 1, since the first call's struct and array may be in the same
    // generation.
    EXPECT_GE(after[size_t(g)] - before[size_t(g)], 1);
    // What a call sees of its own result it sees both times, so that cancels out. What remains is
    // 1 for the made struct and 2 from the first call.
    EXPECT_EQ(total, 3) << "the new struct, and the earlier call's struct and its array holder";
}

TEST_F(MiscBuiltins, CollectorSwitchesAndTargetFrameTime) {
    const bool saved = g_fDoGC;
    Call(F_GCEnable, {Num(0)});
    EXPECT_EQ(Call(F_GCIsEnabled, {}).val, 0.0);
    Call(F_GCEnable, {Num(1)});
    EXPECT_EQ(Call(F_GCIsEnabled, {}).val, 1.0);
    g_fDoGC = saved;
    const int64_t savedTime = g_GC_opt_targetframeexectime;
    // A negative time is kept as given, not clamped, and comes back as a 64-bit integer, not as a
    // real.
    Call(F_GCTargetFrameTime, {Num(-250)});
    RValue t = Call(F_GCGetTargetFrameTime, {Num(0)});
    EXPECT_EQ(KIND_OF(&t), KIND_INT64);
    EXPECT_EQ(t.v64, -250);
    g_GC_opt_targetframeexectime = savedTime;
    const bool force = g_fForceSingleGC;
    // The request shows in two globals, the flag and generation 3. Putting the flag back
    // afterwards keeps the forced collection from reaching later tests.
    Call(F_GCCollect, {});
    EXPECT_TRUE(g_fForceSingleGC);
    EXPECT_EQ(g_GenToCollect, 3);
    g_fForceSingleGC = force;
}

TEST_F(MiscBuiltins, GameSpeedInFramesOrMicrosecondsAndNeverBackwards) {
    const double saved = g_GameTimer.GetFrameRate();
    Call(F_GameSetSpeed, {Num(30), Num(0)});
    EXPECT_EQ(Call(F_GameGetSpeed, {Num(0)}).val, 30);
    EXPECT_DOUBLE_EQ(Call(F_GameGetSpeed, {Num(1)}).val, 1000000.0 / 30);
    // 1000000 / 16666 is about 60.0024 frames per second. The rate is not rounded to 60.
    Call(F_GameSetSpeed, {Num(16666), Num(1)});
    EXPECT_DOUBLE_EQ(g_GameTimer.GetFrameRate(), 1000000.0 / 16666);
    Call(F_GameSetSpeed, {Num(50), Num(9)});
    EXPECT_DOUBLE_EQ(g_GameTimer.GetFrameRate(), 1000000.0 / 16666) << "an unknown type changes nothing";
    EXPECT_EQ(ErrorOf(F_GameSetSpeed, {Num(-1), Num(0)}), "game_set_speed() - game time can't run backwards");
    // A frame length of 0 stops the clock and is not divided by; the same holds for reading the
    // length back at rate 0.
    Call(F_GameSetSpeed, {Num(0), Num(1)});
    EXPECT_EQ(g_GameTimer.GetFrameRate(), 0);
    EXPECT_EQ(Call(F_GameGetSpeed, {Num(1)}).val, 0) << "a stopped clock has no frame length";
    g_GameTimer.SetFrameRate(saved);
}

TEST_F(MiscBuiltins, AlarmsNeedAnInstanceAndStayInsideItsAlarms) {
    Load({Obj("Clock")});
    Run_Room = new CRoom();
    CInstance* self = Run_Room->AddInstance(0, 0, 0);
    Call(F_AlarmSet, {Num(3), Num(40)}, self);
    EXPECT_EQ(Call(F_AlarmGet, {Num(3)}, self).val, 40);
    // Indices 12 and -1 are outside the alarms. The writes are dropped without an error, and
    // reading index 12 gives -1, the same value that an unset alarm gives.
    Call(F_AlarmSet, {Num(12), Num(5)}, self);
    Call(F_AlarmSet, {Num(-1), Num(5)}, self);
    EXPECT_EQ(Call(F_AlarmGet, {Num(12)}, self).val, -1);
    EXPECT_EQ(Call(F_AlarmGet, {Num(11)}, self).val, -1) << "untouched by the refused writes";
    // A struct passed as self is not null, so the built-ins must look at what kind of object it is
    // before they refuse it.
    auto* s = reinterpret_cast<CInstance*>(JS_NewStandardObject());
    EXPECT_EQ(ErrorOf(F_AlarmGet, {Num(0)}, s), "alarm_get() can only be called from an instance\n");
    EXPECT_EQ(ErrorOf(F_AlarmSet, {Num(0), Num(1)}, s), "alarm_set() can only be called from an instance\n");
}

TEST_F(MiscBuiltins, ExtensionOptionsByPackageName) {
    auto* p = new CExtensionPackage();
    p->name = "Planner";
    p->version = "1.2.0";
    // An option holds its name, its encoded value and a type. The type decides what the script
    // gets: 0 a boolean, 1 a number and 2 a text.
    p->options.push_back({"Enabled", "VHJ1ZQ==", 0});  // "True"
    p->options.push_back({"Rate", "Mi41", 1});         // "2.5"
    p->options.push_back({"Label", "aGk=", 2});        // "hi"
    g_ExtensionPackages.push_back(p);
    EXPECT_EQ(Call(F_ExtensionExists, {Str("Planner")}).val, 1);
    EXPECT_EQ(Call(F_ExtensionExists, {Str("Other")}).val, 0);
    RValue version = Call(F_ExtensionGetVersion, {Str("Planner")});
    EXPECT_EQ(TextOf(version), "1.2.0");
    FREE_RValue(&version);
    EXPECT_EQ(Call(F_ExtensionGetOptionCount, {Str("Planner")}).val, 3);
    RValue names = Call(F_ExtensionGetOptionNames, {Str("Planner")});
    ASSERT_EQ(KIND_OF(&names), KIND_ARRAY);
    ASSERT_EQ(names.pRefArray->m_length, 3);
    // The names come in the order in which the options were added, so index 2 is the third.
    EXPECT_STREQ(RValueStringText(&names.pRefArray->m_items[2]), "Label");
    RValue options = Call(F_ExtensionGetOptions, {Str("Planner")});
    ASSERT_EQ(KIND_OF(&options), KIND_STRUCT);
    EXPECT_EQ(Member(options, "Rate"), 2.5);
    EXPECT_EQ(KIND_OF(options.pObj->FindValue("Enabled")), KIND_BOOL);
    RValue label = Call(F_ExtensionGetOptionValue, {Str("Planner"), Str("Label")});
    EXPECT_EQ(TextOf(label), "hi");
    FREE_RValue(&label);
    FREE_RValue(&names);
    FREE_RValue(&options);
    // An unknown package gives undefined here, not an error; too few arguments do raise one, as
    // the next checks show.
    EXPECT_EQ(KindOf(Call(F_ExtensionGetOptions, {Str("Other")})), KIND_UNDEFINED);
    EXPECT_EQ(ErrorOf(F_ExtensionGetOptionValue, {Str("Planner")}),
              "extension_get_option_value() - requires two arguments to be passed in");
    EXPECT_EQ(ErrorOf(F_ExtensionExists, {}), "extension_exists() - requires one argument to be passed in");
    // Empties the global package list, so that Planner is not found by later tests.
    Extension_Reset();
}

class MiscRegistration : public MiscBuiltins {
protected:
    void TearDown() override {
        // The table, the workshop switch and the flex panel hook outlive a test, so they are reset
        // here even if the test stopped early.
        FINALIZE_Code_Function();
        g_SteamWorkshop = false;
        Misc_SetFlexPanelRegistration(nullptr);
        MiscBuiltins::TearDown();
    }
    // The place in the function table, or -1 for an unknown name. Ids count up in registration
    // order, so neighbours differ by 1.
    static int Id(const char* name) {
        int id = -1;
        return Code_Function_Find(name, &id) ? id : -1;
    }
};

int g_flexRegistered = -1;
// Does nothing, since the test looks at where it is registered and never calls it.
void CallStackProbe(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Stands in for the real flex panel registration with a single function, so the family is expected
// to start at id 1.
void RegisterFlexPanels() {
    g_flexRegistered = the_numb;
    Function_Add("flexpanel_probe", nullptr, 0, false);
}

TEST_F(MiscRegistration, FlexPanelsFirstThenTheFamilyInOrder) {
    // Starts from an empty table; otherwise the fixed ids and the total below would include
    // functions registered earlier.
    FINALIZE_Code_Function();
    Misc_SetFlexPanelRegistration(RegisterFlexPanels);
    // Registered during InitMiscFunctions() as debug_get_callstack, between debug_event and
    // gif_add_surface. It is taken back right after, because TearDown does not reset this hook.
    Misc_SetCallStackBuiltin(CallStackProbe);
    InitMiscFunctions();
    Misc_SetCallStackBuiltin(nullptr);
    EXPECT_EQ(Id("flexpanel_probe"), 0);
    EXPECT_EQ(Id("event_inherited"), 1);
    const char* const order[] = {"external_free", "window_handle", "window_device", "window_post_message",
                                 "show_debug_message"};
    // Checks neighbours in pairs, so a function added in between fails at the name after it. A
    // missing name fails too, since its id is -1.
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_EQ(Id(order[i]), Id(order[i - 1]) + 1) << order[i];
    EXPECT_EQ(Id("clipboard_get_text") + 1, Id("date_current_datetime"));
    EXPECT_EQ(Id("date_get_timezone") + 1, Id("game_set_speed"));
    // The last id is one less than the count: with 1 + 115 functions it is 115.
    EXPECT_EQ(Id("extension_get_option_value"), the_numb - 1);
    EXPECT_EQ(the_numb, 1 + 115) << "the whole family after the flex panels";
    EXPECT_EQ(Id("debug_event") + 1, Id("debug_get_callstack"));
    EXPECT_EQ(Id("debug_get_callstack") + 1, Id("gif_add_surface"));
    EXPECT_EQ(the_functions[Id("variable_clone")].f_argnumb, -1);
    // Two names for one routine, so the struct_ form cannot drift away from the older name.
    EXPECT_EQ(the_functions[Id("struct_get")].f_routine, the_functions[Id("variable_struct_get")].f_routine);
}

TEST_F(MiscRegistration, WorkshopModeLeavesTheNativeCallsOut) {
    FINALIZE_Code_Function();
    // Must be set before the registration, which decides then which names to add.
    g_SteamWorkshop = true;
    InitMiscFunctions();
    for (const char* name : {"external_define", "external_call", "external_free"}) EXPECT_EQ(Id(name), -1) << name;
    // The left-out functions leave no gap: window_handle takes the id right after
    // event_perform_object.
    EXPECT_EQ(Id("event_perform_object") + 1, Id("window_handle"));
}

}  // namespace
