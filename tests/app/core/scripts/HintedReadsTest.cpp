// The reads through a held name take a quick path: the cell at the entry
// where the name found its variable last, and an instance's position read
// straight when the table still holds the position's getters. The entry is
// only a hint, and whatever changes under it (another instance's table, a
// table grown or shifted by a removal, an instance gone and another made,
// a name registered late, a getter replaced) must leave each read giving
// what the general read by slot gives.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/HeldFields.h"
#include "app/core/InstanceFields.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/world/Instance.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/core/scripts/SeenValues.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace HintedReadsTestLocal {

using namespace tovarin::rt;

using tovarin::test::Seen;
using tovarin::test::SeenOf;

// The names read: values of each kind the quick paths treat apart (a
// number, a boolean, a text, an array), the position, an instance's
// built-in flag, and a name no one registers before the last steps.
const FieldName kNumber("hint_test_number"), kFlag("hint_test_flag"), kText("hint_test_text"), kList("hint_test_list"),
    kLate("hint_test_late"), kX("x"), kY("y"), kVisible("visible");
const FieldName* const kNames[] = {&kNumber, &kFlag, &kText, &kList, &kLate, &kX, &kY, &kVisible};

// One holder of variables: an instance, or a struct (kept alive here).
struct Holder {
    std::string what;
    CInstance* instance;
    ZVRValue record;  // the struct, when it is one
};

CInstance* Made(int object) {
    return InstanceOf(apptest::Builtin("instance_create_depth", {Num(0), Num(0), Num(0), Num(object)}));
}

// Gives `holder` the variables the names read, each after `fillers` other
// variables of its own and in the order `order` lists them (indices into
// the four valued names), so that no two holders keep a name at the same
// entry of their tables.
void Fill(CInstance* holder, int fillers, const std::vector<int>& order, double base) {
    for (int j = 0; j < fillers; ++j)
        SetField(holder, ("hint_test_filler_" + std::to_string(j)).c_str(), Num(-1.0 - j));
    for (int k : order) {
        switch (k) {
            case 0:
                SetField(holder, kNumber, Num(base));
                break;
            case 1:
                SetField(holder, kFlag, ZVRValue::Bool(int(base) % 2 == 0));
                break;
            case 2:
                SetField(holder, kText, Text("text " + std::to_string(base)));
                break;
            default:
                SetField(holder, kList, Array({Num(base), Text("in a list")}));
                break;
        }
    }
}

// Every held-name read of every name on every holder, in both orders and
// twice, so that each read meets the hint the read before it kept,
// against the general read by slot of the same variable.
void ExpectTheGeneralReads(const std::vector<Holder>& holders, const std::string& step) {
    for (int pass = 0; pass < 4; ++pass) {
        for (size_t n = 0; n < holders.size(); ++n) {
            const Holder& h = holders[pass % 2 == 0 ? n : holders.size() - 1 - n];
            auto* obj = reinterpret_cast<ZVObjectBase*>(h.instance);
            for (const FieldName* name : kNames) {
                const std::string what = step + ": " + name->Text() + " of " + h.what;
                const ZVRValue general = SlotValue(obj, VariableSlotOf(name->Text(), false));
                EXPECT_EQ(SeenOf(FieldOf(h.instance, *name)), SeenOf(general)) << what;
                EXPECT_EQ(NumberField(h.instance, *name, -5), Number(general, -5)) << what;
                EXPECT_EQ(FlagField(h.instance, *name), Truthy(general)) << what;
                ZVRValue hold;
                EXPECT_EQ(SeenOf(FieldInPlace(h.instance, *name, hold)), SeenOf(general)) << what;
                EXPECT_EQ(SeenOf(VariableByName(obj, *name)), SeenOf(general)) << what;
            }
        }
    }
}

// A getter of `x` that answers something the position is not.
bool SpyX(CInstance*, int, RValue* v) {
    v->val = 4321.5;
    v->flags = 0;
    v->kind = KIND_NUMBER;
    return true;
}

