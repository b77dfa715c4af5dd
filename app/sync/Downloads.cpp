// The account-file downloads of the controller: the login screen's two
// files per saved account, and the batches of account files a "DOWNLOAD:"
// or "DOWNLOAD_STUDENT_FILES:" reply starts, with their placement (newer
// wins, but an account file's teacher flag is always the service's), the
// progress counters, the end of a batch, and the slots that keep at most
// kMaxFetchesInFlight GETs in flight (ServerReplies.h).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/PlacedCourses.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncBases.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr double kStatusDone = 0, kStatusProgress = 1;
constexpr double kUnknownLength = -1;
constexpr int kHttpOkFirst = 200, kHttpOkLast = 299;
constexpr double kPictureSize = 100;
constexpr int kEntryWaitingId = 0, kEntryUrl = 1, kEntryPath = 2;

constexpr const char* kWaiting = "downloads_waiting";  // [[placeholder, url, path], ...] in order
constexpr const char* kTargets = "download_targets";   // map: request id -> local path
constexpr const char* kNextPlaceholder = "download_waiting_next";
constexpr const char* kDownloadPosts = "download_posts";  // map: request id -> account address
constexpr const char* kAccountFile = "account.info";
constexpr int kAccountDisplayName = 1;  // element of an account file's "main"
constexpr const char* kCourseEnding = ".course";

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

ZVRValue Downloads(CInstance* controller) { return InstanceVariable(Me(controller), "list_of_downloads"); }
ZVRValue LoginDownloads(CInstance* controller) { return InstanceVariable(Me(controller), "list_of_downloads_login"); }
int ListSize(const ZVRValue& list) { return int(Number(Call(g_Func_ds_list_size, {list}), 0)); }
int IndexIn(const ZVRValue& list, const ZVRValue& id) {
    return int(Number(Call(g_Func_ds_list_find_index, {list, id}), -1));
}

double Field(CInstance* controller, const char* name) { return Number(InstanceVariable(Me(controller), name), 0); }
void AddToField(CInstance* controller, const char* name, double amount) {
    Set(controller, name, Num(Field(controller, name) + amount));
}

std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

// The last `parts` components of a path, joined by the separator.
std::string Tail(std::string path, int parts) {
    const std::string slash = Slash();
    const auto count = [&] {
        int n = 0;
        for (size_t at = path.find(slash); at != std::string::npos; at = path.find(slash, at + slash.size())) ++n;
        return n;
    };
    while (count() > parts - 1) path.erase(0, path.find(slash) + slash.size());
    return path;
}

void DeleteQuietly(CInstance* controller, const std::string& path) {
    if (!path.empty() && Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(path)})))
        RunScript(ktl_Script_sc_file_delete, controller, {Text(path)});
}

// Starts waiting fetches while slots are free. A fetch that cannot even be
// started ends as failed: its entry leaves the list and counts as done.
void StartWaiting(CInstance* controller) {
    const ZVRValue list = Downloads(controller);
    ZVRValue waiting = InstanceVariable(Me(controller), kWaiting);
    if (Length(waiting) == 0) return;
    int inFlight = 0;
    for (int i = 0; i < ListSize(list); ++i)
        inFlight += Number(Call(g_Func_ds_list_find_value, {list, Num(i)}), -1) >= 0;
    int next = 0;
    for (; next < Length(waiting) && inFlight < tovarin::sync::kMaxFetchesInFlight; ++next) {
        const ZVRValue entry = Element(waiting, next);
        const int at = IndexIn(list, Element(entry, kEntryWaitingId));
        if (at < 0) continue;  // its batch was dropped
        const ZVRValue id = Call(g_Func_http_get_file, {Element(entry, kEntryUrl), Element(entry, kEntryPath)});
        if (Number(id, -1) < 0) {
            Call(g_Func_ds_list_delete, {list, Num(at)});
            AddToField(controller, "downloaded_fully", 1);
            continue;
        }
        Call(g_Func_ds_list_replace, {list, Num(at), id});
        Call(g_Func_ds_map_set, {tovarin::sync::ControllerMap(controller, kTargets), id, Element(entry, kEntryPath)});
        ++inFlight;
    }
    ZVRValue rest = Array({});
    for (int i = next; i < Length(waiting); ++i) SetElement(rest, Length(rest), Element(waiting, i));
    Set(controller, kWaiting, rest);
}

