// The student wizard's Draw: first the save of a picture that has just
// loaded (its raw 100 x 100 pixels as the account's "profile.png"), then
// the screen from the top down (accent frame, panel, welcome, the teacher's
// message with live links, the page's title and content), placing the
// widgets vertically on the way. Nothing is clipped: a long message pushes
// the page down as far as it needs.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/accounts/LoginScreen.h"
#include "app/accounts/StudentWizard.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

constexpr double kPictureFrame = 4;
constexpr double kSpinnerSize = 256;
constexpr double kAngleWrap = 365;
constexpr double kGap = 10, kInset = 5;
// Where the content goes on page 0 and 1 when another page is shown.
constexpr double kHiddenBelow = 100;
// The ring: outlines from this radius offset, this far apart, below the end.
constexpr double kRingFrom = -0.5, kRingStep = 0.7, kRingTo = 4;
constexpr double kBadgeLines = 1.5;
constexpr double kMessageShade = 0.75;
constexpr double kProfileBytes = kWizardPicture * kWizardPicture * 4;

struct Pen {
    CInstance* self;
    void Colour(const ZVRValue& c) const { Call(g_Func_draw_set_colour, {c}, self); }
    void Font(const ZVRValue& f) const { SetDrawFont(f, self); }
    void HAlign(double a) const { Call(g_Func_draw_set_halign, {Num(a)}, self); }
    void Box(double x1, double y1, double x2, double y2) const {
        Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)}, self);
    }
    void Words(double x, double y, const ZVRValue& text) const { Call(g_Func_draw_text, {Num(x), Num(y), text}, self); }
    double M() const { return Number(Call(g_Func_string_height, {Text("M")}, self)); }
};

void Put(const ZVRValue& widget, const char* name, double value) { SetInstanceVariable(widget, name, Num(value)); }
double Get(const ZVRValue& widget, const char* name) { return Number(InstanceVariable(widget, name)); }

// The loaded picture, stretched to the square, becomes the account's
// picture: written raw, then queued with the account file.
void SavePicture(CInstance* self) {
    Set(self, "save_surface", ZVRValue::Bool(false));
    if (!Truthy(Call(g_Func_sprite_exists, {FieldOf(self, "sprite"_held)}, self))) return;
    const ZVRValue surface = PictureSurfaceAsTarget(self, kWizardPicture);
    Call(g_Func_draw_sprite_stretched,
         {FieldOf(self, "sprite"_held), Num(kCurrentFrame), Num(0), Num(0), Num(kWizardPicture), Num(kWizardPicture)},
         self);
    Call(g_Func_surface_reset_target, {}, self);

    // Without a signed-in row there is no folder to keep the picture in.
    const bool account = AccountRows() > 0;
    if (account) {
        const ZVRValue buffer = Call(g_Func_buffer_create, {Num(1), Num(1), Num(1)}, self);
        Call(g_Func_buffer_get_surface, {buffer, surface, Num(0)}, self);
        const ZVRValue row = Element(Global("accounts"_held), 0);
        Call(g_Func_buffer_save, {buffer, Text(TextOf(Element(row, 3)) + TextOf(Global("slash"_held)) + "profile.png")},
             self);
        Call(g_Func_buffer_delete, {buffer}, self);
    }
    FinishPictureSave(self, surface, account);
}

// The teacher's message in its shaded box; the running y below it.
double DrawMessage(const Pen& p, CInstance* self, double W, double y) {
    p.Font(Num(kFontWizardText));
    p.HAlign(kAlignLeft);
    const double wMessage = NumberField(self, "w_message"_held), left = (W - wMessage) / 2;
    p.Words(left, y, Text("A message from your teacher:"));
    const double lh = p.M();
    y += lh + kGap;
    RunScript(ktl_Script_sc_text_multiline, self,
              {Global("student_wizard_text"_held), Num(wMessage - 2 * kInset), ZVRValue::Bool(true)});
    const ZVRValue lines = FieldOf(self, "line"_held);
    const double n = Number(RunScript(ktl_Script_sc_array_length, self, {lines}));
    p.Colour(Call(g_Func_merge_colour, {Global("accent"_held), Global("primary"_held), Num(kMessageShade)}, self));
    p.Box(left, y, left + wMessage, y + n * lh + kGap);
    p.Colour(Global("primary_inverse"_held));
    const ZVRValue lineHeight = Global("event_height_max"_held);
    SetGlobal("event_height_max", Num(lh));
    RunScript(ktl_Script_sc_draw_text_links, self,
              {Num(left + kInset), Num(y + kInset), lines, FieldOf(self, "line_links"_held), Num(0), Num(0),
               Global("blue"_held), ZVRValue::Bool(false), ZVRValue::Bool(true)});
    SetGlobal("event_height_max", lineHeight);
    return y + n * lh + kGap + lh;
}

