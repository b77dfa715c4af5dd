/*
 * Builds, combines and applies 4x4 matrices that scripts hold as flat arrays of 16 numbers.
 * Arguments are copied into zvMatrix values by ReadMatrix, worked on there, and sent back through
 * NewArray or Output. The current view, projection and world matrices live in Graphics, and
 * changing one goes through ZVKTL_SetMatrix, which also refreshes the view extents. The script's
 * matrix stack is separate state shared by the matrix_stack_ handlers. Nothing here copies its top
 * into the current matrices, so a script has to pass it to matrix_set itself.
 */
#include "runtime/builtins/drawing/MatrixFunctions.h"

#include <cmath>
#include <string>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"

namespace {

// Entry 0 is the base and is never popped, so 51 entries leave room for 50 pushes.
constexpr int kStackSize = 51;
zvMatrix g_matstack[kStackSize];
// Index of the top entry, not a count: it runs from 0 (just the base) to kStackSize - 1.
int g_matstacktop = 0;

// Doubles as the type test: null means that the value is no array, or an array without storage.
RefDynamicArrayOfRValue* ArrayOf(RValue* v) { return KIND_OF(v) == KIND_ARRAY ? v->pRefArray : nullptr; }
// Gives -1 for a non-array, so one comparison with the wanted length also rejects wrong types. An
// empty array gives 0.
int LengthOf(RValue* v) {
    RefDynamicArrayOfRValue* a = ArrayOf(v);
    return a ? a->m_length : -1;
}

zvMatrix ReadMatrix(RValue* v) {
    zvMatrix m;
    RefDynamicArrayOfRValue* a = ArrayOf(v);
    // Missing elements become 0, and a value that is no array yields an all-zero matrix. Callers
    // that need a full matrix check the length first.
    for (int i = 0; i < 16; ++i) m.m[i] = a && i < a->m_length ? float(REAL_RValue(&a->m_items[i])) : 0.0f;
    return m;
}

// Script numbers are doubles, so the float is widened. It keeps its float rounding: 0.1f reads
// back as about 0.100000001.
void Store(RValue* container, int index, float value) {
    RValue v;
    v.kind = KIND_NUMBER;
    v.flags = 0;
    v.val = double(value);
    SET_RValue(container, &v, nullptr, index);
}

void NewArray(RValue& result, const float* values, int n) {
    resultset::SetNewArray(result, 0);
    // Stores the highest index first, so later stores fall inside the range already named.
    for (int i = n - 1; i >= 0; --i) Store(&result, i, values[i]);
}

// Writes into the caller's array when it gave one at `at` (which must hold n
// elements), else returns a new array.
void Output(RValue& result, int argc, RValue* args, int at, const float* values, int n, const char* name) {
    // The position after the required arguments is the optional output array. matrix_multiply
    // passes 2, so two arguments give a new array and three write into args[2]. In that second
    // case the result value is not touched here.
    if (argc <= at) return NewArray(result, values, n);
    // LengthOf gives -1 for a non-array, so a wrong type ends in this same error.
    if (LengthOf(&args[at]) != n)
        return ZVError("%s::Illegal result matrix, expecting an array with %d elements", name, n);
    for (int i = 0; i < n; ++i) Store(&args[at], i, values[i]);
}

// Takes the number of required arguments and allows one more for the output array. On false the
// error has already been raised, so the caller just returns.
bool CountIs(int argc, int low, const char* name) {
    if (argc == low || argc == low + 1) return true;
    ZVError("%s::Illegal argument count expected %d or %d got %d", name, low, low + 1, argc);
    return false;
}

void F_MatrixGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1 && argc != 2) return ZVError("matrix_get::Illegal argument count expected 1 or 2 got %d", argc);
    const int kind = ZVGetInt32(args, 0);
    // The check must come before the cast below, since kind is a free number from the script.
    if (kind < 0 || kind > 2) return ZVError("Illegal matrix type");
    float m[16];
    Graphics::GetMatrix(static_cast<eMatrix>(kind), m);
    Output(result, argc, args, 1, m, 16, "matrix_get");
}

