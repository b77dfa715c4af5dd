// Drawing depth, views of a rectangle and the world transform with its stack.
#include "runtime/graphics/Transform3D.h"

#include <cmath>

#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"

// Builds view, projection and world matrices from plain numbers and hands them to Graphics, which
// holds the current ones; no copy of the world matrix is cached here. Set forms overwrite the
// world matrix, while add forms read it back, multiply and store it. The projection functions also
// record the projection's kind, depth range and sprite culling choice in globals, which must
// change together with the matrix. The stack saves and restores world matrices only, so view,
// projection and depth are outside it.
float GR_Depth = 0.0f;
bool g_ProjIsOrtho = true;
float g_ProjNear = 1.0f;
float g_ProjFar = 32000.0f;
bool g_SpriteIgnoreCull = false;
int mstacktop = -1;

namespace {

constexpr float kPi = 3.14159265358979323846f;
zvMatrix mstack[kTransformStackSize];

zvMatrix World() {
    zvMatrix world;
    Graphics::GetMatrix(MATRIX_WORLD, world.m);
    return world;
}

void SetWorld(const zvMatrix& m) { Graphics::SetMatrix(MATRIX_WORLD, m.m); }

// The order matters: scaling by 2 and then adding a translation of 10 takes x = 1 to 12, while the
// reverse order gives 22. Multiply gets world as both target and left operand, so it has to cope
// with that overlap.
void AddWorld(const zvMatrix& m) {
    zvMatrix world = World();
    world.Multiply(world, m);
    SetWorld(world);
}

// Writes just the translation cells, relying on a default-constructed zvMatrix being the identity;
// Scaling relies on its zero off-diagonal cells in the same way.
zvMatrix Translation(float x, float y, float z) {
    zvMatrix m;
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

zvMatrix Scaling(float x, float y, float z) {
    zvMatrix m;
    m.m[0] = x, m.m[5] = y, m.m[10] = z;
    return m;
}

zvMatrix RotationAxis(float x, float y, float z, float angle) {
    zvMatrix m;
    zvVector3 axis{x, y, z};
    // The angle is negated here, whereas Rotation passes it to its builder unchanged.
    zvMatrix::CreateRotationAxis(&m, &axis, -angle);
    return m;
}

template <void (*Builder)(zvMatrix*, float)>
zvMatrix Rotation(float angle) {
    zvMatrix m;
    Builder(&m, angle);
    return m;
}

// The view of a rectangle from an eye at distance on its centre's normal,
// turned by angle degrees.
void ViewOfRectangle(float x, float y, float w, float h, float angle, float eyeDistance) {
    const float cx = x + w / 2, cy = y + h / 2;
    const float a = angle * -kPi / 180.0f;
    zvMatrix view;
    // The angle turns the up vector, not the eye: 0 gives up (0, 1, 0), and 90 gives about (-1, 0,
    // 0).
    zvMatrix::LookAtLH(&view, {cx, cy, -eyeDistance}, {cx, cy, 0}, {std::sin(a), std::cos(a), 0});
    Graphics::SetMatrix(MATRIX_VIEW, view.m);
}

}  // namespace

float ClampDepth(float depth) {
    if (depth < -16000.0f) return -16000.0f;
    if (depth > 16000.0f) return 16000.0f;
    return depth;
}

void GR_3D_Set_Depth(float depth) { GR_Depth = ClampDepth(depth); }

// Replaces the view alone; the projection and its recorded facts stay as they were.
void GR_3D_Projection_LookAt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz) {
    zvMatrix view;
    zvMatrix::LookAtLH(&view, {ex, ey, ez}, {tx, ty, tz}, {ux, uy, uz});
    Graphics::SetMatrix(MATRIX_VIEW, view.m);
}

void GR_3D_Projection_LookAt_Ext(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                                 float uz, float fov, float aspect, float zNear, float zFar) {
    GR_3D_Projection_LookAt(ex, ey, ez, tx, ty, tz, ux, uy, uz);
    g_ProjIsOrtho = false;
    g_ProjNear = zNear;
    g_ProjFar = zFar;
    const float s = static_cast<float>(g_RenderTargetActive);
    zvMatrix projection;
    // The factor s multiplies both arguments: in the usual formula a negative s flips the y scale,
    // while the x scale, y scale over aspect, keeps its sign.
    zvMatrix::PerspectiveFovLH(&projection, fov * (kPi / 180.0f) * s, aspect * s, zNear, zFar);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    g_SpriteIgnoreCull = false;
}

