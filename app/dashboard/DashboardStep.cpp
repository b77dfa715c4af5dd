// The dashboard screen's Step: the refresh button, the spinners' angle while
// the screen waits or refreshes, the view buttons, the assignment filters,
// the day navigation, the write-back of one changed grade row a step, and
// the refresh button kept after the header date when a new day changes it.
//
// Invariants: while a refresh runs no button is polled, so a press made
// meanwhile keeps its `pressed` flag and is handled once the refresh ends;
// at most one assignment row goes to the student per step, the lowest
// changed row first, and the filter captions are counted again with it; `angle` stays within [0, 365].
#include <string>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"

using namespace tovarin::rt;
using namespace tovarin::dashboard;

namespace {

constexpr double kFullTurn = 365;
constexpr double kNoGrade = -1;
inline constexpr const char* kTickedGrade = "100";

ZVRValue Yes() { return ZVRValue::Bool(true); }
ZVRValue No() { return ZVRValue::Bool(false); }

// Clears a button's `pressed` and tells whether it was set. The flag is
// read first: a step polls every button, and only a set flag needs the
// button's existence asked of the runtime (no instance reads as unset).
bool TakePress(const ZVRValue& button) {
    if (!Truthy(InstanceVariable(button, "pressed")) || !Exists(button)) return false;
    SetInstanceVariable(button, "pressed", No());
    return true;
}

void Recolour(const ZVRValue& buttons, const ZVRValue& chosen) {
    for (int i = 0; i < Length(buttons); ++i) {
        const ZVRValue button = Element(buttons, i);
        SetSelected(button, Number(button, -1) == Number(chosen, -2));
    }
}

void PollViewButtons(CInstance* self, const ZVRValue& panel) {
    for (const View& view : kViews) {
        const ZVRValue button = FieldOf(self, view.buttonField);
        if (!TakePress(button)) continue;
        const std::string shown = Exists(panel) ? TextOf(InstanceVariable(panel, "version")) : "";
        if (shown != view.name) {
            RunScript(ktl_Script_sc_change_dashboard_view, self, {Text(view.name)});
            Recolour(FieldOf(self, "list_of_buttons"_held), button);
        }
        return;  // one view button a step
    }
}

void PollFilterButtons(CInstance* self) {
    const ZVRValue filters = FieldOf(self, "filter_buttons_array"_held);
    ZVRValue chosen = Num(kNoInstance);
    for (int i = 0; i < Length(filters); ++i) {
        const ZVRValue button = Element(filters, i);
        if (!TakePress(button)) continue;
        const ZVRValue panel = FieldOf(self, "surface_scrollable_id"_held);
        const ZVRValue version = InstanceVariable(button, "version");
        if (TextOf(FieldOf(self, "filter"_held)) != TextOf(version) && Exists(panel))
            SetInstanceVariable(panel, "draw_y_offset", Num(0));
        SetField(self, "filter", version);
        if (Exists(panel)) SetInstanceVariable(panel, "update", Yes());
        RunWithOther(ktl_Script_sc_dashboard_assignments_button_titles, self, self);
        RunScript(ktl_Script_sc_rm_dashboard_arrange_objects, self);
        chosen = button;
    }
    if (Exists(chosen)) Recolour(FieldOf(self, "filter_buttons_array"_held), chosen);
}

void PollNavigationButtons(CInstance* self) {
    const ZVRValue buttons = FieldOf(self, "navigation_buttons_array"_held);
    for (int i = 0; i < Length(buttons); ++i) {
        const ZVRValue button = Element(buttons, i);
        if (!TakePress(button)) continue;
        const std::string version = TextOf(InstanceVariable(button, "version"));
        const double shown = NumberField(self, "date_showing"_held), today = Number(Global("today"_held));
        if (version == kNavigationToday) {
            if (ZVNumbersEqual(shown, today)) continue;  // already there: nothing to reload
            SetField(self, "date_showing", Num(today));
        } else if (version == kNavigationBackward) {
            // Day numbers: a day on is one more (the built-in steps a local
            // clock, an hour off over a clock change).
            SetField(self, "date_showing", Num(shown - 1));
        } else if (version == kNavigationForward) {
            SetField(self, "date_showing", Num(shown + 1));
        }
        const ZVRValue panel = FieldOf(self, "surface_scrollable_id"_held);
        if (CInstance* on = InstanceOf(panel); on && Exists(panel)) {
            SetField(on, "update", Yes());
            RunWithOther(ktl_Script_sc_dashboard_today_data, on, self);
        }
    }
}

// The first changed row of the assignments panel goes to its student.
void SyncOneGrade(CInstance* self) {
    const ZVRValue panelId = FieldOf(self, "surface_scrollable_id"_held);
    CInstance* panel = Exists(panelId) ? InstanceOf(panelId) : nullptr;
    if (!panel) return;
    const ZVRValue fields = FieldOf(panel, "assignments_grade_id_array"_held);
    const ZVRValue boxes = FieldOf(panel, "assignments_completed_id_array"_held);
    for (int row = 0; row < Length(fields); ++row) {
        const ZVRValue field = Element(fields, row), box = Element(boxes, row);
        // The flags first: a row with neither set is passed over without
        // asking the runtime whether its two widgets exist.
        if (!Truthy(InstanceVariable(field, "change")) && !Truthy(InstanceVariable(box, "change"))) continue;
        if (!Exists(field) || !Exists(box)) continue;
        bool changed = false;
        if (Truthy(InstanceVariable(field, "change"))) {
            changed = true;
            SetInstanceVariable(field, "change", No());
            SetInstanceVariable(box, "value", ZVRValue::Bool(!TextOf(InstanceVariable(field, "text_actual")).empty()));
            SetInstanceVariable(box, "update", Yes());
        }
        if (Truthy(InstanceVariable(box, "change"))) {
            changed = true;
            SetInstanceVariable(box, "change", No());
            SetInstanceVariable(field, "text_actual", Text(Truthy(InstanceVariable(box, "value")) ? kTickedGrade : ""));
            SetInstanceVariable(field, "update", Yes());
        }
        if (!changed) continue;
        const ZVRValue text = InstanceVariable(field, "text_actual");
        const ZVRValue grade = TextOf(text).empty() ? Num(kNoGrade) : Call(g_Func_real, {text});
        RunWithOther(ktl_Script_sc_push_grade_to_student, panel, self,
                     {InstanceVariable(field, "course_file"), InstanceVariable(field, "course_event_index"), grade,
                      InstanceVariable(field, "username_connected")});
        ZVRValue rows = FieldOf(panel, "assignments_array"_held);
        ZVRValue assignment = Element(rows, row);
        if (KIND_OF(&assignment) == KIND_ARRAY) {
            SetElement(assignment, kAssignmentGradeColumn, grade);
            SetElement(rows, row, assignment);
            SetField(panel, "assignments_array", rows);
            // The captions count marks: they follow the new one at once.
            CaptionFilterButtons(self, rows);
        }
        SetField(panel, "update", Yes());
        return;
    }
}

}  // namespace

ZVRValue& ktl_Object_ob_dashboard_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (TakePress(FieldOf(self, "refresh_id"_held)) && !FlagField(self, "refresh"_held)) {
        SetField(self, "refresh", Yes());
        RunScript(ktl_Script_sc_download_dashboard, self);
    }
    if (!Exists(FieldOf(self, "progress_button_id"_held)) || FlagField(self, "refresh"_held)) {
        double angle = Number(Global("angle"_held)) + Number(Global("angle_increment"_held));
        if (angle > kFullTurn) angle -= kFullTurn;
        SetGlobal("angle", Num(angle));
    } else {
        SetGlobal("angle", Num(0));
        PollViewButtons(self, FieldOf(self, "surface_scrollable_id"_held));
        PollFilterButtons(self);
        PollNavigationButtons(self);
    }
    SyncOneGrade(self);
    RefreshFollowsTheDate(self);
    return result;
}
