// Shape tests between instances and points, rectangles, ellipses and segments:
// the compatibility switch, the separating-axis tests on rotated rectangles
// and the corner helpers they use.
#pragma once

class CInstance;
struct SBBox;

// On: bounding boxes are whole numbers with inclusive right and bottom edges
// and every box test adds one to them. Off: exact floats, exclusive edges.
extern bool g_Collision_Compatibility_Mode;

// A quad: four corners x0, y0, x1, y1, x2, y2, x3, y3 in outline order.
struct SQuad {
    float p[8];
};

// The corners of the instance's rotated mask rectangle.
void getPoints(CInstance* inst, SQuad* out);
// Whether (x, y) lies in the ellipse inscribed in the rectangle.
bool InEll(const SBBox& rect, float x, float y);

// Separating-axis tests (touching counts as overlap).
bool sa_checkCollision(const SQuad& a, const SQuad& b);
bool SeparatingAxisCollision(CInstance* a, CInstance* b);
bool SeparatingAxisCollisionPoint(CInstance* inst, float x, float y);
bool SeparatingAxisCollisionBox(CInstance* inst, float x1, float y1, float x2, float y2);
bool SeparatingAxisCollisionEllipse(CInstance* inst, float x1, float y1, float x2, float y2);
bool SeparatingAxisCollisionLine(CInstance* inst, float x1, float y1, float x2, float y2);
