// Simple shapes drawn into the vertex batch with the white texture: the draw
// colour and alpha, clears, points, lines, rectangles and ellipses, and the
// corner colours of quads.
#pragma once

#include <cstdint>

extern uint32_t Draw_Color;  // red lowest, alpha in the top byte
extern uint32_t Draw_Alpha;  // 0-255
// The drawing state a program starts with: opaque black, circles of 24 steps.
inline constexpr uint32_t kStartDrawColour = 0xFF000000u;
inline constexpr uint32_t kStartDrawAlpha = 255;
inline constexpr int kStartCirclePrecision = 24;
extern float g_CoordFixScaleX, g_CoordFixScaleY;
extern float g_GLCoordFixScaleY;
extern int g_circle_steps;
extern uint8_t g_MarkVerts;

// Puts the start state back: circle precision, drawing colour and alpha.
void INITIALIZE_Graphics_Draw();

int GR_Draw_Create_Color(int r, int g, int b);
void ZVKTL_draw_set_colour(int colour);
void ZVKTL_draw_set_alpha(float alpha);
void GR_Draw_Set_Color3(int c1, int c2, int c3);
// The alpha as ZVKTL_draw_set_alpha, then the colour as GR_Draw_Set_Color3.
void GR_Draw_Set_Color4(int c1, int c2, int c3, float alpha);
uint32_t GR_Draw_Get_Color();
uint32_t GR_Draw_Get_D3DColor();
int GR_Draw_Get_Color_Red();
int GR_Draw_Get_Color_Green();
int GR_Draw_Get_Color_Blue();
float GR_Draw_Get_Alpha();

namespace Graphics {
// Four corner colours of a colour and an alpha (0-1); marked with corner
// numbers 0-3 in bits 0 and 16 while g_MarkVerts is set.
uint32_t* GetColourArray(uint32_t colour, float alpha);
}  // namespace Graphics

// Clears colour (the top byte is the alpha cleared to), depth 1.0 and stencil 0.
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);
void GR_Draw_Clear_Depth(float depth);
void GR_Draw_Clear_Stencil(int value);
void GR_Draw_Clear_Ext(bool colourOn, uint32_t colour, bool depthOn, float depth, bool stencilOn, int stencil);
// Registration from the surface unit: while a surface is the target, its size
// and its texture's (false when the window is the target). A surface whose
// texture was rounded up is cleared one column and row beyond its edge.
using ClearSurfaceSource = bool (*)(int* width, int* height, int* textureWidth, int* textureHeight);
void Primitives_SetClearSurfaceSource(ClearSurfaceSource source);

void ZVKTL_draw_point(float x, float y);
void ZVKTL_draw_point_ext(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float w);
void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                          uint32_t c3, bool outline);
void ZVKTL_draw_rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                           bool outline);
void GR_Draw_Circle_Precision(int steps);
int GR_Draw_Get_Circle_Precision();
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_Circle_Ext(float x, float y, float r, uint32_t cCentre, uint32_t cEdge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t cCentre, uint32_t cEdge, bool outline);
// The corner size is the full width and height of the corner ellipse, cut to the box.
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerW, float cornerH, bool outline);
void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float cornerW, float cornerH, uint32_t cCentre,
                           uint32_t cEdge, bool outline);
// A line with a filled head at its end, size long (at most the line's length).
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// A bevelled box: light top-left and dark bottom-right when up, the other way pressed.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t cMin,
                       uint32_t cMid, uint32_t cMax, int direction, bool showBack, bool showBorder);

// User-built primitives: a type, a texture (a slot id, the address of a
// registered page entry, or -1), then up to 1,001 vertices (more are dropped).
// With a page entry, texture coordinates are within the entry's image.
void GR_Draw_Primitive_Begin(int prim, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_Primitive_End();
extern int g_NumPrims;
