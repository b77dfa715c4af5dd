// OK ("Add") in the add-calendars dialog: a typed public calendar feed and
// the ready-made calendar picked in the table each become a calendar record
// whose file is downloaded beside the account's files; and OK in the course
// editor, which saves the generator and the course.
//
// A typed address is a public Google feed (its calendar id "g_" and the id in
// the address) or any other http(s) or webcal:// address of an iCalendar
// feed (its id "w_" and the address written as a file name, FeedCalendarId;
// webcal:// is fetched as https://). Any other text is refused with a message
// saying what the field takes, and the dialog stays open to mend it.
//
// Invariants: a calendar id taken from a typed address or a catalogue path
// names a file only when AcceptableCalendarId holds (else the address is
// refused), so no file leaves the account's folder;
// the id goes into the fetched address with "#" as "%23"; a calendar whose
// id is already known is neither added nor downloaded again.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/dialog/DialogActions.h"
#include "app/dialog/DialogWindow.h"
#include "app/sync/ServerReplies.h"

using namespace tovarin::rt;
using namespace tovarin::dialog;

namespace {

constexpr const char* kFeedPath = "/calendar/ical/";
constexpr const char* kFeedEnd = "/public/basic.ics";
constexpr const char* kWebcalScheme = "webcal://";
constexpr const char* kSecureScheme = "https://";
constexpr const char* kPlainScheme = "http://";
// A file name of the id, its ".ics" and "_new.ics" beside it, stays within
// the 255 bytes a file system's name may have.
constexpr size_t kMaxFeedIdBytes = 240;
constexpr const char* kDialogTitle = "Add Calendars";
constexpr const char* kNotAFeed =
    "This field takes the web address of a calendar feed: an address beginning with https://, http:// or "
    "webcal://, such as https://school.example/timetable.ics. Leave it empty to add a calendar from the list.";
constexpr const char* kFeedTooLong = "This calendar address is too long to keep. Please use a shorter address.";
constexpr const char* kCatalogueFolder = "/php//calendars/";
constexpr int kAccountName = 3, kAccountPassword = 4;
constexpr int kCataloguePathColumn = 2;
constexpr double kImportedSaturation = 185, kImportedValue = 185, kHueTop = 255;
constexpr int kGeneratorTab = 1;
constexpr int kWriteBack = 0;

ZVRValue AccountField(int field) { return Element(Element(Global("accounts"_held), 0), field); }
std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
std::string WithoutFirst(std::string text, const std::string& part) {
    const size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
    return text;
}

bool CalendarKnown(const std::string& id) {
    bool known = false;
    ForEachInstance(kObjectCalendar, [&](const ZVRValue& calendar) {
        if (TextOf(InstanceVariable(calendar, "unique_id")) == id) known = true;
    });
    return known;
}

// A new imported calendar record at the end of `google_id`; its index.
int AddCalendarRecord(CInstance* window, const std::string& id) {
    ZVRValue list = Global("google_id"_held);
    const int n = int(Number(RunScript(ktl_Script_sc_array_length, window, {list})));
    if (KIND_OF(&list) != KIND_ARRAY) list = Array({});
    const ZVRValue record = MakeControl(window, kObjectCalendar);
    SetElement(list, n, record);
    SetGlobal("google_id", list);
    SetInstanceVariable(record, "unique_id", Text(id));
    SetInstanceVariable(record, "google", ZVRValue::Bool(true));
    SetInstanceVariable(
        record, "color",
        Call(g_Func_make_color_hsv,
             {Call(g_Func_random_range, {Num(0), Num(kHueTop)}, window), Num(kImportedSaturation), Num(kImportedValue)},
             window));
    return n;
}

// The download into "<account>/<id>_new.ics"; its request id is kept at the
// calendar's index, where the holder looks for it.
void Download(CInstance* window, int n, const std::string& address, const std::string& id) {
    const ZVRValue request =
        Call(g_Func_http_get_file,
             {Text(address), Text(TextOf(AccountField(kAccountName)) + Slash() + id + "_new.ics")}, window);
    CInstance* holder = FirstInstance(kObjectPersistentEvents);
    if (!holder) return;
    ZVRValue files = FieldOf(holder, "file"_held);
    if (KIND_OF(&files) != KIND_ARRAY) files = Array({});
    SetElement(files, n, request);
    SetField(holder, "file", files);
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != start[i]) return false;
    }
    return true;
}

