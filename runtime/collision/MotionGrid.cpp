/*
 * Plans movement in two ways: a breadth-first flood over grids of cells, and planners that move an
 * instance step by step using collision tests. Grids sit in a table and are addressed by slot
 * number. Between searches a cell holds -1 when blocked and 0 when open; positive flood distances
 * exist only while a search runs. The searches share one growing ring queue, so two cannot run at
 * once. The step-by-step path builders really move the instance, record where it goes in the path,
 * and put it back when they return.
 */
#include "runtime/collision/MotionGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/world/CollisionShapes.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Path.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// The index is the grid's id. A destroyed grid leaves a null slot, so the other ids stay valid and
// the slot can be reused.
std::vector<CGrid*> gridstruct;

// The breadth-first queue every search shares, kept between searches.
int32_t* g_pPathBuff = nullptr;
// Capacity in cells, -1 while there is no buffer.
int g_path_currsize = -1;
// Cells are pushed at the head and popped at the tail. The count tells an empty queue from a full
// one, which equal positions could not.
int g_path_head = 0, g_path_tail = 0, g_path_queue_count = 0;

// Must run before the first QueuePush of a search: it makes the buffer that QueuePush writes to
// and drops cells left by a search that stopped at its goal.
void QueueClear() {
    if (!g_pPathBuff) {
        g_path_currsize = 4096;
        g_pPathBuff = new int32_t[size_t(g_path_currsize)];
    }
    g_path_head = g_path_tail = g_path_queue_count = 0;
}

void QueuePush(int32_t cell) {
    // Grows while one place is still free: with 4096 places, the push that finds 4095 cells queued
    // doubles the buffer to 8192.
    if (g_path_queue_count + 1 >= g_path_currsize) {
        // Double, moving the queued cells to the start in queue order.
        const int size = g_path_currsize * 2;
        int32_t* grown = new int32_t[size_t(size)];
        // The queue may wrap round the end. With 4096 places and the tail at 4000, the cell for i
        // = 96 comes from index 0. A plain block copy would break the order.
        for (int i = 0; i < g_path_queue_count; ++i) grown[i] = g_pPathBuff[(g_path_tail + i) % g_path_currsize];
        delete[] g_pPathBuff;
        g_pPathBuff = grown;
        g_path_currsize = size;
        g_path_tail = 0;
        g_path_head = g_path_queue_count;
    }
    g_pPathBuff[g_path_head] = cell;
    g_path_head = (g_path_head + 1) % g_path_currsize;
    ++g_path_queue_count;
}

// Does not test for an empty queue; the caller checks g_path_queue_count first.
int32_t QueuePop() {
    const int32_t cell = g_pPathBuff[g_path_tail];
    g_path_tail = (g_path_tail + 1) % g_path_currsize;
    --g_path_queue_count;
    return cell;
}

// Motion-planning angles: degrees, counter-clockwise, y downwards.
constexpr float kPi = 3.1415927f;

float DirectionTo(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx != 0) {
        // atan2 measures clockwise on screen because y grows downwards, so the sign is turned
        // round. For dx 1, dy -1 it gives -45 and the result is 45; for dx 1, dy 1 it gives 45 and
        // the result is 315.
        const float a = std::atan2(dy, dx) * 180.0f / kPi;
        return a <= 0 ? -a : 360.0f - a;
    }
    if (dy > 0) return 270.0f;
    if (dy < 0) return 90.0f;
    // Two equal points have no direction; 0 stands in.
    return 0.0f;
}

bool FreeAt(CInstance* inst, float x, float y, int filter, bool checkAll) {
    // checkAll matters only for filter -3, where it chooses between the two tests. With any other
    // filter a place is free when the instance would not meet that filter there.
    if (filter == -3) return checkAll ? Command_IsEmpty(inst, x, y, -3) : Command_IsFree(inst, x, y);
    return !Command_IsMeeting(inst, filter, x, y);
}

// Shared by every potential-field step. The rotations are in degrees, and ahead is a multiple of
// the step length.
struct PotentialSettings {
    float maxRotation = 30, rotationStep = 10, ahead = 3;
    bool onSpot = true;
} g_pot;

