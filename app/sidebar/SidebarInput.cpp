// What the sidebar does with the pointer: its Step polls its buttons and
// boxes (show/hide, a row's settings, a row's visibility, the add buttons),
// its global left press hides it in a narrow room and switches views from
// its view list, and the gesture dispatcher's drag events reorder its rows.
//
// Invariants: at most one visibility change and one settings press are
// handled per step; a refused visibility change is undone in the same step
// and saves nothing; while `dragging`, `selected` is the dragged row's
// current index and every record of a row it passed keeps `order` equal to
// its row index; each row move re-plans, the drop saves once.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"
#include "app/ui/Controls.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

// The band either side of the sidebar that still counts as the sidebar.
constexpr double kBandMargin = 5;
constexpr double kDayView = 1, kWeekView = 7;
constexpr double kRandomLimit = 1000000;
constexpr int kAlarmBottomLimit = 0;
constexpr double kBottomLimitSteps = 2;
constexpr int kEventSaveView = 0;

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }
bool Pointed(CInstance* self) { return tovarin::ui::PointerOnWidget(self); }

// Held names of what the Step reads of its widgets in every step.
const FieldName kPressed("pressed"), kChange("change"), kMenuId("menu_id"), kSettingsId("settings_id"),
    kVisibleId("visible_id"), kList("list"), kAddCourseId("add_course_id"), kAddCalendarId("add_calendar_id"),
    kAddStudentId("add_student_id");

// Reads a widget's flag and clears it.
bool TakeFlag(const ZVRValue& widget, const FieldName& flag) {
    CInstance* instance = InstanceOf(widget);
    if (!instance || !FlagField(instance, flag)) return false;
    SetField(instance, flag, ZVRValue::Bool(false));
    return true;
}

CInstance* Controller() { return FirstInstance(kObjectPersistent); }

// ---- Step -------------------------------------------------------------------

// The shown sidebar's tint of its show/hide button: the page colour merged
// towards the accent by the highlight's opacity. The merge depends on those
// three alone, so the last one is kept with the bits it was made from.
ZVRValue ShownTint(const ZVRValue& primary, const ZVRValue& accent, const ZVRValue& highlight) {
    struct Kept {
        bool made = false;
        ZVRValue primary, accent, highlight, tint;
    };
    static Kept kept;
    const auto same = [](const ZVRValue& a, const ZVRValue& b) {
        return !KIND_IN_RELEASE_SET(a.kind) && a.kind == b.kind && a.v64 == b.v64 && a.flags == b.flags;
    };
    if (kept.made && same(primary, kept.primary) && same(accent, kept.accent) && same(highlight, kept.highlight))
        return kept.tint;
    const ZVRValue tint = Call(g_Func_merge_colour, {primary, accent, highlight});
    kept = {true, primary, accent, highlight, tint};
    return tint;
}

void ShowHideButton(CInstance* self) {
    static const FieldName kColorBackground("color_background");
    const ZVRValue menu = FieldOf(self, kMenuId);
    if (TakeFlag(menu, kPressed)) {
        SetGlobal("calendar_course_selector_show",
                  ZVRValue::Bool(!Truthy(Global("calendar_course_selector_show"_held))));
        RunScript(ktl_Script_sc_rm_arrange_objects, self);
    }
    CInstance* button = InstanceOf(menu);
    if (!button) return;
    const ZVRValue primary = Global("primary"_held);
    // Written only when it differs: a write of the same colour would still
    // mark the button's variables changed, and the button would check its
    // whole picture again.
    SetFieldIfChanged(button, kColorBackground,
                      Truthy(Global("calendar_course_selector_show"_held))
                          ? ShownTint(primary, Global("accent"_held), Global("alpha_highlight"_held))
                          : primary);
}

void SettingsButtons(CInstance* self) {
    const ZVRValue buttons = FieldOf(self, kSettingsId);
    const int rows = Length(FieldOf(self, kList));
    for (int i = 0; i < rows; ++i) {
        if (!TakeFlag(Element(buttons, i), kPressed)) continue;
        Set(self, "selected"_held, Num(i));
        ZVRValue panel = Call(g_Func_instance_find, {Num(kObjectSidebarSettings), Num(0)}, self);
        if (!InstanceOf(panel))
            panel = Call(g_Func_instance_create_layer,
                         {Num(MouseX(self)), Num(MouseY(self)), Text(kWidgetLayer), Num(kObjectSidebarSettings)}, self);
        UserEvent(panel, 0);
        return;
    }
}

