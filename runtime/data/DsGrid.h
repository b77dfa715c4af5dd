// Grid data structures: a width x height table of values in row-major order,
// held in the table of grids by index, with a collector proxy once needed.
#pragma once

#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"

struct RValue;
struct ZVRValue;

// The collectable stand-in of a data structure that holds collectable values.
class DS_GCProxy : public ZVObjectBase {
public:
    DS_GCProxy(int kind, void* dataStructure);
    int32_t m_dsKind;
    void* m_pDataStructure;
};

class CDS_Grid {
public:
    CDS_Grid(int width, int height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Stores a value into a cell (assignment; the old value is released).
    // Positions outside the grid are ignored.
    void Set(int column, int row, RValue* value);
    // The cell, or null outside the grid.
    RValue* Get(int column, int row) const;

    RValue* m_pCells;  // column + row * width
    int32_t m_Width;
    int32_t m_Height;
    DS_GCProxy* m_pProxy = nullptr;
};

// The table of grids and its length; entries of destroyed grids are null.
CDS_Grid** GetTheGrids(int& count);
// Creates a grid and puts its index (a number) into the result.
void ZVKTL_ds_grid_create(ZVRValue& result, int width, int height);
// Destroys grid `index` and clears its entry.
void DestroyGrid(int index);
