// Grid data structures and their table.
#include "runtime/data/containers/DsGrid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"

// Stores grids as one row-major array of script values and lets scripts read, change, search, sort
// and serialise them. Region and disk methods share two walkers, which clip the area to the grid
// and hand each cell to a small callback; a callback that returns false ends the walk. A proxy for
// the garbage collector is made once a collectable value is about to be stored, and value-copying
// writes run between a push and a pop of that proxy on the context stack. Creation and destruction
// go through the table of grids, where a slot number identifies each grid.
bool g_DsGridDebugChecks = true;
// These three carry Sort's arguments to CompareRows, because qsort hands its comparison nothing
// but the two elements. They hold one sort at a time, so a sort must finish before another begins.
CDS_Grid* g_pCurrGrid = nullptr;
int g_sortColumn = 0;
int g_ascending = 1;

namespace {

constexpr int kProxyKind = 5;
constexpr int kVersionBase = 600;
// Written at the head of every serialised grid; reading passes the version it finds, with
// kVersionBase, to DsLayoutOfVersion to learn how the values are laid out.
constexpr int kVersion = 603;

// An inclusive range of columns or rows; empty when first > last.
struct Span {
    int first;
    int last;
    bool Empty() const { return first > last; }
};

// Accepts the corners in either order and clips them to the grid. With size 5, corners 7 and 2
// give 2..4, while 6 and 9 give 6..4, which is empty.
Span RegionSpan(int a, int b, int size) { return {std::max(std::min(a, b), 0), std::min(std::max(a, b), size - 1)}; }

// Doubles are clamped before they become ints, so huge or NaN centres and
// radii give an empty or whole span instead of an undefined conversion.
int ClampToInt(double d) {
    // With NaN, DiskSpan gets first = max(-1, 0) = 0 and last = -1, an empty span. A huge radius
    // instead clamps to plus and minus 1e9, which the grid's size then cuts to the whole range.
    if (std::isnan(d)) return -1;
    if (d < -1e9) return -1000000000;
    if (d > 1e9) return 1000000000;
    return int(d);
}

// The bounding range of the disk along one axis, rounded outwards so that no cell is missed;
// InDisk then decides cell by cell. Centre 2.5 with radius 1 gives 1..4, of which InDisk keeps
// columns 2 and 3 when the row is on the centre.
Span DiskSpan(double centre, double r, int size) {
    return {std::max(ClampToInt(std::floor(centre - r)), 0), std::min(ClampToInt(std::ceil(centre + r)), size - 1)};
}

bool InDisk(int x, int y, double cx, double cy, double r) {
    const double dx = x - cx;
    const double dy = y - cy;
    // Compares squares, which avoids a square root and counts a cell exactly on the rim as inside.
    return r * r >= dx * dx + dy * dy;
}

void SetNumber(RValue* out, double d) {
    // The old value has to be released before kind and val are overwritten, or whatever it held
    // would be lost.
    FREE_RValue(out);
    out->kind = KIND_NUMBER;
    out->val = d;
}

// Visits the cells of a region, x outer and y inner.
template <typename F>
void ForRegion(CDS_Grid* g, int x1, int y1, int x2, int y2, F f) {
    // The walkers pass cell pointers into the live array, so a callback must not resize or reload
    // the grid.
    const Span xs = RegionSpan(x1, x2, g->m_Width);
    const Span ys = RegionSpan(y1, y2, g->m_Height);
    if (!g->m_pCells || xs.Empty() || ys.Empty()) return;
    for (int x = xs.first; x <= xs.last; ++x)
        for (int y = ys.first; y <= ys.last; ++y)
            if (!f(x, y, g->Get(x, y))) return;
}

template <typename F>
void ForDisk(CDS_Grid* g, double cx, double cy, double r, F f) {
    const Span xs = DiskSpan(cx, r, g->m_Width);
    const Span ys = DiskSpan(cy, r, g->m_Height);
    if (!g->m_pCells || xs.Empty() || ys.Empty()) return;
    for (int x = xs.first; x <= xs.last; ++x)
        for (int y = ys.first; y <= ys.last; ++y)
            if (InDisk(x, y, cx, cy, r) && !f(x, y, g->Get(x, y))) return;
}

// The best cell of the visited ones: a later cell replaces it when the
// comparison (best on the left) has the wanted sign; -2 replaces for max.
struct Extreme {
    bool max;
    RValue* best = nullptr;
    bool mixed = false;
    bool operator()(int, int, RValue* cell) {
        if (!best) {
            best = cell;
            return true;
        }
        // Only notes that text and non-text met; the comparison still goes ahead, and StoreExtreme
        // prints the warning once after the walk.
        if ((KIND_OF(best) == KIND_STRING) != (KIND_OF(cell) == KIND_STRING)) mixed = true;
        const int r = ZVCompareVal(best, cell, theprec, false);
        // The comparison is strict, so among equal cells the first one visited stays the best.
        if (max ? r < 0 : r > 0) best = cell;
        return true;
    }
};

void StoreExtreme(RValue* out, const Extreme& e, const char* name) {
    if (e.mixed && g_DsGridDebugChecks)
        rel_csol.Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    // When no cell was visited, out keeps the value the caller gave it.
    if (e.best) COPY_RValue(out, e.best);
}

// Finds the first equal cell: what = 0 exists, 1 its x, 2 its y.
template <typename Walk>
void Search(RValue* out, int what, const RValue* value, Walk walk) {
    // The not-found answer is stored first, so an empty area, a null value or a walk without a
    // match needs no further handling: 0 for an existence test, -1 for a position.
    SetNumber(out, what == 0 ? 0 : -1);
    if (!value) return;
    // The walk goes down each column before moving right, so with matches at (0,3) and (1,0) the
    // one at (0,3) is reported.
    walk([&](int x, int y, RValue* cell) {
        if (ZVCompareVal(cell, value, theprec, false) != 0) return true;
        SetNumber(out, what == 0 ? 1 : what == 1 ? x : y);
        return false;
    });
}

// The arguments are row numbers, not cells: Sort orders a list of rows and each comparison looks
// up the sort column. Multiplying by the sign turns the order round for a descending sort.
int CompareRows(const void* a, const void* b) {
    const RValue* left = g_pCurrGrid->Get(g_sortColumn, *static_cast<const int*>(a));
    const RValue* right = g_pCurrGrid->Get(g_sortColumn, *static_cast<const int*>(b));
    return ZVCompareVal(left, right, theprec, false) * g_ascending;
}

}  // namespace

