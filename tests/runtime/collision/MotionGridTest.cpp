// Motion planning: the grid's breadth-first search and the path it builds,
// the grid table and its guards, rectangles and instances, the copies to and
// from ds_grids, and the straight-line and potential-field planners.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/builtins/world/GameFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/MotionGrid.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Path.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/ErrorOf.h"
#include "tests/support/core/MadeValues.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

Points PointsOf(const CPath* p) {
    Points out;
    for (int i = 0; i < p->GetCount(); ++i) out.emplace_back(p->GetPoint(i).x, p->GetPoint(i).y);
    return out;
}

RValue Real(double d) { return madevalues::Number(d); }

// Objects: 0 Mover (a 10x10 box), 1 Block (solid, 16x16).
class MotionGridTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord mover = Obj("Mover");
        mover.sprite = sprites.Add(10, 10, 0, 0);
        gamedata::ObjectRecord block = Obj("Block");
        block.sprite = sprites.Add(16, 16, 0, 0);
        block.solid = true;
        Load({mover, block});
        Run_Room = new CRoom();
        Path_Init();
        path = Path_Add();
    }
    void TearDown() override {
        FINALIZE_Motion_Grid();
        FINALIZE_Code_Function();
        Path_Init();
        CleanCollisions();
        WorldTest::TearDown();
    }
    CPath* P() { return Path_Data(path); }
    // Every cell's value, column by column.
    static std::vector<int> Cells(int grid) {
        std::vector<int> out;
        CGrid* g = Motion_Grid_Get(grid);
        for (int i = 0; g && i < g->m_cellCount; ++i) out.push_back(g->m_cells[i]);
        return out;
    }
    static BuiltinFn Fn(const char* name) {
        int id = -1;
        if (!Code_Function_Find(name, &id)) {
            InitGameFunctions();
            Code_Function_Find(name, &id);
        }
        return the_functions[id].f_routine;
    }
    FakeSprites sprites;
    int path = -1;
};

