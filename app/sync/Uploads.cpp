// The upload queue of the controller: each queued account file
// (account(password)/file) is posted whole to the service's sync endpoint,
// once per drain however often it was queued, and the queue is emptied. A
// post that fails comes back into the queue (Uploads.h).
#include "app/sync/Uploads.h"

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/SyncStamp.h"
#include "runtime/platform/http/HttpClient.h"

using namespace tovarin::rt;

namespace {

constexpr double kDsTypeMap = 1;
constexpr double kStatusDone = 0;
constexpr int kHttpOkFirst = 200, kHttpOkLast = 299;
constexpr const char* kSyncEndpoint = "/php/sync.php?";
// How long an ending program waits for its last uploads: long enough for a
// service that answers at all, short enough that closing never seems to hang.
constexpr std::chrono::seconds kEndingUploadsWait{5};
// A file whose name ends so changes what the shared calendar shows.
constexpr std::string_view kCalendarEndings[] = {".course", ".events", "preferences.info"};

bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
    if (from.empty() || from == to) return text;
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    out.append(text, at, std::string::npos);
    return out;
}

// The file an entry names: the entry without its first "(" ... ")", with
// the platform's separator in place of "/".
std::string LocalPath(const std::string& entry, const std::string& slash) {
    const size_t open = entry.find('('), close = entry.find(')');
    const std::string path = open == std::string::npos || close == std::string::npos || close < open
                                 ? entry
                                 : entry.substr(0, open) + entry.substr(close + 1);
    return slash.empty() ? path : ReplaceAll(path, "/", slash);
}

std::vector<std::string> QueuedEntries(const ZVRValue& queue) {
    std::vector<std::string> entries;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < Length(queue); ++i) {
        std::string entry = tovarin::sync::RequestText(Element(queue, i));
        if (seen.insert(entry).second) entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

namespace tovarin::sync {

// The file's whole text, line by line with each line's break, as the text
// file built-ins read it; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* text) {
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(path)});
    if (Number(handle, -1) < 0) return false;
    text->clear();
    while (!Truthy(Call(g_Func_file_text_eof, {handle}))) {
        const std::string line = TextOf(Call(g_Func_file_text_readln, {handle}));
        if (line.empty()) break;  // nothing more could be read
        text->append(line);
    }
    Call(g_Func_file_text_close, {handle});
    return true;
}

ZVRValue UploadsInFlight(CInstance* controller) {
    const ZVRValue me = Me(controller);
    ZVRValue map = InstanceVariable(me, kUploadsInFlight);
    if (Number(map, -1) < 0 || !Truthy(Call(g_Func_ds_exists, {map, Num(kDsTypeMap)}))) {
        map = Call(g_Func_ds_map_create, {});
        SetInstanceVariable(me, kUploadsInFlight, map);
    }
    return map;
}

void RequeueUpload(CInstance* controller, const ZVRValue& entry) {
    const ZVRValue me = Me(controller);
    ZVRValue queue = InstanceVariable(me, kUploadQueue);
    if (KIND_OF(&queue) != KIND_ARRAY) queue = Array({});
    const std::string text = RequestText(entry);
    for (int i = 0; i < Length(queue); ++i)
        if (RequestText(Element(queue, i)) == text) return;
    SetElement(queue, Length(queue), Text(text));
    SetInstanceVariable(me, kUploadQueue, queue);
}

bool AwaitingUpload(CInstance* controller, const std::string& localPath) {
    if (!controller) return false;
    const std::string slash = TextOf(Global("slash"));
    const auto names = [&](const ZVRValue& entry) { return LocalPath(RequestText(entry), slash) == localPath; };
    const ZVRValue queue = InstanceVariable(Me(controller), kUploadQueue);
    for (int i = 0; i < Length(queue); ++i)
        if (names(Element(queue, i))) return true;
    const ZVRValue inFlight = UploadsInFlight(controller);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {inFlight}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {inFlight, key}))
        if (names(Call(g_Func_ds_map_find_value, {inFlight, key}))) return true;
    return false;
}

void SendUploadsBeforeEnd(CInstance* controller) {
    if (!controller) return;
    RunScript(ktl_Script_sc_upload_array, controller);
    HttpClient_WaitUntilFinished(kEndingUploadsWait);
}

bool SettleUploadReply(CInstance* controller, const ZVRValue& asyncLoad) {
    if (!controller) return false;
    const ZVRValue inFlight = UploadsInFlight(controller);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")});
    if (!Truthy(Call(g_Func_ds_map_exists, {inFlight, id}))) return false;
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}), -1);
    if (status > kStatusDone) return true;  // still arriving
    const ZVRValue entry = Call(g_Func_ds_map_find_value, {inFlight, id});
    Call(g_Func_ds_map_delete, {inFlight, id});
    const double http = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("http_status")}), 0);
    if (status < kStatusDone || http < kHttpOkFirst || http > kHttpOkLast) {
        RequeueUpload(controller, entry);
        return true;
    }
    return false;
}

}  // namespace tovarin::sync

// Run by the controller's alarm 2 every 90 steps and when an account
// closes. With uploads banned the queue is only emptied.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_upload_array) {
    (void)self, (void)other, (void)argc, (void)args;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return result;
    const ZVRValue me = Me(controller);
    const std::vector<std::string> entries = QueuedEntries(InstanceVariable(me, tovarin::sync::kUploadQueue));
    SetInstanceVariable(me, tovarin::sync::kUploadQueue, Array({}));
    if (entries.empty() || Truthy(Global("ban_uploads"))) return result;

    const std::string url = tovarin::core::ServiceAddress() + kSyncEndpoint;
    const std::string tail = "&sync_id=" + tovarin::sync::RequestText(Global("sync_id")) +
                             "&override=" + tovarin::sync::RequestText(Global("sync_first_time")) +
                             "&key=" + tovarin::core::ServiceAccessKey();
    const std::string slash = TextOf(Global("slash"));
    const ZVRValue inFlight = tovarin::sync::UploadsInFlight(controller);
    std::vector<std::string> unsent;
    bool calendarChanged = false;
    std::string text;
    for (const std::string& entry : entries) {
        const std::string local = LocalPath(entry, slash);
        for (const std::string_view ending : kCalendarEndings) calendarChanged |= EndsWith(local, ending);
        if (!Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(local)}))) continue;
        if (!tovarin::sync::ReadWholeFile(local, &text)) continue;
        // Account names and passwords hold nothing the body reserves (the
        // login screen refuses them), so only the file's text is escaped.
        const ZVRValue id =
            Call(g_Func_http_post_string,
                 {Text(url), Text("action=upload&url=" + entry + "&text=" + tovarin::sync::SafeForServer(text) + tail)},
                 controller);
        if (Number(id, -1) < 0)
            unsent.push_back(entry);
        else
            Call(g_Func_ds_map_set, {inFlight, id, Text(entry)});
    }
    for (const std::string& entry : unsent) tovarin::sync::RequeueUpload(controller, Text(entry));
    if (calendarChanged) RunScript(ktl_Script_sc_ical_save_to_cloud, controller);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_upload_array)
