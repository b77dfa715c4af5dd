#include "app/core/CoreEvents.h"

#include <string>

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

// The service's replies. So far the update check's: "UPDATE:" and the
// address of a newer version asks the user (alarm 9).
ZVRValue& ktl_Object_ob_persistent_Other_62(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    using namespace tovarin::rt;
    const ZVRValue reply = Call(g_Func_ds_map_find_value, {BuiltinVariable("async_load", self), Text("result")});
    const std::string text = TextOf(reply);
    if (text.rfind("UPDATE:", 0) == 0 && text != "UPDATE:NONE") {
        SetGlobal("update_server_file", Text(text.substr(7)));
        SetAlarm(self, 9, 1);
    }
    return result;
}