// The open view follows a row shown or hidden.
void RefreshAfterVisibility(CInstance* self, const ZVRValue& record) {
    CInstance* instance = InstanceOf(record);
    if (instance && instance->i_objectindex == kObjectCourse) {
        Replan(self, false, false);
        if (InRoom(self, kRoomDays)) {
            ForEachWith(Num(kObjectDaysTop), [](CInstance* top) { SetField(top, "update", ZVRValue::Bool(true)); });
            ForEachWith(Num(kObjectDaysBottom), [](CInstance* bottom) {
                SetField(bottom, "update", ZVRValue::Bool(true));
                SetAlarm(bottom, kAlarmBottomLimit, kBottomLimitSteps);
            });
        }
        return;
    }
    if (InRoom(self, kRoomDays)) {
        ForEachWith(Num(kObjectDaysTop), [](CInstance* top) { SetField(top, "update", ZVRValue::Bool(true)); });
        ForEachWith(Num(kObjectDaysBottom),
                    [](CInstance* bottom) { SetField(bottom, "update", ZVRValue::Bool(true)); });
        UserEvent(Num(kObjectDaysTop), 0);
        Replan(self, false, false);
    } else if (InRoom(self, kRoomMonth)) {
        ForEachWith(Num(kObjectMonth), [](CInstance* month) { SetField(month, "show_more", Num(-1)); });
        UserEvent(Num(kObjectMonthDayWindow), 0);
        ForEachWith(Num(kObjectMonth), [](CInstance* month) { SetField(month, "update", ZVRValue::Bool(true)); });
        UserEvent(Num(kObjectMonth), 0);
        Replan(self, false, false);
    } else if (InRoom(self, kRoomYear)) {
        ForEachWith(Num(kObjectYear), [](CInstance* year) { SetField(year, "update", ZVRValue::Bool(true)); });
        Replan(self, false, false);
    } else if (InRoom(self, kRoomDashboard)) {
        UserEvent(Num(kObjectDashboard), 0);
    }
}

void VisibilityBoxes(CInstance* self) {
    const ZVRValue boxes = FieldOf(self, kVisibleId);
    const ZVRValue list = FieldOf(self, kList);
    const int rows = Length(list);
    if (!Permitted(kPermissionShowHide)) {
        for (int i = 0; i < rows; ++i) {
            const ZVRValue box = Element(boxes, i);
            if (!TakeFlag(box, kChange)) continue;
            SetInstanceVariable(box, "value"_held, ZVRValue::Bool(!Truthy(InstanceVariable(box, "value"_held))));
        }
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const ZVRValue box = Element(boxes, i);
        if (!TakeFlag(box, kChange)) continue;
        const ZVRValue record = Element(Element(list, i), 2);
        if (InstanceOf(record)) SetInstanceVariable(record, "show"_held, InstanceVariable(box, "value"_held));
        RunScript(ktl_Script_sc_save_ccs, self);
        RefreshAfterVisibility(self, record);
        return;
    }
}

// The course records of the rows, in row order.
ZVRValue CoursesInOrder(CInstance* self) {
    ZVRValue courses = Array({});
    const ZVRValue list = FieldOf(self, "list"_held);
    for (int i = 0; i < Length(list); ++i) {
        CInstance* record = InstanceOf(Element(Element(list, i), 2));
        if (record && record->i_objectindex == kObjectCourse) SetElement(courses, Length(courses), Me(record));
    }
    return courses;
}

void AddCourse(CInstance* self, CInstance* controller) {
    const ZVRValue course =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectCourse)}, self);
    SetField(controller, "course_id", course);
    const std::string stamp = TextOf(Call(g_Func_string, {Call(g_Func_date_current_datetime, {}, self)}, self)) +
                              TextOf(Call(g_Func_string, {Call(g_Func_random, {Num(kRandomLimit)}, self)}, self));
    SetInstanceVariable(course, "unique_id"_held, Text(stamp));
    SetField(controller, "window_color", InstanceVariable(course, "color"_held));
    const std::string term = TextOf(Global("terminology_course"_held));
    SetField(controller, "window_title",
             Text(term + " Editor: (New " + TextOf(Call(g_Func_string_lower, {Text(term)}, self)) + ")"));
    SetField(controller, "load_course_from_temporary", ZVRValue::Bool(false));
    SetField(controller, "new_course", ZVRValue::Bool(true));
    SetField(controller, "list_of_courses_in_order", CoursesInOrder(self));
    RunScript(ktl_Script_sc_save_courses, self);
    RunScript(ktl_Script_sc_goto_room_overlay, self, {Num(kRoomCourseEditor)});
}

