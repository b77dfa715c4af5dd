// The course-work block's input: the corner button that unpins the item's
// due date (click, user event 11, acted on in Alarm 0 one step later), and
// the week-view drag of the title band that pins it to the day under the
// pointer (user events 13 drag start, 14 move, 15 drop).
//
// Invariants: the click tests the pointer against the corner button and the
// due-date permission, nothing else; a drag starts only in the week view, with the due-date permission
// (or a teacher in the student's account), with no event shown in the
// details panel, from a press on the title band while the pointer is in the
// area; a move writes and re-plans only when the clamped day differs from
// the block's day, and never writes the days it skipped; the re-plan
// replaces the block, which hands the drag on through `course_drag`.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Permissions.h"
#include "app/core/Scripts.h"
#include "app/days/CourseWorkBlockFrame.h"
#include "app/days/EventBoxPanel.h"

using namespace tovarin::rt;
using namespace tovarin::days;

namespace {

constexpr int kCornerAlarm = 0;

void Replan(CInstance* self) { RunScript(CourseBlockReplan(), self, {ZVRValue::Bool(true), ZVRValue::Bool(true)}); }

}  // namespace

// The corner button: the due date goes, and the plan is made again.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_Alarm_0) {
    (void)other, (void)argc, (void)args;
    SetField(self, "start_date", Num(kNoDate));
    SetItemCell(self, kColumnDue, Num(kNoDate));
    Replan(self);
    return result;
}

// Removing the due date is as much a change of it as a drag: the teacher's
// lock on due dates holds for the corner button too.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_Other_21) {
    (void)other, (void)argc, (void)args;
    if (!tovarin::core::MayChangeDueDates()) return result;
    if (CornerButton(ReadArea(), self).Holds(PointerX(self), PointerY(self))) SetAlarm(self, kCornerAlarm, 1);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_Other_23) {
    (void)other, (void)argc, (void)args;
    if (NumberField(FirstInstance(kObjectDays), "days", 1) == 1) return result;
    if (!tovarin::core::MayChangeDueDates()) return result;
    if (PanelShowsEvent()) return result;
    SetField(self, "change", ZVRValue::Bool(false));
    const AreaFrame a = ReadArea();
    CInstance* gestures = FirstInstance(kObjectGestures);
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    if (TitleBand(a, self).Holds(px, py) && a.Holds(PointerX(self), PointerY(self)))
        SetField(self, "change", ZVRValue::Bool(true));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_Other_24) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "change"_held)) return result;
    const AreaFrame a = ReadArea();
    CInstance* controller = FirstInstance(kObjectDays);
    const double days = NumberField(controller, "days"_held, 1);
    // A pointer left of the area counts as the first column, right of it as
    // the last; an area without width has only the first.
    double column = a.dayW > 0 ? std::floor((PointerX(self) - a.x) / a.dayW) : 0;
    column = std::clamp(column, 0.0, std::max(0.0, days - 1));
    double day = NumberField(controller, "view_start_date"_held) + column;
    day = Number(RunScript(ktl_Script_sc_due_date_clamp, self,
                           {Num(day), FieldOf(self, "course"_held), FieldOf(self, "course_item"_held)}),
                 day);
    if (day == NumberField(self, "start_date"_held)) return result;
    SetField(self, "start_date", Num(day));
    SetItemCell(self, kColumnDue, Num(day));
    Replan(self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_day_course_event_Other_25) {
    (void)other, (void)argc, (void)args;
    if (FlagField(self, "change"_held) && !PanelShowsEvent()) SetField(self, "change", ZVRValue::Bool(false));
    return result;
}
