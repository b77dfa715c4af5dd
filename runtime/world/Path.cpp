// Paths and the path resource table.
#include "runtime/world/Path.h"
#include "runtime/graphics/BatchVertices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"

namespace {

// Keeps paths as editable control points and turns them into computed points with running lengths,
// from which positions, speeds and drawing are taken. Edits end in ComputeInternal, which rebuilds
// the whole computed list and then measures it, apart from Clear, which empties both lists;
// GetPosition reads only the computed result. The table g_paths owns the path resources and
// identifies them by index: deleting empties a slot and adding goes to the end, so the other
// indices do not move.
constexpr float kPi = 3.1415927f;
// A smooth path never halves deeper than this, whatever the data file stores:
// each level can double the points of a piece.
constexpr int kMaxSmoothDepth = 8;
// Position and colour, the layout of the line-strip vertices.
constexpr int kVertexFormatPositionColour = 16;

const SPathPoint kOutsidePoint{0, 0, 1};

// The segments a drawn path is cut into: one every 4 pixels of length (the
// nearest whole number, ties to even), but never more vertices than one batch
// request may hold, so a longer path has longer segments that still run from
// its start to its end. A length too large to measure draws nothing.
long DrawSegments(float length, bool closed) {
    if (!std::isfinite(length)) return 0;
    // A length of 14 gives 3.5 and so 4 segments, 10 gives 2.5 and so 2, and 2 gives 0.5, which
    // rounds to 0 and draws nothing.
    const double quarters = std::nearbyint(double(length) / 4);
    if (quarters < 1) return 0;
    // A closed path needs one vertex more than it has segments, so one is held back from the
    // limit.
    const long most = Graphics::GetMaxDynamicVertexCount() - (closed ? 1 : 0);
    return quarters < double(most) ? long(quarters) : most;
}

}  // namespace

void CPath::SetKind(int kind) {
    m_kind = (kind == 0 || kind == 1) ? kind : 0;
    ComputeInternal();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    ComputeInternal();
}

void CPath::SetPrecision(int precision) {
    m_precision = std::clamp(precision, 0, 8);
    ComputeInternal();
}

void CPath::ComputeInternal() {
    // The computed list must be complete before ComputeLength runs, since that fills in the
    // distance of each point.
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLength();
}

void CPath::ComputeStraight() {
    m_computed.clear();
    if (m_points.empty()) return;
    for (const SPathPoint& p : m_points) m_computed.push_back({p.x, p.y, p.speed, 0});
    // Repeating the first point makes the closing side part of the length: a closed square with
    // sides of 10 gives five computed points and a length of 40.
    if (m_closed) m_computed.push_back({m_points[0].x, m_points[0].y, m_points[0].speed, 0});
}

void CPath::ComputeSmooth() {
    m_computed.clear();
    const int n = static_cast<int>(m_points.size());
    if (n == 0) return;
    if (!m_closed) m_computed.push_back({m_points[0].x, m_points[0].y, m_points[0].speed, 0});
    // Each piece bends around b, from halfway a-b to halfway b-c. An open path of 4 points has
    // pieces 0 and 1, and its real end points are added separately; a closed one wraps round and
    // has 4 pieces. Two open points make no piece, just a straight line.
    const int last = m_closed ? n - 1 : n - 3;
    const int depth = std::clamp(m_precision, 0, kMaxSmoothDepth);
    for (int i = 0; i <= last; ++i) {
        const SPathPoint& a = m_points[static_cast<size_t>(i % n)];
        const SPathPoint& b = m_points[static_cast<size_t>((i + 1) % n)];
        const SPathPoint& c = m_points[static_cast<size_t>((i + 2) % n)];
        HandlePiece(depth, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, b.x, b.y, b.speed,
                    (b.x + c.x) / 2, (b.y + c.y) / 2, (b.speed + c.speed) / 2);
    }
    if (m_closed) {
        // With precision 0 HandlePiece adds nothing, so there may be no first point to repeat.
        if (!m_computed.empty()) m_computed.push_back(m_computed[0]);
    } else {
        const SPathPoint& e = m_points[static_cast<size_t>(n - 1)];
        m_computed.push_back({e.x, e.y, e.speed, 0});
    }
}

