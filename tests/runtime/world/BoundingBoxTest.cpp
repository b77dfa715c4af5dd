// Bounding boxes from sprite, origin, scale and angle, and the shape tests
// against points, rectangles, segments, ellipses and other instances.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/world/CollisionShapes.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// The tests place instances in a room and check two things: the box computed from sprite, origin,
// scale and angle, and which points, rectangles, lines, ellipses and other instances that box
// meets. Make puts an instance in Run_Room with its box already computed, so a test that later
// changes scale, angle or mode must call Compute_BoundingBox again before it reads the box or
// tests a shape. The global compatibility mode decides whether right and bottom edges are
// exclusive or inclusive, and TearDown clears it so that the choice ends with the test.
class Boxes : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gamedata::ObjectRecord o = Obj("Block");
        o.solid = true;
        Load({o});
        Run_Room = new CRoom();
        // The origin lies in the middle of this 16 by 8 sprite, so an unscaled instance at (100,
        // 50) covers 100 - 8 = 92 to 108 across and 50 - 4 = 46 to 54 down. Most tests below count
        // on these numbers.
        wide = sprites.Add(16, 8, 8, 4);
    }
    void TearDown() override {
        g_Collision_Compatibility_Mode = false;
        WorldTest::TearDown();
    }
    // A sprite of -1 gives an instance without a sprite. The box takes the mode in force at this
    // call, so set the mode first.
    CInstance* Make(float x, float y, int sprite) {
        CInstance* inst = Run_Room->AddInstance(x, y, 0);
        inst->SetSpriteIndex(sprite);
        inst->Compute_BoundingBox(true);
        return inst;
    }
    FakeSprites sprites;
    int wide = -1;
};

// At scale -2 the sides trade places: the origin's 8 pixels reach right to 100 + 16 = 116 and the
// other 8 reach left to 84. At 90 degrees the half sizes 8 and 4 swap, giving 96 to 104 and 42 to
// 58. Compatibility mode takes one off right and bottom only, 108 becoming 107 and 54 becoming 53.
TEST_F(Boxes, BoxFollowsOriginScaleAngleAndMode) {
    struct Case {
        bool compat;
        float xscale, angle;
        float left, top, right, bottom;
    } cases[] = {
        {false, 1, 0, 92, 46, 108, 54},  {true, 1, 0, 92, 46, 107, 53},  {false, -2, 0, 84, 46, 116, 54},
        {false, 1, 90, 96, 42, 104, 58}, {true, 1, 90, 96, 42, 103, 57}, {false, 1, 180, 92, 46, 108, 54},
    };
    for (const Case& c : cases) {
        g_Collision_Compatibility_Mode = c.compat;
        CInstance* inst = Make(100, 50, wide);
        inst->SetImageScaleX(c.xscale);
        inst->SetImageAngle(c.angle);
        inst->Compute_BoundingBox(true);
        const SBBox& b = inst->i_bbox;
        const std::string what =
            std::to_string(c.compat) + " " + std::to_string(c.xscale) + " " + std::to_string(c.angle);
        // The tolerance leaves room for float rounding in the rotated cases.
        EXPECT_NEAR(b.left, c.left, 1e-4) << what;
        EXPECT_NEAR(b.top, c.top, 1e-4) << what;
        EXPECT_NEAR(b.right, c.right, 1e-4) << what;
        EXPECT_NEAR(b.bottom, c.bottom, 1e-4) << what;
        EXPECT_FALSE(inst->m_InstFlags & INSTANCE_BBOX_DIRTY);
    }
}

// With no sprite to give a size, the box shrinks to the point (5, 6), and the instance gets no
// tree entry.
TEST_F(Boxes, WithoutASpriteTheBoxIsThePositionAndStaysOutOfTheTree) {
    CInstance* inst = Make(5, 6, -1);
    EXPECT_EQ(inst->i_bbox.left, 5.0f);
    EXPECT_EQ(inst->i_bbox.bottom, 6.0f);
    EXPECT_FALSE(inst->m_InstFlags & INSTANCE_IN_TREE);
}

