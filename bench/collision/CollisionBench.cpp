// The collision trees: R-tree insert and remove (a move) and rectangle and
// segment searches at 1k, 10k and 100k boxes, with the pool blocks added once
// warm (0 means no heap use); refreshing the tree per moved instance; a
// rectangle query by tree and by list walk; the first fill of the trees by a
// query for every instance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/support/CollisionRoom.h"
#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/RTree.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "runtime/world/SpriteCollision.h"

namespace {

using Tree = RTree<int>;

// Sides run from 4 to 40 and only the top-left corner is kept inside the world, so a box may reach
// up to 40 past its far edges. Braced initialisers are evaluated left to right, so a given seed
// yields the same boxes with a given standard library.
RTreeRect RandomBox(std::mt19937& rng, float world) {
    std::uniform_real_distribution<float> pos(0, world), size(4, 40);
    const float x = pos(rng), y = pos(rng);
    return RTreeRect{{x, y}, {x + size(rng), y + size(rng)}};
}

// A box's id is its index in boxes. The array must hold exactly the rectangle the tree has for
// that id, because a removal passes both.
struct Filled {
    explicit Filled(int64_t n) : world(kt::bench::WorldSide(n)) {
        std::mt19937 rng(1);
        for (int i = 0; i < n; ++i) {
            boxes.push_back(RandomBox(rng, world));
            Tree::Branch b{boxes.back(), nullptr, i};
            tree.InsertRect(b, &tree.m_root, 0);
        }
    }
    float world;
    Tree tree{1024};
    std::vector<RTreeRect> boxes;
};

// A move is a removal by the old box followed by an insertion of the new one, so the tree holds n
// boxes after each iteration.
void RTreeMove(benchmark::State& state) {
    Filled f(state.range(0));
    std::mt19937 rng(2);
    // Both bounds are inclusive, hence the minus one: for 1000 boxes the ids run from 0 to 999.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(state.range(0)) - 1);
    // Warm: the pool reaches the size a churned tree needs.
    for (int64_t i = 0; i < std::max<int64_t>(2000, state.range(0)); ++i) {
        // With 1000 boxes this loop makes 2000 moves, about two for each box; with 100000 it makes
        // 100000, about one for each.
        const int id = pick(rng);
        // The removal has to come before the array entry is overwritten, since it needs the box
        // under which the id was inserted.
        f.tree.RemoveRect(&f.boxes[id], id, &f.tree.m_root);
        f.boxes[id] = RandomBox(rng, f.world);
        f.tree.InsertRect(Tree::Branch{f.boxes[id], nullptr, id}, &f.tree.m_root, 0);
    }
    // Counted after the warm-up, so the counter shows only the blocks that the timed moves add.
    const int blocks = f.tree.PoolBlockCount();
    for (auto _ : state) {
        const int id = pick(rng);
        f.tree.RemoveRect(&f.boxes[id], id, &f.tree.m_root);
        f.boxes[id] = RandomBox(rng, f.world);
        f.tree.InsertRect(Tree::Branch{f.boxes[id], nullptr, id}, &f.tree.m_root, 0);
    }
    state.counters["new_pool_blocks"] = f.tree.PoolBlockCount() - blocks;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RTreeMove)->Arg(1000)->Arg(10000)->Arg(100000);

void RTreeInsert(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::mt19937 rng(3);
    std::vector<RTreeRect> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(RandomBox(rng, kt::bench::WorldSide(n)));
    for (auto _ : state) {
        // The tree is made and destroyed inside the timed loop, so its set-up and teardown count
        // towards the time. The boxes are drawn beforehand and do not.
        Tree tree(1024);
        for (int i = 0; i < n; ++i) tree.InsertRect(Tree::Branch{boxes[i], nullptr, i}, &tree.m_root, 0);
        benchmark::DoNotOptimize(tree.m_root);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(RTreeInsert)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The search callback: it ignores the id, adds one to the total behind context and returns true
// for every hit.
bool Count(int, void* context) {
    ++*static_cast<int64_t*>(context);
    return true;
}

void RTreeSearchRect(benchmark::State& state) {
    Filled f(state.range(0));
    std::mt19937 rng(4);
    int64_t hits = 0;
    for (auto _ : state) {
        RTreeRect r = RandomBox(rng, f.world);
        // With 60 added, the searched rectangle has sides from 64 to 100, against 4 to 40 for the
        // stored boxes.
        r.m_max[0] += 60;
        r.m_max[1] += 60;
        int count = 0;
        f.tree.Search(f.tree.m_root, &r, count, Count, &hits);
    }
    // kAvgIterations divides the total by the number of iterations, which gives the mean hits of
    // one search.
    state.counters["hits_per_search"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RTreeSearchRect)->Arg(1000)->Arg(10000)->Arg(100000);

void RTreeSearchSegment(benchmark::State& state) {
    Filled f(state.range(0));
    std::mt19937 rng(5);
    // The horizontal extent is never negative while the vertical one may be, so the segments run
    // left to right, either up or down.
    std::uniform_real_distribution<float> pos(0, f.world), d(-200, 200), dx(0, 200);
    int64_t hits = 0;
    for (auto _ : state) {
        const RTreeLine l{pos(rng), pos(rng), dx(rng), d(rng)};
        int count = 0;
        f.tree.SearchLine(f.tree.m_root, &l, count, Count, &hits);
    }
    state.counters["hits_per_search"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RTreeSearchSegment)->Arg(1000)->Arg(10000)->Arg(100000);

// ---- the trees of a running room ---------------------------------------------------

// A running room of n instances: object 0 solid (in the trees from the
// start), object 1 plain (filled on first demand).
struct RunningRoom {
    // This sets process-wide state: the object table, the sprite shape, the running room and the
    // fill flag. Only one RunningRoom may therefore exist at a time.
    explicit RunningRoom(int n) {
        kt::bench::StartCollisionWorld();
        auto* solid = new CObjectKT(0, "Rock");
        solid->m_Flags |= OBJECT_SOLID;
        Object_Add(solid);
        Object_Add(new CObjectKT(1, "Thing"));
        g_SpriteCollision.shape = kt::bench::SquareSprite;
        g_fast_collision_add_all_objects = false;
        room = new CRoom();
        Run_Room = room;
        std::mt19937 rng(6);
        std::uniform_real_distribution<float> pos(0, kt::bench::WorldSide(n));
        for (int i = 0; i < n; ++i) {
            // Even indices get the solid object 0 and odd ones the plain object 1, so 10000
            // instances give 5000 of each. The benchmarks below count on this order.
            CInstance* inst = room->AddInstance(pos(rng), pos(rng), i % 2);
            inst->SetSpriteIndex(0);
            instances.push_back(inst);
        }
        // Brings the trees up to date with the new instances here, so that this work does not fall
        // into a timed loop.
        UpdateTree();
    }
    // The room goes first, while the objects its instances belong to still exist; then the object
    // table is reset.
    ~RunningRoom() {
        kt::bench::EndCollisionRoom(room);
        g_fast_collision_add_all_objects = false;
        Object_Init();
    }
    CRoom* room;
    std::vector<CInstance*> instances;
};

void UpdateTreePerMovedInstance(benchmark::State& state) {
    RunningRoom r(10000);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> step(-3, 3);
    for (auto _ : state) {
        for (int i = 0; i < 1000; i += 2) {  // solid ones: on the dirty list when moved
            CInstance* inst = r.instances[i];
            inst->SetPosition(inst->i_x + step(rng), inst->i_y + step(rng));
        }
        UpdateTree();
    }
    // The loop above steps by two up to 1000, so 500 instances move in each iteration. Their
    // SetPosition calls are timed along with the tree update.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(UpdateTreePerMovedInstance)->Unit(benchmark::kMicrosecond);

void RectangleQuery(benchmark::State& state) {
    const bool byTree = state.range(0) == 1;
    RunningRoom r(10000);
    // The walk needs both the global switch and the flag on object 1, which is set after the room
    // has been built.
    if (!byTree) {
        g_enableManagedObjects = 1;  // a managed object is walked
        Object_Data(1)->m_Flags |= OBJECT_MANAGED;
    }
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> pos(0, kt::bench::WorldSide(10000));
    CollisionResultList list;
    for (auto _ : state) {
        const float x = pos(rng), y = pos(rng);
        list.clear();
        Command_CollisionRectangle(nullptr, x, y, x + 100, y + 100, 0, 1, false, false, &list);
        benchmark::DoNotOptimize(list.data());
    }
    // The switch outlives this room and would affect later benchmarks. The flag on object 1 needs
    // no such reset, because each room makes its own objects.
    g_enableManagedObjects = 0;
    state.SetLabel(byTree ? "tree" : "walk");
}
BENCHMARK(RectangleQuery)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A room's trees can be filled for the first time only once, so each iteration builds a new room
// with the clock stopped. The old room is deleted before the next is made, since both use the same
// globals.
void FirstFillOfEveryInstance(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RunningRoom* r = new RunningRoom(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        ShouldUseFastCollision(-3, nullptr);
        state.PauseTiming();
        delete r;
        state.ResumeTiming();
    }
    // Only the plain half is filled by the query, as the solid half is already in the trees: 5000
    // items for 10000 instances.
    state.SetItemsProcessed(state.iterations() * state.range(0) / 2);
}
BENCHMARK(FirstFillOfEveryInstance)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
