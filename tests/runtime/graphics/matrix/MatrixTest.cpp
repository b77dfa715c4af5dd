// The matrix builders, inversion and products, and the drawing layer's 3D
// transforms: depth, views of a rectangle, the world transform and its stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include <cmath>

#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "tests/runtime/graphics/GraphicsTest.h"

namespace {

// Checks matrix results by sending points through them rather than by comparing elements alone.
// Points are row vectors: elements 12 to 14 hold the translation, and in a product the left matrix
// acts first. The Matrix tests work on zvMatrix values by themselves, while the Transforms tests
// call the GR_3D functions and read the outcome back with Graphics::GetMatrix or from globals.
// Those globals and the transform stack are shared state, so the fixture resets them before and
// after a test.
zvVector3 Apply(const zvMatrix& m, zvVector3 p) {
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12], p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The point through a matrix with the division by w: where it lands on screen.
zvVector3 Project(const zvMatrix& m, zvVector3 p) {
    // The fourth column yields w. A perspective matrix makes it vary with depth, so points given
    // here must not lie where w is zero.
    const float w = p.x * m.m[3] + p.y * m.m[7] + p.z * m.m[11] + m.m[15];
    const zvVector3 q = Apply(m, p);
    return {q.x / w, q.y / w, q.z / w};
}

// The tolerance is absolute, which suits the small coordinates used here. EXPECT lets the
// remaining coordinates be checked after one fails.
void ExpectNear(zvVector3 actual, zvVector3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Relies on a default-constructed zvMatrix being the identity. The comparison is exact, though -0
// passes for 0 and a NaN fails.
bool IsIdentity(const zvMatrix& m) {
    const zvMatrix identity;
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != identity.m[i]) return false;
    return true;
}

// An invertible matrix with no symmetry, so a swapped row and column shows. Its upper 3x3 part has
// determinant 2 * 12 - 1 * (0 - 1) = 25, and the last column 0, 0, 0, 1 keeps w at 1.
zvMatrix Sample() {
    zvMatrix m;
    const float values[16] = {2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 5, -2, 7, 1};
    for (int i = 0; i < 16; ++i) m.m[i] = values[i];
    return m;
}

zvMatrix World() {
    zvMatrix m;
    Graphics::GetMatrix(MATRIX_WORLD, m.m);
    return m;
}

}  // namespace

TEST(Matrix, RotationsTurnPointsTheWayTheirLayoutSays) {
    struct Case {
        const char* name;
        zvMatrix m;
        zvVector3 in, out;
    };
    Case cases[5];
    cases[0].name = "SetZRotation(90)";
    // For the same angle the Set rotations turn the opposite way to CreateRotationAxis: here +x
    // goes to -y, while the axis form about +z takes it to +y. Swapping one for the other reverses
    // the turn.
    zvMatrix::SetZRotation(&cases[0].m, 90);
    cases[0].in = {1, 0, 0}, cases[0].out = {0, -1, 0};
    cases[1].name = "CreateRotationAxis(+z, 90)";
    zvVector3 axis{0, 0, 1};
    zvMatrix::CreateRotationAxis(&cases[1].m, &axis, 90);
    cases[1].in = {1, 0, 0}, cases[1].out = {0, 1, 0};
    cases[2].name = "SetXRotation(90)";
    zvMatrix::SetXRotation(&cases[2].m, 90);
    cases[2].in = {0, 1, 0}, cases[2].out = {0, 0, -1};
    cases[3].name = "SetYRotation(90)";
    zvMatrix::SetYRotation(&cases[3].m, 90);
    cases[3].in = {1, 0, 0}, cases[3].out = {0, 0, 1};
    cases[4].name = "CreateRotationAxis(+x, 90)";
    zvVector3 xAxis{1, 0, 0};
    zvMatrix::CreateRotationAxis(&cases[4].m, &xAxis, 90);
    cases[4].in = {0, 1, 0}, cases[4].out = {0, 0, 1};
    for (const Case& c : cases) ExpectNear(Apply(c.m, c.in), c.out, c.name);
}