TEST_F(MotionGridTest, SearchGoesAroundABlockedCellWithoutCuttingCorners) {
    const int grid = Motion_Grid_Create(0, 0, 3, 3, 10, 10);
    Motion_Grid_AddCell(grid, 1, 0);
    const Points expected = {{5, 5}, {5, 15}, {15, 15}, {25, 15}, {25, 5}};
    for (bool diagonal : {false, true}) {
        ASSERT_TRUE(Motion_Grid_Path(grid, P(), 5, 5, 25, 5, diagonal)) << diagonal;
        EXPECT_EQ(PointsOf(P()), expected) << diagonal;
        // Only the blocked cell keeps a value.
        EXPECT_EQ(Cells(grid), (std::vector<int>{0, 0, 0, -1, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(P()->GetKind(), 0);
    EXPECT_FALSE(P()->GetClosed());
}

TEST_F(MotionGridTest, DiagonalAndStraightPathsOnAnEmptyGrid) {
    const int grid = Motion_Grid_Create(0, 0, 3, 3, 32, 32);
    ASSERT_TRUE(Motion_Grid_Path(grid, P(), 16, 16, 80, 80, true));
    EXPECT_EQ(PointsOf(P()), (Points{{16, 16}, {48, 48}, {80, 80}}));
    ASSERT_TRUE(Motion_Grid_Path(grid, P(), 16, 16, 80, 80, false));
    EXPECT_EQ(PointsOf(P()), (Points{{16, 16}, {16, 48}, {16, 80}, {48, 80}, {80, 80}}));
    // Start and goal in one cell: the two exact points.
    ASSERT_TRUE(Motion_Grid_Path(grid, P(), 3, 4, 20, 30, true));
    EXPECT_EQ(PointsOf(P()), (Points{{3, 4}, {20, 30}}));
    EXPECT_EQ(Cells(grid), std::vector<int>(9, 0));
}

TEST_F(MotionGridTest, FailedSearchesLeaveThePathAlone) {
    const int grid = Motion_Grid_Create(0, 0, 3, 3, 10, 10);
    P()->AddPoint(1, 2, 50);
    Motion_Grid_AddCell(grid, 2, 0);
    EXPECT_FALSE(Motion_Grid_Path(grid, P(), 5, 5, 25, 5, true));     // blocked goal
    EXPECT_FALSE(Motion_Grid_Path(grid, P(), 5, 5, 35, 5, true));     // goal outside
    EXPECT_FALSE(Motion_Grid_Path(grid, P(), 25, 5, 5, 5, true));     // blocked start
    EXPECT_FALSE(Motion_Grid_Path(grid + 1, P(), 5, 5, 5, 5, true));  // no grid
    // Walled off: the flood runs dry.
    Motion_Grid_ClearAll(grid);
    Motion_Grid_AddRectangle(grid, 10, 0, 19, 29);
    EXPECT_FALSE(Motion_Grid_Path(grid, P(), 5, 5, 25, 5, true));
    EXPECT_EQ(PointsOf(P()), (Points{{1, 2}}));
    EXPECT_EQ(Cells(grid), (std::vector<int>{0, 0, 0, -1, -1, -1, 0, 0, 0}));
}

TEST_F(MotionGridTest, TheSharedQueueGrowsAndIsKept) {
    // From the middle of a 1200x1200 grid the flood's front outgrows 4096 cells.
    const int grid = Motion_Grid_Create(0, 0, 1200, 1200, 1, 1);
    EXPECT_EQ(Motion_Grid_QueueCapacity(), -1);
    ASSERT_TRUE(Motion_Grid_Path(grid, P(), 600, 600, 1199, 1199, true));
    const int grown = Motion_Grid_QueueCapacity();
    EXPECT_GT(grown, 4096);
    // 599 diagonal steps: the start, 598 cells between, the goal.
    EXPECT_EQ(P()->GetCount(), 600);
    EXPECT_EQ(PointsOf(P()).back(), std::make_pair(1199.0f, 1199.0f));
    // A straight search on the kept queue: 2 x 599 steps.
    ASSERT_TRUE(Motion_Grid_Path(grid, P(), 600, 600, 1199, 1199, false));
    EXPECT_EQ(P()->GetCount(), 1199);
    EXPECT_EQ(Motion_Grid_QueueCapacity(), grown);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 900, 900), 0);
}

TEST_F(MotionGridTest, TableCellsAndGuards) {
    builtincall::Console().clear();
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = builtincall::CollectConsole;
    EXPECT_EQ(Motion_Grid_Create(0, 0, 3, 3, 0, 10), -1);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 3, 3, 10, -2), -1);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 0, 3, 10, 10), -1);
    // 65536 x 65536 overflows a 32-bit count to 0.
    EXPECT_EQ(Motion_Grid_Create(0, 0, 65536, 65536, 1, 1), -1);
    g_pOutputFunc = saved;
    EXPECT_NE(builtincall::Console().find("mp_grid_create"), std::string::npos);
    const int a = Motion_Grid_Create(0, 0, 2, 2, 8, 8);
    const int b = Motion_Grid_Create(0, 0, 2, 2, 8, 8);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    Motion_Grid_Destroy(a);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 2, 2, 8, 8), 0);  // the first empty slot
    EXPECT_EQ(Motion_Grid_GetCell(b, 2, 0), -1);
    EXPECT_EQ(Motion_Grid_GetCell(7, 0, 0), -1);
    EXPECT_EQ(Motion_Grid_GetCell(b, 1, 1), 0);
    Motion_Grid_AddCell(b, 1, 1);
    EXPECT_EQ(Motion_Grid_GetCell(b, 1, 1), -1);
    Motion_Grid_ClearCell(b, 1, 1);
    EXPECT_EQ(Motion_Grid_GetCell(b, 1, 1), 0);
    int highest = 0, slots = 0;
    EXPECT_EQ(CountMpGridEntries(&highest, &slots), 2);
    EXPECT_EQ(highest, 1);
    EXPECT_EQ(slots, 2);
}

TEST_F(MotionGridTest, RectanglesAndInstancesBlockTheCellsTheyTouch) {
    const int grid = Motion_Grid_Create(100, 0, 4, 2, 10, 10);
    // x 105..125 touches columns 0..2 of row 0; a corner order is irrelevant.
    Motion_Grid_AddRectangle(grid, 125, 5, 105, 0);
    EXPECT_EQ(Cells(grid), (std::vector<int>{-1, 0, -1, 0, -1, 0, 0, 0}));
    Motion_Grid_ClearRectangle(grid, 110, 0, 119, 9);
    EXPECT_EQ(Cells(grid), (std::vector<int>{-1, 0, 0, 0, -1, 0, 0, 0}));
    Motion_Grid_AddRectangle(grid, 0, 0, 50, 50);  // wholly left of the grid
    EXPECT_EQ(Cells(grid), (std::vector<int>{-1, 0, 0, 0, -1, 0, 0, 0}));
    // A 16x16 block at (128, 2): columns 2..4 (limited to 3), rows 0..1.
    Motion_Grid_ClearAll(grid);
    CInstance* block = Command_Create(1, 128, 2);
    Motion_Grid_AddInstance(grid, block, false);
    EXPECT_EQ(Cells(grid), (std::vector<int>{0, 0, 0, 0, -1, -1, -1, -1}));
    // Through the built-in, for every present instance of the object.
    Motion_Grid_ClearAll(grid);
    Command_Create(1, 100, 0)->m_InstFlags |= INSTANCE_DEACTIVATED;
    RValue none = builtincall::Call(Fn("mp_grid_add_instances"), {Real(grid), Real(1), builtincall::Bool(false)});
    FREE_RValue(&none);
    EXPECT_EQ(Cells(grid), (std::vector<int>{0, 0, 0, 0, -1, -1, -1, -1}));
}

