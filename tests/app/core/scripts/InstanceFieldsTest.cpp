// Reads and writes of instance fields by name keep each name's slot between
// calls: a slot must still belong to that name when the caller's buffer
// holds another name later, and when a new run registers names afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/window/WindowMouse.h"
#include "runtime/world/Instance.h"
#include "tests/app/core/scripts/SeenValues.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::FieldOf;
using tovarin::rt::NumberField;
using tovarin::rt::SetField;

CInstance* AnyInstance() {
    CInstance* found = nullptr;
    tovarin::rt::ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
        if (!found) found = instance;
    });
    return found;
}

TEST(InstanceFields, ABufferHoldingAnotherNameReachesThatName) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        CInstance* instance = AnyInstance();
        ASSERT_NE(instance, nullptr);
        char name[32];
        std::strcpy(name, "fields_test_alpha");
        SetField(instance, name, ZVRValue{1.0});
        std::strcpy(name, "fields_test_beta");
        SetField(instance, name, ZVRValue{2.0});
        EXPECT_EQ(NumberField(instance, name, -1), 2);
        EXPECT_EQ(NumberField(instance, "fields_test_alpha", -1), 1);
        std::strcpy(name, "fields_test_gamma");
        const ZVRValue unset = FieldOf(instance, name);
        EXPECT_EQ(KIND_OF(&unset), KIND_UNDEFINED) << "never set";
    });
}

// The names are registered in the other order in the second run, so each
// gets the slot the other had.
TEST(InstanceFields, ANewRunsRegistriesGiveNamesTheirNewSlots) {
    for (bool swapped : {false, true}) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            CInstance* instance = AnyInstance();
            ASSERT_NE(instance, nullptr);
            const char* first = swapped ? "fields_test_two" : "fields_test_one";
            const char* second = swapped ? "fields_test_one" : "fields_test_two";
            SetField(instance, first, ZVRValue{10.0});
            SetField(instance, second, ZVRValue{20.0});
            // The built-ins find the slots by name afresh.
            const ZVRValue id = tovarin::rt::BuiltinVariable("id", instance);
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(id, first)), 10);
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(id, second)), 20);
            tovarin::rt::SetInstanceVariable(id, first, ZVRValue{11.0});
            EXPECT_EQ(NumberField(instance, first, -1), 11);
        });
    }
}

}  // namespace

namespace {

// Globals read and written by name go straight to their kept slot; what a
// script or the by-name built-in wrote must be what they read, through a
// reused buffer and across runs that register the names in another order.
TEST(GlobalFields, KeptSlotsAgreeWithTheBuiltinsAcrossRuns) {
    for (bool swapped : {false, true}) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            char name[32];
            std::strcpy(name, swapped ? "globals_test_two" : "globals_test_one");
            tovarin::rt::SetGlobal(name, ZVRValue{10.0});
            std::strcpy(name, swapped ? "globals_test_one" : "globals_test_two");
            tovarin::rt::SetGlobal(name, ZVRValue{20.0});
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Global(name)), 20);
            const char* first = swapped ? "globals_test_two" : "globals_test_one";
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Global(first)), 10);
            // The by-name built-in sees the same variables, both ways.
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Call(g_Func_variable_global_get, {tovarin::rt::Text(first)})),
                      10);
            tovarin::rt::Call(g_Func_variable_global_set, {tovarin::rt::Text(name), ZVRValue{21.0}});
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Global(name)), 21);
            std::strcpy(name, "globals_test_never");
            const ZVRValue unset = tovarin::rt::Global(name);
            EXPECT_EQ(KIND_OF(&unset), KIND_UNDEFINED) << "never set";
            // A text value held by a global is its own copy.
            tovarin::rt::SetGlobal(first, tovarin::rt::Text("kept"));
            EXPECT_EQ(tovarin::rt::TextOf(tovarin::rt::Global(first)), "kept");
        });
    }
}

// Built-in variables of the global scope keep going through the built-in,
// which refuses those that belong to an instance.
TEST(GlobalFields, BuiltinNamesKeepTheirScope) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue viaBuiltin = tovarin::rt::Call(g_Func_variable_global_get, {tovarin::rt::Text("x")});
        const ZVRValue direct = tovarin::rt::Global("x");
        EXPECT_EQ(KIND_OF(&direct), KIND_OF(&viaBuiltin));
    });
}

}  // namespace

