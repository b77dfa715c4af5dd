// The account selector's drawing. Draw End paints the header straight into
// the room every frame (picture at its right end, the accent strip with the
// name, the hover tint) and lays the open drop-down's surface over it. Draw
// Begin first writes a picture that finished loading, then, while the panel
// is open, repaints the whole panel into the selector's `surface`: tint,
// rounded corner, outline, the large round picture with its ring, spinner and
// edit badge, and the greeting. The buttons and the name field draw into the
// same surface in the normal draw, between the two.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/accounts/AccountSelector.h"
#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/KeptMeasures.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

// A name wider than the header is drawn down to this size before it is cut.
constexpr double kSmallestNameScale = 0.7;

// Pictures are still images: the first frame always (the default picture's
// second frame is its variant for the login screen, never an animation).
constexpr double kPictureFrame = 0;
constexpr double kHeaderCornerFrame = 2, kCornerFrame = 3, kDiscFrame = 4, kBadgeFrame = 0, kSpinnerFrame = 0;
constexpr double kSpinnerSize = 256;
constexpr double kAngleWrap = 365;
constexpr double kRingStep = 0.7, kRingWidth = 3;
constexpr double kWhite = 0xFFFFFF;

// Held names of what the header reads in every frame.
const FieldName kX("x"), kY("y"), kW("w"), kH("h"), kXTop("x_top"), kSaveLoading("save_loading"), kSurface("surface"),
    kDropdown("dropdown"), kList("list");

struct Pen {
    CInstance* self;
    void Colour(const ZVRValue& c) const { SetDrawColour(c, self); }
    void Alpha(double a) const { SetDrawAlpha(Num(a), self); }
    void Font(const ZVRValue& font) const { SetDrawFont(font, self); }
    void Box(double x1, double y1, double x2, double y2) const { DrawRectangle(x1, y1, x2, y2, false, self); }
    void Ring(double x, double y, double r) const {
        Call(g_Func_draw_circle, {Num(x), Num(y), Num(r), ZVRValue::Bool(true)}, self);
    }
    void Line(double x1, double y1, double x2, double y2) const { DrawLine(x1, y1, x2, y2, self); }
    void Stretched(const ZVRValue& sprite, double frame, double x, double y, double side, const ZVRValue& tint,
                   double alpha) const {
        DrawSpriteStretched(sprite, frame, x, y, side, side, tint, alpha, self);
    }
    // A frame of the overlay shapes, first hiding what lies under it in the
    // background colour, then tinted in the accent at `alpha`.
    void Shape(double frame, double x, double y, double side, double alpha) const {
        Stretched(Num(kSpriteProfileFrame), frame, x, y, side, Global("primary"_held), 1);
        Stretched(Num(kSpriteProfileFrame), frame, x, y, side, Global("accent"_held), alpha);
    }
};

// The spinner over a picture; every spinner drawn advances the shared angle.
void Spinner(const Pen& p, double x, double y, double scale) {
    Call(g_Func_draw_sprite_ext,
         {Num(kSpriteLoading), Num(kSpinnerFrame), Num(x), Num(y), Num(scale), Num(scale),
          Num(-Number(Global("angle"_held))), Global("accent"_held), Num(1)},
         p.self);
    double angle = Number(Global("angle"_held)) + Number(Global("angle_increment"_held));
    if (angle > kAngleWrap) angle -= kAngleWrap;
    SetGlobal("angle", Num(angle));
}

void DrawPanel(CInstance* self) {
    const Pen p{self};
    // The panel may be wider than the header above it (PanelWidth).
    const double w = NumberField(self, "dropdown_w"_held), h = NumberField(self, "h"_held),
                 dh = NumberField(self, "dropdown_h"_held);
    const double big = NumberField(self, "account_image_big"_held);
    const double cx = NumberField(self, "center_x"_held), cy = NumberField(self, "center_y"_held);
    const double highlight = Number(Global("alpha_highlight"_held));
    const ZVRValue primary = Global("primary"_held), accent = Global("accent"_held);
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface) && SurfaceWidth(surface) != w + 1) {
        Call(g_Func_surface_free, {surface}, self);
    }
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(w + 1), Num(h + dh + 1)}, self);
        Set(self, "surface"_held, surface);
    }
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {primary, Num(0)}, self);

    p.Colour(accent);
    p.Alpha(highlight);
    p.Box(0, h, w, h + dh);
    p.Alpha(1);
    p.Colour(primary);
    p.Box(0, h, w, h + h / 2);
    p.Shape(kCornerFrame, w - h + 1, h, h, highlight);
    p.Colour(primary);
    p.Alpha(1);
    // From where the box above ends: a fill leaves out its last row, so a
    // start one lower left a row to the translucent backdrop, a line across
    // the panel.
    p.Box(0, h + h / 2, w, h + dh);
    p.Colour(accent);
    p.Ring(w - h / 2, h + h / 2 - 1, h / 2);
    // The covers begin one pixel left of the circle: its outline's left end
    // falls on the pixel before w - h and would stay as a stray dot.
    p.Colour(primary);
    p.Box(w - h - 1, h, w - h / 2, h * 2);
    p.Box(w - h - 1, h + h / 2, w, h * 2);
    p.Colour(accent);
    p.Line(0, h, w - h / 2, h);
    p.Line(w, h + h / 2 - 1, w, h + dh);
    p.Line(0, h + dh, w, h + dh);

    const double left = cx - big / 2 + 1, top = cy - big / 2 + 1;
    p.Stretched(ShownPicture(self), kPictureFrame, left, top, big, Num(kWhite), 1);
    p.Stretched(Num(kSpriteProfileFrame), kDiscFrame, left, top, big, primary, 1);
    p.Colour(accent);
    for (int k = 0; k * kRingStep < kRingWidth; ++k) p.Ring(cx, cy, big / 2 + k * kRingStep);
    if (FlagField(self, "save_loading"_held)) Spinner(p, cx + 1, cy + 1, (big + 4) / kSpinnerSize);

    const double b = 1, E = Number(Global("event_height_max"_held));
    const double R = cx + big / 2, B = cy + big / 2;
    p.Colour(PointerOnBigPicture(self) ? Call(g_Func_merge_colour, {primary, accent, Num(highlight * 2)}, self)
                                       : primary);
    p.Box(R - E - b - 1, B - E - b, R + b - 1, B + b);
    p.Stretched(Num(kSpritePictureBadge), kBadgeFrame, R - E, B - E, E, Global("primary_inverse"_held), 1);

    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    if (!LiveWidget(self, "account_name_text_id")) {
        p.Colour(Global("primary_inverse"_held));
        p.Font(Global("font_button_bold"_held));
        Call(g_Func_draw_text, {Num(std::floor(w / 2)), Num(std::floor(h + big + 20)), Text(Greeting(self))}, self);
        p.Font(Global("font_main"_held));
    }
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_surface_reset_target, {}, self);
}

