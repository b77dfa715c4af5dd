// Every room is exactly as large as the window. The controller notices a new
// window size before anything of the frame is drawn, resizes all rooms and
// the application surface, records the ratio for the floating panels and
// lays the current room out again; it also draws its corner text and
// toggles full screen.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/DirectCalls.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace {

constexpr int kCalendarEventDetails = 7, kCourseEventDetails = 18, kToolbarText = 69;

void SetBuiltin(const char* name, double value, CInstance* self) {
    ZVRValue v{value};
    Variable_SetBuiltIn_Direct(reinterpret_cast<ZVObjectBase*>(self), Code_Variable_Find(name), ARRAY_INDEX_NONE, &v);
}

// Panels showing an event that still exists run user event `event`.
void ForOpenPanels(int object, double event) {
    ForEachInstance(object, [event](const ZVRValue& panel) {
        CInstance* target = InstanceOf(panel);
        if (!target || !InstanceOf(InstanceVariable(panel, "active_event"_held))) return;
        Call(g_Func_event_user, {Num(event)}, target);
    });
}

constexpr double kRelayout = 3, kConnector = 1;

}  // namespace

namespace tovarin::core {

namespace {
RoomLayoutScripts g_layouts;
}  // namespace

void SetRoomLayoutScripts(const RoomLayoutScripts& scripts) { g_layouts = scripts; }
const RoomLayoutScripts& InstalledRoomLayoutScripts() { return g_layouts; }

void RunRoomLayout(double room, CInstance* self, bool drawing) {
    auto run = [self](rt::ScriptFn script) {
        if (script) RunScript(script, self);
    };
    if (room == kRoomDays) {
        run(g_layouts.days);
        if (drawing) run(g_layouts.dayDrawing);
    } else if (room == kRoomMonth) {
        run(g_layouts.month);
        if (drawing) run(g_layouts.monthDrawing);
    } else if (room == kRoomYear) {
        run(g_layouts.year);
    } else if (room == kRoomDashboard) {
        run(g_layouts.dashboard);
    } else if (room == kRoomLogin) {
        run(g_layouts.login);
    }
}

}  // namespace tovarin::core

// Pre-Draw.
ZVRValue& ktl_Object_ob_persistent_Draw_76(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double width = Number(Call(g_Func_window_get_width, {}, self));
    const double height = Number(Call(g_Func_window_get_height, {}, self));
    // A minimised (or not yet shown) window has no size to follow.
    if (width == 0 || height == 0) return result;
    const ZVRValue me = BuiltinVariable("id"_held, self);
    const double roomWidth = Number(BuiltinVariable("room_width"_held, self));
    const double roomHeight = Number(BuiltinVariable("room_height"_held, self));
    if (roomWidth != width || roomHeight != height) {
        SetInstanceVariable(me, "scale_x"_held, Num(width / roomWidth));
        SetInstanceVariable(me, "scale_y"_held, Num(height / roomHeight));
        SetBuiltin("room_width", width, self);
        SetBuiltin("room_height", height, self);
        Call(g_Func_surface_resize, {BuiltinVariable("application_surface"_held, self), Num(width), Num(height)}, self);
        for (ZVRValue room = BuiltinVariable("room_first"_held, self); Number(room, -1) != -1;
             room = Call(g_Func_room_next, {room}, self)) {
            Call(g_Func_room_set_width, {room, Num(width)}, self);
            Call(g_Func_room_set_height, {room, Num(height)}, self);
        }
        tovarin::core::RunRoomLayout(Number(BuiltinVariable("room"_held, self), -1), self, true);
        ForOpenPanels(kCalendarEventDetails, kConnector);
        // The shared layout kept the course work panels inside the month view
        // as it was before the month's own layout gave it the new size: their
        // relayout keeps them, with their children, inside the new one.
        ForOpenPanels(kCourseEventDetails, kRelayout);
        ForOpenPanels(kCourseEventDetails, kConnector);
    }
    if (InstanceExists(Num(kToolbarText), self)) {
        const double mx = Number(Call(g_Func_display_mouse_get_x, {}, self));
        const double my = Number(Call(g_Func_display_mouse_get_y, {}, self));
        const double wx = Number(Call(g_Func_window_get_x, {}, self));
        const double wy = Number(Call(g_Func_window_get_y, {}, self));
        const bool outside = mx < wx || my < wy || mx > wx + width || my > wy + height;
        SetGlobal("out_of_window", ZVRValue::Bool(outside));
    }
    SetInstanceVariable(me, "url_link"_held, Text(""));
    return result;
}

// Draw End.
ZVRValue& ktl_Object_ob_persistent_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_draw_set_colour, {Num(0)}, self);
    Call(g_Func_draw_text, {Num(5), Num(5), InstanceVariable(BuiltinVariable("id"_held, self), "text_in_corner"_held)},
         self);
    return result;
}

// F11; the resize that follows reaches the next Pre-Draw.
ZVRValue& ktl_Object_ob_persistent_KeyPress_122(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const bool full = Truthy(Call(g_Func_window_get_fullscreen, {}, self));
    Call(g_Func_window_set_fullscreen, {ZVRValue::Bool(!full)}, self);
    return result;
}
