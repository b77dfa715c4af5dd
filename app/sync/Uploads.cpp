// The upload queue of the controller: each queued account file
// (account(password)/file) is posted to the service's sync endpoint with
// its stored text, and the queue is emptied.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {

// The file an upload reference names: the reference without "(password)".
std::string LocalPath(const std::string& reference) {
    const size_t open = reference.find('('), close = reference.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return reference;
    return reference.substr(0, open) + reference.substr(close + 1);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_upload_array) {
    (void)other, (void)argc, (void)args;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return result;
    const ZVRValue me = BuiltinVariable("id", controller);
    const ZVRValue queue = InstanceVariable(me, "upload_array");
    const int count = Length(queue);
    if (count == 0) return result;
    const std::string url = tovarin::core::ServiceAddress() + "/php/sync.php?";
    const std::string tail = "&sync_id=" + tovarin::sync::SafeForServer(TextOf(Global("sync_id"))) +
                             "&override=true&key=" + tovarin::core::ServiceAccessKey();
    for (int i = 0; i < count; ++i) {
        const std::string reference = TextOf(Element(queue, i));
        std::string content;
        if (!tovarin::storage::ReadFirstLine(LocalPath(reference), &content)) continue;
        Call(g_Func_http_post_string,
             {Text(url), Text("action=upload&url=" + tovarin::sync::SafeForServer(reference) +
                              "&text=" + tovarin::sync::SafeForServer(content) + tail)},
             self);
    }
    SetInstanceVariable(me, "upload_array", Array({}));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_upload_array)

// The teacher's dashboard download belongs to the student sync; until it
// lands a dashboard entry requests nothing.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_download_dashboard) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_download_dashboard)
