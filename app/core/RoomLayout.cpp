// Placing the objects of the main rooms whenever a room starts or the window
// changes size: the dispatcher picks the room's own layout, and the shared
// layout places what the calendar views and the dashboard have in common
// (sidebar, account selector, view picker, floating panels, window minimum).
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "runtime/builtins/values/MathFunctions.h"

using namespace tovarin::rt;

namespace {

constexpr int kAccountSelector = 0, kSidebar = 6, kCalendarEventDetails = 7, kCourseEventDetails = 18, kDaysBottom = 27,
              kDaysTop = 28, kIconToolbar = 68, kMenuBar = 69, kViewPicker = 71, kDialogWindow = 74;
// The menu bar's title cells are their text's width plus this; the icon
// strip's squares stand this far apart, and as far from the last title.
constexpr double kTitlePadding = 20, kSquareGap = 10;
// The icon strip has three squares at either end.
constexpr double kSquaresPerGroup = 3;

double Get(const ZVRValue& instance, const char* name) { return Number(InstanceVariable(instance, name)); }
void Put(const ZVRValue& instance, const char* name, double value) { SetInstanceVariable(instance, name, Num(value)); }
double G(const char* name) { return Number(Global(name)); }

// The language's clamp: the high bound wins over the low one when they
// cross, so a panel larger than its bounds lies against their far edge (where
// its opener put it) and stays there from one layout to the next.
double Clamp(double v, double lo, double hi) { return ZVKTL_clamp(v, lo, hi); }

bool Exists(const ZVRValue& instance) {
    double id = -1;
    return NumberOf(instance, &id) && id >= 0 && InstanceExists(instance);
}

void UserEvent(const ZVRValue& instance, int n) {
    if (CInstance* target = InstanceOf(instance)) Call(g_Func_event_user, {Num(n)}, target);
}

struct Box {
    double x, y, w, h;
};
Box BoxOf(const ZVRValue& instance) {
    return {Get(instance, "x"), Get(instance, "y"), Get(instance, "w"), Get(instance, "h")};
}

// Floating panels follow a resize by its ratio and stay inside their bounds.
void PlacePanel(const ZVRValue& panel, double sx, double sy, const Box& xs, double yTop, double yBottom) {
    const double w = Get(panel, "w"), h = Get(panel, "h");
    Put(panel, "x", Clamp(Get(panel, "x") * sx, xs.x, xs.x + xs.w - w));
    Put(panel, "y", Clamp(Get(panel, "y") * sy, yTop, yBottom - h));
}

void PlaceDetailPanels(const ZVRValue& view, double sx, double sy) {
    const Box v = BoxOf(view);
    const bool days = Number(BuiltinVariable("room"_held), -1) == kRoomDays;
    const ZVRValue top = Call(g_Func_instance_find, {Num(kDaysTop), Num(0)});
    const ZVRValue bottom = Call(g_Func_instance_find, {Num(kDaysBottom), Num(0)});
    const bool daysBounds = days && InstanceOf(top) && InstanceOf(bottom);
    ForEachInstance(kCalendarEventDetails, [&](const ZVRValue& panel) {
        if (!Exists(InstanceVariable(panel, "active_event"))) return;
        if (daysBounds) {
            const Box t = BoxOf(top);
            PlacePanel(panel, sx, sy, t, t.y, Get(bottom, "y") + Get(bottom, "h"));
        } else {
            PlacePanel(panel, sx, sy, v, v.y, v.y + v.h);
        }
        UserEvent(panel, 3);
    });
    // A course work panel's children (its checklist, the completion widgets,
    // the edit button) are placed by its own relayout, which also keeps it in
    // the month view: moved with no relayout they stayed at the old place.
    ForEachInstance(kCourseEventDetails, [&](const ZVRValue& panel) {
        if (!Exists(InstanceVariable(panel, "active_event"))) return;
        PlacePanel(panel, sx, sy, v, v.y, v.y + v.h);
        UserEvent(panel, 3);
    });
}

// The wide text of an add button when it fits, else the short one.
std::string ButtonText(const ZVRValue& button, const std::string& wide, const std::string& narrow) {
    SetDrawFont(Global("font_button"_held));
    const double needed = Number(Call(g_Func_string_width, {Text(wide)})) + G("event_height_max");
    const std::string text = Get(button, "w") >= needed ? wide : narrow;
    SetDrawFont(Global("font_main"_held));
    return text;
}

void PlaceSidebar(const ZVRValue& bar, bool shown, double threshold, double roomWidth, double roomHeight) {
    const double tall = G("event_height_max");
    const double width = G("ob_calendar_course_selector_width");
    const ZVRValue menu = InstanceVariable(bar, "menu_id");
    if (InstanceOf(menu)) {
        Put(menu, "x", 5);
        Put(menu, "y", std::floor(tall + 5));
    }
    const double wMax = width, wMin = width - 20;
    Put(bar, "w_max", wMax);
    Put(bar, "w_min", wMin);
    const double x = shown ? 5 : -wMax - 10;
    Put(bar, "x", x);
    SetGlobal("x_start", Num(roomWidth < threshold ? 5 : (shown ? wMax + 15 : 5)));
    const double y = tall * 3 + 15;
    Put(bar, "y", y);
    const ZVRValue scroll = InstanceVariable(bar, "scrollbar_id");
    const bool scrolls = Exists(scroll);
    const double w = scrolls ? wMin : wMax;
    Put(bar, "w", w);
    const double h = roomHeight - y - tall * 4 - 30;
    Put(bar, "h", h);
    if (scrolls) {
        Put(scroll, "x", x + w);
        Put(scroll, "y", y);
        Put(scroll, "h", h);
    }
    const ZVRValue addCourse = InstanceVariable(bar, "add_course_id");
    const ZVRValue addCalendar = InstanceVariable(bar, "add_calendar_id");
    if (Number(BuiltinVariable("room"_held), -1) == kRoomDashboard) {
        const ZVRValue addStudent = InstanceVariable(bar, "add_student_id");
        if (InstanceOf(addStudent)) {
            Put(addStudent, "x", x);
            Put(addStudent, "y", roomHeight - Get(addStudent, "h") - 5);
            Put(addStudent, "w", width);
        }
    } else if (InstanceOf(addCourse)) {
        Put(addCourse, "x", x);
        Put(addCourse, "y", roomHeight - 2 * Get(addCourse, "h") - 15);
        Put(addCourse, "w", width);
        if (InstanceOf(addCalendar)) {
            Put(addCalendar, "x", Get(addCourse, "x"));
            Put(addCalendar, "w", Get(addCourse, "w"));
            Put(addCalendar, "y", roomHeight - Get(addCalendar, "h") - 5);
        }
    }
    const bool student = Truthy(Element(Element(Global("accounts"_held), 0), 2));
    if (student) return;
    const std::string course = TextOf(Call(g_Func_string, {Global("terminology_course"_held)}));
    if (InstanceOf(addCourse))
        SetInstanceVariable(addCourse, "text",
                            Text(ButtonText(addCourse, "Add " + course + " Template", "Add " + course + "...")));
    if (InstanceOf(addCalendar))
        SetInstanceVariable(addCalendar, "text",
                            Text(ButtonText(addCalendar, "Add Private Calendar", "Add Calendar...")));
}

// The icon strip shares the menu bar's row, the only band of the header
// that nothing else uses: its squares are as high as the bar, its left
// group starts after the last menu title (so no square lies under a title)
// and its right group ends at the room's right edge. The two groups never
// overlap, however narrow the room.
void PlaceIconToolbar(double roomWidth) {
    const ZVRValue bar = Call(g_Func_instance_find, {Num(kMenuBar), Num(0)});
    if (!InstanceOf(bar)) return;
    SetDrawFont(Global("font_main"_held));
    double titlesEnd = Get(bar, "x");
    const ZVRValue menus = InstanceVariable(bar, "menu");
    for (int i = 0; i < Length(menus); ++i)
        titlesEnd += Number(Call(g_Func_string_width, {Element(Element(menus, i), 0)})) + kTitlePadding;
    const double h = Get(bar, "h"), x = titlesEnd + kSquareGap;
    const double w = std::max(roomWidth - x, 2 * kSquaresPerGroup * (h + kSquareGap));
    ForEachInstance(kIconToolbar, [&](const ZVRValue& strip) {
        Put(strip, "x", x);
        Put(strip, "y", Get(bar, "y"));
        Put(strip, "h", h);
        Put(strip, "w", w);
    });
}

// The window's minimum follows the text size; a window below it grows
// around its centre.
void KeepWindowMinimum() {
    const double m = Number(Call(g_Func_string_height, {Text("M")}));
    const double minW = std::floor(5 * m), minH = std::floor(3 * m);
    Call(g_Func_window_set_min_width, {Num(minW)});
    Call(g_Func_window_set_min_height, {Num(minH)});
    const double w = Number(Call(g_Func_window_get_width, {})), h = Number(Call(g_Func_window_get_height, {}));
    if (w >= minW && h >= minH) return;
    const double newW = std::max(w, minW), newH = std::max(h, minH);
    const double x = Number(Call(g_Func_window_get_x, {})), y = Number(Call(g_Func_window_get_y, {}));
    Call(g_Func_window_set_rectangle, {Num(x - (newW - w) / 2), Num(y - (newH - h) / 2), Num(newW), Num(newH)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_arrange_objects) {
    (void)other, (void)argc, (void)args;
    tovarin::core::RunRoomLayout(Number(BuiltinVariable("room"_held, self), -1), self, false);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_arrange_objects)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_general_arrange_objects) {
    (void)self, (void)other;
    const ZVRValue view = Argument(argc, args, 0);
    const ZVRValue controller = Call(g_Func_instance_find, {Num(kObjectPersistent), Num(0)});
    const bool haveController = InstanceOf(controller) != nullptr;
    double sx = haveController ? Number(InstanceVariable(controller, "scale_x"), 1) : 1;
    double sy = haveController ? Number(InstanceVariable(controller, "scale_y"), 1) : 1;
    if (!(sx > 0)) sx = 1;
    if (!(sy > 0)) sy = 1;
    const double roomWidth = Number(BuiltinVariable("room_width"_held)),
                 roomHeight = Number(BuiltinVariable("room_height"_held));
    const double threshold = G("calendar_course_selector_show_room_width");
    const double mid = G("height_mid"), tall = G("event_height_max");

    // A resize across the threshold hides or shows the sidebar; the user's
    // own choice stands otherwise.
    const double previous = roomWidth / sx;
    if (previous >= threshold && roomWidth < threshold)
        SetGlobal("calendar_course_selector_show", ZVRValue::Bool(false));
    else if (previous < threshold && roomWidth >= threshold)
        SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
    const bool shown = Truthy(Global("calendar_course_selector_show"_held));

    PlaceDetailPanels(view, sx, sy);

    const tovarin::rt::ScriptFn menuSetup = tovarin::core::InstalledRoomLayoutScripts().menuSetup;
    ForEachInstance(kViewPicker, [&](const ZVRValue& picker) {
        if (menuSetup) RunScript(menuSetup, InstanceOf(picker));
    });

    const double width =
        shown && roomWidth < threshold ? std::min(mid * 10, roomWidth - 10) : Clamp(roomWidth / 5, mid * 5, mid * 10);
    SetGlobal("ob_calendar_course_selector_width", Num(width));

    ForEachInstance(kSidebar, [&](const ZVRValue& bar) { PlaceSidebar(bar, shown, threshold, roomWidth, roomHeight); });

    const double sidebarX = shown ? 5 : -width - 10;
    ForEachInstance(kAccountSelector, [&](const ZVRValue& selector) {
        Put(selector, "x", sidebarX - 5);
        Put(selector, "y", tall + 5);
        Put(selector, "w", width + 5);
        Put(selector, "dropdown_w", width + 5);
        UserEvent(selector, 2);
    });

    ForEachInstance(kObjectCalendar, [&](const ZVRValue& calendar) {
        const double bar = G("event_height_min");
        Put(calendar, "event_height_bar", bar);
        Put(calendar, "event_height_original", bar * 2 + 2);
        Put(calendar, "event_height", Truthy(InstanceVariable(calendar, "bars_only")) ? bar : bar * 2 + 2);
    });

    // At least 60 pixels of a dialog stay inside the room across.
    ForEachInstance(kDialogWindow, [&](const ZVRValue& window) {
        Put(window, "x", Clamp(Get(window, "x") * sx, 60 - Get(window, "w"), roomWidth - 60));
        Put(window, "y", Clamp(Get(window, "y") * sy, tall, roomHeight - tall));
        UserEvent(window, 3);
    });

    KeepWindowMinimum();
    PlaceIconToolbar(roomWidth);

    const ZVRValue picker = Call(g_Func_instance_find, {Num(kViewPicker), Num(0)});
    if (InstanceOf(picker)) SetGlobal("general_header_height", InstanceVariable(picker, "h"));
    const double pickerThreshold = G("calendar_view_picker_show_room_width");
    ForEachInstance(kViewPicker, [&](const ZVRValue& p) {
        Put(p, "x", roomWidth < pickerThreshold ? roomWidth : roomWidth - Get(p, "w") - mid / 2);
        Put(p, "y", tall + 5);
    });

    if (haveController) {
        Put(controller, "scale_x", 1);
        Put(controller, "scale_y", 1);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_general_arrange_objects)