// The header's name in `room` pixels, in the current font: drawn whole when
// it fits; a wider name is drawn smaller, down to kSmallestNameScale, so
// that a full name still reads whole in the narrow header of the default
// window; only a name too wide even then is shortened from its end.
void DrawHeaderName(CInstance* self, double x, double y, const ZVRValue& name, double room) {
    const double width = KeptStringWidth(name, self);
    const double scale = width <= room ? 1 : std::max(room / width, kSmallestNameScale);
    // The clip gives a name that fits back as it is, by the very test made
    // here; only a name it would cut is handed to it.
    const ZVRValue fit = Num(room / scale);
    const ZVRValue shown = Num(width) > fit ? RunScript(ktl_Script_sc_text_clip, self, {name, fit}) : name;
    if (scale == 1)
        DrawText(x, y, shown, self);
    else
        Call(g_Func_draw_text_transformed, {Num(x), Num(y), shown, Num(scale), Num(scale), Num(0)}, self);
}

}  // namespace

ZVRValue& ktl_Object_ob_account_selector_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SavePendingPicture(self);
    if (FlagField(self, "dropdown"_held)) DrawPanel(self);
    return result;
}

ZVRValue& ktl_Object_ob_account_selector_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const Pen p{self};
    const double x = NumberField(self, kX), y = NumberField(self, kY);
    const double w = NumberField(self, kW), h = NumberField(self, kH);
    const double row = Number(Global("event_height_max"_held)), highlight = Number(Global("alpha_highlight"_held));
    const double xTop = x + row * 2 + 10;
    SetFieldIfChanged(self, kXTop, Num(xTop));
    const double pictureX = x + w - h;
    p.Stretched(ShownPicture(self), kPictureFrame, pictureX, y, h + 1, Num(kWhite), 1);
    if (FlagField(self, kSaveLoading)) Spinner(p, x + w - h / 2, y + h / 2, (h + 1) / kSpinnerSize);
    if (PointerOnHeader(self) && !TextMenuOpen() && !MessageWindowOpen() &&
        !Truthy(Global("loaded_student_from_teacher"_held)))
        p.Alpha(1 - highlight * 2);
    p.Colour(Global("accent"_held));
    p.Box(xTop, y, x + w - h, y + h);
    p.Stretched(Num(kSpriteProfileFrame), kHeaderCornerFrame, pictureX, y, h + 1, Global("primary"_held), 1);
    p.Stretched(Num(kSpriteProfileFrame), kHeaderCornerFrame, pictureX, y, h + 1, Global("accent"_held),
                Number(Call(g_Func_draw_get_alpha, {}, self)));
    p.Alpha(1);
    p.Shape(kCornerFrame, pictureX, y, h + 1, highlight);
    p.Colour(KeptTextColour(Global("accent"_held), self));
    SetTextValign(Num(kAlignMiddle), self);
    p.Font(Global("font_button"_held));
    // The shown name as text (held as text, it is drawn as it is held).
    const ZVRValue list = FieldOf(self, kList);
    const ZVRValue held = ElementInPlace(ElementInPlace(list, 0), 1);
    const ZVRValue name = KIND_OF(&held) == KIND_STRING ? held : Text(TextOf(held));
    DrawHeaderName(self, std::floor(xTop + 5), std::floor(y + h / 2), name, w - h - 10 - (xTop - x));
    SetTextValign(Num(kAlignTop), self);
    p.Font(Global("font_main"_held));
    const ZVRValue surface = FieldOf(self, kSurface);
    if (FlagField(self, kDropdown) && SurfaceExists(surface)) DrawSurface(surface, x, y, self);
    return result;
}
