// The calendar event details panel `ob_calendar_event_details`, as far as
// the days view's event boxes need it: closed after Create (no event shown,
// the first piece chosen), and the user event that opens it for its
// `active_event`, which does nothing yet.
//
// Invariants: `active_event` is −4 or the box whose details are shown;
// `draw_array` is the index of the clicked piece of that box.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {
constexpr double kNoEvent = -4;
}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Create_0) {
    (void)other, (void)argc, (void)args;
    Set(self, "active_event", Num(kNoEvent));
    Set(self, "draw_array", Num(0));
    return result;
}

// Opening the panel: its fields and their drawing are not built yet.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_calendar_event_details_Other_12) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}
