// The sync and transfer replies: keyword tests 8 to 12 of the controller's
// HTTP event. "SYNC:" posts named files again and asks for named accounts'
// lists; "DOWNLOAD:" and "DOWNLOAD_STUDENT_FILES:" start the fetches of a
// batch (the students' with their records); "UPLOADED:" and "REMOVED:" only
// confirm. Reply lists are runs of items each ended by ","; text after the
// last "," is never read.
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/pickers/QuestionReplies.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr double kStudentSaturation = 128, kHueRange = 255;

bool BeginsWith(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

// An account address "name(password)": its two parts; false without "(".
bool SplitAddress(const std::string& address, std::string* name, std::string* password) {
    const size_t open = address.find('(');
    if (open == std::string::npos) return false;
    *name = address.substr(0, open);
    const size_t close = address.find(')', open);
    *password = address.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return true;
}

// Takes the first item (the text before the first ",") off the list.
std::string TakeItem(std::string& list) {
    const size_t comma = list.find(',');
    std::string item = list.substr(0, comma);
    list.erase(0, comma + 1);
    return item;
}

// Starts the fetch of one file of an account into the downloads folder.
void Fetch(CInstance* controller, const std::string& account, const std::string& password, const std::string& item) {
    const std::string path = std::string(tovarin::sync::kDownloadsFolder) + Slash() + account + Slash() + item;
    constexpr std::string_view kFeedPrefix = "g_", kCalendarEnding = ".ics";
    const bool feed = item.size() > kFeedPrefix.size() + kCalendarEnding.size() && BeginsWith(item, kFeedPrefix) &&
                      EndsWith(item, kCalendarEnding);
    // A feed added by its address is fetched from it again, as a Google feed is.
    std::string address;
    const bool ownFeed =
        EndsWith(item, kCalendarEnding) &&
        tovarin::sync::FeedOfCalendarId(item.substr(0, item.size() - kCalendarEnding.size()), &address);
    const std::string url = ownFeed ? address
                            : feed  ? tovarin::sync::CalendarFeedUrl(item.substr(
                                          kFeedPrefix.size(), item.size() - kFeedPrefix.size() - kCalendarEnding.size()))
                                    : tovarin::sync::AccountFileUrl(account, password, item);
    tovarin::sync::FetchAccountFile(controller, url, path);
}

bool Fetchable(const std::string& item) {
    return tovarin::sync::FetchedKind(item) && tovarin::sync::BareFileName(item);
}

void AnswerSync(CInstance* controller, std::string list) {
    while (list.find(',') != std::string::npos) {
        const std::string item = TakeItem(list);
        if (BeginsWith(item, "UPLOAD")) {
            const std::string address = item.substr(6);
            std::string name, password;
            // The file name follows the ")" that ends the password, which
            // may itself hold a "/".
            const size_t close = address.find(')', address.find('('));
            const size_t slash = close == std::string::npos ? std::string::npos : address.find('/', close);
            const std::string file = slash == std::string::npos ? "" : address.substr(slash + 1);
            const bool sound = SplitAddress(address, &name, &password) && close != std::string::npos &&
                               close + 1 == slash && tovarin::sync::AcceptableAccountName(controller, name) &&
                               tovarin::sync::BareFileName(file);
            const std::string local = name + Slash() + file;
            std::string text;
            if (!sound || !Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(local)})) ||
                !tovarin::sync::ReadWholeFile(local, &text)) {
                tovarin::sync::DebugMessage(controller, "Path does not exist");
                continue;
            }
            // The whole file: a stored file may hold more than one line. Its
            // answer is kept as a queued upload's is (Uploads.h).
            tovarin::sync::PostUpload(controller, address, text, false);
        } else if (BeginsWith(item, "DOWNLOAD")) {
            tovarin::sync::PostDownloadRequest(controller, item.substr(8));
        }
    }
}

void AnswerDownload(CInstance* controller, std::string list, const ZVRValue& requestId) {
    std::string address;
    if (!tovarin::sync::DownloadPostAddress(controller, requestId, &address))
        address = tovarin::sync::RequestText(Global("download_account_url"_held));
    std::string account, password;
    int fetches = 0;
    if (SplitAddress(address, &account, &password) && tovarin::sync::AcceptableAccountName(controller, account)) {
        while (list.find(',') != std::string::npos) {
            const std::string item = TakeItem(list);
            if (!Fetchable(item)) continue;
            Fetch(controller, account, password, item);
            ++fetches;
        }
    }
    // Nothing will arrive to end the phase with (also when no fetch could start).
    if (fetches == 0)
        RunScript(ktl_Script_sc_done_downloading, controller);
    else
        tovarin::sync::EndBatchIfEmpty(controller);
}

