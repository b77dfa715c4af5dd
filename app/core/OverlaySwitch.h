// The saves a calendar view makes before an overlay room covers it, in the
// order they run. The application installs the ones it has; a missing one is
// skipped.
#pragma once

#include "app/core/Scripts.h"

namespace tovarin::core {

struct OverlaySaves {
    rt::ScriptFn calendars = ktl_Script_sc_save_calendars;
    rt::ScriptFn courses = ktl_Script_sc_save_courses;
    rt::ScriptFn sidebar = ktl_Script_sc_save_ccs;  // the sidebar's order, colours and visibility
    rt::ScriptFn view = ktl_Script_sc_save_view;
};

void SetOverlaySaves(const OverlaySaves& saves);

}  // namespace tovarin::core
