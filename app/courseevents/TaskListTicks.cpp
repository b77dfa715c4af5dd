// A tap on the task checklist: the boxes the tap flipped are stored as the
// item's progress in its course row, a reward may play, and then the host
// follows: the month view re-plans and points its details panel at the
// rebuilt chip, the days view re-plans, and the catch-up window drops the
// item once it is caught up, with a banner, and saves.
//
// Invariants: the stored progress has one flag per box (as many as tasks);
// a tick through a part of the catch-up window scrolled out of view is
// undone and not stored; in the days view and the catch-up window at most
// one tick is handled per tap.
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/CourseEvents.h"
#include "app/courseevents/TaskList.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kRewardLow = 1, kRewardHigh = 5.99;
constexpr double kEpsilon = 0.0001;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

bool CalendarEventOpen() {
    CInstance* details = FirstInstance(kObjectEventDetails);
    return details && Active(FieldOf(details, "active_event"_held));
}

// The pointer lies outside the visible area of the catch-up window's panel.
bool OutsideScrollable(CInstance* self) {
    CInstance* panel = FirstInstance(kObjectScrollable);
    if (!panel) return false;
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double x = NumberField(panel, "x"_held), y = NumberField(panel, "y"_held);
    return mx < x || mx > x + NumberField(panel, "w"_held) || my < y || my > y + NumberField(panel, "h"_held);
}

void PlayReward(CInstance* self) {
    const double r = std::floor(Number(Call(g_Func_random_range, {Num(kRewardLow), Num(kRewardHigh)})));
    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_12"), Num(kObjectFirstReward + r - 1)}, self);
}

// The progress the boxes show, in task order, as a list text.
ZVRValue ProgressText(CInstance* self) {
    const ZVRValue boxes = FieldOf(self, "checkbox_list"_held);
    const ZVRValue open = FieldOf(self, "tasks_uncompleted"_held), done = FieldOf(self, "tasks_completed"_held);
    std::vector<bool> flags(size_t(Length(boxes)), false);
    int k = 0;
    for (const ZVRValue& group : {open, done})
        for (int j = 0; j < Length(group); ++j, ++k) {
            const int index = int(Number(Element(group, j)));
            if (index >= 0 && size_t(index) < flags.size())
                flags[size_t(index)] = FlagField(InstanceOf(Element(boxes, k)), "value");
        }
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (bool flag : flags) Call(g_Func_ds_list_add, {list, Bool(flag)});
    const ZVRValue text = Call(g_Func_ds_list_write, {list});
    Call(g_Func_ds_list_destroy, {list});
    return text;
}

// The partial blocks of the same item show the new progress.
void ShowOnPartials(CInstance* self, const ZVRValue& holder) {
    CInstance* host = InstanceOf(holder);
    if (!host) return;
    const double course = NumberField(host, "course"_held, -1), item = NumberField(host, "course_item"_held, -1);
    bool matched = false;
    ForEachWith(Num(kObjectDayCourseEventPartial), [&](CInstance* partial) {
        if (NumberField(partial, "course"_held, -2) != course || NumberField(partial, "course_item"_held, -2) != item)
            return;
        SetField(partial, "ds_progress_string", FieldOf(self, "ds_progress_string"_held));
        matched = true;
    });
    if (matched)
        ForEachWith(Num(kObjectDayCourseEventPartial),
                    [](CInstance* partial) { SetField(partial, "update", Bool(true)); });
}

// The item is caught up unless it was planned for today or earlier and a
// task is still open. A planned date that is no number counts as later.
bool CaughtUp(CInstance* row) {
    const ZVRValue course = FieldOf(row, "course"_held);
    const int item = int(NumberField(row, "course_item"_held, -1));
    double planned = 0;
    if (!NumberOf(ItemCell(course, item, kColumnPlannedDate), &planned)) return true;
    if (planned > Number(Global("today"_held)) + kEpsilon) return true;
    for (const ZVRValue& flag : ReadList(ItemCell(course, item, kColumnProgress)))
        if (Number(flag, 0) != 1) return false;
    return true;
}

// Wakes every row of the window with its checklist and what it keeps awake.
void WakeRows(CInstance* controller) {
    const ZVRValue rows = FieldOf(controller, "list_of_tasks_to_get_back_on_track_ids"_held);
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        Call(g_Func_instance_activate_object, {row});
        const ZVRValue checklist = InstanceVariable(row, "tasks_id");
        if (!InstanceOf(checklist)) continue;
        Call(g_Func_instance_activate_object, {checklist});
        const ZVRValue kept = InstanceVariable(checklist, "ds_list_ids");
        for (int k = 0; k < Length(kept); ++k) Call(g_Func_instance_activate_object, {Element(kept, k)});
    }
}