void StartPath(CPath* path) {
    // The caller's earlier points are lost here. FindPath gets this far only after reaching the
    // goal, so its failures leave the path alone, while the step planners clear it before they
    // start moving.
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
}

// Puts an instance back after a planner moved it about.
struct SavedPlace {
    explicit SavedPlace(CInstance* i) : inst(i), x(i->i_x), y(i->i_y), direction(i->i_direction) {}
    // Restoring in the destructor covers every return of the planners. The instance must outlive
    // this object.
    ~SavedPlace() {
        inst->SetPosition(x, y);
        inst->SetDirection(direction);
    }
    CInstance* inst;
    float x, y, direction;
};

}  // namespace

CGrid::CGrid(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_hcells(hcells),
      m_vcells(vcells),
      m_cells(new int32_t[size_t(hcells) * size_t(vcells)]()),
      m_cellCount(hcells * vcells) {}

CGrid::~CGrid() { delete[] m_cells; }

void CGrid::AddInstance(CInstance* inst, bool precise) {
    if (!inst) return;
    // The cell range below comes from i_bbox, so a stale box has to be recomputed first.
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    // Pulls each edge inwards so that a box ending exactly on a cell border does not claim the
    // next cell. With cells 32 wide from 0, a right edge of 64 gives column 1; in compatibility
    // mode, where the margin is 0, it gives column 2.
    const float e = g_Collision_Compatibility_Mode ? 0.0f : 0.0001f;
    const SBBox& b = inst->i_bbox;
    const int h0 = std::max(0, int((b.left + e - float(m_left)) / float(m_cellWidth)));
    const int h1 = std::min(m_hcells - 1, int((b.right - e - float(m_left)) / float(m_cellWidth)));
    const int v0 = std::max(0, int((b.top + e - float(m_top)) / float(m_cellHeight)));
    const int v1 = std::min(m_vcells - 1, int((b.bottom - e - float(m_top)) / float(m_cellHeight)));
    // Clamping to the grid leaves an empty range for a box beyond its right or bottom edge.
    if (h0 > h1 || v0 > v1) return;
    SSpriteShape shape;
    // A rotated rectangle fills only part of its bounding box, so its cells are tested one by one
    // even when precise is false. This applies only when no separate mask index is set.
    const bool rotatedRect = inst->i_maskindex < 0 && Sprite_Shape(inst->i_spriteindex, &shape) &&
                             shape.collisionKind == COLLISION_KIND_ROTATED_RECT;
    const bool tested = precise || rotatedRect;
    for (int h = h0; h <= h1; ++h) {
        for (int v = v0; v <= v1; ++v) {
            int32_t* cell = Cell(h, v);
            if (!tested) {
                *cell = -1;
                continue;
            }
            // A blocked cell stays blocked, so the collision test would change nothing.
            if (*cell == -1) continue;
            const float x1 = float(m_left + h * m_cellWidth), y1 = float(m_top + v * m_cellHeight);
            // The tested rectangle ends one unit short of the next cell: a cell 32 wide starting
            // at 64 is tested from 64 to 95.
            if (inst->Collision_Rectangle(x1, y1, x1 + float(m_cellWidth - 1), y1 + float(m_cellHeight - 1), true))
                *cell = -1;
        }
    }
}

bool CGrid::FindPath(CPath* path, int sx, int sy, int gx, int gy, bool diagonal) {
    if (!path) return false;
    // Cells of room coordinates: integer division towards zero.
    const int sh = (sx - m_left) / m_cellWidth, sv = (sy - m_top) / m_cellHeight;
    const int gh = (gx - m_left) / m_cellWidth, gv = (gy - m_top) / m_cellHeight;
    int32_t* start = Cell(sh, sv);
    int32_t* goal = Cell(gh, gv);
    // Fails before any cell is written, so these returns need no clean-up.
    if (!start || !goal || *start == -1 || *goal == -1) return false;
    // Whether a neighbour holds 0 (is open).
    auto open = [this](int h, int v) {
        const int32_t* c = Cell(h, v);
        return c && *c == 0;
    };
    *start = 1;
    // The start was numbered 1 because 0 means open; each further step adds 1. A numbered cell no
    // longer reads as open, so the flood cannot enter it again.
    QueueClear();
    QueuePush(int32_t(sh * m_vcells + sv));
    bool found = false;
    while (g_path_queue_count > 0) {
        const int32_t q = QueuePop();
        // Undoes the index h * m_vcells + v: with 10 rows, 34 is column 3, row 4.
        const int h = q / m_vcells, v = q % m_vcells;
        const int32_t n = m_cells[q];
        if (h == gh && v == gv) {
            found = true;
            break;
        }
        // All neighbours are read before any is pushed, because a push numbers its cell and the
        // diagonal tests would then see it as closed.
        const bool l = open(h - 1, v), r = open(h + 1, v), u = open(h, v - 1), d = open(h, v + 1);
        bool ld = false, lu = false, rd = false, ru = false;
        if (diagonal) {
            // A diagonal step needs both cells beside it to hold 0, so a path never cuts the
            // corner of a blocked cell. It counts as one step, the same as a straight one.
            ld = l && d && open(h - 1, v + 1);
            lu = l && u && open(h - 1, v - 1);
            rd = r && d && open(h + 1, v + 1);
            ru = r && u && open(h + 1, v - 1);
        }
        auto push = [&](bool ok, int ch, int cv) {
            if (!ok) return;
            *Cell(ch, cv) = n + 1;
            // Cells are numbered when queued rather than when popped, so each enters the queue at
            // most once.
            QueuePush(int32_t(ch * m_vcells + cv));
        };
        push(l, h - 1, v);
        push(r, h + 1, v);
        push(u, h, v - 1);
        push(d, h, v + 1);
        push(ld, h - 1, v + 1);
        push(lu, h - 1, v - 1);
        push(rd, h + 1, v + 1);
        push(ru, h + 1, v - 1);
    }
    if (found) {
        StartPath(path);
        // The path is built backwards, from the goal to the start, by stepping to a neighbour
        // whose number is one lower. Its two ends are the exact coordinates given, not cell
        // centres.
        path->AddPoint(float(gx), float(gy), 100.0f);
        int h = gh, v = gv;
        // When start and goal share a cell the walk below does not run, so the start point is
        // added here.
        if (h == sh && v == sv) path->AddPoint(float(sx), float(sy), 100.0f);
        while (h != sh || v != sv) {
            const int32_t n = *Cell(h, v);
            auto holds = [&](int ch, int cv) {
                const int32_t* c = Cell(ch, cv);
                return c && *c == n - 1;
            };
            auto blocked = [&](int ch, int cv) {
                const int32_t* c = Cell(ch, cv);
                return c && *c == -1;
            };
            auto diagonalOk = [&](int dh, int dv) {
                // The side cells need only be unblocked here. After the flood they usually carry
                // numbers, so the flood's stricter test for 0 would reject valid steps.
                return diagonal && holds(h + dh, v + dv) && !blocked(h + dh, v) && !blocked(h, v + dv);
            };
            int nh = h, nv = v;
            // Straight neighbours are tried first, so a diagonal is taken only when no straight
            // one holds the right number.
            if (holds(h - 1, v)) {
                nh = h - 1;
            } else if (holds(h + 1, v)) {
                nh = h + 1;
            } else if (holds(h, v - 1)) {
                nv = v - 1;
            } else if (holds(h, v + 1)) {
                nv = v + 1;
            } else if (diagonalOk(-1, 1)) {
                nh = h - 1, nv = v + 1;
            } else if (diagonalOk(1, 1)) {
                nh = h + 1, nv = v + 1;
            } else if (diagonalOk(-1, -1)) {
                nh = h - 1, nv = v - 1;
            } else if (diagonalOk(1, -1)) {
                nh = h + 1, nv = v - 1;
            } else {
                break;  // cannot happen after a completed flood
            }
            h = nh;
            v = nv;
            if (h == sh && v == sv) {
                path->AddPoint(float(sx), float(sy), 100.0f);
                break;
            }
            // Cells in between contribute their centres: with left 0 and width 32, column 2 gives
            // 80.
            path->AddPoint(float(m_left + h * m_cellWidth) + float(m_cellWidth) * 0.5f,
                           float(m_top + v * m_cellHeight) + float(m_cellHeight) * 0.5f, 100.0f);
        }
        // Turns the points into start-to-goal order.
        path->Reverse();
    }
    // Wipes the distances whether or not the goal was found. Any left behind would look closed to
    // the next search; blocked cells keep their -1.
    for (int i = 0; i < m_cellCount; ++i)
        if (m_cells[i] > 0) m_cells[i] = 0;
    return found;
}

int Motion_Grid_Create(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) {
        rel_csol.Output("mp_grid_create :: cell width and height must be greater than 0 (%d x %d)\n", cellWidth,
                        cellHeight);
        return -1;
    }
    // Multiplied in 64 bits so that large sizes, such as 100000 by 100000, cannot overflow and
    // slip under the limit. The constructor's own int product relies on this check.
    const int64_t count = int64_t(hcells) * int64_t(vcells);
    if (hcells <= 0 || vcells <= 0 || count > kMaxGridCells) {
        rel_csol.Output("mp_grid_create :: a grid of %d x %d cells cannot be made\n", hcells, vcells);
        return -1;
    }
    CGrid* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    // The first empty slot is reused: after grid 1 of 0, 1 and 2 is destroyed, the next grid gets
    // id 1 again. An old id kept by a caller then names the new grid.
    for (size_t i = 0; i < gridstruct.size(); ++i) {
        if (!gridstruct[i]) {
            gridstruct[i] = grid;
            return int(i);
        }
    }
    gridstruct.push_back(grid);
    return int(gridstruct.size()) - 1;
}