TEST_F(MotionGridTest, CopiesToAndFromADsGrid) {
    const int grid = Motion_Grid_Create(0, 0, 3, 2, 10, 10);
    Motion_Grid_AddCell(grid, 2, 1);
    auto makeDsGrid = [](int w, int h) {
        const int index = thegrids.Allocate();
        thegrids.Set(index, new CDS_Grid(w, h));
        return index;
    };
    const int ds = makeDsGrid(3, 2);
    const int small = makeDsGrid(2, 3);
    Motion_Grid_to_dsGrid(grid, ds);
    int count = 0;
    CDS_Grid* g = GetTheGrids(count)[ds];
    EXPECT_EQ(g->Get(2, 1)->val, -1.0);
    EXPECT_EQ(g->Get(0, 0)->val, 0.0);
    EXPECT_EQ(ErrorOf([&] { Motion_Grid_to_dsGrid(grid, small); }),
              "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(ErrorOf([&] { Motion_Grid_to_dsGrid(grid + 3, ds); }), "Invalid source or destination grid");
    // Back: anything but 0 blocks.
    RValue seven = Real(7);
    g->Set(0, 1, &seven);
    RValue zero = Real(0);
    g->Set(2, 1, &zero);
    Motion_Grid_from_dsGrid(grid, ds, nullptr, nullptr, nullptr);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 0, 1), -1);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 2, 1), 0);
    EXPECT_EQ(ErrorOf([&] { Motion_Grid_from_dsGrid(grid, small, nullptr, nullptr, nullptr); }),
              "ds_grid_to_mp_grid :: Error, grid sizes do not match");
    EXPECT_EQ(ErrorOf([&] { Motion_Grid_from_dsGrid(grid, 99, nullptr, nullptr, nullptr); }),
              "ds_grid_to_mp_grid :: Invalid source or destination grid");
    // With errors suppressed a refused copy touches neither grid.
    g_fSuppressErrors = 1;
    Motion_Grid_to_dsGrid(grid + 3, ds);
    Motion_Grid_to_dsGrid(grid, small);
    Motion_Grid_from_dsGrid(grid, 99, nullptr, nullptr, nullptr);
    Motion_Grid_from_dsGrid(grid, small, nullptr, nullptr, nullptr);
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
    EXPECT_EQ(Motion_Grid_GetCell(grid, 0, 1), -1);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 1, 1), 0);
    DestroyGrid(ds);
    DestroyGrid(small);
}

TEST_F(MotionGridTest, LinearStepStopsShortOfBlockedGoal) {
    CInstance* m = Command_Create(0, 0, 0);
    Command_Create(1, 40, 0);
    // Within reach but blocked: true, no move.
    EXPECT_TRUE(Motion_Linear_Step(m, 35, 0, 50, -3, false));
    EXPECT_EQ(m->i_x, 0.0f);
    // A free step turns and moves.
    EXPECT_FALSE(Motion_Linear_Step(m, 0, 100, 10, -3, false));
    EXPECT_EQ(m->i_y, 10.0f);
    EXPECT_EQ(m->i_direction, 270.0f);
}

TEST_F(MotionGridTest, LinearPathRecordsTheWayAndPutsTheInstanceBack) {
    CInstance* m = Command_Create(0, 0, 0);
    m->SetDirection(45);
    ASSERT_TRUE(Motion_Linear_Path(m, P(), 25, 0, 10, -3, false));
    EXPECT_EQ(PointsOf(P()), (Points{{0, 0}, {10, 0}, {20, 0}, {25, 0}}));
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_EQ(m->i_direction, 45.0f);
    // A block on the way: no path to the goal.
    Command_Create(1, 30, -5);
    EXPECT_FALSE(Motion_Linear_Path(m, P(), 60, 0, 10, -3, false));
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_FALSE(Motion_Linear_Path(m, P(), 60, 0, 0, -3, false));
}

