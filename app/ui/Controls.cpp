// What every widget asks of the mouse: whether it lies on the widget, and
// whether it lies where the widget can be seen (inside the surface of the
// host it is drawn into, if any).
#include "app/core/Gml.h"
#include "app/core/Scripts.h"

using namespace tovarin::gml;

namespace {

double Field(CInstance* self, const char* name) { return Number(InstanceVariable(BuiltinVariable("id", self), name)); }

bool Inside(double px, double py, double x, double y, double w, double h) {
    return x <= px && px <= x + w && y <= py && py <= y + h;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_mouse) {
    (void)other, (void)argc, (void)args;
    if (!self) return Return(result, ZVRValue::Bool(false));
    const double mx = Number(BuiltinVariable("mouse_x", self)), my = Number(BuiltinVariable("mouse_y", self));
    const bool over = Inside(mx, my, Field(self, "x"), Field(self, "y"), Field(self, "w"), Field(self, "h"));
    return Return(result, ZVRValue::Bool(over));
}
TOVARIN_GLOBAL_SCRIPT(sc_mouse)

// A widget drawn straight into the room is always visible; one drawn into a
// host's surface only within the host's box. A host that is gone shows
// nothing, so the pointer counts as outside.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_mouse_in_surface) {
    (void)other, (void)argc, (void)args;
    if (!self) return Return(result, ZVRValue::Bool(false));
    const ZVRValue me = BuiltinVariable("id", self);
    if (!Truthy(Call(g_Func_variable_instance_exists, {me, Text("draw_to_surface")})))
        return Return(result, ZVRValue::Bool(true));
    const ZVRValue host = InstanceVariable(me, "draw_to_surface");
    double hostId = -1;
    if (!NumberOf(host, &hostId) || hostId < 0) return Return(result, ZVRValue::Bool(true));
    CInstance* target = InstanceOf(host);
    if (!target) return Return(result, ZVRValue::Bool(false));
    const double mx = Number(BuiltinVariable("mouse_x", self)), my = Number(BuiltinVariable("mouse_y", self));
    return Return(result, ZVRValue::Bool(Inside(mx, my, Field(target, "x"), Field(target, "y"), Field(target, "w"),
                                                Field(target, "h"))));
}
TOVARIN_GLOBAL_SCRIPT(sc_mouse_in_surface)
