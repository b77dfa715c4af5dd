/*
 * Keeps a list of pending deletion requests on the controller instance and settles each one when
 * its reply comes in. The two Track functions append an entry holding everything needed to reverse
 * the deletion, so they have to run before the reply is handled. AnswerTrackedReply finds the
 * entry by request id, takes it off the list, and then either accepts the result or passes the
 * entry to the matching undo routine. Undoing a student deletion can restart the room, so its
 * message is parked in a second controller field, from which ShowStatementAfterRestart shows it.
 */
#include "app/pickers/QuestionReplies.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/MessageWindow.h"

using namespace tovarin::rt;

namespace tovarin::pickers {

namespace {

// async_load's "status": 1 while a reply is still arriving, 0 done, below 0 failed.
constexpr double kStatusDone = 0;
constexpr double kStatusArriving = 1;
// The grid column of a library row's course id.
constexpr int kCourseIdColumn = 3;

// The controller's list of requests waiting for their replies.
constexpr const char* kRequests = "question_requests";
// Holds a title and text pair while a message waits for the room to restart, and -1 once it has
// been shown.
constexpr const char* kStatementAfterRestart = "statement_after_restart";

// Entries of the list: the request id, the kind, then what went.
constexpr int kEntryId = 0, kEntryKind = 1;
constexpr const char* kKindLibrary = "library";
constexpr const char* kKindStudent = "student";
// These positions must match the order in which TrackLibraryRemoval builds its array; kLibCleared
// is the last element.
constexpr int kLibViewer = 2, kLibRow = 3, kLibIndex = 4, kLibCleared = 5;
// The same holds for TrackStudentDeletion: a field added there needs its index here, and the undo
// reads by these numbers.
constexpr int kStuName = 2, kStuUsername = 3, kStuPassword = 4, kStuColour = 5, kStuShow = 6, kStuRow = 7,
              kStuIndex = 8;

constexpr const char* kLibraryTitle = "Delete from library";
constexpr const char* kLibraryFailed = "The course could not be removed from the library. Please try again later.";
constexpr std::string_view kLibraryDeleted = "LIBRARY:DELETED";
constexpr const char* kStudentTitle = "Delete Student";
constexpr const char* kStudentFailed = "The student account could not be deleted. Please try again later.";

CInstance* Controller() { return FirstInstance(kObjectPersistent); }

// Falls back to a new empty array when the field holds anything else, so callers can loop over the
// result without testing it first.
ZVRValue Requests(CInstance* controller) {
    const ZVRValue list = FieldOf(controller, kRequests);
    return KIND_OF(&list) == KIND_ARRAY ? list : Array({});
}

// With no controller there is nowhere to keep the entry, so the request stays untracked and its
// reply will not be claimed by AnswerTrackedReply.
void Append(const ZVRValue& entry) {
    CInstance* controller = Controller();
    if (!controller) return;
    ZVRValue list = Requests(controller);
    SetElement(list, Length(list), entry);
    // Storing the list again is needed because Requests may have returned a fresh array that the
    // controller does not hold yet.
    Set(controller, kRequests, list);
}

// A new array holding the same elements.
ZVRValue CopyOf(const ZVRValue& array) {
    ZVRValue copy = Array({});
    for (int i = 0; i < Length(array); ++i) SetElement(copy, i, Element(array, i));
    return copy;
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can give for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool Exists(const ZVRValue& instance) {
    return Number(instance, kNoInstance) != kNoInstance && InstanceExists(instance);
}

void ShowStatement(CInstance* self, const char* title, const std::string& text) {
    const ZVRValue window =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)}, self);
    SetInstanceVariable(window, "title"_held, Text(title));
    SetInstanceVariable(window, "text"_held, Text(text));
}

// The row goes back at its index (or at the end of a shorter grid), unless
// the list holds the course again.
void RestoreGridRow(CInstance* self, const ZVRValue& viewer, const ZVRValue& values, double index) {
    if (!Exists(viewer) || KIND_OF(&values) != KIND_ARRAY) return;
    const ZVRValue grid = InstanceVariable(viewer, "ds_grid_library"_held);
    if (!Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)}, self))) return;
    const int width = int(Number(Call(g_Func_ds_grid_width, {grid}, self)));
    const int height = int(Number(Call(g_Func_ds_grid_height, {grid}, self)));
    const ZVRValue course = Element(values, kCourseIdColumn);
    // Searches the whole course id column; ds_grid_value_y gives -1 when nothing matches. The size
    // tests come first because an empty grid has no last row and a narrow one has no such column.
    if (height > 0 && width > kCourseIdColumn &&
        Number(Call(g_Func_ds_grid_value_y,
                    {grid, Num(kCourseIdColumn), Num(0), Num(kCourseIdColumn), Num(height - 1), course}, self),
               -1) != -1)
        return;
    // The grid may have shrunk since the removal: with 4 rows left, a kept index of 7 becomes 4,
    // which is the new last row.
    const int at = std::clamp(int(index), 0, height);
    Call(g_Func_ds_grid_resize, {grid, Num(width), Num(height + 1)}, self);
    // Rows move down from the bottom up. With height 4 and at 1, row 4 takes row 3, then 3 takes
    // 2, then 2 takes 1; going the other way would copy row 1 over all those below it.
    for (int r = height; r > at; --r)
        for (int c = 0; c < width; ++c)
            Call(g_Func_ds_grid_set, {grid, Num(c), Num(r), Call(g_Func_ds_grid_get, {grid, Num(c), Num(r - 1)}, self)},
                 self);
    for (int c = 0; c < width; ++c) Call(g_Func_ds_grid_set, {grid, Num(c), Num(at), Element(values, c)}, self);
    // Reached only when a row really went back, so the early returns above leave the search
    // instance untouched.
    const ZVRValue search = InstanceVariable(viewer, "search_id"_held);
    if (Exists(search)) SetInstanceVariable(search, "change"_held, ZVRValue::Bool(true));
}

