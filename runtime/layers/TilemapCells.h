// A tilemap's cells as built-ins use them: owned words, never the run-length
// coded stream that a room never entered still keeps in the data file.
#pragma once

struct CLayerTilemapElement;

// Expands coded cells into a zeroed array of width x height words the
// element owns; nothing when the cells are owned already. The expansion
// stops at the end of the data file and never writes past the cells.
void Tilemap_ExpandCells(CLayerTilemapElement* element);