TEST(HintedReads, EveryReadGivesWhatTheGeneralReadGivesWhateverChangedUnderTheHint) {
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        const int recorder = int(Number(Call(g_Func_asset_get_index, {Text("ob_harness_recorder")})));
        ASSERT_GE(recorder, 0);
        // Two kinds of instance (a recorder and one of the application's
        // own, which holds many variables of its own already) and a struct.
        std::vector<Holder> holders;
        CInstance* app = nullptr;
        ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
            if (!app && NumberField(instance, "object_index", -1) != recorder) app = instance;
        });
        ASSERT_NE(app, nullptr);
        CInstance* first = Made(recorder);
        CInstance* second = Made(recorder);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ZVRValue record;
        ZVSetInstance(&record);
        auto* recordHolder = reinterpret_cast<CInstance*>(record.pObj);
        Fill(first, 0, {0, 1, 2, 3}, 10);
        Fill(second, 7, {3, 2, 1, 0}, 20);
        Fill(app, 3, {1, 3, 0, 2}, 30);
        Fill(recordHolder, 2, {2, 0, 3, 1}, 40);
        // The struct also holds variables with the position's names.
        SetInstanceVariable(record, "x", Num(77.0));
        SetInstanceVariable(record, "visible", Text("a struct's own"));
        holders.push_back({"the first recorder", first, {}});
        holders.push_back({"the second recorder", second, {}});
        holders.push_back({"an instance of another object", app, {}});
        holders.push_back({"a struct", recordHolder, record});
        Call(g_Func_variable_instance_set, {Me(first), Text("x"), Num(12.25)});
        Call(g_Func_variable_instance_set, {Me(second), Text("y"), Num(-8.5)});

        const std::vector<std::pair<std::string, std::function<void()>>> steps = {
            {"the holders as made", [] {}},
            {"the first recorder's table grown and rehashed",
             [&] {
                 for (int j = 0; j < 40; ++j) SetField(first, ("hint_test_more_" + std::to_string(j)).c_str(), Num(j));
             }},
            {"variables before the names removed from the struct",
             [&] {
                 apptest::Builtin("variable_struct_remove", {record, Text("hint_test_filler_0")});
                 apptest::Builtin("variable_struct_remove", {record, Text("hint_test_filler_1")});
             }},
            {"the values changed kind",
             [&] {
                 SetField(first, kNumber, Text("no longer a number"));
                 SetField(first, kText, Num(5));
                 SetField(second, kFlag, Num(0.75));
                 SetField(app, kNumber, ZVRValue::Bool(true));
             }},
            {"the second recorder destroyed and another made",
             [&] {
                 Call(g_Func_instance_destroy, {Me(second)});
                 CInstance* made = Made(recorder);
                 ASSERT_NE(made, nullptr);
                 Fill(made, 5, {1, 0}, 50);
                 holders[1] = {"the recorder made after the destroyed one", made, {}};
             }},
            {"a name registered after its first reads",
             [&] {
                 SetField(first, kLate, Num(99));
                 SetInstanceVariable(record, "hint_test_late", ZVRValue::Bool(true));
             }},
        };
        for (const auto& [step, change] : steps) {
            change();
            ExpectTheGeneralReads(holders, step);
        }

        // The position's getter replaced in the table: the reads take the
        // table's getter, as the general read does.
        const int xSlot = VariableSlotOf("x", false);
        ASSERT_GE(xSlot, 0);
        const BuiltinVarFn kept = builtin_variables[xSlot].f_getroutine;
        builtin_variables[xSlot].f_getroutine = SpyX;
        ExpectTheGeneralReads(holders, "the getter of x replaced");
        EXPECT_EQ(NumberField(first, kX), 4321.5);
        builtin_variables[xSlot].f_getroutine = kept;
        ExpectTheGeneralReads(holders, "the getter of x put back");
        EXPECT_EQ(NumberField(first, kX), 12.25);
    });
}