namespace {

// Variables of a struct or an instance id, read and written by name, agree
// with the by-name built-ins, with the name's buffer reused in between.
TEST(InstanceVariables, StructsAndIdsAgreeWithTheBuiltins) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        ZVRValue record;
        ZVSetInstance(&record);
        CInstance* instance = AnyInstance();
        ASSERT_NE(instance, nullptr);
        const ZVRValue id = tovarin::rt::BuiltinVariable("id", instance);
        for (const ZVRValue* target : std::initializer_list<const ZVRValue*>{&record, &id}) {
            char name[32];
            std::strcpy(name, "vars_test_first");
            tovarin::rt::SetInstanceVariable(*target, name, ZVRValue{1.0});
            std::strcpy(name, "vars_test_second");
            tovarin::rt::SetInstanceVariable(*target, name, tovarin::rt::Text("two"));
            EXPECT_EQ(tovarin::rt::TextOf(tovarin::rt::InstanceVariable(*target, name)), "two");
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(*target, "vars_test_first")), 1);
            EXPECT_EQ(tovarin::rt::TextOf(tovarin::rt::Call(g_Func_variable_instance_get,
                                                            {*target, tovarin::rt::Text("vars_test_second")})),
                      "two");
            std::strcpy(name, "vars_test_never");
            const ZVRValue unset = tovarin::rt::InstanceVariable(*target, name);
            EXPECT_EQ(KIND_OF(&unset), KIND_UNDEFINED);
        }
        // An array read by name is the array the built-in gives, taken as
        // the built-in takes it: claimed for the current owner when it has
        // none and copy-on-write is on, and shared once more while held.
        for (const uint8_t copyOnWrite : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(int(copyOnWrite));
            const uint8_t before = g_fCopyOnWriteEnabled;
            g_fCopyOnWriteEnabled = copyOnWrite;
            std::vector<std::pair<int32_t, void*>> taken;
            for (int way = 0; way < 2; ++way) {
                tovarin::rt::SetInstanceVariable(id, "vars_test_array", tovarin::rt::Array({ZVRValue{1.0}}));
                ZVRValue held = tovarin::rt::InstanceVariable(id, "vars_test_array");
                held.pRefArray->m_owner = nullptr;
                held = ZVRValue();
                const ZVRValue read = way == 0 ? tovarin::rt::InstanceVariable(id, "vars_test_array")
                                               : tovarin::rt::Call(g_Func_variable_instance_get,
                                                                   {id, tovarin::rt::Text("vars_test_array")});
                ASSERT_EQ(KIND_OF(&read), KIND_ARRAY);
                taken.emplace_back(read.pRefArray->m_sharingCount, read.pRefArray->m_owner);
            }
            EXPECT_EQ(taken[0], taken[1]);
            g_fCopyOnWriteEnabled = before;
        }
        // A struct's variable is not the instance's, nor a global's.
        tovarin::rt::SetInstanceVariable(record, "vars_test_first", ZVRValue{5.0});
        EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(id, "vars_test_first")), 1);
        const ZVRValue global = tovarin::rt::Global("vars_test_first");
        EXPECT_EQ(KIND_OF(&global), KIND_UNDEFINED);
        // No such instance: nothing read, nothing written.
        tovarin::rt::SetInstanceVariable(ZVRValue{999999999.0}, "vars_test_first", ZVRValue{7.0});
        const ZVRValue missing = tovarin::rt::InstanceVariable(ZVRValue{999999999.0}, "vars_test_first");
        EXPECT_EQ(KIND_OF(&missing), KIND_UNDEFINED);
    });
}

}  // namespace

