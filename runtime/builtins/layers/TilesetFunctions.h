// The tileset built-ins of the layer family: a tileset's texture, its name
// and a struct describing its layout and tile animation.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

// A pointer value: the tileset's page entry, or its own texture id when it
// has none.
void F_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
