// The login screen's events other than Create, Step and drawing: the page
// switch (user event 0), signing in a saved account (user event 1), clicks
// (user event 11), the picked picture's image-loaded event, Enter and Tab.
#include <vector>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

const std::vector<const char*>& PageWidgets(int page) {
    static const std::vector<const char*> kSignIn = {"username_id", "password_id", "password_info_id",
                                                     "login_id",    "new_id",      "forgot_id"};
    static const std::vector<const char*> kRegister = {"first_name_id", "last_name_id", "password_repeat_id",
                                                       "create_id", "login_instead_id"};
    static const std::vector<const char*> kWelcome = {"finish_id"};
    static const std::vector<const char*> kNone;
    return page == kPageSignIn ? kSignIn : page == kPageRegister ? kRegister : page == kPageWelcome ? kWelcome : kNone;
}

void SetFlag(CInstance* self, const char* widget, const char* name, bool value) {
    SetInstanceVariable(Widget(self, widget), name, ZVRValue::Bool(value));
}

bool FieldActive(CInstance* self, const char* widget) {
    return Truthy(InstanceVariable(Widget(self, widget), "active"_held));
}

// Passes the keyboard focus from one field to the next.
bool MoveFocus(CInstance* self, const char* from, const char* to) {
    if (!FieldActive(self, from)) return false;
    SetFlag(self, from, "active", false);
    SetFlag(self, to, "active", true);
    return true;
}

void ChooseSavedRow(CInstance* self, int row) {
    Set(self, "login_index"_held, Num(row));
    const ZVRValue account = Element(Global("accounts"_held), row);
    if (Truthy(Element(account, 2))) {
        Call(g_Func_event_user, {Num(kUserSignInSaved)}, self);
        return;
    }
    const ZVRValue user = Widget(self, "username_id"), password = Widget(self, "password_id");
    SetInstanceVariable(user, "text_actual"_held, Element(account, 3));
    SetInstanceVariable(user, "update"_held, ZVRValue::Bool(true));
    SetInstanceVariable(password, "text_actual"_held, Text(""));
    SetInstanceVariable(password, "update"_held, ZVRValue::Bool(true));
    SetInstanceVariable(password, "active"_held, ZVRValue::Bool(true));
    Set(self, "teacher_login_username"_held, Element(account, 3));
    Set(self, "teacher_login_password"_held, Element(account, 4));
}

bool PointerOnPicture(CInstance* self) {
    const double cx = NumberField(self, "center_x"_held), cy = NumberField(self, "center_y"_held);
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double half = kPictureSide / 2;
    return mx >= cx - half && mx <= cx + half && my >= cy - half && my <= cy + half;
}

}  // namespace

// Shows the widgets of the page `mode` names; every other instance but the
// screen, the persistent ones, the check-box grids and the gesture
// dispatcher is deactivated.
ZVRValue& ktl_Object_ob_login_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    std::vector<ZVRValue> hidden;
    ForEachWith(Num(kAllInstances), [&](CInstance* other) {
        if (other == self || Truthy(BuiltinVariable("persistent"_held, other))) return;
        const double object = Number(BuiltinVariable("object_index"_held, other), -1);
        // The gesture dispatcher stays: every click of the pages reaches
        // their buttons and the circles through it.
        if (object == kObjectCheckboxGrid || object == kObjectGestures) return;
        hidden.push_back(Me(other));
    });
    for (const ZVRValue& id : hidden) Call(g_Func_instance_deactivate_object, {id}, self);
    for (const char* widget : PageWidgets(int(NumberField(self, "mode"_held, -1))))
        Call(g_Func_instance_activate_object, {Widget(self, widget)}, self);
    return result;
}

// Signs in the saved account of row `login_index` without a sign-in post:
// its files are fetched, or it is loaded from the disk without a network.
ZVRValue& ktl_Object_ob_login_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const int row = int(NumberField(self, "login_index"_held, -1));
    if (row != 0) SwapWithFirstAccount(row);
    Call(g_Func_instance_destroy, {Num(kObjectCalendar)}, self);
    if (Truthy(Call(g_Func_os_is_network_connected, {}, self))) {
        const ZVRValue first = Element(Global("accounts"_held), 0);
        RunScript(ktl_Script_sc_download, self,
                  {Text(TextOf(Element(first, 3)) + "(" + tovarin::sync::RequestText(Element(first, 4)) + ")")});
        ForEachInstance(kObjectPersistent,
                        [](const ZVRValue& c) { SetAlarm(InstanceOf(c), kFallbackAlarm, kFallbackSteps); });
    } else {
        RunScript(ktl_Script_sc_load_account, self);
        RunScript(ktl_Script_sc_load_image, self);
    }
    return result;
}

// A click: the picture on the new-account page, else a saved account's row.
ZVRValue& ktl_Object_ob_login_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    if (NumberField(self, "mode"_held) == kPageWelcome) {
        if (PointerOnPicture(self) && Truthy(Global("not_a_browser"_held)))
            RunScript(ktl_Script_sc_get_open_filename, self,
                      {Text("Image|*.jpg;*.png"), Text(""), ZVRValue::Bool(true)});
        return result;
    }
    if (Truthy(InstanceVariable(Widget(self, "create_id"), "disabled"_held))) return result;
    for (int i = 0; i < SavedRows(self); ++i)
        if (PointerInRow(self, i)) {
            ChooseSavedRow(self, i);
            break;
        }
    return result;
}

// The picked picture has loaded: Finish is usable again. Only the pending
// sprite's own event counts.
ZVRValue& ktl_Object_ob_login_Other_60(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue load = BuiltinVariable("async_load"_held, self);
    const ZVRValue id = Call(g_Func_ds_map_find_value, {load, Text("id")}, self);
    if (Number(id, -2) != NumberField(self, "image"_held, -1)) return result;
    if (Number(Call(g_Func_ds_map_find_value, {load, Text("status")}, self), -1) < 0) return result;
    SetFlag(self, "finish_id", "disabled", false);
    Set(self, "save_loading"_held, ZVRValue::Bool(false));
    return result;
}

// Enter presses the shown page's button.
ZVRValue& ktl_Object_ob_login_KeyPress_13(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    const int page = int(NumberField(self, "mode"_held, -1));
    const char* button = page == kPageSignIn     ? "login_id"
                         : page == kPageRegister ? "create_id"
                         : page == kPageWelcome  ? "finish_id"
                                                 : nullptr;
    if (button) SetFlag(self, button, "pressed", true);
    return result;
}

// Tab moves the focus forward along the page's fields (no wrap, no way back).
ZVRValue& ktl_Object_ob_login_KeyPress_9(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    const int page = int(NumberField(self, "mode"_held, -1));
    if (page == kPageSignIn) {
        MoveFocus(self, "username_id", "password_id");
    } else if (page == kPageRegister) {
        if (!MoveFocus(self, "first_name_id", "last_name_id")) MoveFocus(self, "last_name_id", "password_repeat_id");
    }
    return result;
}