// Records the timings opened while it lives, then puts the profiler back.
class ProfileRecorder {
public:
    // The hooks capture nothing and write to static members, which are emptied here so that each
    // recorder starts from zero. Two recorders alive at once would therefore mix their records.
    explicit ProfileRecorder(bool profiling) : m_saved(g_ProfileHooks), m_wasProfiling(g_bProfile) {
        s_pushes.clear();
        s_pops = 0;
        ProfileHooks hooks;
        hooks.push = [](int kind, int id) {
            s_pushes.push_back({kind, id});
            return true;
        };
        hooks.pop = [] { ++s_pops; };
        Profile_SetHooks(hooks);
        g_bProfile = profiling;
    }
    // Restoring in the destructor also covers a test that leaves its scope early.
    ~ProfileRecorder() {
        g_bProfile = m_wasProfiling;
        Profile_SetHooks(m_saved);
    }
    // A copy would put the old hooks back when it died, while the first recorder was still
    // recording.
    ProfileRecorder(const ProfileRecorder&) = delete;
    ProfileRecorder& operator=(const ProfileRecorder&) = delete;

    static inline std::vector<std::pair<int, int>> s_pushes;
    static inline int s_pops = 0;

private:
    ProfileHooks m_saved;
    bool m_wasProfiling;
};

// With profiling on, one computation opens exactly one timing and closes it. With profiling off
// the hooks are still installed but must not be called.
TEST_F(Boxes, TheBoxComputationIsTimedWhileProfiling) {
    CInstance* inst = Make(100, 50, wide);
    for (const bool profiling : {true, false}) {
        const ProfileRecorder recorder(profiling);
        inst->Compute_BoundingBox(true);
        const std::vector<std::pair<int, int>> expected =
            profiling ? std::vector<std::pair<int, int>>{{kProfileEngine, ePRF_ComputeBoundingBox}}
                      : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(ProfileRecorder::s_pushes, expected) << profiling;
        EXPECT_EQ(ProfileRecorder::s_pops, profiling ? 1 : 0) << profiling;
    }
}

