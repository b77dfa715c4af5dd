// Bounding polygons of a posed skeleton, and clipping of triangles against a
// convex clipping polygon.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// Answers hit tests on the bounding boxes of a posed skeleton and cuts triangles to a convex
// clipping polygon. spSkeletonBounds_update stores the boxes as world polygons, and the point and
// segment queries read that stored state, so it has to run again after the pose changes. Clipping
// is a bracket: spSkeletonClipping_clipStart stores the polygon, spSkeletonClipping_clipTriangles
// fills the clipped arrays, and spSkeletonClipping_clipEnd or spSkeletonClipping_clipEnd2 closes
// it. Both halves keep their buffers from one use to the next.
spPolygon* PolygonCreate() { return NewZeroed<spPolygon>(); }

void PolygonDispose(spPolygon* polygon) {
    if (!polygon) return;
    _spFree(polygon->vertices);
    _spFree(polygon);
}

// Only ever grows, and counts floats, not points. The contents are kept, but new space is not
// filled.
void PolygonReserve(spPolygon* polygon, int count) {
    if (count <= polygon->capacity) return;
    polygon->vertices = static_cast<float*>(_spRealloc(polygon->vertices, sizeof(float) * static_cast<size_t>(count)));
    polygon->capacity = count;
}

// Twice the signed area in y-up terms (positive: counter-clockwise).
float SignedArea(const float* v, int count) {
    float area = 0;
    for (int i = 0; i < count; i += 2) {
        // Wraps round, so the last point pairs with the first. The unit square (0,0), (1,0),
        // (1,1), (0,1) sums to 2, twice its area and positive.
        const int j = (i + 2) % count;
        area += v[i] * v[j + 1] - v[j] * v[i + 1];
    }
    return area;
}

// Takes the cross product of the two edges that meet at each corner; its sign is the direction of
// the turn, and the turns may not differ.
bool IsConvex(const float* v, int count) {
    int sign = 0;
    const int n = count / 2;
    for (int i = 0; i < n; ++i) {
        const float* a = v + 2 * i;
        const float* b = v + 2 * ((i + 1) % n);
        const float* c = v + 2 * ((i + 2) % n);
        const float cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        // A straight corner or a repeated point has no turn and says nothing about direction.
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    // Still 0 when no corner turned: the points lie on one line and enclose nothing to clip to.
    return sign != 0;
}

struct ClipPoint {
    float x, y;  // position
    float l[3];  // weights of the source triangle's corners
};

// Sutherland-Hodgman against each edge of a counter-clockwise polygon.
int ClipPolygon(const float* clip, int clipCount, ClipPoint* in, int inCount, ClipPoint* scratch) {
    // The two buffers change roles after each edge, so each must have room for the largest result.
    ClipPoint* input = in;
    ClipPoint* output = scratch;
    const int edges = clipCount / 2;
    for (int e = 0; e < edges && inCount > 0; ++e) {
        const float ex = clip[2 * e], ey = clip[2 * e + 1];
        const float fx = clip[2 * ((e + 1) % edges)], fy = clip[2 * ((e + 1) % edges) + 1];
        int outCount = 0;
        for (int i = 0; i < inCount; ++i) {
            const ClipPoint& p = input[i];
            const ClipPoint& q = input[(i + 1) % inCount];
            // Positive when the point lies left of the edge, which is inside for a
            // counter-clockwise polygon. For the edge (0,0) to (1,0), the point (0,2) gives 2.
            const float sp = (fx - ex) * (p.y - ey) - (fy - ey) * (p.x - ex);
            const float sq = (fx - ex) * (q.y - ey) - (fy - ey) * (q.x - ex);
            // A point exactly on the edge counts as inside. `q` is not added here, because it gets
            // its own turn as `p`.
            if (sp >= 0) output[outCount++] = p;
            if ((sp >= 0) != (sq >= 0)) {
                // Share of the way from p to q at which the edge is crossed: sp = 2 and sq = -1
                // give 2/3. The divisor cannot be zero, since exactly one of the two is negative.
                const float t = sp / (sp - sq);
                ClipPoint r;
                r.x = p.x + (q.x - p.x) * t;
                r.y = p.y + (q.y - p.y) * t;
                // The weights move along with the position, so UVs can be worked out later for
                // points that were not in the mesh.
                for (int k = 0; k < 3; ++k) r.l[k] = p.l[k] + (q.l[k] - p.l[k]) * t;
                output[outCount++] = r;
            }
        }
        ClipPoint* swap = input;
        input = output;
        output = swap;
        inCount = outCount;
    }
    // After an odd number of edges the result stands in `scratch`; it is copied back because the
    // caller reads `in`.
    if (input != in) std::memcpy(in, input, sizeof(ClipPoint) * static_cast<size_t>(inCount));
    return inCount;
}

void ShortAdd(spUnsignedShortArray* array, unsigned short value) {
    Push(array->items, array->size, array->capacity, value);
}

}  // namespace

