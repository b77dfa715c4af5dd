// The login screen's start-up and life: the saved accounts' circles with
// their pictures, the two downloads per saved account, the widgets of the
// three pages, and the alarms that save a new account and re-enable the
// registration buttons.
#include "app/accounts/LoginScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/accounts/LoginPicture.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {
constexpr const char* kCaption = "The Tovarin";
// The room must have this layer: the widgets are created on it and Create reads its depth.
constexpr const char* kWidgetLayer = "la_10";
}  // namespace

namespace tovarin::accounts {

// `name` is a field of the login instance, such as "create_id", that holds the widget's instance
// id. MakeWidgets fills these fields, so it has to run first.
ZVRValue Widget(CInstance* login, const char* name) { return FieldOf(login, name); }

std::string TypedText(CInstance* login, const char* field) {
    return tovarin::sync::RequestText(InstanceVariable(Widget(login, field), "text_actual"_held));
}

// Counts the circles in `list`, not the global accounts. Without saved accounts `list` is the
// number 0 instead of an array.
int SavedRows(CInstance* login) { return Length(FieldOf(login, "list"_held)); }

int AccountRows() {
    // The global need not be an array. Counting 0 then keeps Create's loop from running and makes
    // SwapWithFirstAccount return at once.
    return Truthy(Call(g_Func_is_array, {Global("accounts"_held)})) ? Length(Global("accounts"_held)) : 0;
}

void SwapWithFirstAccount(int row) {
    // Row 0 is already first, and rows outside the array are ignored: with three accounts only
    // rows 1 and 2 go on.
    if (row <= 0 || row >= AccountRows()) return;
    ZVRValue accounts = Global("accounts"_held);
    ZVRValue first = Element(accounts, 0), chosen = Element(accounts, row);
    // Both rows are copied field by field before either is stored, so overwriting row 0 loses
    // nothing. For row 2, [A, B, C] becomes [C, B, A]. Fields from kAccountFields on are not
    // carried over.
    ZVRValue kept = Array({}), moved = Array({});
    for (int f = 0; f < kAccountFields; ++f) {
        SetElement(kept, f, Element(first, f));
        SetElement(moved, f, Element(chosen, f));
    }
    SetElement(accounts, 0, moved);
    SetElement(accounts, row, kept);
    SetGlobal("accounts", accounts);
}

// Returns with the surface still set as the draw target: the caller draws, then has to reset the
// target before FinishPictureSave frees the surface. `side` counts only when a surface is created;
// an existing one is reused at its own size.
ZVRValue PictureSurfaceAsTarget(CInstance* self, double side) {
    ZVRValue surface = FieldOf(self, "surface_to_save"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(side), Num(side)}, self);
        Set(self, "surface_to_save"_held, surface);
    }
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    // Alpha 0 leaves the pixels that the caller does not draw fully transparent.
    Call(g_Func_draw_clear_alpha, {Global("primary"_held), Num(0)}, self);
    return surface;
}

void FinishPictureSave(CInstance* self, const ZVRValue& surface, bool written) {
    // The surface is released whether or not the picture was written; the -1 makes the next
    // PictureSurfaceAsTarget create a new one.
    Call(g_Func_surface_free, {surface}, self);
    Set(self, "surface_to_save"_held, Num(-1));
    if (!written) return;
    // Flags the account before the save scripts run, so that they find the flag already set in the
    // global.
    MarkFirstAccountPictured();
    RunScript(ktl_Script_sc_save_image, self);
    RunScript(ktl_Script_sc_save_account, self);
}

// Sets field 0 of the first account, the flag SavedPicture tests before it looks for a picture
// file. There must be at least one account. The row is stored back into the array and the array
// into the global, so the change does not depend on arrays being shared.
void MarkFirstAccountPictured() {
    ZVRValue accounts = Global("accounts"_held);
    ZVRValue first = Element(accounts, 0);
    SetElement(first, 0, ZVRValue::Bool(true));
    SetElement(accounts, 0, first);
    SetGlobal("accounts", accounts);
}

// The click, Enter and Tab events test this first and do nothing while either window is open.
bool MessageWindowOpen() {
    return InstanceExists(Num(kObjectWindowQuestion)) || InstanceExists(Num(kObjectWindowStatement));
}

double RowTop(CInstance* login, int row) {
    const double h = Number(Global("event_height_max"_held));
    const double roomHeight = Number(BuiltinVariable("room_height"_held, login));
    // A row is two line heights tall with a gap of 10 below. With a room height of 600, an offset
    // of 60 and a line height of 30, row 0 starts at 240 and row 1 at 310.
    return roomHeight / 2 - NumberField(login, "h_offset"_held) + 2 * h * row + 10 * row;
}

