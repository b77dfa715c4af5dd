#include "runtime/layers/TilemapCells.h"

#include <cstdint>

#include "runtime/core/code/CodeSources.h"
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
    auto* cells = new uint32_t[size_t(n)]();
    DecodeTileMap(coded, g_pWADEndAddress, cells, int(n));
    e->m_pTiles = cells;
}
