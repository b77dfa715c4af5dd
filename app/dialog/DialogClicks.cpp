// The dialog window's click (user event 11): the close square at the right
// end of the title strip, the OK button (`button_0`) and the Cancel button
// (`button_1`) of each overlay room; and the add-student action.
//
// Invariants: a click in the close square (its edges included) runs only
// the close action; `button_0.pressed` is cleared before the OK action and
// `button_1.pressed` is left set, since every Cancel leaves the room; every
// close and Cancel ends the dialog in the view it was opened from.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/dialog/DialogActions.h"
#include "app/dialog/DialogWindow.h"
#include "app/sync/ServerReplies.h"

using namespace tovarin::rt;
using namespace tovarin::dialog;

namespace {

constexpr int kAccountName = 3, kAccountPassword = 4;

double Room(CInstance* self) { return RoomSeenBy(self); }
CInstance* Controller() { return FirstInstance(kObjectPersistent); }
ZVRValue AccountField(int field) { return Element(Element(Global("accounts"_held), 0), field); }

bool InCloseSquare(CInstance* self) {
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double header = NumberField(self, "header_h"_held);
    return x + w - header <= mx && mx <= x + w && y <= my && my <= y + header;
}

// The grade table and the dark mode in force when the preferences opened
// come back; the accent and the school day stay as last chosen. A window
// that never received the grade editor's copy leaves the table alone.
void UndoPreferences(CInstance* self) {
    const ZVRValue grades = FieldOf(self, "grade_ranges"_held);
    if (KIND_OF(&grades) == KIND_ARRAY) SetGlobal("grade_ranges", grades);
    SetGlobal("dark_mode", FieldOf(self, "dark_mode"_held));
    RunScript(ktl_Script_sc_dark_mode, self);
}

void DiscardNewCourse(CInstance* self) {
    CInstance* controller = Controller();
    if (controller && FlagField(controller, "new_course"_held)) RunScript(ktl_Script_sc_delete_course, self);
}

// The close square and Cancel: the same in every room that has Cancel.
void Close(CInstance* self, double room) {
    if (room == kRoomPreferences) UndoPreferences(self);
    if (room == kRoomCourseEditor) DiscardNewCourse(self);
    ReturnToView(self);
}

bool CancelLeaves(double room) {
    for (const int r : {kRoomBackOnTrack, kRoomAddCalendars, kRoomPreferences, kRoomCourseEditor, kRoomAddStudent})
        if (room == r) return true;
    return false;
}

void Confirm(CInstance* self, double room) {
    if (room == kRoomAddStudent) {
        AddStudent(self);
    } else if (room == kRoomAddCalendars) {
        AddCalendars(self);
    } else if (room == kRoomCourseEditor) {
        ConfirmCourseEditor(self);
    } else if (room == kRoomPreferences) {
        SavePreferences(self);
    }
}

}  // namespace

namespace tovarin::dialog {

void ReturnToView(CInstance* window) {
    CInstance* controller = Controller();
    if (controller) Call(g_Func_room_goto, {FieldOf(controller, "view_room"_held)}, window);
}

// The student's account name is an e-mail address, or for a student
// without one the teacher's account name, "#" and a name of letters and
// digits; it is sent in lower case. The dialog stays open either way.
void AddStudent(CInstance* window) {
    CInstance* field = InstanceOf(FieldOf(window, "email_id"_held));
    const std::string text = field ? TextOf(FieldOf(field, "text_actual"_held)) : std::string();
    bool sent = false;
    if (!text.empty()) {
        const std::string teacher = TextOf(AccountField(kAccountName));
        std::string name;
        if (Truthy(RunScript(ktl_Script_sc_valid_email, window, {Text(text)}))) {
            name = text;
        } else if (TextOf(Call(g_Func_string_lettersdigits, {Text(text)}, window)) ==
                   TextOf(RunScript(ktl_Script_sc_safe_for_server, window, {Text(text)}))) {
            name = teacher + "#" + text;
        }
        if (!name.empty()) {
            sent = true;
            CInstance* welcome = InstanceOf(FieldOf(window, "welcome_id"_held));
            CInstance* quiet = InstanceOf(FieldOf(window, "email_to_student_suppress_id"_held));
            const std::string body =
                "action=create_student&email=" + TextOf(Call(g_Func_string_lower, {Text(name)}, window)) +
                "&teacher=" + teacher + "&account=" + teacher + "(" + TextOf(AccountField(kAccountPassword)) +
                ")&welcome=" +
                TextOf(RunScript(ktl_Script_sc_safe_for_server, window,
                                 {welcome ? FieldOf(welcome, "text"_held) : Text("")})) +
                "&student_no_email=" + (quiet && FlagField(quiet, "value"_held) ? "TRUE" : "FALSE") +
                "&key=" + tovarin::core::ServiceAccessKey();
            Call(g_Func_http_post_string, {Text(tovarin::core::ServiceAddress() + "/php/students.php?"), Text(body)},
                 window);
        }
    }
    if (!sent)
        tovarin::sync::ShowStatement(
            window, "Add Student",
            text.empty() ? "Please provide an email address or username" : "The email or username is invalid");
}

}  // namespace tovarin::dialog

// User event 11: a click on the window.
ZVRValue& ktl_Object_ob_window_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double room = Room(self);
    if (InCloseSquare(self)) {
        Close(self, room);
        return result;
    }
    if (room == kRoomAbout) return result;
    CInstance* ok = InstanceOf(FieldOf(self, "button_0"_held));
    CInstance* cancel = InstanceOf(FieldOf(self, "button_1"_held));
    if (ok && FlagField(ok, "pressed"_held)) {
        SetField(ok, "pressed", ZVRValue::Bool(false));
        Confirm(self, room);
    } else if (cancel && FlagField(cancel, "pressed"_held) && CancelLeaves(room)) {
        Close(self, room);
    }
    return result;
}
