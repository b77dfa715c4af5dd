// The controller's HTTP event: the checks of requests that keep their own
// record (uploads, confirmed removals), the tracked downloads, then the
// keyword tests on a reply's text (ServerReplies.h).
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/Scripts.h"
#include "app/pickers/QuestionReplies.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr double kStatusDone = 0;

}  // namespace

namespace tovarin::sync {

void ShowStatement(CInstance* self, const std::string& title, const std::string& text) {
    const ZVRValue window =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)}, self);
    SetInstanceVariable(window, "title", Text(title));
    SetInstanceVariable(window, "text", Text(text));
}

void DebugMessage(CInstance* self, const std::string& text) {
    RunScript(ktl_Script_sc_show_debug_message, self, {Text(text)});
}

void DispatchReply(CInstance* controller, const std::string& reply, const ZVRValue& requestId) {
    if (AnswerSignInReply(controller, reply, requestId)) return;
    if (AnswerTransferReply(controller, reply, requestId)) return;
    if (AnswerDialogReply(controller, reply)) return;
    DebugMessage(controller, reply);
}

void AnswerHttpResult(CInstance* controller, const ZVRValue& asyncLoad) {
    if (!controller) return;
    if (SettleUploadReply(controller, asyncLoad)) return;
    if (tovarin::pickers::AnswerTrackedReply(controller, asyncLoad)) return;
    if (!HandleTrackedDownloads(controller, asyncLoad)) return;
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}), -1);
    if (status != kStatusDone) return;  // a failed post is ignored
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")});
    DispatchReply(controller, TextOf(Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")})), id);
}

}  // namespace tovarin::sync

ZVRValue& ktl_Object_ob_persistent_Other_62(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    tovarin::sync::AnswerHttpResult(self, BuiltinVariable("async_load", self));
    return result;
}