CDS_Grid::CDS_Grid(int width, int height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() {
    FreeCells();
    m_Width = m_Height = 0;
    DS_DetachProxy(m_pProxy);
}

// Each value is released before the array itself. The width and height are left alone, so callers
// set them afterwards.
void CDS_Grid::FreeCells() {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) FREE_RValue(&m_pCells[i]);
    MemoryManager::Free(m_pCells);
    m_pCells = nullptr;
}

// Drops the old contents first, so even a failed call leaves the grid without cells and at 0 x 0.
// Callers that must keep the contents, such as Resize, put the array aside beforehand.
bool CDS_Grid::SetSize(int width, int height) {
    FreeCells();
    m_Width = m_Height = 0;
    if (width < 1 || height < 1) {
        // No cells, but the size asked for is kept.
        m_Width = width;
        m_Height = height;
        return true;
    }
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, which would overflow an int
    // before the limit could be tested.
    const int64_t n = int64_t(width) * int64_t(height);
    if (n > INT32_MAX) {
        // Raises the memory manager's error; the grid stays 0 x 0.
        MemoryManager::ReportAllocationFailure(size_t(n) * sizeof(RValue));
        return false;
    }
    // Zero bytes: every cell the number 0.
    m_pCells = static_cast<RValue*>(MemoryManager::Alloc(size_t(n) * sizeof(RValue), __FILE__, __LINE__, true));
    if (!m_pCells) return false;
    m_Width = width;
    m_Height = height;
    return true;
}

