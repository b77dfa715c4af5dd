// What every widget asks of the mouse: whether it lies on the widget, and
// whether it lies where the widget can be seen (inside the box of the host
// it is drawn into, if any).
#include "app/ui/Controls.h"

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace {

constexpr int kSmartText = 60;
// Instance ids start here; a smaller number names an object.
constexpr double kFirstInstanceId = 100000;
// Numbers this close count as equal, as in the application's comparisons.
constexpr double kEpsilon = 0.0001;

bool AtMost(double a, double b) { return a <= b + kEpsilon; }

// Held names: every widget asks this of itself every frame.
const FieldName kBoxX("x"), kBoxY("y"), kBoxW("w"), kBoxH("h");

bool Inside(const MousePoint& p, CInstance* box) {
    const double x = NumberField(box, kBoxX), y = NumberField(box, kBoxY);
    return tovarin::ui::PointerInBox(p, x, y, NumberField(box, kBoxW), NumberField(box, kBoxH));
}

}  // namespace

namespace tovarin::ui {

bool PointerInBox(const MousePoint& p, double x, double y, double w, double h) {
    return AtMost(x, p.x) && AtMost(p.x, x + w) && AtMost(y, p.y) && AtMost(p.y, y + h);
}

bool PointerOnWidget(CInstance* self) { return self && Inside(MouseSeenBy(self), self); }

}  // namespace tovarin::ui

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_mouse) {
    (void)other, (void)argc, (void)args;
    return Return(result, ZVRValue::Bool(tovarin::ui::PointerOnWidget(self)));
}
TOVARIN_GLOBAL_SCRIPT(sc_mouse)

// A widget drawn straight into the room, or into a smart-text chip, is
// seen wherever it is; one drawn into another host only within the host's
// box. A host that is gone (or asleep) shows nothing, so the pointer counts as outside.
// A host named by its object is that object's first instance; an object with
// none in the room hosts nothing (a smart-text chip of a field outside the
// generator), so the widget is seen wherever it is.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_mouse_in_surface) {
    (void)other, (void)argc, (void)args;
    if (!self) return Return(result, ZVRValue::Bool(false));
    const ZVRValue host = FieldOf(self, "draw_to_surface"_held);
    double hostId = -4;
    if (!NumberOf(host, &hostId) || hostId == -4) return Return(result, ZVRValue::Bool(true));
    CInstance* target = nullptr;
    if (hostId >= 0 && hostId < kFirstInstanceId) {
        target = FirstInstance(int(hostId));
        if (!target) return Return(result, ZVRValue::Bool(true));
    } else {
        target = InstanceOf(host);
    }
    if (!target || !target->IsLive()) return Return(result, ZVRValue::Bool(false));
    if (target->i_objectindex == kSmartText) return Return(result, ZVRValue::Bool(true));
    return Return(result, ZVRValue::Bool(Inside(MouseSeenBy(self), target)));
}
TOVARIN_GLOBAL_SCRIPT(sc_mouse_in_surface)
