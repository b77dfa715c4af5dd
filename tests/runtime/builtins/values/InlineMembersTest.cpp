// Structs whose few members are kept in the object itself list, copy and
// encode their members exactly as a struct whose members were in a variable
// map from the start: the same names in the same order, through growth past
// the object's room, colliding ids and removals.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/builtins/values/VariableFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/builtins/values/StructScopeFixture.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/builtins/AssetFixture.h"

namespace {

class InlineMembers : public StructScopeTest {
protected:
    // Runs the built-in; string arguments are released after it.
    RValue Call(BuiltinFn f, std::vector<RValue> args) {
        RValue result = Undef();
        f(result, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args)
            if (KIND_OF(&a) == KIND_STRING) FREE_RValue(&a);
        return result;
    }
    std::vector<std::string> Names(ZVObjectBase* s) {
        RValue names = Call(F_VariableInstanceGetNames, {StructOf(s)});
        std::vector<std::string> out;
        for (int32_t i = 0; names.pRefArray && i < names.pRefArray->m_length; ++i)
            out.push_back(RValueStringText(&names.pRefArray->m_items[i]));
        FREE_RValue(&names);
        return out;
    }
    // The keys of json_stringify's text, in the order written.
    std::vector<std::string> JsonKeys(ZVObjectBase* s) {
        RValue text = Call(F_JsonEncodeExt, {StructOf(s)});
        std::vector<std::string> keys;
        json_object* json = json_tokener_parse(RValueStringText(&text));
        EXPECT_NE(json, nullptr);
        if (json) {
            json_object_object_foreach(json, key, value) {
                (void)value;
                keys.push_back(key);
            }
            json_object_put(json);
        }
        FREE_RValue(&text);
        return keys;
    }
    int Id(const std::string& name) { return Code_Variable_FindAlloc_Slot_From_Name(m_global, name.c_str()); }
};

// A map filled the way a struct's own map is (FindOrAdd, Remove), standing
// for a struct whose members were in a map from the start; gives its cells
// back when it goes.
struct ReferenceMap : StructVarsMap {
    ~ReferenceMap() {
        for (int32_t i = 0; i < m_curSize; ++i)
            if (m_elements[i].hash != 0) {
                RValue* cell = m_elements[i].v;
                m_elements[i] = Element{nullptr, 0, 0};
                ReleaseCell(cell);
            }
    }
};

// The names in the order a map holding them lists them.
std::vector<std::string> OrderOf(const StructVarsMap& map) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < map.m_curSize; ++i)
        if (map.m_elements[i].hash != 0) names.push_back(Code_Variable_Find_Name(0, map.m_elements[i].k));
    return names;
}

TEST_F(InlineMembers, ListCopyAndEncodeInTheOrderOfAMapFromTheStart) {
    // Names grouped by the entry of the first table their id hashes to, so
    // that cases can collide on purpose.
    std::vector<std::vector<std::string>> byHome(8);
    for (int i = 0; i < 96; ++i) {
        const std::string name = "member" + std::to_string(i);
        byHome[uint32_t(StructVarsMap::HashOfId(Id(name))) & 7u].push_back(name);
    }
    for (const auto& group : byHome) ASSERT_GE(group.size(), 6u);
    const auto& A = byHome[1];
    const auto& B = byHome[2];
    const auto& C = byHome[7];
    // "+name" adds (or overwrites) a member, "-name" removes it.
    const std::vector<std::vector<std::string>> cases = {
        {"+" + A[0]},
        {"+" + A[0], "+" + B[0], "+" + C[0]},
        {"+" + C[0], "+" + B[0], "+" + A[0]},
        {"+" + A[0], "+" + A[1], "+" + A[2], "+" + A[3]},
        {"+" + C[0], "+" + C[1], "+" + A[0], "+" + C[2], "+" + B[0], "+" + A[1]},
        {"+" + A[0], "+" + B[0], "+" + A[1], "+" + A[0], "+" + B[1], "+" + B[0]},
        {"+" + A[0], "+" + A[1], "+" + A[2], "+" + A[3], "+" + A[4], "+" + A[5], "+" + B[0]},
        {"+" + C[0], "+" + A[0], "+" + B[0], "+" + C[1], "+" + A[1], "+" + B[1], "+" + C[2], "+" + A[2], "+" + B[2]},
        {"+" + A[0], "+" + A[1], "+" + B[0], "-" + A[0], "+" + C[0], "+" + C[1]},
        {"+" + A[0], "+" + A[1], "+" + A[2], "-" + A[1], "+" + A[1]},
        {"+" + B[0], "+" + A[0], "+" + A[1], "+" + A[2], "+" + A[3], "+" + A[4], "-" + B[0], "+" + C[0], "+" + C[1]},
        {"+" + A[0], "-" + A[0]},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::string label = "case " + std::to_string(c);
        ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        ReferenceMap reference;
        double n = 0;
        for (const std::string& op : cases[c]) {
            const std::string name = op.substr(1);
            if (op[0] == '+') {
                RValue r = Call(F_VariableInstanceSet, {StructOf(s), Str(name.c_str()), Num(++n)});
                FREE_RValue(&r);
                reference.FindOrAdd(Id(name), KIND_UNDEFINED);
            } else {
                RValue r = Call(F_VariableStructRemove, {StructOf(s), Str(name.c_str())});
                FREE_RValue(&r);
                reference.Remove(Id(name));
            }
        }
        const std::vector<std::string> expected = OrderOf(reference);
        EXPECT_EQ(JsonKeys(s), expected) << label;
        EXPECT_EQ(Names(s), expected) << label;
        // The copy takes the members in that order, as a fresh map would.
        ReferenceMap copied;
        for (const std::string& name : expected) copied.FindOrAdd(Id(name), KIND_UNDEFINED);
        RValue original = StructOf(s);
        RValue clone = Call(F_VariableClone, {original});
        ASSERT_EQ(KIND_OF(&clone), uint32_t(KIND_STRUCT)) << label;
        EXPECT_EQ(Names(clone.pObj), OrderOf(copied)) << label;
        for (const std::string& name : expected) {
            const RValue* a = s->FindValue(name.c_str());
            const RValue* b = clone.pObj->FindValue(name.c_str());
            ASSERT_TRUE(a && b) << name << ", " << label;
            EXPECT_EQ(a->val, b->val) << name << ", " << label;
        }
        FREE_RValue(&clone);
        ZVObjectBase::Free(s, false);
    }
}

