// The dead reference check's warnings over persistent managed instances.
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/rollback/DeadRefs.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/rollback/RollbackFixture.h"

using namespace rollback_test;

namespace {

// Each test stores a value with SetVar and calls Warned, which runs the check and turns its
// console lines into a list of variable names. The id 424242 serves as a reference to an instance
// that does not exist.
class DeadRefs : public RollbackTest {
protected:
    CInstance* Persistent() {
        CInstance* p = Make(kManaged);
        p->m_InstFlags |= INSTANCE_PERSISTENT;
        return p;
    }
    // The variable names the check warned about, in order.
    std::vector<std::string> Warned() {
        // Clearing first keeps the warnings of an earlier check out of this list.
        Console().clear();
        Rollback::Check_Dead_Refs();
        std::vector<std::string> names;
        for (const std::string& line : Console()) {
            const size_t at = line.find("variable '");
            if (line.rfind("Warning! Object referenced in variable '", 0) != 0 || at == std::string::npos) continue;
            // The text searched for is 10 characters long, so at + 10 is the first letter of the
            // name. For variable 'enemy' the next quote lies 5 characters further on, and the
            // result is enemy.
            names.push_back(line.substr(at + 10, line.find('\'', at + 10) - at - 10));
            EXPECT_NE(line.find("will be replaced with 'undefined' in Rollback state."), std::string::npos);
        }
        return names;
    }
};

TEST_F(DeadRefs, NamesTheMemberThatHoldsAStaleReference) {
    CInstance* p = Persistent();
    SetVar(p, "target", InstanceRef(424242));
    EXPECT_EQ(Warned(), std::vector<std::string>{"target"});
    EXPECT_EQ(Warned(), std::vector<std::string>{"target"});  // once per check

    // Overwriting the stale reference matters: left in place, it would add target to the next
    // list. For a struct, the warning names the member inside it, not info, which holds the
    // struct.
    SetVar(p, "target", Number(0));
    ZVObjectBase* s = JS_NewStandardObject();
    SetVar(s, "enemy", InstanceRef(424242));
    SetVar(p, "info", StructValue(s));
    EXPECT_EQ(Warned(), std::vector<std::string>{"enemy"});

    SetVar(p, "info", Number(0));
    RValue list = ArrayOf({1});
    // An array element has no name of its own, so the warning carries the name of the variable
    // that holds the array.
    list.pRefArray->m_items[0] = InstanceRef(424242);
    SetVar(p, "targets", list);
    EXPECT_EQ(Warned(), std::vector<std::string>{"targets"});
}

TEST_F(DeadRefs, OnlyPersistentInstancesAndOnlyManagedTargetsCount) {
    CInstance* live = Make(kManagedOther);
    CInstance* plain = Make(kPlain);
    CInstance* quiet = Make(kManaged);  // not persistent
    SetVar(quiet, "target", InstanceRef(424242));
    CInstance* p = Persistent();
    SetVar(p, "ally", InstanceRef(live->i_id));
    EXPECT_TRUE(Warned().empty());
    // The plain instance exists, yet the reference is warned about, because its object is not
    // managed. The reference to the managed live instance above gives no warning.
    SetVar(p, "helper", InstanceRef(plain->i_id));
    EXPECT_EQ(Warned(), std::vector<std::string>{"helper"});
}

TEST_F(DeadRefs, CyclesEndAndInstancesInStructsAreNotWalked) {
    CInstance* p = Persistent();
    ZVObjectBase* s = JS_NewStandardObject();
    SetVar(s, "self", StructValue(s));
    SetVar(p, "loop", StructValue(s));
    RValue list = ArrayOf({0});
    SetVar(p, "ring", list);
    RValue* ring = const_cast<RValue*>(Var(p, "ring"));
    ring->pRefArray->m_items[0] = *ring;  // the array holds itself
    CInstance* other = Make(kPlain);
    // This stale reference would be reported as stale if the check followed buddy into the
    // instance.
    SetVar(other, "stale", InstanceRef(424242));
    SetVar(p, "buddy", StructValue(other));
    EXPECT_TRUE(Warned().empty());
    // Undoes the cycle, so that the array no longer holds itself when the test is over.
    ring->pRefArray->m_items[0] = Number(0);
}

}  // namespace
