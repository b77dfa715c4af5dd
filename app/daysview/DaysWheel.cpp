// The days view controller's wheel: one page of days back (wheel up) or on
// (wheel down) while the pointer is over the two strips, unless a modal
// window is open, the sidebar's band or an overflowing strip takes the
// wheel, or the details panel shows an event.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/daysview/DaysController.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

bool Exists(const ZVRValue& instance) { return InstanceExists(instance); }

// The pointer is over a strip whose content is taller than it: its own
// scroll bar takes the wheel.
bool OverflowingUnder(const ZVRValue& strip, double my) {
    const double y = Get(strip, "y"_held), h = Get(strip, "h"_held);
    return Get(strip, "surface_total_h"_held) > h && my >= y && my <= y + h;
}

bool WheelMovesDates(CInstance* self) {
    if (Number(Call(g_Func_instance_number, {Num(kObjectWindowQuestion)})) > 0 ||
        Number(Call(g_Func_instance_number, {Num(kObjectWindowStatement)})) > 0)
        return false;
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    if (PointerOverSidebar(mx, my)) return false;
    const ZVRValue strip = FirstOf(kObjectDaysTop), area = FirstOf(kObjectDaysBottom);
    const double x = Get(strip, "x"_held);
    if (!(mx >= x && mx <= x + Get(strip, "w"_held) && my >= Get(strip, "y"_held) &&
          my <= Get(area, "y"_held) + Get(area, "h"_held)))
        return false;
    if (OverflowingUnder(strip, my) || OverflowingUnder(area, my)) return false;
    return !Exists(InstanceVariable(FirstOf(kObjectEventDetails), "active_event"));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Mouse_60) {
    (void)other, (void)argc, (void)args;
    if (WheelMovesDates(self)) PageDays(self, -1);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Mouse_61) {
    (void)other, (void)argc, (void)args;
    if (WheelMovesDates(self)) PageDays(self, 1);
    return result;
}