extern "C" {

spSkeletonBounds* spSkeletonBounds_create(void) { return NewZeroed<spSkeletonBounds>(); }

void spSkeletonBounds_dispose(spSkeletonBounds* self) {
    if (!self) return;
    // Goes up to capacity, not count: polygons left unused by the last update still exist and own
    // memory.
    for (int i = 0; i < self->capacity; ++i) PolygonDispose(self->polygons[i]);
    _spFree(self->polygons);
    // Frees only the array of pointers; the attachments in it are borrowed.
    _spFree(self->boundingBoxes);
    _spFree(self);
}

void spSkeletonBounds_update(spSkeletonBounds* self, spSkeleton* skeleton, int updateAabb) {
    if (!self || !skeleton) return;
    // Only the count is reset, so polygons from earlier updates are used again without new
    // allocations.
    self->count = 0;
    // Starts inside out, so the first vertex replaces all four limits.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        spAttachment* attachment = slot->attachment;
        if (!attachment || attachment->type != SP_ATTACHMENT_BOUNDING_BOX) continue;
        spBoundingBoxAttachment* box = reinterpret_cast<spBoundingBoxAttachment*>(attachment);
        if (self->count == self->capacity) {
            const int grown = self->capacity < 4 ? 4 : self->capacity * 2;
            self->polygons =
                static_cast<spPolygon**>(_spRealloc(self->polygons, sizeof(spPolygon*) * static_cast<size_t>(grown)));
            self->boundingBoxes = static_cast<spBoundingBoxAttachment**>(
                _spRealloc(self->boundingBoxes, sizeof(spBoundingBoxAttachment*) * static_cast<size_t>(grown)));
            // The new places hold no valid pointers yet. Filling them now keeps the rule that each
            // place below capacity has a polygon.
            for (int k = self->capacity; k < grown; ++k) self->polygons[k] = PolygonCreate();
            self->capacity = grown;
        }
        spPolygon* polygon = self->polygons[self->count];
        self->boundingBoxes[self->count] = box;
        ++self->count;
        // Counts floats, two per point, and so does `polygon->count`.
        const int n = box->super.worldVerticesLength;
        PolygonReserve(polygon, n);
        polygon->count = n;
        spVertexAttachment_computeWorldVertices(&box->super, slot, 0, n, polygon->vertices, 0, 2);
        if (updateAabb) {
            for (int v = 0; v + 1 < n; v += 2) {
                minX = std::fmin(minX, polygon->vertices[v]);
                minY = std::fmin(minY, polygon->vertices[v + 1]);
                maxX = std::fmax(maxX, polygon->vertices[v]);
                maxY = std::fmax(maxY, polygon->vertices[v + 1]);
            }
        }
    }
    // With `updateAabb` at 0 the earlier limits stay as they were, so
    // spSkeletonBounds_aabbContainsPoint then answers for an older pose.
    if (updateAabb) {
        // Without any box the limits would still be inside out at plus and minus FLT_MAX.
        if (self->count == 0) minX = minY = maxX = maxY = 0;
        self->minX = minX;
        self->minY = minY;
        self->maxX = maxX;
        self->maxY = maxY;
    }
}

int spSkeletonBounds_aabbContainsPoint(const spSkeletonBounds* self, float x, float y) {
    return self && x >= self->minX && x <= self->maxX && y >= self->minY && y <= self->maxY;
}

// Counts the edges crossed to the left of the point; an odd number means inside. In the square
// from (0,0) to (4,4), the point (2,1) passes only the edge at x = 0, so it is inside.
int spPolygon_containsPoint(const spPolygon* polygon, float x, float y) {
    const float* v = polygon->vertices;
    const int n = polygon->count;
    bool inside = false;
    // `j` starts at the last point, which brings in the closing edge.
    for (int i = 0, j = n - 2; i + 1 < n; j = i, i += 2) {
        const float yi = v[i + 1], yj = v[j + 1];
        // One end is tested with < and the other with >=, so a corner exactly at height y is not
        // counted twice where an edge from below meets one from above. Level edges never pass,
        // which keeps yj - yi from being zero below.
        if ((yi < y && yj >= y) || (yj < y && yi >= y)) {
            const float xi = v[i], xj = v[j];
            if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
        }
    }
    return inside;
}