bool PointerInRow(CInstance* login, int row) {
    const double h = Number(Global("event_height_max"_held)), r = NumberField(login, "radius"_held);
    const double w = Number(BuiltinVariable("room_width"_held, login));
    const double mx = Number(BuiltinVariable("mouse_x"_held, login)),
                 my = Number(BuiltinVariable("mouse_y"_held, login));
    const double top = RowTop(login, row);
    // The edges count as inside, but the gap keeps two rows from claiming one point. With rows
    // starting at 240 and 310 and a line height of 30, they cover 240 to 300 and 310 to 370, so a
    // click at 305 hits neither.
    return mx >= w / 2 - r && mx <= w / 2 + r && my >= top && my <= top + 2 * h;
}

void Statement(CInstance* self, const std::string& title, const std::string& text) {
    tovarin::sync::ShowStatement(self, title, text);
}

}  // namespace tovarin::accounts

namespace {

using namespace tovarin::accounts;

ZVRValue Make(CInstance* self, int object) {
    // Everything is created at (0, 0); sc_rm_login_arrange_objects gives the widgets their places
    // later. The object's Create event has run by the time this returns, so values put afterwards
    // replace its defaults.
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayer), Num(object)}, self);
}
void Put(const ZVRValue& widget, const char* name, const ZVRValue& value) { SetInstanceVariable(widget, name, value); }

ZVRValue TextLine(CInstance* self, double w, const char* hint, double maximum, bool password, bool active) {
    const ZVRValue field = Make(self, kObjectTextLine);
    Put(field, "w", Num(w));
    Put(field, "color_accent", Num(kDarkRed));
    Put(field, "color_text", Global("primary_inverse"_held));
    // `type` and `active` are written only when asked for; otherwise the field keeps the object's
    // own defaults.
    if (password) Put(field, "type", Text("password"));
    Put(field, "text_initial", Text(hint));
    Put(field, "maximum_characters", Num(maximum));
    if (active) Put(field, "active", ZVRValue::Bool(true));
    return field;
}

ZVRValue Button(CInstance* self, double w, const char* caption, double colour) {
    const ZVRValue button = Make(self, kObjectButton);
    // The layout reads `w` and `h` back to centre the button and to place what stands below it.
    Put(button, "w", Num(w));
    Put(button, "h", Global("height_mid"_held));
    Put(button, "text", Text(caption));
    Put(button, "color", Num(colour));
    return button;
}

// The page-coloured buttons on the dark red: the main font, dark red behind.
void PageColoured(const ZVRValue& button) {
    Put(button, "font", Global("font_main"_held));
    Put(button, "color", Global("primary"_held));
    Put(button, "color_background", Num(kDarkRed));
}

// Makes the widgets of all three pages at once; the page event later deactivates those not shown.
// The field names are shared with PageWidgets and the layout, so a renamed one has to change there
// too. `radius` must be set before.
void MakeWidgets(CInstance* self) {
    const double r = NumberField(self, "radius"_held);
    // The sign-in and registration pages each start with one active field, this one and the first
    // name. MoveFocus passes the focus on only from an active field, so with none active Tab would
    // do nothing.
    Set(self, "username_id"_held, TextLine(self, 210, "Email", 40, false, true));
    Set(self, "password_id"_held, TextLine(self, 200, "Password", 30, true, false));
    const ZVRValue info = Make(self, kObjectInfo);
    Put(info, "description",
        Text("At least 6 characters. Can be any combination of numbers and letters symbols except for '&', '=', and "
             "'+'."));
    Put(info, "color", Global("primary_inverse"_held));
    Set(self, "password_info_id"_held, info);
    // Login and Register stand side by side with 5 between them: at a radius of 150 each is 100
    // wide, 205 together, within the circle's 300.
    Set(self, "login_id"_held, Button(self, r / 1.5, "Login", kDarkRed));
    const ZVRValue add = Button(self, r / 1.5, "Register", kDarkRed);
    PageColoured(add);
    Set(self, "new_id"_held, add);
    // string_width measures in the current font, so the button's own font is set first. One line
    // height is added as margin: a text 120 wide with a line height of 30 gives a button of 150.
    SetDrawFont(Global("font_main"_held), self);
    const double forgotWidth =
        Number(Call(g_Func_string_width, {Text("Forgot password")}, self)) + Number(Global("event_height_max"_held));
    const ZVRValue forgot = Button(self, forgotWidth, "Forgot password", kDarkRed);
    PageColoured(forgot);
    Set(self, "forgot_id"_held, forgot);
    Set(self, "first_name_id"_held, TextLine(self, std::floor(r * 1.5), "First name", 40, false, true));
    Set(self, "last_name_id"_held, TextLine(self, std::floor(r * 1.7), "Last name (optional)", 40, false, false));
    Set(self, "password_repeat_id"_held, TextLine(self, std::floor(r * 1.65), "Repeat password", 30, true, false));
    Set(self, "create_id"_held, Button(self, r / 1.1, "Create User", kDarkRed));
    const ZVRValue instead = Button(self, r, "Login instead", kDarkRed);
    // The colours of PageColoured without its font: this button keeps the object's default one.
    Put(instead, "color", Global("primary"_held));
    Put(instead, "color_background", Num(kDarkRed));
    Set(self, "login_instead_id"_held, instead);
    Set(self, "finish_id"_held, Button(self, std::floor(r / 1.9), "Finish", kDarkRed));
}

