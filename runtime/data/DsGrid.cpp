// Grid data structures and their table.
#include "runtime/data/DsGrid.h"

#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Grids live in a table of owning pointers, and a grid's position there is its index. Creation
// takes the first null entry before it lengthens the table, and destruction leaves a null behind,
// so the indices of other grids never shift. Get does the bounds check for reading and for Set,
// which also makes the collector proxy when a value first calls for one.
std::vector<CDS_Grid*> s_grids;

}  // namespace

DS_GCProxy::DS_GCProxy(int kind, void* dataStructure)
    : ZVObjectBase(0, KIND_UNSET), m_dsKind(kind), m_pDataStructure(dataStructure) {}

CDS_Grid::CDS_Grid(int width, int height) : m_Width(width > 0 ? width : 0), m_Height(height > 0 ? height : 0) {
    // Both sides are widened before multiplying: 70000 x 70000 cells would overflow a 32-bit int.
    const size_t n = size_t(m_Width) * size_t(m_Height);
    // A new grid's cells hold the number 0.
    m_pCells = static_cast<RValue*>(ZV_ALLOC_CLEAR(sizeof(RValue) * (n ? n : 1)));
}

CDS_Grid::~CDS_Grid() {
    const size_t n = size_t(m_Width) * size_t(m_Height);
    // The cells go first, because freeing the block alone would not release what their values
    // hold.
    for (size_t i = 0; i < n; ++i) FREE_RValue(&m_pCells[i]);
    MemoryManager::Free(m_pCells);
    delete m_pProxy;
}

RValue* CDS_Grid::Get(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_Width || row >= m_Height) return nullptr;
    // In a grid 4 wide, column 1 of row 2 is cell 1 + 2 * 4 = 9.
    return &m_pCells[size_t(column) + size_t(row) * size_t(m_Width)];
}

void CDS_Grid::Set(int column, int row, RValue* value) {
    RValue* cell = Get(column, row);
    if (!cell || !value) return;
    if (!m_pProxy && KIND_IN_GC_SET(value->kind)) m_pProxy = new DS_GCProxy(5, this);
    PushContextStack(m_pProxy);
    COPY_RValue(cell, value);
    PopContextStack(1);
}

CDS_Grid** GetTheGrids(int& count) {
    count = int(s_grids.size());
    // The pointer holds until a create call lengthens the table, which may move it.
    return s_grids.data();
}

void ZVKTL_ds_grid_create(ZVRValue& result, int width, int height) {
    int index = -1;
    for (size_t i = 0; i < s_grids.size(); ++i)
        if (!s_grids[i]) {
            index = int(i);
            break;
        }
    if (index < 0) {
        index = int(s_grids.size());
        s_grids.push_back(nullptr);
    }
    s_grids[size_t(index)] = new CDS_Grid(width, height);
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.val = index;
}

void DestroyGrid(int index) {
    if (index < 0 || size_t(index) >= s_grids.size()) return;
    delete s_grids[size_t(index)];
    s_grids[size_t(index)] = nullptr;
}