// The address to fetch a typed feed from: an http(s) or webcal:// address
// with a host and no blanks or control characters; webcal:// (the scheme
// calendar programs publish subscriptions under) as https://. Empty for
// any other text.
std::string FeedAddress(const std::string& text) {
    std::string rest;
    std::string scheme;
    for (const char* s : {kSecureScheme, kPlainScheme, kWebcalScheme})
        if (StartsWithNoCase(text, s)) {
            scheme = s == kWebcalScheme ? kSecureScheme : s;
            rest = text.substr(std::string(s).size());
            break;
        }
    if (scheme.empty()) return "";
    const size_t hostEnd = rest.find_first_of("/?#");
    if (rest.empty() || hostEnd == 0) return "";
    constexpr unsigned char kFirstPrintable = 0x21, kDelete = 0x7F;
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < kFirstPrintable || byte == kDelete || c == '"' || c == '<' || c == '>' || c == '\\') return "";
    }
    return scheme + rest;
}

// False when the typed text was refused (a message says what the field
// takes).
bool AddTypedFeed(CInstance* window) {
    CInstance* field = InstanceOf(FieldOf(window, "google_ical_id"_held));
    if (!field) return true;
    // A pasted address may carry its "@" encoded.
    std::string text = TextOf(FieldOf(field, "text_actual"_held));
    const size_t encoded = text.find("%40");
    if (encoded != std::string::npos) text.replace(encoded, 3, "@");
    SetField(field, "text_actual", Text(text));
    if (text.empty()) return true;
    const std::string prefix = tovarin::core::CalendarFeedAddress() + kFeedPath;
    if (StartsWith(text, prefix) && EndsWith(text, kFeedEnd)) {
        const std::string calendar = WithoutFirst(WithoutFirst(text, prefix), kFeedEnd);
        if (!AcceptableCalendarId(calendar)) return true;
        const std::string id = "g_" + calendar;
        if (CalendarKnown(id)) return true;
        const int n = AddCalendarRecord(window, id);
        Download(window, n, tovarin::sync::CalendarFeedUrl(calendar), id);
        return true;
    }
    // Any other text used to be dropped without a word, the dialog closing
    // as if the calendar had been added: a failure reported as success. It
    // is now fetched as the feed it names, or refused with a message.
    const std::string address = FeedAddress(text);
    if (address.empty()) {
        tovarin::sync::ShowStatement(window, kDialogTitle, kNotAFeed);
        return false;
    }
    const std::string id = tovarin::sync::FeedCalendarId(address);
    if (id.size() > kMaxFeedIdBytes || !AcceptableCalendarId(id)) {
        tovarin::sync::ShowStatement(window, kDialogTitle, kFeedTooLong);
        return false;
    }
    if (CalendarKnown(id)) return true;
    const int n = AddCalendarRecord(window, id);
    Download(window, n, address, id);
    return true;
}

