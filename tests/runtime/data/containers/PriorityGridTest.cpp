// Priority containers and grids: least and greatest searches and their ties,
// removal by moving the last slot, grid ranges, disks, overlapping copies,
// statistics, searches, resize, sort and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsPriority.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"

using namespace containers_test;

namespace {
namespace PriorityGridTestLocal {

template <typename C>
std::string Write(C& c) {
    const char* text = nullptr;
    c.WriteToString(text);
    return Take(text);
}

// A grid whose cells hold the numbers given row by row.
CDS_Grid* GridOf(int width, int height, std::initializer_list<double> cells) {
    auto* g = new CDS_Grid(width, height);
    int i = 0;
    for (double d : cells) {
        Value v = Num(d);
        g->Set(i % width, i / width, &v);
        ++i;
    }
    return g;
}

std::vector<double> Row(CDS_Grid& g, int y) {
    std::vector<double> out;
    for (int x = 0; x < g.m_Width; ++x) out.push_back(g.Get(x, y)->val);
    return out;
}

// The cells (x, y) that a set of 1 reached, on a grid of zeros.
std::vector<std::pair<int, int>> Marked(CDS_Grid& g) {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < g.m_Width; ++x)
        for (int y = 0; y < g.m_Height; ++y)
            if (g.Get(x, y)->val == 1) out.emplace_back(x, y);
    return out;
}

TEST(Priority, LeastTiesKeepTheLowestSlotAndRemovalMovesTheLast) {
    CDS_Priority q;
    const Value v1 = Str("V1"), v2 = Str("V2"), v3 = Str("V3");
    const Value p5 = Num(5), p3 = Num(3);
    q.Add(&v1, &p5);
    q.Add(&v2, &p3);
    q.Add(&v3, &p3);
    EXPECT_EQ(Text(q.FindMin()), "V2");
    EXPECT_EQ(Text(q.FindMax()), "V1");
    Value out = Str("old");
    q.DeleteMin(&out);
    EXPECT_EQ(Text(&out), "V2");
    ASSERT_EQ(q.Size(), 2);
    EXPECT_EQ(Text(&q.m_pValues[1]), "V3");
    EXPECT_EQ(q.m_pPriorities[1].val, 3);
    EXPECT_EQ(Text(q.FindMin()), "V3");
    q.DeleteMax(&out);
    EXPECT_EQ(Text(&out), "V1");
    EXPECT_EQ(Text(q.FindMin()), "V3");
}

TEST(Priority, NaNPrioritiesCountAsLessWhenCompared) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second value wins both times: with NaN first, 5 compared with NaN
    // is unordered and counts as less; with NaN second, NaN does.
    struct Case {
        double first, second;
        const char* least;
    } cases[] = {{nan, 5, "B"}, {5, nan, "B"}, {5, 3, "B"}, {3, 5, "A"}};
    for (const Case& c : cases) {
        CDS_Priority q;
        const Value a = Str("A"), b = Str("B");
        const Value pa = Num(c.first), pb = Num(c.second);
        q.Add(&a, &pa);
        q.Add(&b, &pb);
        EXPECT_EQ(Text(q.FindMin()), c.least) << c.first << " then " << c.second;
    }
}

TEST(Priority, EmptyQueueAndAbsentValues) {
    CDS_Priority q;
    EXPECT_EQ(q.FindMin(), nullptr);
    EXPECT_EQ(q.FindMax(), nullptr);
    Value out = Str("keep?");
    q.DeleteMax(&out);
    EXPECT_EQ(KIND_OF(&out), KIND_NUMBER);
    EXPECT_EQ(out.val, 0);

    const Value a = Str("a"), b = Str("b"), c = Str("c"), missing = Str("zz");
    const Value p1 = Num(1), p2 = Num(2), p9 = Num(9);
    q.Add(&a, &p1);
    q.Add(&b, &p2);
    q.Add(&c, &p1);
    EXPECT_EQ(q.Find(&missing), nullptr);
    q.Delete(&missing);
    q.Change(&missing, &p9);
    EXPECT_EQ(q.Size(), 3);
    q.Change(&a, &p9);
    EXPECT_EQ(Text(q.FindMax()), "a");
    EXPECT_EQ(q.Find(&a)->val, 9);
    q.Delete(&a);  // c moves into slot 0
    EXPECT_EQ(Text(&q.m_pValues[0]), "c");
    EXPECT_EQ(Text(q.FindMin()), "c");
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.m_pValues, nullptr);
}