void UndoLibraryRemoval(CInstance* controller, const ZVRValue& entry) {
    RestoreGridRow(controller, Element(entry, kLibViewer), Element(entry, kLibRow), Number(Element(entry, kLibIndex)));
    // Independent of the grid: the flag returns even if the viewer is gone, but only if this
    // removal was what cleared it.
    if (Truthy(Element(entry, kLibCleared))) Set(controller, "is_in_library"_held, ZVRValue::Bool(true));
    if (CInstance* tabs = FirstInstance(kObjectViewPicker)) {
        const ZVRValue button = FieldOf(tabs, "delete_button_id"_held);
        if (Exists(button)) SetInstanceVariable(button, "disabled"_held, ZVRValue::Bool(false));
    }
    ShowStatement(controller, kLibraryTitle, kLibraryFailed);
}

// The record again with its fields, its row back in the dashboard's list
// and the list saved; the dashboard is then built anew with it.
void UndoStudentDeletion(CInstance* controller, const ZVRValue& entry) {
    // A record the students' download made meanwhile is the one put back.
    ZVRValue student = Num(-4);
    // User names are compared exactly here, and if several records match, the last one visited is
    // used.
    ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
        if (TextOf(InstanceVariable(s, "username"_held)) == TextOf(Element(entry, kStuUsername))) student = s;
    });
    if (!InstanceOf(student))
        student = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectStudent)}, controller);
    // Written to a found record as well as to a new one, so the values kept at deletion time
    // replace whatever it held.
    SetInstanceVariable(student, "color"_held, Element(entry, kStuColour));
    SetInstanceVariable(student, "name"_held, Element(entry, kStuName));
    SetInstanceVariable(student, "username"_held, Element(entry, kStuUsername));
    SetInstanceVariable(student, "password"_held, Element(entry, kStuPassword));
    SetInstanceVariable(student, "show"_held, Element(entry, kStuShow));
    // Outside the dashboard no restart follows, so the message can open at once instead of being
    // kept for later.
    if (Number(BuiltinVariable("room"_held, controller), -1) != kRoomDashboard) {
        ShowStatement(controller, kStudentTitle, kStudentFailed);
        return;
    }
    ZVRValue row = CopyOf(Element(entry, kStuRow));
    // Element 2 of a row refers to the student instance. The kept row still names the destroyed
    // one, so it must point to the record restored above.
    SetElement(row, 2, student);
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) {
        const ZVRValue list = InstanceVariable(sidebar, "list"_held);
        const int length = Length(list);
        // Clamped because the list may have changed: in a list of 3, index 5 appends at the end,
        // while index 1 puts the row between the first two elements.
        const int at = std::clamp(int(Number(Element(entry, kStuIndex))), 0, length);
        ZVRValue rows = Array({});
        for (int i = 0; i < at; ++i) SetElement(rows, Length(rows), Element(list, i));
        SetElement(rows, Length(rows), row);
        for (int i = at; i < length; ++i) SetElement(rows, Length(rows), Element(list, i));
        SetInstanceVariable(sidebar, "list"_held, rows);
    });
    // The order counts: the record and the list must be complete before they are saved, and saved
    // before the room is rebuilt.
    RunScript(ktl_Script_sc_save_ccs, controller);
    Call(g_Func_room_restart, {}, controller);
    // Kept on the controller rather than shown, since a window opened now would end with the
    // restart.
    Set(controller, kStatementAfterRestart, Array({Text(kStudentTitle), Text(kStudentFailed)}));
}

bool LibraryRemovalDone(const std::string& reply) {
    // Not in the library any more: removed now, or never there.
    return reply == kLibraryDeleted || reply == "LIBRARY:NOTFOUND";
}