TEST(Matrix, TheRotationAxisIsNormalisedInPlace) {
    // The length of 5 must disappear. The function writes the unit axis back into the caller's
    // vector, so a caller that needs the original length has to keep a copy.
    zvVector3 axis{0, 0, 5};
    zvMatrix m;
    zvMatrix::CreateRotationAxis(&m, &axis, 90);
    EXPECT_FLOAT_EQ(axis.z, 1.0f);
    ExpectNear(Apply(m, {2, 0, 0}), {0, 2, 0}, "a scaled axis turns without scaling");
}

TEST(Matrix, DegenerateProjectionsGiveTheIdentity) {
    zvMatrix m;
    // Spoils one element first, so the check proves that the builder writes the identity rather
    // than leaving a fresh matrix untouched.
    m.m[3] = 9;
    zvMatrix::OrthoLH(&m, 0, 480, 1, 100);
    EXPECT_TRUE(IsIdentity(m)) << "ortho of zero width";
    m.m[3] = 9;
    // Near equal to far makes the depth range zero, which the depth scale would have to divide by.
    zvMatrix::PerspectiveLH(&m, 640, 480, 5, 5);
    EXPECT_TRUE(IsIdentity(m)) << "perspective with near equal to far";
    m.m[3] = 9;
    zvMatrix::PerspectiveFovLH(&m, 0, 1.5f, 1, 100);
    EXPECT_TRUE(IsIdentity(m)) << "zero field of view";
}

TEST(Matrix, PerspectiveFovElements) {
    zvMatrix m;
    // Half of 90 degrees has tangent 1, so element 5 is 1 and element 0 is 1 / aspect = 0.5. Depth
    // scale is 3 / (3 - 1) = 1.5 and offset -1 * 1.5: z = 1 gives 0, and z = 3 gives (4.5 - 1.5) /
    // 3 = 1. Element 11 copies z into w.
    zvMatrix::PerspectiveFovLH(&m, 3.14159265f / 2, 2, 1, 3);
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << "element " << i;
}

TEST(Matrix, InvertingASingularMatrixKeepsItAndFails) {
    zvMatrix m = Sample();
    for (int c = 0; c < 4; ++c) m.m[4 + c] = m.m[c];  // rows 0 and 1 equal
    const zvMatrix before = m;
    EXPECT_FALSE(m.Invert());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], before.m[i]);
    // A determinant that is no finite number has no inverse either: the
    // matrix is kept rather than filled with what dividing by it gives.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        zvMatrix n;
        n.m[0] = bad;
        const zvMatrix kept = n;
        EXPECT_FALSE(n.Invert());
        // Compares bytes because a NaN never equals itself, so EXPECT_EQ on the floats would fail
        // even for an untouched matrix.
        EXPECT_EQ(std::memcmp(n.m, kept.m, sizeof n.m), 0);
    }
}

TEST(Matrix, InverseUndoesTheMatrix) {
    zvMatrix t;
    t.m[12] = 1, t.m[13] = 2, t.m[14] = 3;
    ASSERT_TRUE(t.Invert());
    ExpectNear({t.m[12], t.m[13], t.m[14]}, {-1, -2, -3}, "inverse translation");

    zvMatrix m = Sample(), inverse = Sample();
    ASSERT_TRUE(inverse.Invert());
    zvMatrix product;
    // Invert overwrote its own matrix, hence the separate copy of the sample to multiply by.
    zvMatrix::Multiply(&product, &m, &inverse);
    const zvMatrix identity;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], identity.m[i], 1e-5f) << "element " << i;
}