// The last slot fills a hole by moving: kept as a copy beyond the count it
// would hold a share of its value where the collector never looks.
TEST(Priority, RemovalLeavesNoShareBeyondTheCount) {
    CDS_Priority q;
    const Value x = Str("x"), arr = Arr({1}), p1 = Num(1), p2 = Num(2);
    q.Add(&x, &p1);
    q.Add(&arr, &p2);
    EXPECT_EQ(arr.pRefArray->m_sharingCount, 2);  // the test's and the queue's
    q.Delete(&x);
    ASSERT_EQ(q.Size(), 1);
    EXPECT_EQ(q.m_pValues[0].pRefArray, arr.pRefArray);
    EXPECT_EQ(arr.pRefArray->m_sharingCount, 2);
    EXPECT_EQ(q.m_pValues[1].kind, KIND_NUMBER);
}

TEST(Priority, CopyAndTextRoundTrip) {
    CDS_Priority q;
    const Value x = Str("x"), y = Str("y"), p2 = Num(2), p1 = Num(1);
    q.Add(&x, &p2);
    q.Add(&y, &p1);
    const std::string text = Write(q);
    // Version 503, count 2, then the priorities 2 and 1 before the values.
    EXPECT_EQ(text.substr(0, 16), "F701000002000000");
    EXPECT_LT(text.find("0000000000000040"), text.find("78"));

    CDS_Priority read;
    ASSERT_TRUE(read.ReadFromString(text.c_str()));
    EXPECT_EQ(read.Size(), 2);
    EXPECT_EQ(Text(read.FindMin()), "y");
    EXPECT_EQ(Text(read.FindMax()), "x");

    CDS_Priority copy;
    copy.Assign(&q);
    EXPECT_EQ(Write(copy), text);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

// A system allocator that runs out of memory after one block: while armed,
// the first block it gives has copies of a planted value past its end, where
// a reader that overruns the block would find and release them, and the
// second is refused.
struct OutOfMemoryAfterOneBlock {
    static inline int s_calls = -1;  // not armed
    static inline RValue s_planted{};
    static inline size_t s_plantedBytes = 0;
    static void* Allocate(size_t size) {
        if (s_calls < 0) return std::malloc(size);
        const int call = s_calls++;
        if (call == 1) return nullptr;
        if (call > 1) return std::malloc(size);
        auto* block = static_cast<uint8_t*>(std::malloc(size + s_plantedBytes));
        for (size_t at = 0; at + sizeof(RValue) <= s_plantedBytes; at += sizeof(RValue))
            std::memcpy(block + size + at, &s_planted, sizeof(RValue));
        return block;
    }
    static constexpr MemorySystemAllocator kAllocator{&Allocate, &std::free};
};

// A copy onto a larger queue shrinks its values, then runs out of memory
// shrinking its priorities: the queue empties, touching nothing past the
// values it kept.
TEST(Priority, ACopyThatRunsOutOfMemoryShrinkingStaysWithinItsValues) {
    // Capacities grow by 16: 112 slots for 100 entries, 48 for 40. Both are
    // blocks of their own, not pool blocks, so each shrink asks for a block.
    constexpr int kLarger = 100, kSmaller = 40, kDropped = 112 - 48;
    CDS_Priority target, source;
    for (int i = 0; i < kLarger; ++i) {
        const Value v = Num(i);
        target.Add(&v, &v);
        if (i < kSmaller) source.Add(&v, &v);
    }
    const Value planted = Str("planted");
    RefString* text = planted.pRefString;
    const int32_t shares = text->m_refCount;
    text->m_refCount += 2 * kDropped;  // kept alive whatever releases it
    OutOfMemoryAfterOneBlock::s_planted = planted;
    OutOfMemoryAfterOneBlock::s_plantedBytes = size_t(kDropped) * sizeof(RValue);
    {
        const QuietErrors quiet;
        MemoryManager::SetSystemAllocator(&OutOfMemoryAfterOneBlock::kAllocator);
        OutOfMemoryAfterOneBlock::s_calls = 0;
        target.Assign(&source);
        OutOfMemoryAfterOneBlock::s_calls = -1;
        MemoryManager::SetSystemAllocator(nullptr);
    }
    const int32_t released = shares + 2 * kDropped - text->m_refCount;
    text->m_refCount = shares;
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(target.Empty());
    EXPECT_EQ(source.Size(), kSmaller);
}

TEST(Priority, DamagedTextsAreRefusedAndChangeNothing) {
    CDS_Priority q;
    const Value x = Str("x"), p = Num(1);
    q.Add(&x, &p);
    // A stack text, a count far beyond the bytes, and a cut-off value list.
    for (const char* text : {"6700000001000000", "F7010000FFFFFF7F", "F7010000020000000000000000000000000000F03F"}) {
        EXPECT_FALSE(q.ReadFromString(text)) << text;
        EXPECT_EQ(q.Size(), 1);
    }
}

TEST(Grid, NewGridsAndSizesThatCannotBeHad) {
    CDS_Grid g(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(KIND_OF(g.Get(x, y)), KIND_NUMBER);
            EXPECT_EQ(g.Get(x, y)->val, 0);
        }
    g.SetSize(0, 5);
    EXPECT_EQ(g.m_Width, 0);
    EXPECT_EQ(g.m_pCells, nullptr);
    EXPECT_EQ(g.Get(0, 0), nullptr);

    // 65536 x 65536 cells do not fit a 32-bit count: refused, never wrapped.
    EXPECT_NE(ErrorOf([&] { g.SetSize(65536, 65536); }).find("Memory allocation failed"), std::string::npos);
    EXPECT_EQ(g.m_Width, 0);
    EXPECT_EQ(g.m_Height, 0);
    CDS_Grid kept(2, 2);
    EXPECT_NE(ErrorOf([&] { kept.Resize(INT32_MAX, 3); }).find("Memory allocation failed"), std::string::npos);
    EXPECT_EQ(kept.m_Width, 2);
    EXPECT_EQ(kept.m_Height, 2);
    EXPECT_NE(kept.Get(1, 1), nullptr);
}

TEST(Grid, RegionsAndDisks) {
    const Value one = Num(1), zero = Num(0);
    CDS_Grid g(4, 4);
    g.Region_Operation(1, 5, 5, -2, 1, &one);
    std::vector<std::pair<int, int>> region;
    for (int x = 0; x < 4; ++x)
        for (int y = 1; y < 4; ++y) region.emplace_back(x, y);
    EXPECT_EQ(Marked(g), region);

    CDS_Grid d(5, 5);
    d.Disk_Operation(1, 2, 2, 1, &one);
    EXPECT_EQ(Marked(d), (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}}));
    d.Clear(&zero);
    d.Disk_Operation(1, 2, 2, 1.5, &one);
    EXPECT_EQ(Marked(d).size(), 9u);
    // Centres and radii far outside the grid clip to nothing.
    d.Clear(&zero);
    d.Disk_Operation(1, 1e300, -1e300, 5, &one);
    d.Disk_Operation(1, std::nan(""), 2, 1, &one);
    EXPECT_TRUE(Marked(d).empty());
}