// A finished login-screen download: account folder + "/" + "profile_temp.img"
// or "account_temp.info", put in place when newer.
void PlaceLoginDownload(CInstance* controller, const std::string& result) {
    const std::string slash = Slash();
    const std::string p = Tail(result, 2);
    // The "_temp" is the saved file's, never the account's: an address may
    // hold those letters too ("ann_temple@...").
    constexpr std::string_view kTempMark = "_temp";
    std::string real = p;
    const size_t folderEnd = real.rfind(slash);
    const size_t fileStart = folderEnd == std::string::npos ? 0 : folderEnd + slash.size();
    if (const size_t at = real.find(kTempMark, fileStart); at != std::string::npos) real.erase(at, kTempMark.size());
    const double r = Number(RunScript(ktl_Script_sc_file_is_newer, controller, {Text(p), Text(real)}), 2);
    if (r == 1) {
        DeleteQuietly(controller, p);
        Call(g_Func_ds_list_add, {Global("files_outdated_on_server"_held), Text(real)});
        return;
    }
    if (r != 0) {
        DeleteQuietly(controller, p);
        return;
    }
    // The download is renamed over the local file, which is replaced in one
    // step: deleting it first left no file at all to a run stopped between
    // the two (or to a rename that failed), and took its entry out of the
    // index and back, writing the whole index file twice for each file.
    RunScript(ktl_Script_sc_file_rename, controller, {Text(p), Text(real)});
    ZVRValue accounts = Global("accounts"_held);
    for (int j = 0; j < Length(accounts); ++j) {
        const std::string name = TextOf(Element(Element(accounts, j), 3));
        // Only the rows of the file's own account change: the others are
        // passed over without a look at the login screens (each download
        // looked at every row's screens, once a saved account).
        if (real != name + slash + "profile.img" && real != name + slash + "account.info") continue;
        tovarin::rt::ForEachInstance(kObjectLogin, [&](const ZVRValue& login) {
            ZVRValue list = InstanceVariable(login, "list");
            ZVRValue row = Element(list, j);
            if (real == name + slash + "profile.img") {
                RunScript(ktl_Script_sc_load_image, controller, {Num(j)});
                const ZVRValue surface = Call(g_Func_surface_create, {Num(kPictureSize), Num(kPictureSize)});
                const ZVRValue buffer = Call(g_Func_buffer_load, {Text(name + slash + "profile.png")});
                if (Number(buffer, -1) >= 0) {
                    Call(g_Func_buffer_set_surface, {buffer, surface, Num(0)});
                    Call(g_Func_buffer_delete, {buffer});
                }
                SetElement(row, 0,
                           Call(g_Func_sprite_create_from_surface,
                                {surface, Num(0), Num(0), Num(kPictureSize), Num(kPictureSize), ZVRValue::Bool(false),
                                 ZVRValue::Bool(false), Num(0), Num(0)}));
                Call(g_Func_surface_free, {surface});
            } else if (real == name + slash + "account.info") {
                const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(real)});
                if (Number(handle, -1) < 0) return;
                const std::string line = TextOf(Call(g_Func_file_text_read_string, {handle}));
                Call(g_Func_file_text_close, {handle});
                const ZVRValue map = Call(g_Func_json_decode, {Text(line)});
                if (Number(map, -1) < 0) return;
                // A "main" of another shape names no one: a number there
                // would name some unrelated list. Nor does one without a
                // plain name as its element 1, which would read as
                // "undefined" or as a nested list's handle.
                const ZVRValue main = tovarin::storage::MemberIsList(map, "main")
                                          ? Call(g_Func_ds_map_find_value, {map, Text("main")})
                                          : ZVRValue{};
                const ZVRValue shownName = KIND_OF(&main) != KIND_UNDEFINED
                                               ? tovarin::storage::PlainItem(main, kAccountDisplayName)
                                               : ZVRValue{};
                if (KIND_OF(&shownName) != KIND_UNDEFINED) {
                    const std::string display =
                        tovarin::sync::SafeForServerReverse(tovarin::sync::RequestText(shownName));
                    ZVRValue account = Element(accounts, j);
                    SetElement(account, 1, Text(display));
                    SetElement(accounts, j, account);
                    SetGlobal("accounts", accounts);
                    SetElement(row, 1, Text(display));
                }
                Call(g_Func_ds_map_destroy, {map});
            } else {
                return;
            }
            SetElement(list, j, row);
            SetInstanceVariable(login, "list", list);
        });
    }
}

