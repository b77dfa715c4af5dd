// The upload queue of the controller: each queued account file
// (account(password)/file) is posted whole to the service's sync endpoint,
// once per drain however often it was queued, and the queue is emptied but
// for the files that wait (a refused credential, a first post under their
// credential on its way). A post that fails comes back into the queue
// (Uploads.h).
#include "app/sync/Uploads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SignInVerdicts.h"
#include "app/sync/SyncBases.h"
#include "app/sync/SyncStamp.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "shared/ContentDigest.h"

using namespace tovarin::rt;
using tovarin::sync::ControllerMap;
using tovarin::sync::EntryAddress;

namespace {

constexpr double kStatusDone = 0;
constexpr int kHttpOkFirst = 200, kHttpOkLast = 299;
constexpr const char* kSyncEndpoint = "/php/sync.php?";
// How long an ending program waits for its last uploads: long enough for a
// service that answers at all, short enough that closing never seems to hang.
constexpr std::chrono::seconds kEndingUploadsWait{5};
// A file whose name ends so changes what the shared calendar shows.
constexpr std::string_view kCalendarEndings[] = {".course", ".events", "preferences.info"};

// The controller's maps beside the posts in flight.
constexpr const char* kSentTexts = "uploads_sent";            // request id -> [text posted, its post number]
constexpr const char* kPostNumbers = "upload_posts";          // local path -> posts made of it so far
constexpr const char* kKeptNumbers = "upload_kept";           // local path -> the post number of its base
constexpr const char* kSendBaseWhole = "uploads_base_whole";  // local path -> true
constexpr const char* kHolds = "upload_holds";                // account address -> [drains left, last wait]
constexpr const char* kFileHolds = "upload_file_holds";       // local path -> [drains left, last wait]
constexpr const char* kToldRefused = "upload_told_refused";   // local path -> true, while its refusals last
constexpr const char* kToldSignIn = "upload_told_sign_in";    // account address -> true, while its refusals last
// Calendar data went up and the shared calendar is published once the
// calendar files waiting for an answer under their credential have gone too.
constexpr const char* kCalendarOwed = "upload_calendar_owed";
constexpr int kHoldLeft = 0, kHoldWait = 1;
constexpr double kDrainSteps = 90;  // the controller drains the queue every 90 steps
constexpr int kUploadAlarm = 2;     // the controller's alarm that drains it
constexpr int kAccountName = 3;

// What the service answers an upload.
constexpr std::string_view kNoAccount = "SYNC:NO ACCOUNT";
constexpr std::string_view kBaseUnknown = "UPLOADED:BASE UNKNOWN";
constexpr std::string_view kRefused = "UPLOADED:ERROR";
constexpr std::string_view kKept = "UPLOADED:";
constexpr std::string_view kMergedAnswer = "SYNC:";

bool BeginsWith(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }

bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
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

std::string FileOf(const std::string& entry) {
    const size_t slash = entry.rfind('/');
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

ZVRValue Find(const ZVRValue& map, const ZVRValue& key) { return Call(g_Func_ds_map_find_value, {map, key}); }
void Put(const ZVRValue& map, const ZVRValue& key, const ZVRValue& value) {
    Call(g_Func_ds_map_set, {map, key, value});
}
void Forget(const ZVRValue& map, const ZVRValue& key) { Call(g_Func_ds_map_delete, {map, key}); }

// A refused account's (or file's) uploads wait: `first` drains at first,
// twice as many after each refusal in a row, up to `most`; the drains the
// wait now holds.
double Hold(CInstance* controller, const char* holdsName, const std::string& key, double first, double most) {
    const ZVRValue holds = ControllerMap(controller, holdsName);
    const ZVRValue hold = Find(holds, Text(key));
    const double last = KIND_OF(&hold) == KIND_ARRAY ? Number(Element(hold, kHoldWait), 0) : 0;
    const double wait = last <= 0 ? first : std::min<double>(last * 2, most);
    Put(holds, Text(key), Array({Num(wait), Num(wait)}));
    return wait;
}

void HoldAccount(CInstance* controller, const std::string& address) {
    Hold(controller, kHolds, address, 1, tovarin::sync::kMostDrainsHeld);
}

// One drain has passed for every held key; true for those still held.
std::unordered_set<std::string> CountDownHolds(CInstance* controller, const char* holdsName) {
    std::unordered_set<std::string> held;
    const ZVRValue holds = ControllerMap(controller, holdsName);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {holds}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {holds, key})) {
        ZVRValue hold = Find(holds, key);
        if (KIND_OF(&hold) != KIND_ARRAY) continue;
        const double left = Number(Element(hold, kHoldLeft), 0);
        if (left <= 0) continue;
        SetElement(hold, kHoldLeft, Num(left - 1));
        Put(holds, key, hold);
        held.insert(TextOf(key));
    }
    return held;
}

