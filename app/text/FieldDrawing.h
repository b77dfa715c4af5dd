// What the single-line and the multi-line text fields draw alike: their
// greys, their 2-pixel lines and filled boxes, the host they may draw into,
// the surface that holds their content, how that surface is placed (into the
// room or into the host's surface, at the room position less the host's) with
// the underline beneath it, and the focus or hover tint over the field.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::text {

// The greys of the selection and the placeholder.
constexpr double kDarkGrey = 4210752;    // 64, 64, 64
constexpr double kLightGrey = 12632256;  // 192, 192, 192

void FieldColour(CInstance* self, const ZVRValue& colour);
void FillFieldBox(CInstance* self, double x1, double y1, double x2, double y2);
// A line of the fields' width, 2 pixels.
void FieldLine(CInstance* self, double x1, double y1, double x2, double y2);

// The host the field draws into, when it names one that exists.
CInstance* FieldHost(CInstance* self);

// A surface of the field's size, made again when it is missing or of
// another size; a new one must be painted, so `update` is set with it.
ZVRValue KeepFieldSurface(CInstance* self);

// Where the field's surface was drawn this frame, in the target's terms.
struct FieldPlace {
    double x = 0, y = 0, w = 0, h = 0;
};

// Targets the host's surface (when there is a host), records the offset in
// `draw_to_surface_x`/`_y`, draws the content surface there and the
// underline in `color_accent` beneath it. The target stays the host's:
// the caller resets it once it has drawn over the field.
FieldPlace PlaceFieldSurface(CInstance* self, const ZVRValue& surface, CInstance* host);

// The focus, or the pointer over a field that can be edited, tints the
// field; a course editor holding the field in its surface rebuilds it.
void HighlightField(CInstance* self, double x, double y, CInstance* host);

}  // namespace tovarin::text
