// The single-line text field's right press: the field under the pointer
// takes the focus, places the caret as a left press would (a press inside
// the selection keeps it, so that Cut and Copy act on it) and opens the
// shared context menu one pixel right of and below the pointer with its
// editing rows; on the assignment generator's page of the course editor the
// menu also offers the incrementing texts. Fields the press missed lose the
// focus. While a menu is open, or the press is on a chip's open drop-down,
// nothing happens.
#include <algorithm>
#include <initializer_list>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

constexpr double kUserLayout = 0;

ZVRValue Row(std::initializer_list<const char*> labels) {
    ZVRValue row = Array({});
    int i = 0;
    for (const char* label : labels) SetElement(row, i++, Text(label));
    return row;
}

// The assignment generator's page of the course editor is open.
bool OnGeneratorPage(CInstance* self) {
    if (!ZVNumbersEqual(Number(BuiltinVariable("room"_held, self), -1), kRoomCourseEditor)) return false;
    CInstance* picker = FirstInstance(kObjectViewPicker);
    return picker && FieldOf(picker, "selection"_held) == Num(kGeneratePage);
}

// Each row starts with the label of the entry that opens it ("" for the top).
void PushRows(CInstance* self, const ZVRValue& menu) {
    const ZVRValue rows = InstanceVariable(menu, "context_menu"_held);
    const auto push = [&](const ZVRValue& row) { Call(g_Func_array_push, {rows, row}, self); };
    if (!OnGeneratorPage(self)) {
        push(Row({"", "Cut", "Copy", "Paste", "Select All"}));
        return;
    }
    push(Row({"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"}));
    push(Row({"Add Incrementing Text", "Basic", "Looping", "Page Ranges"}));
    push(Row({"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."}));
    push(Row({"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."}));
}

// The field pressed takes the focus from every other. The right press goes
// to the fields one by one, and a field that comes after this one would see
// the new menu and keep its focus, so that the keys typed next would edit
// it as well as the field the menu belongs to.
void TakeFocusFromOtherFields(CInstance* self) {
    for (const int object : {kObjectTextLine, kObjectTextMultiline}) {
        ForEachInstance(object, [&](const ZVRValue& field) {
            CInstance* other = InstanceOf(field);
            if (other == nullptr || other == self || !FlagField(other, "active"_held)) return;
            Set(other, "active"_held, ZVRValue::Bool(false));
            Set(other, "cursor_position_1"_held, Num(0));
            Set(other, "cursor_position_2"_held, Num(0));
            Set(other, "update"_held, ZVRValue::Bool(true));
        });
    }
}

}  // namespace

namespace tovarin::text {

ZVRValue OpenContextMenu(CInstance* self) {
    TakeFocusFromOtherFields(self);
    const ZVRValue menu =
        Call(g_Func_instance_create_layer,
             {Num(Number(BuiltinVariable("mouse_x"_held, self)) + 1),
              Num(Number(BuiltinVariable("mouse_y"_held, self)) + 1), Text("la_10"), Num(kObjectContextMenu)},
             self);
    Set(self, "context_menu_id"_held, menu);
    SetInstanceVariable(menu, "parent"_held, Me(self));
    PushRows(self, menu);
    if (CInstance* opened = InstanceOf(menu)) Call(g_Func_event_user, {Num(kUserLayout)}, opened);
    return menu;
}

}  // namespace tovarin::text

ZVRValue& ktl_Object_ob_text_line_Mouse_54(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || Exists(Num(kObjectContextMenu))) return result;
    const bool was = FlagField(self, "active"_held);
    const bool active = PointerOnField(self, false);
    Set(self, "active"_held, ZVRValue::Bool(active));
    if (!active) {
        if (was) {
            Set(self, "cursor_position_1"_held, Num(0));
            Set(self, "cursor_position_2"_held, Num(0));
            Set(self, "update"_held, ZVRValue::Bool(true));
        }
        return result;
    }

    const double anchor = NumberField(self, "cursor_position_1"_held),
                 caret = NumberField(self, "cursor_position_2"_held);
    Call(g_Func_event_perform, {Num(kEventMouse), Num(kMouseGlobalLeftPress)}, self);
    const double placed = NumberField(self, "cursor_position_1"_held);
    const double lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    if (!ZVNumbersEqual(anchor, caret) && ZVNumbersLessEqual(lo, placed) && ZVNumbersLessEqual(placed, hi)) {
        Set(self, "cursor_position_1"_held, Num(anchor));
        Set(self, "cursor_position_2"_held, Num(caret));
    }

    OpenContextMenu(self);
    return result;
}
