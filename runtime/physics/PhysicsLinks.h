// What the physics module hands the world below it: a room's physics world
// and its instances' bodies. Installed once at start-up, by its module row.
#pragma once

void Physics_Link();
