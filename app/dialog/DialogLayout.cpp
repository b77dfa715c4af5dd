// The dialog window's layout pass (user event 3): the two foot buttons,
// then the open room's controls, every position and size a formula of the
// window's rectangle, the line units and measured label widths. It keeps no
// state: each run recomputes everything, so it runs after every move,
// resize or change of a control's size. The preferences and the course
// editor have units of their own (PreferencesLayout.cpp, CourseEditorLayout.cpp).
//
// Invariants: the About window has no foot buttons and places only its
// update button; the blank dialog places only its buttons; labels are
// measured in the main font and the font set before the pass is set back.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dialog/DialogWindow.h"
#include "app/dialog/LayoutPass.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

constexpr int kScrollbarRecompute = 0;
// The add-student fields end this far short of the window's width.
constexpr double kAddStudentFieldMargin = 10;

// The foot buttons: Cancel (or Done) 5 from the right and bottom edges, OK
// (or Add) 10 to its left.
void PlaceButtons(const LayoutFrame& f) {
    CInstance* ok = ControlOf(f.window, "button_0");
    CInstance* cancel = ControlOf(f.window, "button_1");
    const double okW = Get(ok, "w"), cancelW = Get(cancel, "w");
    PutXY(ok, std::floor(f.x + f.w - okW - cancelW - 15), std::floor(f.y + f.h - Get(ok, "h") - 5));
    PutXY(cancel, std::floor(f.x + f.w - cancelW - 5), std::floor(f.y + f.h - Get(cancel, "h") - 5));
}

// The list of overdue work below the explanation, which wraps at the
// panel's width as it stood before this run.
void LayOutBackOnTrack(const LayoutFrame& f) {
    const std::string message = TextOf(Global("message_to_get_back_on_track"_held));
    ForEachInstance(kObjectScrollable, [&](const ZVRValue& id) {
        CInstance* panel = InstanceOf(id);
        if (!panel) return;
        Put(panel, "x", f.x + 5);
        const double wrap = Get(panel, "w") - 10;
        Put(panel, "y", std::floor(f.y + f.mid + 5 + WrappedHeight(f.window, message, wrap) + 5));
        Put(panel, "w", std::floor(f.w - f.line - 10));
        Put(panel, "h", std::floor(f.h - (Get(panel, "y") - f.y) - 15 - f.mid));
        UserEvent(PlaceScrollbar(panel), kScrollbarRecompute);
        SetField(panel, "update", ZVRValue::Bool(true));
    });
}

// The print preview fills the page area down to 5 above the foot buttons.
// It draws after them (in Draw End), so reaching the window's bottom edge
// it would hide OK and Cancel.
void LayOutPrint(const LayoutFrame& f) {
    CInstance* preview = ControlOf(f.window, "print_id");
    PutXY(preview, f.x + 5, std::floor(f.Top()));
    Put(preview, "w", f.w - 10);
    Put(preview, "h", std::floor(f.h - (Get(preview, "y") - f.y) - f.mid - 10));
}

// The calendar address under its label, then the ready-made calendars with
// their search field above them, ending 5 above the buttons.
void LayOutAddCalendars(const LayoutFrame& f) {
    CInstance* address = ControlOf(f.window, "google_ical_id");
    PutXY(address, f.x + 5, std::floor(f.Top() + f.line));
    CInstance* viewer = ControlOf(f.window, "calendar_data_viewer_id");
    const double left = Get(address, "x");
    PutXY(viewer, left, std::floor(Get(address, "y") + 5 * f.line + 5));
    Put(viewer, "w", f.w - 30);
    Put(viewer, "h", std::floor(f.h - (Get(viewer, "y") - f.y) - f.mid - 10));
    CInstance* search = ControlOf(viewer, "search_id");
    PutXY(search, left, std::floor(Get(viewer, "y") - 2 * f.line));
    Put(search, "w", Get(viewer, "w"));
    CInstance* bar = ControlOf(viewer, "scrollbar_id");
    PutXY(bar, Get(viewer, "x") + Get(viewer, "w"), std::floor(Get(viewer, "y")));
    Put(bar, "h", std::floor(Get(viewer, "h")));
}

