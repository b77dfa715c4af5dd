// What tilesets and the view area need of the graphics layer below them,
// handed over when the module table is installed: page entries and texture
// ids resolved to back-end textures, bitmaps made into textures, and the
// running room's size for perspective cameras.
#pragma once

// The tileset row's link: installs the tilesets' texture lookup and image
// functions and the drawing set-up's room size source.
void Tileset_LinkGraphics();