void F_MatrixSet(RValue&, CInstance*, CInstance*, int, RValue* args) { ZVKTL_SetMatrix(ZVGetInt32(args, 0), &args[1]); }

void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const zvMatrix m;
    NewArray(result, m.m, 16);
}

// Arguments 0 to 2 are the translation, 3 to 5 the rotations about x, y and z, and 6 to 8 the
// scale. The angles are handed to the rotation setters unconverted.
void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 9, "matrix_build")) return;
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = ZVGetFloat(args, i);
    zvMatrix rx, ry, rz, r;
    zvMatrix::SetXRotation(&rx, v[3]);
    zvMatrix::SetYRotation(&ry, v[4]);
    zvMatrix::SetZRotation(&rz, v[5]);
    r.Multiply(ry, rx);
    // Here and below the destination is also an operand, so this relies on Multiply coping with
    // its own object as input.
    r.Multiply(r, rz);
    zvMatrix s;
    s.m[0] = v[6], s.m[5] = v[7], s.m[10] = v[8];
    r.Multiply(r, s);
    // Written in after the products so that neither rotation nor scale alters it: with x = 10 and
    // a scale of 2, m[12] is still 10.
    r.m[12] = v[0], r.m[13] = v[1], r.m[14] = v[2];
    Output(result, argc, args, 9, r.m, 16, "matrix_build");
}

void F_MatrixBuildLookAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 9, "matrix_build_lookat")) return;
    const zvVector3 from{ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2)};
    const zvVector3 to{ZVGetFloat(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5)};
    const zvVector3 up{ZVGetFloat(args, 6), ZVGetFloat(args, 7), ZVGetFloat(args, 8)};
    zvMatrix m;
    zvMatrix::LookAtLH(&m, from, to, up);
    Output(result, argc, args, 9, m.m, 16, "matrix_build_lookat");
}

void F_MatrixBuildOrtho(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 4, "matrix_build_projection_ortho")) return;
    zvMatrix m;
    zvMatrix::OrthoLH(&m, ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3));
    Output(result, argc, args, 4, m.m, 16, "matrix_build_projection_ortho");
}

void F_MatrixBuildPerspective(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 4, "matrix_build_projection_perspective")) return;
    const float w = ZVGetFloat(args, 0), h = ZVGetFloat(args, 1);
    // The projection divides by width and height, so zero is refused before the matrix is built.
    if (w == 0 || h == 0) return ZVError("matrix_build_projection_perspective() - can't have width or height of zero");
    zvMatrix m;
    zvMatrix::PerspectiveLH(&m, w, h, ZVGetFloat(args, 2), ZVGetFloat(args, 3));
    Output(result, argc, args, 4, m.m, 16, "matrix_build_projection_perspective");
}

void F_MatrixBuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 4, "matrix_build_projection_perspective_fov")) return;
    const float fov = ZVGetFloat(args, 0), aspect = ZVGetFloat(args, 1);
    if (fov == 0 || aspect == 0)
        return ZVError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    zvMatrix m;
    // Scripts give the angle in degrees and the builder takes radians: 60 becomes about 1.0472.
    // The product is computed in double and narrowed once.
    zvMatrix::PerspectiveFovLH(&m, float(fov * M_PI / 180.0), aspect, ZVGetFloat(args, 2), ZVGetFloat(args, 3));
    Output(result, argc, args, 4, m.m, 16, "matrix_build_projection_perspective_fov");
}

void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2 && argc != 3) return ZVError("Illegal argument count expected 2 or 3 got %d", argc);
    if (!ArrayOf(&args[0]) || !ArrayOf(&args[1])) return ZVError("Illegal argument type expected array");
    if (LengthOf(&args[0]) != 16 || LengthOf(&args[1]) != 16)
        return ZVError("Illegal matrix expected array with 16 elements");
    zvMatrix m;
    // Both operands are copied out of their arrays before the output is written, so a script may
    // name one of its inputs as the output array.
    m.Multiply(ReadMatrix(&args[0]), ReadMatrix(&args[1]));
    Output(result, argc, args, 2, m.m, 16, "matrix_multiply");
}

