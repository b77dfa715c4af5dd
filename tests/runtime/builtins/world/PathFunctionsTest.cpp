// The path built-ins over the path table: missing paths, out-of-range points,
// the errors of copies and deletion, and what edits do to the curve.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/world/Path.h"
#include "tests/support/builtins/AssetCall.h"

namespace {

using namespace assetcall;

// Calls the path built-ins by name and checks the values, error texts and reference tags that come
// back. The fixture sets up the path table anew for each test, with a live path in slot 0 and a
// deleted one in slot 1, so the same query can be tried on both. A deleted slot is still inside
// the table and queries answer it with a fixed value, while most calls on an index beyond the
// table raise an error. Within a test the order of calls matters, because edits work on the points
// left by earlier ones.
constexpr uint32_t kPathTag = 0x1000004u;

// Path 0 (three points of a straight open path) and path 1, deleted.
class PathBuiltins : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        Path_Init();
        RValue p = Call("path_add", {});
        ASSERT_EQ(KIND_OF(&p), uint32_t(KIND_REF));
        EXPECT_EQ(TagOf(p), kPathTag);
        path_ = IndexOf(p);
        // Closed and kind are set explicitly, so the expected length of 200 does not rest on what
        // path_add starts with: a closed path would add the way back to the first point.
        Call("path_set_closed", {Num(path_), Num(0)});
        Call("path_set_kind", {Num(path_), Num(0)});
        Call("path_add_point", {Num(path_), Num(0), Num(0), Num(100)});
        Call("path_add_point", {Num(path_), Num(100), Num(0), Num(50)});
        Call("path_add_point", {Num(path_), Num(100), Num(100), Num(100)});
        RValue q = Call("path_add", {});
        deleted_ = IndexOf(q);
        // Deleting empties the slot but does not shrink the table, which is why the errors below
        // report a maximum of 2 with one live path.
        EXPECT_EQ(Number("path_delete", {Num(deleted_)}), 1);
    }
    void TearDown() override {
        Path_Quit();
        ResourceBuiltins::TearDown();
    }
    int32_t path_ = -1;
    int32_t deleted_ = -1;
};

