/*
 * Times a held press through three fields on the instance, with HoldDue polled and each repeat it
 * reports acknowledged by HoldRepeated.
 */
#include "app/ui/HoldRepeat.h"

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace tovarin::ui {

namespace {

double Now(CInstance* self) { return Number(Call(g_Func_get_timer, {}, self)); }

}  // namespace

void HoldCreate(CInstance* self) {
    Set(self, "hold_delay_initial"_held, Num(kHoldDelayInitial));
    Set(self, "hold_delay"_held, Num(kHoldDelayInitial));
    Set(self, "hold_timer"_held, Num(0));
}

void HoldDisarm(CInstance* self) {
    Set(self, "hold_timer"_held, Num(kHoldDisarmed));
    Set(self, "hold_delay"_held, FieldOf(self, "hold_delay_initial"_held));
}

// Leaves `hold_delay` alone, so after earlier repeats only a HoldDisarm first brings back the long
// wait.
void HoldArm(CInstance* self) { Set(self, "hold_timer"_held, Num(Now(self))); }

// Changes no field, so a due repeat stays due until the timer is set again.
bool HoldDue(CInstance* self) {
    const double timer = NumberField(self, "hold_timer"_held);
    if (ZVNumbersEqual(timer, kHoldDisarmed)) return false;
    return ZVNumbersLess(timer + NumberField(self, "hold_delay"_held), Now(self));
}

void HoldRepeated(CInstance* self) {
    Set(self, "hold_timer"_held, Num(Now(self)));
    // Divides the initial delay, not the current one, so every repeat gives 450000 / 8 = 56250.
    Set(self, "hold_delay"_held, Num(NumberField(self, "hold_delay_initial"_held) / kHoldRepeatDivisor));
}

}  // namespace tovarin::ui
