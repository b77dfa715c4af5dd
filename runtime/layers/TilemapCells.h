// A tilemap's cells as built-ins use them: owned words, never the run-length
// coded stream that a room never entered still keeps in the data file.
#pragma once

#include <cstdint>

struct CLayerTilemapElement;

// Expands coded cells into a zeroed array of width x height words the
// element owns; nothing when the cells are owned already. The expansion
// stops at the end of the data file and never writes past the cells.
void Tilemap_ExpandCells(CLayerTilemapElement* element);

// A zeroed array of cells, or null for none; raises the memory error and
// gives null for more cells than a grid may hold (2^31 - 1) or memory allows.
uint32_t* Tilemap_NewCells(int64_t count);

// The element's cells after expansion; null when it has none (or they could
// not be expanded).
uint32_t* Tilemap_Cells(CLayerTilemapElement* element);
