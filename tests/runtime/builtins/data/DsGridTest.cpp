// The grid built-ins: creation sizes, the cell accessors of both modes and
// the direct entries, the assignment forms, regions and sorting.
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsTables.h"
#include "tests/runtime/builtins/data/DataStructureFixture.h"

namespace {

using namespace builtincall;

// Also used with slot -1, to spell the reference a refused creation leaves behind.
RValue GridRef(int32_t slot) { return DsRef(DS_TAG_GRID, slot); }

// The argument of Setup_SetupDataStructureFunctions picks the mode: with true, access outside a
// grid is reported on the console; with false it is ignored silently. The mode is shared by the
// whole program, so it is set before and after every test, and a test that switches to false
// cannot affect the next one.
class DsGrids : public DataStructureTest {
protected:
    void SetUp() override {
        DataStructureTest::SetUp();
        Setup_SetupDataStructureFunctions(true);
    }
    void TearDown() override {
        Setup_SetupDataStructureFunctions(true);
        DataStructureTest::TearDown();
    }
    int NewGrid(int w, int h) { return NewSlot("ds_grid_create", DS_TAG_GRID, {Num(w), Num(h)}); }
    // Frees the result after reading its kind, so callers need not release anything.
    bool Undefined(const char* name, std::vector<RValue> args) {
        RValue r = Run(name, std::move(args));
        const bool u = KIND_OF(&r) == KIND_UNDEFINED;
        FREE_RValue(&r);
        return u;
    }
};

TEST_F(DsGrids, CreateChecksTheSize) {
    EXPECT_EQ(ErrorOf(Named("ds_grid_create"), {Num(-1), Num(3)}), "ds_grid_create :: invalid ds_grid size (-1, 3)");
    // Zero is a valid size, but such a grid has no cells, so even (0, 0) reads as undefined.
    const int g = NewGrid(0, 0);
    EXPECT_EQ(NumOf("ds_grid_width", {GridRef(g)}), 0);
    ZVRValue r;
    ZVKTL_ds_grid_get(r, g, 0, 0);
    EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
    const int h = NewGrid(3, 2);
    EXPECT_EQ(NumOf("ds_grid_width", {GridRef(h)}), 3);
    EXPECT_EQ(NumOf("ds_grid_height", {GridRef(h)}), 2);

    // Compiled code's direct entry gives the same reference and checks alike.
    ZVRValue direct;
    ZVKTL_ds_grid_create(direct, 4, 1);
    ASSERT_EQ(KIND_OF(&direct), KIND_REF);
    // Slots 0 and 1 belong to the two grids above; the refused creation took none.
    EXPECT_EQ(direct.v64, GridRef(2).v64);
    EXPECT_EQ(NumOf("ds_grid_width", {direct}), 4);
    ZVRValue refused;
    std::string error;
    try {
        ZVKTL_ds_grid_create(refused, 2, -5);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "ds_grid_create :: invalid ds_grid size (2, -5)");
    // The output is set to a grid reference with slot -1 although the call throws, so it cannot be
    // mistaken for a live grid.
    EXPECT_EQ(refused.v64, GridRef(-1).v64);
    EXPECT_EQ(thegrids.Count(), 3);
}

// Both modes apply the same bounds; they differ in whether a message is written. In a 5 by 5 grid,
// coordinates run from 0 to 4.
TEST_F(DsGrids, CellsOutsideTheGridAreNeverTouchedInEitherMode) {
    const int g = NewGrid(5, 5);
    Do("ds_grid_set", {GridRef(g), Num(1), Num(1), Num(4)});
    EXPECT_TRUE(Undefined("ds_grid_get", {GridRef(g), Num(5), Num(0)}));
    EXPECT_NE(Console().find("Grid 0, index out of bounds reading [5,0] - size is [5,5]\n"), std::string::npos);
    Do("ds_grid_set", {GridRef(g), Num(-1), Num(0), Num(1)});
    EXPECT_NE(Console().find("Grid 0, index out of bounds writing [-1,0] - size is [5,5]\n"), std::string::npos);

    ZVRValue r, v;
    v.kind = KIND_NUMBER;
    v.val = 7;
    Console().clear();
    ZVKTL_ds_grid_get(r, g, 5, 0);
    EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
    EXPECT_NE(Console().find("reading [5,0]"), std::string::npos);

    // From here on the console has to stay empty, while the values read at the end show that no
    // stray write landed.
    Setup_SetupDataStructureFunctions(false);
    Console().clear();
    ZVKTL_ds_grid_get(r, g, 5, 0);
    EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
    ZVKTL_ds_grid_set(g, 0, 5, v);   // one past the last row: not stored
    ZVKTL_ds_grid_set(g, -1, 1, v);  // would land in row 0 if unchecked
    ZVKTL_ds_grid_set(99, 0, 0, v);  // no such grid
    EXPECT_TRUE(Undefined("ds_grid_get", {GridRef(g), Num(0), Num(5)}));
    Do("ds_grid_set", {GridRef(g), Num(5), Num(0), Num(3)});  // would land in row 1
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(1), Num(1)}), 4);
    // Cells lie row by row, so an unchecked (-1, 1) would be cell -1 + 1 * 5 = 4, which is (4, 0).
    // The next check does the same for (5, 0), cell 5, which is (0, 1).
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(4), Num(0)}), 0);
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(0), Num(1)}), 0);
    ZVKTL_ds_grid_set(g, 2, 2, v);
    ZVKTL_ds_grid_get(r, g, 2, 2);
    EXPECT_EQ(r.val, 7);
}