void AddButtons(CInstance* self) {
    CInstance* controller = Controller();
    if (!controller) return;
    if (TakeFlag(FieldOf(self, kAddCourseId), kPressed)) AddCourse(self, controller);
    if (TakeFlag(FieldOf(self, kAddCalendarId), kPressed)) {
        SetField(controller, "window_color", Global("accent"_held));
        SetField(controller, "window_title", Text("Add Calendars"));
        RunScript(ktl_Script_sc_save_courses, self);
        RunScript(ktl_Script_sc_goto_room_overlay, self, {Num(kRoomAddCalendars)});
    }
    if (TakeFlag(FieldOf(self, kAddStudentId), kPressed)) {
        RunScript(ktl_Script_sc_save_ccs, self);
        SetField(controller, "window_color", Global("accent"_held));
        SetField(controller, "window_title", Text("Add Student"));
        RunScript(ktl_Script_sc_goto_room_overlay, self, {Num(kRoomAddStudent)});
    }
}

// ---- the global left press -------------------------------------------------

bool InBand(CInstance* self) {
    const double x = NumberField(self, "x"_held), mx = MouseX(self), my = MouseY(self);
    const double width = Number(Global("ob_calendar_course_selector_width"_held));
    return !(mx < x - kBandMargin || mx > x + width + kBandMargin || my < Number(Global("event_height_max"_held)) ||
             my > Number(BuiltinVariable("room_height"_held, self)));
}

// The view a label names, as its room and (for the days room) its days;
// false when it is the view already shown.
bool ViewOf(CInstance* self, CInstance* controller, const std::string& label, double* room, double* days) {
    const double shownDays = NumberField(controller, "days"_held, -1);
    *days = -1;
    if (label == "Students")
        *room = kRoomDashboard;
    else if (label == "Year")
        *room = kRoomYear;
    else if (label == "Month")
        *room = kRoomMonth;
    else if (label == "Week" || label == "Day") {
        *room = kRoomDays;
        *days = label == "Week" ? kWeekView : kDayView;
        return !(InRoom(self, kRoomDays) && shownDays == *days);
    } else {
        return false;
    }
    return !InRoom(self, int(*room));
}

void ViewList(CInstance* self) {
    CInstance* picker = FirstInstance(kObjectViewPicker);
    CInstance* controller = Controller();
    if (!picker || !controller) return;
    const ZVRValue views = FieldOf(self, "views"_held);
    const double x = NumberField(self, "x"_held), w = NumberField(self, "w"_held),
                 ih = NumberField(self, "item_height"_held);
    const double top = NumberField(self, "y"_held) + NumberField(self, "draw_y_offset"_held);
    const double mx = MouseX(self), my = MouseY(self);
    for (int i = 0; i < Length(views); ++i) {
        const double from = top + i * ih;
        if (mx < x || mx > x + w || my < from || my > from + ih) continue;
        double room = -1, days = -1;
        if (!ViewOf(picker, controller, TextOf(Element(views, i)), &room, &days)) continue;
        SetField(controller, "view_room", Num(room));
        if (days > 0) SetField(controller, "days", Num(days));
        Call(g_Func_event_user, {Num(kEventSaveView)}, picker);
        Call(g_Func_room_goto, {FieldOf(controller, "view_room"_held)}, picker);
    }
}

// ---- dragging ---------------------------------------------------------------

CInstance* Gestures(CInstance* other) {
    if (other && other->i_objectindex == kObjectGestures) return other;
    return FirstInstance(kObjectGestures);
}

bool PointerOnSettings() {
    bool on = false;
    ForEachWith(Num(kObjectSidebarSettings), [&](CInstance* panel) { on = on || Pointed(panel); });
    return on;
}