void AddPickedCalendar(CInstance* window) {
    CInstance* viewer = FirstInstance(kObjectDataViewer);
    if (!viewer) return;
    const ZVRValue grid = FieldOf(viewer, "ds_grid_library"_held);
    if (Number(grid, -1) == -1 || !Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)}, window))) return;
    const ZVRValue selected = FieldOf(viewer, "selection_id_text"_held);
    const int rows = int(Number(Call(g_Func_ds_grid_height, {grid}, window)));
    for (int i = 0; i < rows; ++i) {
        const ZVRValue cell = Call(g_Func_ds_grid_get, {grid, Num(kCataloguePathColumn), Num(i)}, window);
        if (!(cell == selected)) continue;
        const std::string path = TextOf(cell);
        std::string id = path.substr(path.rfind(Slash()) == std::string::npos ? 0 : path.rfind(Slash()) + 1);
        id = id.substr(0, id.find('.'));
        if (!AcceptableCalendarId(id) || CalendarKnown(id)) return;
        const int n = AddCalendarRecord(window, id);
        Download(window, n, tovarin::core::ServiceAddress() + kCatalogueFolder + EncodeForAddress(path), id);
        return;
    }
}

// The generator's last known text: the one loaded for the dialog, else the
// first line of its file, else nothing.
std::string GeneratorText(CInstance* window, CInstance* controller, const std::string& path) {
    const std::string loaded = controller ? TextOf(FieldOf(controller, "loaded_assignment_generator"_held)) : "";
    if (!loaded.empty()) return loaded;
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}, window))) return "";
    const ZVRValue file = Call(g_Func_file_text_open_read, {Text(path)}, window);
    if (Number(file, -1) < 0) return "";
    const std::string line = TextOf(Call(g_Func_file_text_read_string, {file}, window));
    Call(g_Func_file_text_close, {file}, window);
    return line;
}

void RewriteGenerator(CInstance* window, CInstance* controller, CInstance* course) {
    const std::string account = TextOf(AccountField(kAccountName));
    const std::string file = TextOf(Call(g_Func_string, {FieldOf(course, "unique_id"_held)}, window)) + ".ag";
    const std::string path = account + Slash() + file;
    const std::string text = GeneratorText(window, controller, path);
    const ZVRValue handle = RunScript(ktl_Script_sc_file_text_open_write, window, {Text(path)});
    if (Number(handle, -1) < 0) return;
    Call(g_Func_file_text_write_string, {handle, Text(text)}, window);
    Call(g_Func_file_text_close, {handle}, window);
    RunScript(ktl_Script_sc_upload, window,
              {Text(account + "(" + TextOf(AccountField(kAccountPassword)) + ")" + Slash() + file)});
}

}  // namespace

namespace tovarin::dialog {

bool AcceptableCalendarId(const std::string& id) { return tovarin::sync::BareFileName(id); }

std::string EncodeForAddress(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '#' ? std::string("%23") : std::string(1, c);
    return out;
}

void AddCalendars(CInstance* window) {
    if (CInstance* holder = FirstInstance(kObjectPersistentEvents)) SetField(holder, "file", Num(0));
    // A refused address leaves the dialog open with its message, so the
    // person can mend it, rather than closing it on a calendar not added.
    if (!AddTypedFeed(window)) return;
    AddPickedCalendar(window);
    RunScript(ktl_Script_sc_save_icals, window);
    if (CInstance* holder = FirstInstance(kObjectPersistentEvents))
        SetField(holder, "uninitiated", ZVRValue::Bool(true));
    ReturnToView(window);
}

void ConfirmCourseEditor(CInstance* window) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    CInstance* course = controller ? InstanceOf(FieldOf(controller, "course_id"_held)) : nullptr;
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    if (tabs && NumberField(tabs, "selection"_held, -1) == kGeneratorTab) {
        RunScript(ktl_Script_sc_save_assignment_generator, window, {ZVRValue::Bool(true)});
    } else if (course) {
        RewriteGenerator(window, controller, course);
    }
    // The Edit tab's editor writes the course back; another tab has none awake.
    if (!InstanceExists(Num(kObjectCourseEditor), window)) MakeControl(window, kObjectCourseEditor);
    ForEachInstance(kObjectCourseEditor, [&](const ZVRValue& editor) { RunUserEvent(editor, kWriteBack); });
    ReturnToView(window);
}

}  // namespace tovarin::dialog
