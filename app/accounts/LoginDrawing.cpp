// The login screen's drawing: the dark red pill (upper disc with "Login
// As" and the saved accounts, band, lower disc with the page's inner disc),
// the rows with their hover, the page captions, the new account's picture
// with ring and badge; in Draw End the download dots and the spinners.
//
// The dot ring draws nothing while the controller's `max_downloads` is not
// above 0 and clamps its fraction to 0-1, so its loop always ends.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/accounts/LoginPicture.h"
#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/PaintInputs.h"
#include "app/core/Scripts.h"
#include "runtime/sprites/SpriteTable.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

// The texts on the red upper half ("Login As", the saved accounts' names):
// the base colour that reads on the red. The page colour, drawn there in
// both themes, was the dark theme's dark grey on dark red (2.1:1).
ZVRValue OnRed(CInstance* self) { return RunScript(ktl_Script_sc_text_color, self, {Num(kDarkRed)}); }
constexpr double kDefaultFrame = 1, kFrameFrame = 4, kBadgeFrame = 0, kSpinnerFrame = 1;
constexpr double kSpinnerSize = 256;
constexpr double kAngleWrap = 365;
constexpr double kDotRadius = 5, kDotStep = 2;
constexpr const char* kLoginAs = "Login As";
constexpr const char* kAddUser = "Add User";

struct Canvas {
    CInstance* self;
    void Colour(const ZVRValue& c) const { Call(g_Func_draw_set_colour, {c}, self); }
    void Alpha(double a) const { Call(g_Func_draw_set_alpha, {Num(a)}, self); }
    void Font(const char* global) const { SetDrawFont(Global(global), self); }
    void HAlign(double a) const { Call(g_Func_draw_set_halign, {Num(a)}, self); }
    void VAlign(double a) const { Call(g_Func_draw_set_valign, {Num(a)}, self); }
    void Disc(double x, double y, double r) const {
        Call(g_Func_draw_circle, {Num(x), Num(y), Num(r), ZVRValue::Bool(false)}, self);
    }
    void Ring(double x, double y, double r) const {
        Call(g_Func_draw_circle, {Num(x), Num(y), Num(r), ZVRValue::Bool(true)}, self);
    }
    void Box(double x1, double y1, double x2, double y2) const {
        Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)}, self);
    }
    void Words(double x, double y, const ZVRValue& text) const { Call(g_Func_draw_text, {Num(x), Num(y), text}, self); }
    void Stretched(const ZVRValue& sprite, double frame, double x, double y, double w, double h, const ZVRValue& tint,
                   double alpha) const {
        Call(g_Func_draw_sprite_stretched_ext, {sprite, Num(frame), Num(x), Num(y), Num(w), Num(h), tint, Num(alpha)},
             self);
    }
};

bool SpriteExists(CInstance* self, const ZVRValue& sprite) {
    return Truthy(Call(g_Func_sprite_exists, {sprite}, self));
}

void DrawRow(const Canvas& c, CInstance* self, int i, double W, double r, double H, bool windowOpen) {
    const double top = RowTop(self, i), side = 2 * H, left = W / 2 - r;
    const double highlight = 2 * Number(Global("alpha_highlight"_held));
    const bool hovered = !windowOpen && PointerInRow(self, i);
    if (hovered) {
        c.Alpha(highlight);
        c.Box(left, top, W / 2 + r, top + side);
        c.Alpha(1);
    }
    const ZVRValue row = Element(FieldOf(self, "list"_held), i);
    const ZVRValue picture = Element(row, 0);
    if (Number(picture, -1) != kSpriteProfileDefault && SpriteExists(self, picture))
        c.Stretched(picture, kCurrentFrame, left + 10, top, side, side, Num(0xFFFFFF), 1);
    else
        c.Stretched(Num(kSpriteProfileDefault), kDefaultFrame, left + 10, top, side, side, Num(0xFFFFFF), 1);
    c.Stretched(Num(kSpriteProfileFrame), kFrameFrame, left + 10, top, side, side, Num(kDarkRed), 1);
    if (hovered)
        c.Stretched(Num(kSpriteProfileFrame), kFrameFrame, left + 10, top, side, side, Global("primary"_held),
                    highlight);
    c.HAlign(kAlignLeft);
    c.Colour(OnRed(self));
    c.Font("font_button");
    c.Words(std::floor(left + side + 15), std::floor(top + H), Element(row, 1));
    c.Font("font_main");
}

