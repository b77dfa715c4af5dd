// The rooms' own layout scripts and the calendar views' drawing passes, as
// the dispatcher and the window resize reach them. Their subsystems install
// them at start-up; a room whose layout is not installed is left as placed.
#pragma once

#include "app/core/Scripts.h"

namespace tovarin::core {

struct RoomLayoutScripts {
    rt::ScriptFn days = nullptr;          // sc_rm_calendar_days_arrange_objects
    rt::ScriptFn month = nullptr;         // sc_rm_calendar_month_arrange_objects
    rt::ScriptFn year = nullptr;          // sc_rm_calendar_year_arrange_objects
    rt::ScriptFn dashboard = nullptr;     // sc_rm_dashboard_arrange_objects
    rt::ScriptFn login = nullptr;         // sc_rm_login_arrange_objects
    rt::ScriptFn dayDrawing = nullptr;    // sc_ob_day_process_drawing
    rt::ScriptFn monthDrawing = nullptr;  // sc_ob_month_process_drawing
    rt::ScriptFn menuSetup = nullptr;     // sc_calendar_menu_setup, run on the view picker
};

void SetRoomLayoutScripts(const RoomLayoutScripts& scripts);
const RoomLayoutScripts& InstalledRoomLayoutScripts();

// Runs the layout script of the given room, if it has one; with `drawing`,
// the days and month rooms also re-place their blocks afterwards.
void RunRoomLayout(double room, CInstance* self, bool drawing);

}  // namespace tovarin::core
