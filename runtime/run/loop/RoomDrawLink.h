// Room drawing in the frame loop: its draw slot, and what room drawing reads
// of the run layer (the view being drawn, the cursor, the active-list update).
#pragma once

// The module table's link of room drawing.
void RoomDraw_Link();