// Tests the segment against the outline only: one that lies wholly inside crosses no edge and
// gives 0.
int spPolygon_intersectsSegment(const spPolygon* polygon, float x1, float y1, float x2, float y2) {
    const float* v = polygon->vertices;
    const int n = polygon->count;
    if (n < 4) return 0;
    const float width12 = x1 - x2, height12 = y1 - y2;
    const float det1 = x1 * y2 - y1 * x2;
    float x3 = v[n - 2], y3 = v[n - 1];
    for (int i = 0; i + 1 < n; i += 2) {
        const float x4 = v[i], y4 = v[i + 1];
        const float det2 = x3 * y4 - y3 * x4;
        const float width34 = x3 - x4, height34 = y3 - y4;
        const float det3 = width12 * height34 - height12 * width34;
        // Zero means the two lines are parallel and have no single crossing point, so the edge is
        // passed over.
        if (det3 != 0) {
            const float x = (det1 * width34 - width12 * det2) / det3;
            const float y = (det1 * height34 - height12 * det2) / det3;
            // The crossing is that of two endless lines, so it must also lie within both the edge
            // and the segment. Checking x and y covers upright and level lines.
            const bool onFirst =
                ((x >= x3 && x <= x4) || (x >= x4 && x <= x3)) && ((y >= y3 && y <= y4) || (y >= y4 && y <= y3));
            const bool onSecond =
                ((x >= x1 && x <= x2) || (x >= x2 && x <= x1)) && ((y >= y1 && y <= y2) || (y >= y2 && y <= y1));
            if (onFirst && onSecond) return 1;
        }
        x3 = x4;
        y3 = y4;
    }
    return 0;
}

// Boxes stand in slot order and the first hit wins. The limits of the whole skeleton are not
// tested here; a caller can do that first with spSkeletonBounds_aabbContainsPoint as a cheap
// filter.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(const spSkeletonBounds* self, float x, float y) {
    if (!self) return nullptr;
    for (int i = 0; i < self->count; ++i)
        if (spPolygon_containsPoint(self->polygons[i], x, y)) return self->boundingBoxes[i];
    return nullptr;
}

spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(const spSkeletonBounds* self, float x1, float y1, float x2,
                                                            float y2) {
    if (!self) return nullptr;
    for (int i = 0; i < self->count; ++i)
        if (spPolygon_intersectsSegment(self->polygons[i], x1, y1, x2, y2)) return self->boundingBoxes[i];
    return nullptr;
}

// Compares pointers, not names. The polygon stays owned by the bounds, and the next update may
// overwrite it.
spPolygon* spSkeletonBounds_getPolygon(const spSkeletonBounds* self, const spBoundingBoxAttachment* box) {
    if (!self) return nullptr;
    for (int i = 0; i < self->count; ++i)
        if (self->boundingBoxes[i] == box) return self->polygons[i];
    return nullptr;
}

spSkeletonClipping* spSkeletonClipping_create(void) {
    spSkeletonClipping* self = NewZeroed<spSkeletonClipping>();
    self->clippingPolygon = FloatArrayCreate();
    self->clippedVertices = FloatArrayCreate();
    self->clippedUVs = FloatArrayCreate();
    self->clippedTriangles = NewZeroed<spUnsignedShortArray>();
    return self;
}

void spSkeletonClipping_dispose(spSkeletonClipping* self) {
    if (!self) return;
    FloatArrayDispose(self->clippingPolygon);
    FloatArrayDispose(self->clippedVertices);
    FloatArrayDispose(self->clippedUVs);
    _spFree(self->clippedTriangles->items);
    _spFree(self->clippedTriangles);
    _spFree(self);
}

// Returns 1 only when clipping has begun. While one clip is active a second is refused and the
// first stays in force.
int spSkeletonClipping_clipStart(spSkeletonClipping* self, spSlot* slot, spClippingAttachment* clip) {
    if (!self || !slot || !clip || self->clipAttachment) return 0;
    const int n = clip->super.worldVerticesLength;
    // A polygon needs three points, so six floats, and an even number of them.
    if (n < 6 || (n & 1)) return 0;
    spFloatArray* polygon = self->clippingPolygon;
    FloatArrayClear(polygon);
    // Brings the array to its full size first, because the call below writes straight into
    // `items`.
    for (int i = 0; i < n; ++i) FloatArrayAdd(polygon, 0);
    spVertexAttachment_computeWorldVertices(&clip->super, slot, 0, n, polygon->items, 0, 2);
    if (!IsConvex(polygon->items, n)) return 0;
    if (SignedArea(polygon->items, n) < 0) {
        // Reverse the winding so every edge keeps the inside on its left.
        for (int i = 0, j = n - 2; i < j; i += 2, j -= 2) {
            std::swap(polygon->items[i], polygon->items[j]);
            std::swap(polygon->items[i + 1], polygon->items[j + 1]);
        }
    }
    // Set last: it is the mark of active clipping, so a refused polygon leaves clipping off.
    self->clipAttachment = clip;
    return 1;
}