void CPath::HandlePiece(int depth, float x1, float y1, float s1, float x2, float y2, float s2, float x3, float y3,
                        float s3) {
    if (depth <= 0) return;
    // The middle of a quadratic curve whose control point is point 2: ends (0, 0) and (8, 8) with
    // control (8, 0) give (6, 2).
    const float mx = (x1 + 2 * x2 + x3) / 4;
    const float my = (y1 + 2 * y2 + y3) / 4;
    const float ms = (s1 + 2 * s2 + s3) / 4;
    // A half is split further only when its outer end is more than 4 units from the control point
    // (16 is that distance squared). First half, middle, second half is the order along the path,
    // which ComputeLength depends on. The piece's own ends are not added.
    if ((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) > 16)
        HandlePiece(depth - 1, x1, y1, s1, (x1 + x2) / 2, (y1 + y2) / 2, (s1 + s2) / 2, mx, my, ms);
    m_computed.push_back({mx, my, ms, 0});
    if ((x2 - x3) * (x2 - x3) + (y2 - y3) * (y2 - y3) > 16)
        HandlePiece(depth - 1, mx, my, ms, (x2 + x3) / 2, (y2 + y3) / 2, (s2 + s3) / 2, x3, y3, s3);
}

void CPath::ComputeLength() {
    m_length = 0;
    if (m_computed.empty()) return;
    m_computed[0].l = 0;
    for (size_t i = 1; i < m_computed.size(); ++i) {
        const float dx = m_computed[i].x - m_computed[i - 1].x;
        const float dy = m_computed[i].y - m_computed[i - 1].y;
        m_computed[i].l = m_computed[i - 1].l + std::sqrt(dx * dx + dy * dy);
    }
    if (m_computed.size() >= 2) m_length = m_computed.back().l;
}

void CPath::AddPoint(float x, float y, float speed) { InsertPoint(GetCount(), x, y, speed); }

void CPath::InsertPoint(int index, float x, float y, float speed) {
    // An index equal to the count is allowed and appends; AddPoint relies on this.
    if (index < 0 || index > GetCount()) return;
    m_points.insert(m_points.begin() + index, SPathPoint{x, y, speed});
    ComputeInternal();
}

void CPath::ChangePoint(int index, float x, float y, float speed) {
    if (index < 0 || index >= GetCount()) return;
    m_points[static_cast<size_t>(index)] = {x, y, speed};
    ComputeInternal();
}

void CPath::DeletePoint(int index) {
    if (index < 0 || index >= GetCount()) return;
    m_points.erase(m_points.begin() + index);
    ComputeInternal();
}

void CPath::Clear() {
    // Swapping with empty vectors gives up the storage as well as the points. The kind, closed
    // flag and precision stay.
    std::vector<SPathPoint>().swap(m_points);
    std::vector<SPathComputed>().swap(m_computed);
    m_length = 0;
}

const SPathPoint& CPath::GetPoint(int index) const {
    if (index < 0 || index >= GetCount()) return kOutsidePoint;
    return m_points[static_cast<size_t>(index)];
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const {
    *x = 0;
    *y = 0;
    *speed = 100;
    if (m_computed.empty()) return;
    const SPathComputed& first = m_computed.front();
    if (m_computed.size() == 1 || m_length == 0) {
        *x = first.x, *y = first.y, *speed = first.speed;
        return;
    }
    // A NaN position reads as the start.
    if (!(t > 0)) {
        *x = first.x, *y = first.y, *speed = first.speed;
        return;
    }
    if (t >= 1) {
        const SPathComputed& last = m_computed.back();
        *x = last.x, *y = last.y, *speed = last.speed;
        return;
    }
    const float L = t * m_length;
    const size_t segments = m_computed.size() - 1;
    // The first segment whose end lies beyond L (the lengths only grow).
    size_t lo = 0, hi = segments;
    // With lengths 0, 10 and 30 and t = 0.5, L is 15: 15 < 30 sets hi to 1, 15 < 10 fails and sets
    // lo to 1, so segment 1 is used. A tie moves on to the next segment, which steps over segments
    // of no length.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (L < m_computed[mid + 1].l)
            hi = mid;
        else
            lo = mid + 1;
    }
    // If no comparison holds, as with a NaN length, lo ends at segments; taking the last segment
    // keeps i + 1 inside the list.
    const size_t i = lo < segments ? lo : segments - 1;
    const SPathComputed& a = m_computed[i];
    const SPathComputed& b = m_computed[i + 1];
    *x = a.x, *y = a.y, *speed = a.speed;
    const float span = b.l - a.l;
    if (span != 0) {
        // In the same example f is (15 - 10) / 20 = 0.25.
        const float f = (L - a.l) / span;
        *x += (b.x - a.x) * f;
        *y += (b.y - a.y) * f;
        *speed += (b.speed - a.speed) * f;
    }
}

