// The switch between the dashboard's four views, `sc_change_dashboard_view`:
// the previous panel and button group go, a fresh panel named after the view
// comes, the view's data is gathered into it, the info icon is set for the
// view, the view's buttons are made and the room is laid out again. And the
// content script of the "todo" panel version, which has nothing to draw.
//
// Invariants: after a switch exactly one panel and at most one button group
// exist; the chosen `filter` and the shown day outlive switches; the view
// buttons' colours are left alone (the Step recolours them); the marking
// view opens with its filter chosen and its button shown selected.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::dashboard;
using tovarin::daysview::GlobalNumber;

namespace {

constexpr double kInfoWidthRows = 20;
constexpr double kTodayPaddingHalfRows = 3;
inline constexpr const char* kProgressDescription =
    "The numeric percentage indicates time spent out of total time\n"
    "The lighter shaded part represents the day range only some assignments have been completed";
inline constexpr const char* kNothingToMark = "Needs Marking (0)";
inline constexpr const char* kNothingOverdue = "Overdue (0)";

ZVRValue Yes() { return ZVRValue::Bool(true); }
ZVRValue No() { return ZVRValue::Bool(false); }

void DropGroup(CInstance* self, const char* field) {
    const ZVRValue buttons = FieldOf(self, field);
    for (int i = 0; i < Length(buttons); ++i) Destroy(self, Element(buttons, i));
    SetField(self, field, Array({}));
}

// Runs a view's data script on the panel, the dashboard as the other instance.
void Gather(CInstance* self, CInstance* panel, ScriptFn script) { RunWithOther(script, panel, self); }

void DisableInfo(CInstance* self) {
    const ZVRValue info = FieldOf(self, "dashboard_info_id"_held);
    if (Exists(info)) SetInstanceVariable(info, "disabled", Yes());
}

ZVRValue MakeGroup(CInstance* self, const char* field, std::initializer_list<const char*> versions) {
    ZVRValue buttons = Array({});
    int i = 0;
    for (const char* version : versions) {
        const ZVRValue button = Make(self, kObjectButton, kWidgetLayer);
        SetInstanceVariable(button, "version", Text(version));
        SetElement(buttons, i++, button);
    }
    SetField(self, field, buttons);
    return buttons;
}

void ShowProgress(CInstance* self, CInstance* panel) {
    SetField(panel, "header_text", Text("Progress Timeline"));
    SetField(panel, "update", Yes());
    Gather(self, panel, ktl_Script_sc_dashboard_progress_data);
    const ZVRValue info = FieldOf(self, "dashboard_info_id"_held);
    if (!Exists(info)) return;
    SetInstanceVariable(info, "disabled", No());
    SetInstanceVariable(info, "description", Text(kProgressDescription));
    SetInstanceVariable(info, "w", Num(GlobalNumber("event_height_max") * kInfoWidthRows));
}

void ShowToday(CInstance* self, CInstance* panel) {
    SetField(panel, "header_visible", No());
    SetField(panel, "update", Yes());
    Gather(self, panel, ktl_Script_sc_dashboard_today_data);
    DisableInfo(self);
    const ZVRValue buttons =
        MakeGroup(self, "navigation_buttons_array", {kNavigationToday, kNavigationBackward, kNavigationForward});
    const double mid = GlobalNumber("height_mid");
    for (int i = 0; i < Length(buttons); ++i) {
        const ZVRValue button = Element(buttons, i);
        SetInstanceVariable(button, "color", Global("accent"_held));
        SetInstanceVariable(button, "draw_end", Yes());
        const std::string version = TextOf(InstanceVariable(button, "version"));
        if (version == kNavigationToday) {
            SetInstanceVariable(button, "text", Text("Today"));
            const double padding = GlobalNumber("event_height_min") * kTodayPaddingHalfRows;
            SetInstanceVariable(button, "w", Num(tovarin::daysview::TextWidth("font_button", "Today") + padding));
            SetInstanceVariable(button, "h", Num(mid));
            SetInstanceVariable(button, "font", Global("font_button"_held));
        } else {
            SetInstanceVariable(button, "w", Num(mid));
            SetInstanceVariable(button, "h", Num(mid));
            SetInstanceVariable(button, "image", Yes());
            SetInstanceVariable(button, "sprite", Num(version == kNavigationBackward ? kSpriteBack : kSpriteForward));
        }
    }
}

void ShowGrades(CInstance* self, CInstance* panel) {
    SetField(panel, "header_text", Text("Grades"));
    SetField(panel, "update", Yes());
    Gather(self, panel, ktl_Script_sc_dashboard_grades_data);
    DisableInfo(self);
}

bool AnyCaption(const ZVRValue& buttons, const std::string& caption) {
    for (int i = 0; i < Length(buttons); ++i)
        if (TextOf(InstanceVariable(Element(buttons, i), "text")) == caption) return true;
    return false;
}

// The view opens with its filter chosen as a press on that filter's button
// would choose it (the filtered rows, the captions, the selected colours),
// but at once: a press left for the next step would lay the room out and
// draw the new panel's rows a second time before the view is shown.
void ShowAssignments(CInstance* self, CInstance* panel) {
    SetField(panel, "header_visible", No());
    SetField(panel, "update", Yes());
    Gather(self, panel, ktl_Script_sc_dashboard_assignments_data);
    const ZVRValue buttons =
        MakeGroup(self, "filter_buttons_array", {kFilters[0], kFilters[1], kFilters[2], kFilters[3], kFilters[4]});
    RunWithOther(ktl_Script_sc_dashboard_assignments_button_titles, self, self);
    // The first visit opens on the work waiting to be marked, else on the
    // overdue work, else on everything; a filter chosen once stays.
    if (TextOf(FieldOf(self, "filter"_held)).empty()) {
        const char* first = !AnyCaption(buttons, kNothingToMark)    ? "needs_marking"
                            : !AnyCaption(buttons, kNothingOverdue) ? "overdue"
                                                                    : "all";
        SetField(self, "filter", Text(first));
        // The rows were picked for no filter yet: picked again for this one.
        RunWithOther(ktl_Script_sc_dashboard_assignments_button_titles, self, self);
    }
    const std::string filter = TextOf(FieldOf(self, "filter"_held));
    for (int i = 0; i < Length(buttons); ++i) {
        const ZVRValue button = Element(buttons, i);
        SetInstanceVariable(button, "color", Global("accent"_held));
        SetSelected(button, TextOf(InstanceVariable(button, "version")) == filter);
    }
    DisableInfo(self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_change_dashboard_view) {
    (void)other;
    const std::string view = TextOf(Argument(argc, args, 0));
    Destroy(self, FieldOf(self, "surface_scrollable_id"_held));
    DropGroup(self, "filter_buttons_array");
    DropGroup(self, "navigation_buttons_array");
    const ZVRValue panelId = Make(self, kObjectScrollable, kWidgetLayer);
    SetField(self, "surface_scrollable_id", panelId);
    CInstance* panel = InstanceOf(panelId);
    if (panel) {
        SetField(panel, "version", Text(view));
        SetField(panel, "border_visible", No());
        if (view == "progress")
            ShowProgress(self, panel);
        else if (view == "today")
            ShowToday(self, panel);
        else if (view == "grades")
            ShowGrades(self, panel);
        else if (view == "assignments")
            ShowAssignments(self, panel);
    }
    RunScript(ktl_Script_sc_rm_dashboard_arrange_objects, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_change_dashboard_view)

// A "todo" panel has no content: it ends where it starts, so its content
// height is 0 rather than undefined.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_todo) {
    (void)self, (void)other;
    return Return(result, Num(Number(Argument(argc, args, 1))));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_todo)