// Meant to be called for each slot in turn; it does nothing until the clip's end slot comes by. If
// that slot may never come, spSkeletonClipping_clipEnd2 closes the clip without the test.
void spSkeletonClipping_clipEnd(spSkeletonClipping* self, spSlot* slot) {
    if (self && self->clipAttachment && slot && self->clipAttachment->endSlot == slot->data)
        spSkeletonClipping_clipEnd2(self);
}

void spSkeletonClipping_clipEnd2(spSkeletonClipping* self) {
    if (!self || !self->clipAttachment) return;
    self->clipAttachment = nullptr;
    FloatArrayClear(self->clippingPolygon);
    FloatArrayClear(self->clippedVertices);
    FloatArrayClear(self->clippedUVs);
    self->clippedTriangles->size = 0;
}

int spSkeletonClipping_isClipping(const spSkeletonClipping* self) { return self && self->clipAttachment; }

// Replaces the result of the previous call, so the arrays must be used before the next one.
// `stride` counts floats and applies to both `vertices` and `uvs`; the output is packed two floats
// to a vertex.
void spSkeletonClipping_clipTriangles(spSkeletonClipping* self, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride) {
    if (!self) return;
    FloatArrayClear(self->clippedVertices);
    FloatArrayClear(self->clippedUVs);
    self->clippedTriangles->size = 0;
    if (!self->clipAttachment || stride < 2) return;
    const float* clip = self->clippingPolygon->items;
    const int clipCount = self->clippingPolygon->size;
    const int vertexCount = verticesLength / stride;
    // A triangle clipped by a convex polygon of k edges has at most 3 + k corners.
    const int room = 3 + clipCount / 2 + 1;
    // One block for both buffers of ClipPolygon: the triangle in the first half, scratch in the
    // second. A clip of four points gives room = 3 + 4 + 1 = 8, so 16 points.
    ClipPoint* points = NewZeroed<ClipPoint>(static_cast<size_t>(room) * 2);
    for (int t = 0; t + 2 < trianglesLength; t += 3) {
        int corner[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            corner[k] = triangles[t + k];
            // An index beyond the vertices drops its whole triangle, and the rest go on.
            if (corner[k] >= vertexCount) valid = false;
        }
        if (!valid) continue;
        for (int k = 0; k < 3; ++k) {
            points[k].x = vertices[corner[k] * stride];
            points[k].y = vertices[corner[k] * stride + 1];
            points[k].l[0] = points[k].l[1] = points[k].l[2] = 0;
            // Each corner starts as itself: corner 1 has the weights 0, 1, 0.
            points[k].l[k] = 1;
        }
        // Clipping keeps the triangle's winding, and so does the fan.
        const int count = ClipPolygon(clip, clipCount, points, 3, points + room);
        if (count < 3) continue;
        const int base = self->clippedVertices->size / 2;
        // Indices are unsigned short, and larger ones would wrap round to wrong vertices.
        // Triangles added before this point are kept.
        if (base + count > 65535) break;
        for (int i = 0; i < count; ++i) {
            FloatArrayAdd(self->clippedVertices, points[i].x);
            FloatArrayAdd(self->clippedVertices, points[i].y);
            float u = 0, v = 0;
            // Mixes the corner UVs by weight: a point halfway between corners 0 and 1 has weights
            // 0.5, 0.5, 0 and gets the mean of their UVs.
            for (int k = 0; k < 3; ++k) {
                u += points[i].l[k] * uvs[corner[k] * stride];
                v += points[i].l[k] * uvs[corner[k] * stride + 1];
            }
            FloatArrayAdd(self->clippedUVs, u);
            FloatArrayAdd(self->clippedUVs, v);
        }
        // A fan from the first point, which works because a triangle cut by a convex polygon stays
        // convex. Five points give (0,1,2), (0,2,3) and (0,3,4), each raised by `base`.
        for (int i = 1; i + 1 < count; ++i) {
            const unsigned short a = static_cast<unsigned short>(base);
            const unsigned short b = static_cast<unsigned short>(base + i);
            const unsigned short c = static_cast<unsigned short>(base + i + 1);
            ShortAdd(self->clippedTriangles, a);
            ShortAdd(self->clippedTriangles, b);
            ShortAdd(self->clippedTriangles, c);
        }
    }
    _spFree(points);
}

}  // extern "C"
