// The dialog window's step: the live half of the dialogs. It polls the
// flags the page controls raise, clears each one it handles, and applies at
// once what must show while the dialog is open: the page shown, the accent
// colour and dark mode (written into the globals so that the whole screen
// follows), the example font, the word for a course, the school day and the
// weekday and permission boxes, the share link, the update check and the
// height of the add-student window.
//
// Invariants: the step writes no file; the school day stays at least 15
// minutes long within 0 to 1439 whenever a picker changes it; at least one
// weekday stays ticked; permission 0 is never ticked without 1 and 2.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/dialog/DialogActions.h"
#include "app/dialog/DialogWindow.h"

using namespace tovarin::rt;
using namespace tovarin::dialog;

namespace {

constexpr int kMonday = 1;
constexpr int kBoxTicked = 0;
constexpr int kAddCourses = 0, kEditCourses = 1, kChangeDueDates = 2;
constexpr double kNoChange = -1;
constexpr double kLastMinute = kMinutesPerDay - 1;
constexpr double kWelcomeMargin = 10;

ZVRValue No() { return ZVRValue::Bool(false); }
ZVRValue Yes() { return ZVRValue::Bool(true); }

CInstance* Control(CInstance* window, const char* name) { return InstanceOf(FieldOf(window, name)); }
CInstance* ControlAt(CInstance* window, const char* name, int index) {
    return InstanceOf(Element(FieldOf(window, name), index));
}

// Reads a flag and clears it; false for no control.
bool TakeFlag(CInstance* control, const char* name) {
    if (!control || !FlagField(control, name)) return false;
    SetField(control, name, No());
    return true;
}

std::string CallText(CompiledFuncRef& function, const std::string& text, CInstance* self) {
    return TextOf(Call(function, {Text(text)}, self));
}

// The window and the controller take the accent's hue at the theme's
// saturation and value.
void FollowAccent(CInstance* window) {
    const ZVRValue colour = Call(g_Func_make_color_hsv,
                                 {Call(g_Func_colour_get_hue, {Global("accent"_held)}, window),
                                  Global("accent_saturation"_held), Global("accent_value"_held)},
                                 window);
    if (CInstance* controller = FirstInstance(kObjectPersistent)) SetField(controller, "window_color", colour);
    SetField(window, "color", colour);
}

void ApplyAccent(CInstance* window) {
    CInstance* picker = Control(window, "accent_color_id");
    // The picker clears its own flag when the button is released: while the
    // user drags, the colour follows in every step.
    if (!picker || !FlagField(picker, "change"_held)) return;
    SetGlobal(
        "accent",
        Call(g_Func_make_color_hsv,
             {FieldOf(picker, "hue"_held), FieldOf(picker, "saturation"_held), FieldOf(picker, "value"_held)}, window));
    RunScript(ktl_Script_sc_dark_mode, window);
    FollowAccent(window);
    if (CInstance* list = Control(window, "navigation_id")) SetField(list, "update", Yes());
    RunUserEvent(Me(window), kEventRecolour);
}

void ApplyFontSize(CInstance* window) {
    CInstance* counter = Control(window, "font_size_id");
    if (!TakeFlag(counter, "change")) return;
    const int row = int(NumberField(counter, "number"_held, kDefaultFontSize)) - kSmallestFontSize;
    SetField(window, "font_temp", Element(Element(Global("fonts"_held), row), 0));
}

void ApplyDarkMode(CInstance* window) {
    CInstance* box = Control(window, "dark_mode_id");
    if (!TakeFlag(box, "change")) return;
    SetGlobal("dark_mode", FieldOf(box, "value"_held));
    RunScript(ktl_Script_sc_dark_mode, window);
    FollowAccent(window);
    RunUserEvent(Me(window), kEventRecolour);
}

// The word is shown with a capital first letter; an empty field means "Course".
void ApplyTerm(CInstance* window) {
    CInstance* field = Control(window, "terminology_id");
    if (!TakeFlag(field, "change")) return;
    const std::string typed = TextOf(FieldOf(field, "text_actual"_held));
    const double length = Number(Call(g_Func_string_length, {Text(typed)}, window));
    std::string word =
        TextOf(Call(g_Func_string_upper, {Call(g_Func_string_copy, {Text(typed), Num(1), Num(1)}, window)}, window)) +
        TextOf(Call(g_Func_string_lower, {Call(g_Func_string_copy, {Text(typed), Num(2), Num(length - 1)}, window)},
                    window));
    if (word.empty()) word = "Course";
    SetField(window, "terminology_course", Text(word));
    const std::string lower = CallText(g_Func_string_lower, word, window);
    if (CInstance* add = ControlAt(window, "permissions_id", kAddCourses)) SetField(add, "text", Text("Add " + lower));
    if (CInstance* edit = ControlAt(window, "permissions_id", kEditCourses))
        SetField(edit, "text", Text("Edit " + lower));
    if (CInstance* curve = Control(window, "skew_path_course_id")) {
        SetField(curve, "x_axis_start", Text(word + " start"));
        SetField(curve, "x_axis_end", Text(word + " end"));
    }
}

void KeepASchoolDay(CInstance* window) {
    CInstance* grid = Control(window, "weekday_id");
    if (!grid || NumberField(grid, "change"_held, kNoChange) < 0) return;
    SetField(grid, "change", Num(kNoChange));
    ZVRValue boxes = FieldOf(grid, "boxes"_held);
    for (int d = 0; d < kDaysPerWeek; ++d)
        if (Truthy(Element(Element(boxes, d), kBoxTicked))) return;
    ZVRValue monday = Element(boxes, kMonday);
    SetElement(monday, kBoxTicked, Yes());
    SetElement(boxes, kMonday, monday);
    SetField(grid, "boxes", boxes);
}

double StoredStart() { return Number(Global("school_start_time_default"_held)); }
double StoredEnd() { return Number(Global("school_end_time_default"_held)); }

// A picker moved the start: the end follows so that the day lasts at least
// 15 minutes, and both stay inside the day.
void ApplySchoolStart(CInstance* start, CInstance* end) {
    const double m = PickerMinutes(start);
    if (StoredStart() == m) return;
    SetGlobal("school_start_time_default", Num(m));
    if (m + kShortestSchoolDay > StoredEnd()) {
        SetGlobal("school_end_time_default", Num(m + kShortestSchoolDay));
        if (StoredEnd() > kLastMinute) {
            SetGlobal("school_end_time_default", Num(kLastMinute));
            SetGlobal("school_start_time_default", Num(kLastMinute - kShortestSchoolDay));
            SetPickerClock(start, StoredStart());
        }
    }
    SetPickerClock(end, StoredEnd());
}

void ApplySchoolEnd(CInstance* start, CInstance* end) {
    const double m = PickerMinutes(end);
    if (StoredEnd() == m) return;
    SetGlobal("school_end_time_default", Num(m));
    if (m - kShortestSchoolDay < StoredStart()) {
        SetGlobal("school_start_time_default", Num(m - kShortestSchoolDay));
        if (StoredStart() < 0) {
            SetGlobal("school_start_time_default", Num(0));
            SetGlobal("school_end_time_default", Num(kShortestSchoolDay));
            SetPickerClock(end, StoredEnd());
        }
    }
    SetPickerClock(start, StoredStart());
}

void ApplyTimes(CInstance* window) {
    KeepASchoolDay(window);
    CInstance* start = Control(window, "school_start_time_id");
    CInstance* end = Control(window, "school_end_time_id");
    if (TakeFlag(start, "change_h")) RunUserEvent(Me(window), kEventLayout);
    if (TakeFlag(end, "change_h")) RunUserEvent(Me(window), kEventLayout);
    if (!start || !end) return;
    ApplySchoolStart(start, end);
    ApplySchoolEnd(start, end);
}

void CopyShareLink(CInstance* window) {
    if (!TakeFlag(Control(window, "share_calendar_button_id"), "pressed")) return;
    const ZVRValue account = Element(Element(Global("accounts"_held), 0), 3);
    const std::string id =
        TextOf(Call(g_Func_string_lettersdigits, {Call(g_Func_base64_encode, {account}, window)}, window));
    Call(g_Func_clipboard_set_text, {Text(tovarin::core::PublicCalendarAddress() + "/public_calendars/" + id + ".ics")},
         window);
    RunScript(ktl_Script_sc_notification_text, window, {Text("The URL has been copied to the clipboard")});
}

void SetBox(CInstance* box, bool value) {
    SetField(box, "value", ZVRValue::Bool(value));
    SetField(box, "update", Yes());
}

// Adding courses needs editing them and changing due dates.
void KeepPermissionsConsistent(CInstance* window) {
    CInstance* add = ControlAt(window, "permissions_id", kAddCourses);
    CInstance* edit = ControlAt(window, "permissions_id", kEditCourses);
    CInstance* dates = ControlAt(window, "permissions_id", kChangeDueDates);
    if (!add || !edit || !dates) return;
    if (TakeFlag(add, "change") && FlagField(add, "value"_held)) {
        SetBox(edit, true);
        SetBox(dates, true);
    }
    for (CInstance* needed : {edit, dates})
        if (TakeFlag(needed, "change") && !(FlagField(edit, "value"_held) && FlagField(dates, "value"_held)))
            SetBox(add, false);
}

void StepPreferences(CInstance* window) {
    CInstance* list = Control(window, "navigation_id");
    if (TakeFlag(list, "change")) {
        RunUserEvent(Me(window), kEventShowPage);
        RunUserEvent(Me(window), kEventRecolour);
    }
    if (!list) return;
    // The page's scroll bar (or the wheel) moved a page too tall for the
    // window.
    if (TakeFlag(window, "update")) RunUserEvent(Me(window), kEventLayout);
    const ZVRValue title = Element(FieldOf(list, "items"_held), int(NumberField(list, "selected"_held, -1)));
    const std::string page = KIND_OF(&title) == KIND_STRING ? TextOf(title) : std::string();
    if (page == "User interface") {
        ApplyAccent(window);
        ApplyFontSize(window);
        ApplyDarkMode(window);
        ApplyTerm(window);
    } else if (page == "Global time settings") {
        ApplyTimes(window);
    } else if (page == "Share Calendar") {
        CopyShareLink(window);
    } else if (page == "Student Permissions") {
        KeepPermissionsConsistent(window);
    }
}

void CheckForUpdates(CInstance* window) {
    if (!Truthy(Global("not_a_browser"_held))) return;
    if (!TakeFlag(Control(window, "updates_check_id"), "pressed")) return;
    SetGlobal("show_update_result", Yes());
    const std::string version = TextOf(Call(g_Func_string, {Global("version"_held)}, window));
    Call(g_Func_http_post_string,
         {Text(tovarin::core::ServiceAddress() + "/php/update.php?"),
          Text("action=update_check&version=" + version + "&os=" + TextOf(Global("os_name"_held)) +
               "&key=" + tovarin::core::ServiceAccessKey())},
         window);
}

// The window ends a button row below the welcome text, however many lines
// it wraps to, but never below the room: a long text keeps its buttons in
// reach.
void FitWelcome(CInstance* window) {
    CInstance* welcome = Control(window, "welcome_id");
    if (!TakeFlag(welcome, "change")) return;
    RunScript(ktl_Script_sc_text_multiline, welcome,
              {FieldOf(welcome, "text"_held), FieldOf(welcome, "w"_held), ZVRValue::Bool(true)});
    const double lines = Length(FieldOf(welcome, "line"_held));
    SetField(welcome, "h", Num(Number(Call(g_Func_string_height, {Text("M")}, welcome)) * lines));
    const double top = NumberField(window, "y"_held);
    const double wanted =
        NumberField(welcome, "y"_held) - top + NumberField(welcome, "h"_held) + ButtonHeight() + kWelcomeMargin;
    SetField(window, "h", Num(HeightLeftBelow(window, top, wanted)));
    RunUserEvent(Me(window), kEventLayout);
}

}  // namespace

ZVRValue& ktl_Object_ob_window_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    RefitToRoom(self);
    switch (int(Number(BuiltinVariable("room"_held, self), -1))) {
        case kRoomPreferences:
            StepPreferences(self);
            break;
        case kRoomAbout:
            CheckForUpdates(self);
            break;
        case kRoomAddStudent:
            FitWelcome(self);
            break;
        default:
            break;
    }
    return result;
}
