// Registration of the resource family in the family's order (the order fixes
// the built-ins' ids), and its link.
#include "runtime/builtins/ResourceRegistration.h"

#include "runtime/builtins/AnimCurveFunctions.h"
#include "runtime/builtins/AssetTagFunctions.h"
#include "runtime/builtins/EffectFunctions.h"
#include "runtime/builtins/FontFunctions.h"
#include "runtime/builtins/PathFunctions.h"
#include "runtime/builtins/ResourceFunctions.h"
#include "runtime/builtins/RoomFunctions.h"
#include "runtime/builtins/ScriptFunctions.h"
#include "runtime/builtins/SpriteFunctions.h"
#include "runtime/builtins/TextureFunctions.h"
#include "runtime/core/code/FunctionTable.h"

// Gathers the resource modules behind two entry points: one runs the link steps of the resource
// and texture modules, the other registers the built-ins of each kind in a fixed sequence.
void ResourceFamily_Link() {
    ResourceFunctions_Link();
    TextureFunctions_Link();
}

void InitResourceFunctions() {
    InitSpriteFunctions();
    InitTextureFunctions();
    InitFontFunctions();
    InitScriptFunctions();
    InitPathFunctions();
    InitTimeLineFunctions();
    InitObjectFunctions();
    InitRoomFunctions();
    // These three lookups are entered directly, between rooms and animation curves. A module that
    // registers more or fewer names shifts the ids of the modules called after it.
    Function_Add("asset_get_index", F_ResourceGetIndex, 1, false);
    Function_Add("asset_get_type", F_ResourceGetType, 1, false);
    Function_Add("asset_get_ids", F_ResourceGetIds, 1, false);
    InitAnimCurveSequenceFunctions();
    InitEffectFunctions();
    InitAssetTagFunctions();
}
