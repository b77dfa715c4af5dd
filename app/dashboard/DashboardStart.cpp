// The least of the dashboard screen's controller `ob_dashboard` that the
// sidebar needs: its Create tells the sidebar which view controller the
// room has and runs the shared room layout, so that the sidebar, its
// "Add Student" button and the view tabs stand where the calendar rooms put
// them (not at the room's origin, under the menu bar) until the dashboard
// has a layout of its own.
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectSidebar = 6;

}  // namespace

ZVRValue& ktl_Object_ob_dashboard_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = Me(self);
    ForEachWith(Num(kObjectSidebar), [&](CInstance* sidebar) { SetField(sidebar, "object", me); });
    if (!tovarin::core::InstalledRoomLayoutScripts().dashboard)
        RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {me});
    return result;
}