// The service removed it now: the user is told so, in the account's word for a course.
void ShowLibraryRemovalDone(CInstance* controller, const std::string& reply) {
    // A reply that the course was not found also counts as done but stops here, so it passes
    // without a message.
    if (reply.compare(0, kLibraryDeleted.size(), kLibraryDeleted) != 0) return;
    const std::string word = TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, controller));
    ShowStatement(controller, kLibraryTitle, "The " + word + " has been successfully deleted.");
}

// The reply has to name the same student, ignoring case: "REMOVED:Ann" confirms the deletion of
// "ann", but "REMOVED:Anna" does not and leads to the undo.
bool StudentDeletionDone(const std::string& reply, const std::string& username) {
    const std::string prefix = "REMOVED:";
    return reply.compare(0, prefix.size(), prefix) == 0 && Lower(reply.substr(prefix.size())) == Lower(username);
}

}  // namespace

// RestoreGridRow writes element c of rowValues to column c, so the array must hold the full row in
// column order.
void TrackLibraryRemoval(const ZVRValue& requestId, const ZVRValue& viewer, const ZVRValue& rowValues, double rowIndex,
                         bool clearedInLibrary) {
    Append(Array({requestId, Text(kKindLibrary), viewer, rowValues, Num(rowIndex), ZVRValue::Bool(clearedInLibrary)}));
}

// The row is copied so that later changes to the sidebar's own array leave the kept one as it was.
void TrackStudentDeletion(const ZVRValue& requestId, CInstance* student, const ZVRValue& row, double rowIndex) {
    Append(Array({requestId, Text(kKindStudent), FieldOf(student, "name"_held), FieldOf(student, "username"_held),
                  FieldOf(student, "password"_held), FieldOf(student, "color"_held), FieldOf(student, "show"_held),
                  CopyOf(row), Num(rowIndex)}));
}

bool AnswerTrackedReply(CInstance* controller, const ZVRValue& asyncLoad) {
    if (!controller) return false;
    const ZVRValue id = Call(g_Func_ds_map_find_value, {asyncLoad, Text("id")}, controller);
    const ZVRValue list = Requests(controller);
    int found = -1;
    // Stops at the first entry with this id; a reply that matches none returns false and is left
    // to the caller.
    for (int i = 0; i < Length(list) && found < 0; ++i)
        if (Element(Element(list, i), kEntryId) == id) found = i;
    if (found < 0) return false;
    // A reply without a status reads as -1 and is therefore handled as failed.
    const double status = Number(Call(g_Func_ds_map_find_value, {asyncLoad, Text("status")}, controller), -1);
    // A progress report is claimed but changes nothing, so the entry is still there for the final
    // reply.
    if (status >= kStatusArriving) return true;

    const ZVRValue entry = Element(list, found);
    // The entry leaves the list before its outcome is handled, so it is settled once and
    // StudentDeletionPending no longer counts it during the undo.
    ZVRValue rest = Array({});
    for (int i = 0; i < Length(list); ++i)
        if (i != found) SetElement(rest, Length(rest), Element(list, i));
    Set(controller, kRequests, rest);

    const std::string reply =
        status == kStatusDone ? TextOf(Call(g_Func_ds_map_find_value, {asyncLoad, Text("result")}, controller)) : "";
    const std::string kind = TextOf(Element(entry, kEntryKind));
    if (kind == kKindLibrary) {
        // The status is tested first, so the reply text decides only for a request that completed.
        if (status != kStatusDone || !LibraryRemovalDone(reply))
            UndoLibraryRemoval(controller, entry);
        else
            ShowLibraryRemovalDone(controller, reply);
    } else if (kind == kKindStudent) {
        if (status != kStatusDone || !StudentDeletionDone(reply, TextOf(Element(entry, kStuUsername))))
            UndoStudentDeletion(controller, entry);
    }
    return true;
}

bool StudentDeletionPending(CInstance* controller, const std::string& username) {
    if (!controller) return false;
    const ZVRValue list = Requests(controller);
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue entry = Element(list, i);
        // The kind is checked first because the same position in a library entry holds the row
        // values, not a user name.
        if (TextOf(Element(entry, kEntryKind)) == kKindStudent && TextOf(Element(entry, kStuUsername)) == username)
            return true;
    }
    return false;
}

void ShowFailedLibraryRemoval(CInstance* self) { ShowStatement(self, kLibraryTitle, kLibraryFailed); }

void ShowFailedStudentDeletion(CInstance* self) { ShowStatement(self, kStudentTitle, kStudentFailed); }

void ShowStatementAfterRestart(CInstance* controller) {
    if (!controller) return;
    const ZVRValue kept = FieldOf(controller, kStatementAfterRestart);
    if (Length(kept) < 2) return;
    // Cleared before the window opens, so the message appears in one room only and not again at
    // the next room start.
    Set(controller, kStatementAfterRestart, Num(-1));
    const ZVRValue window =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)}, controller);
    SetInstanceVariable(window, "title"_held, Element(kept, 0));
    SetInstanceVariable(window, "text"_held, Element(kept, 1));
}

}  // namespace tovarin::pickers