// The globals read through a held name: after each change between two
// reads, every name must read what the by-name built-in reads, whether the
// global object's table grew, a value changed kind, or the name is a
// built-in's (which the built-in answers) or was registered late.
TEST(HintedReads, AGlobalReadsWhatTheBuiltInReadsAfterEachChange) {
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        static const FieldName kGlobalNumber("hint_test_global_number"), kGlobalFlag("hint_test_global_flag"),
            kGlobalText("hint_test_global_text"), kGlobalList("hint_test_global_list"),
            kGlobalLate("hint_test_global_late"), kRoomWidth("room_width"), kGlobalRoom("room");
        const FieldName* const names[] = {&kGlobalNumber, &kGlobalFlag, &kGlobalText, &kGlobalList,
                                          &kGlobalLate,   &kRoomWidth,  &kGlobalRoom};
        const auto expectTheBuiltIn = [&](const std::string& step) {
            for (int pass = 0; pass < 3; ++pass)
                for (const FieldName* name : names) {
                    const ZVRValue general = Call(g_Func_variable_global_get, {Text(name->Text())});
                    EXPECT_EQ(SeenOf(Global(*name)), SeenOf(general)) << step << ": " << name->Text();
                }
        };
        SetGlobal("hint_test_global_number", Num(3.5));
        SetGlobal("hint_test_global_flag", ZVRValue::Bool(true));
        SetGlobal("hint_test_global_text", Text("a global text"));
        SetGlobal("hint_test_global_list", Array({Num(1), Text("two")}));
        const std::vector<std::pair<std::string, std::function<void()>>> steps = {
            {"the globals as set", [] {}},
            {"the global table grown and rehashed",
             [] {
                 for (int j = 0; j < 300; ++j)
                     SetGlobal(("hint_test_global_more_" + std::to_string(j)).c_str(), Num(j));
             }},
            {"the values changed kind",
             [] {
                 SetGlobal("hint_test_global_number", Text("no longer a number"));
                 SetGlobal("hint_test_global_flag", Num(0.25));
                 SetGlobal("hint_test_global_text", ZVRValue::Bool(false));
                 SetGlobal("hint_test_global_list", Num(-4));
             }},
            {"the same names given new values", [] { SetGlobal("hint_test_global_number", Text("another text")); }},
            {"a name registered after its first reads", [] { SetGlobal("hint_test_global_late", Num(42)); }},
            {"the late global changed", [] { SetGlobal("hint_test_global_late", Text("late text")); }},
        };
        for (const auto& [step, change] : steps) {
            change();
            expectTheBuiltIn(step);
        }
        EXPECT_EQ(Number(Global(kGlobalLate), -1), -1) << "the last value is a text";
        EXPECT_EQ(TextOf(Global(kGlobalLate)), "late text");
    });
}

// An in-place read of an array gives the cell itself only where the
// general read would share the array as it is; an array with no owner is
// claimed for the current owner by that read, and must be by each read
// here, while an owned one keeps its owner. No read leaves a share behind.
TEST(HintedReads, AnArrayWithNoOwnerIsClaimedAsTheGeneralReadClaimsIt) {
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        const int recorder = int(Number(Call(g_Func_asset_get_index, {Text("ob_harness_recorder")})));
        ASSERT_GE(recorder, 0);
        int current = 0, other = 0;  // two owners' identities
        const uint8_t copyOnWrite = g_fCopyOnWriteEnabled;
        void* const currentOwner = g_CurrentArrayOwner;
        g_fCopyOnWriteEnabled = 1;
        struct Read {
            const char* what;
            std::function<void(CInstance*)> read;
        };
        const Read reads[] = {
            {"FieldInPlace",
             [](CInstance* instance) {
                 ZVRValue hold;
                 EXPECT_EQ(KIND_OF(&FieldInPlace(instance, kList, hold)), KIND_ARRAY);
             }},
            {"FlagField", [](CInstance* instance) { EXPECT_FALSE(FlagField(instance, kList)); }},
            {"FieldOf",
             [](CInstance* instance) {
                 const ZVRValue read = FieldOf(instance, kList);
                 EXPECT_EQ(KIND_OF(&read), KIND_ARRAY);
             }},
        };
        // Variables held inline, and in a table (where the hint is tried).
        for (int fillers : {0, 12}) {
            CInstance* instance = Made(recorder);
            ASSERT_NE(instance, nullptr);
            Fill(instance, fillers, {3}, 1);
            for (const Read& r : reads) {
                for (void* owner : {static_cast<void*>(nullptr), static_cast<void*>(&other)}) {
                    SCOPED_TRACE(std::string(r.what) + (owner ? ", an owned array" : ", an array with no owner") +
                                 ", " + std::to_string(fillers) + " other variables");
                    const RValue* cell = OwnField(instance, kList);
                    ASSERT_NE(cell, nullptr);
                    RefDynamicArrayOfRValue* array = cell->pRefArray;
                    array->m_owner = owner;
                    const int shares = array->m_sharingCount;
                    g_CurrentArrayOwner = &current;
                    for (int again = 0; again < 2; ++again) r.read(instance);  // the second meets the kept hint
                    g_CurrentArrayOwner = currentOwner;
                    EXPECT_EQ(array->m_owner, owner ? owner : &current);
                    EXPECT_EQ(array->m_sharingCount, shares);
                }
            }
        }
        g_fCopyOnWriteEnabled = copyOnWrite;
    });
}

}  // namespace HintedReadsTestLocal
}  // namespace
