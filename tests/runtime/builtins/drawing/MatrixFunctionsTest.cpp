// The matrix built-ins: builders checked by the points they map, products,
// inverses, vertex transforms, result arrays and the script matrix stack.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/MatrixFunctions.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"

using namespace assetcall;

namespace {

// Checks the matrix built-ins mostly by what a matrix does to a point, so few tests depend on how
// its elements are laid out. Matrix makes a fresh script array for each call, Result calls a
// built-in and copies the returned array out before freeing it, and Map sends a point through
// matrix_transform_vertex. The script matrix stack is global, so it is reset on both sides of each
// test. A result that is not an array becomes an empty vector, which no expected matrix or point
// equals.
class MatrixBuiltins : public builtincall::WithFamilies<AssetTest, InitMatrixFunctions, InitMatrixStackFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        MatrixStack_Reset();
    }
    void TearDown() override {
        MatrixStack_Reset();
        WithFamilies::TearDown();
    }
    // Reads the array without freeing it, so the caller still owns the value afterwards.
    static std::vector<double> Values(const RValue& r) {
        std::vector<double> v;
        if (KIND_OF(&r) == KIND_ARRAY)
            for (int i = 0; i < r.pRefArray->m_length; ++i) v.push_back(r.pRefArray->m_items[i].val);
        return v;
    }
    static std::vector<double> Result(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        std::vector<double> v = Values(r);
        FREE_RValue(&r);
        return v;
    }
    static RValue Matrix(const std::vector<double>& values) {
        std::vector<RValue> items;
        for (double d : values) items.push_back(Num(d));
        return builtincall::Array(std::move(items));
    }
    // The point a built matrix maps (x, y, z) to.
    static std::vector<double> Map(const std::vector<double>& m, double x, double y, double z) {
        std::vector<double> p = Result("matrix_transform_vertex", {Matrix(m), Num(x), Num(y), Num(z)});
        // Rounding to five decimals absorbs float error from the sines and cosines. A tiny
        // negative such as -0.00000004 rounds to -0, and adding 0.0 turns that into plain 0 for
        // the failure text.
        for (double& d : p) d = std::round(d * 1e5) / 1e5 + 0.0;
        return p;
    }
};

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST_F(MatrixBuiltins, BuildRotatesScalesThenTranslates) {
    const auto rotZ = Result("matrix_build", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(90), Num(1), Num(1), Num(1)});
    // This fixes the sense of the rotation: a positive quarter turn about z takes +x to -y.
    EXPECT_EQ(Map(rotZ, 1, 0, 0), (std::vector<double>{0, -1, 0}));
    const auto moved = Result("matrix_build", {Num(5), Num(0), Num(0), Num(0), Num(0), Num(0), Num(2), Num(2), Num(2)});
    // Scaling comes first: 1 x 2 + 5 = 7. Translating first would give (1 + 5) x 2 = 12.
    EXPECT_EQ(Map(moved, 1, 1, 1), (std::vector<double>{7, 2, 2}));
    // y turns first, then x, then z: (0, 0, 1) under y 90 then x 90.
    const auto yx = Result("matrix_build", {Num(0), Num(0), Num(0), Num(90), Num(90), Num(0), Num(1), Num(1), Num(1)});
    const auto y = Result("matrix_build", {Num(0), Num(0), Num(0), Num(0), Num(90), Num(0), Num(1), Num(1), Num(1)});
    const auto x = Result("matrix_build", {Num(0), Num(0), Num(0), Num(90), Num(0), Num(0), Num(1), Num(1), Num(1)});
    const auto p = Map(y, 0, 0, 1);
    // The combined matrix must agree with y followed by x. The order shows at this point: y first
    // moves it onto the x axis, where the x turn leaves it, while x first would move it onto the y
    // axis, where the y turn leaves it.
    EXPECT_EQ(Map(yx, 0, 0, 1), Map(x, p[0], p[1], p[2]));
    EXPECT_EQ(Result("matrix_build_identity", {}), kIdentity);
}

TEST_F(MatrixBuiltins, ProductsInversesAndFourComponentTransforms) {
    const auto t = Result("matrix_build", {Num(1), Num(2), Num(3), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1)});
    const auto s = Result("matrix_build", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(2), Num(2), Num(2)});
    const auto ts = Result("matrix_multiply", {Matrix(t), Matrix(s)});
    // t moves the origin to (1, 2, 3) and s doubles that. In the other order the origin would stay
    // put under s and end at (1, 2, 3).
    EXPECT_EQ(Map(ts, 0, 0, 0), (std::vector<double>{2, 4, 6})) << "the first matrix applies first";
    const auto inverse = Result("matrix_inverse", {Matrix(ts)});
    EXPECT_EQ(Map(inverse, 2, 4, 6), (std::vector<double>{0, 0, 0}));
    // A matrix of zeros has no inverse, and the built-in answers with undefined instead of an
    // array.
    RValue none = Call("matrix_inverse", {Matrix(std::vector<double>(16, 0))});
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
    FREE_RValue(&none);
    // Passing a fifth argument, even an undefined one, makes the result four components long; Map
    // passes four arguments and gets three back.
    EXPECT_EQ(Result("matrix_transform_vertex", {Matrix(t), Num(1), Num(1), Num(1), Undef()}),
              (std::vector<double>{2, 3, 4, 1}))
        << "an undefined w is 1";
    // With w = 0 the translation drops out, so the point comes back unmoved and w stays 0.
    EXPECT_EQ(Result("matrix_transform_vertex", {Matrix(t), Num(1), Num(1), Num(1), Num(0)}),
              (std::vector<double>{1, 1, 1, 0}));
    // A last argument that is no array asks for a new one.
    EXPECT_EQ(Result("matrix_transform_vertex", {Matrix(t), Num(1), Num(1), Num(1), Num(1), Undef()}),
              (std::vector<double>{2, 3, 4, 1}));
}

