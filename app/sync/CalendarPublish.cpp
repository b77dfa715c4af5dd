// Publishing the account's shared calendar again after a drain that posted
// course, calendar or preference files. The iCalendar export that builds
// and posts the calendar belongs to the calendar exchange and is not here
// yet; until it is, the drain's call only leaves a trace in debug mode, as
// every call of a script that is not built does.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ical_save_to_cloud) {
    (void)other, (void)argc, (void)args;
    RunScript(ktl_Script_sc_show_debug_message, self, {Text("not built yet: sc_ical_save_to_cloud")});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ical_save_to_cloud)