// The new account's picture: the picked image (kept in the surface that
// Finish saves) or the default, its frame, ring and badge.
void DrawPicture(const Canvas& c, CInstance* self, double H) {
    const double cx = NumberField(self, "center_x"_held), cy = NumberField(self, "center_y"_held);
    const double half = kPictureSide / 2;
    const ZVRValue image = FieldOf(self, "image"_held);
    if (Number(image, -1) != -1 && SpriteExists(self, image)) {
        ZVRValue surface = FieldOf(self, "surface_to_save"_held);
        if (!SurfaceExists(surface)) {
            surface = Call(g_Func_surface_create, {Num(kPictureSide), Num(kPictureSide)}, self);
            Set(self, "surface_to_save"_held, surface);
        }
        Call(g_Func_surface_set_target, {surface}, self);
        c.Alpha(1);
        Call(g_Func_draw_clear_alpha, {Global("primary"_held), Num(0)}, self);
        c.Stretched(image, kCurrentFrame, 0, 0, kPictureSide, kPictureSide, Num(0xFFFFFF), 1);
        Call(g_Func_surface_reset_target, {}, self);
        c.Stretched(image, kCurrentFrame, cx - half, cy - half, kPictureSide, kPictureSide, Num(0xFFFFFF), 1);
    } else {
        c.Stretched(Num(kSpriteProfileDefault), kDefaultFrame, cx - half, cy - half, kPictureSide, kPictureSide,
                    Num(0xFFFFFF), 1);
    }
    c.Stretched(Num(kSpriteProfileFrame), kFrameFrame, cx - half, cy - half, kPictureSide, kPictureSide,
                Global("primary"_held), 1);
    c.Colour(Num(kDarkRed));
    for (int k = 0; k * 0.7 < 3; ++k) c.Ring(cx - 1, cy - 1, 48 + k * 0.7);
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const bool over = mx >= cx - half && mx <= cx + half && my >= cy - half && my <= cy + half;
    c.Colour(over ? Call(g_Func_merge_colour,
                         {Global("primary"_held), Num(kDarkRed), Num(2 * Number(Global("alpha_highlight"_held)))}, self)
                  : Global("primary"_held));
    c.Box(cx + 48 - H, cy + 49 - H, cx + 50, cy + 51);
    c.Stretched(Num(kSpritePictureBadge), kBadgeFrame, cx + 50 - H, cy + 50 - H, H, H, Global("primary_inverse"_held),
                1);
}

// A spinner at (x, y) scaled by `scale`, then the shared angle advances.
void Spinner(const Canvas& c, double x, double y, double scale) {
    c.Colour(Global("primary"_held));
    Call(g_Func_draw_sprite_ext,
         {Num(kSpriteLoading), Num(kSpinnerFrame), Num(x), Num(y), Num(scale), Num(scale),
          Num(-Number(Global("angle"_held))), Global("primary"_held), Num(1)},
         c.self);
    double angle = Number(Global("angle"_held)) + Number(Global("angle_increment"_held));
    if (angle > kAngleWrap) angle -= kAngleWrap;
    SetGlobal("angle", Num(angle));
}

void DownloadDots(const Canvas& c, CInstance* controller, double W, double centreY, double r) {
    const double most = NumberField(controller, "max_downloads"_held);
    if (!(most > 0)) return;
    const double received =
        NumberField(controller, "downloaded_fully"_held) + NumberField(controller, "download_partials"_held);
    const double end = std::clamp(received / most, 0.0, 1.0) * 360;
    c.Colour(Num(kDarkBlue));
    for (double i = 0; i < end; i += kDotStep) {
        const double a = (-i - 90) * std::numbers::pi / 180;
        c.Disc(W / 2 + std::cos(a) * (r - 3), centreY + std::sin(a) * (r - 3), kDotRadius);
    }
}

