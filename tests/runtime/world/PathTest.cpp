// Paths: straight and smooth computation, position lookup, transforms, the
// resource table and loading "PATH" from a data file, damaged files included.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/data/DataFileView.h"
#include "runtime/world/Path.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"

namespace {

// An expected point holds only a position; the speed of a computed point is not compared by
// ExpectComputed.
struct Pt {
    float x, y;
};

// The count is asserted before the loop, so a path with too few points ends the helper instead of
// being read past its end. Coordinates are compared exactly, which works because the wanted
// values, such as 71.875, are exact in a float.
void ExpectComputed(const CPath& p, const std::vector<Pt>& want) {
    ASSERT_EQ(p.GetComputedCount(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(p.GetComputed(static_cast<int>(i)).x, want[i].x) << "point " << i;
        EXPECT_EQ(p.GetComputed(static_cast<int>(i)).y, want[i].y) << "point " << i;
    }
}

// In the tests kind 0 is the straight path and kind 1 the smooth one. The settings go in before
// the points, so a test that wants the effect of a later change has to call the setter itself.
CPath Make(int kind, bool closed, int precision, const std::vector<SPathPoint>& points) {
    CPath p;
    p.SetKind(kind);
    p.SetClosed(closed);
    p.SetPrecision(precision);
    for (const SPathPoint& pt : points) p.AddPoint(pt.x, pt.y, pt.speed);
    return p;
}

TEST(Path, SmoothOpenPathBendsThroughMidpoints) {
    // The one bend runs from the midpoint (50, 0) to the midpoint (100, 50), pulled towards (100,
    // 0). Halfway along, x is 0.25 * 50 + 0.5 * 100 + 0.25 * 100 = 87.5 and y is 0.25 * 50 = 12.5.
    // Precision 2 halves twice, giving 2^2 - 1 = 3 points, with the path's two ends added around
    // them.
    const CPath p = Make(1, false, 2, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    ExpectComputed(p, {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}});
    // Precision 0 is the straight line from the first to the last point.
    const CPath flat = Make(1, false, 0, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    ExpectComputed(flat, {{0, 0}, {100, 100}});
}

TEST(Path, SmoothClosedSinglePoint) {
    // With one point the corner and both midpoints fall together, so both computed points lie on
    // it and the length is 0.
    ExpectComputed(Make(1, true, 1, {{5, 7, 100}}), {{5, 7}, {5, 7}});
    EXPECT_EQ(Make(1, true, 1, {{5, 7, 100}}).GetPathLength(), 0.0f);
    // A closed path has no fixed ends to add, so at precision 0 nothing is computed at all, unlike
    // the open path above, which keeps its two ends.
    ExpectComputed(Make(1, true, 0, {{5, 7, 100}}), {});
}

TEST(Path, StraightLengthAndPositions) {
    const CPath p = Make(0, false, 4, {{0, 0, 100}, {30, 40, 100}, {30, 100, 40}});
    // The legs are 50 (a 30-40-50 triangle) and 60 long.
    EXPECT_FLOAT_EQ(p.GetPathLength(), 110);
    float x, y, s;
    // Half of 110 is 55, which is 5 into the second leg: y = 40 + 5 = 45, and the speed has gone
    // 5/60 of the way from 100 to 40, which is 95.
    p.GetPosition(0.5f, &x, &y, &s);
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 45);
    EXPECT_FLOAT_EQ(s, 95);
    // Outside 0..1 (and NaN) the ends are given.
    p.GetPosition(-2, &x, &y, &s);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    p.GetPosition(7, &x, &y, &s);
    EXPECT_EQ(y, 100.0f);
    EXPECT_EQ(s, 40.0f);
    // x still holds 30 from the call before, so reading 0 shows that NaN was answered with the
    // start of the path.
    p.GetPosition(std::nanf(""), &x, &y, &s);
    EXPECT_EQ(x, 0.0f);

    const CPath closed = Make(0, true, 4, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    // The closing leg back to the first point counts too: 100 + 100 + the diagonal of 100 *
    // sqrt(2).
    EXPECT_FLOAT_EQ(closed.GetPathLength(), 200 + 100 * std::sqrt(2.0f));
    // Position 1 on a closed path is the first point again, not the last one added.
    EXPECT_EQ(closed.XPosition(1), 0.0f);
    EXPECT_EQ(closed.YPosition(1), 0.0f);

    const CPath empty;
    empty.GetPosition(0.5f, &x, &y, &s);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(s, 100.0f);
}

TEST(Path, EditsAndSettersKeepTheirRanges) {
    CPath p = Make(0, false, 4, {{0, 0, 100}, {10, 0, 100}});
    p.InsertPoint(2, 20, 0, 100);   // at count: appends
    p.InsertPoint(4, 99, 99, 100);  // past count: nothing
    p.InsertPoint(-1, 99, 99, 100);
    EXPECT_EQ(p.GetCount(), 3);
    // The points lie at x 0, 10 and 20 on one line; had either (99, 99) been let in, the length
    // would be greater than 20.
    EXPECT_FLOAT_EQ(p.GetPathLength(), 20);
    p.ChangePoint(3, 1, 1, 1);
    p.DeletePoint(-1);
    EXPECT_EQ(p.GetCount(), 3);
    // All the path's own speeds are 100, so a speed of 1 shows that an index past the end does not
    // give one of its points.
    EXPECT_EQ(p.GetPoint(9).speed, 1.0f);  // the shared outside point
    // The setter limits precision to 0..8. Loading does not go through this limit, as
    // LoadsSlotsNamesAndStoredPrecision shows.
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-3);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.SetKind(5);
    EXPECT_EQ(p.GetKind(), 0);
    p.Reverse();
    EXPECT_EQ(p.GetPoint(0).x, 20.0f);
    // The number of points to copy has to be fixed before the first is added; a loop that followed
    // the growing count would never end.
    p.Append(&p);  // itself: its own points once more
    EXPECT_EQ(p.GetCount(), 6);
}

TEST(Path, TransformsWorkAboutTheCentre) {
    CPath p = Make(0, false, 4, {{0, 0, 100}, {100, 0, 100}, {100, 50, 100}});
    float cx, cy;
    // The centre is the middle of the bounding box, 0..100 by 0..50. The mean of the three points
    // would be about (66.7, 16.7).
    p.Center(&cx, &cy);
    EXPECT_EQ(cx, 50.0f);
    EXPECT_EQ(cy, 25.0f);
    // Mirror turns x into 2 * 50 - x, so 0 becomes 100; Flip does the same to y about 25, so 50
    // becomes 0.
    p.Mirror();
    EXPECT_EQ(p.GetPoint(0).x, 100.0f);
    p.Flip();
    EXPECT_EQ(p.GetPoint(2).y, 0.0f);
    // The two points lie evenly around the origin, so the centre is (0, 0) and the expected values
    // can be read straight from the rotation and the scale.
    CPath r = Make(0, false, 4, {{-10, 0, 100}, {10, 0, 100}});
    r.Rotate(90);  // counter-clockwise on a y-down screen: the right end goes up
    EXPECT_NEAR(r.GetPoint(1).x, 0, 1e-5);
    EXPECT_NEAR(r.GetPoint(1).y, -10, 1e-5);
    // Scaling is about the centre as well: (0, -10) goes to (0, -30) and the length grows from 20
    // to 60.
    r.Scale(3, 3);
    EXPECT_NEAR(r.GetPoint(1).y, -30, 1e-4);
    EXPECT_NEAR(r.GetPathLength(), 60, 1e-4);
    r.Shift(5, 5);
    EXPECT_NEAR(r.GetPoint(0).x, 5, 1e-4);
}

// ---- the resource table ----------------------------------------------------------

class PathTable : public WorldTest {
protected:
    // The path table is global and outlives the fixture, so it is reset here; otherwise the next
    // test would start with this one's paths.
    void TearDown() override {
        Path_Init();
        WorldTest::TearDown();
    }
    // Writes a file with the paths and loads its "PATH" chunk.
    void LoadPaths(const std::vector<gamedata::PathRecord>& paths) {
        gamedata::GameDataWriter w;
        gamedata::WriteGen8(w, gamedata::Gen8Header{});
        gamedata::WritePath(w, paths);
        w.stringChunk();
        file = w.finish();
        LoadChunk();
    }
    // Loads the bytes of file as they stand now, so a test can patch them after LoadPaths and load
    // a second time.
    void LoadChunk() {
        // The globals mark the first byte and one past the last. They are set on each load because
        // assigning a new file can move the bytes.
        g_pWADBaseAddress = file.data();
        g_pWADEndAddress = file.data() + file.size();
        const auto chunk = FindChunk(file, "PATH");
        // The table is emptied first, so that slots of an earlier load cannot be counted with the
        // new ones.
        Path_Init();
        Path_Load(file.data() + chunk.first, chunk.second, file.data());
    }
    // The word at a byte offset of the chunk's data.
    void PutChunkWord(uint32_t byteOffset, uint32_t value) {
        // FindChunk gives the offset of the chunk's data from the start of the file and its
        // length.
        const auto chunk = FindChunk(file, "PATH");
        std::memcpy(file.data() + chunk.first + byteOffset, &value, 4);
    }
    uint32_t ChunkWord(uint32_t byteOffset) {
        const auto chunk = FindChunk(file, "PATH");
        uint32_t v;
        std::memcpy(&v, file.data() + chunk.first + byteOffset, 4);
        return v;
    }
    // An empty result means the chunk loaded. Only DataFileError is caught, so an exception of
    // another type still fails the test.
    std::string LoadError() {
        try {
            LoadChunk();
        } catch (const DataFileError& e) {
            return e.what();
        }
        return "";
    }
    std::vector<uint8_t> file;
};

gamedata::PathRecord Rec(const std::string& name, std::vector<gamedata::PathPointRecord> points, uint32_t kind = 0,
                         uint32_t precision = 4) {
    gamedata::PathRecord r;
    r.name = name;
    r.kind = kind;
    r.precision = precision;
    r.points = std::move(points);
    return r;
}

TEST_F(PathTable, LoadsSlotsNamesAndStoredPrecision) {
    gamedata::PathRecord gap;
    // An absent record still takes up a slot: the table counts 4 slots but 3 paths, and the
    // indices after the gap do not move down.
    gap.present = false;
    LoadPaths({Rec("walk", {{0, 0, 100}, {64, 0, 100}}), gap, Rec("loop", {{0, 0}, {10, 0}, {10, 10}}, 1, 12),
               Rec("walk", {{5, 5}})});
    EXPECT_EQ(Path_Number(), 4);
    EXPECT_EQ(CountPaths(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_STREQ(Path_Name(7), "<undefined>");
    EXPECT_EQ(Path_Find("walk"), 0);  // the lower index of a shared name
    EXPECT_EQ(Path_Find("Walk"), -1);
    EXPECT_FLOAT_EQ(Path_Data(0)->GetPathLength(), 64);
    EXPECT_EQ(Path_Data(2)->GetPrecision(), 12);  // kept as read
    EXPECT_GT(Path_Data(2)->GetComputedCount(), 3);
    std::vector<int> list;
    Path_List(list);
    EXPECT_EQ(list, (std::vector<int>{0, 2, 3}));
}

TEST_F(PathTable, DamagedChunksFailCleanly) {
    const std::vector<gamedata::PathRecord> one = {Rec("p", {{0, 0}, {10, 0}})};
    struct Case {
        const char* what;
        uint32_t byteOffset;  // in the chunk's data; ~0u: the record's point count
        uint32_t value;
    } cases[] = {
        {"a slot count past the chunk", 0, 0x40000000},
        {"a record outside the file", 4, 0xFFFFFFF0},
        {"a point count past the file", ~0u, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        // Each case starts from a newly written file, because the one before left its damage in
        // the bytes.
        LoadPaths(one);
        // Word 0 of the chunk is the slot count and word 1 the first record's offset, measured
        // from the start of the file and not of the chunk.
        const uint32_t record = ChunkWord(4);
        if (c.byteOffset == ~0u) {
            // The point count sits 16 bytes into the record, outside the words that PutChunkWord
            // addresses by chunk offset.
            std::memcpy(file.data() + record + 16, &c.value, 4);
        } else {
            PutChunkWord(c.byteOffset, c.value);
        }
        EXPECT_NE(LoadError(), "") << c.what;
        // A refused load must leave an empty table rather than slots that were only partly read.
        EXPECT_EQ(Path_Number(), 0) << c.what;
    }
}

TEST_F(PathTable, DeepStoredPrecisionIsBounded) {
    // A precision of a billion on a path ten million pixels wide would halve
    // some twenty levels before its legs got short: it stops at 8 (255 points
    // a piece).
    LoadPaths({Rec("deep", {{0, 0}, {1e7f, 0}, {1e7f, 1e7f}}, 1, 1000000000)});
    ASSERT_TRUE(Path_Exists(0));
    EXPECT_EQ(Path_Data(0)->GetPrecision(), 1000000000);
    // Three open points make a single piece, so the total is its 2^8 - 1 points and the two ends.
    EXPECT_EQ(Path_Data(0)->GetComputedCount(), 2 + 255);
}

TEST_F(PathTable, AddDuplicateDeleteAssign) {
    LoadPaths({Rec("a", {{0, 0}, {10, 0}})});
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_Name(1), "__newpath1");
    // The copy goes into a new slot at the end and is named after that slot, not after its source.
    EXPECT_EQ(Path_Duplicate(0), 2);
    EXPECT_STREQ(Path_Name(2), "__newpath2");
    EXPECT_FLOAT_EQ(Path_Data(2)->GetPathLength(), 10);
    EXPECT_EQ(Path_Duplicate(9), -1);
    EXPECT_TRUE(Path_Delete(0));
    // The slot is already empty. It stays in the table, so the other indices keep their meaning.
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_TRUE(Path_Assign(0, 2));  // an empty slot gets a new path
    EXPECT_FLOAT_EQ(Path_Data(0)->GetPathLength(), 10);
    // There are only slots 0 to 2: assigning can fill an empty slot but cannot add one.
    EXPECT_FALSE(Path_Assign(5, 2));
    std::string message;
    try {
        Path_Assign(2, 2);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "ERROR: Can not assign a path to itself!");
    // The refusal must come before the target is cleared, or the path would lose its own points.
    EXPECT_FLOAT_EQ(Path_Data(2)->GetPathLength(), 10);
}

}  // namespace
