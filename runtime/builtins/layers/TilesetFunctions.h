// The tileset built-ins of the layer family: a tileset's texture, its name
// and a struct describing its layout and tile animation.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

// A pointer value: the tileset's page entry, or its own texture id when it
// has none.
BuiltinFunction F_TilesetGetTexture;
BuiltinFunction F_TilesetGetName;
BuiltinFunction F_TilesetGetInfo;
