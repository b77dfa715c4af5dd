// An interpreted `with` over an object, through the world's own gathering:
// an instance the collection meets twice (in its object's list and among the
// instances changing object) is one target, visited once.
#include <memory>
#include <vector>

#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/core/vm/VMTestSupport.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

constexpr int kParent = 0;
constexpr int kChildA = 1;
constexpr int kChildB = 2;
constexpr int kOuter = 3;

std::vector<ZVObjectBase*> g_visitedSelves;
std::vector<ZVObjectBase*> g_visitedOthers;

void VisitBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    g_visitedSelves.push_back(reinterpret_cast<ZVObjectBase*>(self));
    g_visitedOthers.push_back(reinterpret_cast<ZVObjectBase*>(other));
    SET_UNDEFINED(&result);
}

int VisitId() {
    static const int id = [] {
        Function_Add("world_test_with_visit", VisitBuiltin, 0, false);
        int found = -1;
        Code_Function_Find("world_test_with_visit", &found);
        return found;
    }();
    return id;
}

// with (object) { visit(); }
CCode* WithProgram(int object) {
    Asm a;
    a.PushImmediate(int16_t(object));
    const int push = a.Jump(VMO_PUSHENV);
    const int body = a.Here();
    a.Call(VisitId(), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Patch(push, a.Here());
    a.Jump(VMO_POPENV, body);
    a.Ret();
    CCode* code = MakeCode(a);
    // The world's test code is compiled; this block is bytecode alone.
    code->m_pFunc = nullptr;
    return code;
}

class InterpretedWith : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Load({Obj("Parent"), Obj("ChildA", kParent), Obj("ChildB", kParent), Obj("Outer")});
        FreshRoom();
    }
    void TearDown() override {
        g_InstanceChangeCount = 0;
        WorldTest::TearDown();
    }
    void FreshRoom() {
        delete Run_Room;
        Run_Room = new CRoom();
        outer = Make(kOuter);
    }
    CInstance* Make(int object) {
        CInstance* inst = Run_Room->AddInstance(0.0f, 0.0f, object);
        inst->m_InstFlags |= INSTANCE_CREATED;
        return inst;
    }
    std::vector<ZVObjectBase*> Run(int object) {
        g_visitedSelves.clear();
        g_visitedOthers.clear();
        std::unique_ptr<CCode> code(WithProgram(object));
        RValue result;
        SET_UNDEFINED(&result);
        Code_Execute(outer, nullptr, code.get(), &result, 0);
        for (ZVObjectBase* o : g_visitedOthers) EXPECT_EQ(o, outer) << "other is the previous self";
        return g_visitedSelves;
    }
    CInstance* outer = nullptr;
};

// A child changing to its sibling this step stays in the parent's list
// under its old object until the lists are relinked, and is among the
// changing instances under its new one: a `with` over the parent meets it
// in both.
TEST_F(InterpretedWith, AnInstanceChangingObjectIsOneTarget) {
    struct Case {
        const char* what;
        int plain;  // instances of ChildA besides the changing one, made after it
    };
    const Case cases[] = {
        {"alone", 0},
        {"with one other", 1},
        {"with two others", 2},
    };
    for (const Case& c : cases) {
        CInstance* changing = Make(kChildA);
        std::vector<CInstance*> plain;
        for (int i = 0; i < c.plain; ++i) plain.push_back(Make(kChildA));
        changing->ChangeObjectIndex(kChildB);

        const std::vector<ZVObjectBase*> seen = Run(kParent);
        // Met again, the changing instance is gathered last: a pair runs in
        // gathering order, more run from the last gathered back.
        std::vector<ZVObjectBase*> expected;
        if (c.plain == 1) {
            expected = {plain[0], changing};
        } else {
            expected.push_back(changing);
            for (auto it = plain.rbegin(); it != plain.rend(); ++it) expected.push_back(*it);
        }
        EXPECT_EQ(seen, expected) << c.what;

        g_InstanceChangeCount = 0;
        FreshRoom();
    }
}

}  // namespace
