// The context menu's pointer: each step follows the pointer into the pending
// path and starts or restarts the wait that opens it; a left press chooses
// the row under the pointer (a clipboard command is handed to the field, a
// numbering entry inserts its placeholder, a submenu row opens its submenu
// at the next step) or closes the menu when it misses every panel; right
// and middle presses only close it from outside. A chosen action closes the
// menu at the next release of a button, so the panel stays visible while the
// button is held.
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/ContextMenu.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr double kAnyButton = -1;
constexpr double kEventKeyPress = 9, kAnyKey = 1;
constexpr double kChipSettingsEvent = 0;
constexpr int kTimer = 0;
constexpr const char* kSubmenuMark = ">";

bool ButtonReleased(CInstance* self) {
    return Truthy(Call(g_Func_mouse_check_button_released, {Num(kAnyButton)}, self));
}

void DestroySelf(CInstance* self) { Call(g_Func_instance_destroy, {}, self); }

// The flag of the field that carries a clipboard command, or null.
const char* CommandFlagOf(const std::string& label) {
    if (label == "Cut") return "cut";
    if (label == "Copy") return "copy";
    if (label == "Paste") return "paste";
    if (label == "Select All") return "select_all";
    return nullptr;
}

// The field carries the command out in its any-key press, which clears the
// flag. A field that has gone meanwhile gets nothing.
void SendCommand(CInstance* self, const char* flag) {
    const ZVRValue parent = FieldOf(self, "parent"_held);
    CInstance* field = InstanceExists(parent, self) ? InstanceOf(parent) : nullptr;
    if (!field) return;
    SetInstanceVariable(parent, flag, ZVRValue::Bool(true));
    Call(g_Func_event_perform, {Num(kEventKeyPress), Num(kAnyKey)}, field);
}

// Closes the menu at once unless the pointer lies on an open panel; a press
// inside also cancels a close that is pending.
void CloseFromOutside(CInstance* self) {
    const bool outside = OpenPositionUnder(self, MouseX(self), MouseY(self)) < 0;
    Set(self, "destroy"_held, ZVRValue::Bool(outside));
    if (outside) DestroySelf(self);
}

}  // namespace

ZVRValue& ktl_Object_ob_context_menu_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, "destroy"_held) && ButtonReleased(self)) {
        const ZVRValue chip = FieldOf(self, "smart_text_id"_held);
        if (InstanceExists(chip, self)) {
            SetInstanceVariable(chip, "dropdown"_held, ZVRValue::Bool(true));
            if (CInstance* c = InstanceOf(chip)) Call(g_Func_event_user, {Num(kChipSettingsEvent)}, c);
        }
        DestroySelf(self);
        return result;
    }

    const std::vector<int> before = PathOf(self, "context_menu_path_new");
    SetPath(self, "context_menu_path_new_2", before);
    const std::vector<int> open = PathOf(self, "context_menu_path");
    std::vector<int> pending = before;
    const Menus menus = MenusOf(self);
    const double mx = MouseX(self), my = MouseY(self);
    for (size_t i = 0; i < open.size(); ++i) {
        const Panel panel = PanelOf(self, open[i]);
        if (!PanelHolds(panel, mx, my)) continue;
        pending.assign(open.begin(), open.begin() + long(i) + 1);
        const int menu = open[i];
        if (menu < 0 || size_t(menu) >= menus.size() || menus[size_t(menu)].size() < 2) continue;
        const int entries = int(menus[size_t(menu)].size()) - 1;
        const std::string& label = menus[size_t(menu)][size_t(RowUnder(panel, my, entries))];
        for (size_t j = 0; j < menus.size(); ++j)
            if (!menus[j].empty() && menus[j][0] == label) {
                pending.resize(i + 2);
                pending[i + 1] = int(j);
            }
    }
    SetPath(self, "context_menu_path_new", pending);

    if (pending != open) {
        const double delay = NumberField(self, "delay"_held);
        if (Alarm(self, kTimer) == -1 || pending != before) SetAlarm(self, kTimer, delay);
    }
    return result;
}

ZVRValue& ktl_Object_ob_context_menu_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "destroy"_held, ZVRValue::Bool(true));
    const double mx = MouseX(self), my = MouseY(self);
    const int position = OpenPositionUnder(self, mx, my);
    if (position < 0) {
        DestroySelf(self);
        return result;
    }
    const int menu = PathOf(self, "context_menu_path")[size_t(position)];
    const Menus menus = MenusOf(self);
    if (menu < 0 || size_t(menu) >= menus.size() || menus[size_t(menu)].size() < 2) return result;
    const int row = RowUnder(PanelOf(self, menu), my, int(menus[size_t(menu)].size()) - 1);
    const std::string label = menus[size_t(menu)][size_t(row)];
    const std::string right = TextOf(Element(Element(FieldOf(self, "context_menu_right"_held), menu), row));

    if (right == kSubmenuMark) {
        Set(self, "destroy"_held, ZVRValue::Bool(false));
        SetAlarm(self, kTimer, 1);
        return result;
    }
    if (const char* flag = CommandFlagOf(label)) {
        SendCommand(self, flag);
        return result;
    }
    const std::string code = SmartCodeOf(label);
    if (!code.empty()) InsertNumbering(self, code);
    return result;
}

ZVRValue& ktl_Object_ob_context_menu_Mouse_54(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CloseFromOutside(self);
    return result;
}

ZVRValue& ktl_Object_ob_context_menu_Mouse_55(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CloseFromOutside(self);
    return result;
}