TEST(Grid, CellOperationsAndOutOfBounds) {
    CDS_Grid g(2, 1);
    const Value s = Str("ab"), t = Str("cd"), n = Num(3);
    g.Set(0, 0, &s);
    g.Cell_Operation(0, 2, 0, 0, &t);
    EXPECT_EQ(Text(g.Get(0, 0)), "abcd");
    g.Cell_Operation(0, 3, 0, 0, &n);
    EXPECT_EQ(Text(g.Get(0, 0)), "abcd");
    g.Cell_Operation(0, 2, 1, 0, &s);
    EXPECT_EQ(Text(g.Get(1, 0)), "ab");
    g.Cell_Operation(0, 1, 2, 0, &n);
    g.Cell_Operation(0, 1, -1, 0, &n);
    EXPECT_EQ(Text(g.Get(0, 0)), "abcd");
    EXPECT_EQ(Text(g.Get(1, 0)), "ab");
}

TEST(Grid, OverlappingCopiesWithinOneGrid) {
    struct Case {
        int x1, x2, xpos;
        std::vector<double> expect;
    } cases[] = {
        {0, 2, 1, {1, 1, 2, 3, 5}},   // to the right: visited from the right
        {2, 4, 1, {1, 3, 4, 5, 5}},   // to the left: visited from the left
        {-3, 1, 3, {1, 2, 3, 1, 2}},  // x1 below 0: column 0 lands at xpos
        {0, 4, -2, {3, 4, 5, 4, 5}},  // xpos below 0: the first columns are skipped
        {0, 0, 0, {1, 2, 3, 4, 5}},   // onto itself
    };
    for (const Case& c : cases) {
        CDS_Grid* g = GridOf(5, 1, {1, 2, 3, 4, 5});
        g->Grid_Operation(1, g, c.x1, 0, c.x2, 0, c.xpos, 0);
        EXPECT_EQ(Row(*g, 0), c.expect) << c.x1 << ".." << c.x2 << " at " << c.xpos;
        delete g;
    }
    // Rows overlap the same way; add applies the source cell to the target.
    CDS_Grid* g = GridOf(1, 4, {1, 2, 3, 4});
    g->Grid_Operation(2, g, 0, 0, 0, 2, 0, 1);
    EXPECT_EQ((std::vector<double>{g->Get(0, 0)->val, g->Get(0, 1)->val, g->Get(0, 2)->val, g->Get(0, 3)->val}),
              (std::vector<double>{1, 3, 5, 7}));
    delete g;
}