// The service kept an upload: the text posted is the file's base, unless a
// later post of the same file was kept first.
void KeepAsBase(CInstance* controller, const std::string& local, const ZVRValue& sent) {
    if (KIND_OF(&sent) != KIND_ARRAY) return;
    const double number = Number(Element(sent, 1), 0);
    const ZVRValue kept = ControllerMap(controller, kKeptNumbers);
    if (number <= Number(Find(kept, Text(local)), 0)) return;
    Put(kept, Text(local), Num(number));
    tovarin::sync::RememberBase(local, TextOf(Element(sent, 0)));
}

// How a person knows the file: a course by its title, any other file by its name.
std::string ShownName(CInstance* controller, const std::string& local, const std::string& entry) {
    const std::string file = FileOf(entry);
    if (!EndsWith(file, ".course")) return file;
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(local)});
    if (Number(handle, -1) < 0) return file;
    const ZVRValue line = Call(g_Func_file_text_read_string, {handle});
    Call(g_Func_file_text_close, {handle});
    const ZVRValue map = Call(g_Func_json_decode, {line}, controller);
    if (Number(map, -1) < 0) return file;
    std::string title;
    // Members of another shape give no title: a number there would name
    // some unrelated map or list.
    if (tovarin::storage::MemberIsMap(map, "settings")) {
        const ZVRValue settings = Find(map, Text("settings"));
        const ZVRValue main =
            tovarin::storage::MemberIsList(settings, "main") ? Find(settings, Text("main")) : ZVRValue{};
        if (KIND_OF(&main) != KIND_UNDEFINED)
            title = tovarin::sync::SafeForServerReverse(
                tovarin::sync::RequestText(Call(g_Func_ds_list_find_value, {main, Num(0)})));
    }
    Call(g_Func_ds_map_destroy, {map});
    return title.empty() ? file : title;
}

// A wait of some drains, as a person reads it.
std::string InAbout(double drains) {
    const double steps = Number(Call(g_Func_game_get_speed, {Num(0)}), 60);
    const double seconds = drains * kDrainSteps / (steps > 0 ? steps : 60);
    const long minutes = std::lround(seconds / 60);
    if (minutes < 1) return "in a few seconds";
    if (minutes == 1) return "in about a minute";
    return "in about " + std::to_string(minutes) + " minutes";
}

