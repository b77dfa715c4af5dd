// Hold-to-repeat, shared by the counter and the scroll bar: a press that
// steps arms the hold with the time of its step; while the left button stays
// down a repeat is due once more than `hold_delay` microseconds of
// `get_timer` have passed since the last step, the first after
// `hold_delay_initial` and every later one after an eighth of it.
//
// Fields on the instance: `hold_delay_initial`, `hold_delay` and
// `hold_timer` (the time of the last step, -1 while no hold is armed).
// Invariant: `hold_delay` is `hold_delay_initial` from a press until the
// first repeat and `hold_delay_initial` / 8 after it; the comparison is
// strict, so a repeat never comes in the frame the delay runs out exactly.
#pragma once

class CInstance;

namespace tovarin::ui {

constexpr double kHoldDelayInitial = 450000;  // µs before the first repeat
constexpr double kHoldRepeatDivisor = 8;      // later repeats come this much sooner
constexpr double kHoldDisarmed = -1;

// The Create defaults: armed at time 0 with the initial delay.
void HoldCreate(CInstance* self);
// A press: no hold armed, the delay back to the initial one.
void HoldDisarm(CInstance* self);
// Armed from now (a press's step).
void HoldArm(CInstance* self);
// Armed and more than `hold_delay` has passed since the last step.
bool HoldDue(CInstance* self);
// A repeat made its step now: the delay shortens to an eighth.
void HoldRepeated(CInstance* self);

}  // namespace tovarin::ui