bool HasStudentRecord(const std::string& username) {
    bool found = false;
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        found |= tovarin::sync::RequestText(InstanceVariable(student, "username")) == username;
    });
    return found;
}

void MakeStudentRecord(CInstance* controller, const std::string& username, const std::string& password) {
    const ZVRValue student =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectStudent)}, controller);
    const ZVRValue hue = Call(g_Func_random_range, {Num(0), Num(kHueRange)});
    const ZVRValue value = Call(g_Func_random_range, {Num(0), Num(kHueRange)});
    SetInstanceVariable(student, "color", Call(g_Func_make_color_hsv, {hue, Num(kStudentSaturation), value}));
    // Named by its account (the part after '#' of a name-only account), as
    // the student-created reply and the sidebar file's restore name one: a
    // student this computer never listed would otherwise be a blank row.
    const size_t hash = username.find('#');
    SetInstanceVariable(student, "name", Text(hash == std::string::npos ? username : username.substr(hash + 1)));
    SetInstanceVariable(student, "username", Text(username));
    SetInstanceVariable(student, "password", Text(password));
}

void AnswerStudentFiles(CInstance* controller, std::string list) {
    std::string name, password;
    bool acceptable = false;
    int fetches = 0;
    while (list.find(',') != std::string::npos) {
        const size_t colon = list.find(':');
        if (colon != std::string::npos && colon < list.find(',')) {
            const std::string address = list.substr(0, colon);
            // A student whose deletion waits for its answer is left as the
            // answer leaves it (gone, or put back with its own record).
            acceptable = SplitAddress(address, &name, &password) &&
                         tovarin::sync::AcceptableAccountName(controller, name) &&
                         !tovarin::pickers::StudentDeletionPending(controller, name);
            if (acceptable && !HasStudentRecord(name)) MakeStudentRecord(controller, name, password);
            list.erase(0, colon + 1);
        }
        const std::string item = TakeItem(list);
        if (!acceptable || !Fetchable(item)) continue;
        // The folder is a copy kept for the teacher: the marker keeps it out
        // of the saved accounts listed on this computer.
        if (!Truthy(RunScript(ktl_Script_sc_directory_exists, controller, {Text(name)}))) {
            const ZVRValue handle =
                RunScript(ktl_Script_sc_file_text_open_write, controller, {Text(name + Slash() + "noaccess.txt")});
            if (Number(handle, -1) >= 0) Call(g_Func_file_text_close, {handle});
        }
        Fetch(controller, name, password, item);
        ++fetches;
    }
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) {
        if (CInstance* target = InstanceOf(sidebar)) Call(g_Func_event_user, {Num(1)}, target);
    });
    if (fetches == 0)
        RunScript(ktl_Script_sc_done_downloading, controller);
    else
        tovarin::sync::EndBatchIfEmpty(controller);
}

}  // namespace

namespace tovarin::sync {

bool AnswerTransferReply(CInstance* controller, const std::string& reply, const ZVRValue& requestId) {
    if (BeginsWith(reply, "SYNC:")) {
        AnswerSync(controller, reply.substr(5));
    } else if (BeginsWith(reply, "DOWNLOAD:")) {
        AnswerDownload(controller, reply.substr(9), requestId);
    } else if (BeginsWith(reply, "DOWNLOAD_STUDENT_FILES:")) {
        AnswerStudentFiles(controller, reply.substr(23));
    } else if (BeginsWith(reply, "UPLOADED:")) {
        DebugMessage(controller, "UPLOADED");
        if (BeginsWith(reply, "UPLOADED:ERROR")) DebugMessage(controller, reply);
    } else if (BeginsWith(reply, "REMOVED:")) {
        // A refused name is no removal: the file may still be on the service.
        DebugMessage(controller, BeginsWith(reply, "REMOVED:ERROR") ? reply : "removed");
    } else {
        return false;
    }
    return true;
}

}  // namespace tovarin::sync
