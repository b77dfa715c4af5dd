// The push button `ob_button`: a rectangle with a centred caption, or a
// stretched picture, that sets `pressed` when a click both began and ended
// on it. It repaints its own surface in every frame whose picture would
// differ from the one the surface holds (so its hover tint is always
// current) and shows it in the room, or in the surface of the host
// `draw_to_surface` names, at its room position less the host's.
//
// Invariants: `pressed` only ever goes from false to true here (the owner
// clears it); an accepted click resets the dispatcher's state, so quick
// clicks on a button never make a double click; `update` stays true.
// `painted_inputs` holds everything the surface's picture was painted
// from; a new or resized surface is always painted. A button found holding
// its picture keeps a record of it: while none of its own variables changed
// since, only what lies outside them (hover, theme, sprite frame) is read
// again to know the surface still holds the picture.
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
#include "app/ui/Gestures.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

// Colour fields that name no colour.
constexpr double kNone = -1;
constexpr double kNoHost = -4;
// Held names of the fields a button reads in every frame, its own and its host's.
const FieldName kAlpha("alpha"), kColor("color"), kColorBackground("color_background"), kDisabled("disabled"),
    kDrawEnd("draw_end"), kDrawToSurface("draw_to_surface"), kDrawToSurfaceX("draw_to_surface_x"),
    kDrawToSurfaceY("draw_to_surface_y"), kFont("font"), kH("h"), kHighlightColor("highlight_color"), kImage("image"),
    kOutline("outline"), kPaintedInputs("painted_inputs"), kSprite("sprite"), kSurface("surface"), kText("text"),
    kUpdate("update"), kW("w"), kX("x"), kY("y"), kHostSurface("surface"), kHostX("x"), kHostY("y");

bool Exists(const ZVRValue& what) { return InstanceExists(what); }

// The pointer is on the button, and in the course editor also inside the
// host it is drawn into.
bool PointerOn(CInstance* self) {
    if (!tovarin::ui::PointerOnWidget(self)) return false;
    return Number(BuiltinVariable("room"_held, self), -1) != kRoomCourseEditor ||
           Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

bool ModalOpen() { return Exists(Num(kObjectWindowQuestion)) || Exists(Num(kObjectWindowStatement)); }

// The button draws into the open message window (the statement before the question).
bool BelongsToOpenWindow(CInstance* self) {
    const ZVRValue host = FieldOf(self, kDrawToSurface);
    if (CInstance* statement = FirstInstance(kObjectWindowStatement)) return host == Me(statement);
    if (CInstance* question = FirstInstance(kObjectWindowQuestion)) return host == Me(question);
    return false;
}

// While a message window is open only a text button of that window shows
// its hover; a picture button shows none.
bool Hovered(CInstance* self, bool text) {
    if (!PointerOn(self)) return false;
    return !ModalOpen() || (text && BelongsToOpenWindow(self));
}

// A field holding a colour, or the fallback for "none".
ZVRValue ColourOr(CInstance* self, const char* name, const ZVRValue& fallback) {
    const ZVRValue colour = FieldOf(self, name);
    return colour == Num(kNone) ? fallback : colour;
}

// Hovered, the base tinted towards the page colour (the page-coloured button
// by its own opacity less two highlights); else the colour faded towards the
// page by the button's opacity.
ZVRValue FillColour(CInstance* self, bool hovered) {
    const ZVRValue colour = FieldOf(self, kColor), primary = Global("primary"_held);
    const double highlight = Number(Global("alpha_highlight"_held));
    if (!hovered) return Call(g_Func_merge_colour, {primary, colour, FieldOf(self, kAlpha)});
    const ZVRValue base = ColourOr(self, "color_background", colour);
    const double amount = colour == primary ? NumberField(self, kAlpha) - 2 * highlight : 3 * highlight;
    return Call(g_Func_merge_colour, {base, primary, Num(amount)});
}

void FillRectangle(CInstance* self, const ZVRValue& colour, double alpha) {
    Call(g_Func_draw_set_colour, {colour}, self);
    Call(g_Func_draw_set_alpha, {Num(alpha)}, self);
    Call(g_Func_draw_rectangle, {Num(0), Num(0), FieldOf(self, kW), FieldOf(self, kH), ZVRValue::Bool(false)}, self);
}

void PaintPicture(CInstance* self) {
    Call(g_Func_draw_sprite_stretched_ext,
         {FieldOf(self, kSprite), Num(kCurrentFrame), Num(0), Num(0), FieldOf(self, kW), FieldOf(self, kH),
          FieldOf(self, kColor), Num(1)},
         self);
    if (!Hovered(self, false)) return;
    FillRectangle(self, ColourOr(self, "highlight_color", FieldOf(self, kColor)),
                  Number(Global("alpha_highlight"_held)));
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
}

void PaintText(CInstance* self) {
    FillRectangle(self, FillColour(self, Hovered(self, true)), 1);
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {FieldOf(self, kColor)})}, self);
    SetDrawFont(FieldOf(self, kFont), self);
    Call(g_Func_draw_text,
         {Num(std::floor(NumberField(self, kW) / 2)), Num(std::floor(NumberField(self, kH) / 2)), FieldOf(self, kText)},
         self);
    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
}

