// Registration of the resource family in the family's order (the order fixes
// the built-ins' ids), and its link.
#include "runtime/builtins/assets/ResourceRegistration.h"

#include "runtime/builtins/assets/AssetTagFunctions.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/assets/ScriptFunctions.h"
#include "runtime/builtins/drawing/DebugViewFunctions.h"
#include "runtime/builtins/drawing/FontFunctions.h"
#include "runtime/builtins/drawing/TextureFunctions.h"
#include "runtime/builtins/layers/AnimCurveFunctions.h"
#include "runtime/builtins/layers/EffectFunctions.h"
#include "runtime/builtins/sprites/SpriteFunctions.h"
#include "runtime/builtins/world/PathFunctions.h"
#include "runtime/builtins/world/RoomFunctions.h"
#include "runtime/core/code/FunctionTable.h"

// Passes the link on to three units of the family; built-ins are registered separately, in
// InitResourceFunctions.
void ResourceFamily_Link() {
    ResourceFunctions_Link();
    TextureFunctions_Link();
    DebugOverlay_Link();
}

// A built-in added anywhere but at the end shifts the ids of all that follow. InitScriptFunctions
// adds 4 entries, for example, so a fifth there would move the path, time line, object and later
// built-ins up by one.
void InitResourceFunctions() {
    InitSpriteFunctions();
    InitTextureFunctions();
    InitFontFunctions();
    InitScriptFunctions();
    InitPathFunctions();
    InitTimeLineFunctions();
    InitObjectFunctions();
    InitRoomFunctions();
    // These three sit between the room and the animation curve built-ins, and that place is part
    // of the numbering.
    Function_Add("asset_get_index", F_ResourceGetIndex, 1, false);
    Function_Add("asset_get_type", F_ResourceGetType, 1, false);
    Function_Add("asset_get_ids", F_ResourceGetIds, 1, false);
    InitAnimCurveSequenceFunctions();
    InitEffectFunctions();
    InitAssetTagFunctions();
}