void DropRow(CInstance* row) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return;
    WakeRows(controller);
    const double d = NumberField(row, "draw_order"_held, -1);
    for (const char* name : {"list_of_tasks_to_get_back_on_track", "list_of_tasks_to_get_back_on_track_ids"}) {
        ZVRValue list = FieldOf(controller, name);
        if (d < 0 || d >= Length(list)) continue;
        Call(g_Func_array_delete, {list, Num(d), Num(1)});
        SetField(controller, name, list);
    }
    ForEachWith(Num(kObjectBackOnTrackRow), [&](CInstance* other) {
        const double order = NumberField(other, "draw_order"_held, -1);
        if (order == d) {
            const ZVRValue name =
                ItemCell(FieldOf(other, "course"_held), int(NumberField(other, "course_item"_held, -1)), kColumnName);
            RunScript(ktl_Script_sc_notification_text, other,
                      {Text("You have completed " + TextOf(Call(g_Func_string, {name})) + "!")});
            Call(g_Func_instance_destroy, {Me(other)});
        } else if (order > d) {
            SetField(other, "draw_order", Num(order - 1));
            SetField(other, "update", Bool(true));
        }
    });
    ForEachWith(Num(kObjectScrollable), [](CInstance* panel) { SetField(panel, "update", Bool(true)); });
}

void CatchUpCheck(CInstance* self) {
    CInstance* row = InstanceOf(FieldOf(self, "day_course_event_id"_held));
    if (row) {
        SetField(row, "update", Bool(true));
        if (CaughtUp(row)) DropRow(row);
    }
    SaveCourses(self);
}

}  // namespace

// User event 11: stores each tick the tap made (the boxes have already
// flipped themselves) and lets the host follow.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Other_21(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    const int room = Room(self);
    if (room == kRoomDays && CalendarEventOpen()) return result;
    const ZVRValue me = Me(self);
    for (int i = 0; i < Length(FieldOf(self, "checkbox_list"_held)); ++i) {
        CInstance* box = InstanceOf(Element(FieldOf(self, "checkbox_list"_held), i));
        if (!box || !Active(Me(box))) return result;
        if (!FlagField(box, "change"_held)) continue;
        if (room == kRoomBackOnTrack && OutsideScrollable(self)) {
            SetField(box, "change", Bool(false));
            SetField(box, "value", Bool(!FlagField(box, "value"_held)));
            SetField(box, "update", Bool(true));
            return result;
        }
        if (Truthy(Global("gamify"_held)) && FlagField(box, "value"_held)) PlayReward(self);
        SetField(box, "change", Bool(false));

        SetField(self, "ds_progress_string", ProgressText(self));
        const ZVRValue holder = HostItemHolder(self);
        CInstance* host = InstanceOf(holder);
        const ZVRValue course = host ? FieldOf(host, "course"_held) : Num(kNoInstance);
        const double item = host ? NumberField(host, "course_item"_held, -1) : -1;
        SetItemCell(course, int(item), kColumnProgress, FieldOf(self, "ds_progress_string"_held));

        UserEvent(self, kUserRebuild);
        UserEvent(self, kUserLayout);
        SetField(self, "update", Bool(true));

        if (room == kRoomMonth) {
            if (host) SetField(host, "update", Bool(true));
            CInstance* panel = Panel();
            if (!ReplanAndRepoint(panel, course, item)) return result;
            CInstance* chip = InstanceOf(FieldOf(panel, "active_event"_held));
            SetField(chip, "update", Bool(true));
            UserEvent(panel, kPanelConnector);
            // The checklist goes with a closed panel; the next box is read afresh.
            if (!Active(me)) return result;
            continue;
        }
        // The panel that shows the item in the month view records its
        // completion itself; from any other view the tick does, so that the
        // panel opened later shows when it was done (storing the ticks alone
        // left it at 12:00 AM).
        FollowTicks(course, int(item), FlagField(self, "done_all"_held));
        ShowOnPartials(self, holder);
        if (room == kRoomBackOnTrack) {
            CatchUpCheck(self);
        } else {
            RunScript(ktl_Script_sc_ai_change, self, {Bool(false), Bool(true)});
        }
        return result;
    }
    if (FlagField(self, "update"_held)) {
        const ZVRValue boxes = FieldOf(self, "checkbox_list"_held);
        for (int i = 0; i < Length(boxes); ++i) SetField(InstanceOf(Element(boxes, i)), "update", Bool(true));
    }
    return result;
}
