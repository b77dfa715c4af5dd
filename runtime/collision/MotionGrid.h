// Motion planning: grids of free and blocked cells searched breadth-first
// for a shortest chain of cells, and the straight-line and potential-field
// planners that step an instance towards a goal around obstacles. Each can
// fill a path the instance may then follow.
#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;
class CPath;
class CDS_Grid;
struct RValue;

class CGrid {
public:
    CGrid(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    // Blocks the cells the instance covers; with `precise` (or a rotated
    // rectangle mask) only those its shape meets.
    void AddInstance(CInstance* inst, bool precise);
    // True and the path filled (start, cell centres, goal) when a way exists;
    // otherwise the path is left as it was.
    bool FindPath(CPath* path, int sx, int sy, int gx, int gy, bool diagonal);
    // Cell (h, v), null outside the grid.
    int32_t* Cell(int h, int v) {
        return h >= 0 && v >= 0 && h < m_hcells && v < m_vcells ? &m_cells[size_t(h) * size_t(m_vcells) + size_t(v)]
                                                                : nullptr;
    }

    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
    int32_t* m_cells;  // column by column: (h, v) at h * vcells + v; 0 free, -1 blocked
    int32_t m_cellCount;
};

// Largest number of cells a grid may have.
constexpr int64_t kMaxGridCells = int64_t(1) << 26;

// The index of a new grid with every cell free; -1 (with a message on the
// console) for a cell size of 0 or less or a cell count of 0 or past the limit.
int Motion_Grid_Create(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight);
void Motion_Grid_Destroy(int grid);
// The grid of an index, null for a missing one.
CGrid* Motion_Grid_Get(int grid);
void Motion_Grid_ClearAll(int grid);
void Motion_Grid_ClearCell(int grid, int h, int v);
void Motion_Grid_AddCell(int grid, int h, int v);
// 0 or -1; -1 for a missing grid or a cell outside it.
int Motion_Grid_GetCell(int grid, int h, int v);
void Motion_Grid_ClearRectangle(int grid, int x1, int y1, int x2, int y2);
void Motion_Grid_AddRectangle(int grid, int x1, int y1, int x2, int y2);
void Motion_Grid_AddInstance(int grid, CInstance* inst, bool precise);
bool Motion_Grid_Path(int grid, CPath* path, int sx, int sy, int gx, int gy, bool diagonal);
void Motion_Grid_Draw(int grid);
// Copies the cells into a ds_grid of the same size (0 or -1 as reals).
void Motion_Grid_to_dsGrid(int grid, int dsGrid);
// Sets the cells from a ds_grid of the same size: blocked where the value is
// not 0 or, with a function, where function(value, x, y) answers true.
void Motion_Grid_from_dsGrid(int grid, int dsGrid, RValue* function, CInstance* self, CInstance* other);
int CountMpGridEntries(int* highest, int* slots);
void FINALIZE_Motion_Grid();
// The search queue's capacity (-1 before the first search).
int Motion_Grid_QueueCapacity();

bool Motion_Linear_Step(CInstance* inst, float gx, float gy, float step, int filter, bool checkAll);
bool Motion_Linear_Path(CInstance* inst, CPath* path, float gx, float gy, float step, int filter, bool checkAll);
void Motion_Potential_Settings(float maxRotation, float rotationStep, float ahead, bool onSpot);
bool Motion_Potential_Step(CInstance* inst, float gx, float gy, float step, int filter, bool checkAll);
bool Motion_Potential_Path(CInstance* inst, CPath* path, float gx, float gy, float step, float factor, int filter,
                           bool checkAll);