void DrawSpinner(CInstance* self, double x, double y) {
    const double scale = (kWizardPicture + 4) / kSpinnerSize;
    Call(g_Func_draw_sprite_ext,
         {Num(kSpriteLoading), Num(0), Num(x), Num(y), Num(scale), Num(scale), Num(-Number(Global("angle"_held))),
          Global("accent"_held), Num(1)},
         self);
    double angle = Number(Global("angle"_held)) + Number(Global("angle_increment"_held));
    if (angle > kAngleWrap) angle -= kAngleWrap;
    SetGlobal("angle", Num(angle));
}

// Page 2: the picture with its frame, accent ring, spinner and edit badge.
void DrawPicturePage(const Pen& p, CInstance* self, double W, double y) {
    const double size = kWizardPicture, left = (W - size) / 2;
    const auto stretched = [&](const ZVRValue& sprite, double frame) {
        Call(g_Func_draw_sprite_stretched, {sprite, Num(frame), Num(left), Num(y), Num(size), Num(size)}, self);
    };
    // A pick that gave no sprite shows the default picture, not an error.
    const ZVRValue sprite = FieldOf(self, "sprite"_held);
    stretched(Truthy(Call(g_Func_sprite_exists, {sprite}, self)) ? sprite : Num(kSpriteProfileDefault), 0);
    // The frame covers the square's corners in the colour behind the
    // picture, as on the other screens, so the picture shows as a disc in
    // either theme.
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(kSpriteProfileFrame), Num(kPictureFrame), Num(left), Num(y), Num(size), Num(size), Global("primary"_held),
          Num(1)},
         self);
    p.Colour(Global("accent"_held));
    for (double i = kRingFrom; i < kRingTo; i += kRingStep)
        Call(g_Func_draw_circle, {Num(W / 2), Num(y + size / 2), Num(size / 2 + i), ZVRValue::Bool(true)}, self);
    if (FlagField(self, "save_loading"_held)) DrawSpinner(self, W / 2 + 1, y + size / 2 + 1);

    const double lw = 1, bh = Number(Global("event_height_max"_held)) * kBadgeLines;
    p.Colour(PointerOnWizardPicture(self) ? Call(g_Func_merge_colour,
                                                 {Global("primary"_held), Global("accent"_held),
                                                  Num(Number(Global("alpha_highlight"_held)) * 2)},
                                                 self)
                                          : Global("primary"_held));
    p.Box(left + size - bh - lw - 1, y + size - bh - lw, left + size + lw - 1, y + size + lw);
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(kSpritePictureBadge), Num(0), Num(left + size - bh), Num(y + size - bh), Num(bh), Num(bh),
          Global("primary_inverse"_held), Num(1)},
         self);
}

}  // namespace

ZVRValue& ktl_Object_ob_student_wizard_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    static_assert(kProfileBytes == 40000);
    if (FlagField(self, "save_surface"_held)) SavePicture(self);

    const Pen p{self};
    const double W = Number(BuiltinVariable("room_width"_held, self)),
                 R = Number(BuiltinVariable("room_height"_held, self));
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    p.Colour(Global("accent"_held));
    p.Box(0, 0, W, R);
    p.Colour(Global("primary"_held));
    p.Box(x, y, x + NumberField(self, "w"_held), y + NumberField(self, "h"_held));

    p.Font(Num(kFontWizardTitle));
    p.HAlign(kAlignCentre);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    p.Colour(Global("primary_inverse"_held));
    double running = y * 2;
    p.Words(W / 2, running, Text("Welcome to Tovarin!"));
    running += p.M() + kGap;
    if (!TextOf(Global("student_wizard_text"_held)).empty()) running = DrawMessage(p, self, W, running);

    p.HAlign(kAlignCentre);
    running = std::floor(std::max(running, R / 2));
    const int page = int(NumberField(self, "options_index"_held));
    p.Words(W / 2, running, Element(FieldOf(self, "options"_held), page));
    running += p.M() + kGap;
    Set(self, "image_yy", Num(running));

    const ZVRValue picker = FieldOf(self, "color_id"_held), name = FieldOf(self, "name_id"_held);
    const double hidden = R + kHiddenBelow;
    if (page == kPageColour) {
        Put(picker, "x", (W - Get(picker, "w")) / 2);
        Put(picker, "y", running);
        Put(name, "y", hidden);
        running += Get(picker, "h") + kGap;
    } else if (page == kPageName) {
        Put(name, "x", (W - Get(name, "w")) / 2);
        Put(name, "y", running);
        Put(picker, "y", hidden);
        running += Get(name, "h") + kGap + kGap;
    } else {
        Put(picker, "y", hidden);
        Put(name, "y", hidden);
        DrawPicturePage(p, self, W, running);
        running += kWizardPicture + kGap;
    }

    Put(FieldOf(self, "previous_id"_held), "y", running);
    Put(FieldOf(self, "next_id"_held), "y", running);
    p.HAlign(kAlignLeft);
    p.Font(Global("font_main"_held));
    return result;
}