CGrid* Motion_Grid_Get(int grid) {
    // A negative, too large or destroyed id gives null, which most callers turn into doing
    // nothing.
    return grid >= 0 && size_t(grid) < gridstruct.size() ? gridstruct[size_t(grid)] : nullptr;
}

void Motion_Grid_Destroy(int grid) {
    if (CGrid* g = Motion_Grid_Get(grid)) {
        delete g;
        // The slot is emptied, not erased, since erasing would shift the ids of later grids.
        gridstruct[size_t(grid)] = nullptr;
    }
}

void Motion_Grid_ClearAll(int grid) {
    if (CGrid* g = Motion_Grid_Get(grid)) std::fill(g->m_cells, g->m_cells + g->m_cellCount, 0);
}

void Motion_Grid_ClearCell(int grid, int h, int v) {
    if (CGrid* g = Motion_Grid_Get(grid))
        if (int32_t* c = g->Cell(h, v)) *c = 0;
}

void Motion_Grid_AddCell(int grid, int h, int v) {
    if (CGrid* g = Motion_Grid_Get(grid))
        if (int32_t* c = g->Cell(h, v)) *c = -1;
}

int Motion_Grid_GetCell(int grid, int h, int v) {
    CGrid* g = Motion_Grid_Get(grid);
    const int32_t* c = g ? g->Cell(h, v) : nullptr;
    // A missing grid or cell reads the same as a blocked one.
    return c ? *c : -1;
}