float CPath::XPosition(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPath::YPosition(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

float CPath::Speed(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

void CPath::Center(float* cx, float* cy) const {
    *cx = 0;
    *cy = 0;
    if (m_points.empty()) return;
    // This is the middle of the bounding box, not the average of the points: x values 0, 0 and 10
    // give 5. Mirror, Flip, Rotate and Scale work around it.
    float minx = m_points[0].x, maxx = minx, miny = m_points[0].y, maxy = miny;
    for (const SPathPoint& p : m_points) {
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    *cx = (minx + maxx) / 2;
    *cy = (miny + maxy) / 2;
}

void CPath::Shift(float dx, float dy) {
    for (SPathPoint& p : m_points) p.x += dx, p.y += dy;
    ComputeInternal();
}

void CPath::Mirror() {
    float cx, cy;
    Center(&cx, &cy);
    for (SPathPoint& p : m_points) p.x = cx - (p.x - cx);
    ComputeInternal();
}

void CPath::Flip() {
    float cx, cy;
    Center(&cx, &cy);
    for (SPathPoint& p : m_points) p.y = cy - (p.y - cy);
    ComputeInternal();
}

void CPath::Rotate(float degrees) {
    float cx, cy;
    Center(&cx, &cy);
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (SPathPoint& p : m_points) {
        const float rx = p.x - cx, ry = p.y - cy;
        // With y growing downwards a positive angle turns counter-clockwise: an offset of (1, 0)
        // turned by 90 degrees becomes (0, -1).
        p.x = cx + (rx * c + ry * s);
        p.y = cy + (ry * c - rx * s);
    }
    ComputeInternal();
}

void CPath::Scale(float sx, float sy) {
    float cx, cy;
    Center(&cx, &cy);
    for (SPathPoint& p : m_points) {
        // A factor of 0 flattens the path onto its centre line, and a negative one also mirrors
        // it.
        p.x = cx + (p.x - cx) * sx;
        p.y = cy + (p.y - cy) * sy;
    }
    ComputeInternal();
}

void CPath::Reverse() {
    if (m_points.size() < 2) return;
    std::reverse(m_points.begin(), m_points.end());
    ComputeInternal();
}

void CPath::Append(const CPath* other) {
    if (!other || other->m_points.empty()) return;
    // A copy first: the other path may be this one.
    const std::vector<SPathPoint> more = other->m_points;
    m_points.insert(m_points.end(), more.begin(), more.end());
    ComputeInternal();
}

void CPath::Assign(const CPath* other) {
    if (!other || other == this) return;
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    m_points = other->m_points;
    ComputeInternal();
}

void CPath::Draw(float x, float y, bool absolute) const {
    float sx, sy, ss;
    GetPosition(0, &sx, &sy, &ss);
    const long n = DrawSegments(m_length, m_closed);
    if (n <= 0) return;
    const int count = static_cast<int>(n) + (m_closed ? 1 : 0);
    // The solid white texture, so the strip shows the draw colour and alpha as they are.
    void* texture = g_SolidWhiteTexturePtr ? g_SolidWhiteTexturePtr->pTexture : nullptr;
    auto* v =
        static_cast<ColouredVertex*>(Graphics::AllocVerts(PRIM_LINESTRIP, texture, kVertexFormatPositionColour, count));
    if (!v) return;
    // Relative drawing takes off the path's own start: a path that starts at (100, 50) and is
    // drawn at (10, 20) moves by (-90, -30).
    const float ox = absolute ? x : x - sx;
    const float oy = absolute ? y : y - sy;
    const uint32_t colour = Draw_Color;  // alpha already in its top byte
    for (int k = 0; k < count; ++k) {
        float px, py, ps;
        // Steps of 1/n: a closed path's extra vertex lands back on its start.
        GetPosition(static_cast<float>(k) / static_cast<float>(n), &px, &py, &ps);
        v[k] = {px + ox, py + oy, GR_Depth, colour};
    }
}

void CPath::LoadFromChunk(const DataFileView& file, uint32_t record) {
    // The word at 0 is the name offset, which Path_Load reads; the points follow from offset 20,
    // 12 bytes each. The reads and the size check come before the first member changes, so a
    // record outside the file leaves the path as it was.
    const int kind = file.I32(uint64_t(record) + 4, "path kind");
    const uint32_t closed = file.U32(uint64_t(record) + 8, "path closed flag");
    const int precision = file.I32(uint64_t(record) + 12, "path precision");
    const uint32_t count = file.U32(uint64_t(record) + 16, "path point count");
    // The count is believed only as far as the file holds its points.
    file.Require(uint64_t(record) + 20, uint64_t(count) * 12, "path points");
    // Kind and precision are stored as found: ComputeInternal treats kinds other than 1 as
    // straight, and ComputeSmooth limits the depth.
    m_kind = kind;
    m_closed = closed != 0;
    m_precision = precision;
    m_points.resize(count);
    const uint8_t* p = file.base() + record + 20;
    for (uint32_t i = 0; i < count; ++i, p += 12) {
        std::memcpy(&m_points[i].x, p, 4);
        std::memcpy(&m_points[i].y, p + 4, 4);
        std::memcpy(&m_points[i].speed, p + 8, 4);
    }
    ComputeInternal();
}

void CPath::Free(CPath* path) {
    if (!path) return;
    path->Clear();
    delete path;
}

// ---- the resource table -----------------------------------------------------

namespace {

struct PathSlot {
    // Null marks an empty slot, left by a zero offset in the file or by a deleted path.
    CPath* path = nullptr;
    std::string name;
    // Tells a missing name from an empty one.
    bool named = false;
};

std::vector<PathSlot> g_paths;

void FreeAll() {
    // The slots own their paths through plain pointers, so dropping the vector alone would leak
    // them.
    for (PathSlot& s : g_paths) CPath::Free(s.path);
    std::vector<PathSlot>().swap(g_paths);
}

std::string NewPathName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    return name;
}

bool InRange(int index) { return index >= 0 && index < static_cast<int>(g_paths.size()); }

}  // namespace

void Path_Init() { FreeAll(); }
void Path_Quit() { FreeAll(); }
void INITIALIZE_Path() { FreeAll(); }

void Path_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    // Count checks the offset list against the chunk, which bounds the slots.
    const uint32_t n = chunk.Count(0, "path list");
    // The new table is built aside: if a record throws, its paths are freed and the current table
    // stays in place.
    std::vector<PathSlot> slots(n);
    try {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(1 + i);
            // The slot stays empty, so that later paths keep their index from the file.
            if (record == 0) continue;
            // Stored in the slot before loading, so the handler below can free it if loading
            // throws.
            slots[i].path = new CPath();
            slots[i].path->LoadFromChunk(f, record);
            const char* name = f.Text(f.U32(record, "path name"), "path name");
            slots[i].name = name ? name : "";
            slots[i].named = name != nullptr;
        }
    } catch (...) {
        for (PathSlot& s : slots) CPath::Free(s.path);
        throw;
    }
    FreeAll();
    g_paths = std::move(slots);
}

// Counts slots, empty ones included, so it is also the index the next added path gets.
int Path_Number() { return static_cast<int>(g_paths.size()); }

int CountPaths() {
    int n = 0;
    for (const PathSlot& s : g_paths) n += s.path ? 1 : 0;
    return n;
}

bool Path_Exists(int index) { return InRange(index) && g_paths[static_cast<size_t>(index)].path; }

CPath* Path_Data(int index) { return InRange(index) ? g_paths[static_cast<size_t>(index)].path : nullptr; }

const char* Path_Name(int index) {
    if (!Path_Exists(index)) return "<undefined>";
    const PathSlot& s = g_paths[static_cast<size_t>(index)];
    // The text belongs to the slot, so the pointer lasts only until the slot or the table changes.
    return s.named ? s.name.c_str() : "<undefined>";
}

int Path_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i].path && g_paths[i].named && g_paths[i].name == name) return static_cast<int>(i);
    return -1;
}