// An infinite scale makes the box invalid, which must surface as an error without disturbing the
// entry the tree already holds. The dirty flag is cleared all the same.
TEST_F(Boxes, AnInfiniteEdgeIsAnErrorNamingTheInstanceAndTheTreeEntryStays) {
    CInstance* inst = Make(100, 50, wide);
    ASSERT_TRUE(inst->m_InstFlags & INSTANCE_IN_TREE);
    inst->SetImageScaleX(std::numeric_limits<float>::infinity());
    // If nothing is thrown this stays empty and the prefix check below fails.
    std::string message;
    try {
        inst->Compute_BoundingBox(true);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    // Left is -inf; right is inf + -inf, NaN.
    const std::string expected = "Attempting to set Instance id " + std::to_string(inst->i_id) +
                                 " with Object Index 0 (Block) with invalid bound top 46.000000 bottom 54.000000 "
                                 "left -inf right ";
    // A NaN may be printed with a sign, so the compared prefix stops before it and the next check
    // looks only for the end of the word.
    EXPECT_EQ(message.substr(0, expected.size()), expected);
    EXPECT_NE(message.find("nan\n"), std::string::npos) << message;
    EXPECT_FALSE(inst->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_IN_TREE);
    EXPECT_TRUE(CollisionTree_Contains(inst));
    EXPECT_EQ(CollisionTree_Count(0), 1);
}

// The box ends at 108. A rectangle from 107.4 shares 107.4 to 108 with it, which holds the centre
// 107.5, so they meet; from 107.6 no centre is left. In compatibility mode 107.6 still meets the
// inclusive edge 107, while 108.5 does not. Swapped corners must give the same answers.
TEST_F(Boxes, RectanglesFollowThePixelCentreRuleOutsideCompatibilityMode) {
    struct Case {
        bool compat;
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {false, 107.4f, 50, 120, 52, true}, {false, 107.6f, 50, 120, 52, false}, {true, 107.4f, 50, 120, 52, true},
        {true, 107.6f, 50, 120, 52, true},  {false, 120, 52, 107.4f, 50, true},  {false, 120, 52, 107.6f, 50, false},
        {false, 0, 0, 91.9f, 100, false},   {true, 108.5f, 50, 120, 52, false},
    };
    for (const Case& c : cases) {
        g_Collision_Compatibility_Mode = c.compat;
        // A new instance for each case has its box computed under the mode just set.
        CInstance* inst = Make(100, 50, wide);
        EXPECT_EQ(inst->Collision_Rectangle(c.x1, c.y1, c.x2, c.y2, false), c.hit)
            << c.compat << " " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

// Both modes agree on whole numbers: 41 lies below the exclusive edge 42 and on the inclusive edge
// 41, and 42 is outside either way. The left and top edges are inclusive in both, so (10, 10) is a
// hit.
TEST_F(Boxes, PointsUseExclusiveEdgesOrInclusiveOnesInCompatibilityMode) {
    const int square = sprites.Add(32, 32, 0, 0);
    for (bool compat : {false, true}) {
        g_Collision_Compatibility_Mode = compat;
        CInstance* inst = Make(10, 10, square);
        EXPECT_EQ(inst->i_bbox.right, compat ? 41.0f : 42.0f);
        EXPECT_FALSE(inst->Collision_Point(42, 20, false)) << compat;
        EXPECT_TRUE(inst->Collision_Point(41, 20, false)) << compat;
        EXPECT_TRUE(inst->Collision_Point(10, 10, false)) << compat;
        EXPECT_FALSE(inst->Collision_Point(9.9f, 20, false)) << compat;
    }
}

// The diagonal from (80, 30) follows y = x - 50, so it enters through the top at (96, 46) and
// leaves through the bottom at (104, 54).
TEST_F(Boxes, SegmentsAreClippedToTheBox) {
    CInstance* inst = Make(100, 50, wide);  // (92, 46) to (108, 54)
    struct Case {
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {80, 50, 92, 50, true},     // touches the left edge from outside
        {80, 40, 120, 40, false},   // passes above
        {80, 60, 120, 60, false},   // passes below
        {100, 0, 100, 100, true},   // vertical, through
        {80, 30, 120, 70, true},    // diagonal, through
        {80, 30, 90, 70, false},    // ends left of the box
        {120, 70, 80, 30, true},    // the ends swapped
        {109, 40, 109, 60, false},  // right of the exclusive right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(inst->Collision_Line(c.x1, c.y1, c.x2, c.y2, false), c.hit)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST_F(Boxes, EllipsesMissTheBoxCornersOutsideThem) {
    CInstance* inst = Make(100, 50, wide);  // (92, 46) to (108, 54)
    // The ellipse in (108, 54)-(128, 74) reaches the corner (108, 54) only along its axes.
    EXPECT_FALSE(inst->Collision_Ellipse(107, 53, 127, 73, false));
    // This ellipse covers the middle of the box, (100, 50), so it meets more than a corner.
    EXPECT_TRUE(inst->Collision_Ellipse(90, 40, 110, 60, false));
    // A degenerate ellipse (x ends round alike) is the rectangle test.
    EXPECT_EQ(inst->Collision_Ellipse(100.2f, 40, 100.4f, 60, false),
              inst->Collision_Rectangle(100.2f, 40, 100.4f, 60, false));
    EXPECT_FALSE(inst->Collision_Ellipse(100.2f, 40, 100.4f, 60, false));  // no pixel centre inside
    g_Collision_Compatibility_Mode = true;
    // The stored box still has its exclusive edges from the other mode, so it is computed again
    // before the test.
    inst->Compute_BoundingBox(true);
    EXPECT_TRUE(inst->Collision_Ellipse(100.2f, 40, 100.4f, 60, false));
}

// Turned by 45 degrees, each 32-pixel square reaches 16 * 1.414, about 22.6, along the axes, so
// the boxes overlap between 17.4 and 22.6. Along the diagonal the centres are about 56.6 apart and
// each square reaches only 16, so the squares themselves are separate. The plain box kind reports
// a hit, the rotated kind none.
TEST_F(Boxes, RotatedRectanglesAreTestedBySeparatingAxes) {
    for (int kind : {COLLISION_KIND_BOX, COLLISION_KIND_ROTATED_RECT}) {
        const int square = sprites.Add(32, 32, 16, 16, kind);
        CInstance* a = Make(0, 0, square);
        CInstance* b = Make(40, 40, square);
        a->SetImageAngle(45);
        b->SetImageAngle(45);
        a->Compute_BoundingBox(true);
        b->Compute_BoundingBox(true);
        // Unless the boxes overlap, a miss would say nothing about the separating axes.
        ASSERT_LT(b->i_bbox.left, a->i_bbox.right);  // the boxes overlap
        ASSERT_LT(b->i_bbox.top, a->i_bbox.bottom);
        EXPECT_EQ(a->Collision_Instance(b, true), kind == COLLISION_KIND_BOX) << kind;
        EXPECT_EQ(b->Collision_Instance(a, true), kind == COLLISION_KIND_BOX) << kind;
        // A point in the box corner but outside the diamond.
        EXPECT_EQ(a->Collision_Point(20, 20, false), kind == COLLISION_KIND_BOX) << kind;
        // On the diamond's measure 5 + 5 = 10 is within 22.6, whereas the point before it gives
        // 40.
        EXPECT_TRUE(a->Collision_Point(5, 5, false)) << kind;
    }
}

TEST_F(Boxes, InstancesMeetOnlyWhenTheirOverlapHoldsAPixelCentre) {
    const int square = sprites.Add(10, 10, 0, 0);
    struct Case {
        bool compat;
        float bx;
        bool hit;
    } cases[] = {
        {false, 9.7f, false},  // overlap 9.7 to 10: no pixel centre
        {false, 9.4f, true},   // overlap 9.4 to 10 holds 9.5
        {false, 10, false},    // touching boxes do not meet
        {true, 9.7f, false},   // whole-number boxes 0-9 and 10-19
        {true, 9.4f, true},    // 0-9 and 9-18
    };
    for (const Case& c : cases) {
        g_Collision_Compatibility_Mode = c.compat;
        CInstance* a = Make(0, 0, square);
        CInstance* b = Make(c.bx, 0, square);
        // The answer must not depend on which of the two instances asks.
        EXPECT_EQ(a->Collision_Instance(b, true), c.hit) << c.compat << " " << c.bx;
        EXPECT_EQ(b->Collision_Instance(a, true), c.hit) << c.compat << " " << c.bx;
        // An instance overlaps itself completely and still must not meet itself.
        EXPECT_FALSE(a->Collision_Instance(a, true));
    }
}

// Both points lie inside the boxes, (5, 5) in 0 to 10 and (0, 0) in -8 to 8 by -4 to 4. The misses
// can only come from the missing frames and from the removed flag.
TEST_F(Boxes, RemovedInstancesAndSpritesWithoutFramesNeverCollide) {
    const int empty = sprites.Add(10, 10, 0, 0, COLLISION_KIND_BOX, 0);
    CInstance* a = Make(0, 0, empty);
    EXPECT_FALSE(a->Collision_Point(5, 5, false));
    CInstance* b = Make(0, 0, wide);
    b->m_InstFlags |= INSTANCE_REMOVED;
    EXPECT_FALSE(b->Collision_Point(0, 0, false));
}

}  // namespace
