// The screens' routines that the start-up installs: each room's layout and
// drawing passes (as the dispatcher and the window resize reach them) and the
// re-planning's passes with the open view's layout. This is the one place a
// screen hands its routines over; the program and the test harness both
// install them through Tovarin_InitLLVM, so every screen runs as it does in
// a real start.
#pragma once

#include "app/core/RoomLayouts.h"
#include "app/scheduler/ReplanEntry.h"

namespace tovarin::core {

// The layouts of the screens built so far (a room without one is left as placed).
RoomLayoutScripts StartRoomLayouts();

// The planning passes, with the calendar views' layouts taken from the room layouts.
replan::ReplanHooks StartReplanHooks();

// Installs both tables (called at every start).
void InstallScreenHooks();

}  // namespace tovarin::core
