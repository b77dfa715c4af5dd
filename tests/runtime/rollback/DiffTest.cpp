// The difference report of two saved game states: what it prints for equal
// states, which value differences it reports and how it shows a structure
// shared on one side only.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/DumpDiff.h"
#include "runtime/rollback/GameState.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/rollback/RollbackFixture.h"
#include "tests/support/core/MadeValues.h"

using namespace rollback_test;

namespace {

void DiffTestBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A method value of a built-in of this test, bound to target (null: bound to
// nothing at all, as a method read back without a bound self is).
RValue MethodOn(ZVObjectBase* target) {
    int index = -1;
    if (!Code_Function_Find("rollback_diff_test_fn", &index)) {
        Function_Add("rollback_diff_test_fn", DiffTestBuiltin, 0, true);
        Code_Function_Find("rollback_diff_test_fn", &index);
    }
    RValue function = Number(index);
    RValue method{};
    method.kind = KIND_UNDEFINED;
    Method_Make(method, target ? target : JS_NewStandardObject(), &function);
    if (!target && KIND_OF(&method) == KIND_STRUCT) {
        RValue& self = static_cast<CScriptRef*>(method.pObj)->m_boundSelf;
        FREE_RValue(&self);
        self.v64 = 0;
        self.flags = 0;
        self.kind = KIND_UNSET;
    }
    return method;
}

// The instances that hold a collector slot: the room's and any detached
// copy a report has not freed.
int InstancesAlive() {
    int n = 0;
    for (int32_t slot = 0; slot < g_slotObjects.m_capacity; ++slot) {
        const ZVObjectBase* obj = g_slotObjects.Get(slot);
        n += obj && obj->m_kind == OBJECT_KIND_INSTANCE ? 1 : 0;
    }
    return n;
}

class Diff : public RollbackTest {
protected:
    // A whole state of the room at the frame.
    std::vector<uint8_t> State(int64_t frame = 7) {
        IBuffer buffer(256, 1, 1);
        uint8_t* ids = nullptr;
        int idsSize = 0, count = 0;
        RndState random{};
        EXPECT_TRUE(Rollback::SaveGameState(&buffer, {frame, 0}, random, &ids, &idsSize, &count));
        delete[] ids;
        return {buffer.Data(), buffer.Data() + buffer.Position()};
    }
    std::vector<std::string> Report(const std::vector<uint8_t>& base, const std::vector<uint8_t>& rollback) {
        Console().clear();
        Rollback::DumpDiff().Show(base.data(), int(base.size()), rollback.data(), int(rollback.size()));
        return Console();
    }
    static int CountContaining(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(Diff, IdenticalStatesPrintOnlyTheFrameOfTheReport) {
    CInstance* a = Make(kManaged, 3, 4);
    SetVar(a, "hp", Number(5));
    SetVar(a, "list", ArrayOf({1, 2, 3}));
    const auto state = State();
    const std::vector<std::string> expected = {"============= Diff =============\n",
                                               "Diff at byte position " + std::to_string(state.size()) + "\n",
                                               "=========== End Diff ===========\n"};
    EXPECT_EQ(Report(state, state), expected);
}

TEST_F(Diff, ValueDifferencesAreReportedAtSinglePrecision) {
    struct Case {
        double base, rollback;
        bool reported;
    };
    const Case cases[] = {
        {1.0, 1.0, false},
        {1.0, 1.0 + std::ldexp(1.0, -40), false},  // beyond single precision
        {1.0, 2.0, true},
        {std::nan(""), std::nan(""), true},  // NaN never equals itself
    };
    CInstance* a = Make(kManaged);
    for (const Case& c : cases) {
        SetVar(a, "v", Number(c.base));
        const auto base = State();
        SetVar(a, "v", Number(c.rollback));
        const auto lines = Report(base, State());
        EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in varMap.v: "), c.reported ? 1 : 0)
            << c.base << " against " << c.rollback;
    }
}

TEST_F(Diff, FieldsFrameLengthAndInstanceCount) {
    CInstance* a = Make(kManaged, 3, 4);
    const auto base = State(7);
    a->i_x = 10;
    a->i_timer[2] = 5;
    auto lines = Report(base, State(8));
    EXPECT_EQ(CountContaining(lines, "Diff in current frame: base: 7 rollback: 8\n"), 1);
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in i_x: 3.000000 10.000000\n"), 1);
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in timer[]: -1 5\n"), 1);

    Make(kManagedOther);
    const auto two = State(7);
    lines = Report(base, two);
    EXPECT_EQ(CountContaining(lines, "Diff in state len: base: " + std::to_string(base.size()) +
                                         " rollback: " + std::to_string(two.size())),
              1);
    EXPECT_EQ(CountContaining(lines, "Diff in number of instances: 1 != 2\n"), 1);
    EXPECT_EQ(CountContaining(lines, "diff in i_"), 0);  // no instance is compared
}

TEST_F(Diff, StructSharedOnOneSideOnlyShowsInTheGraphStructure) {
    CInstance* a = Make(kManaged);
    ZVObjectBase* shared = JS_NewStandardObject();
    SetVar(shared, "hp", Number(9));
    SetVar(a, "first", StructValue(shared));
    SetVar(a, "second", StructValue(shared));
    const auto base = State();
    for (const char* holder : {"first", "second"}) {
        ZVObjectBase* own = JS_NewStandardObject();
        SetVar(own, "hp", Number(9));
        SetVar(a, holder, StructValue(own));
    }
    const auto lines = Report(base, State());
    EXPECT_EQ(CountContaining(lines, "diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n"), 1);
    EXPECT_EQ(CountContaining(lines, "varMap.first.varMap.hp"), 0);  // equal contents
}

TEST_F(Diff, NestedValuesAreLabelledByTheirPath) {
    CInstance* a = Make(kManaged);
    ZVObjectBase* s = JS_NewStandardObject();
    SetVar(s, "list", ArrayOf({1, 2, 3}));
    SetVar(a, "box", StructValue(s));
    SetVar(a, "sizes", ArrayOf({1, 2}));
    const auto base = State();
    SetVar(s, "list", ArrayOf({1, 5, 3}));
    SetVar(a, "sizes", ArrayOf({1, 2, 3}));
    const auto lines = Report(base, State());
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in varMap.box.varMap.list[1]: 2.000000 5.000000\n"), 1);
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in varMap.sizes array lengths: 2 3\n"), 1);
}

TEST_F(Diff, VariablesOnlyOnTheRollbackSideAreReported) {
    CInstance* a = Make(kManaged);
    ZVObjectBase* s = JS_NewStandardObject();
    SetVar(a, "box", StructValue(s));
    const auto base = State();
    SetVar(s, "extra", Number(1));
    const auto lines = Report(base, State());
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in varMap.box obj varmaps: 0x0 0x1\n"), 1);

    // A map that exists but holds nothing against one that holds a variable.
    ZVObjectBase* emptied = JS_NewStandardObject();
    SetVar(emptied, "extra", Number(1));
    ASSERT_TRUE(emptied->m_zvvarsMap->Remove(Code_Variable_Find_Slot_From_Name(emptied, "extra")));
    Console().clear();
    Rollback::DumpDiff().CheckAndPrintDiffInHashMap(0, "Managed", "varMap", emptied->m_zvvarsMap, s->m_zvvarsMap);
    EXPECT_EQ(Console(), std::vector<std::string>{"Diff in number of hashmap elements [0]: orig iter state: 0 "
                                                  "rollback iter state: 1\n"});
}

// A method is compared by what method_get_self gives: nothing for one bound
// to nothing, the instance's reference for one bound to an instance.
TEST_F(Diff, MethodsAreComparedByTheSelfTheyAreBoundTo) {
    CInstance* a = Make(kManaged);
    SetVar(a, "free", MethodOn(nullptr));
    SetVar(a, "own", MethodOn(a));
    const auto state = State();
    std::vector<std::string> lines;
    EXPECT_EQ(ErrorOf([&] { lines = Report(state, state); }), "");
    EXPECT_EQ(lines.size(), 3u);  // the report's frame only

    ZVObjectBase* target = JS_NewStandardObject();
    SetVar(target, "power", Number(1));
    SetVar(a, "free", MethodOn(target));
    EXPECT_EQ(ErrorOf([&] { lines = Report(state, State()); }), "");
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in kind of rvalues of varMap.free: 5 6\n"), 1);
}

// A variable whose kind differs between the states: the kind line, then the
// value compared by the base's kind, where a rollback value that holds no
// number reads as NaN (and a truth value's as the most negative integer).
TEST_F(Diff, MixedKindDifferencesAreReportedToTheEnd) {
    const int64_t beyondInt32 = int64_t(1) << 40;
    struct Case {
        const char* what;
        std::function<RValue()> base, rollback;
        const char* kinds;  // the two kind words
        const char* value;  // the value line's two values; null: no value line
    };
    const Case cases[] = {
        {"number against undefined", [] { return Number(5); }, [] { return madevalues::Undefined(); }, "0 5",
         "5.000000 nan"},
        {"number against an array", [] { return Number(5); }, [] { return ArrayOf({5}); }, "0 2", "5.000000 nan"},
        {"number against a text", [] { return Number(5); }, [] { return madevalues::Text("5"); }, "0 1",
         "5.000000 nan"},
        {"number against a struct", [] { return Number(5); }, [] { return StructValue(JS_NewStandardObject()); }, "0 6",
         "5.000000 nan"},
        {"number against a different int64", [] { return Number(5); }, [] { return madevalues::Kind(KIND_INT64, 6); },
         "0 10", "5.000000 6.000000"},
        {"number against an equal int32", [] { return Number(5); }, [] { return madevalues::Kind(KIND_INT32, 5); },
         "0 7", nullptr},
        {"bool against an int32", [] { return madevalues::Bool(true); }, [] { return madevalues::Kind(KIND_INT32, 7); },
         "13 7", "1 7"},
        {"bool against undefined", [] { return madevalues::Bool(true); }, [] { return madevalues::Undefined(); },
         "13 5", "1 -2147483648"},
        {"bool against an int64 beyond 32 bits", [] { return madevalues::Bool(true); },
         [=] { return madevalues::Kind(KIND_INT64, beyondInt32); }, "13 10", "1 -2147483648"},
        {"undefined against a number", [] { return madevalues::Undefined(); }, [] { return Number(5); }, "5 0",
         nullptr},
    };
    CInstance* a = Make(kManaged);
    const int alive = InstancesAlive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetVar(a, "hp", c.base());
        const auto base = State();
        SetVar(a, "hp", c.rollback());
        const auto rollback = State();
        EXPECT_EQ(ErrorOf([&] { Report(base, rollback); }), "");
        const std::vector<std::string> lines = Console();  // as far as the report went
        EXPECT_EQ(CountContaining(lines, std::string("Instance 0 (Managed) diff in kind of rvalues of varMap.hp: ") +
                                             c.kinds + "\n"),
                  1);
        if (c.value)
            EXPECT_EQ(CountContaining(lines, std::string("Instance 0 (Managed) diff in varMap.hp: ") + c.value + "\n"),
                      1);
        else
            EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in varMap.hp: "), 0);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), "=========== End Diff ===========\n");
        EXPECT_EQ(InstancesAlive(), alive);  // the detached copies are freed
    }
}

// The reader raises on a value it cannot read; the copies it has made of
// either state by then are freed all the same.
TEST_F(Diff, CopiesAreFreedWhenAStateCannotBeRead) {
    CInstance* a = Make(kManaged);
    SetVar(a, "hp", Number(5));
    const auto base = State();
    // A kind no stored value has: written while errors are noted only, as
    // a damaged state would hold it.
    SetVar(a, "hp", madevalues::Kind(KIND_VEC3));
    g_fSuppressErrors = 1;
    const auto damaged = State();
    g_fSuppressErrors = 0;
    const int alive = InstancesAlive();
    EXPECT_EQ(ErrorOf([&] { Report(base, damaged); }), "Invalid RValue in deserialisation.");
    EXPECT_EQ(InstancesAlive(), alive);
}

TEST_F(Diff, ShowAllValuesPrintsEveryFieldWithEqualSides) {
    CInstance* a = Make(kManaged, 3, 4);
    SetVar(a, "hp", Number(5));
    const auto state = State();
    Console().clear();
    Rollback::DumpDiff().ShowAllValues(state.data(), int(state.size()));
    const auto& lines = Console();
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in i_x: 3.000000 3.000000\n"), 1);
    EXPECT_EQ(CountContaining(lines, "diff in timer[]: -1 -1\n"), 12);
    EXPECT_EQ(CountContaining(lines, "Instance 0 (Managed) diff in varMap.hp: 5.000000 5.000000\n"), 1);
}

}  // namespace
