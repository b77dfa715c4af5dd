#include "app/core/ScreenHooks.h"

namespace tovarin::core {

RoomLayoutScripts StartRoomLayouts() {
    // Every screen whose layout or drawing pass exists names it here.
    RoomLayoutScripts layouts;
    layouts.dayDrawing = ktl_Script_sc_ob_day_process_drawing;
    return layouts;
}

replan::ReplanHooks StartReplanHooks() {
    const RoomLayoutScripts layouts = StartRoomLayouts();
    replan::ReplanHooks hooks;  // the planning passes and the courses' save
    // The days view's event boxes follow every re-plan.
    hooks.daysLayout = ktl_Script_sc_ob_day_process_drawing;
    hooks.monthLayout = layouts.month;
    hooks.yearLayout = layouts.year;
    return hooks;
}

void InstallScreenHooks() {
    SetRoomLayoutScripts(StartRoomLayouts());
    replan::SetReplanHooks(StartReplanHooks());
}

}  // namespace tovarin::core
