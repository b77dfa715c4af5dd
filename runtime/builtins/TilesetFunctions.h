// The tileset built-ins of the layer family: a tileset's name and a struct
// describing its layout and tile animation.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
