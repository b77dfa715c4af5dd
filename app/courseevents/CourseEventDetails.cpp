// The course event details panel `ob_course_event_details`, as far as the
// calendar views read it: closed (no item shown), with no area, and the view
// and day window it belongs to. Its ticks, grade, layout and drawing are not
// here.
//
// Invariants: `active_event` is -4 or the chip shown; a view controller that
// attached itself before this Create ran keeps its `object` and
// `object_window`. The month room places the panel after its controller, whose
// Create has run before this instance existed, so the panel attaches itself
// to a month view already there.
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {
constexpr double kNoInstance = -4;
constexpr double kNoObject = -1;
constexpr int kObjectMonthDayWindow = 50;
constexpr int kObjectMonthView = 51;
}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Create_0) {
    (void)other, (void)argc, (void)args;
    SetField(self, "active_event", Num(kNoInstance));
    SetField(self, "x", Num(0));
    SetField(self, "y", Num(0));
    SetField(self, "w", Num(0));
    SetField(self, "h", Num(0));
    const ZVRValue view = FieldOf(self, "object");
    double id = 0;
    const bool named = KIND_OF(&view) == KIND_REF || (NumberOf(view, &id) && id >= 0);
    if (!named || !Truthy(Call(g_Func_instance_exists, {view}))) SetField(self, "object", Num(kNoInstance));
    const ZVRValue window = FieldOf(self, "object_window");
    if (KIND_OF(&window) == KIND_UNDEFINED) SetField(self, "object_window", Num(kNoObject));
    if (CInstance* month = FirstInstance(kObjectMonthView)) {
        SetField(self, "object", Me(month));
        SetField(self, "object_window", Num(kObjectMonthDayWindow));
    }
    return result;
}