// Builds a new array and copies the overlapping corner into it. Going from 4 x 3 to 2 x 5 keeps 2
// x 3 cells, and the added rows hold 0.
bool CDS_Grid::Resize(int width, int height) {
    // A size that cannot be had is refused before anything changes.
    if (width >= 1 && height >= 1 && int64_t(width) * int64_t(height) > INT32_MAX) {
        MemoryManager::ReportAllocationFailure(size_t(int64_t(width) * int64_t(height)) * sizeof(RValue));
        return false;
    }
    RValue* old = m_pCells;
    const int oldWidth = old ? m_Width : 0;
    const int oldHeight = old ? m_Height : 0;
    // Detaching the old array keeps SetSize from releasing it, so it can be copied from afterwards
    // or put back on failure.
    m_pCells = nullptr;
    if (!SetSize(width, height)) {
        m_pCells = old;
        m_Width = oldWidth;
        m_Height = oldHeight;
        return false;
    }
    const int w = std::min(oldWidth, m_pCells ? m_Width : 0);
    const int h = std::min(oldHeight, m_pCells ? m_Height : 0);
    // The old array is indexed with the old width, since its rows still have that length, while
    // Set places the value using the new one.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) Set(x, y, &old[size_t(x) + size_t(y) * size_t(oldWidth)]);
    const int64_t oldCount = int64_t(oldWidth) * oldHeight;
    for (int64_t i = 0; i < oldCount; ++i) FREE_RValue(&old[i]);
    MemoryManager::Free(old);
    return true;
}

// Assigning a grid to itself must stop here, because SetSize would release the very cells to be
// copied. A source without cells still passes on its width and height.
void CDS_Grid::Assign(CDS_Grid* source) {
    if (!source || source == this) return;
    if (!SetSize(source->m_Width, source->m_Height)) return;
    // The proxy is taken over before copying, because these copies bypass Set and so never reach
    // NeedProxy.
    if (!m_pProxy && source->m_pProxy) m_pProxy = new DS_GCProxy(kProxyKind, this);
    const int64_t n = CellCount();
    if (m_pProxy) PushContextStack(m_pProxy);
    for (int64_t i = 0; i < n; ++i) COPY_RValue(&m_pCells[i], &source->m_pCells[i]);
    if (m_pProxy) PopContextStack(1);
}

void CDS_Grid::Clear(const RValue* value) {
    if (!value) return;
    NeedProxy(value);
    const int64_t n = CellCount();
    if (m_pProxy) PushContextStack(m_pProxy);
    for (int64_t i = 0; i < n; ++i) COPY_RValue(&m_pCells[i], value);
    if (m_pProxy) PopContextStack(1);
}

// Makes the proxy at the first value of a collectable kind, so a grid that only ever holds plain
// numbers has none. Code that writes cells calls this before pushing the proxy.
void CDS_Grid::NeedProxy(const RValue* value) {
    if (!m_pProxy && value && KIND_IN_GC_SET(value->kind)) m_pProxy = new DS_GCProxy(kProxyKind, this);
}

// Cells lie row after row: in a grid 4 wide, column 1 of row 2 is element 1 + 2 * 4 = 9. Returns
// null outside the grid. The pointer goes stale once the cells are reallocated.
RValue* CDS_Grid::Get(int column, int row) const {
    if (!m_pCells || column < 0 || row < 0 || column >= m_Width || row >= m_Height) return nullptr;
    return &m_pCells[size_t(column) + size_t(row) * size_t(m_Width)];
}

// A position outside the grid or a null value is ignored silently, whereas Cell_Operation reports
// a bad position on the console.
void CDS_Grid::Set(int column, int row, const RValue* value) {
    RValue* cell = Get(column, row);
    if (!cell || !value) return;
    NeedProxy(value);
    if (m_pProxy) PushContextStack(m_pProxy);
    COPY_RValue(cell, value);
    if (m_pProxy) PopContextStack(1);
}