// The queue entry of a local file (account name, separator, file name)
// with the credentials this program holds for its folder: the signed-in
// account's password, or the teacher's credential in a student's record.
// False when it holds none.
bool UploadEntryFor(const std::string& local, std::string* entry) {
    const std::string slash = Slash();
    const size_t cut = local.find(slash);
    if (cut == std::string::npos) return false;
    const std::string folder = local.substr(0, cut), file = local.substr(cut + slash.size());
    std::string password;
    bool found = false;
    const ZVRValue accounts = Global("accounts"_held);
    if (Length(accounts) > 0 && TextOf(Element(Element(accounts, 0), 3)) == folder) {
        password = tovarin::sync::RequestText(Element(Element(accounts, 0), 4));
        found = true;
    }
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        if (found || tovarin::sync::RequestText(InstanceVariable(student, "username")) != folder) return;
        password = tovarin::sync::RequestText(InstanceVariable(student, "password"));
        found = true;
    });
    if (!found || !tovarin::sync::BareFileName(file)) return false;
    *entry = folder + "(" + password + ")/" + file;
    return true;
}

// What becomes of a course file downloaded against its base.
enum class ByBase {
    Stamps,  // it has no base: its stamps decide
    Keep,    // the local copy stays
    Place,   // the download takes its place, and its record reads it again
    Adopt,   // the download takes its place as the base, with nothing to read again
};

// A course file downloaded against its base (SyncBases.h). A local copy
// that holds what the service has not seen stays, and is queued when no
// upload of it waits (a save a killed program did not send); otherwise what
// the service holds now takes its place, unless it is older than the copy
// last exchanged (a download overtaken by a later upload). A download that
// holds what the local copy holds under another stamp (the service kept
// its copy of a save that changed nothing) is taken as it stands, so that
// the base is the service's bytes again and the beat does not fetch it
// again and again; its record has nothing to read, so nothing is planned
// and saved again after it (which would send it once more).
ByBase PlaceAgainstBase(CInstance* controller, const std::string& download, const std::string& real, bool localExists) {
    std::string downloaded, base, local;
    if (!tovarin::sync::ReadBase(real, &base) || !tovarin::sync::ReadWholeFile(download, &downloaded))
        return ByBase::Stamps;
    const bool localRead = localExists && tovarin::sync::ReadWholeFile(real, &local);
    const bool awaiting = localExists && tovarin::sync::AwaitingChanges(controller, real);
    if (awaiting || (localRead && local != base)) {
        std::string entry;
        if (!awaiting && UploadEntryFor(real, &entry)) tovarin::sync::RequeueUpload(controller, Text(entry));
        return ByBase::Keep;
    }
    if (localRead && local == downloaded) return ByBase::Keep;
    if (localRead && tovarin::sync::SameButStamp(local, downloaded)) return ByBase::Adopt;
    return tovarin::sync::StampOfText(downloaded) >= tovarin::sync::StampOfText(base) ? ByBase::Place : ByBase::Keep;
}

