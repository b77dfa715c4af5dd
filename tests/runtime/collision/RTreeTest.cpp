// The R-tree: its structure after every change of a seeded mix, searches
// against brute force, the segment test, the node pool and the debug outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "runtime/collision/RTree.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/support/RecordingGraphicsDevice.h"

namespace {

using Tree = RTree<int>;

RTreeRect Rect(float x0, float y0, float x1, float y1) { return RTreeRect{{x0, y0}, {x1, y1}}; }

void Insert(Tree& tree, int id, const RTreeRect& r) {
    Tree::Branch b;
    b.m_rect = r;
    b.m_child = nullptr;
    b.m_data = id;
    tree.InsertRect(b, &tree.m_root, 0);
}

bool Collect(int id, void* context) {
    static_cast<std::vector<int>*>(context)->push_back(id);
    return true;
}

std::set<int> Search(Tree& tree, const RTreeRect& r) {
    std::vector<int> found;
    int count = 0;
    tree.Search(tree.m_root, &r, count, Collect, &found);
    EXPECT_EQ(count, static_cast<int>(found.size()));
    std::set<int> unique(found.begin(), found.end());
    EXPECT_EQ(unique.size(), found.size()) << "an entry was found twice";
    return unique;
}

std::set<int> SearchLine(Tree& tree, const RTreeLine& l) {
    std::vector<int> found;
    int count = 0;
    tree.SearchLine(tree.m_root, &l, count, Collect, &found);
    return std::set<int>(found.begin(), found.end());
}

// A box at whole-number corners (the segment test treats boxes as covering
// whole pixels; whole numbers keep the brute force exactly comparable).
RTreeRect RandomBox(std::mt19937& rng) {
    std::uniform_int_distribution<int> pos(0, 990), size(0, 40);
    const float x = static_cast<float>(pos(rng)), y = static_cast<float>(pos(rng));
    return Rect(x, y, x + size(rng), y + size(rng));
}

class Mix : public ::testing::Test {
protected:
    // Inserts, moves and removes at random, checking the structure and the
    // entry count after each step.
    void Churn(int steps, int maxEntries) {
        std::discrete_distribution<int> op({2, 1, 1});  // insert, move, remove
        for (int step = 0; step < steps; ++step) {
            const int choice = live.empty() ? 0 : static_cast<int>(live.size()) >= maxEntries ? 2 : op(rng);
            if (choice == 0) {
                const int id = nextId++;
                boxes.resize(nextId);
                boxes[id] = RandomBox(rng);
                Insert(tree, id, boxes[id]);
                live.push_back(id);
            } else {
                const size_t k = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
                const int id = live[k];
                ASSERT_FALSE(tree.RemoveRect(&boxes[id], id, &tree.m_root)) << "step " << step;
                if (choice == 1) {  // a move
                    boxes[id] = RandomBox(rng);
                    Insert(tree, id, boxes[id]);
                } else {
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            const std::string why = tree.Check();
            ASSERT_EQ(why, "") << "step " << step;
            ASSERT_EQ(tree.Count(), static_cast<int>(live.size())) << "step " << step;
        }
    }
    std::mt19937 rng{20261213};
    Tree tree{16};  // small blocks, so that growth of the pool shows
    std::vector<RTreeRect> boxes;
    std::vector<int> live;
    int nextId = 0;
};

TEST_F(Mix, StructureHoldsAfterEveryStepAndSearchesMatchBruteForce) {
    Churn(2000, 100000);
    ASSERT_GT(live.size(), 200u);
    EXPECT_GE(tree.m_root->m_level, 2);
    std::uniform_int_distribution<int> pos(-50, 1050), size(0, 200), dy(-150, 150);
    for (int q = 0; q < 500; ++q) {
        const float x = static_cast<float>(pos(rng)), y = static_cast<float>(pos(rng));
        const RTreeRect r = Rect(x, y, x + size(rng), y + size(rng));
        std::set<int> expected;
        for (int id : live)
            if (RTreeOverlap(&r, &boxes[id])) expected.insert(id);
        ASSERT_EQ(Search(tree, r), expected) << "rectangle " << q;

        const RTreeLine l{x, y, static_cast<float>(size(rng)), static_cast<float>(dy(rng))};
        std::set<int> hitLine;
        for (int id : live)
            if (RTreeOverlap(&l, &boxes[id])) hitLine.insert(id);
        ASSERT_EQ(SearchLine(tree, l), hitLine) << "segment " << q;
    }
}

TEST_F(Mix, NoPoolBlockIsAddedOnceWarm) {
    Churn(4000, 600);  // grows to 600 entries and churns there
    ASSERT_GE(live.size(), 590u);
    const int blocks = tree.PoolBlockCount();
    ASSERT_GT(blocks, 2);
    Churn(3000, 600);  // the same size of tree, churned
    EXPECT_EQ(tree.PoolBlockCount(), blocks);
}

TEST(RTree, APoolOfSmallBlocksGrowsByBlocks) {
    Tree tree(4);
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) Insert(tree, i, RandomBox(rng));
    EXPECT_EQ(tree.Check(), "");
    EXPECT_EQ(tree.Count(), 200);
    EXPECT_GT(tree.PoolBlockCount(), 10);
}

TEST(RTree, SevenDisjointEntriesSplitTheRootLeaf) {
    Tree tree;
    for (int i = 0; i < 6; ++i) Insert(tree, i, Rect(i * 100.0f, 0, i * 100.0f + 10, 10));
    EXPECT_EQ(tree.m_root->m_level, 0);
    Insert(tree, 6, Rect(600, 0, 610, 10));
    ASSERT_EQ(tree.m_root->m_level, 1);
    ASSERT_EQ(tree.m_root->m_count, 2);
    EXPECT_GE(tree.m_root->m_branch[0].m_child->m_count, 2);
    EXPECT_GE(tree.m_root->m_branch[1].m_child->m_count, 2);
    EXPECT_EQ(tree.m_root->m_branch[0].m_child->m_count + tree.m_root->m_branch[1].m_child->m_count, 7);
    EXPECT_EQ(tree.Check(), "");
}

TEST(RTree, RemovalReinsertsUnderfilledNodesAndShrinksTheRoot) {
    Tree tree;
    std::vector<RTreeRect> boxes;
    for (int i = 0; i < 7; ++i) {
        boxes.push_back(Rect(i * 100.0f, 0, i * 100.0f + 10, 10));
        Insert(tree, i, boxes.back());
    }
    ASSERT_EQ(tree.m_root->m_level, 1);
    // Take entries from the smaller leaf until it would hold one.
    for (int i = 6; i >= 2; --i) {
        ASSERT_FALSE(tree.RemoveRect(&boxes[i], i, &tree.m_root));
        ASSERT_EQ(tree.Check(), "");
    }
    EXPECT_EQ(tree.m_root->m_level, 0);  // the root left with one child was replaced by it
    EXPECT_EQ(tree.Count(), 2);
    EXPECT_EQ(Search(tree, Rect(-1000, -1000, 1000, 1000)), (std::set<int>{0, 1}));
}

TEST(RTree, RemovingWhatIsNotThereChangesNothing) {
    Tree tree;
    for (int i = 0; i < 20; ++i) Insert(tree, i, Rect(i * 10.0f, 0, i * 10.0f + 5, 5));
    ASSERT_GE(tree.m_root->m_level, 1);
    const RTreeRect far = Rect(500, 500, 510, 510);
    EXPECT_TRUE(tree.RemoveRect(&far, 3, &tree.m_root));  // looked for only under that rectangle
    const RTreeRect at = Rect(30, 0, 35, 5);
    EXPECT_TRUE(tree.RemoveRect(&at, 99, &tree.m_root));  // no such entry
    EXPECT_EQ(tree.Count(), 20);
    EXPECT_FALSE(tree.RemoveRect(&at, 3, &tree.m_root));
    EXPECT_EQ(tree.Count(), 19);
    EXPECT_EQ(tree.Check(), "");
}

TEST(RTree, RectanglesThatTouchOverlapAndACallbackCanStopTheSearch) {
    Tree tree;
    for (int i = 0; i < 20; ++i) Insert(tree, i, Rect(i * 10.0f, 0, i * 10.0f + 10, 10));
    EXPECT_EQ(Search(tree, Rect(20, 10, 20, 20)), (std::set<int>{1, 2}));  // edge and corner
    int count = 0;
    const RTreeRect all = Rect(-1, -1, 1000, 1000);
    EXPECT_FALSE(tree.Search(
        tree.m_root, &all, count, [](int, void*) { return false; }, nullptr));
    EXPECT_EQ(count, 1);
    count = 0;
    EXPECT_TRUE(tree.Search(tree.m_root, &all, count, nullptr, nullptr));
    EXPECT_EQ(count, 20);
}

TEST(RTree, SegmentOverlapTreatsBoxesAsWholePixels) {
    const RTreeRect box = Rect(10, 10, 20, 20);
    struct Case {
        float x0, y0, x1, y1;
        bool hit;
    } cases[] = {
        {5, 15, 10, 15, true},                                // ends on the left edge
        {21, 12, 30, 12, false},                              // starts one pixel right of the box
        {20.5f, 12, 30, 12, true},                            // starts inside the last pixel column
        {15, 0, 15, 30, true},                                // vertical through
        {0, 0, 9, 30, false},                                 // ends left of the box
        {0, 9, 30, 9, false},                                 // above
        {0, 20.5f, 30, 20.5f, true}, {0, 21, 30, 21, false},  // below the last pixel row
        {0, 0, 30, 30, true},                                 // diagonal
        {0, 25, 25, 0, true},                                 // the other diagonal
        {0, 40, 40, 30, false},                               // crosses below
    };
    for (const Case& c : cases) {
        const RTreeLine l{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
        EXPECT_EQ(RTreeOverlap(&l, &box), c.hit) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(RTree, DrawOutlinesBranchesByLevelAndEntriesInWhite) {
    ResetGraphicsForTest();
    RecordingGraphicsDevice device;
    Tree tree;
    for (int i = 0; i < 7; ++i) Insert(tree, i, Rect(i * 100.0f, 0, i * 100.0f + 10, 10));
    const uint32_t colours[] = {0xFF0000FFu, 0xFF00FF00u};
    const RTreeRect view = Rect(0, 0, 1000, 100);
    tree.Draw(tree.m_root, &view, colours, 2);
    Graphics::Flush();
    struct V {
        float x, y, z;
        uint32_t colour;
    };
    std::vector<V> vertices;
    for (const DeviceCall& call : device.calls) {
        if (call.kind != DeviceCall::kDraw) continue;
        EXPECT_EQ(call.prim, PRIM_LINELIST);
        const size_t n = call.vertices.size() / sizeof(V);
        const size_t at = vertices.size();
        vertices.resize(at + n);
        std::memcpy(vertices.data() + at, call.vertices.data(), n * sizeof(V));
    }
    // Two root branches (grown by one) and seven entries, four lines each.
    ASSERT_EQ(vertices.size(), (2 + 7) * 8u);
    const int level1 = static_cast<int>(
        std::count_if(vertices.begin(), vertices.end(), [](const V& v) { return v.colour == 0xFF00FF00u; }));
    const int leaves = static_cast<int>(
        std::count_if(vertices.begin(), vertices.end(), [](const V& v) { return v.colour == 0xFFFFFFFFu; }));
    EXPECT_EQ(level1, 16);
    EXPECT_EQ(leaves, 56);
    // The root branches are grown by the root's level: the outline reaches x = -1.
    const float minX =
        std::min_element(vertices.begin(), vertices.end(), [](const V& a, const V& b) { return a.x < b.x; })->x;
    EXPECT_EQ(minX, -1.0f);
    // Only what overlaps the view is visited: a view over the first entry
    // still outlines both root branches but one leaf's entries.
    device.calls.clear();
    const RTreeRect small = Rect(0, 0, 5, 5);
    tree.Draw(tree.m_root, &small, colours, 2);
    Graphics::Flush();
    size_t bytes = 0;
    for (const DeviceCall& call : device.calls)
        if (call.kind == DeviceCall::kDraw) bytes += call.vertices.size();
    EXPECT_EQ(bytes / sizeof(V), (2 + 1) * 8u);
    ResetGraphicsForTest();
}

}  // namespace
