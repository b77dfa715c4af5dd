#include "app/core/CoreEvents.h"

#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/ZVRValue.h"

// The start room only places the global defaults and the persistent
// controller; its creation code moves straight on to the login room, so the
// start room (and with it a second controller) is never entered again.
ZVRValue& ktl_Room_rm_start_Create(CInstance* self, CInstance* other, ZVRValue& result, int, ZVRValue**) {
    ZVRValue room{double(kRoomLogin)};
    ZVRValue* args[] = {&room};
    ZVRValue ignored;
    ZVKTL_CallLegacyFunction(self, other, ignored, 1, g_Func_room_goto.id, args);
    return result;
}