namespace {

// A held name finds its slot again in a run that registers names in another
// order, finds a name registered after it was first asked for, and reads a
// built-in variable as the by-name read does.
TEST(HeldFieldNames, FollowTheRegistriesAcrossRuns) {
    static const tovarin::rt::FieldName one("held_test_one"), two("held_test_two"), late("held_test_late");
    static const tovarin::rt::FieldName x("x");
    for (bool swapped : {false, true}) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            CInstance* instance = AnyInstance();
            ASSERT_NE(instance, nullptr);
            const ZVRValue before = FieldOf(instance, late);
            EXPECT_EQ(KIND_OF(&before), KIND_UNDEFINED) << "never set";
            SetField(instance, swapped ? two : one, ZVRValue{swapped ? 20.0 : 10.0});
            SetField(instance, swapped ? one : two, ZVRValue{swapped ? 10.0 : 20.0});
            EXPECT_EQ(NumberField(instance, "held_test_one", -1), 10);
            EXPECT_EQ(NumberField(instance, two, -1), 20);
            SetField(instance, "held_test_late", ZVRValue{30.0});
            EXPECT_EQ(NumberField(instance, late, -1), 30);
            EXPECT_EQ(tovarin::rt::IdOf(instance), NumberField(instance, "id", -1));
            SetField(instance, x, ZVRValue{42.0});
            EXPECT_EQ(NumberField(instance, x, -1), NumberField(instance, "x", -2));
            EXPECT_EQ(NumberField(instance, x, -1), 42);
        });
    }
}

}  // namespace

namespace {

// A held name's write lands in place when the instance already has the
// variable: a plain value over a plain one, or the very text it holds. Every
// other pair goes the by-name way. Either way the variable must end as the
// by-name built-in leaves it, the texts it dropped or shared must stay
// readable, and the held name's reads must see what the built-in sees.
TEST(HeldFieldNames, WritesEndAsTheByNameBuiltinLeavesThem) {
    static const tovarin::rt::FieldName held("held_test_pairs");
    using tovarin::rt::Text;
    struct Pair {
        const char* name;
        std::function<ZVRValue()> old, now;
    };
    const ZVRValue shared = Text("shared text");
    const std::vector<Pair> pairs = {
        {"number over number", [] { return ZVRValue{1.0}; }, [] { return ZVRValue{2.5}; }},
        {"flag over number", [] { return ZVRValue{1.0}; }, [] { return ZVRValue::Bool(true); }},
        {"the same text again", [&] { return shared; }, [&] { return shared; }},
        {"equal text, another record", [&] { return shared; }, [] { return Text("shared text"); }},
        {"another text", [&] { return shared; }, [] { return Text("other text"); }},
        {"text over number", [] { return ZVRValue{3.0}; }, [] { return Text("three"); }},
        {"number over text", [] { return Text("four"); }, [] { return ZVRValue{4.0}; }},
        {"undefined over number", [] { return ZVRValue{5.0}; }, [] { return ZVRValue{}; }},
        {"number over undefined", [] { return ZVRValue{}; }, [] { return ZVRValue{6.0}; }},
        {"array over number", [] { return ZVRValue{7.0}; }, [] { return tovarin::rt::Array({ZVRValue{7.0}}); }},
        {"number over array", [] { return tovarin::rt::Array({ZVRValue{8.0}}); }, [] { return ZVRValue{8.0}; }},
    };
    auto text = [](const ZVRValue& v) {
        return std::to_string(KIND_OF(&v)) + ":" + tovarin::rt::TextOf(tovarin::rt::Call(g_Func_string, {v}));
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        CInstance* instance = AnyInstance();
        ASSERT_NE(instance, nullptr);
        const ZVRValue id = tovarin::rt::BuiltinVariable("id", instance);
        const ZVRValue name = Text("held_test_pairs");
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.name);
            // As the by-name built-in leaves it.
            tovarin::rt::Call(g_Func_variable_instance_set, {id, name, p.old()});
            tovarin::rt::Call(g_Func_variable_instance_set, {id, name, p.now()});
            const std::string expected = text(tovarin::rt::Call(g_Func_variable_instance_get, {id, name}));
            // Through the held name.
            tovarin::rt::Call(g_Func_variable_instance_set, {id, name, p.old()});
            SetField(instance, held, p.now());
            EXPECT_EQ(text(tovarin::rt::Call(g_Func_variable_instance_get, {id, name})), expected);
            EXPECT_EQ(text(FieldOf(instance, held)), expected);
            const ZVRValue now = p.now();
            EXPECT_EQ(NumberField(instance, held, -1), tovarin::rt::Number(now, -1));
        }
        // The shared text outlived every write that held and dropped it.
        SetField(instance, held, ZVRValue{0.0});
        EXPECT_EQ(tovarin::rt::TextOf(shared), "shared text");
    });
}

}  // namespace