TEST_F(MotionGridTest, PotentialPlannerGoesAroundAndGivesUpInADeadEnd) {
    CInstance* m = Command_Create(0, 0, 0);
    Command_Create(1, 30, -4);
    Motion_Potential_Settings(60, 10, 2, true);
    ASSERT_TRUE(Motion_Potential_Path(m, P(), 80, 0, 4, 4, -3, false));
    const Points way = PointsOf(P());
    EXPECT_EQ(way.front(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(way.back(), std::make_pair(80.0f, 0.0f));
    EXPECT_EQ(m->i_x, 0.0f);
    // The way stays out of the block (by more than the half pixel edges snap to).
    for (const auto& p : way)
        EXPECT_FALSE(p.first > 20.5f && p.first < 45.5f && p.second > -13.5f && p.second < 11.5f)
            << p.first << "," << p.second;
    // Boxed in: no step works and the path gives up.
    Command_Create(1, 12, -4);
    Command_Create(1, -16, -4);
    Command_Create(1, -2, -16);
    Command_Create(1, -2, 10);
    EXPECT_FALSE(Motion_Potential_Path(m, P(), 80, 0, 4, 4, -3, false));
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_FALSE(Motion_Potential_Path(m, P(), 80, 0, 4, 0.5f, -3, false));  // factor below 1
}

// A goal shut inside a ring of blocks is never reached, and the mover keeps
// circling the ring: only the bound of factor times the straight distance
// ends the search. A factor or goal that cannot bound it must fail at once.
TEST_F(MotionGridTest, PotentialPathRefusesNonFiniteFactorAndGoal) {
    CInstance* m = Command_Create(0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        Command_Create(1, 168 + 16 * i, -32);
        Command_Create(1, 168 + 16 * i, 32);
        Command_Create(1, 168, -32 + 16 * i);
        Command_Create(1, 232, -32 + 16 * i);
    }
    Motion_Potential_Settings(60, 10, 2, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float gx, factor;
    };
    const Case cases[] = {
        {"factor 4 (bounded)", 200, 4}, {"factor NaN", 200, nan}, {"factor +inf", 200, inf},
        {"goal x +inf", inf, 4},        {"goal x NaN", nan, 4},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Motion_Potential_Path(m, P(), c.gx, 0, 4, c.factor, -3, false)) << c.what;
        EXPECT_EQ(m->i_x, 0.0f) << c.what;
        EXPECT_EQ(m->i_y, 0.0f) << c.what;
    }
    Motion_Potential_Settings(30, 10, 3, true);
}

// A step that is not a number is no step above 0: both planners fail quietly
// rather than move the mover to no place.
TEST_F(MotionGridTest, PathPlannersFailOnANanStep) {
    CInstance* m = Command_Create(0, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bool found = true;
    EXPECT_EQ(ErrorOf([&] { found = Motion_Linear_Path(m, P(), 60, 0, nan, -3, false); }), "");
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(ErrorOf([&] { found = Motion_Potential_Path(m, P(), 60, 0, nan, 4, -3, false); }), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_EQ(m->i_y, 0.0f);
}

// Settings below 1 are stored as 1: a rotation step of 0 would never end the
// search for a free direction.
TEST_F(MotionGridTest, PotentialSettingsBelowOneAreOne) {
    CInstance* m = Command_Create(0, 0, 0);
    Command_Create(1, 12, -4);
    Command_Create(1, -16, -4);
    Command_Create(1, -2, -16);
    Command_Create(1, -2, 10);
    m->SetDirection(10);
    Motion_Potential_Settings(0, 0, -3, true);
    EXPECT_FALSE(Motion_Potential_Step(m, 80, 0, 4, -3, false));
    EXPECT_EQ(m->i_x, 0.0f);
    EXPECT_FLOAT_EQ(m->i_direction, 11.0f);  // turned on the spot by the stored 1
    Motion_Potential_Settings(30, 10, 3, true);
}

TEST_F(MotionGridTest, PathBuiltinsCheckThePath) {
    CInstance* m = Command_Create(0, 0, 0);
    RValue r = Undef();
    RValue args[5] = {Real(path + 5), Real(10), Real(0), Real(5), builtincall::Bool(false)};
    EXPECT_EQ(ErrorOf([&] { Fn("mp_linear_path")(r, m, nullptr, 5, args); }),
              "Trying to assign to a non-existing path.");
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    // Through the built-ins: a grid made, a cell blocked, a path found.
    RValue made = builtincall::Call(Fn("mp_grid_create"), {Real(0), Real(0), Real(3), Real(3), Real(10), Real(10)});
    EXPECT_EQ(made.val, 0.0);
    builtincall::Call(Fn("mp_grid_add_cell"), {Real(0), Real(1), Real(0)});
    RValue found = builtincall::Call(
        Fn("mp_grid_path"), {Real(0), Real(path), Real(5), Real(5), Real(25), Real(5), builtincall::Bool(true)});
    EXPECT_EQ(found.val, 1.0);
    EXPECT_EQ(P()->GetCount(), 5);
    RValue refused = builtincall::Call(Fn("mp_grid_create"), {Real(0), Real(0), Real(3), Real(3), Real(0), Real(10)});
    EXPECT_EQ(refused.val, -1.0);
}

}  // namespace