// What a button's picture is made of from outside its own variables: the
// hover, the theme's colours that reach the picture, and for a picture
// button the frame the instance shows and the sprite's pixel generation,
// which moves on whenever the sprite gets new pixels under the same index (a
// profile picture loaded or made again).
struct Outside {
    static constexpr int kMost = 5;
    ZVRValue values[kMost];
    int count = 0;
};

Outside OutsideInputs(CInstance* self, bool image) {
    Outside out;
    if (image) {
        const int index = int(Number(FieldOf(self, kSprite), -1));
        const int frame = Sprite_FrameShown(index, float(Number(BuiltinVariable("image_index"_held, self))));
        out.values[0] = Num(frame);
        out.values[1] = Num(double(Sprite_PixelGeneration(index)));
        out.values[2] = ZVRValue::Bool(Hovered(self, false));
        out.values[3] = Global("primary"_held);
        out.values[4] = Global("alpha_highlight"_held);
        out.count = 5;
        return out;
    }
    out.values[0] = ZVRValue::Bool(Hovered(self, true));
    out.values[1] = Global("primary"_held);
    out.values[2] = Global("primary_inverse"_held);
    out.values[3] = Global("alpha_highlight"_held);
    out.values[4] = Global("dark_mode"_held);
    out.count = 5;
    return out;
}

// Everything a button's picture is made of: the surface, its size, the
// look's fields and what lies outside them (a picture button's also its
// sprite).
PaintInputs PictureInputs(CInstance* self, const ZVRValue& surface, bool image, const Outside& o) {
    if (image)
        return PaintInputs(surface, FieldOf(self, kW), FieldOf(self, kH), FieldOf(self, kSprite), o.values[0],
                           o.values[1], FieldOf(self, kColor), FieldOf(self, kColorBackground),
                           FieldOf(self, kHighlightColor), FieldOf(self, kOutline), o.values[2], o.values[3],
                           o.values[4]);
    return PaintInputs(surface, FieldOf(self, kW), FieldOf(self, kH), FieldOf(self, kText), FieldOf(self, kFont),
                       FieldOf(self, kColor), FieldOf(self, kColorBackground), FieldOf(self, kOutline),
                       FieldOf(self, kAlpha), o.values[0], o.values[1], o.values[2], o.values[3], o.values[4]);
}

// A button found holding its picture, with its own variables as they were at
// `seal` and what lay outside them then, bit for bit (plain values only, so
// the bits are the whole value): while neither moved, its inputs compare
// with what it painted exactly as they did then.
struct Painted {
    CInstance* button = nullptr;
    int32_t id = -1;
    uint64_t seal = 0;
    bool image = false;
    int count = 0;
    struct Bits {
        int64_t bits;
        uint32_t kind, flags;
    } outside[Outside::kMost] = {};
};

Painted& PaintedRecordOf(CInstance* self) {
    static InstanceRecords<Painted> records;
    return records.Of(self);
}

// Every field the picture reads is the button's own variable: a built-in
// would change without moving the button's change stamp.
bool InputNamesOwn() {
    bool builtin = false;
    for (const FieldName* name : {&kW, &kH, &kText, &kFont, &kColor, &kColorBackground, &kOutline, &kAlpha,
                                  &kHighlightColor, &kSprite, &kImage, &kSurface, &kPaintedInputs}) {
        if (name->Slot(false, &builtin) < 0 || builtin) return false;
    }
    return true;
}

bool Plain(const ZVRValue& v) { return !KIND_IN_RELEASE_SET(v.kind); }
bool SameBits(const ZVRValue& v, const Painted::Bits& b) {
    return int64_t(v.v64) == b.bits && v.kind == b.kind && v.flags == b.flags;
}

void NotePainted(CInstance* self, uint64_t seal, bool image, const Outside& o) {
    for (int i = 0; i < o.count; ++i)
        if (!Plain(o.values[i])) return;
    if (!InputNamesOwn()) return;
    Painted& r = PaintedRecordOf(self);
    r.button = self;
    r.id = self->i_id;
    r.seal = seal;
    r.image = image;
    r.count = o.count;
    for (int i = 0; i < o.count; ++i) r.outside[i] = {int64_t(o.values[i].v64), o.values[i].kind, o.values[i].flags};
}

// The surface still holds the picture by the record alone.
bool StillPainted(CInstance* self, bool image, const Outside& o) {
    const Painted& r = PaintedRecordOf(self);
    if (r.button != self || r.id != self->i_id || r.image != image || r.count != o.count) return false;
    if (!VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(self)->m_zvvarsMap, r.seal)) return false;
    for (int i = 0; i < o.count; ++i)
        if (!SameBits(o.values[i], r.outside[i])) return false;
    return true;
}