namespace {

// A held name remembers where it found its variable in the last instance's
// table; instances whose tables differ in size and in the order their
// variables came must each still get their own cell, including those where
// that entry holds another variable and one that lacks the variable.
TEST(HeldFieldNames, EachInstanceGetsItsOwnCellWhereverItsTableKeepsIt) {
    static const tovarin::rt::FieldName kept("held_test_hinted"), other("held_test_hinted_other");
    constexpr size_t kFillers = 40;
    Harness_Run("{}", [&](const HarnessFrames&) {
        std::vector<CInstance*> instances;
        tovarin::rt::ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
            if (instances.size() < 12) instances.push_back(instance);
        });
        ASSERT_GE(instances.size(), 3u);
        // Instance k: a number of other variables of its own, from its own
        // place in the list, before, between or after the two names; the
        // last one never gets the first name.
        const size_t last = instances.size() - 1;
        for (size_t k = 0; k < instances.size(); ++k) {
            const size_t fillers = (k * 5) % 23;
            auto fill = [&](size_t from, size_t to) {
                for (size_t j = from; j < to; ++j)
                    SetField(instances[k], ("held_test_filler_" + std::to_string((k * 7 + j) % kFillers)).c_str(),
                             ZVRValue{-1.0});
            };
            fill(0, fillers / 2);
            const bool swapped = k % 2 == 1;
            SetField(instances[k], swapped ? other : kept, ZVRValue{swapped ? 500.0 + k : 100.0 + k});
            fill(fillers / 2, fillers - fillers / 3);
            if (k != last)
                SetField(instances[k], swapped ? kept : other, ZVRValue{swapped ? 100.0 + k : 500.0 + k});
            else
                SetField(instances[k], other, ZVRValue{500.0 + k});
            fill(fillers - fillers / 3, fillers);
        }
        auto byName = [](CInstance* instance, const char* name) {
            return tovarin::rt::Call(g_Func_variable_instance_get,
                                     {tovarin::rt::BuiltinVariable("id", instance), tovarin::rt::Text(name)});
        };
        // Each round visits the instances in another order.
        for (size_t round = 0; round < 3; ++round) {
            for (size_t n = 0; n < instances.size(); ++n) {
                const size_t k = round == 1 ? instances.size() - 1 - n : (n * (round + 1)) % instances.size();
                SCOPED_TRACE("round " + std::to_string(round) + ", instance " + std::to_string(k));
                CInstance* instance = instances[k];
                const ZVRValue expected = byName(instance, "held_test_hinted");
                EXPECT_EQ(tovarin::rt::OwnField(instance, kept) != nullptr, KIND_OF(&expected) != KIND_UNDEFINED);
                EXPECT_EQ(NumberField(instance, kept, -7), tovarin::rt::Number(expected, -7));
                EXPECT_EQ(NumberField(instance, other, -7), 500.0 + k);
                // The flag and the in-place read find the same cell.
                EXPECT_EQ(tovarin::rt::FlagField(instance, kept), tovarin::rt::Truthy(expected));
                ZVRValue hold;
                EXPECT_EQ(tovarin::rt::Number(tovarin::rt::FieldInPlace(instance, kept, hold), -7),
                          tovarin::rt::Number(expected, -7));
                EXPECT_EQ(tovarin::rt::Number(tovarin::rt::FieldInPlace(instance, other, hold), -7), 500.0 + k);
                // Read by the name's text, whose kept slot holds a hint of its own.
                EXPECT_EQ(tovarin::rt::Number(tovarin::rt::InstanceVariable(
                                                  tovarin::rt::BuiltinVariable("id", instance), "held_test_hinted"),
                                              -7),
                          tovarin::rt::Number(expected, -7));
                // Written through the held name, read back by name.
                SetField(instance, kept, ZVRValue{1000.0 * (round + 1) + k});
                EXPECT_EQ(tovarin::rt::Number(byName(instance, "held_test_hinted")), 1000.0 * (round + 1) + k);
                EXPECT_EQ(tovarin::rt::Number(byName(instance, "held_test_hinted_other")), 500.0 + k);
                EXPECT_EQ(tovarin::rt::Number(FieldOf(instance, kept)), 1000.0 * (round + 1) + k);
            }
        }
        // Before the first round the last instance lacked the name.
        EXPECT_EQ(NumberField(instances[last], kept, -7), 3000.0 + last);
    });
}

}  // namespace

