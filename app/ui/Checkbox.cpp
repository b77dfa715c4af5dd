// The check box `ob_checkbox`: a square box of side `h` with its label to
// the right, one truth `value` that a click toggles. It paints box, tick
// (or a grey cross) and label into a surface of its own when `update` is
// set and something its picture is made of changed since it last painted
// (`painted_inputs`), shows that surface in the room or in its host every
// frame, and covers the box (never the label) with a highlight while the
// pointer is on a box that would take a click.
//
// Invariants: a click stores a boolean in `value` and sets `change` and
// `update`; only the owner clears `change`. The surface keeps the size of
// the Draw that made it (`w` + 1 by `h` + 1) until it is lost.
//
// A host that counts its repaints (`paint_count`: the task checklist, the
// calendar sidebar) keeps the box's picture until it repaints: the box draws
// into it again only when that count, its own picture, its place, its
// opacity or its highlight changed, and then raises the host's
// `boxes_drawn`. Any other host gets the box every frame. While the box's
// variables stay as they were when it last found its picture in such a
// host, a frame reads only the host, the places and the pointer.
//
// In the days view a box right of the calendar sidebar answers only where
// the view lets it: "Only show due dates" anywhere on itself, the others
// only while no event is open in the details panel and the pointer lies in
// the view's bottom strip; the details panel's own boxes are never gated.
// An object of the view with no instance counts as absent: no "Only show
// due dates" box, no open event, a pointer outside the strip.
#include <cmath>
#include <cstdint>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/InstanceRecords.h"
#include "app/core/PaintInputs.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"
#include "app/ui/Toggles.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

// Fill colours that name none: the theme's page colour is used.
constexpr double kThemeFill = -1;
constexpr double kCrossGrey = 8421504;  // 0x808080
constexpr double kCrossWidth = 3;
constexpr double kLabelGap = 5;
constexpr const char* kDrawEnd = "draw_end";

bool Flag(CInstance* self, const char* name) {
    const ZVRValue value = FieldOf(self, name);
    return BOOL_RValue(&value);
}

// The names every box reads in every Draw, held: a frame draws every box of
// every task list, most of them only to find their picture still in place.
const FieldName kCheckDisabled("disabled"), kCheckReadonly("readonly"), kCheckUpdate("update"),
    kCheckSurface("surface"), kCheckX("x"), kCheckY("y"), kCheckAlpha("alpha"), kCheckPaintCount("paint_count"),
    kCheckW("w"), kCheckH("h"), kCheckHost("draw_to_surface");

// Read in place: a copy of the flag's cell is not needed to test it.
bool Flag(CInstance* self, const FieldName& name) {
    ZVRValue hold;
    return BOOL_RValue(&FieldInPlace(self, name, hold));
}

// The days view's gate: true when the click (and the highlight) may go on.
bool DaysViewAllows(CInstance* self) {
    if (BuiltinVariable("room"_held, self) != Num(kRoomDays)) return true;
    if (!(FieldOf(self, "x"_held) > Global("ob_calendar_course_selector_width"_held))) return true;
    const ZVRValue me = Me(self);
    CInstance* details = FirstInstance(kObjectEventDetails);
    if (details && (me == FieldOf(details, "all_day_id"_held) || me == FieldOf(details, "calendar_type_id"_held)))
        return true;

    if (CInstance* days = FirstInstance(kObjectDays); days && me == FieldOf(days, "only_due_dates_id"_held))
        return true;
    if (details) {
        const ZVRValue active = FieldOf(details, "active_event"_held);
        double id = 0;
        if (NumberOf(active, &id) && InstanceExists(active, self)) return false;
    }
    CInstance* bottom = FirstInstance(kObjectDaysBottom);
    return bottom && PointerInRect(self, FieldOf(bottom, "x"_held), FieldOf(bottom, "y"_held),
                                   FieldOf(bottom, "w"_held), FieldOf(bottom, "h"_held));
}

