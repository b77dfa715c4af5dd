// The text fields' shared drawing steps (see FieldDrawing.h).
#include "app/text/FieldDrawing.h"

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;

namespace tovarin::text {

namespace {

constexpr double kLineWidth = 2;

bool SurfaceExists(CInstance*, const ZVRValue& surface) { return tovarin::rt::SurfaceExists(surface); }

}  // namespace

void FieldColour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }

void FillFieldBox(CInstance* self, double x1, double y1, double x2, double y2) {
    // The last argument is the outline switch; false fills the box.
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)}, self);
}

void FieldLine(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_line_width, {Num(x1), Num(y1), Num(x2), Num(y2), Num(kLineWidth)}, self);
}

// Null tells the callers to draw straight into the current target with no offset; the handle is
// looked up again on each call, so a host that has gone is dropped.
CInstance* FieldHost(CInstance* self) {
    const ZVRValue host = FieldOf(self, "draw_to_surface"_held);
    return Exists(host) ? InstanceOf(host) : nullptr;
}

ZVRValue KeepFieldSurface(CInstance* self) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    const ZVRValue w = FieldOf(self, "w"_held), h = FieldOf(self, "h"_held);
    // The size as the built-ins give it, asked straight (DirectCalls.h).
    if (SurfaceExists(self, surface) && (Num(SurfaceWidth(surface)) != w || Num(SurfaceHeight(surface)) != h)) {
        // The old surface is freed before its handle is overwritten, and the stored kNoSurface
        // makes the next test fail, so a resized field goes through the same creation step as a
        // missing one.
        Call(g_Func_surface_free, {surface}, self);
        surface = Num(kNoSurface);
        Set(self, "surface"_held, surface);
    }
    // Surfaces are volatile and can vanish between frames, so existence is tested on every call
    // and not only after a resize.
    if (!SurfaceExists(self, surface)) {
        surface = Call(g_Func_surface_create, {w, h}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    return surface;
}

FieldPlace PlaceFieldSurface(CInstance* self, const ZVRValue& surface, CInstance* host) {
    if (host) Call(g_Func_surface_set_target, {FieldOf(host, "surface"_held)}, self);
    // The same offsets each frame while the field and its host rest: a
    // write of the value already there is left out, so what is kept from the
    // field's variables stays kept.
    SetFieldIfChanged(self, "draw_to_surface_x"_held, Num(host ? -NumberField(host, "x"_held) : 0));
    // A field at y 300 in a host at y 250 gets the offset -250 and is drawn at 50 on the host's
    // surface; without a host the offset is 0 and it is drawn at 300.
    SetFieldIfChanged(self, "draw_to_surface_y"_held, Num(host ? -NumberField(host, "y"_held) : 0));
    FieldPlace place;
    // The offsets are read back from the fields, so this must follow the two writes above.
    place.x = NumberField(self, "x"_held) + NumberField(self, "draw_to_surface_x"_held);
    place.y = NumberField(self, "y"_held) + NumberField(self, "draw_to_surface_y"_held);
    place.w = NumberField(self, "w"_held);
    place.h = NumberField(self, "h"_held);
    Call(g_Func_draw_surface, {surface, Num(place.x), Num(place.y)}, self);

    FieldColour(self, FieldOf(self, "color_accent"_held));
    FieldLine(self, place.x, place.y + place.h, place.x + place.w, place.y + place.h);
    return place;
}

void HighlightField(CInstance* self, double x, double y, CInstance* host) {
    // A read-only field skips the pointer test and is tinted only while active.
    const bool hovered = !FlagField(self, "readonly"_held) && PointerOnField(self, false);
    if (!FlagField(self, "active"_held) && !hovered) return;
    Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)}, self);
    FieldColour(self, FieldOf(self, "color_accent"_held));
    FillFieldBox(self, x, y, x + NumberField(self, "w"_held), y + NumberField(self, "h"_held));
    // Alpha is shared drawing state: left at the highlight's value, it would make whatever is
    // drawn next translucent.
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    // Any host will do here, and each course editor instance is flagged, not just the one drawn
    // into.
    if (host && Exists(Num(kObjectCourseEditor)))
        ForEachInstance(kObjectCourseEditor, [](const ZVRValue& editor) {
            SetInstanceVariable(editor, "update"_held, ZVRValue::Bool(true));
        });
}

}  // namespace tovarin::text
