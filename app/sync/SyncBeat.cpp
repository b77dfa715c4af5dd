// The beat that asks whether the course files this program shows changed
// on the service, and fetches those that did (SyncBeat.h).
#include "app/sync/SyncBeat.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/ServiceSettings.h"
#include "app/dashboard/DashboardFiles.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncBases.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"
#include "shared/ContentDigest.h"

using namespace tovarin::rt;

namespace {

constexpr int kSignInFallbackAlarm = 1;
constexpr double kStatusDone = 0;
constexpr double kHttpOkFirst = 200, kHttpOkLast = 299;
constexpr const char* kSyncEndpoint = "/php/sync.php?";
constexpr std::string_view kDownloadList = "DOWNLOAD:";
constexpr std::string_view kNoAccount = "SYNC:NO ACCOUNT";
// Fields of an account row and of a question asked (the beat's map holds
// [local path, account, credential, file, asked after a wait] per request
// id; a hold is [beats left, last wait]).
constexpr int kAccountIsStudent = 2, kAccountName = 3, kAccountPassword = 4;
constexpr int kAskedLocal = 0, kAskedAccount = 1, kAskedCredential = 2, kAskedFile = 3, kAskedAfterWait = 4;
constexpr int kHoldLeft = 0, kHoldWait = 1;

double StepsPerSecond() { return Number(Call(g_Func_game_get_speed, {Num(0)}), 60); }

std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

// A course file this program may ask for, with the credential it holds
// for that file's folder.
struct CourseFile {
    std::string account, credential, file;
};

// The rooms that take in a placed course at once (PlacedCourses.h): the
// beat asks only there, so that nothing it brings waits under a screen
// that could save the course's older rows.
bool ShowsAccountView() {
    const double room = Number(BuiltinVariable("room"), -1);
    return room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard;
}

std::vector<CourseFile> CourseFiles(CInstance* controller) {
    std::vector<CourseFile> files;
    const ZVRValue accounts = Global("accounts"_held);
    if (Length(accounts) < 1) return files;
    const ZVRValue row = Element(accounts, 0);
    const std::string own = tovarin::sync::RequestText(Element(row, kAccountName));
    const std::string password = tovarin::sync::RequestText(Element(row, kAccountPassword));
    if (!tovarin::sync::BareFileName(own)) return files;
    ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
        const std::string file = tovarin::sync::RequestText(InstanceVariable(course, "unique_id")) + ".course";
        if (tovarin::sync::BareFileName(file)) files.push_back({own, password, file});
    });
    // A teacher's dashboard shows the courses of the students it shows,
    // read from the course files of their folders.
    const bool teacher = !Truthy(Element(row, kAccountIsStudent));
    if (!teacher || Number(BuiltinVariable("room"), -1) != kRoomDashboard) return files;
    const std::string slash = Slash();
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        const std::string name = tovarin::sync::RequestText(InstanceVariable(student, "username"));
        const std::string credential = tovarin::sync::RequestText(InstanceVariable(student, "password"));
        if (!Truthy(InstanceVariable(student, "show")) || !tovarin::sync::BareFileName(name)) return;
        for (const std::string& path : tovarin::dashboard::CourseFiles(controller, name + slash)) {
            const std::string file = path.substr(name.size() + slash.size());
            if (tovarin::sync::BareFileName(file)) files.push_back({name, credential, file});
        }
    });
    return files;
}

int ListSize(const ZVRValue& list) { return int(Number(Call(g_Func_ds_list_size, {list}), 0)); }

std::string AddressOf(const std::string& account, const std::string& credential) {
    return account + "(" + credential + ")";
}

// A beat has passed for every refused account: true for those still
// waiting, false for those whose wait ended now (one question goes; its
// answer ends the wait or starts a longer one).
std::map<std::string, bool> CountDownHolds(CInstance* controller) {
    std::map<std::string, bool> held;
    const ZVRValue holds = tovarin::sync::ControllerMap(controller, tovarin::sync::kBeatHolds);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {holds}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {holds, key})) {
        const ZVRValue hold = Call(g_Func_ds_map_find_value, {holds, key});
        const double left = Number(Element(hold, kHoldLeft), 0) - 1;
        const double wait = Number(Element(hold, kHoldWait), 0);
        // A wait that ended starts again as it was, so that no other
        // question goes while the one after the wait is on its way.
        Call(g_Func_ds_map_set, {holds, key, Array({Num(left > 0 ? left : wait), Num(wait)})});
        held[TextOf(key)] = left > 0;
    }
    return held;
}