// Steps 1 and 2 of the click rule, shared by the highlight.
bool Reachable(CInstance* self) { return !MessageWindowOpen() && DaysViewAllows(self); }

// The pointer on the box itself, wherever its host shows it.
bool OverBox(CInstance* self) { return tovarin::ui::PointerOnWidget(self); }

bool PointerOn(CInstance* self) { return OverBox(self) && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self)); }

void Repaint(CInstance* self, const ZVRValue& surface) {
    const double h = NumberField(self, "h"_held);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {FieldOf(self, "background"_held), Num(1)}, self);

    const ZVRValue fill = FieldOf(self, "color_background"_held);
    Call(g_Func_draw_set_colour, {fill == Num(kThemeFill) ? Global("primary"_held) : fill}, self);
    Call(g_Func_draw_rectangle, {Num(0), Num(0), Num(h), Num(h), ZVRValue::Bool(false)}, self);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color_accent"_held)}, self);
    Call(g_Func_draw_rectangle, {Num(1), Num(1), Num(h - 1), Num(h - 1), ZVRValue::Bool(true)}, self);

    if (Flag(self, "show_x")) {
        Call(g_Func_draw_set_colour, {Num(kCrossGrey)}, self);
        Call(g_Func_draw_line_width, {Num(0.1 * h), Num(0.1 * h), Num(0.9 * h), Num(0.9 * h), Num(kCrossWidth)}, self);
        Call(g_Func_draw_line_width, {Num(0.9 * h), Num(0.1 * h), Num(0.1 * h), Num(0.9 * h), Num(kCrossWidth)}, self);
    } else if (Flag(self, "value")) {
        DrawTick(self, 0, h);  // still in the accent colour of the outline
    }

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    SetDrawFont(FieldOf(self, "font"_held), self);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color"_held)}, self);
    Call(g_Func_draw_text, {Num(std::floor(h + kLabelGap)), Num(std::floor(h / 2)), FieldOf(self, "text"_held)}, self);

    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, ZVRValue::Bool(false));
}

// Everything the box's picture is made of: the surface, the side, the
// colours (the theme's page colour stands in for a fill that names none),
// the tick or cross, and the label with its font and colour.
PaintInputs PictureInputs(CInstance* self, const ZVRValue& surface) {
    return PaintInputs(surface, FieldOf(self, "h"_held), FieldOf(self, "background"_held),
                       FieldOf(self, "color_background"_held), Global("primary"_held),
                       FieldOf(self, "color_accent"_held), FieldOf(self, "show_x"_held), FieldOf(self, "value"_held),
                       FieldOf(self, "font"_held), FieldOf(self, "color"_held), FieldOf(self, "text"_held));
}

// What the box last drew into a host that counts its repaints: the host,
// its paint count and surface, the box's surface, place, opacity and highlight.
constexpr const char* kHostDrawn[] = {"host_drawn_host",    "host_drawn_paint",    "host_drawn_target",
                                      "host_drawn_surface", "host_drawn_left",     "host_drawn_top",
                                      "host_drawn_alpha",   "host_drawn_highlight"};
constexpr int kHostDrawnFields = 8;
const FieldName kHostDrawnNames[] = {FieldName(kHostDrawn[0]), FieldName(kHostDrawn[1]), FieldName(kHostDrawn[2]),
                                     FieldName(kHostDrawn[3]), FieldName(kHostDrawn[4]), FieldName(kHostDrawn[5]),
                                     FieldName(kHostDrawn[6]), FieldName(kHostDrawn[7])};

// The record of drawing the box now, or false when the host keeps no count.
bool HostDrawing(CInstance* self, CInstance* host, const ZVRValue& surface, bool highlight,
                 ZVRValue (&drawing)[kHostDrawnFields]) {
    if (!host) return false;
    const ZVRValue paint = FieldOf(host, kCheckPaintCount);
    double count = 0;
    if (!NumberOf(paint, &count)) return false;
    const ZVRValue drawing_[kHostDrawnFields] = {Me(host),
                                                 paint,
                                                 FieldOf(host, kCheckSurface),
                                                 surface,
                                                 Num(NumberField(self, kCheckX) - NumberField(host, kCheckX)),
                                                 Num(NumberField(self, kCheckY) - NumberField(host, kCheckY)),
                                                 FieldOf(self, kCheckAlpha),
                                                 ZVRValue::Bool(highlight)};
    for (int i = 0; i < kHostDrawnFields; ++i) drawing[i] = drawing_[i];
    return true;
}