// The picture of a saved account: its raw 100 x 100 "profile.png" as a
// sprite, else the default picture.
ZVRValue SavedPicture(CInstance* self, const ZVRValue& row) {
    const std::string path = TextOf(Element(row, 3)) + TextOf(Global("slash"_held)) + "profile.png";
    // Field 0 says whether the account has a picture; the file is looked for only if it does.
    if (!Truthy(Element(row, 0)) || !Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)})))
        return Num(kSpriteProfileDefault);
    const ZVRValue buffer = Call(g_Func_buffer_load, {Text(path)}, self);
    if (Number(buffer, -1) < 0) return Num(kSpriteProfileDefault);
    // Despite its name the file holds raw pixels, so it is copied into a surface rather than
    // loaded as an image. At 100 x 100 and four bytes a pixel that is 40,000 bytes.
    const ZVRValue surface = Call(g_Func_surface_create, {Num(kPictureSide), Num(kPictureSide)}, self);
    Call(g_Func_buffer_set_surface, {buffer, surface, Num(0)}, self);
    // The sprite gets its own copy of the pixels, so the buffer and surface can be released right
    // after. The sprite itself belongs to the screen until Destroy deletes it.
    const ZVRValue sprite = Call(g_Func_sprite_create_from_surface,
                                 {surface, Num(0), Num(0), Num(kPictureSide), Num(kPictureSide), ZVRValue::Bool(false),
                                  ZVRValue::Bool(false), Num(0), Num(0)},
                                 self);
    Call(g_Func_buffer_delete, {buffer}, self);
    Call(g_Func_surface_free, {surface}, self);
    return Number(sprite, -1) < 0 ? Num(kSpriteProfileDefault) : sprite;
}

// The account's picture and account file, fetched into the account's
// folder, the ids kept where the reply event finds them.
void StartDownloads(CInstance* self, const ZVRValue& row) {
    // Without a controller the downloads still start, but their ids are recorded nowhere; the -1
    // used as the list is then never touched.
    CInstance* controller = FirstInstance(kObjectPersistent);
    const std::string name = TextOf(Element(row, 3)), password = tovarin::sync::RequestText(Element(row, 4));
    const std::string folder = name + TextOf(Global("slash"_held));
    const ZVRValue list = controller ? FieldOf(controller, "list_of_downloads_login"_held) : Num(-1);
    // The local names are temporary ones, so an unfinished or failed download leaves the
    // "profile.png" that SavedPicture reads untouched.
    const std::pair<const char*, const char*> files[] = {{"profile.img", "profile_temp.img"},
                                                         {"account.info", "account_temp.info"}};
    for (const auto& [remote, local] : files) {
        // The request only starts here and returns its id at once; the outcome comes in a later
        // asynchronous event that is matched by this id.
        const ZVRValue id =
            Call(g_Func_http_get_file,
                 {Text(tovarin::sync::AccountFileUrl(name, password, remote)), Text(folder + local)}, self);
        if (controller) Call(g_Func_ds_list_add, {list, id}, self);
    }
}

}  // namespace

