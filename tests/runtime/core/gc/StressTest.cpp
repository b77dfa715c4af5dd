// Random object graphs: references stored and cleared through the normal
// paths (context stack, assignment, array element stores), collections of
// every kind at random points, and after every step the check that every
// reachable object is alive and intact and every freed one was unreachable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>

#include "runtime/core/memory/Thread.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

constexpr int kFields = 4;
// The global object has more fields, so that one clear rarely drops most of the graph.
constexpr int kGlobalFields = 16;

void ShortWait(int64_t micros) { CThread::Sleep(micros > 1000 ? 1 : 0); }
double FastFps() { return 1000.0; }

// The model: each object's fields (variables 0..3 of a struct, elements
// 0..3 of an array) and what they hold.
struct Node {
    bool isArray = false;
    RValue array{};  // the array value (its holder is the node's object)
    ZVObjectBase* field[kGlobalFields] = {};
    uint64_t seq = 0;  // creation order, for picks that do not depend on addresses
};

class Stress : public CollectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        if (GetParam()) {
            g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
            g_GCThreadWait = &ShortWait;
            g_GCThreadFps = &FastFps;
            StartGCThread();
        }
        // About one chunk of 32 gray entries per step, so that collections
        // span many steps with stores and clears in between.
        g_GC_opt_targetframeexectime = 1;
        nodes[global] = Node{};
    }
    void TearDown() override {
        EndGCThread();
        CollectorTest::TearDown();
    }

    ZVObjectBase* ObjectOf(const RValue& v) const {
        return KIND_OF(&v) == KIND_ARRAY ? static_cast<ZVObjectBase*>(v.pRefArray->m_holder) : v.pObj;
    }

    RValue ValueOf(ZVObjectBase* o) const {
        const Node& n = nodes.at(o);
        return n.isArray ? n.array : StructValue(o);
    }

    void Set(ZVObjectBase* container, int f, ZVObjectBase* target) {
        Node& n = nodes.at(container);
        const RValue v = target ? ValueOf(target) : Undefined();
        if (n.isArray)
            StoreElement(&n.array, f, v);
        else
            Store(container, f, v);
        n.field[f] = target;
    }

    ZVObjectBase* NewNode(bool array) {
        Node n;
        n.isArray = array;
        n.seq = ++created;
        ZVObjectBase* o;
        if (array) {
            n.array = NewArrayValue();
            o = n.array.pRefArray->m_holder;
            for (int f = 0; f < kFields; ++f) StoreElement(&n.array, f, Undefined());
        } else {
            o = NewStruct();
        }
        nodes[o] = n;
        return o;
    }

    std::unordered_set<ZVObjectBase*> Reachable() const {
        std::unordered_set<ZVObjectBase*> seen{global};
        std::vector<ZVObjectBase*> work{global};
        while (!work.empty()) {
            ZVObjectBase* o = work.back();
            work.pop_back();
            for (ZVObjectBase* t : nodes.at(o).field)
                if (t && seen.insert(t).second) work.push_back(t);
        }
        return seen;
    }

    // Every reachable object holds its slot and exactly the references the
    // model says; freed objects leave the model, and must have been unreachable.
    void Check(const char* after) {
        std::unordered_set<const ZVObjectBase*> inTable;
        for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s)
            if (g_slotObjects.m_pObjects[s]) inTable.insert(g_slotObjects.m_pObjects[s]);
        auto alive = [&](const ZVObjectBase* o) { return inTable.count(o) != 0; };
        const std::unordered_set<ZVObjectBase*> live = Reachable();
        for (ZVObjectBase* o : live) {
            ASSERT_TRUE(alive(o)) << "reachable object freed after " << after;
            ASSERT_EQ(g_slotObjects.Get(o->m_slot), o) << "slot field out of step after " << after;
            const Node& n = nodes.at(o);
            for (int f = 0; f < FieldsOf(o); ++f) {
                const RValue* cell = n.isArray ? &n.array.pRefArray->m_items[f] : o->InternalReadZVVar(f);
                if (!n.field[f]) {
                    if (cell) {
                        ASSERT_EQ(KIND_OF(cell), KIND_UNDEFINED) << after;
                    }
                    continue;
                }
                ASSERT_NE(cell, nullptr) << after;
                ASSERT_EQ(ObjectOf(*cell), n.field[f]) << "reference lost after " << after;
            }
        }
        // Root maps name only objects that still exist.
        for (int g = 0; g < GC_NUM_GENERATIONS; ++g) {
            bool stale = false;
            g_GCGens[g].m_pRoots->ForEach([&](ZVObjectBase* o) { stale |= !alive(o); });
            ASSERT_FALSE(stale) << "freed object left in the root map of generation " << g << " after " << after;
        }
        for (auto it = nodes.begin(); it != nodes.end();) {
            if (!alive(it->first)) {
                ASSERT_EQ(live.count(it->first), 0u) << "freed while reachable, after " << after;
                it = nodes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A full collection frees everything unreachable.
    void CheckComplete() {
        DoFullGC();
        Check("full collection");
        const std::unordered_set<ZVObjectBase*> live = Reachable();
        for (auto& [o, n] : nodes) ASSERT_TRUE(live.count(o)) << "unreachable object survived a full collection";
    }

    int FieldsOf(const ZVObjectBase* o) const { return o == global ? kGlobalFields : kFields; }

    int FieldOf(std::mt19937& rng, const ZVObjectBase* o) const {
        return std::uniform_int_distribution<int>(0, FieldsOf(o) - 1)(rng);
    }

    ZVObjectBase* Pick(std::mt19937& rng, const std::vector<ZVObjectBase*>& v) {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
    }

    std::map<ZVObjectBase*, Node> nodes;
    uint64_t created = 0;
};

TEST_P(Stress, RandomGraphsKeepEveryReachableObjectAndFreeOnlyUnreachableOnes) {
    std::mt19937 rng(GetParam() ? 1234 : 5678);
    std::uniform_int_distribution<int> op(0, 99);
    const int kOperations = 12000;
    // Between collection steps script code may hold any object that was
    // reachable when the frame began, and every object it creates.
    std::vector<ZVObjectBase*> live{global};
    for (int i = 0; i < kOperations; ++i) {
        const int r = op(rng);
        const char* what;
        if (r < 25) {
            what = "new objects stored";
            // A fresh chain of one to four objects, stored as one reference.
            ZVObjectBase* head = NewNode(op(rng) < 25);
            live.push_back(head);
            ZVObjectBase* tail = head;
            for (int n = op(rng) % 4; n > 0; --n) {
                ZVObjectBase* next = NewNode(op(rng) < 25);
                live.push_back(next);
                Set(tail, FieldOf(rng, tail), next);
                tail = next;
            }
            ZVObjectBase* into = Pick(rng, live);
            Set(into, FieldOf(rng, into), head);
        } else if (r < 45) {
            what = "reference copied";
            ZVObjectBase* into = Pick(rng, live);
            Set(into, FieldOf(rng, into), Pick(rng, live));
        } else if (r < 60) {
            // The pattern an incremental collector can lose: a reference moved
            // from one object to another in the middle of marking.
            what = "reference moved";
            ZVObjectBase* from = Pick(rng, live);
            const int f = FieldOf(rng, from);
            ZVObjectBase* moved = nodes.at(from).field[f];
            if (moved) {
                ZVObjectBase* into = Pick(rng, live);
                Set(into, FieldOf(rng, into), moved);
                if (nodes.at(from).field[f] == moved) Set(from, f, nullptr);
            }
        } else if (r < 72) {
            what = "reference cleared";
            ZVObjectBase* from = Pick(rng, live);
            Set(from, FieldOf(rng, from), nullptr);
        } else if (r < 75) {
            what = "garbage made";
            NewNode(op(rng) < 50);
        } else if (r < 95) {
            what = "collection step";
            DoGenerationalGC(-1);
        } else if (r < 99) {
            what = "forced collection";
            DoGenerationalGC(std::uniform_int_distribution<int>(0, 4)(rng));
        } else {
            what = "full collection";
            DoFullGC();
        }
        const bool periodic = i % 2000 == 1999;
        if (r < 75 && !periodic) continue;  // stores free nothing: check after collections
        Check(what);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "operation " << i;
            return;
        }
        if (periodic) {
            CheckComplete();
            if (HasFatalFailure()) return;
        }
        const std::unordered_set<ZVObjectBase*> reachable = Reachable();
        live.assign(reachable.begin(), reachable.end());
        std::sort(live.begin(), live.end(),
                  [&](ZVObjectBase* a, ZVObjectBase* b) { return nodes.at(a).seq < nodes.at(b).seq; });
    }
    CheckComplete();
}

INSTANTIATE_TEST_SUITE_P(ThreadOrMainThread, Stress, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GCThread" : "MainThread"; });

}  // namespace
