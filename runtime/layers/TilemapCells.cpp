#include "runtime/layers/TilemapCells.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Error.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerBuild.h"
#include "runtime/world/Room.h"

void Tilemap_ExpandCells(CLayerTilemapElement* e) {
    if (!e || !e->m_pTiles || !MemoryInWad(e->m_pTiles)) return;
    const uint8_t* coded = reinterpret_cast<const uint8_t*>(e->m_pTiles);
    const int64_t n = (e->m_mapWidth > 0 && e->m_mapHeight > 0) ? int64_t(e->m_mapWidth) * e->m_mapHeight : 0;
    // The room builder refuses maps past INT32_MAX cells, so n fits an int.
    if (n <= 0 || n > INT32_MAX) {
        e->m_pTiles = nullptr;
        return;
    }
    uint32_t* cells = new (std::nothrow) uint32_t[size_t(n)]();
    if (!cells) return;  // the cells stay coded; readers find them unusable
    DecodeTileMap(coded, g_pWADEndAddress, cells, int(n));
    e->m_pTiles = cells;
}

uint32_t* Tilemap_NewCells(int64_t count) {
    if (count <= 0) return nullptr;
    uint32_t* cells = count <= INT32_MAX ? new (std::nothrow) uint32_t[size_t(count)]() : nullptr;
    // The byte count of a map of two sizes near 2^31 is beyond 64 bits: it is
    // worked out unsigned and wide, so the message itself cannot overflow.
    if (!cells)
        ZVError("Memory allocation failed: tilemap of %lld cells (%llu bytes)", static_cast<long long>(count),
                static_cast<unsigned long long>(count) * sizeof(uint32_t));
    return cells;
}

bool CLayerTilemapElement::Resize(int32_t width, int32_t height) {
    if (width == m_mapWidth && height == m_mapHeight) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    Tilemap_ExpandCells(this);
    uint32_t* cells = Tilemap_NewCells(int64_t(width) * int64_t(height));
    if (!cells) return false;
    if (m_pTiles && m_mapWidth > 0 && m_mapHeight > 0) {
        const int32_t rows = std::min(height, m_mapHeight), columns = std::min(width, m_mapWidth);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(cells + size_t(y) * size_t(width), m_pTiles + size_t(y) * size_t(m_mapWidth),
                        size_t(columns) * sizeof(uint32_t));
    }
    if (!MemoryInWad(m_pTiles)) delete[] m_pTiles;
    m_pTiles = cells;
    m_mapWidth = width;
    m_mapHeight = height;
    return true;
}

uint32_t* Tilemap_Cells(CLayerTilemapElement* e) {
    if (!e) return nullptr;
    Tilemap_ExpandCells(e);
    if (!e->m_pTiles || MemoryInWad(e->m_pTiles) || e->m_mapWidth <= 0 || e->m_mapHeight <= 0) return nullptr;
    return e->m_pTiles;
}
