#include "app/core/ScreenHooks.h"

namespace tovarin::core {

RoomLayoutScripts StartRoomLayouts() {
    // Every screen whose layout or drawing pass exists names it here.
    RoomLayoutScripts layouts;
    layouts.days = ktl_Script_sc_rm_calendar_days_arrange_objects;
    layouts.month = ktl_Script_sc_rm_calendar_month_arrange_objects;
    layouts.year = ktl_Script_sc_rm_calendar_year_arrange_objects;
    layouts.dashboard = ktl_Script_sc_rm_dashboard_arrange_objects;
    layouts.login = ktl_Script_sc_rm_login_arrange_objects;
    layouts.dayDrawing = ktl_Script_sc_ob_day_process_drawing;
    layouts.monthDrawing = ktl_Script_sc_ob_month_process_drawing;
    layouts.menuSetup = ktl_Script_sc_calendar_menu_setup;
    return layouts;
}

replan::ReplanHooks StartReplanHooks() {
    replan::ReplanHooks hooks;  // the planning passes and the courses' save
    // The open view's pass follows every re-plan; the room itself keeps its
    // layout (a re-plan changes what is shown, not where the views stand).
    hooks.daysLayout = ktl_Script_sc_ob_day_process_drawing;
    hooks.monthLayout = ktl_Script_sc_ob_month_process_drawing;
    hooks.yearLayout = ktl_Script_sc_ob_year_process_drawing;
    return hooks;
}

void InstallScreenHooks() {
    SetRoomLayoutScripts(StartRoomLayouts());
    replan::SetReplanHooks(StartReplanHooks());
}

}  // namespace tovarin::core
