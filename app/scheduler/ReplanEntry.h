// The routines the re-planning entry reaches that other parts of the
// application provide: the planning passes and the open view's layout. The
// application installs them at start-up; a pass not installed is skipped.
#pragma once

#include "app/core/Scripts.h"

namespace tovarin::replan {

struct ReplanHooks {
    gml::ScriptFn freeTime = nullptr;   // every day's free time and weights
    gml::ScriptFn timeLeft = nullptr;   // the free minutes left per day
    gml::ScriptFn automatic = nullptr;  // one course, spread by estimates
    gml::ScriptFn manual = nullptr;     // one course, rows per day
    gml::ScriptFn daysLayout = nullptr;
    gml::ScriptFn monthLayout = nullptr;
    gml::ScriptFn yearLayout = nullptr;
};

void SetReplanHooks(const ReplanHooks& hooks);
const ReplanHooks& GetReplanHooks();

}  // namespace tovarin::replan
