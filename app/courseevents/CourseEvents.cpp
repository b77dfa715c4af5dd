// The helpers the details panel and the task checklist share.
#include "app/courseevents/CourseEvents.h"

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/scheduler/ReplanEntry.h"

namespace tovarin::courseevents {

using namespace tovarin::rt;

double Ehm() { return Number(Global("event_height_max"_held)); }
double Hm() { return Number(Global("height_mid"_held)); }
int Room(CInstance* self) { return int(RoomSeenBy(self)); }

// Undefined values and negative markers such as kNoInstance are turned away before the existence
// test, which is false for deactivated instances too.
bool Active(const ZVRValue& id) {
    double n = 0;
    if (!NumberOf(id, &n) || n < 0) return false;
    return InstanceExists(id);
}

void UserEvent(CInstance* target, int number) {
    if (target) Call(g_Func_event_user, {Num(number)}, target);
}
void UserEvent(const ZVRValue& target, int number) {
    if (Active(target)) UserEvent(InstanceOf(target), number);
}

// A deactivated instance is silently left alone, so callers must activate it first.
void Destroy(const ZVRValue& id) {
    if (Active(id)) Call(g_Func_instance_destroy, {id});
}

ZVRValue ItemRow(const ZVRValue& course, int item) {
    CInstance* record = InstanceOf(course);
    if (!record || item < 0) return {};
    return Element(FieldOf(record, "course_content"_held), item);
}

ZVRValue ItemCell(const ZVRValue& course, int item, int column) { return Element(ItemRow(course, item), column); }

void SetItemCell(const ZVRValue& course, int item, int column, const ZVRValue& value) {
    CInstance* record = InstanceOf(course);
    if (!record || item < 0) return;
    ZVRValue content = FieldOf(record, "course_content"_held);
    // An index past the end is dropped rather than growing the course's content.
    if (item >= Length(content)) return;
    ZVRValue row = Element(content, item);
    if (KIND_OF(&row) != KIND_ARRAY) return;
    SetElement(row, column, value);
    SetElement(content, item, row);
    SetField(record, "course_content", content);
}

void SaveCourses(CInstance* self) {
    // Does nothing while no save hook is installed.
    if (rt::ScriptFn save = replan::GetReplanHooks().saveCourses) RunScript(save, self);
}

CInstance* Panel() { return FirstInstance(kObjectCourseEventDetails); }

bool ReplanAndRepoint(CInstance* panel, const ZVRValue& course, double item) {
    // The re-plan rebuilds the chips, so the old active_event cannot be relied on afterwards; the
    // item is found again by course and row.
    RunScript(ktl_Script_sc_ai_change, panel, {ZVRValue::Bool(false), ZVRValue::Bool(true)});
    ZVRValue found = Num(kNoInstance);
    ForEachWith(Num(kObjectMonthCourseEvent), [&](CInstance* chip) {
        // The first matching chip wins; the remaining ones are passed over.
        if (Number(found) != kNoInstance) return;
        // The two fallbacks differ so that a chip without a course does not match a course value
        // that is not a number.
        if (Number(FieldOf(chip, "course"_held), -1) == Number(course, -2) &&
            NumberField(chip, "course_item"_held, -1) == item)
            found = Me(chip);
    });
    // Without a panel the re-plan has still been carried out.
    if (!panel) return false;
    SetField(panel, "active_event", found);
    if (Number(found) != kNoInstance) return true;
    // active_event already holds kNoInstance here, so the tear-down runs without a chip.
    UserEvent(panel, kPanelClose);
    return false;
}

}  // namespace tovarin::courseevents