void TellRefused(CInstance* controller, const std::string& entry, const std::string& reply, double drains) {
    const std::string local = LocalPath(entry, TextOf(Global("slash"_held)));
    const ZVRValue told = ControllerMap(controller, kToldRefused);
    if (Truthy(Find(told, Text(local)))) return;  // said once for this run of refusals
    Put(told, Text(local), ZVRValue::Bool(true));
    const std::string name = ShownName(controller, local, entry);
    std::string reason = reply.substr(kRefused.size());
    while (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
    reason = ReplaceAll(reason, FileOf(entry), name);
    tovarin::sync::ShowStatement(
        controller, "Sync",
        "The service did not keep your changes to " + name + (reason.empty() ? "." : ": " + reason + ".") +
            "\n\nThey are kept on this computer and will be sent again " + InAbout(drains) + ".");
}

// Uploads refused for their sign-in (a password changed elsewhere, a
// lockout after too many tries, a teacher's link that ended): said once,
// until an upload of that account is kept again.
void TellSignInRefused(CInstance* controller, const std::string& address) {
    const ZVRValue told = ControllerMap(controller, kToldSignIn);
    if (Truthy(Find(told, Text(address)))) return;
    Put(told, Text(address), ZVRValue::Bool(true));
    const std::string account = address.substr(0, address.find('('));
    const ZVRValue accounts = Global("accounts"_held);
    const bool own =
        Length(accounts) > 0 && tovarin::sync::RequestText(Element(Element(accounts, 0), kAccountName)) == account;
    const std::string whose = own ? "your" : account + "'s";
    tovarin::sync::ShowStatement(
        controller, "Sync",
        "Tovarin cannot send " + whose + " changes right now: the service did not accept " +
            (own ? "your sign-in" : "the sign-in for " + account) +
            ". The password may have been changed on another computer, or signing in may be paused for a while "
            "after too many tries.\n\nThe changes are kept on this computer. Signing in again sends them at once; "
            "until then Tovarin tries the old sign-in only now and then, so that it never locks you out.");
}

// An entry under a credential the service refused goes under the one
// this program now holds for its account, when that differs and was not
// refused; else it waits in the queue (`unsent`), but for one try now and
// then (SignInVerdicts.h). False when it is not to be posted now.
// The refusal may have come to a question of the sync beat's, before any
// upload went under the credential: a change that waits is then said here,
// once, as an upload's own refusal would have said it, or the person would
// never learn that it has not reached the service.
bool SendableCredential(CInstance* controller, std::string* entry, std::vector<std::string>* unsent) {
    const std::string address = EntryAddress(*entry);
    if (!tovarin::sync::SignInRefused(controller, address)) return true;
    const std::string current = tovarin::sync::CurrentAddress(address.substr(0, address.find('(')));
    if (!current.empty() && current != address && !tovarin::sync::SignInRefused(controller, current)) {
        *entry = current + entry->substr(address.size());
        return true;
    }
    if (tovarin::sync::TakeSignInProbe(controller, address)) return true;
    unsent->push_back(*entry);
    TellSignInRefused(controller, address);
    return false;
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

// Whether an entry under the credential waits in the queue.
bool QueuedUnder(CInstance* controller, const std::string& address) {
    const ZVRValue queue = InstanceVariable(Me(controller), tovarin::sync::kUploadQueue);
    for (int i = 0; i < Length(queue); ++i)
        if (EntryAddress(tovarin::sync::RequestText(Element(queue, i))) == address) return true;
    return false;
}

// The credentials of the uploads on their way.
std::unordered_set<std::string> AddressesInFlight(CInstance* controller) {
    std::unordered_set<std::string> addresses;
    const ZVRValue inFlight = tovarin::sync::UploadsInFlight(controller);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {inFlight}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {inFlight, key}))
        addresses.insert(EntryAddress(tovarin::sync::RequestText(Find(inFlight, key))));
    return addresses;
}