// The index serves only to name the grid in the message.
void CDS_Grid::Cell_Operation(int index, int op, int x, int y, const RValue* value) {
    RValue* cell = Get(x, y);
    if (!cell) {
        rel_csol.Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y, m_Width,
                        m_Height);
        return;
    }
    if (!value) return;
    NeedProxy(value);
    if (m_pProxy) PushContextStack(m_pProxy);
    DoOperation(op, cell, value);
    if (m_pProxy) PopContextStack(1);
}

// The null check comes before the push, so every push is matched by the pop at the end, also when
// the region is empty and no cell is visited.
void CDS_Grid::Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value) {
    if (!value) return;
    NeedProxy(value);
    if (m_pProxy) PushContextStack(m_pProxy);
    ForRegion(this, x1, y1, x2, y2, [&](int, int, RValue* cell) {
        DoOperation(op, cell, value);
        return true;
    });
    if (m_pProxy) PopContextStack(1);
}

void CDS_Grid::Disk_Operation(int op, double cx, double cy, double r, const RValue* value) {
    if (!value) return;
    NeedProxy(value);
    if (m_pProxy) PushContextStack(m_pProxy);
    ForDisk(this, cx, cy, r, [&](int, int, RValue* cell) {
        DoOperation(op, cell, value);
        return true;
    });
    if (m_pProxy) PopContextStack(1);
}

// Applies op from a region of source to this grid, with the region's clipped first corner landing
// on (xpos, ypos). Both grids may be the same one, and the areas may overlap.
void CDS_Grid::Grid_Operation(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos) {
    if (!source || !source->m_pCells || !m_pCells) return;
    const Span sx = RegionSpan(x1, x2, source->m_Width);
    const Span sy = RegionSpan(y1, y2, source->m_Height);
    if (sx.Empty() || sy.Empty()) return;
    // Destination = source + offset; 64 bits so far-off positions cannot wrap.
    const int64_t dx = int64_t(xpos) - sx.first;
    const int64_t dy = int64_t(ypos) - sy.first;
    // Keeps only source columns whose destination exists. With source columns 1..3, xpos 3 and a
    // destination 5 wide, dx is 2 and column 3 would land on 5, so 1..2 are copied to 3..4. With
    // xpos -1, dx is -2 and only 2..3 are copied, to 0..1.
    const int64_t xFirst = std::max<int64_t>(sx.first, -dx);
    const int64_t xLast = std::min<int64_t>(sx.last, m_Width - 1 - dx);
    const int64_t yFirst = std::max<int64_t>(sy.first, -dy);
    const int64_t yLast = std::min<int64_t>(sy.last, m_Height - 1 - dy);
    if (xFirst > xLast || yFirst > yLast) return;
    // Copying towards higher positions walks from the far end, so a source
    // cell is read before the copy overwrites it.
    const bool xBack = xpos > sx.first;
    const bool yBack = ypos > sy.first;
    if (!m_pProxy && source->m_pProxy) m_pProxy = new DS_GCProxy(kProxyKind, this);
    if (m_pProxy) PushContextStack(m_pProxy);
    for (int64_t i = 0; i <= xLast - xFirst; ++i) {
        const int x = int(xBack ? xLast - i : xFirst + i);
        for (int64_t j = 0; j <= yLast - yFirst; ++j) {
            const int y = int(yBack ? yLast - j : yFirst + j);
            RValue* from = source->Get(x, y);
            RValue* to = Get(int(x + dx), int(y + dy));
            if (!from || !to) continue;
            // Happens when a grid is its own source and the offset is zero in both directions.
            if (from == to) {
                // A cell applied to itself: work from a copy, since a set
                // releases the cell before copying into it.
                RValue copy{};
                // The kind is set so that the copy starts out holding nothing that would have to
                // be released.
                copy.kind = KIND_UNDEFINED;
                COPY_RValue(&copy, from);
                DoOperation(op, to, &copy);
                FREE_RValue(&copy);
            } else {
                DoOperation(op, to, from);
            }
        }
    }
    if (m_pProxy) PopContextStack(1);
}