// The pill: the upper disc with "Login As" and the saved accounts' rows,
// the band, the lower disc with the page's inner disc and, but on the page
// after registration, "Add User". It leaves the colour the theme's inverse,
// the main font and the text aligned centre and top.
void DrawPill(CInstance* self, bool welcome) {
    const Canvas c{self};
    const double W = Number(BuiltinVariable("room_width"_held, self)),
                 R = Number(BuiltinVariable("room_height"_held, self));
    const double r = NumberField(self, "radius"_held), o = NumberField(self, "h_offset"_held);
    const double H = Number(Global("event_height_max"_held));
    c.HAlign(kAlignCentre);
    c.VAlign(kAlignMiddle);
    c.Colour(Num(kDarkRed));
    c.Disc(W / 2, R / 2 - o, r);
    c.Box(W / 2 - r, std::ceil(R / 2 - o), std::floor(W / 2 + r), R / 2 + o);
    c.Colour(OnRed(self));
    c.Font("font_button_bold");
    c.Words(std::floor(W / 2), std::floor(R / 2 - o - r / 2), Text(kLoginAs));
    c.Font("font_main");
    const bool windowOpen = MessageWindowOpen();
    for (int i = 0; i < SavedRows(self); ++i) {
        c.Colour(Global("primary"_held));
        DrawRow(c, self, i, W, r, H, windowOpen);
    }
    const double lowerY = std::ceil(R / 2 + o);
    c.Colour(Num(kDarkRed));
    c.Disc(W / 2, lowerY, r);
    c.Colour(Global("primary"_held));
    c.Disc(W / 2, lowerY, r - 10);
    c.Colour(Global("primary_inverse"_held));
    c.HAlign(kAlignCentre);
    c.Font("font_button");
    if (!welcome) c.Words(std::floor(W / 2), std::floor(R / 2 + o - r + 2.5 * H), Text(kAddUser));
    c.Font("font_main");
    c.VAlign(kAlignTop);
}

void DrawPillOfPage(CInstance* self) { DrawPill(self, false); }

// ---- the pill kept as a picture (LoginPicture.h) ------------------------------------

const FieldName kPillSurface("pill_surface"), kPillInputs("pill_inputs"), kPillRows("pill_rows"), kPillBox("pill_box");

// Everything the pill of the sign-in and registration pages is drawn from,
// but its rows: the room's size and the pill's measures, the theme's colours
// and fonts (the theme also tints the background beneath), the hover tint,
// the drawing state it starts from, the surface it is kept in, and the
// generation of the rows' frame sprite's pixels (which also moves on when a
// texture, a font's among them, gets new pixels). The circles' precision is
// the screen's own, set at its start and nowhere else.
PaintInputs PillInputs(CInstance* self, const ZVRValue& surface, bool windowOpen, int rows) {
    return PaintInputs(surface, BuiltinVariable("room_width"_held, self), BuiltinVariable("room_height"_held, self),
                       FieldOf(self, "radius"_held), FieldOf(self, "h_offset"_held), Global("event_height_max"_held),
                       Global("primary"_held), Global("primary_inverse"_held), Global("dark_mode"_held),
                       Global("alpha_highlight"_held), Global("font_button_bold"_held), Global("font_main"_held),
                       Global("font_button"_held), ZVRValue::Bool(windowOpen), Call(g_Func_draw_get_alpha, {}, self),
                       Call(g_Func_gpu_get_blendenable, {}, self), Num(rows),
                       Num(double(Sprite_PixelGeneration(kSpriteProfileFrame))));
}

// What a saved account's row is drawn from: its picture (the sprite, whether
// it exists and the generation of its pixels), its name and its hover.
constexpr int kRowInputs = 5;
struct RowLook {
    ZVRValue values[kRowInputs];
    bool hovered = false;
};