TEST_F(PathBuiltins, QueriesOfAPathAndOfAMissingOne) {
    struct Case {
        const char* name;
        std::vector<double> extra;
        double live;
        double missing;
    };
    // Positions go by distance along the 200 units: 0.5 is 100 along, the corner at x 100, and
    // 0.75 is 150 along, so y is 50 on the second side. A missing path reports closed as 0, where
    // the other getters here give -1.
    const std::vector<Case> cases = {
        {"path_get_length", {}, 200, -1},
        {"path_get_kind", {}, 0, -1},
        {"path_get_closed", {}, 0, 0},
        {"path_get_precision", {}, 4, -1},
        {"path_get_number", {}, 3, -1},
        {"path_get_point_x", {1}, 100, -1},
        {"path_get_point_y", {2}, 100, -1},
        {"path_get_point_speed", {1}, 50, -1},
        {"path_get_point_x", {99}, 0, -1},      // outside the points: (0, 0)
        {"path_get_point_speed", {-1}, 1, -1},  // ... with speed 1
        {"path_get_x", {0.5}, 100, -1},
        {"path_get_y", {0.75}, 50, -1},
        {"path_exists", {}, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {Num(path_)};
        std::vector<RValue> missingArgs = {Num(deleted_)};
        // Both lists get the same extra arguments, so the two calls differ only in the path index.
        for (double e : c.extra) args.push_back(Num(e)), missingArgs.push_back(Num(e));
        EXPECT_NEAR(Number(c.name, args), c.live, 1e-4) << c.name;
        EXPECT_EQ(Number(c.name, missingArgs), c.missing) << c.name << " of a deleted path";
    }
    EXPECT_EQ(TextOf("path_get_name", {Num(path_)}), "__newpath" + std::to_string(path_));
    EXPECT_EQ(TextOf("path_get_name", {Num(999)}), "<undefined>");
    EXPECT_EQ(Number("path_exists", {Num(999)}), 0);
    EXPECT_EQ(Number("path_exists", {Ref(0x2000002u, path_)}), 0) << "another kind of reference";
}

TEST_F(PathBuiltins, IndexesOutsideTheTableRaiseTheReferenceError) {
    // The reported maximum is the size of the table, not the last valid index: slots 0 and 1
    // exist, so it is 2.
    const std::string expected = "path_get_kind argument 1 invalid reference to (path) - requested 7 max is 2";
    EXPECT_EQ(ErrorOf("path_get_kind", {Num(7)}), expected);
    EXPECT_EQ(ErrorOf("path_get_length", {Num(-1)}),
              "path_get_length argument 1 invalid reference to (path) - requested -1 max is 2");
    EXPECT_EQ(ErrorOf("path_get_kind", {Ref(0x1000001u, 0)}),
              "path_get_kind argument 1 incorrect type (sprite) expecting a path");
}

TEST_F(PathBuiltins, CopiesAreNumbersNewPathsReferences) {
    RValue copy = Call("path_duplicate", {Num(path_)});
    ASSERT_EQ(KIND_OF(&copy), uint32_t(KIND_NUMBER));
    const int32_t c = int32_t(copy.val);
    EXPECT_EQ(TextOf("path_get_name", {Num(c)}), "__newpath" + std::to_string(c));
    EXPECT_EQ(Number("path_get_number", {Num(c)}), 3);
    // The error checks on deleted_ have to come before the path_assign into it below, which makes
    // the slot a live path again.
    EXPECT_EQ(ErrorOf("path_duplicate", {Num(deleted_)}), "Trying to duplicate non-existing path.");
    EXPECT_EQ(ErrorOf("path_delete", {Num(deleted_)}), "Trying to delete non-existing path.");
    EXPECT_EQ(ErrorOf("path_append", {Num(deleted_), Num(path_)}), "Appending to non-existing path.");
    EXPECT_EQ(ErrorOf("path_assign", {Num(path_), Num(path_)}), "ERROR: Can not assign a path to itself!");
    EXPECT_EQ(ErrorOf("path_assign", {Num(path_), Num(deleted_)}), "Error assigning a path.");
    // Assigning into an emptied slot fills it.
    Call("path_assign", {Num(deleted_), Num(path_)});
    EXPECT_EQ(Number("path_get_number", {Num(deleted_)}), 3);
}

TEST_F(PathBuiltins, EditsAndTransforms) {
    Call("path_append", {Num(path_), Num(deleted_)});  // a missing source appends nothing
    EXPECT_EQ(Number("path_get_number", {Num(path_)}), 3);
    // The new point goes in front of index 0. It is then changed and deleted again, which leaves
    // the three points of SetUp for the transforms further down.
    Call("path_insert_point", {Num(path_), Num(0), Num(-100), Num(0), Num(100)});
    EXPECT_EQ(Number("path_get_point_x", {Num(path_), Num(0)}), -100);
    Call("path_change_point", {Num(path_), Num(0), Num(0), Num(-50), Num(25)});
    EXPECT_EQ(Number("path_get_point_y", {Num(path_), Num(0)}), -50);
    EXPECT_EQ(Number("path_get_point_speed", {Num(path_), Num(0)}), 25);
    Call("path_delete_point", {Num(path_), Num(0)});
    EXPECT_EQ(Number("path_get_number", {Num(path_)}), 3);
    Call("path_set_kind", {Num(path_), Num(7)});
    EXPECT_EQ(Number("path_get_kind", {Num(path_)}), 0) << "an unknown kind is straight";
    Call("path_set_precision", {Num(path_), Num(6)});
    EXPECT_EQ(Number("path_get_precision", {Num(path_)}), 6);
    // The points become (10, 20), (110, 20) and (110, 120), so after the reversal the first one is
    // (110, 120).
    Call("path_shift", {Num(path_), Num(10), Num(20)});
    EXPECT_EQ(Number("path_get_point_x", {Num(path_), Num(0)}), 10);
    EXPECT_EQ(Number("path_get_point_y", {Num(path_), Num(0)}), 20);
    Call("path_reverse", {Num(path_)});
    EXPECT_EQ(Number("path_get_point_x", {Num(path_), Num(0)}), 110);
    EXPECT_EQ(Number("path_get_point_y", {Num(path_), Num(0)}), 120);
    // Only the horizontal side doubles: 100 * 2 + 100 = 300.
    Call("path_rescale", {Num(path_), Num(2), Num(1)});
    EXPECT_NEAR(Number("path_get_length", {Num(path_)}), 300, 1e-3) << "x doubled about the centre";
    // Clearing removes the points but keeps the path, so the count is 0 rather than the -1 of a
    // missing path, and the delete below still succeeds.
    Call("path_clear_points", {Num(path_)});
    EXPECT_EQ(Number("path_get_number", {Num(path_)}), 0);
    EXPECT_EQ(Number("path_get_length", {Num(path_)}), 0);
    EXPECT_EQ(Number("path_delete", {Num(path_)}), 1);
    EXPECT_EQ(Number("path_exists", {Num(path_)}), 0);
}

}  // namespace