// A value with nothing to retain (a number, a reference), held whole.
struct Plain {
    int64_t bits = 0;
    uint32_t kind = KIND_UNSET;
    uint32_t flags = 0;
};

bool HeldWhole(const ZVRValue& value) { return KIND_OF(&value) == KIND_NUMBER || KIND_OF(&value) == KIND_REF; }

Plain Hold(const ZVRValue& value) { return Plain{value.v64, value.kind, value.flags}; }

// The same value as held, bit for bit: the full path's own comparison then
// gives what it gave when the record was made.
bool Same(const ZVRValue& value, const Plain& held) {
    return value.kind == held.kind && value.v64 == held.bits && value.flags == held.flags;
}

ZVRValue Unheld(const Plain& held) {
    ZVRValue value;
    value.v64 = held.bits;
    value.kind = held.kind;
    value.flags = held.flags;
    return value;
}

// A box found resting in its host: its host still held its picture, with
// the box's variables as they were at `seal`. While none of them changed
// (the box's flags, size, host, surface, opacity and what it noted of its
// last draw into the host), only what lies outside them can change the
// outcome: the host's identity, paint count and surface, both places, both
// surfaces' existence and the pointer. A frame of a resting task list reads
// just those, not the box's own cells, one cold line or more each. A pointer
// that was off the box, at the same place over a box at the same place,
// is off it still: the box test reads nothing else.
struct Resting {
    CInstance* box = nullptr;
    int32_t boxId = -1;
    CInstance* host = nullptr;
    int32_t hostId = -1;
    uint64_t seal = 0;
    bool readonly = false;
    // The pointer was off the box at (mouseX, mouseY) with the box at (x, y).
    bool pointerOff = false;
    double mouseX = 0, mouseY = 0, x = 0, y = 0;
    Plain hostName;  // the box's `draw_to_surface`
    // The box's surface, the host's paint count and surface, the box's
    // place in the host: numbers or references (a surface), held whole and
    // compared exactly.
    Plain surface, paint, target, left, top;
};

Resting& RestingEntryOf(CInstance* box) {
    static InstanceRecords<Resting> records;
    return records.Of(box);
}

// Whether every variable the record stands for is the box's own (a
// built-in would change without moving the box's change stamp).
bool RestingNamesOwn() {
    bool builtin = false;
    for (const FieldName* name : {&kCheckDisabled, &kCheckReadonly, &kCheckUpdate, &kCheckSurface, &kCheckAlpha,
                                  &kCheckW, &kCheckH, &kCheckHost}) {
        if (name->Slot(false, &builtin) < 0 || builtin) return false;
    }
    for (const FieldName& name : kHostDrawnNames)
        if (name.Slot(false, &builtin) < 0 || builtin) return false;
    return true;
}

const Resting* RestingRecord(CInstance* self) {
    const Resting& r = RestingEntryOf(self);
    if (r.box != self || r.boxId != self->i_id) return nullptr;
    if (!VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(self)->m_zvvarsMap, r.seal)) return nullptr;
    return &r;
}

// What the full path read of the pointer: the box's read-only flag and
// whether the pointer lay on the box (not asked of a read-only box).
struct PointerRead {
    bool readonly = false;
    bool overBox = false;
};

