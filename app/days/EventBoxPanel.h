// What a calendar event box of the days view reads of the event details
// panel `ob_calendar_event_details`. The days room holds one panel; should it
// hold none, the panel counts as closed rather than stopping the script.
#pragma once

#include "runtime/core/values/ZVRValue.h"

namespace tovarin::days {

// The panel's user event that opens it for its `active_event`.
constexpr int kPanelOpenEvent = 2;

// True while the panel shows an event (its `active_event` is a live instance).
bool PanelShowsEvent();
// The panel's `active_event`, −4 without a panel.
ZVRValue PanelEvent();

}  // namespace tovarin::days