// One drain of the queue: every entry is posted, dropped (its file is gone,
// uploads are banned) or left in the queue for a later drain. Under a
// credential the service has not accepted since the last drain, one post
// goes first and the others wait for its answer: a password changed on
// another computer then costs one refused check, not one per queued file.
// The number of entries left waiting for such an answer. With `firstAlone`
// false every sendable entry goes now (see SendUploadsNow).
int DrainUploads(CInstance* controller, bool firstAlone = true) {
    if (!controller) return 0;
    tovarin::sync::CountDownSignInProbes(controller);
    const std::unordered_set<std::string> fresh = tovarin::sync::TakeFreshSignIns(controller);
    const ZVRValue me = Me(controller);
    const ZVRValue queue = InstanceVariable(me, tovarin::sync::kUploadQueue);
    const std::vector<std::string> entries = QueuedEntries(queue);
    // A queue already empty stays the array it is: every writer reads the
    // queue afresh and sets it back, so a new empty one each drain (every 90
    // steps, on every screen) would only be garbage for the collector.
    if (KIND_OF(&queue) != KIND_ARRAY || Length(queue) != 0)
        SetInstanceVariable(me, tovarin::sync::kUploadQueue, Array({}));
    if (entries.empty() || Truthy(Global("ban_uploads"_held))) return 0;

    const std::string slash = TextOf(Global("slash"_held));
    const std::unordered_set<std::string> held = CountDownHolds(controller, kHolds);
    const std::unordered_set<std::string> heldFiles = CountDownHolds(controller, kFileHolds);
    // Credentials with a post on its way that is not yet known to pass.
    std::unordered_set<std::string> unanswered = AddressesInFlight(controller);
    std::vector<std::string> unsent;
    std::unordered_set<std::string> posted;
    int waiting = 0;
    bool calendarChanged = Truthy(InstanceVariable(me, kCalendarOwed)), calendarWaiting = false;
    std::string text;
    for (std::string entry : entries) {
        if (!SendableCredential(controller, &entry, &unsent) || !posted.insert(entry).second) continue;
        // A refused account's uploads wait their turn in the queue.
        const std::string local = LocalPath(entry, slash);
        const std::string address = EntryAddress(entry);
        if (held.count(address) || heldFiles.count(local)) {
            unsent.push_back(entry);
            continue;
        }
        bool calendar = false;
        for (const std::string_view ending : kCalendarEndings) calendar |= EndsWith(local, ending);
        if (firstAlone && !fresh.count(address) && unanswered.count(address)) {
            unsent.push_back(entry);
            ++waiting;
            calendarWaiting |= calendar;
            continue;
        }
        calendarChanged |= calendar;
        if (!Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(local)}))) continue;
        if (!tovarin::sync::ReadWholeFile(local, &text)) continue;
        // Account names and passwords hold nothing the body reserves (the
        // login screen refuses them), so only the file's text is escaped.
        if (tovarin::sync::PostUpload(controller, entry, text, true))
            unanswered.insert(address);
        else
            unsent.push_back(entry);
    }
    for (const std::string& entry : unsent) tovarin::sync::RequeueUpload(controller, Text(entry));
    SetInstanceVariable(me, kCalendarOwed, ZVRValue::Bool(calendarChanged && calendarWaiting));
    if (calendarChanged && !calendarWaiting) RunScript(ktl_Script_sc_ical_save_to_cloud, controller);
    return waiting;
}

}  // namespace