void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Any other count returns without an error and leaves the result as it was.
    if (argc < 4 || argc > 6) return;
    if (!ArrayOf(&args[0])) return ZVError("Illegal argument type");
    // A shorter array reads as zeros past its end, never beyond it.
    const zvMatrix mm = ReadMatrix(&args[0]);
    const float* m = mm.m;
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2), z = ZVGetFloat(args, 3);
    // Without a w the point counts as having w = 1, and three numbers come back with no fourth
    // component. The vertex is a row vector, so the translation sits in m[12] to m[14]: an
    // identity matrix with m[12] = 10 takes (1, 2, 3) to (11, 2, 3).
    if (argc == 4) {
        const float out[3] = {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                              x * m[2] + y * m[6] + z * m[10] + m[14]};
        return NewArray(result, out, 3);
    }
    // An undefined w stands for 1, which lets a script skip it and still name an output array.
    // With w = 0 the translation terms drop out, as suits a direction.
    const float w = KIND_OF(&args[4]) == KIND_UNDEFINED ? 1.0f : ZVGetFloat(args, 4);
    const float out[4] = {x * m[0] + y * m[4] + z * m[8] + w * m[12], x * m[1] + y * m[5] + z * m[9] + w * m[13],
                          x * m[2] + y * m[6] + z * m[10] + w * m[14], x * m[3] + y * m[7] + z * m[11] + w * m[15]};
    // The four numbers go into the last argument when it is an array, else into a new one.
    const bool intoArray = argc == 6 && ArrayOf(&args[5]);
    // Output compares the count with position 5: passing 5 asks for a new array, 6 writes into
    // args[5]. A sixth argument that is not an array therefore gives a new array rather than an
    // error.
    Output(result, intoArray ? 6 : 5, args, 5, out, 4, "matrix_transform_vertex");
}

void F_MatrixInverse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1 && argc != 2) return ZVError("matrix_inverse: Illegal argument count expected 1 got %d", argc);
    if (!ArrayOf(&args[0])) return ZVError("matrix_inverse: Illegal argument type expected array");
    if (LengthOf(&args[0]) != 16) return ZVError("matrix_inverse: Illegal matrix expected array with 16 elements");
    zvMatrix m = ReadMatrix(&args[0]);
    // Inversion works on the copy, so the script's input array is unchanged. On failure the result
    // is undefined, and an output array given as second argument is not written.
    if (!m.Invert()) {
        FREE_RValue(&result);
        result.kind = KIND_UNDEFINED;
        return;
    }
    Output(result, argc, args, 1, m.m, 16, "matrix_inverse");
}

void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The new entry goes to g_matstacktop + 1, so the last usable top for a push is kStackSize -
    // 2, that is 49.
    if (g_matstacktop >= kStackSize - 1) return ZVError("matrix_stack_push() - stack is full");
    if (argc > 0) {
        if (!ArrayOf(&args[0])) return ZVError("matrix_stack_push() - argument must be matrix");
        if (LengthOf(&args[0]) != 16) return ZVError("matrix_stack_push() - matrix not valid");
        const zvMatrix m = ReadMatrix(&args[0]);
        // The given matrix is the left operand and the old top the right one, so an entry carries
        // the product of those pushed beneath it. The old top is not modified, which is why a pop
        // needs no more than a step down.
        g_matstack[g_matstacktop + 1].Multiply(m, g_matstack[g_matstacktop]);
    } else {
        g_matstack[g_matstacktop + 1] = g_matstack[g_matstacktop];
    }
    // The top moves only after the new entry is complete, so a refused argument leaves the stack
    // as it was.
    ++g_matstacktop;
}

void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Popping at the base is no error: the base entry stays and goes back to identity.
    if (g_matstacktop > 0)
        --g_matstacktop;
    else
        g_matstack[0].SetIdentity();
}

