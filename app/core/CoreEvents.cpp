#include "app/core/CoreEvents.h"

#include <string>

#include "app/pickers/QuestionReplies.h"
#include "app/sync/Uploads.h"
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

// The service's replies. First the uploads': a failed post goes back into
// the queue and ends the event. Then those of the requests a confirmed question
// keeps (a library removal, a student deletion); then the update check's:
// "UPDATE:" and the address of a newer version asks the user (alarm 9).
// The address must be https://, so a reply can never have the browser open
// a local file or any other kind of address.
ZVRValue& ktl_Object_ob_persistent_Other_62(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    using namespace tovarin::rt;
    const ZVRValue asyncLoad = BuiltinVariable("async_load", self);
    if (tovarin::sync::SettleUploadReply(self, asyncLoad)) return result;
    if (tovarin::pickers::AnswerTrackedReply(self, asyncLoad)) return result;
    const ZVRValue reply = Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")});
    const std::string text = TextOf(reply);
    const std::string update = "UPDATE:", secure = "https://";
    if (text.rfind(update, 0) == 0 && text.compare(update.size(), secure.size(), secure) == 0) {
        SetGlobal("update_server_file", Text(text.substr(update.size())));
        SetAlarm(self, 9, 1);
    }
    return result;
}
