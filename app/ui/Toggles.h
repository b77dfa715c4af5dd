// What the check box, the check-box row and the radio group share: the
// pointer test against a square or rectangle (edges included, with the
// runtime's comparisons), the tick they paint, the open message window that
// silences most widgets, and the host surface a widget may draw into.
//
// Invariants: every test reads `mouse_x`/`mouse_y` as the instance sees
// them; a value that is no number lies inside nothing.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::ui {

// An instance that names no host.
constexpr double kNoHost = -4;

// The pointer lies in the rectangle from (x, y) to (x + w, y + h), edges included.
bool PointerInRect(CInstance* self, const ZVRValue& x, const ZVRValue& y, const ZVRValue& w, const ZVRValue& h);

// A question or statement window is open.
bool MessageWindowOpen();

// The tick of a box of side h whose top-left corner is at (`left`, `top`):
// two strokes of width 3 joined by a dot, in the current colour.
void DrawTick(CInstance* self, double left, double h, double top = 0);

// The host named by `draw_to_surface` while it exists (an instance, or an
// object for its first instance): its surface becomes
// the drawing target and the offsets `draw_to_surface_x`/`_y` are minus its
// position; with no host they are 0 and the target is left alone.
CInstance* TargetHost(CInstance* self);

// The host `draw_to_surface` names while it exists, or null; the drawing
// target is left alone.
CInstance* HostInstance(CInstance* self);

// The host a `draw_to_surface` of `hostId` names, as HostInstance finds it.
CInstance* HostNamedBy(const ZVRValue& hostId);

// The widget is drawn into a host that has no surface (yet): it has nowhere
// to land this frame, and targeting a missing surface is an error.
bool HostWithoutSurface(CInstance* self);

}  // namespace tovarin::ui
