// The teacher's, the library's, the ready-made calendars' and the student
// creation's replies: keyword tests 13 to 18 of the controller's HTTP event.
// They act on the reply's text alone (no request keeps a record of them):
// invitations fill `pending_teachers`, library replies set `is_in_library`,
// hand their content to the open tables and previews and refresh the list
// after a publication, and a created student becomes a record with its
// folder marker.
//
// Invariants:
// - Every refusal of the library and of the student creation ends in a
//   statement window: none passes unseen.
// - An account name from a "CREATE_STUDENT:DONE" reply becomes a record or a
//   path only when it passes the e-mail rules and is a bare file name.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/ServerReplies.h"
#include "app/text/TextChars.h"

using namespace tovarin::rt;

namespace {

constexpr int kUserEventContent = 0, kUserEventCalendars = 1;
constexpr double kNoGrid = -1;
constexpr double kStudentSaturation = 128, kHueMax = 255, kValueMin = 50, kValueMax = 200;

constexpr std::string_view kInvite = "NEWINVITE:", kInviteNone = "NEWINVITE:NONE";
constexpr std::string_view kLibrary = "LIBRARY:", kCalendars = "CALENDARS:", kCreateStudent = "CREATE_STUDENT:";
constexpr std::string_view kDownload = "LIBRARY:DOWNLOAD:", kContents = "LIBRARY:CONTENTS:";
constexpr std::string_view kStatus = "LIBRARY:STATUS:", kLibraryError = "LIBRARY:ERROR";
constexpr const char* kStudentTitle = "Create student account";
constexpr std::string_view kStudentError = "ERROR";
// A reason longer than this is cut: the window holds a sentence or two.
constexpr size_t kMaxReasonBytes = 400;
constexpr const char* kNewStudentCreated = "new_student_created";

bool BeginsWith(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }
std::string After(const std::string& text, std::string_view key) { return text.substr(key.size()); }

std::string CourseWord() { return TextOf(Global("terminology_course"_held)); }
std::string CourseWordLower() { return TextOf(Call(g_Func_string_lower, {Text(CourseWord())})); }

// A statement window; an empty title keeps the window's own.
ZVRValue Statement(CInstance* self, const std::string& title, const std::string& text) {
    const ZVRValue window =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)}, self);
    if (!title.empty()) SetInstanceVariable(window, "title", Text(title));
    SetInstanceVariable(window, "text", Text(text));
    return window;
}

void PostLibraryList(CInstance* self) {
    Call(g_Func_http_post_string,
         {Text(tovarin::core::ServiceAddress() + "/php/library.php?"),
          Text("action=get_library&key=" + tovarin::core::ServiceAccessKey())},
         self);
}

void PublishLabelUpdate(CInstance* self) { RunScript(ktl_Script_sc_publish_course_button_update, self); }

// Hands a text to a field of every instance of the object and runs its user event.
void HandOn(int object, const char* field, const std::string& text, int userEvent) {
    ForEachInstance(object, [&](const ZVRValue& instance) {
        SetInstanceVariable(instance, field, Text(text));
        if (CInstance* target = InstanceOf(instance)) Call(g_Func_event_user, {Num(userEvent)}, target);
    });
}

void AnswerInvite(CInstance* controller, const std::string& reply) {
    if (reply == kInviteNone) return;
    ZVRValue teachers = Num(0);
    std::string list = After(reply, kInvite);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string entry = list.substr(0, comma);
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
        const int at = int(Number(RunScript(ktl_Script_sc_array_length, controller, {teachers})));
        if (at == 0) teachers = Array({});  // the 0 becomes the list
        SetElement(teachers, at, Text(entry));
    }
    SetGlobal("pending_teachers", teachers);
    const int count = int(Number(RunScript(ktl_Script_sc_array_length, controller, {teachers})));
    if (count == 1) {
        const std::string entry = TextOf(Element(teachers, 0));
        const size_t open = entry.find('(');
        std::string name = open == std::string::npos ? entry : entry.substr(open + 1);
        name.erase(tovarin::text::ByteOfCharacter(name, tovarin::text::CharacterCount(name) - 1));
        Statement(controller, "",
                  name +
                      " has requested to add you as their student. Please go to Preferences in the toolbar to accept "
                      "this request.");
    } else {
        Statement(controller, "",
                  TextOf(Call(g_Func_string, {Num(count)})) +
                      " teachers have requested to add you as their student. Please go to Preferences in the toolbar "
                      "to accept their requests.");
    }
}

// After a publication: the tables drop their grids until the list comes back.
void RefreshLibrary(CInstance* controller) {
    ForEachInstance(kObjectDataViewer, [&](const ZVRValue& viewer) {
        const ZVRValue grid = InstanceVariable(viewer, "ds_grid_library");
        if (Number(grid, kNoGrid) == kNoGrid) return;
        Call(g_Func_ds_grid_destroy, {grid}, controller);
        SetInstanceVariable(viewer, "ds_grid_library", Num(kNoGrid));
    });
    PostLibraryList(controller);
}

void NotPublished(CInstance* controller, const std::string& reason, bool withReason) {
    std::string text = "The library did not accept this " + CourseWordLower() + ".";
    if (withReason) text += " (" + reason + ")";
    Statement(controller, CourseWord() + " not published", text);
}