// A finished account file: "downloads/<account>/<file>" put in place as
// "<account>/<file>" when newer (a course file: by its base), or always for
// calendars.
void PlaceAccountFile(CInstance* controller, const std::string& result) {
    const std::string slash = Slash();
    const std::string p = Tail(result, 3);
    const std::string folder = std::string(tovarin::sync::kDownloadsFolder) + slash;
    if (p.compare(0, folder.size(), folder) != 0) {
        tovarin::sync::DebugMessage(controller, "Not in the downloads folder? " + p);
        return;
    }
    const std::string real = p.substr(folder.size());
    const double r = Number(RunScript(ktl_Script_sc_file_is_newer, controller, {Text(p), Text(real)}), 2);
    const bool localExists = Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(real)}));
    const bool keepsBase = tovarin::sync::KeepsBase(real);
    std::string downloaded;
    if (keepsBase && !tovarin::sync::ReadWholeFile(p, &downloaded)) downloaded.clear();
    const ByBase byBase = keepsBase ? PlaceAgainstBase(controller, p, real, localExists) : ByBase::Stamps;
    // A local copy whose upload is still to go (queued, or posted without
    // an answer yet) with changes in it the service has not seen is never
    // replaced, or its upload would send the download back in its place.
    // Its upload's answer brings what the service made of it. One that is
    // its base holds no such change, whatever waits (AwaitingChanges).
    const bool unsent = localExists && tovarin::sync::AwaitingChanges(controller, real);
    // The download is moved into place (the same as copying it over and
    // deleting it, without writing the file a second time). A move that was
    // made indexed its file; one that failed leaves no entry for a file that
    // is not there.
    const bool place =
        byBase != ByBase::Stamps ? byBase != ByBase::Keep : !unsent && (r == 0 || !localExists || EndsWith(p, ".ics"));
    if (place) {
        Call(g_Func_directory_create, {Text(real.substr(0, real.rfind(slash)))});
        RunScript(ktl_Script_sc_file_rename, controller, {Text(p), Text(real)});
        if (EndsWith(real, slash + kAccountFile)) tovarin::sync::TakeStudentDisplayName(controller, real);
        if (EndsWith(real, kCourseEnding) && byBase != ByBase::Adopt) tovarin::sync::NoteCoursePlaced(controller, real);
        if (keepsBase) tovarin::sync::TakeServiceCopyAsBase(controller, real, downloaded);
    } else {
        // The local copy stays, but the teacher flag is the service's own: a
        // promotion or demotion reaches a copy stamped later than it.
        if (EndsWith(real, slash + kAccountFile)) tovarin::storage::TakeTeacherFlag(controller, p, real);
        if (r == 1 && !unsent && byBase == ByBase::Stamps)
            Call(g_Func_ds_list_add, {Global("files_outdated_on_server"_held), Text(real)});
        RunScript(ktl_Script_sc_add_to_list_of_files, controller, {Text(real)});
        // A copy the service holds as this one is: the base from now on
        // (a file that had none, as from a program before bases).
        std::string local;
        if (keepsBase && !unsent && !downloaded.empty() && tovarin::sync::ReadWholeFile(real, &local) &&
            local == downloaded)
            tovarin::sync::TakeServiceCopyAsBase(controller, real, downloaded);
    }
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(real)});
    if (Number(handle, -1) < 0)
        tovarin::sync::DebugMessage(controller, "Download failure");
    else
        Call(g_Func_file_text_close, {handle});
    DeleteQuietly(controller, p);
}

bool Succeeded(const ZVRValue& asyncLoad, double status) {
    if (status < kStatusDone) return false;
    const ZVRValue http = Call(g_Func_ds_map_find_value, {asyncLoad, Text("http_status")});
    double code = 0;
    // A result without an HTTP status (a local file) is judged by its status alone.
    if (!NumberOf(http, &code)) return true;
    return code >= kHttpOkFirst && code <= kHttpOkLast;
}

}  // namespace

