// The beat that asks whether the course files this program shows changed
// on the service, and fetches those that did (SyncBeat.h).
#include "app/sync/SyncBeat.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/ServiceSettings.h"
#include "app/dashboard/DashboardFiles.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SignInVerdicts.h"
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
// [local path, account, credential, file] per request id).
constexpr int kAccountIsStudent = 2, kAccountName = 3, kAccountPassword = 4;
// The beat's answered files, and the credentials answered, since it began.
constexpr const char* kBeatAnswered = "beat_answered";
constexpr const char* kBeatConfirmed = "beat_confirmed";
constexpr int kAskedLocal = 0, kAskedAccount = 1, kAskedCredential = 2, kAskedFile = 3;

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
    const double room = Number(BuiltinVariable("room"_held), -1);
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
    if (!teacher || Number(BuiltinVariable("room"_held), -1) != kRoomDashboard) return files;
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

void EmptyMap(const ZVRValue& map) {
    std::vector<ZVRValue> keys;
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {map}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {map, key}))
        keys.push_back(key);
    for (const ZVRValue& key : keys) Call(g_Func_ds_map_delete, {map, key});
}

void Ask(CInstance* controller) {
    if (!FirstInstance(kObjectPersistentEvents)) return;  // no account open
    if (Alarm(controller, kSignInFallbackAlarm) > 0) return;
    if (!ShowsAccountView()) return;
    if (ListSize(InstanceVariable(Me(controller), "list_of_downloads")) > 0) return;
    const ZVRValue posts = tovarin::sync::ControllerMap(controller, tovarin::sync::kBeatPosts);
    std::set<std::string> asked, waiting;
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {posts}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {posts, key})) {
        const ZVRValue question = Call(g_Func_ds_map_find_value, {posts, key});
        asked.insert(TextOf(Element(question, kAskedLocal)));
        waiting.insert(
            AddressOf(TextOf(Element(question, kAskedAccount)), TextOf(Element(question, kAskedCredential))));
    }
    const ZVRValue answered = tovarin::sync::ControllerMap(controller, kBeatAnswered);
    const ZVRValue confirmed = tovarin::sync::ControllerMap(controller, kBeatConfirmed);
    const auto in = [](const ZVRValue& map, const std::string& key) {
        return Truthy(Call(g_Func_ds_map_exists, {map, Text(key)}));
    };
    const std::string slash = Slash();
    for (const CourseFile& f : CourseFiles(controller)) {
        const std::string local = f.account + slash + f.file;
        const std::string address = AddressOf(f.account, f.credential);
        std::string base;
        if (asked.count(local) || in(answered, local) || tovarin::sync::AwaitingChanges(controller, local) ||
            !tovarin::sync::ReadBase(local, &base))
            continue;
        // One question under a credential goes first in each beat, the rest
        // once it is answered: a password changed elsewhere since the last
        // beat then costs one refused question, not one per course.
        if (waiting.count(address) && !in(confirmed, address)) continue;
        // A refused credential is asked with now and then only, by whoever
        // takes the try first (SignInVerdicts.h).
        if (tovarin::sync::SignInRefused(controller, address) && !tovarin::sync::TakeSignInProbe(controller, address))
            continue;
        const std::string body = "action=download&url=" + address + "/" + f.file +
                                 "&base=" + tovarin::shared::contentDigest(base) +
                                 "&key=" + tovarin::core::ServiceAccessKey();
        const ZVRValue id = Call(g_Func_http_post_string,
                                 {Text(tovarin::core::ServiceAddress() + kSyncEndpoint), Text(body)}, controller);
        if (Number(id, -1) < 0) continue;
        Call(g_Func_ds_map_set, {posts, id, Array({Text(local), Text(f.account), Text(f.credential), Text(f.file)})});
        asked.insert(local);
        waiting.insert(address);
    }
}

}  // namespace

namespace tovarin::sync {

void BeatStep(CInstance* controller) {
    if (!controller) return;
    // Read and written every step of every screen: through the name's held
    // slot rather than found by its text each time.
    const FieldName& stepsLeft = "beat_steps_left"_held;
    static_assert(std::string_view(kBeatStepsLeft) == "beat_steps_left");
    const double left = NumberField(controller, stepsLeft, 0);
    if (left > 1) {
        SetField(controller, stepsLeft, Num(left - 1));
        return;
    }
    BeatNow(controller);
}

void BeatNow(CInstance* controller) {
    if (!controller) return;
    Set(controller, kBeatStepsLeft, Num(kBeatSeconds * StepsPerSecond()));
    // A new beat: its questions start again with one per credential.
    EmptyMap(ControllerMap(controller, kBeatAnswered));
    EmptyMap(ControllerMap(controller, kBeatConfirmed));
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
    // only now and then.
    if (status < kStatusDone || http < kHttpOkFirst || http > kHttpOkLast) return true;
    const std::string reply = TextOf(Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")}));
    const std::string address =
        AddressOf(TextOf(Element(asked, kAskedAccount)), TextOf(Element(asked, kAskedCredential)));
    if (reply == kNoAccount) {
        NoteSignInRefused(controller, address);
        return true;
    }
    if (reply.compare(0, kDownloadList.size(), kDownloadList) != 0) return true;
    NoteSignInAccepted(controller, address);
    // Taken: the beat's other questions under it go now.
    Call(g_Func_ds_map_set,
         {ControllerMap(controller, kBeatAnswered), Element(asked, kAskedLocal), ZVRValue::Bool(true)});
    Call(g_Func_ds_map_set, {ControllerMap(controller, kBeatConfirmed), Text(address), ZVRValue::Bool(true)});
    Ask(controller);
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