// The e-mail field stands below the explanation drawn under the check box,
// which wraps longer with a longer account name.
void LayOutAddStudent(const LayoutFrame& f) {
    const std::string explanation =
        "Your student can log in with this email address. A password will also be send to their email when their "
        "account is created.\nA username can be used instead of an email address. If you do this they can login "
        "as " +
        TextOf(Element(Element(Global("accounts"_held), 0), 3)) + "#username.";
    CInstance* box = ControlOf(f.window, "email_to_student_suppress_id");
    PutXY(box, f.x + 5, f.Top());
    CInstance* email = ControlOf(f.window, "email_id");
    PutXY(email, Get(box, "x"),
          std::floor(Get(box, "y") + Get(box, "h") + WrappedHeight(f.window, explanation, f.w - 10) + 5));
    CInstance* welcome = ControlOf(f.window, "welcome_id");
    PutXY(welcome, Get(email, "x"), std::floor(Get(email, "y") + Get(email, "h") + 3 * f.line + 10));
    // The fields span the window as it is now (a refit may have narrowed
    // it); a welcome text of another width wraps anew at the next step.
    const double fieldWidth = f.w - kAddStudentFieldMargin;
    Put(email, "w", fieldWidth);
    if (welcome && Get(welcome, "w") != fieldWidth) {
        Put(welcome, "w", fieldWidth);
        SetField(welcome, "change", ZVRValue::Bool(true));
    }
}

// The update button, centred, 2E + 5 above the bottom edge (desktop only).
void LayOutAbout(const LayoutFrame& f) {
    if (!Truthy(Global("not_a_browser"_held))) return;
    CInstance* button = ControlOf(f.window, "updates_check_id");
    PutXY(button, std::floor(f.x + (f.w - Get(button, "w")) / 2), std::floor(f.y + f.h - 2 * f.line - 5));
}

void LayOut(const LayoutFrame& f, double room) {
    if (room != kRoomAbout) PlaceButtons(f);
    if (room == kRoomBackOnTrack)
        LayOutBackOnTrack(f);
    else if (room == kRoomPrint)
        LayOutPrint(f);
    else if (room == kRoomAddCalendars)
        LayOutAddCalendars(f);
    else if (room == kRoomPreferences)
        LayOutPreferences(f);
    else if (room == kRoomCourseEditor)
        LayOutCourseEditor(f);
    else if (room == kRoomAddStudent)
        LayOutAddStudent(f);
    else if (room == kRoomAbout)
        LayOutAbout(f);
}

}  // namespace

CInstance* ControlOf(CInstance* owner, const char* field) {
    return owner ? InstanceOf(FieldOf(owner, field)) : nullptr;
}
double Get(CInstance* control, const char* field) { return NumberField(control, field); }
void Put(CInstance* control, const char* field, double value) { SetField(control, field, Num(value)); }
void PutXY(CInstance* control, double x, double y) {
    Put(control, "x", x);
    Put(control, "y", y);
}

CInstance* PlaceScrollbar(CInstance* list) {
    CInstance* bar = ControlOf(list, "scrollbar_id");
    if (!bar) return nullptr;
    PutXY(bar, Get(list, "x") + Get(list, "w"), Get(list, "y"));
    Put(bar, "h", Get(list, "h"));
    return bar;
}

void UserEvent(CInstance* instance, int event) {
    if (instance) Call(g_Func_event_user, {Num(event)}, instance);
}

double Width(CInstance* self, const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)}, self)); }

double WrappedHeight(CInstance* self, const std::string& text, double width) {
    return Number(Call(g_Func_string_height_ext, {Text(text), Num(-1), Num(width)}, self));
}

}  // namespace tovarin::dialog

ZVRValue& ktl_Object_ob_window_Other_13(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    using namespace tovarin::dialog;
    LayoutFrame f;
    f.window = self;
    f.x = NumberField(self, "x"_held), f.y = NumberField(self, "y"_held);
    f.w = NumberField(self, "w"_held), f.h = NumberField(self, "h"_held);
    f.line = Number(Global("event_height_max"_held));
    f.mid = Number(Global("height_mid"_held));
    // Labels are measured in the font they are drawn in.
    const ZVRValue found = Call(g_Func_draw_get_font, {}, self);
    SetDrawFont(Global("font_main"_held), self);
    LayOut(f, Number(BuiltinVariable("room"_held, self), -1));
    SetDrawFont(found, self);
    return result;
}