namespace tovarin::sync {

bool HandleTrackedDownloads(CInstance* controller, const ZVRValue& asyncLoad) {
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")});
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}), -1);
    const std::string result = TextOf(Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")}));
    bool untracked = true;

    const ZVRValue login = LoginDownloads(controller);
    if (const int at = IndexIn(login, id); at >= 0) {
        untracked = false;
        if (status != kStatusProgress) {
            Call(g_Func_ds_list_delete, {login, Num(at)});
            const std::string saved = Tail(result, 2);
            if (!Succeeded(asyncLoad, status)) {
                // An error page saved in place of the file is not kept; a
                // failed result names no file.
                if (status == kStatusDone && saved.find("_temp") != std::string::npos) DeleteQuietly(controller, saved);
            } else if (Number(Call(g_Func_instance_number, {Num(kObjectLogin)})) > 0) {
                PlaceLoginDownload(controller, result);
            }
        }
    }

    const ZVRValue list = Downloads(controller);
    Set(controller, "download_partials", Num(0));
    Set(controller, "max_downloads", Num(std::max<double>(Field(controller, "max_downloads"), ListSize(list))));

    const int at = Number(id, -1) >= 0 ? IndexIn(list, id) : -1;
    if (at < 0) return untracked;
    if (status == kStatusProgress) {
        const double length =
            Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("contentLength")}), kUnknownLength);
        const double received = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("sizeDownloaded")}), 0);
        if (length != kUnknownLength && length > 0) AddToField(controller, "download_partials", received / length);
        return false;
    }
    AddToField(controller, "downloaded_fully", 1);
    Call(g_Func_ds_list_delete, {list, Num(at)});
    const ZVRValue targets = tovarin::sync::ControllerMap(controller, kTargets);
    const std::string target = TextOf(Call(g_Func_ds_map_find_value, {targets, id}));
    Call(g_Func_ds_map_delete, {targets, id});
    if (Succeeded(asyncLoad, status)) {
        PlaceAccountFile(controller, result);
        // Read into its record at once where a view shows it: a press in the
        // next step, before the controller's Step, would save the record's
        // older rows over it.
        tovarin::sync::TakeInPlacedCourses(controller);
    } else
        DeleteQuietly(controller, target);  // a partial file is never placed
    StartWaiting(controller);
    EndBatchIfEmpty(controller);
    return false;
}

void EndBatchIfEmpty(CInstance* controller) {
    if (ListSize(Downloads(controller)) > 0) return;
    tovarin::storage::ReleaseIndexWrites();
    RunScript(ktl_Script_sc_done_downloading, controller);
}

void FetchAccountFile(CInstance* controller, const std::string& url, const std::string& path) {
    // The index file is written once when the batch ends, not per file.
    tovarin::storage::HoldIndexWrites();
    const double placeholder = -1 - Field(controller, kNextPlaceholder);
    AddToField(controller, kNextPlaceholder, 1);
    Call(g_Func_ds_list_add, {Downloads(controller), Num(placeholder)});
    ZVRValue waiting = InstanceVariable(Me(controller), kWaiting);
    if (KIND_OF(&waiting) != KIND_ARRAY) waiting = Array({});
    SetElement(waiting, Length(waiting), Array({Num(placeholder), Text(url), Text(path)}));
    Set(controller, kWaiting, waiting);
    StartWaiting(controller);
}