void Path_List(std::vector<int>& list) {
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i].path) list.push_back(static_cast<int>(i));
}

int Path_Add() {
    const int index = Path_Number();
    g_paths.push_back({new CPath(), NewPathName(index), true});
    return index;
}

bool Path_Delete(int index) {
    if (!Path_Exists(index)) return false;
    PathSlot& s = g_paths[static_cast<size_t>(index)];
    CPath::Free(s.path);
    // Erasing the slot from the vector would shift the index of every later path.
    s = PathSlot{};
    return true;
}

int Path_Duplicate(int index) {
    if (!Path_Exists(index)) return -1;
    const int copy = Path_Number();
    auto* path = new CPath();
    path->Assign(g_paths[static_cast<size_t>(index)].path);
    g_paths.push_back({path, NewPathName(copy), true});
    return copy;
}

bool Path_Assign(int destination, int source) {
    if (!Path_Exists(source) || !InRange(destination)) return false;
    if (destination == source) {
        ZVError("ERROR: Can not assign a path to itself!");
        return false;
    }
    PathSlot& d = g_paths[static_cast<size_t>(destination)];
    // An empty slot in range gets a path but no name, so Path_Find will not find it.
    if (!d.path) d.path = new CPath();
    d.path->Assign(g_paths[static_cast<size_t>(source)].path);
    return true;
}