TEST_F(DsGrids, AssignmentFormsAndCellOperations) {
    const int g = NewGrid(3, 3);
    Do("ds_grid_set", {GridRef(g), Num(1), Num(1), Num(4)});
    EXPECT_EQ(NumOf("ds_grid_set_post", {GridRef(g), Num(1), Num(1), Num(9)}), 4);
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(1), Num(1)}), 9);
    // The post form returned the old 4, the pre form returns the new 2. The cell then goes 2 + 3 =
    // 5 and 5 * 2 = 10.
    EXPECT_EQ(NumOf("ds_grid_set_pre", {GridRef(g), Num(1), Num(1), Num(2)}), 2);
    Do("ds_grid_add", {GridRef(g), Num(1), Num(1), Num(3)});
    Do("ds_grid_multiply", {GridRef(g), Num(1), Num(1), Num(2)});
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(1), Num(1)}), 10);
    Do("ds_grid_set_region", {GridRef(g), Num(0), Num(0), Num(2), Num(0), Num(1)});
    // Region corners are inclusive: the top row holds three ones, and with the 10 in the middle
    // the sum is 13.
    EXPECT_EQ(NumOf("ds_grid_get_sum", {GridRef(g), Num(0), Num(0), Num(2), Num(2)}), 13);
    EXPECT_EQ(NumOf("ds_grid_get_max", {GridRef(g), Num(0), Num(0), Num(2), Num(2)}), 10);
    EXPECT_EQ(NumOf("ds_grid_value_x", {GridRef(g), Num(0), Num(0), Num(2), Num(2), Num(10)}), 1);
    EXPECT_EQ(NumOf("ds_grid_value_y", {GridRef(g), Num(0), Num(0), Num(2), Num(2), Num(10)}), 1);
}

TEST_F(DsGrids, SortDescendingAndDestroy) {
    const int g = NewGrid(2, 3);
    for (int y = 0; y < 3; ++y) {
        Do("ds_grid_set", {GridRef(g), Num(0), Num(y), Num(y)});
        Do("ds_grid_set", {GridRef(g), Num(1), Num(y), Num(10 + y)});
    }
    // False sorts from high to low. Column 0 holds 0, 1, 2, so the row with 2 comes first and
    // brings its 12 along.
    Do("ds_grid_sort", {GridRef(g), Num(0), Bool(false)});
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(0), Num(0)}), 2);
    EXPECT_EQ(NumOf("ds_grid_get", {GridRef(g), Num(1), Num(0)}), 12);  // rows move whole
    Do("ds_grid_destroy", {GridRef(g)});
    // Unlike ds_map_destroy, which just warns, a second destroy of a grid raises an error.
    EXPECT_NE(ErrorOf(Named("ds_grid_destroy"), {GridRef(g)}), "");
}

}  // namespace
