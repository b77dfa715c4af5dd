// The account selector's life and its drop-down: the accounts' pictures as
// sprites, opening and closing the panel on a left press anywhere, the
// panel's buttons and their places, and the helpers its other units share.
#include "app/accounts/AccountSelector.h"

#include <algorithm>
#include <cmath>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace tovarin::accounts {

bool TextMenuOpen() {
    CInstance* bar = FirstInstance(kObjectToolbarText);
    return bar && NumberField(bar, "selected_1"_held, kMenuClosed) != kMenuClosed;
}

CInstance* LiveWidget(CInstance* selector, const char* name) {
    const ZVRValue id = FieldOf(selector, name);
    if (Number(id, kNoInstance) == kNoInstance || !InstanceExists(id)) return nullptr;
    return InstanceOf(id);
}

namespace {

// Free room on each side of what the panel holds, as around the name field.
constexpr double kPanelMargin = 10;

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

}  // namespace

bool PointerOnHeader(CInstance* s) {
    const double x = NumberField(s, "x"_held), y = NumberField(s, "y"_held), mx = MouseX(s), my = MouseY(s);
    return NumberField(s, "x_top"_held) <= mx && mx <= x + NumberField(s, "w"_held) && y <= my &&
           my <= y + NumberField(s, "h"_held);
}

bool PointerOnPanel(CInstance* s) {
    const double x = NumberField(s, "x"_held), y = NumberField(s, "y"_held), h = NumberField(s, "h"_held);
    const double mx = MouseX(s), my = MouseY(s);
    return x <= mx && mx <= x + NumberField(s, "dropdown_w"_held) && y + h <= my &&
           my <= y + h + NumberField(s, "dropdown_h"_held);
}

std::string Greeting(CInstance* s) {
    const std::string name = TextOf(Element(Element(FieldOf(s, "list"_held), 0), 1));
    return "Hi, " + name.substr(0, name.find(' '));
}

double PanelWidth(CInstance* s) {
    const double header = NumberField(s, "w"_held);
    if (!FlagField(s, "dropdown"_held)) return header;
    double need = header;
    for (const char* widget : {"switch_user_id", "sign_out_id", "edit_account_name_id"})
        if (CInstance* b = LiveWidget(s, widget)) need = std::max(need, NumberField(b, "w"_held) + 2 * kPanelMargin);
    SetDrawFont(Global("font_button_bold"_held), s);
    need = std::max(need, Number(Call(g_Func_string_width, {Text(Greeting(s))}, s)) + 2 * kPanelMargin);
    SetDrawFont(Global("font_main"_held), s);
    const double room = Number(BuiltinVariable("room_width"_held, s)) - NumberField(s, "x"_held);
    const double fit = std::floor(std::min(need, room));
    return fit > header ? fit : header;
}

bool PointerOnBigPicture(CInstance* s) {
    const double half = NumberField(s, "account_image_big"_held) / 2;
    const double cx = NumberField(s, "x"_held) + NumberField(s, "center_x"_held);
    const double cy = NumberField(s, "y"_held) + NumberField(s, "center_y"_held);
    const double mx = MouseX(s), my = MouseY(s);
    return cx - half <= mx && mx <= cx + half && cy - half <= my && my <= cy + half;
}

ZVRValue ShownPicture(CInstance* s) {
    const ZVRValue picture = Element(Element(FieldOf(s, "list"_held), 0), 0);
    double sprite = -1;
    if (NumberOf(picture, &sprite) && sprite != kSpriteProfileDefault &&
        Truthy(Call(g_Func_sprite_exists, {picture}, s)))
        return picture;
    return Num(kSpriteProfileDefault);
}

void CommitNameField(CInstance* s) {
    if (CInstance* field = LiveWidget(s, "account_name_text_id")) {
        const ZVRValue typed = FieldOf(field, "text_actual"_held);
        if (!TextOf(typed).empty()) {
            ZVRValue list = FieldOf(s, "list"_held);
            ZVRValue first = Element(list, 0);
            SetElement(first, 1, typed);
            SetElement(list, 0, first);
            Set(s, "list", list);
        }
        Call(g_Func_instance_destroy, {Me(field)}, s);
    }
    Set(s, "account_name_text_id", Num(kNoInstance));
}

void StoreShownName(CInstance* s) {
    if (AccountRows() == 0 || Length(FieldOf(s, "list"_held)) == 0) return;
    ZVRValue accounts = Global("accounts"_held);
    ZVRValue first = Element(accounts, 0);
    SetElement(first, 1, Element(Element(FieldOf(s, "list"_held), 0), 1));
    SetElement(accounts, 0, first);
    SetGlobal("accounts", accounts);
}

}  // namespace tovarin::accounts