void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1 || !ArrayOf(&args[0])) return ZVError("matrix_stack_set() - expects matrix");
    if (LengthOf(&args[0]) != 16) return ZVError("matrix_stack_set() - Illegal matrix");
    // Replaces the top outright, with no multiplication by the entry below. Later pushes build on
    // the new value.
    g_matstack[g_matstacktop] = ReadMatrix(&args[0]);
}

void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int, RValue*) { MatrixStack_Reset(); }

void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The script gets a copy, so changing the array does not change the stack.
    NewArray(result, g_matstack[g_matstacktop].m, 16);
}

void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.kind = KIND_BOOL;
    result.flags = 0;
    // Empty means that the top is at the base, even if matrix_stack_set has put something other
    // than identity there.
    result.val = g_matstacktop == 0 ? 1.0 : 0.0;
}

}  // namespace

// All checks come before the first change, so a bad kind or array leaves the current matrix and
// the extents untouched.
void ZVKTL_SetMatrix(int kind, RValue* matrix) {
    if (kind < 0 || kind > 2) return ZVError("Illegal matrix type");
    if (!ArrayOf(matrix)) return ZVError("Illegal argument type, expecting matrix");
    if (LengthOf(matrix) != 16) return ZVError("Illegal matrix");
    const zvMatrix m = ReadMatrix(matrix);
    Graphics::SetMatrix(static_cast<eMatrix>(kind), m.m);
    // The extents depend on view and projection together, so the one being set is taken from m and
    // its partner is read back from Graphics. A new world matrix does not affect them.
    if (kind == MATRIX_PROJECTION) {
        zvMatrix view;
        Graphics::GetMatrix(MATRIX_VIEW, view.m);
        // Uses the projection as the script gave it, not one read back, so there is no flip to
        // undo as in the view branch.
        UpdateViewExtents(view.m, m.m, nullptr, nullptr);
    } else if (kind == MATRIX_VIEW) {
        zvMatrix projection;
        Graphics::GetMatrix(MATRIX_PROJECTION, projection.m);
        // The window's projection carries a vertical flip the extents must not see.
        if (g_RenderTargetActive == 1) {
            zvMatrix flip;
            // Identity with -1 for y: multiplying by it negates y a second time, so an m[5] of
            // -0.5 becomes 0.5 again. Only the local copy changes, not the device's matrix.
            flip.m[5] = -1;
            projection.Multiply(projection, flip);
        }
        UpdateViewExtents(m.m, projection.m, nullptr, nullptr);
    }
}

void MatrixStack_Reset() {
    g_matstacktop = 0;
    // Resetting the base is enough. Entries above it keep old contents, but a push overwrites an
    // entry before it becomes the top.
    g_matstack[0].SetIdentity();
}

void InitMatrixFunctions() {
    // A count of -1 accepts any number of arguments, so handlers registered this way check argc
    // themselves.
    Function_Add("matrix_get", F_MatrixGet, -1, false);
    Function_Add("matrix_set", F_MatrixSet, 2, false);
    Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0, false);
    Function_Add("matrix_build", F_MatrixBuild, -1, false);
    Function_Add("matrix_build_lookat", F_MatrixBuildLookAt, -1, false);
    Function_Add("matrix_build_projection_ortho", F_MatrixBuildOrtho, -1, false);
    Function_Add("matrix_build_projection_perspective", F_MatrixBuildPerspective, -1, false);
    Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, -1, false);
    Function_Add("matrix_multiply", F_MatrixMultiply, -1, false);
    Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4, false);
    Function_Add("matrix_inverse", F_MatrixInverse, -1, false);
}

void InitMatrixStackFunctions() {
    Function_Add("matrix_stack_push", F_MatrixStackPush, 0, false);
    Function_Add("matrix_stack_pop", F_MatrixStackPop, 0, false);
    Function_Add("matrix_stack_set", F_MatrixStackSet, 1, false);
    Function_Add("matrix_stack_clear", F_MatrixStackClear, 0, false);
    Function_Add("matrix_stack_top", F_MatrixStackTop, 0, false);
    Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, false);
}
