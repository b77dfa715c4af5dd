// What the open drop-down does: renaming the account through the name field,
// switching users, returning to the teacher, forgetting the account, and the
// picked picture's load and save as the account's "profile.png".
//
// One branch runs per step, in a fixed order: rename, switch (or return),
// forget, then the name field's own changes. Leaving the account always
// stores the shown name in `accounts`[0][1] first, so a typed name reaches
// the account file that the sign-out saves.
#include <cmath>
#include <string>

#include "app/accounts/AccountSelector.h"
#include "app/accounts/ForgetAccount.h"
#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

constexpr double kGrowBuffer = 1;

bool TakePress(CInstance* button) {
    if (!button || !FlagField(button, "pressed"_held)) return false;
    SetField(button, "pressed", ZVRValue::Bool(false));
    return true;
}

void OpenNameField(CInstance* self) {
    const ZVRValue field =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayerTop), Num(kObjectTextLine)}, self);
    CInstance* f = InstanceOf(field);
    if (!f) return;
    const double X = NumberField(self, "x"_held), Y = NumberField(self, "y"_held),
                 W = NumberField(self, "dropdown_w"_held);
    const double w = W - 20;
    const ZVRValue name = Element(Element(FieldOf(self, "list"_held), 0), 1);
    SetField(f, "w", Num(w));
    SetField(f, "x", Num(std::floor(X + (W - w) / 2)));
    SetField(f, "y",
             Num(std::floor(Y + NumberField(self, "h"_held) + NumberField(self, "account_image_big"_held) + 20)));
    SetField(f, "draw_to_surface", Me(self));
    SetField(f, "text_actual", Text(TextOf(name)));
    SetField(f, "text_initial", Text("Your name..."));
    SetField(f, "overrule_mouse_in_surface", ZVRValue::Bool(true));
    SetField(f, "active", ZVRValue::Bool(true));
    SetField(f, "cursor_position_1", Num(0));
    SetField(f, "cursor_position_2", Call(g_Func_string_length, {Text(TextOf(name))}, self));
    Set(self, "account_name_text_id", field);
}

void LeaveAccount(CInstance* self, bool forget) {
    CommitNameField(self);
    StoreShownName(self);
    if (Truthy(Global("loaded_student_from_teacher"_held)) && !forget) {
        RunScript(ktl_Script_sc_return_to_teacher, self);
        return;
    }
    if (forget && !WriteForgetMarker(self)) return;
    RunScript(ktl_Script_sc_close_account_now, self);
    if (forget) RunScript(ktl_Script_sc_clean_accounts, self);
    ReloadAccountsAtLogin(self);
}

// The name field's typing shows in the header at once; a press outside
// the field ends it.
void FollowNameField(CInstance* self) {
    CInstance* field = LiveWidget(self, "account_name_text_id");
    if (!field) return;
    const ZVRValue typed = FieldOf(field, "text_actual"_held);
    if (FlagField(field, "change"_held) && !TextOf(typed).empty()) {
        ZVRValue list = FieldOf(self, "list"_held);
        ZVRValue first = Element(list, 0);
        SetElement(first, 1, typed);
        SetElement(list, 0, first);
        Set(self, "list", list);
    }
    if (!FlagField(field, "active"_held)) {
        Call(g_Func_instance_destroy, {Me(field)}, self);
        Set(self, "account_name_text_id", Num(kNoInstance));
    }
}

}  // namespace

namespace tovarin::accounts {

void SavePendingPicture(CInstance* self) {
    if (!FlagField(self, "save_surface"_held)) return;
    Set(self, "save_surface", ZVRValue::Bool(false));
    const double side = NumberField(self, "account_image_big"_held);
    const ZVRValue surface = PictureSurfaceAsTarget(self, side);
    Call(g_Func_draw_sprite_stretched_ext,
         {Element(Element(FieldOf(self, "list"_held), 0), 0), Num(0), Num(0), Num(0), Num(side), Num(side),
          Num(0xFFFFFF), Num(1)},
         self);
    Call(g_Func_surface_reset_target, {}, self);
    std::string path;
    if (tovarin::storage::AccountFilePath(self, kProfileFile, &path)) {
        const ZVRValue buffer = Call(g_Func_buffer_create, {Num(1), Num(kGrowBuffer), Num(1)}, self);
        Call(g_Func_buffer_get_surface, {buffer, surface, Num(0)}, self);
        Call(g_Func_buffer_save, {buffer, Text(path)}, self);
        Call(g_Func_buffer_delete, {buffer}, self);
    }
    FinishPictureSave(self, surface, !path.empty());
}

}  // namespace tovarin::accounts

ZVRValue& ktl_Object_ob_account_selector_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "dropdown"_held)) return result;
    CInstance* forget = LiveWidget(self, "sign_out_id");
    const bool forgetPressed = forget && FlagField(forget, "pressed"_held);
    if (TakePress(LiveWidget(self, "edit_account_name_id"))) {
        if (!LiveWidget(self, "account_name_text_id")) OpenNameField(self);
        return result;
    }
    if (TakePress(LiveWidget(self, "switch_user_id"))) {
        LeaveAccount(self, false);
        return result;
    }
    if (forgetPressed) {
        SetField(forget, "pressed", ZVRValue::Bool(false));
        LeaveAccount(self, true);
        return result;
    }
    FollowNameField(self);
    return result;
}

// Only the load of the pending sprite counts; a failed load leaves the
// spinner turning and saves nothing.
ZVRValue& ktl_Object_ob_account_selector_Other_60(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue load = BuiltinVariable("async_load"_held, self);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {load, Text("id")}, self);
    const ZVRValue pending = Element(Element(FieldOf(self, "list"_held), 0), 0);
    double loaded = -1, expected = -2;
    if (!NumberOf(id, &loaded) || !NumberOf(pending, &expected) || loaded != expected) return result;
    if (Number(Call(g_Func_ds_map_find_value, {load, Text("status")}, self), -1) < 0) return result;
    if (AccountRows() > 0) {
        ZVRValue accounts = Global("accounts"_held);
        ZVRValue first = Element(accounts, 0);
        SetElement(first, 0, ZVRValue::Bool(true));
        SetElement(accounts, 0, first);
        SetGlobal("accounts", accounts);
    }
    Set(self, "save_surface", ZVRValue::Bool(true));
    Set(self, "save_loading", ZVRValue::Bool(false));
    return result;
}