namespace {

using namespace tovarin::accounts;

// The raw 100 x 100 "profile.png" of an account row as a sprite, or the
// default picture when the row has none or it cannot be read.
ZVRValue SavedPicture(CInstance* self, const ZVRValue& row, double side) {
    const std::string path = TextOf(Element(row, 3)) + TextOf(Global("slash"_held)) + kProfileFile;
    if (!Truthy(Element(row, 0)) || !Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)})))
        return Num(kSpriteProfileDefault);
    const ZVRValue buffer = Call(g_Func_buffer_load, {Text(path)}, self);
    if (Number(buffer, -1) < 0) return Num(kSpriteProfileDefault);
    const ZVRValue surface = Call(g_Func_surface_create, {Num(side), Num(side)}, self);
    Call(g_Func_buffer_set_surface, {buffer, surface, Num(0)}, self);
    Call(g_Func_buffer_delete, {buffer}, self);
    const ZVRValue sprite = Call(
        g_Func_sprite_create_from_surface,
        {surface, Num(0), Num(0), Num(side), Num(side), ZVRValue::Bool(false), ZVRValue::Bool(false), Num(0), Num(0)},
        self);
    Call(g_Func_surface_free, {surface}, self);
    return Number(sprite, -1) < 0 ? Num(kSpriteProfileDefault) : sprite;
}

// A button of the drop-down on the top layer, drawn into the selector's
// surface, as wide as its caption in the button font plus a row's height.
ZVRValue MakeButton(CInstance* self, const char* caption) {
    const ZVRValue button =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayerTop), Num(kObjectButton)}, self);
    SetInstanceVariable(button, "text", Text(caption));
    SetInstanceVariable(button, "h", Global("height_mid"_held));
    SetDrawFont(Global("font_button"_held), self);
    const double w =
        std::floor(Number(Call(g_Func_string_width, {Text(caption)}, self)) + Number(Global("event_height_max"_held)));
    SetDrawFont(Global("font_main"_held), self);
    SetInstanceVariable(button, "w", Num(w));
    SetInstanceVariable(button, "draw_to_surface", Me(self));
    return button;
}

void AccentOnPrimary(const ZVRValue& button) {
    SetInstanceVariable(button, "color", Global("primary"_held));
    SetInstanceVariable(button, "color_background", Global("accent"_held));
}

void DestroyWidget(CInstance* self, const char* name) {
    if (LiveWidget(self, name)) Call(g_Func_instance_destroy, {FieldOf(self, name)}, self);
    Set(self, name, Num(kNoInstance));
}

void Place(CInstance* widget, double x, double y) {
    SetField(widget, "x", Num(x));
    SetField(widget, "y", Num(y));
}

}  // namespace

ZVRValue& ktl_Object_ob_account_selector_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The header lies over the sidebar's backdrop, which shares its layer:
    // the selector goes one step above the layer (the menu bar, whose open
    // list drops over the header, goes two).
    const ZVRValue layer = BuiltinVariable("layer"_held, self);
    Set(self, "depth", Num(Number(Call(g_Func_layer_get_depth, {layer}, self)) - 1));
    const double side = kPictureSide;
    Set(self, "account_image_big", Num(side));
    Set(self, "list", Num(0));
    ZVRValue list = Num(0);
    for (int i = 0; i < AccountRows(); ++i) {
        const ZVRValue row = Element(Global("accounts"_held), i);
        ZVRValue entry = Array({SavedPicture(self, row, side)});
        for (int f = 1; f < kAccountFields; ++f) SetElement(entry, f, Element(row, f));
        SetElement(list, i, entry);
    }
    Set(self, "list", list);
    const double width = Number(Global("ob_calendar_course_selector_width"_held)) + 5;
    const double row = Number(Global("event_height_max"_held));
    Set(self, "w", Num(width));
    Set(self, "h", Num(row * 2));
    Set(self, "dropdown_w", Num(width));
    Set(self, "dropdown_h", Num(side + Number(Global("height_mid"_held)) * 3 + row + 50));
    Set(self, "dropdown", ZVRValue::Bool(false));
    for (const char* widget : {"switch_user_id", "sign_out_id", "edit_account_name_id", "account_name_text_id"})
        Set(self, widget, Num(kNoInstance));
    Set(self, "surface", Num(-1));
    Set(self, "center_x", Num(width / 2));
    Set(self, "center_y", Num(row * 2 + side / 2 + 10));
    Set(self, "surface_to_save", Num(-1));
    Set(self, "save_surface", ZVRValue::Bool(false));
    Set(self, "save_loading", ZVRValue::Bool(false));
    Set(self, "x_top", Num(0));
    return result;
}

