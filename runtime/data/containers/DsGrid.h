// Grid data structures: a width x height table of values in row-major order,
// held in the table of grids by index, with a collector proxy once needed.
#pragma once

#include <cstdint>

#include "runtime/data/containers/DsProxy.h"

struct RValue;
struct ZVRValue;
class CGCGeneration;

class CDS_Grid {
public:
    CDS_Grid(int width, int height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Releases every cell and gives the grid width x height cells holding the
    // number 0; no cells when either is below 1 (the size is still kept). A
    // size the memory cannot hold is refused with the memory manager's error
    // and leaves an empty 0 x 0 grid: no grid keeps a size its cells do not
    // cover. False when refused.
    bool SetSize(int width, int height);
    // Keeps the cells both sizes share; new cells hold the number 0.
    bool Resize(int width, int height);
    // A copy of the source's size and cells.
    void Assign(CDS_Grid* source);
    // Every cell becomes a copy of the value.
    void Clear(const RValue* value);

    // Operation codes: 1 set, 2 add, 3 multiply. `index` names the grid in
    // the out-of-bounds message.
    void Cell_Operation(int index, int op, int x, int y, const RValue* value);
    void Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value);
    void Disk_Operation(int op, double cx, double cy, double r, const RValue* value);
    // Applies the source's region (x1, y1)-(x2, y2) to this grid with its
    // first cell at (xpos, ypos); safe when source is this grid and the two
    // rectangles overlap.
    void Grid_Operation(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos);

    void Get_Sum(RValue* out, int x1, int y1, int x2, int y2);
    void Get_Mean(RValue* out, int x1, int y1, int x2, int y2);
    void Get_Max(RValue* out, int x1, int y1, int x2, int y2);
    void Get_Min(RValue* out, int x1, int y1, int x2, int y2);
    void Get_Disk_Sum(RValue* out, double cx, double cy, double r);
    void Get_Disk_Mean(RValue* out, double cx, double cy, double r);
    void Get_Disk_Max(RValue* out, double cx, double cy, double r);
    void Get_Disk_Min(RValue* out, double cx, double cy, double r);

    void Value_Exists(RValue* out, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_X(RValue* out, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_Y(RValue* out, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_Disk_Exists(RValue* out, double cx, double cy, double r, const RValue* value);
    void Value_Disk_X(RValue* out, double cx, double cy, double r, const RValue* value);
    void Value_Disk_Y(RValue* out, double cx, double cy, double r, const RValue* value);

    void Shuffle();
    // Reorders the rows by column `column`; `sign` 1 ascending, -1 descending.
    // A column outside the grid changes nothing.
    void Sort(int column, int sign);

    // The text form (version 603; cells column by column); the caller frees the text.
    void WriteToString(const char*& text);
    // False, with the grid unchanged, for a text that is not a sound grid text.
    bool ReadFromString(const char* text, bool legacy = false);

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    // Stores a copy of a value into a cell (the old value is released).
    // Positions outside the grid are ignored.
    void Set(int column, int row, const RValue* value);
    // The cell, or null outside the grid.
    RValue* Get(int column, int row) const;

    int64_t CellCount() const { return m_pCells ? int64_t(m_Width) * int64_t(m_Height) : 0; }

    RValue* m_pCells = nullptr;  // column + row * width
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    DS_GCProxy* m_pProxy = nullptr;

private:
    void NeedProxy(const RValue* value);
    void FreeCells();
};

// Debug mode's checks of the grid (on at start): the minimum and maximum
// operations warn about grids that mix strings with other values.
extern bool g_DsGridDebugChecks;

// The grid being sorted and its column, for the row comparison.
extern CDS_Grid* g_pCurrGrid;
extern int g_sortColumn;
extern int g_ascending;

// The table of grids and its length; entries of destroyed grids are null.
CDS_Grid** GetTheGrids(int& count);
// Creates a width x height grid (a size of 0 is allowed) and makes the result
// a ds_grid reference to its slot. A negative size raises "ds_grid_create ::
// invalid ds_grid size (%d, %d)" and leaves the reference with slot -1.
void ZVKTL_ds_grid_create(ZVRValue& result, int width, int height);
// Destroys grid `index` and clears its entry.
void DestroyGrid(int index);
