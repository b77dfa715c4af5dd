// The scrolling panel, as far as the back-on-track window needs it: its
// content is drawn into a surface of its own by the script its `version`
// names, at the scroll offset, whenever it is marked for update or hovered,
// and the surface is shown at the panel's place.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_surface_scrollable_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w", Num(1));
    Set(self, "h", Num(1));
    Set(self, "surface", Num(-1));
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "mouse_hover", ZVRValue::Bool(false));
    Set(self, "version", Text(""));
    Set(self, "draw_y_offset", Num(0));
    Set(self, "surface_total_h", Num(0));
    return result;
}

ZVRValue& ktl_Object_ob_surface_scrollable_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface");
    if (Truthy(Call(g_Func_surface_exists, {surface}, self))) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// Draw Begin: the content, redrawn when asked to or while the mouse is over it.
ZVRValue& ktl_Object_ob_surface_scrollable_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const bool over = Truthy(RunScript(ktl_Script_sc_mouse, self));
    Set(self, "mouse_hover", ZVRValue::Bool(over));
    if (!over && !FlagField(self, "update")) return result;
    // A surface needs at least one pixel each way.
    const double w = std::max(1.0, std::floor(NumberField(self, "w"))),
                 h = std::max(1.0, std::floor(NumberField(self, "h")));
    ZVRValue surface = FieldOf(self, "surface");
    if (!Truthy(Call(g_Func_surface_exists, {surface}, self))) {
        surface = Call(g_Func_surface_create, {Num(w), Num(h)}, self);
        Set(self, "surface", surface);
    } else if (Number(Call(g_Func_surface_get_width, {surface}, self)) != w ||
               Number(Call(g_Func_surface_get_height, {surface}, self)) != h) {
        Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
    }
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary")}, self);
    const double offset = std::clamp(NumberField(self, "draw_y_offset"),
                                     std::min(0.0, NumberField(self, "h") - NumberField(self, "surface_total_h")), 0.0);
    Set(self, "draw_y_offset", Num(offset));
    double end = offset;
    if (TextOf(FieldOf(self, "version")) == "back_on_track")
        end = Number(RunScript(ktl_Script_sc_draw_back_on_track, self, {Me(self), Num(offset)}), offset);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "surface_total_h", Num(end - offset));
    Set(self, "update", ZVRValue::Bool(false));
    return result;
}

// Draw: the content's picture at the panel's place.
ZVRValue& ktl_Object_ob_surface_scrollable_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface");
    if (Truthy(Call(g_Func_surface_exists, {surface}, self)))
        Call(g_Func_draw_surface, {surface, FieldOf(self, "x"), FieldOf(self, "y")}, self);
    return result;
}