void Repaint(CInstance* self, const ZVRValue& surface) {
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {ColourOr(self, "color_background", Global("primary"_held))}, self);
    if (FlagField(self, kImage))
        PaintPicture(self);
    else
        PaintText(self);
    if (FieldOf(self, kOutline) != Num(kNone)) {
        Call(g_Func_draw_set_colour, {FieldOf(self, kOutline)}, self);
        Call(g_Func_draw_rectangle,
             {Num(1), Num(1), Num(NumberField(self, kW) - 2), Num(NumberField(self, kH) - 2), ZVRValue::Bool(true)},
             self);
    }
    Call(g_Func_surface_reset_target, {}, self);
}

// A new surface is a pixel larger each way for its first frame and is
// brought to the button's size the frame after; either way it is repainted.
ZVRValue KeepSurface(CInstance* self, bool* fresh) {
    ZVRValue surface = FieldOf(self, kSurface);
    const double w = NumberField(self, kW), h = NumberField(self, kH);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(w + 1), Num(h + 1)}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
        *fresh = true;
    } else if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
        Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
        Set(self, "update"_held, ZVRValue::Bool(true));
        *fresh = true;
    }
    return surface;
}

}  // namespace

ZVRValue& ktl_Object_ob_button_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w"_held, Global("default_button_width"_held));
    Set(self, "h"_held, Num(2 * Number(Global("event_height_max"_held))));
    Set(self, "text"_held, Text(""));
    Set(self, "pressed"_held, ZVRValue::Bool(false));
    Set(self, "color"_held, Num(1));
    Set(self, "color_background"_held, Num(kNone));
    Set(self, "highlight_color"_held, Num(kNone));
    Set(self, "outline"_held, Num(kNone));
    Set(self, "alpha"_held, Num(1));
    Set(self, "disabled"_held, ZVRValue::Bool(false));
    Set(self, "image"_held, ZVRValue::Bool(false));
    Set(self, "sprite"_held, Num(-1));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "surface"_held, Num(-1));
    Set(self, "draw_to_surface"_held, Num(kNoHost));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "font"_held, Global("font_button"_held));
    Set(self, "draw_end"_held, ZVRValue::Bool(false));
    Set(self, "version"_held, Text(""));
    Set(self, "painted_inputs"_held, Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_button_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, kSurface);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// A click counts only when the pointer is on the button now and the press
// began on it (edges included).
ZVRValue& ktl_Object_ob_button_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, kDisabled) || !PointerOn(self)) return result;
    CInstance* gestures = Gestures();
    const double x = NumberField(self, kX), y = NumberField(self, kY);
    const ZVRValue startX = FieldOf(gestures, "start_pos_x"_held), startY = FieldOf(gestures, "start_pos_y"_held);
    if (!(Num(x) <= startX && startX <= Num(x + NumberField(self, kW)) && Num(y) <= startY &&
          startY <= Num(y + NumberField(self, kH))))
        return result;
    Set(gestures, "time_down"_held, Call(g_Func_get_timer, {}, self));
    Set(gestures, "event"_held, Num(kStatePressed));
    Set(self, "pressed"_held, ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_button_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, kDisabled)) return result;
    const ZVRValue hostId = FieldOf(self, kDrawToSurface);
    CInstance* host = Exists(hostId) ? InstanceOf(hostId) : nullptr;
    // Drawn into a host that has no surface (yet): nowhere to land this
    // frame, and targeting a missing surface is an error.
    if (host && !SurfaceExists(FieldOf(host, kHostSurface))) return result;
    bool fresh = false;
    const ZVRValue surface = KeepSurface(self, &fresh);
    if (FlagField(self, kUpdate)) {
        // The same inputs paint the same picture: the surface holds it already.
        const bool image = FlagField(self, kImage);
        const uint64_t seal = ArrayStampSeal();
        const Outside outside = OutsideInputs(self, image);
        if (fresh || !StillPainted(self, image, outside)) {
            const PaintInputs inputs = PictureInputs(self, surface, image, outside);
            if (fresh || !inputs.SameAs(FieldOf(self, kPaintedInputs))) {
                Repaint(self, surface);
                Set(self, "painted_inputs"_held, inputs.ToArray());
            } else {
                NotePainted(self, seal, image, outside);
            }
        }
    }

    if (host) Call(g_Func_surface_set_target, {FieldOf(host, kHostSurface)}, self);
    SetFieldIfChanged(self, kDrawToSurfaceX, Num(host ? -NumberField(host, kHostX) : 0));
    SetFieldIfChanged(self, kDrawToSurfaceY, Num(host ? -NumberField(host, kHostY) : 0));
    SetDrawAlpha(FieldOf(self, kAlpha), self);
    DrawSurface(surface, NumberField(self, kX) + NumberField(self, kDrawToSurfaceX),
                NumberField(self, kY) + NumberField(self, kDrawToSurfaceY), self);
    SetDrawAlpha(Num(1), self);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}

// Drawn once more over everything the ordinary draw events drew.
ZVRValue& ktl_Object_ob_button_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, kDrawEnd)) Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}