TEST_F(MatrixBuiltins, AResultArrayIsFilledInPlace) {
    // Filled with nines, which the identity does not contain, so an element the call failed to
    // write would show.
    RValue out = Matrix(std::vector<double>(16, 9));
    RValue r = Call("matrix_build_identity", {});
    FREE_RValue(&r);
    // The last argument refers to the same array as out, which is how the matrix written by the
    // call can be read through out below.
    std::vector<RValue> args = {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1), out};
    RValue none = Call("matrix_build", std::move(args));
    // When the caller supplies the result array nothing is returned, so a script must read its own
    // array.
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(Values(out), kIdentity);
    // The call released its copy of the argument; the collector owns the array.
}

TEST_F(MatrixBuiltins, BadArgumentsRaiseTheirTexts) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({"matrix_get", {Num(3)}, "Illegal matrix type"});
    cases.push_back({"matrix_get", {}, "matrix_get::Illegal argument count expected 1 or 2 got 0"});
    // Fifteen elements is one short of a 4 x 4 matrix.
    cases.push_back({"matrix_set", {Num(2), Matrix(std::vector<double>(15, 1))}, "Illegal matrix"});
    cases.push_back({"matrix_set", {Num(3), Matrix(kIdentity)}, "Illegal matrix type"});
    cases.push_back({"matrix_set", {Num(2), Num(1)}, "Illegal argument type, expecting matrix"});
    cases.push_back({"matrix_build_projection_perspective",
                     {Num(0), Num(10), Num(1), Num(100)},
                     "matrix_build_projection_perspective() - can't have width or height of zero"});
    cases.push_back({"matrix_build_projection_perspective_fov",
                     {Num(60), Num(0), Num(1), Num(100)},
                     "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"});
    // The nine numbers are valid, so the two-element result array alone causes the error.
    cases.push_back({"matrix_build",
                     {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1), Matrix({1, 2})},
                     "matrix_build::Illegal result matrix, expecting an array with 16 elements"});
    cases.push_back({"matrix_multiply", {Matrix(kIdentity), Num(1)}, "Illegal argument type expected array"});
    cases.push_back(
        {"matrix_multiply", {Matrix(kIdentity), Matrix({1})}, "Illegal matrix expected array with 16 elements"});
    cases.push_back(
        {"matrix_inverse", {Matrix({1, 2, 3})}, "matrix_inverse: Illegal matrix expected array with 16 elements"});
    cases.push_back({"matrix_stack_push", {Num(1)}, "matrix_stack_push() - argument must be matrix"});
    cases.push_back({"matrix_stack_set", {Matrix({1})}, "matrix_stack_set() - Illegal matrix"});
    for (Case& c : cases) {
        // The arguments are moved out, so a case can be run once; its name and expected text
        // remain for the failure message. The expected text need only appear somewhere in the
        // error.
        const std::string error = ErrorOf(c.name, std::move(c.args));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // A zero width raises no error for the orthographic builder. It returns the identity, unlike
    // the perspective builders above.
    EXPECT_EQ(Result("matrix_build_projection_ortho", {Num(0), Num(10), Num(1), Num(100)}), kIdentity);
}

TEST_F(MatrixBuiltins, TheStackHoldsFiftyPushesOverItsBase) {
    const auto t = Result("matrix_build", {Num(1), Num(2), Num(3), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1)});
    // Empty means that nothing has been pushed; the base matrix is still there to be read as the
    // top.
    EXPECT_EQ(Number("matrix_stack_is_empty", {}), 1);
    EXPECT_EQ(ErrorOf("matrix_stack_push", {Matrix(t)}), "");
    EXPECT_EQ(Result("matrix_stack_top", {}), t);
    EXPECT_EQ(Number("matrix_stack_is_empty", {}), 0);
    // One push is already done, so counting from 1 to 49 brings the total to fifty. The assertion
    // stops at the first refusal, and the loop index tells which push it was.
    for (int i = 1; i < 50; ++i) ASSERT_EQ(ErrorOf("matrix_stack_push", {}), "") << i;
    EXPECT_NE(ErrorOf("matrix_stack_push", {}).find("matrix_stack_push() - stack is full"), std::string::npos);
    EXPECT_EQ(Result("matrix_stack_top", {}), t) << "plain pushes copy the top";
    // Fifty pushes are undone by fifty pops, and the two extra ones must leave the base in place.
    // Their error texts are not looked at.
    for (int i = 0; i < 52; ++i) ErrorOf("matrix_stack_pop", {});
    EXPECT_EQ(Number("matrix_stack_is_empty", {}), 1);
    // The base is the identity that the reset put there, untouched by the pushes above it.
    EXPECT_EQ(Result("matrix_stack_top", {}), kIdentity);
}