std::string AccountFileUrl(const std::string& account, const std::string& password, const std::string& file) {
    const auto encode = [](const std::string& part) {
        std::string out;
        for (const unsigned char c : part) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' ||
                               c == '.' || c == '_' || c == '-';
            if (plain) {
                out.push_back(char(c));
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    };
    return tovarin::core::ServiceAddress() + "/php/hidden/accounts/" + encode(account) + "(" + encode(password) + ")/" +
           encode(file);
}

std::string CalendarFeedUrl(const std::string& calendarId) {
    std::string id;
    for (const char c : calendarId) id += c == '#' ? std::string("%23") : std::string(1, c);
    return tovarin::core::CalendarFeedAddress() + "/calendar/ical/" + id + "/public/basic.ics";
}

namespace {
constexpr std::string_view kFeedIdPrefix = "w_";
constexpr char kFeedEscape = '_';
constexpr const char* kHexDigits = "0123456789ABCDEF";

bool KeptInFeedId(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '@';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string FeedCalendarId(const std::string& address) {
    constexpr unsigned kNibble = 4, kLowNibble = 0xF;
    std::string id(kFeedIdPrefix);
    for (const char c : address) {
        if (KeptInFeedId(c)) {
            id += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        id += kFeedEscape;
        id += kHexDigits[byte >> kNibble];
        id += kHexDigits[byte & kLowNibble];
    }
    return id;
}

bool FeedOfCalendarId(const std::string& id, std::string* address) {
    constexpr int kNibble = 4;
    if (id.compare(0, kFeedIdPrefix.size(), kFeedIdPrefix) != 0) return false;
    std::string out;
    for (size_t i = kFeedIdPrefix.size(); i < id.size(); ++i) {
        if (id[i] != kFeedEscape) {
            if (!KeptInFeedId(id[i])) return false;
            out += id[i];
            continue;
        }
        const int high = i + 1 < id.size() ? HexValue(id[i + 1]) : -1;
        const int low = i + 2 < id.size() ? HexValue(id[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        out += char((high << kNibble) | low);
        i += 2;
    }
    *address = out;
    return true;
}

bool BareFileName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' ||
                        c == '.' || c == '_' || c == '#' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool AcceptableAccountName(CInstance* self, const std::string& name) {
    return BareFileName(name) && Truthy(RunScript(ktl_Script_sc_valid_email_with_hashtag, self, {Text(name)}));
}

bool FetchedKind(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot);
    return ext == ".ag" || ext == ".events" || ext == ".course" || ext == ".info" || ext == ".img" || ext == ".ics";
}

void PostDownloadRequest(CInstance* controller, const std::string& address) {
    const ZVRValue id = Call(g_Func_http_post_string,
                             {Text(tovarin::core::ServiceAddress() + "/php/sync.php?"),
                              Text("action=download&url=" + address + "&key=" + tovarin::core::ServiceAccessKey())},
                             controller);
    if (controller && Number(id, -1) >= 0)
        Call(g_Func_ds_map_set, {tovarin::sync::ControllerMap(controller, kDownloadPosts), id, Text(address)});
}

bool DownloadPostAddress(CInstance* controller, const ZVRValue& requestId, std::string* address) {
    const ZVRValue posts = tovarin::sync::ControllerMap(controller, kDownloadPosts);
    if (!Truthy(Call(g_Func_ds_map_exists, {posts, requestId}))) return false;
    *address = TextOf(Call(g_Func_ds_map_find_value, {posts, requestId}));
    Call(g_Func_ds_map_delete, {posts, requestId});
    return true;
}

}  // namespace tovarin::sync

// Asks the service for the account's list of files; its "DOWNLOAD:" reply
// starts the batch.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_download) {
    (void)other;
    const std::string address = tovarin::sync::RequestText(Argument(argc, args, 0));
    tovarin::sync::DebugMessage(self, "Download request");
    SetGlobal("download_account_url", Text(address));
    CInstance* controller = FirstInstance(kObjectPersistent);
    tovarin::sync::PostDownloadRequest(controller ? controller : self, address);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_download)

// Ends a batch on the calling instance: counters back to 0, an open
// dashboard rebuilt, and, while the sign-in fallback (alarm 1) still runs,
// the account loaded once. An alarm set to 0 has stopped: it counts as run.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_done_downloading) {
    (void)other, (void)argc, (void)args;
    Set(self, "max_downloads", Num(0));
    Set(self, "downloaded_fully", Num(0));
    if (Number(BuiltinVariable("room"_held, self), -1) == kRoomDashboard) {
        ForEachInstance(kObjectDashboard, [&](const ZVRValue& dashboard) {
            if (CInstance* target = InstanceOf(dashboard)) Call(g_Func_event_user, {Num(0)}, target);
            SetInstanceVariable(dashboard, "refresh", ZVRValue::Bool(false));
        });
    }
    if (Alarm(self, 1) <= 0) return result;
    SetAlarm(self, 1, 0);
    RunScript(ktl_Script_sc_load_account, self);
    RunScript(ktl_Script_sc_load_image, self);
    if (Truthy(Global("student_wizard"_held))) {
        SetGlobal("student_wizard", ZVRValue::Bool(false));
        Call(g_Func_room_goto, {Num(kRoomStudentWizard)}, self);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_done_downloading)
