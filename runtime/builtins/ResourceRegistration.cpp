// Registration of the resource family: the members this runtime has, in the
// family's order (the order fixes the built-ins' ids).
#include "runtime/builtins/PathFunctions.h"
#include "runtime/builtins/ResourceFunctions.h"
#include "runtime/builtins/RoomFunctions.h"
#include "runtime/builtins/SpriteFunctions.h"
#include "runtime/core/code/FunctionTable.h"

void InitResourceFunctions() {
    InitSpriteFunctions();
    InitPathFunctions();
    InitRoomFunctions();
    Function_Add("asset_get_index", F_ResourceGetIndex, 1, false);
    Function_Add("asset_get_type", F_ResourceGetType, 1, false);
    Function_Add("asset_get_ids", F_ResourceGetIds, 1, false);
}
