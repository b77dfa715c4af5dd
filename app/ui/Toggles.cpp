// The pieces the check box, the check-box row and the radio group share.
#include "app/ui/Toggles.h"

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace {

constexpr double kTickWidth = 3;
constexpr double kTickDot = 1.5;
// Splits the two kinds of id a host may be given by: instance ids start here, object indices lie
// below.
constexpr double kFirstInstanceId = 100000;
bool Exists(const ZVRValue& what) { return InstanceExists(what); }

// The host `draw_to_surface` names: an instance, or an object standing for
// its first instance (as the assignment generator is named to its icon).
CInstance* HostOf(CInstance* self) { return tovarin::ui::HostNamedBy(FieldOf(self, "draw_to_surface"_held)); }

}  // namespace

namespace tovarin::ui {

CInstance* HostNamedBy(const ZVRValue& hostId) {
    if (!Exists(hostId)) return nullptr;
    double id = -1;
    // Object 12 resolves to its first instance, while 100007 goes on to InstanceOf. The existence
    // test above comes first, so an object with no instances has already returned null.
    if (NumberOf(hostId, &id) && id >= 0 && id < kFirstInstanceId) return FirstInstance(int(id));
    return InstanceOf(hostId);
}

bool PointerInRect(CInstance* self, const ZVRValue& x, const ZVRValue& y, const ZVRValue& w, const ZVRValue& h) {
    double left = 0, top = 0, width = 0, height = 0;
    if (!NumberOf(x, &left) || !NumberOf(y, &top) || !NumberOf(w, &width) || !NumberOf(h, &height)) return false;
    const ZVRValue mx = BuiltinVariable("mouse_x"_held, self), my = BuiltinVariable("mouse_y"_held, self);
    // With x = 10 and w = 20 the pointer counts from 10 to 30, so two adjoining boxes both accept
    // their shared edge.
    return Num(left) <= mx && mx <= Num(left + width) && Num(top) <= my && my <= Num(top + height);
}

bool MessageWindowOpen() { return Exists(Num(kObjectWindowQuestion)) || Exists(Num(kObjectWindowStatement)); }

void DrawTick(CInstance* self, double left, double h, double top) {
    // For h = 20 at (100, 50) the strokes run (102, 60) to (106, 64) to (118, 52).
    const double jointX = left + 0.3 * h, jointY = top + 0.7 * h;
    Call(g_Func_draw_line_width, {Num(left + 0.1 * h), Num(top + 0.5 * h), Num(jointX), Num(jointY), Num(kTickWidth)},
         self);
    // The dot's radius is half the stroke width, which fills the notch where the strokes meet.
    Call(g_Func_draw_circle, {Num(jointX), Num(jointY), Num(kTickDot), ZVRValue::Bool(false)}, self);
    Call(g_Func_draw_line_width, {Num(jointX), Num(jointY), Num(left + 0.9 * h), Num(top + 0.1 * h), Num(kTickWidth)},
         self);
}

CInstance* HostInstance(CInstance* self) { return HostOf(self); }

CInstance* TargetHost(CInstance* self) {
    CInstance* host = HostOf(self);
    // The target stays set on return, so a non-null result tells the caller to reset it. Ask
    // HostWithoutSurface first, as the surface is not tested here.
    if (host) Call(g_Func_surface_set_target, {FieldOf(host, "surface"_held)}, self);
    // A host at x = 200 gives -200, which puts a widget at 230 at 30 on the surface. Writing 0
    // without a host clears offsets left from an earlier one.
    Set(self, "draw_to_surface_x"_held, Num(host ? -NumberField(host, "x"_held) : 0));
    Set(self, "draw_to_surface_y"_held, Num(host ? -NumberField(host, "y"_held) : 0));
    return host;
}

bool HostWithoutSurface(CInstance* self) {
    CInstance* host = HostOf(self);
    // No host gives false, since the widget then draws to the current target.
    return host && !SurfaceExists(FieldOf(host, "surface"_held));
}

}  // namespace tovarin::ui