void CDS_Grid::Get_Sum(RValue* out, int x1, int y1, int x2, int y2) {
    SetNumber(out, 0);
    double sum = 0;
    ForRegion(this, x1, y1, x2, y2, [&](int, int, RValue* cell) {
        sum += ZVGetReal(cell, 0);
        return true;
    });
    // The total is gathered in a local and stored once at the end; an empty region leaves the 0
    // set above.
    out->val = sum;
}

void CDS_Grid::Get_Mean(RValue* out, int x1, int y1, int x2, int y2) {
    SetNumber(out, 0);
    double sum = 0;
    int n = 0;
    // Every visited cell is converted with ZVGetReal and counted, whatever its kind.
    ForRegion(this, x1, y1, x2, y2, [&](int, int, RValue* cell) {
        sum += ZVGetReal(cell, 0);
        ++n;
        return true;
    });
    // With no cells visited the result stays 0 and the division is skipped.
    if (n) out->val = sum / n;
}

void CDS_Grid::Get_Max(RValue* out, int x1, int y1, int x2, int y2) {
    Extreme e{true};
    ForRegion(this, x1, y1, x2, y2, [&](int x, int y, RValue* c) { return e(x, y, c); });
    StoreExtreme(out, e, "ds_grid_get_max");
}

void CDS_Grid::Get_Min(RValue* out, int x1, int y1, int x2, int y2) {
    Extreme e{false};
    ForRegion(this, x1, y1, x2, y2, [&](int x, int y, RValue* c) { return e(x, y, c); });
    StoreExtreme(out, e, "ds_grid_get_min");
}

void CDS_Grid::Get_Disk_Sum(RValue* out, double cx, double cy, double r) {
    SetNumber(out, 0);
    double sum = 0;
    ForDisk(this, cx, cy, r, [&](int, int, RValue* cell) {
        // Only cells of the plain number kind are added; the rest are skipped, unlike Get_Sum,
        // which converts each cell.
        if ((cell->kind & KIND_MASK) == KIND_NUMBER) sum += cell->val;
        return true;
    });
    out->val = sum;
}

void CDS_Grid::Get_Disk_Mean(RValue* out, double cx, double cy, double r) {
    SetNumber(out, 0);
    double sum = 0;
    int n = 0;
    ForDisk(this, cx, cy, r, [&](int, int, RValue* cell) {
        // Skipped cells do not count in n either: cells 4, "x" and 8 give 12 / 2 = 6.
        if ((cell->kind & KIND_MASK) == KIND_NUMBER) {
            sum += cell->val;
            ++n;
        }
        return true;
    });
    if (n) out->val = sum / n;
}

void CDS_Grid::Get_Disk_Max(RValue* out, double cx, double cy, double r) {
    Extreme e{true};
    ForDisk(this, cx, cy, r, [&](int x, int y, RValue* c) { return e(x, y, c); });
    StoreExtreme(out, e, "ds_grid_get_disk_max");
}

void CDS_Grid::Get_Disk_Min(RValue* out, double cx, double cy, double r) {
    Extreme e{false};
    ForDisk(this, cx, cy, r, [&](int x, int y, RValue* c) { return e(x, y, c); });
    StoreExtreme(out, e, "ds_grid_get_disk_min");
}