#include "app/core/OwnCells.h"

namespace {

// A run of one instance's cells must write what field-by-field writes do,
// also when a write in the middle makes new variables and so grows and
// rehashes the instance's table, when a number overwrites a text (which must
// be released), and for a built-in (which has its setter, not a cell).
TEST(OwnCellRuns, ARunWritesWhatFieldByFieldWritesDoWhileTheTableGrows) {
    static const tovarin::rt::FieldName kX("x"), kText("run_test_text"), kFirst("run_test_first"),
        kLast("run_test_last");
    constexpr int kNew = 40;
    Harness_Run("{}", [&](const HarnessFrames&) {
        std::vector<CInstance*> instances;
        tovarin::rt::ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
            if (instances.size() < 4) instances.push_back(instance);
        });
        ASSERT_GE(instances.size(), 2u);
        std::vector<tovarin::rt::FieldName> fresh;
        std::vector<std::string> freshNames;
        for (int j = 0; j < kNew; ++j) freshNames.push_back("run_test_new_" + std::to_string(j));
        for (const std::string& name : freshNames) fresh.emplace_back(name.c_str());
        for (size_t k = 0; k < instances.size(); ++k) {
            SCOPED_TRACE("instance " + std::to_string(k));
            CInstance* instance = instances[k];
            // Instances differ in how many variables they hold before the run.
            for (size_t j = 0; j < k * 3; ++j)
                SetField(instance, ("run_test_filler_" + std::to_string(j)).c_str(), ZVRValue{-1.0});
            SetField(instance, kFirst, ZVRValue{1.0});
            SetField(instance, kLast, ZVRValue{2.0});
            SetField(instance, kText, tovarin::rt::Text("a text to release"));
            tovarin::rt::OwnCellRun cells(instance);
            cells.SetNumber(kFirst, 10.0 + k);
            for (int j = 0; j < kNew; ++j) {
                cells.SetNumber(fresh[size_t(j)], 100.0 * (k + 1) + j);
                // An old variable written between the new ones lands in its own cell.
                cells.SetBool(kLast, j % 2 == 0);
            }
            cells.SetNumber(kText, 7);
            cells.Set(kX, ZVRValue{33.0 + k});
            cells.Set(kFirst, tovarin::rt::Text("first"));
            EXPECT_EQ(cells.Number(kLast, -7), 0) << "the last write was false";
            auto byName = [&](const char* name) {
                return tovarin::rt::Call(g_Func_variable_instance_get,
                                         {tovarin::rt::BuiltinVariable("id", instance), tovarin::rt::Text(name)});
            };
            EXPECT_EQ(tovarin::rt::TextOf(byName("run_test_first")), "first");
            const ZVRValue last = byName("run_test_last");
            EXPECT_EQ(KIND_OF(&last), KIND_BOOL);
            EXPECT_EQ(tovarin::rt::Number(last), 0);
            EXPECT_EQ(tovarin::rt::Number(byName("run_test_text")), 7);
            EXPECT_EQ(tovarin::rt::Number(byName("x")), 33.0 + k);
            EXPECT_EQ(tovarin::rt::OwnField(instance, kX), nullptr) << "a built-in has no cell of its own";
            for (int j = 0; j < kNew; ++j)
                EXPECT_EQ(tovarin::rt::Number(byName(freshNames[size_t(j)].c_str())), 100.0 * (k + 1) + j) << j;
        }
    });
}

}  // namespace

