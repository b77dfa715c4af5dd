// The controller's HTTP event: the tracked downloads, the checks of
// requests that keep their own record (uploads, the beat's questions,
// confirmed removals), then the keyword tests on a reply's text
// (ServerReplies.h).
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/Scripts.h"
#include "app/pickers/QuestionReplies.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncBeat.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr double kStatusDone = 0;
constexpr double kHttpOkFirst = 200, kHttpOkLast = 299;

// A post that brought no reply of the service: no answer at all, or an
// error page (a proxy's, an overloaded service's) in place of its text.
bool PostFailed(const ZVRValue& asyncLoad, double status) {
    if (status != kStatusDone) return true;
    const ZVRValue http = Call(g_Func_ds_map_find_value, {asyncLoad, Text("http_status")});
    double code = 0;
    return NumberOf(http, &code) && (code < kHttpOkFirst || code > kHttpOkLast);
}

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
    // The tracked downloads come first in every event: they also start the
    // progress afresh and take the batch's size, whatever request finished.
    // Uploads and confirmed removals are never among them.
    if (!HandleTrackedDownloads(controller, asyncLoad)) return;
    if (SettleUploadReply(controller, asyncLoad)) return;
    if (SettleBeatReply(controller, asyncLoad)) return;
    if (tovarin::pickers::AnswerTrackedReply(controller, asyncLoad)) return;
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}), -1);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")});
    if (PostFailed(asyncLoad, status)) {
        // A request for an account's list of files that failed: no list will
        // come to end the download phase with, so it ends now (a sign-in
        // goes on with the copy on disk) rather than when the fallback
        // alarm runs out minutes later.
        std::string address;
        if (DownloadPostAddress(controller, id, &address)) {
            EndBatchIfEmpty(controller);
            return;
        }
        // Any other post that failed is ignored; one that arrived is read
        // by its text whatever its HTTP status.
        if (status != kStatusDone) return;
    }
    DispatchReply(controller, TextOf(Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")})), id);
}

}  // namespace tovarin::sync

ZVRValue& ktl_Object_ob_persistent_Other_62(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    tovarin::sync::AnswerHttpResult(self, BuiltinVariable("async_load"_held, self));
    return result;
}
