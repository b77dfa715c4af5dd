// The drawing depth of 2D drawing, the look-at, orthographic and perspective
// views of a rectangle, the world transform with its stack, and transforming
// a vertex by the world matrix. Every matrix goes through Graphics::SetMatrix.
#pragma once

// The z of all 2D drawing, within -16000 to 16000.
extern float GR_Depth;
// The kind and depth range of the projection last set.
extern bool g_ProjIsOrtho;
extern float g_ProjNear;
extern float g_ProjFar;
// Whether sprite drawing skips its view culling: set by an orthographic
// projection, cleared by a perspective one (the sprites' ms_ignoreCull).
extern bool g_SpriteIgnoreCull;
// The world transform stack: 51 entries, the top index -1 when empty.
constexpr int kTransformStackSize = 51;
extern int mstacktop;

float ClampDepth(float depth);
void GR_3D_Set_Depth(float depth);
void GR_3D_Projection_LookAt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz);
// The look-at view, then a perspective projection (field of view in degrees).
void GR_3D_Projection_LookAt_Ext(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                                 float uz, float fov, float aspect, float zNear, float zFar);
void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle);
void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle);

// Set forms replace the world matrix; add forms apply after it (world * M).
void GR_3D_Transform_Set_Identity();
void GR_3D_Transform_Set_Translation(float x, float y, float z);
void GR_3D_Transform_Add_Translation(float x, float y, float z);
void GR_3D_Transform_Set_Scaling(float x, float y, float z);
void GR_3D_Transform_Add_Scaling(float x, float y, float z);
void GR_3D_Transform_Set_Rotation_X(float angle);
void GR_3D_Transform_Add_Rotation_X(float angle);
void GR_3D_Transform_Set_Rotation_Y(float angle);
void GR_3D_Transform_Add_Rotation_Y(float angle);
void GR_3D_Transform_Set_Rotation_Z(float angle);
void GR_3D_Transform_Add_Rotation_Z(float angle);
void GR_3D_Transform_Set_Rotation_Axis(float x, float y, float z, float angle);
void GR_3D_Transform_Add_Rotation_Axis(float x, float y, float z, float angle);

void GR_3D_Transform_Stack_Clear();
bool GR_3D_Transform_Stack_Empty();
// False on a full stack (push) or an empty one (the others); nothing changes then.
bool GR_3D_Transform_Stack_Push();
bool GR_3D_Transform_Stack_Pop();
bool GR_3D_Transform_Stack_Top();
bool GR_3D_Transform_Stack_Discard();

// (x, y, z, 1) * world, without division by w.
void GR_3D_TransformVertex(float& x, float& y, float& z);
// An empty operation kept for the interface.
void KT_GetMatrix(int kind);

// Depth, projection facts and the stack back at their start values (tests).
void Transform3D_ResetForTest();