void NoteResting(CInstance* self, CInstance* host, const PointerRead& pointer, uint64_t seal,
                 const ZVRValue (&drawing)[kHostDrawnFields]) {
    if (!RestingNamesOwn()) return;
    for (int i : {1, 2, 3, 4, 5})
        if (!HeldWhole(drawing[i])) return;
    ZVRValue hold;
    const ZVRValue& hostName = FieldInPlace(self, kCheckHost, hold);
    if (!HeldWhole(hostName)) return;
    Resting& r = RestingEntryOf(self);
    r.box = self;
    r.boxId = self->i_id;
    r.host = host;
    r.hostId = host->i_id;
    r.seal = seal;
    r.readonly = pointer.readonly;
    r.pointerOff = !pointer.readonly && !pointer.overBox;
    const MousePoint pointerAt = MouseSeenBy(self);
    r.mouseX = pointerAt.x;
    r.mouseY = pointerAt.y;
    r.x = NumberField(self, kCheckX);
    r.y = NumberField(self, kCheckY);
    r.hostName = Hold(hostName);
    r.surface = Hold(drawing[3]);
    r.paint = Hold(drawing[1]);
    r.target = Hold(drawing[2]);
    r.left = Hold(drawing[4]);
    r.top = Hold(drawing[5]);
}

// The full path's outcome for a box whose record holds: true when it would
// find the host holding its picture and draw nothing; false when anything
// differs (the full path then decides, as it always did). Only reads.
bool StillResting(CInstance* self, const Resting& r) {
    CInstance* const host = HostNamedBy(Unheld(r.hostName));
    if (!host || host != r.host || host->i_id != r.hostId) return false;
    const ZVRValue paint = FieldOf(host, kCheckPaintCount), target = FieldOf(host, kCheckSurface);
    if (!Same(paint, r.paint) || !Same(target, r.target)) return false;
    if (!SurfaceExists(target)) return false;
    if (!SurfaceExists(Unheld(r.surface))) return false;
    const double x = NumberField(self, kCheckX), y = NumberField(self, kCheckY);
    if (!Same(Num(x - NumberField(host, kCheckX)), r.left) || !Same(Num(y - NumberField(host, kCheckY)), r.top))
        return false;
    if (r.readonly) return true;
    if (r.pointerOff && x == r.x && y == r.y) {
        // Both coordinates from one read: reading the pointer changes nothing.
        const MousePoint pointer = MouseSeenBy(self);
        if (pointer.x == r.mouseX && pointer.y == r.mouseY) return true;
    }
    return !PointerOn(self) || !Reachable(self);
}

// The host still holds what drawing the box now would put there, with no
// highlight before or now: drawing it again would lay it over itself. When
// it does, the box is noted as resting (the seal taken before these reads).
bool HostHoldsPicture(CInstance* self, CInstance* host, const ZVRValue& surface, bool highlight,
                      const PointerRead& pointer) {
    ZVRValue drawing[kHostDrawnFields];
    const uint64_t seal = ArrayStampSeal();
    if (highlight || !HostDrawing(self, host, surface, highlight, drawing)) return false;
    for (int i = 0; i < kHostDrawnFields; ++i)
        if (!(FieldOf(self, kHostDrawnNames[i]) == drawing[i])) return false;
    NoteResting(self, host, pointer, seal, drawing);
    return true;
}

void NoteDrawnIntoHost(CInstance* self, CInstance* host, const ZVRValue& surface, bool highlight) {
    ZVRValue drawing[kHostDrawnFields];
    if (!HostDrawing(self, host, surface, highlight, drawing)) return;
    for (int i = 0; i < kHostDrawnFields; ++i) Set(self, kHostDrawn[i], drawing[i]);
    Set(host, "boxes_drawn"_held, ZVRValue::Bool(true));
}

}  // namespace