namespace tovarin::sync {

ZVRValue ControllerMap(CInstance* controller, const char* name) {
    const ZVRValue me = Me(controller);
    ZVRValue map = InstanceVariable(me, name);
    if (Number(map, -1) < 0 || !Truthy(Call(g_Func_ds_exists, {map, Num(kDsTypeMap)}))) {
        map = Call(g_Func_ds_map_create, {});
        SetInstanceVariable(me, name, map);
    }
    return map;
}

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

ZVRValue UploadsInFlight(CInstance* controller) { return ControllerMap(controller, kUploadsInFlight); }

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

std::string UploadLocalPath(const std::string& entry) { return LocalPath(entry, TextOf(Global("slash"_held))); }

bool PostUpload(CInstance* controller, const std::string& entry, const std::string& text, bool queued) {
    const std::string local = UploadLocalPath(entry);
    std::string body = "action=upload&url=" + entry + "&text=" + SafeForServer(text);
    if (queued)
        body += "&sync_id=" + RequestText(Global("sync_id"_held)) +
                "&override=" + RequestText(Global("sync_first_time"_held));
    // The copy this edit began from, named, or sent whole when the service
    // said it no longer holds it.
    std::string base;
    if (ReadBase(local, &base)) {
        body += "&base=" + tovarin::shared::contentDigest(base);
        if (Truthy(Find(ControllerMap(controller, kSendBaseWhole), Text(local))))
            body += "&base_text=" + SafeForServer(base);
    }
    body += "&key=" + tovarin::core::ServiceAccessKey();
    const ZVRValue id =
        Call(g_Func_http_post_string, {Text(tovarin::core::ServiceAddress() + kSyncEndpoint), Text(body)}, controller);
    if (Number(id, -1) < 0) return false;
    Put(UploadsInFlight(controller), id, Text(entry));
    if (KeepsBase(local)) {
        const ZVRValue numbers = ControllerMap(controller, kPostNumbers);
        const double number = Number(Find(numbers, Text(local)), 0) + 1;
        Put(numbers, Text(local), Num(number));
        Put(ControllerMap(controller, kSentTexts), id, Array({Text(text), Num(number)}));
    }
    return true;
}

bool AwaitingUpload(CInstance* controller, const std::string& localPath) {
    if (!controller) return false;
    const std::string slash = TextOf(Global("slash"_held));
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

bool AwaitingChanges(CInstance* controller, const std::string& localPath) {
    if (!AwaitingUpload(controller, localPath)) return false;
    std::string base, local;
    if (!ReadBase(localPath, &base) || !ReadWholeFile(localPath, &local) || local != base) return true;
    const std::string slash = TextOf(Global("slash"_held));
    const ZVRValue inFlight = UploadsInFlight(controller);
    const ZVRValue sentTexts = ControllerMap(controller, kSentTexts);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {inFlight}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {inFlight, key})) {
        if (LocalPath(RequestText(Find(inFlight, key)), slash) != localPath) continue;
        const ZVRValue sent = Find(sentTexts, key);
        if (KIND_OF(&sent) != KIND_ARRAY || TextOf(Element(sent, 0)) != base) return true;
    }
    return false;
}

void TakeServiceCopyAsBase(CInstance* controller, const std::string& localPath, const std::string& text) {
    RememberBase(localPath, text);
    if (!controller) return;
    const double posts = Number(Find(ControllerMap(controller, kPostNumbers), Text(localPath)), 0);
    const ZVRValue kept = ControllerMap(controller, kKeptNumbers);
    if (posts > Number(Find(kept, Text(localPath)), 0)) Put(kept, Text(localPath), Num(posts));
}

void SendUploadsNow(CInstance* controller, std::chrono::milliseconds bound, UnansweredFirstPost unanswered) {
    if (!controller) return;
    const auto end = std::chrono::steady_clock::now() + bound;
    const auto left = [&] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(0));
    };
    const auto inFlight = [&] { return Number(Call(g_Func_ds_map_size, {UploadsInFlight(controller)}), 0); };
    // Uploads waiting for the answer to a first post under their credential
    // go once it is in: the answers are handed to the program's events here,
    // as a frame would hand them. (Not from inside an answer's own event,
    // which is still being handed out.)
    int waiting = DrainUploads(controller);
    for (; waiting > 0 && left().count() > 0 && g_HTTP_AsyncLoad < 0; waiting = DrainUploads(controller)) {
        const double before = inFlight();
        if (!HttpClient_WaitUntilFinished(left())) break;
        HandleAsyncEvents();
        if (inFlight() >= before) break;  // no answer came
    }
    // No answer in time (a slow or unreachable service): the files that
    // still wait go now when the caller may lose them otherwise. A refused
    // credential's entries still wait, as in any drain.
    if (waiting > 0 && unanswered == UnansweredFirstPost::kSendTheRest) DrainUploads(controller, false);
}

void SendUploadsBeforeEnd(CInstance* controller) {
    if (!controller) return;
    const auto end = std::chrono::steady_clock::now() + kEndingUploadsWait;
    SendUploadsNow(controller, kEndingUploadsWait, UnansweredFirstPost::kKeepTheRest);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    HttpClient_WaitUntilFinished(std::max(left, std::chrono::milliseconds(0)));
}

