// What the collision code hands the world below it (the trees its instances
// are kept in, the motion rules' tests) and what it takes from the sprites
// (a tileset's mask). Installed once at start-up, by the collision module's row.
#pragma once

void Collision_Link();