RowLook LookOfRow(CInstance* self, int row, bool windowOpen) {
    const ZVRValue account = Element(FieldOf(self, "list"_held), row);
    const ZVRValue picture = Element(account, 0);
    const int index = int(Number(picture, -1));
    RowLook look;
    look.hovered = !windowOpen && PointerInRow(self, row);
    look.values[0] = picture;
    look.values[1] = ZVRValue::Bool(index != kSpriteProfileDefault && SpriteExists(self, picture));
    look.values[2] = Num(double(Sprite_PixelGeneration(index)));
    look.values[3] = Element(account, 1);
    look.values[4] = ZVRValue::Bool(look.hovered);
    return look;
}

// Whether every row looks as the kept picture holds it (`painted`, the rows'
// values one after another); `anyHovered` tells whether a row is hovered.
bool RowsAsPainted(CInstance* self, const ZVRValue& painted, int rows, bool windowOpen, bool* anyHovered) {
    *anyHovered = false;
    const bool counted = KIND_OF(&painted) == KIND_ARRAY && Length(painted) == rows * kRowInputs;
    bool same = counted;
    for (int i = 0; i < rows; ++i) {
        const RowLook look = LookOfRow(self, i, windowOpen);
        *anyHovered = *anyHovered || look.hovered;
        for (int k = 0; same && k < kRowInputs; ++k)
            same = look.values[k] == ElementInPlace(painted, i * kRowInputs + k);
    }
    return same;
}

ZVRValue RowsArray(CInstance* self, int rows, bool windowOpen) {
    ZVRValue array = Array({});
    for (int i = rows - 1; i >= 0; --i) {
        const RowLook look = LookOfRow(self, i, windowOpen);
        for (int k = kRowInputs - 1; k >= 0; --k) SetElement(array, i * kRowInputs + k, look.values[k]);
    }
    return array;
}

// A text's box as draw_text places it, with a line's height around it for
// the parts of letters that reach past their advance.
void AddText(PictureBox& box, const Canvas& c, const char* font, const ZVRValue& text, double x, double y,
             bool centred) {
    c.Font(font);
    const double w = Number(Call(g_Func_string_width, {text}, c.self));
    const double h = Number(Call(g_Func_string_height, {text}, c.self));
    const double left = centred ? x - w / 2 : x;
    box.Add(left - h, y - h / 2 - h, left + w + h, y + h / 2 + h);
}

// Every pixel the pill's draws can reach (DrawPill), two pixels more around
// each shape.
PictureBox PillBox(CInstance* self) {
    const Canvas c{self};
    const double W = Number(BuiltinVariable("room_width"_held, self)),
                 R = Number(BuiltinVariable("room_height"_held, self));
    const double r = NumberField(self, "radius"_held), o = NumberField(self, "h_offset"_held);
    const double H = Number(Global("event_height_max"_held));
    constexpr double m = 2;
    PictureBox box;
    box.Add(W / 2 - r - m, R / 2 - o - r - m, W / 2 + r + m, R / 2 - o + r + m);
    box.Add(W / 2 - r - m, std::ceil(R / 2 - o) - m, std::floor(W / 2 + r) + 1 + m, R / 2 + o + 1 + m);
    const double lowerY = std::ceil(R / 2 + o);
    box.Add(W / 2 - r - m, lowerY - r - m, W / 2 + r + m, lowerY + r + m);
    AddText(box, c, "font_button_bold", Text(kLoginAs), std::floor(W / 2), std::floor(R / 2 - o - r / 2), true);
    AddText(box, c, "font_button", Text(kAddUser), std::floor(W / 2), std::floor(R / 2 + o - r + 2.5 * H), true);
    for (int i = 0; i < SavedRows(self); ++i) {
        const double top = RowTop(self, i), side = 2 * H, left = W / 2 - r;
        box.Add(left - m, top - m, W / 2 + r + 1 + m, top + side + 1 + m);
        AddText(box, c, "font_button", Element(Element(FieldOf(self, "list"_held), i), 1), std::floor(left + side + 15),
                std::floor(top + H), false);
    }
    c.Font("font_main");
    return box.Clipped(W, R);
}