void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle) {
    // With the eye at z = -16000, depth 0 lies midway through the range and depth 16000 falls on
    // the far plane at 32000.
    ViewOfRectangle(x, y, w, h, angle, 16000.0f);
    g_ProjIsOrtho = true;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    zvMatrix projection;
    zvMatrix::OrthoLH(&projection, w, -h * static_cast<float>(g_RenderTargetActive), 1.0f, 32000.0f);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    g_SpriteIgnoreCull = true;
}

void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle) {
    // Using w as the eye distance makes the rectangle fill the view at z = 0: for 640 by 480 the
    // window at near plane 1 is 1 by 0.75, which grows to 640 by 480 at distance 640. w must not
    // be 0, as it is a divisor below.
    ViewOfRectangle(x, y, w, h, angle, w);
    g_ProjIsOrtho = false;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    zvMatrix projection;
    zvMatrix::PerspectiveLH(&projection, w / w, static_cast<float>(g_RenderTargetActive) * h / w, 1.0f, 32000.0f);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection.m);
    g_SpriteIgnoreCull = false;
}

void GR_3D_Transform_Set_Identity() { SetWorld(zvMatrix()); }
void GR_3D_Transform_Set_Translation(float x, float y, float z) { SetWorld(Translation(x, y, z)); }
void GR_3D_Transform_Add_Translation(float x, float y, float z) { AddWorld(Translation(x, y, z)); }
void GR_3D_Transform_Set_Scaling(float x, float y, float z) { SetWorld(Scaling(x, y, z)); }
void GR_3D_Transform_Add_Scaling(float x, float y, float z) { AddWorld(Scaling(x, y, z)); }
void GR_3D_Transform_Set_Rotation_X(float angle) { SetWorld(Rotation<zvMatrix::SetXRotation>(angle)); }
void GR_3D_Transform_Add_Rotation_X(float angle) { AddWorld(Rotation<zvMatrix::SetXRotation>(angle)); }
void GR_3D_Transform_Set_Rotation_Y(float angle) { SetWorld(Rotation<zvMatrix::SetYRotation>(angle)); }
void GR_3D_Transform_Add_Rotation_Y(float angle) { AddWorld(Rotation<zvMatrix::SetYRotation>(angle)); }
void GR_3D_Transform_Set_Rotation_Z(float angle) { SetWorld(Rotation<zvMatrix::SetZRotation>(angle)); }
void GR_3D_Transform_Add_Rotation_Z(float angle) { AddWorld(Rotation<zvMatrix::SetZRotation>(angle)); }
void GR_3D_Transform_Set_Rotation_Axis(float x, float y, float z, float angle) {
    SetWorld(RotationAxis(x, y, z, angle));
}
void GR_3D_Transform_Add_Rotation_Axis(float x, float y, float z, float angle) {
    AddWorld(RotationAxis(x, y, z, angle));
}

// Forgets the saved entries but leaves the current world matrix alone.
void GR_3D_Transform_Stack_Clear() { mstacktop = -1; }

bool GR_3D_Transform_Stack_Empty() { return mstacktop < 0; }

bool GR_3D_Transform_Stack_Push() {
    // The top index ends at 50, so the 52nd push in a row is refused.
    if (mstacktop >= kTransformStackSize - 1) return false;
    ++mstacktop;
    mstack[mstacktop] = World();
    return true;
}

bool GR_3D_Transform_Stack_Pop() {
    if (mstacktop < 0) return false;
    SetWorld(mstack[mstacktop]);
    --mstacktop;
    return true;
}

// Restores the saved matrix but keeps its entry, so several objects can start from the same parent
// transform; Discard does the opposite, dropping the entry without touching the world matrix.
bool GR_3D_Transform_Stack_Top() {
    if (mstacktop < 0) return false;
    SetWorld(mstack[mstacktop]);
    return true;
}

bool GR_3D_Transform_Stack_Discard() {
    if (mstacktop < 0) return false;
    --mstacktop;
    return true;
}

void GR_3D_TransformVertex(float& x, float& y, float& z) {
    const zvMatrix w = World();
    const float* m = w.m;
    // The parameters are references, so the inputs are copied before x is overwritten; y and z
    // still need the old values.
    const float px = x, py = y, pz = z;
    x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

void KT_GetMatrix(int) {}

void Transform3D_ResetForTest() {
    GR_Depth = 0.0f;
    g_ProjIsOrtho = true;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    g_SpriteIgnoreCull = false;
    // Resetting the index is enough, since a push writes its entry before it is read. Matrices
    // already set in Graphics are not reset.
    mstacktop = -1;
}
