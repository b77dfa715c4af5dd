// The game unit of built-ins: its registration (movement, motion planning,
// collision queries, instances, rooms, the game and geometry) and the room,
// game, sleep and containment built-ins no other family holds.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

// Registers every built-in of the game unit, in the unit's order.
void InitGameFunctions();

// The point-in-triangle test on doubles: points on the edges from (x1, y1)
// are inside, points on the edge from (x2, y2) to (x3, y3) outside; a
// degenerate triangle holds no point.
bool Point_In_Triangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);

// The typed forms compiled code calls directly.
void ZVKTL_room_goto_previous();
void ZVKTL_room_goto_next();
void ZVKTL_room_restart();
void ZVKTL_game_end(int argc, RValue** args);
void ZVKTL_game_restart();