// A literal of the compiled form (constant name records) keeps its members
// in the object; one of more members than the object has room for goes to
// the map. Either way the names list in the order
// of a map built by adding them in turn.
TEST_F(InlineMembers, LiteralsListTheirMembersInTheMapsOrder) {
    const std::vector<std::vector<const char*>> cases = {
        {"x", "y", "name"},
        {"name", "y", "x"},
        {"k1", "k2", "k3", "k4", "k5", "k6"},
        {"k1", "k2", "k3", "k4", "k5", "k6", "k7"},
        {"k3", "k1", "k3", "k2"},
    };
    for (const auto& names : cases) {
        std::vector<RValue> args;
        ReferenceMap reference;
        for (size_t i = 0; i < names.size(); ++i) {
            RValue name = Undef();
            ZVConstString(&name, names[i]);
            args.push_back(name);
            args.push_back(Num(double(i)));
            reference.FindOrAdd(Id(names[i]), KIND_UNDEFINED);
        }
        RValue result = Undef();
        F_JSNewObject(result, nullptr, nullptr, int(args.size()), args.data());
        ZVObjectBase* s = result.pObj;
        const std::string label = std::to_string(names.size()) + " names from " + names[0];
        EXPECT_EQ(s->m_zvvarsMap.IsInline(), reference.m_numUsed <= ObjectVars::kInline) << label;
        EXPECT_EQ(Names(s), OrderOf(reference)) << label;
        EXPECT_EQ(JsonKeys(s), OrderOf(reference)) << label;
        // Each name reads its last value.
        for (size_t i = 0; i < names.size(); ++i) {
            size_t last = i;
            for (size_t j = i; j < names.size(); ++j)
                if (std::string(names[j]) == names[i]) last = j;
            ASSERT_NE(s->FindValue(names[i]), nullptr) << label;
            EXPECT_EQ(s->FindValue(names[i])->val, double(last)) << names[i] << ", " << label;
        }
        FREE_RValue(&result);
        for (size_t i = 0; i < args.size(); i += 2) FREE_RValue(&args[i]);
    }
}

// A member cell handed out stays the member's cell when the struct moves its
// members into a map: reads and writes through it after the move are the
// member's.
TEST_F(InlineMembers, CellsHandedOutStayValidWhenTheMembersMoveToAMap) {
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    std::vector<RValue*> cells;
    for (int i = 0; i < ObjectVars::kInline; ++i) {
        cells.push_back(s->FindOrAllocValue(("c" + std::to_string(i)).c_str()));
        *cells.back() = Num(i);
    }
    ASSERT_TRUE(s->m_zvvarsMap.IsInline());
    s->Add("past", "the room", 7);
    ASSERT_FALSE(s->m_zvvarsMap.IsInline());
    for (int i = 0; i < ObjectVars::kInline; ++i) {
        EXPECT_EQ(s->FindValue(("c" + std::to_string(i)).c_str()), cells[i]);
        cells[i]->val = 10.0 + i;
    }
    EXPECT_EQ(s->FindValue("c2")->val, 12.0);
    EXPECT_EQ(s->m_zvvarsMap.Count(), ObjectVars::kInline + 1);
    // Removing a member that was inline releases it and keeps the rest.
    RValue r = Call(F_VariableStructRemove, {StructOf(s), Str("c0")});
    FREE_RValue(&r);
    EXPECT_EQ(s->FindValue("c0"), nullptr);
    EXPECT_EQ(s->FindValue("c1")->val, 11.0);
    EXPECT_EQ(std::string(RValueStringText(s->FindValue("past"))), "the room");
    ZVObjectBase::Free(s, false);
}

}  // namespace