namespace {

void FillRectangle(int grid, int x1, int y1, int x2, int y2, int32_t value) {
    CGrid* g = Motion_Grid_Get(grid);
    if (!g) return;
    // The corners may come in either order and both end cells are included. With left 0 and width
    // 32, x values 70 and 10 cover columns 0 to 2.
    const int h0 = std::max(0, (std::min(x1, x2) - g->m_left) / g->m_cellWidth);
    const int h1 = std::min(g->m_hcells - 1, (std::max(x1, x2) - g->m_left) / g->m_cellWidth);
    const int v0 = std::max(0, (std::min(y1, y2) - g->m_top) / g->m_cellHeight);
    const int v1 = std::min(g->m_vcells - 1, (std::max(y1, y2) - g->m_top) / g->m_cellHeight);
    for (int h = h0; h <= h1; ++h)
        for (int v = v0; v <= v1; ++v) *g->Cell(h, v) = value;
}

}  // namespace

void Motion_Grid_ClearRectangle(int grid, int x1, int y1, int x2, int y2) { FillRectangle(grid, x1, y1, x2, y2, 0); }
void Motion_Grid_AddRectangle(int grid, int x1, int y1, int x2, int y2) { FillRectangle(grid, x1, y1, x2, y2, -1); }

void Motion_Grid_AddInstance(int grid, CInstance* inst, bool precise) {
    if (CGrid* g = Motion_Grid_Get(grid)) g->AddInstance(inst, precise);
}