TEST(Matrix, ProductsApplyTheLeftMatrixFirstAndMayWorkInPlace) {
    zvMatrix scale, move;
    scale.m[0] = scale.m[5] = scale.m[10] = 2;
    move.m[12] = 10;
    zvMatrix product;
    zvMatrix::Multiply(&product, &scale, &move);
    // Scaling first gives 1 * 2 + 10 = 12; the other order would give (1 + 10) * 2 = 22.
    ExpectNear(Apply(product, {1, 0, 0}), {12, 0, 0}, "scale then move");

    zvMatrix a = Sample();
    const zvMatrix b = Sample();
    zvMatrix expected;
    zvMatrix::Multiply(&expected, &a, &b);
    // Destination and both operands are one object. Writing elements while still reading them
    // would mix new values into later sums, so the expected product is taken beforehand into a
    // separate matrix.
    a.Multiply(a, a);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.m[i], expected.m[i]) << "element " << i;
}

// Frames' pictures depend on every bit of the matrices the draws are given:
// each product element is 0 + a0 * b0 + a1 * b1 + a2 * b2 + a3 * b3 summed in
// that order, whatever the destination. The rows are chosen so that another
// order or start rounds differently (a lost 1 beside 1e8, a sum of negative
// zeros that the leading 0 turns positive, an infinity against a NaN).
TEST(Matrix, ProductsAreEachElementsSumInOrderToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float a[16];
        float b[16];
    } cases[] = {
        {"cancelling magnitudes",
         {1e8f, 1, -1e8f, 1, 3, 1e-8f, -3, 1, 0.1f, 0.2f, 0.3f, 0.4f, 16777216, 1, 1, -16777216},
         {1, 1, 1, 1, 1, -1, 2, 0.5f, 1, 1, 1, 1, 1, 3, -1, 7}},
        {"negative zeros",
         {-1, -2, -3, -4, -0.0f, -0.0f, -0.0f, -0.0f, 1, -1, 1, -1, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"infinities and NaN",
         {inf, -inf, 1, 2, nan, 1, 1, 1, 1, 1, 1, 1, 0, inf, 0, 0},
         {1, 2, 3, 4, 1, 1, 1, 1, 0, 1, -1, 2, 5, 6, 7, 8}},
    };
    // Float equality would accept -0 for 0 and reject a NaN against itself, so the comparison is
    // made on the raw bits.
    const auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (const auto& c : cases) {
        zvMatrix a, b;
        std::memcpy(a.m, c.a, sizeof a.m);
        std::memcpy(b.m, c.b, sizeof b.m);
        float expected[16];
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) {
                float sum = 0;
                // First case, element 0: 1e8 + 1 rounds back to 1e8, subtracting 1e8 leaves 0, and
                // the last 1 makes the sum 1, although the exact answer is 2. Regrouping the terms
                // would change it.
                for (int k = 0; k < 4; ++k) sum += c.a[4 * r + k] * c.b[4 * k + col];
                expected[4 * r + col] = sum;
            }
        // intoA and intoB start as copies because each is both an operand and the destination, on
        // the left and on the right respectively.
        zvMatrix apart, intoA = a, intoB = b, member;
        zvMatrix::Multiply(&apart, &a, &b);
        zvMatrix::Multiply(&intoA, &intoA, &b);
        zvMatrix::Multiply(&intoB, &a, &intoB);
        member.Multiply(a, b);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(bits(apart.m[i]), bits(expected[i])) << c.what << ", element " << i;
            EXPECT_EQ(bits(intoA.m[i]), bits(expected[i])) << c.what << ", into a, element " << i;
            EXPECT_EQ(bits(intoB.m[i]), bits(expected[i])) << c.what << ", into b, element " << i;
            EXPECT_EQ(bits(member.m[i]), bits(expected[i])) << c.what << ", member, element " << i;
        }
    }
}

TEST(Matrix, TransposeSwapsRowsAndColumnsAlsoInPlace) {
    zvMatrix m = Sample();
    // Source and destination are the same matrix, so an element must be saved before its mirror
    // image overwrites it. The fresh sample below supplies the original values.
    zvMatrix::Transpose(&m, &m);
    const zvMatrix s = Sample();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[4 * r + c], s.m[4 * c + r]);
}

