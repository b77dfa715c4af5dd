#include "app/core/ScreenHooks.h"

namespace tovarin::core {

RoomLayoutScripts StartRoomLayouts() {
    // Every screen whose layout or drawing pass exists names it here.
    return RoomLayoutScripts{};
}

replan::ReplanHooks StartReplanHooks() {
    const RoomLayoutScripts layouts = StartRoomLayouts();
    replan::ReplanHooks hooks;  // the planning passes and the courses' save
    hooks.daysLayout = layouts.days;
    hooks.monthLayout = layouts.month;
    hooks.yearLayout = layouts.year;
    return hooks;
}

void InstallScreenHooks() {
    SetRoomLayoutScripts(StartRoomLayouts());
    replan::SetReplanHooks(StartReplanHooks());
}

}  // namespace tovarin::core