bool Motion_Grid_Path(int grid, CPath* path, int sx, int sy, int gx, int gy, bool diagonal) {
    CGrid* g = Motion_Grid_Get(grid);
    return g && g->FindPath(path, sx, sy, gx, gy, diagonal);
}

void Motion_Grid_Draw(int grid) {
    CGrid* g = Motion_Grid_Get(grid);
    if (!g) return;
    for (int h = 0; h < g->m_hcells; ++h) {
        for (int v = 0; v < g->m_vcells; ++v) {
            const uint32_t colour = *g->Cell(h, v) == -1 ? 255u : 32768u;
            const float x = float(g->m_left + h * g->m_cellWidth), y = float(g->m_top + v * g->m_cellHeight);
            GR_Draw_Rectangle_Ext(x, y, x + float(g->m_cellWidth), y + float(g->m_cellHeight), colour, colour, colour,
                                  colour, false);
        }
    }
}

namespace {

CDS_Grid* DsGridAt(int index) {
    int count = 0;
    // The table is fetched on every call and no pointer into it is kept, which lets
    // Motion_Grid_from_dsGrid check again after running a function.
    CDS_Grid** grids = GetTheGrids(count);
    return index >= 0 && index < count && grids ? grids[index] : nullptr;
}

}  // namespace

void Motion_Grid_to_dsGrid(int grid, int dsGrid) {
    CGrid* g = Motion_Grid_Get(grid);
    CDS_Grid* ds = DsGridAt(dsGrid);
    // With errors suppressed the reports return: the copy must stop there.
    if (!g || !ds) {
        ZVError("Invalid source or destination grid");
        return;
    }
    if (ds->m_Width != g->m_hcells || ds->m_Height != g->m_vcells) {
        ZVError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int h = 0; h < g->m_hcells; ++h) {
        for (int v = 0; v < g->m_vcells; ++v) {
            RValue value{};
            value.kind = KIND_NUMBER;
            // Any value other than -1 is written as 0.
            value.val = double(*g->Cell(h, v) == -1 ? -1 : 0);
            ds->Set(h, v, &value);
        }
    }
}