TEST(Grid, StatisticsAndSearches) {
    CDS_Grid g(2, 1);
    const Value twelve = Str("12"), three = Num(3);
    g.Set(0, 0, &twelve);
    g.Set(1, 0, &three);
    Value out;
    g.Get_Disk_Sum(&out, 0.5, 0, 1);
    EXPECT_EQ(out.val, 3);
    g.Get_Sum(&out, 0, 0, 1, 0);
    EXPECT_EQ(out.val, 15);
    g.Get_Mean(&out, 0, 0, 1, 0);
    EXPECT_EQ(out.val, 7.5);
    g.Get_Disk_Mean(&out, 0.5, 0, 1);
    EXPECT_EQ(out.val, 3);

    // Empty ranges: sums are 0, extremes leave the output alone.
    Value kept = Str("kept");
    g.Get_Max(&kept, 5, 5, 9, 9);
    g.Get_Disk_Min(&kept, 50, 50, 1);
    EXPECT_EQ(Text(&kept), "kept");
    g.Get_Sum(&out, 5, 5, 9, 9);
    EXPECT_EQ(out.val, 0);

    CDS_Grid* m = GridOf(3, 1, {5, 7, 2});
    m->Get_Max(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 7);
    m->Get_Min(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.val, 2);
    delete m;

    // A struct cell cannot be summed over a region; the disk skips it.
    CDS_Grid a(2, 1);
    Value arr = Arr({1});
    a.Set(0, 0, &arr);
    a.Set(1, 0, &three);
    EXPECT_NE(ErrorOf([&] { a.Get_Sum(&out, 0, 0, 1, 0); }), "");
    a.Get_Disk_Sum(&out, 0.5, 0, 1);
    EXPECT_EQ(out.val, 3);

    CDS_Grid s(4, 5);
    const Value v = Str("v");
    s.Set(3, 0, &v);
    s.Set(1, 4, &v);
    s.Value_X(&out, 0, 0, 3, 4, &v);
    EXPECT_EQ(out.val, 1);
    s.Value_Y(&out, 0, 0, 3, 4, &v);
    EXPECT_EQ(out.val, 4);
    s.Value_Exists(&out, 0, 0, 3, 4, &v);
    EXPECT_EQ(out.val, 1);
    s.Value_Disk_X(&out, 3, 0, 0.5, &v);
    EXPECT_EQ(out.val, 3);
    const Value absent = Str("w");
    s.Value_X(&out, 0, 0, 3, 4, &absent);
    EXPECT_EQ(out.val, -1);
    s.Value_Disk_Exists(&out, 1, 1, 1, &v);
    EXPECT_EQ(out.val, 0);
}