// The 3D transforms set matrices through the device: graphics initialised,
// with the recording device behind it.
class Transforms : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GLStates_ResetForTest();
        Transform3D_ResetForTest();
        g_RenderTargetActive = 1;
        // Set after the resets, since the transform functions leave the matrices alone while this
        // flag is 0.
        g_GraphicsInitialised = 1;
    }
    void TearDown() override {
        // Some tests end with -1, the value for drawing to a surface. The window's value is put
        // back before the resets, and the base class is torn down last.
        g_RenderTargetActive = 1;
        GLStates_ResetForTest();
        Transform3D_ResetForTest();
        GraphicsTest::TearDown();
    }
};

TEST_F(Transforms, DepthIsClampedToTheDrawableRange) {
    // Pairs of input and expected depth: beyond the limits, exactly on one, and a fraction inside
    // that must come through unrounded.
    const float cases[][2] = {{20000, 16000}, {-20000, -16000}, {16000, 16000}, {-3.5f, -3.5f}};
    for (const auto& c : cases) {
        GR_3D_Set_Depth(c[0]);
        EXPECT_EQ(GR_Depth, c[1]) << c[0];
    }
}

TEST_F(Transforms, AnAddedTransformAppliesAfterTheWorld) {
    // Set replaces the world matrix, and Add multiplies its own on the right, so x becomes 1 * 2 +
    // 10 = 12.
    GR_3D_Transform_Set_Scaling(2, 2, 2);
    GR_3D_Transform_Add_Translation(10, 0, 0);
    float x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    ExpectNear({x, y, z}, {12, 0, 0}, "scaled, then moved");

    // The axis form turns the same way as the z rotation.
    GR_3D_Transform_Set_Rotation_Axis(0, 0, 1, 90);
    x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    ExpectNear({x, y, z}, {0, -1, 0}, "axis rotation");
    GR_3D_Transform_Set_Rotation_Z(90);
    x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    ExpectNear({x, y, z}, {0, -1, 0}, "z rotation");
}

TEST_F(Transforms, TheStackHoldsFiftyOneWorlds) {
    for (int i = 0; i < 51; ++i) {
        // The x translation labels each world with its push number, so later reads tell which
        // entry came back.
        GR_3D_Transform_Set_Translation(float(i), 0, 0);
        ASSERT_TRUE(GR_3D_Transform_Stack_Push()) << i;
    }
    GR_3D_Transform_Set_Translation(99, 0, 0);
    EXPECT_FALSE(GR_3D_Transform_Stack_Push());
    // mstacktop is the index of the top entry, so 51 entries end at 50 and the refused push does
    // not move it.
    EXPECT_EQ(mstacktop, 50);

    // Top copies the entry over the world of 99 but leaves it on the stack. Discard then drops
    // entry 50, so the first pop below yields 49.
    ASSERT_TRUE(GR_3D_Transform_Stack_Top());
    EXPECT_EQ(World().m[12], 50);
    EXPECT_TRUE(GR_3D_Transform_Stack_Discard());
    for (int i = 49; i >= 0; --i) {
        ASSERT_TRUE(GR_3D_Transform_Stack_Pop());
        EXPECT_EQ(World().m[12], float(i));
    }
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
    // A recognisable world, so a failing call that still wrote to it would be noticed.
    GR_3D_Transform_Set_Translation(7, 0, 0);
    EXPECT_FALSE(GR_3D_Transform_Stack_Pop());
    EXPECT_FALSE(GR_3D_Transform_Stack_Top());
    EXPECT_FALSE(GR_3D_Transform_Stack_Discard());
    EXPECT_EQ(World().m[12], 7) << "an empty stack leaves the world alone";
}