void CDS_Grid::Value_Exists(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) {
    Search(out, 0, value, [&](auto f) { ForRegion(this, x1, y1, x2, y2, f); });
}
void CDS_Grid::Value_X(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) {
    Search(out, 1, value, [&](auto f) { ForRegion(this, x1, y1, x2, y2, f); });
}
void CDS_Grid::Value_Y(RValue* out, int x1, int y1, int x2, int y2, const RValue* value) {
    Search(out, 2, value, [&](auto f) { ForRegion(this, x1, y1, x2, y2, f); });
}
void CDS_Grid::Value_Disk_Exists(RValue* out, double cx, double cy, double r, const RValue* value) {
    Search(out, 0, value, [&](auto f) { ForDisk(this, cx, cy, r, f); });
}
void CDS_Grid::Value_Disk_X(RValue* out, double cx, double cy, double r, const RValue* value) {
    Search(out, 1, value, [&](auto f) { ForDisk(this, cx, cy, r, f); });
}
void CDS_Grid::Value_Disk_Y(RValue* out, double cx, double cy, double r, const RValue* value) {
    Search(out, 2, value, [&](auto f) { ForDisk(this, cx, cy, r, f); });
}

// Swaps random pairs of cells, eight draws for each cell, so a 3 x 2 grid makes 48. Values cross
// rows and columns freely.
void CDS_Grid::Shuffle() {
    if (!m_pCells) return;
    const int64_t draws = 8 * CellCount();
    for (int64_t i = 0; i < draws; ++i) {
        const int x1 = int(ZVRandom(m_Width));
        const int x2 = int(ZVRandom(m_Width));
        const int y1 = int(ZVRandom(m_Height));
        const int y2 = int(ZVRandom(m_Height));
        // The test comes after all four numbers are drawn, so the count and order of random calls
        // depend only on the grid's size, never on how often a cell meets itself.
        if (x1 == x2 && y1 == y2) continue;
        // A swap moves the two values; nothing is copied or released.
        RValue* a = Get(x1, y1);
        RValue* b = Get(x2, y2);
        const RValue t = *a;
        *a = *b;
        *b = t;
    }
}

// Sorts row numbers by the chosen column, then moves whole rows to match. Values 3, 1, 2 sorted
// ascending give rows = 1, 2, 0, so row 0 receives old row 1. Rows with equal keys end up in no
// guaranteed order, as qsort does not promise one.
void CDS_Grid::Sort(int column, int sign) {
    if (!m_pCells || column < 0 || column >= m_Width || m_Height < 2) return;
    std::vector<int> rows(static_cast<size_t>(m_Height));
    for (int i = 0; i < m_Height; ++i) rows[size_t(i)] = i;
    g_pCurrGrid = this;
    g_sortColumn = column;
    g_ascending = sign;
    qsort(rows.data(), rows.size(), sizeof(int), CompareRows);
    g_pCurrGrid = nullptr;
    // Rows move whole; the values themselves are neither copied nor released.
    const size_t rowBytes = sizeof(RValue) * size_t(m_Width);
    // A full snapshot is needed because rows are overwritten in place: a later position may need a
    // row that an earlier one has already replaced.
    std::vector<RValue> before(static_cast<size_t>(CellCount()));
    memcpy(before.data(), m_pCells, before.size() * sizeof(RValue));
    for (int i = 0; i < m_Height; ++i)
        if (rows[size_t(i)] != i)
            memcpy(&m_pCells[size_t(i) * size_t(m_Width)], &before[size_t(rows[size_t(i)]) * size_t(m_Width)],
                   rowBytes);
}

// Writes version, width and height, then the values column by column: a 2 x 2 grid gives (0,0),
// (0,1), (1,0), (1,1). ReadFromString depends on this order.
void CDS_Grid::WriteToString(const char*& text) {
    CStream s(0);
    s.WriteInteger(kVersion);
    s.WriteInteger(m_Width);
    s.WriteInteger(m_Height);
    if (m_pCells)
        for (int x = 0; x < m_Width; ++x)
            for (int y = 0; y < m_Height; ++y) WriteValue(&s, Get(x, y));
    text = DsEncodeText(&s);
}