// The order matters: the fields get their defaults first, then the circles are built from the
// accounts, then radius and offset are worked out, which the widgets and the layout read. The page
// event needs `mode` and the widgets, and the layout comes after everything it places.
ZVRValue& ktl_Object_ob_login_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_window_set_caption, {Text(kCaption)}, self);
    // The runtime draws the newest instances of a layer first, so the shape
    // goes one step deeper than the widgets' layer to lie beneath them.
    Set(self, "depth"_held, Num(Number(Call(g_Func_layer_get_depth, {Text(kWidgetLayer)}, self)) + 1));
    Set(self, "mode"_held, Num(kPageSignIn));
    Set(self, "image"_held, Num(-1));
    Set(self, "surface_to_save"_held, Num(-1));
    Set(self, "pill_surface"_held, Num(-1));
    // The centre is only a placeholder until the layout script sets it.
    Set(self, "center_x"_held, Num(0));
    Set(self, "center_y"_held, Num(0));
    Set(self, "save_loading"_held, ZVRValue::Bool(false));
    Set(self, "teacher_login_username"_held, Text(""));
    Set(self, "teacher_login_password"_held, Text(""));
    Set(self, "login_index"_held, Num(-1));
    Call(g_Func_draw_set_circle_precision, {Num(kCirclePrecision)}, self);
    Set(self, "list"_held, Num(0));
    const int n = AccountRows();
    ZVRValue list = Num(0);
    for (int i = 0; i < n; ++i) {
        const ZVRValue row = Element(Global("accounts"_held), i);
        StartDownloads(self, row);
        // A circle is a copy of the account row with field 0 replaced: the row holds the
        // has-picture flag there, the circle its sprite. That is why the copying starts at field
        // 1.
        ZVRValue circle = Array({SavedPicture(self, row)});
        for (int f = 1; f < kAccountFields; ++f) SetElement(circle, f, Element(row, f));
        SetElement(list, i, circle);
    }
    Set(self, "list"_held, list);
    const double line = Number(Global("event_height_max"_held));
    // The radius grows with the line height, so that larger text still fits, but never falls below
    // kRadius.
    const double radius = std::max(kRadius, std::ceil(kRadiusPerLine * line));
    Set(self, "radius"_held, Num(radius));
    Set(self, "h_offset"_held, Num(0));
    // Half the height of circle and rows together, which centres the pill. With radius 150, line
    // height 30 and two accounts it is (150 + 2 * 70) / 2 = 145. In a room 600 high the rows start
    // at 300 - 145 = 155 and end at 295, just where the layout puts the circle's top, 300 + 145 -
    // 150. RowTop and the layout rely on this formula, so the three change together.
    if (n > 0) Set(self, "h_offset"_held, Num((radius + n * (line * 2 + 10)) / 2));
    MakeWidgets(self);
    // Runs at once and deactivates nearly every other instance, so the scroll bar is made after
    // it; created earlier, it would be switched off whatever the number of accounts.
    Call(g_Func_event_user, {Num(kUserShowPage)}, self);
    const ZVRValue scrollbar = Make(self, kObjectScrollbar);
    Set(self, "scrollbar_id"_held, scrollbar);
    // A scroll bar without a host removes itself; the circles' host is the screen.
    SetInstanceVariable(scrollbar, "parent_id"_held, Me(self));
    if (n <= kAccountsWithoutScrollbar) Call(g_Func_instance_deactivate_object, {scrollbar}, self);
    RunScript(ktl_Script_sc_rm_login_arrange_objects, self);
    Set(self, "username_hold_for_google"_held, Text(""));
    return result;
}

// Besides the picture's surface and the pill's kept picture, the sprites
// the screen made go with it: the circles' pictures (read from disk, or put
// in by a download) and a picked picture that Finish did not take. Every
// return to the login room makes a new set; the default picture is never
// deleted.
ZVRValue& ktl_Object_ob_login_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface_to_save"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    FreeKeptSurface(self, "pill_surface");
    const auto deleteOwn = [self](const ZVRValue& sprite) {
        double index = -1;
        // Passes over what is not a number, the -1 that stands for no picture, and the shared
        // default sprite.
        if (!NumberOf(sprite, &index) || index < 0 || index == kSpriteProfileDefault) return;
        // The check also covers a sprite met twice, in the list and as `image`: the second time it
        // no longer exists.
        if (Truthy(Call(g_Func_sprite_exists, {sprite}, self))) Call(g_Func_sprite_delete, {sprite}, self);
    };
    const ZVRValue list = FieldOf(self, "list"_held);
    for (int i = 0; i < Length(list); ++i) deleteOwn(Element(Element(list, i), 0));
    deleteOwn(FieldOf(self, "image"_held));
    return result;
}

// The new account of the page after creation: written, queued and signed in.
ZVRValue& ktl_Object_ob_login_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Both saves come before the loads, so that the loads start from the account just stored.
    RunScript(ktl_Script_sc_save_account, self);
    RunScript(ktl_Script_sc_save_image, self);
    RunScript(ktl_Script_sc_load_account, self);
    RunScript(ktl_Script_sc_load_image, self);
    return result;
}

// No reply to the registration came: its buttons are usable again.
ZVRValue& ktl_Object_ob_login_Alarm_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // This also makes the saved accounts' rows clickable again: the click event ignores them while
    // `create_id` is disabled.
    SetInstanceVariable(Widget(self, "create_id"), "disabled"_held, ZVRValue::Bool(false));
    SetInstanceVariable(Widget(self, "login_instead_id"), "disabled"_held, ZVRValue::Bool(false));
    return result;
}

// The room-start event: it changes nothing and hands `result` back as it came.
ZVRValue& ktl_Object_ob_login_Other_4(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

// The circles of the rooms that follow keep this precision.
ZVRValue& ktl_Object_ob_login_Other_5(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_draw_set_circle_precision, {Num(kCirclePrecision)}, self);
    return result;
}