void Motion_Grid_from_dsGrid(int grid, int dsGrid, RValue* function, CInstance* self, CInstance* other) {
    CGrid* g = Motion_Grid_Get(grid);
    CDS_Grid* ds = DsGridAt(dsGrid);
    if (!g || !ds) {
        ZVError("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (ds->m_Width != g->m_hcells || ds->m_Height != g->m_vcells) {
        ZVError("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    for (int v = 0; v < g->m_vcells; ++v) {
        for (int h = 0; h < g->m_hcells; ++h) {
            const RValue* cell = ds->Get(h, v);
            bool blocked;
            // With a function, its result, given the cell's value, column and row, decides whether
            // the cell is blocked. Without one, any non-zero number blocks it.
            if (function) {
                RValue args[3]{};
                if (cell) COPY_RValue(&args[0], cell);
                args[1].kind = args[2].kind = KIND_NUMBER;
                args[1].val = double(h);
                args[2].val = double(v);
                RValue out{};
                out.kind = KIND_UNDEFINED;
                CALL_RValue(reinterpret_cast<ZVObjectBase*>(self), reinterpret_cast<ZVObjectBase*>(other), &out,
                            function, 3, args);
                // The result has to be read before its value is freed. Of the arguments, only the
                // copied cell value needs freeing; the other two are plain numbers.
                blocked = ZVGetBool(&out, 0);
                FREE_RValue(&out);
                FREE_RValue(&args[0]);
                // The function may have destroyed either grid.
                if (Motion_Grid_Get(grid) != g || DsGridAt(dsGrid) != ds) return;
            } else {
                blocked = cell && ZVGetReal(const_cast<RValue*>(cell), 0) != 0.0;
            }
            *g->Cell(h, v) = blocked ? -1 : 0;
        }
    }
}

int CountMpGridEntries(int* highest, int* slots) {
    int n = 0, top = -1;
    for (size_t i = 0; i < gridstruct.size(); ++i) {
        if (!gridstruct[i]) continue;
        ++n;
        top = int(i);
    }
    // Either pointer may be null. For a live grid, an empty slot and a live grid, highest is 2,
    // slots is 3 and the return value is 2; with no grids, highest is -1.
    if (highest) *highest = top;
    if (slots) *slots = int(gridstruct.size());
    return n;
}

void FINALIZE_Motion_Grid() {
    for (CGrid* g : gridstruct) delete g;
    gridstruct.clear();
    gridstruct.shrink_to_fit();
    delete[] g_pPathBuff;
    g_pPathBuff = nullptr;
    // Back to the state before first use, so a later QueueClear makes a new buffer.
    g_path_currsize = -1;
    g_path_head = g_path_tail = g_path_queue_count = 0;
}

int Motion_Grid_QueueCapacity() { return g_path_currsize; }

// ---- the linear and potential-field planners ----------------------------------------

bool Motion_Linear_Step(CInstance* inst, float gx, float gy, float step, int filter, bool checkAll) {
    if (!inst) return false;
    const float x = inst->i_x, y = inst->i_y;
    if (x == gx && y == gy) return true;
    const float d = std::sqrt((gx - x) * (gx - x) + (gy - y) * (gy - y));
    const bool reached = step >= d;
    // Here d is the distance still to go, and a step that does not reach the goal covers step / d
    // of it. From (0, 0) to (30, 40) with step 10, d is 50 and the new place is (6, 8).
    const float nx = reached ? gx : x + step * (gx - x) / d;
    const float ny = reached ? gy : y + step * (gy - y) / d;
    if (FreeAt(inst, nx, ny, filter, checkAll)) {
        inst->SetDirection(DirectionTo(x, y, nx, ny));
        inst->SetPosition(nx, ny);
    }
    // Says whether the goal lay within one step. It is true even when the goal was not free and
    // the instance stayed where it was.
    return reached;
}

bool Motion_Linear_Path(CInstance* inst, CPath* path, float gx, float gy, float step, int filter, bool checkAll) {
    // A step that is not a number fails as one of 0 or below does.
    if (!inst || !path || !(step > 0)) return false;
    SavedPlace saved(inst);
    StartPath(path);
    for (;;) {
        // The place is recorded before each step, so a path that fails still holds the points up
        // to the obstacle.
        path->AddPoint(inst->i_x, inst->i_y, 100.0f);
        const float x = inst->i_x, y = inst->i_y;
        if (Motion_Linear_Step(inst, gx, gy, step, filter, checkAll)) {
            path->AddPoint(gx, gy, 100.0f);
            return true;
        }
        // A step that did not move the instance would repeat unchanged for ever, so the search
        // ends.
        if (inst->i_x == x && inst->i_y == y) return false;
    }
}

void Motion_Potential_Settings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    g_pot.maxRotation = std::max(1.0f, maxRotation);
    // Motion_Potential_Step advances its angle by this amount, so a value of 0 would keep its loop
    // from ending. With the limit as the first argument of std::max, a value that is not a number
    // also becomes 1.
    g_pot.rotationStep = std::max(1.0f, rotationStep);
    g_pot.ahead = std::max(1.0f, ahead);
    g_pot.onSpot = onSpot;
}

namespace {

bool TryDir(CInstance* inst, float a, float step, int filter, bool checkAll) {
    while (a <= 0) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    float current = inst->i_direction;
    while (current < 0) current += 360.0f;
    float diff = std::fabs(a - current);
    while (diff > 360.0f) diff -= 360.0f;
    // Takes the shorter way round: from 350 to 10 the plain difference is 340, the real turn 20.
    if (diff > 180.0f) diff = 360.0f - diff;
    if (diff > g_pot.maxRotation) return false;
    const float r = a * kPi / 180.0f;
    // The sine is negated because y grows downwards: an angle of 90 moves the instance up.
    const float ux = std::cos(r), uy = -std::sin(r);
    const float x = inst->i_x, y = inst->i_y;
    // The look-ahead place must be free as well as the place stepped to, but the instance moves
    // only one step. With step 4 and ahead 3 it looks 12 away and moves 4.
    if (!FreeAt(inst, x + ux * step * g_pot.ahead, y + uy * step * g_pot.ahead, filter, checkAll)) return false;
    if (!FreeAt(inst, x + ux * step, y + uy * step, filter, checkAll)) return false;
    inst->SetDirection(a);
    inst->SetPosition(x + ux * step, y + uy * step);
    return true;
}

}  // namespace

bool Motion_Potential_Step(CInstance* inst, float gx, float gy, float step, int filter, bool checkAll) {
    if (!inst) return false;
    const float x = inst->i_x, y = inst->i_y;
    if (x == gx && y == gy) return true;
    const float d = std::sqrt((gx - x) * (gx - x) + (gy - y) * (gy - y));
    // The last step goes straight to the goal, without the rotation limit or the look-ahead test.
    // As in the linear step, true is returned even if the goal is not free.
    if (d <= step) {
        if (FreeAt(inst, gx, gy, filter, checkAll)) {
            inst->SetDirection(DirectionTo(x, y, gx, gy));
            inst->SetPosition(gx, gy);
        }
        return true;
    }
    const float g = DirectionTo(x, y, gx, gy);
    // Directions fan out from the one to the goal, the clockwise side first: with a rotation step
    // of 10, g, then g - 10, g + 10, g - 20 and so on up to 170 away. The first that TryDir
    // accepts has already moved the instance.
    for (float k = 0; k < 180.0f; k += g_pot.rotationStep) {
        if (TryDir(inst, g - k, step, filter, checkAll)) return false;
        if (TryDir(inst, g + k, step, filter, checkAll)) return false;
    }
    // When no direction within the allowed turn is free, turning in place brings other directions
    // within reach of the next call.
    if (g_pot.onSpot) inst->SetDirection(inst->i_direction + g_pot.maxRotation);
    return false;
}

bool Motion_Potential_Path(CInstance* inst, CPath* path, float gx, float gy, float step, float factor, int filter,
                           bool checkAll) {
    // Only the bound of factor times the straight distance ends a search whose
    // mover keeps moving without reaching the goal; a factor or a distance that
    // is not a finite number cannot bound it, so such a search fails at once.
    // A step that is not a number fails as one of 0 or below does.
    if (!inst || !path || !(step > 0) || !(factor >= 1) || !std::isfinite(factor)) return false;
    const float sx = inst->i_x, sy = inst->i_y;
    const float straight = std::sqrt((gx - sx) * (gx - sx) + (gy - sy) * (gy - sy));
    // Tested before StartPath, so this failure leaves the caller's path untouched.
    if (!std::isfinite(straight)) return false;
    SavedPlace saved(inst);
    StartPath(path);
    path->AddPoint(sx, sy, 100.0f);
    float previous = 0;
    int idle = 0;
    for (;;) {
        if (Motion_Potential_Step(inst, gx, gy, step, filter, checkAll)) {
            path->AddPoint(gx, gy, 100.0f);
            return true;
        }
        path->AddPoint(inst->i_x, inst->i_y, 100.0f);
        const float length = path->GetPathLength();
        // With factor 4 and a straight distance of 100, the search gives up once the path is
        // longer than 400.
        if (length > factor * straight) return false;
        if (length == previous) {
            // An unchanged length means the instance did not move, perhaps only turned. That is
            // allowed up to 100 times in a row, so it can turn away from an obstacle; the 101st
            // ends the search, and any movement restarts the count.
            if (++idle >= 101) return false;
        } else {
            idle = 0;
        }
        previous = length;
    }
}