TEST_F(Transforms, AnOrthographicViewShowsTheRectangleWithYDownOnTheWindowOnly) {
    zvMatrix viewProjection;
    for (int sign : {1, -1}) {
        g_RenderTargetActive = sign;
        // The rectangle starts at (100, 50) and measures 640 by 480, so its opposite corner is
        // (740, 530).
        GR_3D_Projection_Ortho(100, 50, 640, 480, 0);
        zvMatrix view, projection;
        Graphics::GetMatrix(MATRIX_VIEW, view.m);
        Graphics::GetMatrix(MATRIX_PROJECTION, projection.m);
        // A negative y scale puts growing room y downwards on the window. A surface gets the
        // positive scale and so the upside-down picture.
        EXPECT_EQ(projection.m[5] < 0, sign == 1) << "sign " << sign;
        zvMatrix::Multiply(&viewProjection, &view, &projection);
        // The rectangle's top-left corner: the top of the window, the bottom of a surface.
        ExpectNear(Project(viewProjection, {100, 50, 0}), {-1, float(sign), 15999.0f / 31999.0f}, "top-left");
        ExpectNear(Project(viewProjection, {740, 530, 0}), {1, -float(sign), 15999.0f / 31999.0f}, "bottom-right");
    }
    EXPECT_TRUE(g_ProjIsOrtho);
    EXPECT_TRUE(g_SpriteIgnoreCull);
}

TEST_F(Transforms, APerspectiveViewShowsExactlyTheRectangleAtDepthZero) {
    // Unlike the orthographic view the height is not negated: room y grows
    // upwards on the window and downwards on a surface.
    for (int sign : {1, -1}) {
        g_RenderTargetActive = sign;
        GR_3D_Projection_Perspective(0, 0, 640, 480, 0);
        zvMatrix wvp;
        Graphics::GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp.m);
        // The opposite corners must land on the edges of the -1 to 1 range, which shows that the
        // perspective fits the rectangle at depth 0 and not merely its centre.
        const zvVector3 topLeft = Project(wvp, {0, 0, 0}), bottomRight = Project(wvp, {640, 480, 0});
        EXPECT_NEAR(topLeft.x, -1, 1e-4f) << sign;
        EXPECT_NEAR(topLeft.y, -float(sign), 1e-4f) << sign;
        EXPECT_NEAR(bottomRight.x, 1, 1e-4f) << sign;
        EXPECT_NEAR(bottomRight.y, float(sign), 1e-4f) << sign;
    }
    EXPECT_FALSE(g_ProjIsOrtho);
    EXPECT_FALSE(g_SpriteIgnoreCull);
}

TEST_F(Transforms, LookAtWithAFieldOfViewFlipsOnlyTheVerticalOnASurface) {
    for (int sign : {1, -1}) {
        g_RenderTargetActive = sign;
        // The eye is at z = -10 looking at the origin with y up, a 90 degree field, aspect 1, near
        // 1 and far 100. At depth 0 the view reaches 10 units from its centre, so the point (5, 5,
        // 0) lands at 0.5 on both axes, with y negated on a surface.
        GR_3D_Projection_LookAt_Ext(0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 1, 1, 100);
        zvMatrix wvp;
        Graphics::GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp.m);
        const zvVector3 p = Project(wvp, {5, 5, 0});
        EXPECT_NEAR(p.x, 0.5f, 1e-5f) << sign;
        EXPECT_NEAR(p.y, 0.5f * float(sign), 1e-5f) << sign;
    }
    EXPECT_EQ(g_ProjNear, 1);
    EXPECT_EQ(g_ProjFar, 100);
}

TEST_F(Transforms, NothingIsSetBeforeGraphicsAreInitialised) {
    // Cleared after SetUp, which had turned it on. The world must keep the reset's zero
    // translation, and the matrix set number must stay 0, as nothing was set.
    g_GraphicsInitialised = 0;
    GR_3D_Transform_Set_Translation(5, 0, 0);
    EXPECT_EQ(World().m[12], 0);
    EXPECT_EQ(g_MatrixSetID, 0);
}