namespace {

using tovarin::rt::FieldName;

using tovarin::test::Seen;
using tovarin::test::SeenOf;

// A held name reads an instance's built-in straight from its getter. The
// same held name, read from instances of different objects, from a struct
// whose own variables carry built-ins' names, and in a run that registers
// the other names in another order, must give what the general read by slot
// gives: the same kind and value, and the same number with a fallback.
TEST(HeldFieldNames, ReadsOfBuiltInsAgreeWithTheGeneralRead) {
    static const FieldName names[] = {
        FieldName("x"),
        FieldName("y"),
        FieldName("id"),
        FieldName("object_index"),
        FieldName("depth"),
        FieldName("visible"),
        FieldName("image_index"),
        FieldName("sprite_index"),
        FieldName("mouse_x"),
        FieldName("held_builtin_test_plain"),
        FieldName("held_builtin_test_text"),
        FieldName("held_builtin_test_never"),
    };
    for (bool swapped : {false, true}) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            std::vector<CInstance*> holders;
            std::vector<double> objects;
            tovarin::rt::ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
                const double object = NumberField(instance, "object_index", -1);
                if (holders.size() < 4 && std::find(objects.begin(), objects.end(), object) == objects.end()) {
                    holders.push_back(instance);
                    objects.push_back(object);
                }
            });
            ASSERT_GE(holders.size(), 2u) << "instances of two objects";
            ZVRValue record;
            ZVSetInstance(&record);
            tovarin::rt::SetInstanceVariable(record, "x", ZVRValue{77.0});
            tovarin::rt::SetInstanceVariable(record, "visible", tovarin::rt::Text("a struct's own"));
            holders.push_back(reinterpret_cast<CInstance*>(record.pObj));
            for (size_t k = 0; k < holders.size(); ++k) {
                const char* first = swapped ? "held_builtin_test_text" : "held_builtin_test_plain";
                const char* second = swapped ? "held_builtin_test_plain" : "held_builtin_test_text";
                SetField(holders[k], first, swapped ? tovarin::rt::Text("t" + std::to_string(k)) : ZVRValue{1.0 + k});
                SetField(holders[k], second, swapped ? ZVRValue{1.0 + k} : tovarin::rt::Text("t" + std::to_string(k)));
            }
            for (size_t k = 0; k < holders.size(); ++k) {
                auto* obj = reinterpret_cast<ZVObjectBase*>(holders[k]);
                for (const FieldName& name : names) {
                    const std::string what =
                        std::string(name.Text()) +
                        (k + 1 == holders.size() ? " of the struct" : " of instance " + std::to_string(k));
                    const ZVRValue general =
                        tovarin::rt::SlotValue(obj, tovarin::rt::VariableSlotOf(name.Text(), false));
                    EXPECT_EQ(SeenOf(FieldOf(holders[k], name)), SeenOf(general)) << what;
                    EXPECT_EQ(NumberField(holders[k], name, -5), tovarin::rt::Number(general, -5)) << what;
                    EXPECT_EQ(tovarin::rt::FlagField(holders[k], name), tovarin::rt::Truthy(general)) << what;
                    ZVRValue hold;
                    EXPECT_EQ(SeenOf(tovarin::rt::FieldInPlace(holders[k], name, hold)), SeenOf(general)) << what;
                }
            }
            const ZVRValue structX = FieldOf(holders.back(), names[0]);
            EXPECT_EQ(tovarin::rt::Number(structX), 77) << "a struct's own x, not an instance's";
        });
    }
}

// The built-in variables read through a held name give what the read by
// text gives, from an instance and from the global scope, for the pointer's
// built-ins, the room's, an instance's own (from an instance only: the
// global scope has none) and a name that is none of them.
TEST(HeldFieldNames, BuiltInVariablesAgreeWithTheReadByText) {
    struct Case {
        tovarin::rt::FieldName name;
        bool instanceOnly;
    };
    static const Case cases[] = {{tovarin::rt::FieldName("mouse_x"), false},
                                 {tovarin::rt::FieldName("mouse_y"), false},
                                 {tovarin::rt::FieldName("room"), false},
                                 {tovarin::rt::FieldName("room_width"), false},
                                 {tovarin::rt::FieldName("id"), true},
                                 {tovarin::rt::FieldName("x"), true},
                                 {tovarin::rt::FieldName("held_builtin_test_none"), false}};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        CInstance* instance = AnyInstance();
        ASSERT_NE(instance, nullptr);
        Harness_Act("[{\"pointer\": [123, 45]}]");
        frames(1);
        for (CInstance* self : {instance, static_cast<CInstance*>(nullptr)}) {
            for (const Case& c : cases) {
                if (c.instanceOnly && !self) continue;
                EXPECT_EQ(SeenOf(tovarin::rt::BuiltinVariable(c.name, self)),
                          SeenOf(tovarin::rt::BuiltinVariable(c.name.Text(), self)))
                    << c.name.Text() << (self ? " of an instance" : " globally");
            }
        }
        EXPECT_EQ(tovarin::rt::MouseXSeenBy(instance),
                  tovarin::rt::Number(tovarin::rt::BuiltinVariable("mouse_x", instance)));
        EXPECT_EQ(tovarin::rt::MouseYSeenBy(instance),
                  tovarin::rt::Number(tovarin::rt::BuiltinVariable("mouse_y", instance)));
        EXPECT_EQ(tovarin::rt::RoomSeenBy(instance),
                  tovarin::rt::Number(tovarin::rt::BuiltinVariable("room", instance), -1));
    });
}