ZVRValue BoxArray(const PictureBox& box) {
    return Array({Num(box.left), Num(box.top), Num(box.right), Num(box.bottom)});
}
PictureBox BoxOf(const ZVRValue& array) {
    return {Number(ElementInPlace(array, 0)), Number(ElementInPlace(array, 1)), Number(ElementInPlace(array, 2)),
            Number(ElementInPlace(array, 3))};
}

// The pill from its kept picture, painted again first when anything it is
// drawn from changed; then the drawing state DrawPill leaves.
void DrawKeptPill(CInstance* self) {
    bool fresh = false;
    const ZVRValue surface = KeepRoomSizedSurface(self, kPillSurface.Text(), &fresh);
    const bool windowOpen = MessageWindowOpen();
    const int rows = SavedRows(self);
    const PaintInputs inputs = PillInputs(self, surface, windowOpen, rows);
    bool anyHovered = false;
    const bool rowsSame = RowsAsPainted(self, FieldOf(self, kPillRows), rows, windowOpen, &anyHovered);
    PictureBox box;
    if (!fresh && rowsSame && inputs.SameAs(FieldOf(self, kPillInputs))) {
        box = BoxOf(FieldOf(self, kPillBox));
    } else {
        box = PillBox(self);
        PaintKeptPicture(self, surface, box, ApplicationSurface(self), DrawPillOfPage);
        SetField(self, kPillInputs, inputs.ToArray());
        SetField(self, kPillRows, RowsArray(self, rows, windowOpen));
        SetField(self, kPillBox, BoxArray(box));
    }
    if (!box.Empty()) CopyKeptPicture(self, surface, box);
    const Canvas c{self};
    if (anyHovered) c.Alpha(1);
    c.Colour(Global("primary_inverse"_held));
    c.HAlign(kAlignCentre);
    c.Font("font_main");
    c.VAlign(kAlignTop);
}

}  // namespace

ZVRValue& ktl_Object_ob_login_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const bool welcome = NumberField(self, "mode"_held) == kPageWelcome;
    if (!welcome && RoomDrawnLikeAKeptSurface(self)) {
        DrawKeptPill(self);
        return result;
    }
    DrawPill(self, welcome);
    if (!welcome) return result;
    const Canvas c{self};
    const double W = Number(BuiltinVariable("room_width"_held, self)),
                 R = Number(BuiltinVariable("room_height"_held, self));
    const double o = NumberField(self, "h_offset"_held);
    const double H = Number(Global("event_height_max"_held));
    c.Font("font_button_bold");
    c.HAlign(kAlignCentre);
    c.Colour(Global("primary_inverse"_held));
    c.Words(std::floor(W / 2), std::floor(R / 2 + o - 5.5 * H), Text("Hi, " + TypedText(self, "first_name_id") + "!"));
    c.Font("font_main");
    c.Words(std::floor(W / 2), std::floor(R / 2 + o - 4 * H), Text("Your new account has\nbeen successfully created"));
    DrawPicture(c, self, H);
    return result;
}

ZVRValue& ktl_Object_ob_login_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const Canvas c{self};
    const double W = Number(BuiltinVariable("room_width"_held, self)),
                 R = Number(BuiltinVariable("room_height"_held, self));
    const double r = NumberField(self, "radius"_held), o = NumberField(self, "h_offset"_held);
    CInstance* controller = FirstInstance(kObjectPersistent);
    const bool signingIn = controller && Alarm(controller, kFallbackAlarm) > 0;
    if (signingIn || Alarm(self, 1) > 0) {
        const ZVRValue downloads = FieldOf(controller, "list_of_downloads"_held);
        if (signingIn && Truthy(Call(g_Func_ds_exists, {downloads, Num(2)}, self)) &&
            Number(Call(g_Func_ds_list_size, {downloads}, self)) > 0)
            DownloadDots(c, controller, W, std::ceil(R / 2 + o), r);
        Spinner(c, W / 2, std::ceil(R / 2 + o), r * 2 / kSpinnerSize);
    }
    if (FlagField(self, "save_loading"_held))
        Spinner(c, NumberField(self, "center_x"_held), NumberField(self, "center_y"_held), kPictureSide / kSpinnerSize);
    return result;
}