TEST(Grid, ResizeKeepsTheSharedCells) {
    CDS_Grid* g = GridOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    g->Resize(2, 4);
    EXPECT_EQ(Row(*g, 0), (std::vector<double>{1, 2}));
    EXPECT_EQ(Row(*g, 1), (std::vector<double>{4, 5}));
    EXPECT_EQ(Row(*g, 2), (std::vector<double>{7, 8}));
    EXPECT_EQ(Row(*g, 3), (std::vector<double>{0, 0}));
    g->Resize(0, 4);
    EXPECT_EQ(g->m_pCells, nullptr);
    g->Resize(2, 2);
    EXPECT_EQ(Row(*g, 1), (std::vector<double>{0, 0}));
    delete g;
}

TEST(Grid, SortMovesWholeRowsAndShuffleKeepsTheValues) {
    CDS_Grid* g = GridOf(2, 3, {10, 3, 20, 1, 30, 2});
    g->Sort(1, 1);
    EXPECT_EQ(Row(*g, 0), (std::vector<double>{20, 1}));
    EXPECT_EQ(Row(*g, 1), (std::vector<double>{30, 2}));
    EXPECT_EQ(Row(*g, 2), (std::vector<double>{10, 3}));
    g->Sort(1, -1);
    EXPECT_EQ(Row(*g, 0), (std::vector<double>{10, 3}));
    for (int column : {-1, 2, INT32_MIN}) {
        g->Sort(column, 1);
        EXPECT_EQ(Row(*g, 0), (std::vector<double>{10, 3})) << column;
    }
    g->Shuffle();
    std::vector<double> all;
    for (int y = 0; y < 3; ++y)
        for (double d : Row(*g, y)) all.push_back(d);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<double>{1, 2, 3, 10, 20, 30}));
    delete g;
}

TEST(Grid, TextFormIsColumnByColumn) {
    CDS_Grid* g = GridOf(2, 2, {1, 2, 3, 4});
    const Value s = Str("s");
    g->Set(1, 1, &s);
    const std::string text = Write(*g);
    CDS_Grid read(0, 0);
    ASSERT_TRUE(read.ReadFromString(text.c_str()));
    ASSERT_EQ(read.m_Width, 2);
    ASSERT_EQ(read.m_Height, 2);
    EXPECT_EQ(read.Get(1, 0)->val, 2);
    EXPECT_EQ(read.Get(0, 1)->val, 3);
    EXPECT_EQ(Text(read.Get(1, 1)), "s");
    // The cell after (0, 0) in the text is (0, 1): 3 comes before 2.
    const size_t three = text.find("0000000000000840");
    const size_t two = text.find("0000000000000040");
    EXPECT_LT(three, two);

    // Sizes whose product is huge, negative or beyond the bytes are refused
    // before anything is allocated; the grid stays as it was.
    for (const char* bad : {"5B020000FFFF0000FFFF0000", "5B020000FFFFFF7F02000000", "5B0200000A0000000A000000"}) {
        EXPECT_FALSE(read.ReadFromString(bad)) << bad;
        EXPECT_EQ(read.m_Width, 2);
        EXPECT_EQ(Text(read.Get(1, 1)), "s");
    }
    delete g;
}

}  // namespace PriorityGridTestLocal
}  // namespace

namespace {
namespace PriorityGridTestLocal {

std::string g_lines;
void Collect(const char* text) { g_lines += text; }

TEST(Grid, DebugChecksWarnOnceAboutMixedExtremes) {
    CDS_Grid g(3, 1);
    const Value s = Str("a"), n = Num(2);
    g.Set(0, 0, &s);
    g.Set(1, 0, &n);
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = Collect;
    g_lines.clear();
    Value out;
    g.Get_Max(&out, 0, 0, 2, 0);
    EXPECT_EQ(g_lines, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    g_lines.clear();
    g.Get_Disk_Min(&out, 1, 0, 5);
    EXPECT_NE(g_lines.find("ds_grid_get_disk_min"), std::string::npos);
    g_lines.clear();
    g_DsGridDebugChecks = false;
    g.Get_Max(&out, 0, 0, 2, 0);
    g_DsGridDebugChecks = true;
    g.Get_Max(&out, 1, 0, 2, 0);  // numbers only
    g_pOutputFunc = saved;
    EXPECT_EQ(g_lines, "");
}

}  // namespace PriorityGridTestLocal
}  // namespace
