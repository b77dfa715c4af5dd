// Random object graphs: references stored and cleared through the normal
// paths (context stack, assignment, array element stores), collections of
// every kind at random points, and after every step the check that every
// reachable object is alive and intact and every freed one was unreachable.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "runtime/core/Thread.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

constexpr int kFields = 4;

void ShortWait(int64_t micros) { CThread::Sleep(micros > 1000 ? 1 : 0); }
double FastFps() { return 1000.0; }

// The model: each object's fields (variables 0..3 of a struct, elements
// 0..3 of an array) and what they hold.
struct Node {
    bool isArray = false;
    RValue array{};  // the array value (its holder is the node's object)
    ZVObjectBase* field[kFields] = {};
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
        g_GC_opt_targetframeexectime = 3;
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

    std::set<ZVObjectBase*> Reachable() const {
        std::set<ZVObjectBase*> seen{global};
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
        const std::set<ZVObjectBase*> live = Reachable();
        for (ZVObjectBase* o : live) {
            ASSERT_TRUE(Alive(o)) << "reachable object freed after " << after;
            const Node& n = nodes.at(o);
            for (int f = 0; f < kFields; ++f) {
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
        for (auto it = nodes.begin(); it != nodes.end();) {
            if (!Alive(it->first) || (it->first->m_slot >= 0 && g_slotObjects.Get(it->first->m_slot) != it->first)) {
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
        const std::set<ZVObjectBase*> live = Reachable();
        for (auto& [o, n] : nodes) ASSERT_TRUE(live.count(o)) << "unreachable object survived a full collection";
    }

    ZVObjectBase* Pick(std::mt19937& rng, const std::vector<ZVObjectBase*>& v) {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
    }

    std::map<ZVObjectBase*, Node> nodes;
};

TEST_P(Stress, RandomGraphsKeepEveryReachableObjectAndFreeOnlyUnreachableOnes) {
    std::mt19937 rng(GetParam() ? 1234 : 5678);
    std::uniform_int_distribution<int> op(0, 99);
    std::uniform_int_distribution<int> field(0, kFields - 1);
    const int kOperations = 12000;
    for (int i = 0; i < kOperations; ++i) {
        const std::set<ZVObjectBase*> liveSet = Reachable();
        const std::vector<ZVObjectBase*> live(liveSet.begin(), liveSet.end());
        const int r = op(rng);
        const char* what;
        if (r < 30) {
            what = "new object stored";
            ZVObjectBase* o = NewNode(op(rng) < 25);
            Set(Pick(rng, live), field(rng), o);
        } else if (r < 55) {
            what = "reference copied";
            Set(Pick(rng, live), field(rng), Pick(rng, live));
        } else if (r < 75) {
            what = "reference cleared";
            Set(Pick(rng, live), field(rng), nullptr);
        } else if (r < 78) {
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
        Check(what);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "operation " << i;
            return;
        }
        if (i % 2000 == 1999) {
            CheckComplete();
            if (HasFatalFailure()) return;
        }
    }
    CheckComplete();
}

INSTANTIATE_TEST_SUITE_P(ThreadOrMainThread, Stress, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GCThread" : "MainThread"; });

}  // namespace