ZVRValue& ktl_Object_ob_checkbox_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "readonly"_held, ZVRValue::Bool(false));
    Set(self, "color"_held, Global("primary_inverse"_held));
    Set(self, "color_accent"_held, Num(0));
    Set(self, "color_background"_held, Num(kThemeFill));
    Set(self, "background"_held, Global("primary"_held));
    Set(self, "value"_held, ZVRValue::Bool(false));
    Set(self, "disabled"_held, ZVRValue::Bool(false));
    Set(self, "text"_held, Text(""));
    Set(self, "w"_held, Num(100));
    Set(self, "h"_held, Global("event_height_max"_held));
    Set(self, "font"_held, Global("font_main"_held));
    Set(self, "alpha"_held, Num(1));
    Set(self, "change"_held, ZVRValue::Bool(false));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "surface"_held, Num(kNoSurface));
    Set(self, "draw_to_surface"_held, Num(kNoHost));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "draw_rule"_held, Text(""));
    Set(self, "show_x"_held, ZVRValue::Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_checkbox_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// A click anywhere on the box or its label toggles it, when nothing in
// front or in the days view holds it back.
ZVRValue& ktl_Object_ob_checkbox_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!Reachable(self) || Flag(self, "disabled") || Flag(self, "readonly") || !PointerOn(self)) return result;
    Set(self, "value"_held, ZVRValue::Bool(!Flag(self, "value")));
    Set(self, "change"_held, ZVRValue::Bool(true));
    Set(self, "update"_held, ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_checkbox_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (const Resting* rest = RestingRecord(self); rest && StillResting(self, *rest)) return result;
    if (Flag(self, kCheckDisabled)) return result;
    // The host is found once: nothing below changes which instance it is.
    CInstance* const host = HostInstance(self);
    if (host && !SurfaceExists(FieldOf(host, kCheckSurface))) return result;
    ZVRValue surface = FieldOf(self, kCheckSurface);
    bool fresh = false;
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create,
                       {Num(NumberField(self, "w"_held) + 1), Num(NumberField(self, "h"_held) + 1)}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
        fresh = true;
    }
    bool repainted = false;
    if (Flag(self, kCheckUpdate)) {
        // The same inputs paint the same picture: the surface holds it already.
        const PaintInputs inputs = PictureInputs(self, surface);
        repainted = fresh || !inputs.SameAs(FieldOf(self, "painted_inputs"_held));
        if (repainted) {
            Repaint(self, surface);
            Set(self, "painted_inputs"_held, inputs.ToArray());
        }
        Set(self, "update"_held, ZVRValue::Bool(false));
    }

    // The pointer tests first: they are the cheap ones, and a pointer off the
    // box settles it (every test here only reads).
    PointerRead pointer;
    pointer.readonly = Flag(self, kCheckReadonly);
    pointer.overBox = !pointer.readonly && OverBox(self);
    const bool highlight =
        pointer.overBox && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self)) && Reachable(self);
    if (!repainted && HostHoldsPicture(self, host, surface, highlight, pointer)) return result;
    TargetHost(self);
    const double alpha = NumberField(self, "alpha"_held);
    const double left = NumberField(self, "x"_held) + NumberField(self, "draw_to_surface_x"_held);
    const double top = NumberField(self, "y"_held) + NumberField(self, "draw_to_surface_y"_held);
    SetDrawAlpha(Num(alpha), self);
    DrawSurface(surface, left, top, self);
    NoteDrawnIntoHost(self, host, surface, highlight);

    if (highlight) {
        const double h = NumberField(self, "h"_held);
        Call(g_Func_draw_set_colour, {FieldOf(self, "color_accent"_held)}, self);
        Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)}, self);
        Call(g_Func_draw_rectangle, {Num(left), Num(top), Num(left + h), Num(top + h), ZVRValue::Bool(false)}, self);
        Call(g_Func_draw_set_alpha, {Num(alpha)}, self);
    }
    SetDrawAlpha(Num(1), self);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}

// Drawn once more over what the other instances drew, when asked.
ZVRValue& ktl_Object_ob_checkbox_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Most boxes have no rule, the empty text, which names no rule: every
    // frame, no text is made for them to be compared with.
    static const FieldName rule("draw_rule");
    ZVRValue hold;
    const ZVRValue& drawRule = FieldInPlace(self, rule, hold);
    if (KIND_OF(&drawRule) == KIND_STRING && TextIsEmpty(drawRule)) return result;
    if (drawRule == Text(kDrawEnd)) Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}
