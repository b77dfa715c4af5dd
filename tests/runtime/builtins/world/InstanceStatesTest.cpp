// What counting, existence and iteration by object see of instances in each
// passing state of a step: going to sleep, asleep, woken, destroyed, freshly
// created and changed into another object. The answers must not depend on
// how the lookups are indexed, so each case states every view at once.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/WithIterator.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/WorldBuiltin.h"

namespace {
namespace InstanceStatesTestLocal {

using builtincall::Call;

using worldbuiltin::Builtin;
using worldbuiltin::Real;

// Puts a small world into one passing state at a time and writes what the lookups answer into a
// single line of text, which is compared with a fixed string. A step changes instances through
// their own methods or the world commands; ProcessActivateDeactiveLists and RemoveMarked carry out
// what such a change left pending, so the same change gives different lines before and after them.
// The map from instance pointers to short names makes the answers readable. A second round
// compares lookup by position with a `with` over the same target. Instances, room and pending
// lists are global, so the world is torn down and built again for each run.
constexpr int kA = 0, kB = 1, kC = 2;  // B is a child of A

// Four settled instances (a0, b, a1 of A, B, A and c of C) and a fifth, n,
// that some cases create; every view is written with these names.
class InstanceStates : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The place in this list is the object index, so the order must match kA, kB and kC. B
        // names its parent by index 0.
        Load({Obj("A"), Obj("B", kA), Obj("C")});
        Run_Room = new CRoom();
        for (const auto& [name, object] : {std::pair{"a0", kA}, {"b", kB}, {"a1", kA}, {"c", kC}}) Make(name, object);
        // Creation order decides the expected strings: the object iterator gives a0 b a1, while
        // `with` gives a1 b a0. The pass after it makes sure that no case starts with a change
        // still pending.
        ProcessActivateDeactiveLists();
    }
    void TearDown() override {
        CleanCollisions();
        WorldTest::TearDown();
    }

public:
    // Public, like the helpers below, because the steps reach them through a plain InstanceStates
    // reference, which protected access would refuse. The name stays in the map after the instance
    // is destroyed, so a view that still yields it can be read.
    CInstance* Make(const std::string& name, int object) {
        CInstance* inst = Command_Create_Depth(object, 0, 0, 0, nullptr, nullptr);
        names[inst] = name;
        return inst;
    }
    // Null when no instance has the name, as for n outside the case that creates it. Names must be
    // unique, since the search goes in pointer order and stops at the first match.
    CInstance* Named(const std::string& name) const {
        for (const auto& [inst, n] : names)
            if (n == name) return inst;
        return nullptr;
    }
    // An instance that was never named, or a null pointer, shows up as "?" in the line instead of
    // breaking the run.
    std::string NameOf(ZVObjectBase* obj) const {
        const auto found = names.find(static_cast<CInstance*>(obj));
        return found == names.end() ? "?" : found->second;
    }
    // The target may be an object index or an instance id; Views() asks both ways.
    int Number(int target) { return int(Call(Builtin("instance_number"), {Real(target)}).val); }
    int Exists(int target) { return int(Call(Builtin("instance_exists"), {Real(target)}).val); }
    // The selves of a whole `with` over the target, in visiting order.
    std::string With(int target) {
        std::string out;
        ZVObjectBase* self = nullptr;
        ZVObjectBase* other = nullptr;
        SWithIterator it;
        // A positive result means that self already stands on the first instance, so the name is
        // added before the iterator moves on. With zero the loop is skipped and the text stays
        // empty.
        if (ZVKTL_NewWithIterator(&it, &self, &other, ZVRValue{double(target)}) > 0) {
            do out += NameOf(self) + " ";
            while (ZVKTL_WithIteratorNext(&it, &self, &other));
        }
        // Runs for an empty `with` too, since the iterator was set up either way.
        ZVKTL_DeleteWithIterator(&it, &self, &other);
        return out;
    }
    // instance_find(target, 0), (target, 1), ... up to the first miss.
    std::string Finds(int target) {
        std::string out;
        for (int n = 0;; ++n) {
            const RValue r = Call(Builtin("instance_find"), {Real(target), Real(n)});
            // A negative id is the only way out of the loop. The text has the same form as that of
            // With(), one name and a space each, so the two can be compared directly.
            if (r.v32 < 0) return out;
            out += NameOf(CInstance::Find(r.v32)) + " ";
        }
    }
    // What the object iterator yields, optionally with deactivated instances.
    std::string Iterate(int target, bool deactivated) {
        std::string out;
        WithObjIterator it(target, nullptr, nullptr, deactivated);
        for (ZVObjectBase* obj = *it; obj; it.Next(), obj = *it) out += NameOf(obj) + " ";
        return out;
    }
    // Every view of A, B and C and of each named instance, on one line.
    std::string Views() {
        // n is the count, e existence, w the `with` order, i the iterator and d the iterator with
        // deactivated instances, each followed by the object index. "n1=0 e1=0 w1=[] i1=[b ]" says
        // that B counts as empty while the iterator still yields b.
        std::string out;
        for (int object : {kA, kB, kC}) {
            out += "n" + std::to_string(object) + "=" + std::to_string(Number(object)) + " e" + std::to_string(object) +
                   "=" + std::to_string(Exists(object)) + " w" + std::to_string(object) + "=[" + With(object) + "] i" +
                   std::to_string(object) + "=[" + Iterate(object, false) + "] d" + std::to_string(object) + "=[" +
                   Iterate(object, true) + "] ";
        }
        // These are asked by instance id, which can differ from the answer by object. A name that
        // is not in the map leaves no entry.
        for (const char* name : {"a0", "b", "n"}) {
            if (CInstance* inst = Named(name)) {
                out += std::string(name) + ":n" + std::to_string(Number(inst->i_id)) + "e" +
                       std::to_string(Exists(inst->i_id)) + " ";
            }
        }
        return out;
    }
    // Holds plain pointers and owns nothing. An entry must go before its instance is removed, and
    // the map must be emptied before a new world is built.
    std::map<CInstance*, std::string> names;
};