// The pointer read as a pair is the point the single-coordinate routines
// give: for an instance in the room its place through the views, for one on
// the GUI layer its place on that layer, and from a struct or no instance
// the room's. Points off the diagonal tell x from y.
TEST(HeldFieldNames, ThePointerReadAsAPairIsWhatEachCoordinateReads) {
    static const int points[][2] = {{0, 0}, {123, 45}, {7, 300}, {640, 12}, {-20, 90}};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        CInstance* inRoom = AnyInstance();
        ASSERT_NE(inRoom, nullptr);
        CInstance* onGui = nullptr;
        tovarin::rt::ForEachWith(ZVRValue{-3.0}, [&](CInstance* instance) {
            if (!onGui && instance != inRoom) onGui = instance;
        });
        ASSERT_NE(onGui, nullptr);
        const uint32_t guiFlags = onGui->m_InstFlags;
        onGui->m_InstFlags |= INSTANCE_UI_GUI;
        ZVRValue record;
        ZVSetInstance(&record);
        auto* asStruct = reinterpret_cast<CInstance*>(record.pObj);
        for (const auto& point : points) {
            Harness_Act("[{\"pointer\": [" + std::to_string(point[0]) + ", " + std::to_string(point[1]) + "]}]");
            frames(1);
            const double roomX = int(GR_Window_Views_Mouse_Get_X(0)), roomY = int(GR_Window_Views_Mouse_Get_Y(0));
            const double guiX = mouse_x_to_gui(float(IO_Mouse_X(0))), guiY = mouse_y_to_gui(float(IO_Mouse_Y(0)));
            struct Case {
                const char* who;
                CInstance* self;
                double x, y;
            };
            const Case cases[] = {{"in the room", inRoom, roomX, roomY},
                                  {"on the GUI layer", onGui, guiX, guiY},
                                  {"a struct", asStruct, roomX, roomY},
                                  {"no instance", nullptr, roomX, roomY}};
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.who) + " at " + std::to_string(point[0]) + "," + std::to_string(point[1]));
                const tovarin::rt::MousePoint pair = tovarin::rt::MouseSeenBy(c.self);
                EXPECT_EQ(pair.x, c.x);
                EXPECT_EQ(pair.y, c.y);
                EXPECT_EQ(tovarin::rt::MouseXSeenBy(c.self), c.x);
                EXPECT_EQ(tovarin::rt::MouseYSeenBy(c.self), c.y);
                EXPECT_EQ(tovarin::rt::Number(tovarin::rt::BuiltinVariable("mouse_x", c.self)), c.x);
                EXPECT_EQ(tovarin::rt::Number(tovarin::rt::BuiltinVariable("mouse_y", c.self)), c.y);
            }
        }
        onGui->m_InstFlags = guiFlags;
    });
}