void SwapRows(CInstance* self, int a, int b) {
    ZVRValue list = FieldOf(self, "list"_held);
    const ZVRValue rowA = Element(list, a), rowB = Element(list, b);
    SetElement(list, a, rowB);
    SetElement(list, b, rowA);
    Set(self, "list"_held, list);
    for (const int i : {a, b}) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (InstanceOf(record)) SetInstanceVariable(record, "order"_held, Num(i));
    }
}

}  // namespace

ZVRValue& ktl_Object_ob_calendar_course_selector_Step_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                        ZVRValue**) {
    ShowHideButton(self);
    if (Pointed(self)) {
        // While the pointer rests on the panel this finds `hover` already
        // true each step. Writing it again would change no value, only move
        // the panel's variables' change stamp, which nothing reads (the kept
        // readings that check stamps are the buttons', check boxes', event
        // boxes' and blocks' own, and the strip's), so it is written only
        // when it changes. The panel's running instance is the one its id
        // names, where Set writes.
        SetFieldIfChanged(self, "hover"_held, ZVRValue::Bool(true));
        SettingsButtons(self);
        VisibilityBoxes(self);
    }
    AddButtons(self);
    return result;
}

// The global left press: a press outside hides the sidebar of a narrow room
// (next step), and a press on the view list changes the view.
ZVRValue& ktl_Object_ob_calendar_course_selector_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    const bool narrow = Number(BuiltinVariable("room_width"_held, self)) <
                        Number(Global("calendar_course_selector_show_room_width"_held));
    if (!InBand(self) && Truthy(Global("calendar_course_selector_show"_held)) && narrow) {
        const ZVRValue menu = FieldOf(self, "menu_id"_held);
        if (InstanceOf(menu)) SetInstanceVariable(menu, "pressed"_held, ZVRValue::Bool(true));
    }
    ViewList(self);
    return result;
}

// User event 13: a drag starts on the row under the press.
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_23(CInstance* self, CInstance* other, ZVRValue& result, int,
                                                          ZVRValue**) {
    if (!Permitted(kPermissionReorder) && !InRoom(self, kRoomDashboard)) return result;
    if (PointerOnSettings()) return result;
    CInstance* gestures = Gestures(other);
    if (!gestures) return result;
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    if (px < x || px > x + NumberField(self, "w"_held) || py < y || py > y + NumberField(self, "h"_held)) return result;
    const double ih = NumberField(self, "item_height"_held);
    const double top = RowTop(self, 0);
    const double row = std::floor((py - top) / ih);
    if (row < 0 || row >= Length(FieldOf(self, "list"_held))) {
        Set(self, "selected"_held, Num(kNothingSelected));
        return result;
    }
    Set(self, "selected"_held, Num(row));
    Set(self, "dragging"_held, ZVRValue::Bool(true));
    Set(self, "y_offset"_held, Num(top + row * ih - py));
    return result;
}

// User event 14: the row under the dragged row's centre swaps with it.
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_24(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    if (!FlagField(self, "dragging"_held)) return result;
    const int rows = Length(FieldOf(self, "list"_held));
    if (rows == 0) return result;
    const double ih = NumberField(self, "item_height"_held);
    const double centre = MouseY(self) + NumberField(self, "y_offset"_held) + ih / 2;
    int target = int(std::floor((centre - RowTop(self, 0)) / ih));
    target = target < 0 ? 0 : (target > rows - 1 ? rows - 1 : target);
    const int selected = int(NumberField(self, "selected"_held, -1));
    if (target == selected || selected < 0 || selected >= rows) return result;
    SwapRows(self, selected, target);
    Set(self, "selected"_held, Num(target));
    if (!InRoom(self, kRoomDashboard)) Replan(self, false, true);
    Call(g_Func_event_user, {Num(0)}, self);
    if (InRoom(self, kRoomDays)) {
        UserEvent(Num(kObjectDays), 0);
        Replan(self, false, true);
    } else if (InRoom(self, kRoomMonth)) {
        RunScript(ktl_Script_sc_ob_month_process_drawing, self);
    } else if (InRoom(self, kRoomDashboard)) {
        UserEvent(Num(kObjectDashboard), 0);
    }
    return result;
}

// User event 15: the drop saves the new order.
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_25(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    if (!FlagField(self, "dragging"_held)) return result;
    Set(self, "dragging"_held, ZVRValue::Bool(false));
    Set(self, "selected"_held, Num(kNothingSelected));
    Set(self, "update"_held, ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_save_ccs, self);
    return result;
}