// The service refused the credential of a question: its account's files
// wait, twice as long as before when the question was the one asked after
// a wait (the others of the same beat were refused for the same reason).
void HoldAccount(CInstance* controller, const std::string& address, bool afterWait) {
    const ZVRValue holds = tovarin::sync::ControllerMap(controller, tovarin::sync::kBeatHolds);
    const ZVRValue hold = Call(g_Func_ds_map_find_value, {holds, Text(address)});
    const bool holding = KIND_OF(&hold) == KIND_ARRAY;
    if (holding && !afterWait) return;
    const double last = holding ? Number(Element(hold, kHoldWait), 0) : 0;
    const double wait = last <= 0 ? tovarin::sync::kFirstBeatsHeld : std::min(last * 2, tovarin::sync::kMostBeatsHeld);
    Call(g_Func_ds_map_set, {holds, Text(address), Array({Num(wait), Num(wait)})});
}

void Ask(CInstance* controller) {
    if (!FirstInstance(kObjectPersistentEvents)) return;  // no account open
    if (Alarm(controller, kSignInFallbackAlarm) > 0) return;
    if (!ShowsAccountView()) return;
    if (ListSize(InstanceVariable(Me(controller), "list_of_downloads")) > 0) return;
    const ZVRValue posts = tovarin::sync::ControllerMap(controller, tovarin::sync::kBeatPosts);
    std::set<std::string> asked;
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {posts}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {posts, key}))
        asked.insert(TextOf(Element(Call(g_Func_ds_map_find_value, {posts, key}), kAskedLocal)));
    std::map<std::string, bool> held = CountDownHolds(controller);
    const std::string slash = Slash();
    for (const CourseFile& f : CourseFiles(controller)) {
        const std::string local = f.account + slash + f.file;
        const std::string address = AddressOf(f.account, f.credential);
        const auto hold = held.find(address);
        if (hold != held.end() && hold->second) continue;
        std::string base;
        if (asked.count(local) || tovarin::sync::AwaitingChanges(controller, local) ||
            !tovarin::sync::ReadBase(local, &base))
            continue;
        const std::string body = "action=download&url=" + address + "/" + f.file +
                                 "&base=" + tovarin::shared::contentDigest(base) +
                                 "&key=" + tovarin::core::ServiceAccessKey();
        const ZVRValue id = Call(g_Func_http_post_string,
                                 {Text(tovarin::core::ServiceAddress() + kSyncEndpoint), Text(body)}, controller);
        if (Number(id, -1) < 0) continue;
        const bool afterWait = hold != held.end();
        Call(g_Func_ds_map_set,
             {posts, id,
              Array({Text(local), Text(f.account), Text(f.credential), Text(f.file), ZVRValue::Bool(afterWait)})});
        asked.insert(local);
        if (afterWait) hold->second = true;  // one question after a wait
    }
}

}  // namespace

namespace tovarin::sync {

void BeatStep(CInstance* controller) {
    if (!controller) return;
    const double left = Number(InstanceVariable(Me(controller), kBeatStepsLeft), 0);
    if (left > 1) {
        Set(controller, kBeatStepsLeft, Num(left - 1));
        return;
    }
    BeatNow(controller);
}

void BeatNow(CInstance* controller) {
    if (!controller) return;
    Set(controller, kBeatStepsLeft, Num(kBeatSeconds * StepsPerSecond()));
    Ask(controller);
}

bool SettleBeatReply(CInstance* controller, const ZVRValue& asyncLoad) {
    if (!controller) return false;
    const ZVRValue posts = ControllerMap(controller, kBeatPosts);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")});
    if (!Truthy(Call(g_Func_ds_map_exists, {posts, id}))) return false;
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}), -1);
    if (status > kStatusDone) return true;  // still arriving
    const ZVRValue asked = Call(g_Func_ds_map_find_value, {posts, id});
    Call(g_Func_ds_map_delete, {posts, id});
    const double http = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("http_status")}), 0);
    // A question that failed, or an answer that is no list, is asked again
    // at the next beat; a refused credential (which the uploads tell of)
    // after a wait.
    if (status < kStatusDone || http < kHttpOkFirst || http > kHttpOkLast) return true;
    const std::string reply = TextOf(Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")}));
    const std::string address =
        AddressOf(TextOf(Element(asked, kAskedAccount)), TextOf(Element(asked, kAskedCredential)));
    if (reply == kNoAccount) {
        HoldAccount(controller, address, Truthy(Element(asked, kAskedAfterWait)));
        return true;
    }
    if (reply.compare(0, kDownloadList.size(), kDownloadList) != 0) return true;
    Call(g_Func_ds_map_delete, {ControllerMap(controller, kBeatHolds), Text(address)});
    const std::string file = TextOf(Element(asked, kAskedFile));
    const std::string listed = "," + reply.substr(kDownloadList.size());
    if (listed.find("," + file + ",") == std::string::npos) return true;  // not changed
    const std::string local = TextOf(Element(asked, kAskedLocal));
    // A save made since the question goes up and brings the service's copy back.
    if (AwaitingChanges(controller, local)) return true;
    const std::string account = TextOf(Element(asked, kAskedAccount));
    FetchAccountFile(controller, AccountFileUrl(account, TextOf(Element(asked, kAskedCredential)), file),
                     std::string(kDownloadsFolder) + Slash() + account + Slash() + file);
    return true;
}

}  // namespace tovarin::sync