// An instance's built-in asked for without an instance reads nothing: its
// getter reads an instance's fields and must never be handed the global
// object or a struct. From the global scope it is undefined, as the by-name
// read of a global gives it; from a struct it is the struct's own variable
// of that name. The global scope's own built-ins still read their values.
TEST(HeldFieldNames, InstanceBuiltInsWithoutAnInstanceAreRefused) {
    struct Case {
        tovarin::rt::FieldName name;
        bool instanceOnly;
    };
    static const Case cases[] = {{tovarin::rt::FieldName("room"), false},
                                 {tovarin::rt::FieldName("room_width"), false},
                                 {tovarin::rt::FieldName("room_height"), false},
                                 {tovarin::rt::FieldName("mouse_x"), false},
                                 {tovarin::rt::FieldName("view_current"), false},
                                 {tovarin::rt::FieldName("argument_count"), false},
                                 {tovarin::rt::FieldName("x"), true},
                                 {tovarin::rt::FieldName("id"), true},
                                 {tovarin::rt::FieldName("object_index"), true},
                                 {tovarin::rt::FieldName("alarm"), true},
                                 {tovarin::rt::FieldName("visible"), true},
                                 {tovarin::rt::FieldName("bbox_left"), true},
                                 {tovarin::rt::FieldName("image_index"), true}};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Harness_Act("[{\"pointer\": [123, 45]}]");
        frames(1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.Text());
            const Seen byText = SeenOf(tovarin::rt::BuiltinVariable(c.name.Text()));
            EXPECT_EQ(SeenOf(tovarin::rt::BuiltinVariable(c.name)), byText);
            EXPECT_EQ(byText, SeenOf(tovarin::rt::Global(c.name.Text()))) << "as the by-name read of a global";
            if (c.instanceOnly)
                EXPECT_EQ(byText.kind, uint32_t(KIND_UNDEFINED));
            else
                EXPECT_NE(byText.kind, uint32_t(KIND_UNDEFINED));
        }
        EXPECT_EQ(tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width")),
                  tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width", AnyInstance())));
        // From a struct: its own variable, or nothing.
        static const tovarin::rt::FieldName kHeldX("x");
        ZVRValue record;
        ZVSetInstance(&record);
        tovarin::rt::SetInstanceVariable(record, "x", ZVRValue{77.0});
        auto* asSelf = reinterpret_cast<CInstance*>(record.pObj);
        EXPECT_EQ(tovarin::rt::Number(tovarin::rt::BuiltinVariable("x", asSelf)), 77);
        EXPECT_EQ(tovarin::rt::Number(tovarin::rt::BuiltinVariable(kHeldX, asSelf)), 77);
        const ZVRValue unsetId = tovarin::rt::BuiltinVariable("id", asSelf);
        EXPECT_EQ(KIND_OF(&unsetId), KIND_UNDEFINED);
    });
}

}  // namespace

namespace {

// Globals read through literal held names, against the read by text: in two
// runs that register the names in the other order (a held slot kept from the
// first run would read the other name), for a name read before it exists
// and then set, for a text, and for built-ins of either scope, which take
// the by-name built-in as before.
TEST(HeldFieldNames, GlobalsReadThroughLiteralNamesFollowEachRun) {
    EXPECT_EQ(&"held_global_test_one"_held, &"held_global_test_one"_held) << "one held name for one text";
    EXPECT_NE(&"held_global_test_one"_held, &"held_global_test_two"_held);
    for (bool swapped : {false, true}) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue before = tovarin::rt::Global("held_global_test_late"_held);
            EXPECT_EQ(KIND_OF(&before), KIND_UNDEFINED) << "not there yet";
            tovarin::rt::SetGlobal(swapped ? "held_global_test_two" : "held_global_test_one",
                                   ZVRValue{swapped ? 2.0 : 1.0});
            tovarin::rt::SetGlobal(swapped ? "held_global_test_one" : "held_global_test_two",
                                   ZVRValue{swapped ? 1.0 : 2.0});
            tovarin::rt::SetGlobal("held_global_test_late", tovarin::rt::Text("late"));
            struct Case {
                const tovarin::rt::FieldName& held;
                const char* text;
            };
            const Case cases[] = {{"held_global_test_one"_held, "held_global_test_one"},
                                  {"held_global_test_two"_held, "held_global_test_two"},
                                  {"held_global_test_late"_held, "held_global_test_late"},
                                  {"held_global_test_never"_held, "held_global_test_never"},
                                  {"room_width"_held, "room_width"},
                                  {"x"_held, "x"}};
            for (const Case& c : cases)
                EXPECT_EQ(SeenOf(tovarin::rt::Global(c.held)), SeenOf(tovarin::rt::Global(c.text))) << c.text;
            EXPECT_EQ(tovarin::rt::Number(tovarin::rt::Global("held_global_test_one"_held)), 1);
            EXPECT_EQ(tovarin::rt::TextOf(tovarin::rt::Global("held_global_test_late"_held)), "late");
        });
    }
}

}  // namespace