bool SettleUploadReply(CInstance* controller, const ZVRValue& asyncLoad) {
    if (!controller) return false;
    const ZVRValue inFlight = UploadsInFlight(controller);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")});
    if (!Truthy(Call(g_Func_ds_map_exists, {inFlight, id}))) return false;
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}), -1);
    if (status > kStatusDone) return true;  // still arriving
    const ZVRValue entry = Find(inFlight, id);
    Forget(inFlight, id);
    const ZVRValue sentTexts = ControllerMap(controller, kSentTexts);
    const ZVRValue sent = Find(sentTexts, id);
    Forget(sentTexts, id);
    const double http = Number(Find(asyncLoad, Text("http_status")), 0);
    if (status < kStatusDone || http < kHttpOkFirst || http > kHttpOkLast) {
        RequeueUpload(controller, entry);
        return true;
    }
    const std::string text = RequestText(entry);
    const std::string local = UploadLocalPath(text);
    const std::string reply = TextOf(Find(asyncLoad, Text("result")));
    // An answer that queues the upload again is written to the debug output
    // as the keyword tests write it: a refusal whole, the base's as an
    // upload's answer, a text of no service whole (below).
    if (reply == kNoAccount) {
        DebugMessage(controller, reply);
        // Not sent again under this credential but now and then (the
        // drain): each try would count against the person's sign-in.
        NoteSignInRefused(controller, EntryAddress(text));
        RequeueUpload(controller, entry);
        TellSignInRefused(controller, EntryAddress(text));
        return true;
    }
    // Every other answer of the service's (a base it lacks, a refusal of
    // what the file holds among them) comes after it took the credential:
    // the uploads waiting under it may go.
    if (BeginsWith(reply, kKept) || BeginsWith(reply, kMergedAnswer)) {
        NoteSignInAccepted(controller, EntryAddress(text));
        // They go at the next step, not a whole tick later.
        if (QueuedUnder(controller, EntryAddress(text)) && Alarm(controller, kUploadAlarm) > 1)
            SetAlarm(controller, kUploadAlarm, 1);
    }
    if (BeginsWith(reply, kBaseUnknown)) {
        DebugMessage(controller, "UPLOADED");
        Put(ControllerMap(controller, kSendBaseWhole), Text(local), ZVRValue::Bool(true));
        RequeueUpload(controller, entry);
        return true;
    }
    if (BeginsWith(reply, kRefused)) {
        // Refused for what it holds: it waits a while (longer each time) and
        // goes again, since what refused it (a newer stored copy, the
        // service's limits) may change; the local copy stays as it is.
        const double drains = Hold(controller, kFileHolds, local, kFirstDrainsRefused, kMostDrainsRefused);
        RequeueUpload(controller, entry);
        TellRefused(controller, text, reply, drains);
        DispatchReply(controller, reply, id);
        return true;
    }
    if (BeginsWith(reply, kKept) || BeginsWith(reply, kMergedAnswer)) {
        Forget(ControllerMap(controller, kHolds), Text(EntryAddress(text)));
        Forget(ControllerMap(controller, kToldSignIn), Text(EntryAddress(text)));
        Forget(ControllerMap(controller, kFileHolds), Text(local));
        Forget(ControllerMap(controller, kToldRefused), Text(local));
        Forget(ControllerMap(controller, kSendBaseWhole), Text(local));
        KeepAsBase(controller, local, sent);
        // What the answer asks for (a merged copy to download) is done as
        // for any reply.
        DispatchReply(controller, reply, id);
        return true;
    }
    // No answer of the service's (a page of something between, a changed
    // access key): the upload waits and goes again.
    DebugMessage(controller, reply);
    HoldAccount(controller, EntryAddress(text));
    RequeueUpload(controller, entry);
    return true;
}

}  // namespace tovarin::sync

// Run by the controller's alarm 2 every 90 steps and when an account
// closes. With uploads banned the queue is only emptied.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_upload_array) {
    (void)self, (void)other, (void)argc, (void)args;
    DrainUploads(FirstInstance(kObjectPersistent));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_upload_array)