void AnswerLibrary(CInstance* controller, const std::string& reply) {
    if (reply == "LIBRARY:ADDED_TO" || reply == "LIBRARY:UPDATED") {
        if (reply == "LIBRARY:ADDED_TO") {
            SetInstanceVariable(Me(controller), "is_in_library", ZVRValue::Bool(true));
            PublishLabelUpdate(controller);
            Statement(controller, CourseWord() + " published",
                      "Congratulations, your course has been successfully published for others to use. Thank you "
                      "for your contribution!");
        } else {
            Statement(controller, CourseWord() + " updated",
                      "Your course has been successfully updated. Thank you for your contribution!");
        }
        RefreshLibrary(controller);
    } else if (BeginsWith(reply, kDownload)) {
        HandOn(kObjectCoursePreview, "library_download", After(reply, kDownload), kUserEventContent);
    } else if (BeginsWith(reply, "LIBRARY:INCREMENTED")) {
        // The download count needs no answer.
    } else if (BeginsWith(reply, kStatus)) {
        SetInstanceVariable(Me(controller), "is_in_library", ZVRValue::Bool(After(reply, kStatus) == "TRUE"));
        PublishLabelUpdate(controller);
    } else if (BeginsWith(reply, "LIBRARY:DELETED")) {
        Statement(controller, "Delete from library", "The " + CourseWordLower() + " has been successfully deleted.");
    } else if (BeginsWith(reply, kContents)) {
        HandOn(kObjectDataViewer, "raw_content", After(reply, kContents), kUserEventContent);
    } else if (reply == "LIBRARY:DENIED") {
        // Removals are answered before this event; a refusal here is a publication's.
        NotPublished(controller, "", false);
    } else if (BeginsWith(reply, kLibraryError)) {
        std::string reason = After(reply, kLibraryError);
        if (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
        NotPublished(controller, reason, !reason.empty());
    } else if (reply == "LIBRARY:NOTFOUND") {
        // A course asked for that is gone: the table is listed again without it.
        Statement(controller, "Library", "This " + CourseWordLower() + " is no longer in the library.");
        PostLibraryList(controller);
    }
}

// A refusal's reason, as the service words it, follows the plain statement
// on a paragraph of its own; a refusal without one gets the statement alone.
void StudentNotCreated(CInstance* controller, const std::string& reason = "") {
    std::string text = "The account could not be created.";
    if (!reason.empty()) {
        size_t end = std::min(reason.size(), kMaxReasonBytes);
        while (end < reason.size() && end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80) --end;
        text += "\n\n" + reason.substr(0, end);  // never half a character
    }
    Statement(controller, kStudentTitle, text);
}

void AnswerCreateStudent(CInstance* controller, const std::string& reply) {
    const std::string rest = After(reply, kCreateStudent);
    if (rest == "ALREADY_EXISTS") {
        Statement(controller, kStudentTitle, "An account with that email address already exists.");
        return;
    }
    if (BeginsWith(rest, kStudentError)) {
        std::string reason = After(rest, kStudentError);
        const size_t first = reason.find_first_not_of(' ');
        StudentNotCreated(controller, first == std::string::npos ? "" : reason.substr(first));
        return;
    }
    constexpr std::string_view kDone = "DONE";
    const size_t bar = rest.find('|');
    if (!BeginsWith(rest, kDone) || bar == std::string::npos) {
        StudentNotCreated(controller);
        return;
    }
    const std::string account = rest.substr(kDone.size(), bar - kDone.size());
    const std::string password = rest.substr(bar + 1);
    // The name comes from the network and becomes a folder: the e-mail rules first.
    if (!tovarin::sync::AcceptableAccountName(controller, account)) {
        StudentNotCreated(controller);
        return;
    }
    const size_t hash = account.find('#');
    const ZVRValue student =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectStudent)}, controller);
    const ZVRValue hue = Call(g_Func_random_range, {Num(0), Num(kHueMax)});
    const ZVRValue value = Call(g_Func_random_range, {Num(kValueMin), Num(kValueMax)});
    SetInstanceVariable(student, "color", Call(g_Func_make_color_hsv, {hue, Num(kStudentSaturation), value}));
    SetInstanceVariable(student, "name", Text(hash == std::string::npos ? account : account.substr(hash + 1)));
    SetInstanceVariable(student, "username", Text(account));
    SetInstanceVariable(student, "password", Text(password));
    if (!Truthy(RunScript(ktl_Script_sc_directory_exists, controller, {Text(account)}))) {
        std::string slash = TextOf(Global("slash"_held));
        if (slash.empty()) slash = "/";
        const ZVRValue handle =
            RunScript(ktl_Script_sc_file_text_open_write, controller, {Text(account + slash + "noaccess.txt")});
        if (Number(handle, -1) >= 0) Call(g_Func_file_text_close, {handle});
    }
    const std::string mail = account.substr(0, hash);
    const ZVRValue window = Statement(
        controller, kStudentTitle,
        "An email has been sent with further instructions.\n\nEmail Address: " + mail + "\nPassword: " + password +
            "\n\nTo set up their account click on the gear icon beside their name in the left panel and "
            "press View/Edit.");
    SetInstanceVariable(window, "id_text", Text(kNewStudentCreated));
}

}  // namespace

namespace tovarin::sync {

bool AnswerDialogReply(CInstance* controller, const std::string& reply) {
    if (BeginsWith(reply, kInvite)) {
        AnswerInvite(controller, reply);
    } else if (BeginsWith(reply, "ACCEPTTEACHER:") || BeginsWith(reply, "DECLINETEACHER:")) {
        // Nothing to do: the preferences read the teachers when they open.
    } else if (BeginsWith(reply, kLibrary)) {
        AnswerLibrary(controller, reply);
    } else if (BeginsWith(reply, kCalendars)) {
        HandOn(kObjectDataViewer, "raw_content", After(reply, kCalendars), kUserEventCalendars);
    } else if (BeginsWith(reply, kCreateStudent)) {
        AnswerCreateStudent(controller, reply);
    } else {
        return false;
    }
    return true;
}

}  // namespace tovarin::sync
