// The change stamp of an object's variables: every way a variable can be
// written moves it past a seal taken before, and the plain reads leave it,
// so a reader that kept what it derived from the variables sees each write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"

namespace {

// The tests name variables by slot number, which the get, set and peek calls below take in place
// of the name.
int Slot(const char* name) { return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name); }

// A struct with a number, a string and an array in its variables; with
// `many`, enough more that they live in a map rather than in the object.
ZVObjectBase* Subject(bool many) {
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("n", 1.0, 7);
    s->Add("t", "text", 7);
    RValue items = Kind(KIND_UNDEFINED);
    // This read, not an Add, is what gives the struct its array "a". Both closing flags are true
    // here, unlike the false, false of the plain read tested below.
    Variable_GetValue_Direct(s, Slot("a"), 0, &items, true, true);
    FREE_RValue(&items);
    // Twelve more, m0 to m11, bring the total from 3 variables to 15.
    if (many)
        for (int i = 0; i < 12; ++i) s->Add(("m" + std::to_string(i)).c_str(), double(i), 7);
    return s;
}

bool Unchanged(ZVObjectBase* s, uint64_t seal) { return VarsUnchangedSince(s->m_zvvarsMap, seal); }

// One way to write. The name labels a failure in the test's trace, and the function gets a freshly
// built subject, so entries don't depend on their order.
struct Path {
    const char* name;
    std::function<void(ZVObjectBase*)> write;
};

const Path kWrites[] = {
    {"a number over a number in place",
     [](ZVObjectBase* s) {
         RValue v = Real(2);
         Variable_SetValue_Direct(s, Slot("n"), ARRAY_INDEX_NONE, &v);
     }},
    {"a string over a string",
     [](ZVObjectBase* s) {
         RValue v = Str("other");
         Variable_SetValue_Direct(s, Slot("t"), ARRAY_INDEX_NONE, &v);
         // Frees the local's own hold on the string; the entries that set plain numbers have
         // nothing to free.
         FREE_RValue(&v);
     }},
    {"a new variable",
     [](ZVObjectBase* s) {
         RValue v = Real(3);
         Variable_SetValue_Direct(s, Slot("fresh"), ARRAY_INDEX_NONE, &v);
     }},
    {"an element of an array variable",
     [](ZVObjectBase* s) {
         RValue v = Real(4);
         // An index of 2 writes into the array held by "a", where ARRAY_INDEX_NONE would address
         // the variable itself.
         Variable_SetValue_Direct(s, Slot("a"), 2, &v);
     }},
    {"the compiled code's inline member write",
     [](ZVObjectBase* s) {
         RValue v = Real(5);
         // A failed assert returns from this lambda only, so the loop still goes on to its own
         // check and to the next path.
         ASSERT_TRUE(Variable_SetOwnPlain(s, Slot("n"), &v));
     }},
    {"a cell handed out for writing", [](ZVObjectBase* s) { s->InternalGetZVVar(Slot("n"))->val = 6; }},
    {"a cell handed out for an assignment", [](ZVObjectBase* s) { s->InternalGetZVVarRefL(Slot("n"))->val = 7; }},
    {"an array read for an assignment",
     [](ZVObjectBase* s) {
         RValue items = Kind(KIND_UNDEFINED);
         // Nothing is stored afterwards: asking for the array in this mode must count as a write
         // by itself.
         Variable_GetValue_Direct(s, Slot("a"), 0, &items, true, true);
         FREE_RValue(&items);
     }},
    {"the add family", [](ZVObjectBase* s) { s->Add("n", 8.0, 7); }},
    {"a variable removed", [](ZVObjectBase* s) { s->m_zvvarsMap->Remove(Slot("n")); }},
    {"every variable released", [](ZVObjectBase* s) { ZVObjectBase::FreeVars(s, false, nullptr); }},
};

class VarsChangeStamp : public ::testing::TestWithParam<bool> {};

TEST_P(VarsChangeStamp, EveryWritePathMovesTheStampPastASeal) {
    for (const Path& path : kWrites) {
        SCOPED_TRACE(path.name);
        ZVObjectBase* s = Subject(GetParam());
        // Taken after the subject is built, since building it writes variables too.
        const uint64_t seal = ArrayStampSeal();
        // Without this baseline, a stamp already past the seal would let the check after the write
        // pass for any path.
        ASSERT_TRUE(Unchanged(s, seal));
        path.write(s);
        EXPECT_FALSE(Unchanged(s, seal));
    }
}

TEST_P(VarsChangeStamp, PlainReadsLeaveTheStamp) {
    ZVObjectBase* s = Subject(GetParam());
    const uint64_t seal = ArrayStampSeal();
    RValue out = Kind(KIND_UNDEFINED);
    EXPECT_TRUE(Variable_GetValue_Direct(s, Slot("n"), ARRAY_INDEX_NONE, &out, false, false));
    EXPECT_EQ(out.val, 1.0);
    EXPECT_TRUE(Variable_GetOwnPlain(s, Slot("n"), &out));
    EXPECT_NE(s->m_zvvarsMap.Peek(Slot("t")), nullptr);
    // Peeking at a variable the object lacks must give null and, by the check below, leave the
    // stamp alone.
    EXPECT_EQ(s->m_zvvarsMap.Peek(Slot("never_set_here")), nullptr);
    EXPECT_TRUE(Unchanged(s, seal));
}

// Runs each parameterised test twice: false keeps 3 variables in the object, true makes 15 in a
// map.
INSTANTIATE_TEST_SUITE_P(InlineAndMapped, VarsChangeStamp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InAMap" : "InTheObject"; });

TEST(VarsChangeStamp, AnObjectMadeAfterTheSealCountsAsChanged) {
    const uint64_t seal = ArrayStampSeal();
    // No variable is set here, so creation alone must put the stamp past the earlier seal.
    ZVObjectBase* s = JS_NewStandardObject();
    EXPECT_FALSE(Unchanged(s, seal));
    // A later seal covers it until its next write.
    const uint64_t later = ArrayStampSeal();
    EXPECT_TRUE(Unchanged(s, later));
}

}  // namespace