// Everything is decoded into a separate array first, so text that cannot be read returns false
// with the grid's old contents intact.
bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    const int layout = DsLayoutOfVersion(DsDecodeText(&s, text), kVersionBase, legacy);
    if (layout < 0) return false;
    const int32_t width = s.ReadInteger();
    const int32_t height = s.ReadInteger();
    const int64_t n = width < 1 || height < 1 ? 0 : int64_t(width) * int64_t(height);
    // The count is bounded by the bytes left before anything is allocated.
    if (n > INT32_MAX) return false;
    RValue* columns = nullptr;
    if (!ReadValues(&s, layout, int32_t(n), columns)) return false;
    FreeCells();
    // The old proxy belongs to the replaced contents; the loop at the end makes a new one if the
    // loaded values call for it.
    DS_DetachProxy(m_pProxy);
    m_Width = width;
    m_Height = height;
    // A grid without cells keeps the stored width and height, such as 0 x 5, just as SetSize does.
    if (n == 0) {
        MemoryManager::Free(columns);
        return true;
    }
    // Records come column by column; cells are stored row by row.
    m_pCells = static_cast<RValue*>(MemoryManager::Alloc(size_t(n) * sizeof(RValue), __FILE__, __LINE__, true));
    if (!m_pCells) {
        // The values read are still owned by the temporary array here, so they are released one by
        // one. The old contents are already gone, and the grid is left at 0 x 0.
        for (int64_t i = 0; i < n; ++i) FREE_RValue(&columns[i]);
        MemoryManager::Free(columns);
        m_Width = m_Height = 0;
        return false;
    }
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            m_pCells[size_t(x) + size_t(y) * size_t(width)] = columns[size_t(x) * size_t(height) + size_t(y)];
    // The values were moved bit by bit into the cells, so only the array is freed; releasing them
    // here too would destroy what the grid now holds. In a 2 x 3 grid, columns[3] became the cell
    // at column 1, row 0.
    MemoryManager::Free(columns);
    // The cells were filled without Set, so they are checked here, stopping as soon as one has
    // caused a proxy to be made.
    for (int64_t i = 0; i < n && !m_pProxy; ++i) NeedProxy(&m_pCells[i]);
    return true;
}

void CDS_Grid::MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) RVALUE_GC_THISONLY(&m_pCells[i], map, numBits);
}

// Reports each cell's reference with the grid's proxy as the second argument; the two parameters
// are not used.
void CDS_Grid::Mark4GC(uint32_t*, int32_t) {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) AddGCRefRValue(&m_pCells[i], m_pProxy);
}

void CDS_Grid::Add4GC(CGCGeneration* generation) {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) RVALUE_GC_ADDROOT(&m_pCells[i], generation);
}

// Hands out the table's own storage rather than a copy, with count set to the table's Used().
CDS_Grid** GetTheGrids(int& count) {
    count = thegrids.Used();
    return thegrids.Items();
}

namespace {

void SetGridRef(ZVRValue& result, int32_t slot) {
    FREE_RValue(&result);
    result.kind = KIND_REF;
    result.flags = 0;
    // The tag fills the upper 32 bits and the slot the lower. Going through uint32_t keeps slot -1
    // as 0xFFFFFFFF in the lower half; sign extension would otherwise overwrite the tag.
    result.v64 = (int64_t(DS_TAG_GRID) << 32) | int64_t(uint32_t(slot));
}

}  // namespace

void ZVKTL_ds_grid_create(ZVRValue& result, int width, int height) {
    // The result is a reference to slot -1 from the start, so a refused size leaves the caller
    // with that instead of an old value. A width or height of 0 is accepted and gives a grid
    // without cells.
    SetGridRef(result, -1);
    if (width < 0 || height < 0) {
        ZVError("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return;
    }
    const int index = thegrids.Allocate();
    thegrids.Set(index, new CDS_Grid(width, height));
    SetGridRef(result, index);
}

// Take hands over the grid in the slot for deletion; deleting a null pointer does nothing.
void DestroyGrid(int index) { delete thegrids.Take(index); }
