// The scripts a calendar event box of the days view runs when its event
// changes: the write into the event store, the re-plan, the day layout pass
// and the save of the calendars file. The real ones are in place from the
// start; a test may put counting stand-ins that call through.
#pragma once

#include "app/core/Scripts.h"

namespace tovarin::days {

struct EventBoxScripts {
    rt::ScriptFn update = ktl_Script_sc_update_event;            // the box's nine fields into its row
    rt::ScriptFn replan = ktl_Script_sc_ai_change;               // run with (true, true)
    rt::ScriptFn layout = ktl_Script_sc_ob_day_process_drawing;  // the day layout pass alone
    rt::ScriptFn save = ktl_Script_sc_save_calendars;            // the account's calendar events file
};

void SetEventBoxScripts(const EventBoxScripts& scripts);
const EventBoxScripts& GetEventBoxScripts();

}  // namespace tovarin::days
