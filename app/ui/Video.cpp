// The video panel `ob_video`: a rectangle (x, y)-(x + w, y + h) filled with
// the theme's page colour every frame, with the player's newest frame
// stretched over it while the player reports a usable frame. Destroying the
// panel closes the one video player.
//
// Invariants: the panel keeps nothing but its rectangle; it leaves the draw
// colour at the page colour.
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// What `video_draw` hands back: its status (0: the frame surface is usable)
// and the player's surface.
constexpr int kDrawStatus = 0, kDrawSurface = 1;
constexpr double kFrameReady = 0;
constexpr double kPanelSide = 100;

}  // namespace

ZVRValue& ktl_Object_ob_video_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w"_held, Num(kPanelSide));
    Set(self, "h"_held, Num(kPanelSide));
    return result;
}

ZVRValue& ktl_Object_ob_video_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue frame = Call(g_Func_video_draw, {}, self);
    const ZVRValue x = FieldOf(self, "x"_held), y = FieldOf(self, "y"_held), w = FieldOf(self, "w"_held),
                   h = FieldOf(self, "h"_held);
    Call(g_Func_draw_set_colour, {Global("primary"_held)}, self);
    Call(g_Func_draw_rectangle, {x, y, Num(Number(x) + Number(w)), Num(Number(y) + Number(h)), ZVRValue::Bool(false)},
         self);
    if (Element(frame, kDrawStatus) == Num(kFrameReady))
        Call(g_Func_draw_surface_stretched, {Element(frame, kDrawSurface), x, y, w, h}, self);
    return result;
}

ZVRValue& ktl_Object_ob_video_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_video_close, {}, self);
    return result;
}