// Every sprite the selector made for `list` goes, whatever `accounts` holds
// by now (a switch rebuilds it before the room ends); the default stays.
ZVRValue& ktl_Object_ob_account_selector_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    const ZVRValue list = FieldOf(self, "list"_held);
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue sprite = Element(Element(list, i), 0);
        double index = -1;
        if (!NumberOf(sprite, &index) || index == kSpriteProfileDefault) continue;
        if (Truthy(Call(g_Func_sprite_exists, {sprite}, self))) Call(g_Func_sprite_delete, {sprite}, self);
    }
    return result;
}

// A left press anywhere: the header opens or closes the drop-down, the
// large picture starts a pick, any other press outside the panel closes it.
// The press reaches every instance, so an open text menu or message window
// (whose own press it is) holds it back here.
ZVRValue& ktl_Object_ob_account_selector_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (TextMenuOpen() || MessageWindowOpen()) return result;
    if (PointerOnHeader(self)) {
        const bool open = !FlagField(self, "dropdown"_held);
        Set(self, "dropdown", ZVRValue::Bool(open));
        Call(g_Func_event_user, {Num(open ? kUserOpen : kUserClose)}, self);
        return result;
    }
    if (!FlagField(self, "dropdown"_held)) return result;
    if (PointerOnPanel(self)) {
        if (PointerOnBigPicture(self))
            RunScript(ktl_Script_sc_get_open_filename, self, {Text(kPictureFilter), Text(""), ZVRValue::Bool(true)});
        return result;
    }
    Set(self, "dropdown", ZVRValue::Bool(false));
    Call(g_Func_event_user, {Num(kUserClose)}, self);
    return result;
}

// Opening: the buttons that fit the account, then their places.
ZVRValue& ktl_Object_ob_account_selector_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const bool teacherInside = Truthy(Global("loaded_student_from_teacher"_held));
    const ZVRValue sw = MakeButton(self, teacherInside ? "Return to teacher account" : "Switch Users");
    SetInstanceVariable(sw, "color", Global("accent"_held));
    Set(self, "switch_user_id", sw);
    if (!teacherInside) {
        const ZVRValue forget = MakeButton(self, "Forget account");
        AccentOnPrimary(forget);
        Set(self, "sign_out_id", forget);
    }
    const ZVRValue rename = MakeButton(self, "Change name");
    AccentOnPrimary(rename);
    Set(self, "edit_account_name_id", rename);
    Call(g_Func_event_user, {Num(kUserLayout)}, self);
    return result;
}

// Closing: the buttons go; a name still being edited is kept and saved.
ZVRValue& ktl_Object_ob_account_selector_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    for (const char* widget : {"switch_user_id", "sign_out_id", "edit_account_name_id"}) DestroyWidget(self, widget);
    if (LiveWidget(self, "account_name_text_id")) {
        CommitNameField(self);
        StoreShownName(self);
        if (AccountRows() > 0) RunScript(ktl_Script_sc_save_account, self);
    }
    Set(self, "account_name_text_id", Num(kNoInstance));
    Set(self, "dropdown_w", FieldOf(self, "w"_held));
    return result;
}

// Layout: the panel as wide as what it holds needs, the switch button under
// the greeting, "Forget account" at the panel's foot with "Change name"
// above it, the name field over the greeting; all centred in the panel.
ZVRValue& ktl_Object_ob_account_selector_Other_12(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "dropdown_w", Num(PanelWidth(self)));
    const double X = NumberField(self, "x"_held), Y = NumberField(self, "y"_held),
                 W = NumberField(self, "dropdown_w"_held);
    const double H = NumberField(self, "h"_held), DH = NumberField(self, "dropdown_h"_held);
    const double big = NumberField(self, "account_image_big"_held), row = Number(Global("event_height_max"_held));
    const double mid = Number(Global("height_mid"_held));
    Set(self, "center_x", Num(W / 2));
    if (CInstance* b = LiveWidget(self, "switch_user_id"))
        Place(b, std::floor(X + (W - NumberField(b, "w"_held)) / 2), std::floor(Y + H + big + row + 30));
    if (CInstance* b = LiveWidget(self, "sign_out_id"))
        Place(b, std::floor(X + std::floor((W - NumberField(b, "w"_held)) / 2)),
              std::floor(Y + H + DH - NumberField(b, "h"_held) - 5));
    if (CInstance* b = LiveWidget(self, "edit_account_name_id"))
        Place(b, std::floor(X + std::floor((W - NumberField(b, "w"_held)) / 2)),
              std::floor(Y + H + DH - NumberField(b, "h"_held) - mid - 10));
    if (CInstance* f = LiveWidget(self, "account_name_text_id")) {
        SetField(f, "w", Num(W - 20));
        Place(f, std::floor(X + (W - NumberField(f, "w"_held)) / 2), std::floor(Y + H + big + 20));
    }
    return result;
}