struct StateCase {
    const char* what;
    std::function<void(InstanceStates&)> step;
    const char* views;
};

TEST_F(InstanceStates, EveryViewAgreesInEachPassingState) {
    // A changed instance moves to its new object's count at once, but can still be reached through
    // the old one. After A to C, n0 drops to 2 and n2 rises to 2, yet w0 still visits a0, and so
    // does w2.
    const StateCase cases[] = {
        {"settled", [](InstanceStates&) {},
         "n0=3 e0=1 w0=[a1 b a0 ] i0=[a0 b a1 ] d0=[a0 b a1 ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b ] n2=1 e2=1 w2=[c ] "
         "i2=[c ] d2=[c ] a0:n1e1 b:n1e1 "},
        {"going to sleep this step", [](InstanceStates& t) { t.Named("b")->Deactivate(); },
         "n0=2 e0=1 w0=[a1 a0 ] i0=[a0 b a1 ] d0=[a0 b a1 ] n1=0 e1=0 w1=[] i1=[b ] d1=[b ] n2=1 e2=1 w2=[c ] "
         "i2=[c ] d2=[c ] a0:n1e1 b:n0e0 "},
        {"asleep",
         [](InstanceStates& t) {
             t.Named("b")->Deactivate();
             // Deactivate() alone takes b out of the counts and out of `with`, but the iterator
             // still yields it. This pass moves it, so that b is left only in the d lists.
             ProcessActivateDeactiveLists();
         },
         "n0=2 e0=1 w0=[a1 a0 ] i0=[a0 a1 ] d0=[a0 a1 b ] n1=0 e1=0 w1=[] i1=[] d1=[b ] n2=1 e2=1 w2=[c ] i2=[c ] "
         "d2=[c ] a0:n1e1 b:n0e0 "},
        {"woken this step",
         [](InstanceStates& t) {
             t.Named("b")->Deactivate();
             ProcessActivateDeactiveLists();
             // Until the next pass b is found both as pending and as deactivated, so d0 reads a0
             // a1 b b. `with` visits the woken instance first.
             t.Named("b")->Activate();
         },
         "n0=3 e0=1 w0=[b a1 a0 ] i0=[a0 a1 b ] d0=[a0 a1 b b ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b b ] n2=1 e2=1 "
         "w2=[c ] i2=[c ] d2=[c ] a0:n1e1 b:n1e1 "},
        {"woken and put back to sleep this step",
         [](InstanceStates& t) {
             t.Named("b")->Deactivate();
             ProcessActivateDeactiveLists();
             t.Named("b")->Activate();
             // The count drops again, but b stays pending, so the iterator still yields it once
             // and the deactivated view twice.
             t.Named("b")->Deactivate();
         },
         "n0=2 e0=1 w0=[a1 a0 ] i0=[a0 a1 b ] d0=[a0 a1 b b ] n1=0 e1=0 w1=[] i1=[b ] d1=[b b ] n2=1 e2=1 "
         "w2=[c ] i2=[c ] d2=[c ] a0:n1e1 b:n0e0 "},
        {"woken and destroyed this step",
         [](InstanceStates& t) {
             t.Named("b")->Deactivate();
             ProcessActivateDeactiveLists();
             t.Named("b")->Activate();
             // Gives the same line as waking b and putting it back to sleep.
             Command_Destroy(t.Named("b"));
         },
         "n0=2 e0=1 w0=[a1 a0 ] i0=[a0 a1 b ] d0=[a0 a1 b b ] n1=0 e1=0 w1=[] i1=[b ] d1=[b b ] n2=1 e2=1 w2=[c ] "
         "i2=[c ] d2=[c ] a0:n1e1 b:n0e0 "},
        {"two woken this step, one of them destroyed",
         [](InstanceStates& t) {
             t.Named("a0")->Deactivate();
             t.Named("b")->Deactivate();
             ProcessActivateDeactiveLists();
             t.Named("a0")->Activate();
             t.Named("b")->Activate();
             // The destroyed a0 leaves the count and `with`, but keeps its place before b in the
             // iterator, and the pending pair appears twice in d0.
             Command_Destroy(t.Named("a0"));
         },
         "n0=2 e0=1 w0=[b a1 ] i0=[a1 a0 b ] d0=[a1 a0 b a0 b ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b b ] n2=1 e2=1 "
         "w2=[c ] i2=[c ] d2=[c ] a0:n0e0 b:n1e1 "},
        {"woken, counted, then the pending list emptied without a pass",
         [](InstanceStates& t) {
             t.Named("b")->Deactivate();
             ProcessActivateDeactiveLists();
             t.Named("b")->Activate();
             // The result is dropped; the call is there so that a count is taken while b is still
             // pending.
             t.Number(kA);
             // With the pending list emptied, b can no longer be found through its object (n1=0),
             // while its own id still answers n1e1.
             g_InstanceActivateDeactiveCount = 0;
         },
         "n0=2 e0=1 w0=[a1 a0 ] i0=[a0 a1 ] d0=[a0 a1 b ] n1=0 e1=0 w1=[] i1=[] d1=[b ] n2=1 e2=1 w2=[c ] i2=[c ] "
         "d2=[c ] a0:n1e1 b:n1e1 "},
        {"put to sleep and woken in the same step",
         [](InstanceStates& t) {
             t.Named("b")->Deactivate();
             // No pass ran in between, so b keeps its old place in the iterator, but `with` now
             // visits it first.
             t.Named("b")->Activate();
         },
         "n0=3 e0=1 w0=[b a1 a0 ] i0=[a0 b a1 ] d0=[a0 b a1 ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b ] n2=1 e2=1 w2=[c ] "
         "i2=[c ] d2=[c ] a0:n1e1 b:n1e1 "},
        {"destroyed this step", [](InstanceStates& t) { Command_Destroy(t.Named("a0")); },
         "n0=2 e0=1 w0=[a1 b ] i0=[a0 b a1 ] d0=[a0 b a1 ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b ] n2=1 e2=1 w2=[c ] "
         "i2=[c ] d2=[c ] a0:n0e0 b:n1e1 "},
        {"destroyed and removed",
         [](InstanceStates& t) {
             CInstance* a0 = t.Named("a0");
             Command_Destroy(a0);
             // Erased before the removal, so that Views() does not look up an id through a pointer
             // to an instance that is gone.
             t.names.erase(a0);
             Run_Room->RemoveMarked(false);
         },
         "n0=2 e0=1 w0=[a1 b ] i0=[b a1 ] d0=[b a1 ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b ] n2=1 e2=1 w2=[c ] i2=[c ] "
         "d2=[c ] b:n1e1 "},
        {"freshly created", [](InstanceStates& t) { t.Make("n", kB); },
         "n0=4 e0=1 w0=[n a1 b a0 ] i0=[a0 b a1 n ] d0=[a0 b a1 n ] n1=2 e1=1 w1=[n b ] i1=[b n ] d1=[b n ] n2=1 "
         "e2=1 w2=[c ] i2=[c ] d2=[c ] a0:n1e1 b:n1e1 n:n1e1 "},
        {"changed from A into C this step", [](InstanceStates& t) { Command_Change(t.Named("a0"), kC, false); },
         "n0=2 e0=1 w0=[a1 b a0 ] i0=[a0 b a1 ] d0=[a0 b a1 ] n1=1 e1=1 w1=[b ] i1=[b ] d1=[b ] n2=2 e2=1 "
         "w2=[a0 c ] i2=[c a0 ] d2=[c a0 ] a0:n1e1 b:n1e1 "},
        {"changed from C into B this step", [](InstanceStates& t) { Command_Change(t.Named("c"), kB, false); },
         "n0=4 e0=1 w0=[c a1 b a0 ] i0=[a0 b a1 c ] d0=[a0 b a1 c ] n1=2 e1=1 w1=[c b ] i1=[b c ] d1=[b c ] n2=0 "
         "e2=1 w2=[c ] i2=[c ] d2=[c ] a0:n1e1 b:n1e1 "},
    };
    // Once for every view, then once for each target asked for by position
    // before the step, so that an answer kept from then would show.
    constexpr int kViews = -100;
    for (const StateCase& c : cases) {
        for (int asked : {kViews, kA, kB, kC, -3}) {
            SCOPED_TRACE(std::string(c.what) + " target " + std::to_string(asked));
            // The test framework has already set up once, so each round first takes down the world
            // before it. The names are cleared in between because a new instance may get an old
            // address.
            TearDown();
            names.clear();
            SetUp();
            if (asked != kViews) Finds(asked);
            c.step(*this);
            // Equal strings mean the same instances in the same order, also in states where the
            // iterator still yields more.
            if (asked == kViews)
                EXPECT_EQ(Views(), c.views);
            else
                EXPECT_EQ(Finds(asked), With(asked));
        }
    }
}

}  // namespace InstanceStatesTestLocal
}  // namespace
