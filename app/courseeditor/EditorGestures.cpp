// The course editor's answers to the gesture dispatcher: a click selects a
// row, opens or closes it through its expand button (Expand All and
// Collapse All of the tab bar open or close every row), or deletes it
// through "Delete item"; dragging a header moves its row up or down.
//
// Invariants: rows are walked top to bottom from `y` + `draw_y_offset`,
// each taking `item_height` + `dropdown[i]`; a reorder exchanges whole rows
// with their open states and rebuilds the widgets, and touches only the
// working copy (nothing is saved on drop); after a delete `selected` is at
// most the last index.
#include <algorithm>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kDeleteMargin = 10;
constexpr double kDateGap = 20;
constexpr const char* kDeleteItem = "Delete item";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double Clamp(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }
double Mouse(CInstance* self, const char* axis) { return Number(BuiltinVariable(axis, self)); }

bool Pressed(CInstance* tabs, const char* button) {
    CInstance* b = tabs ? InstanceOf(FieldOf(tabs, button)) : nullptr;
    return b && FlagField(b, "pressed"_held);
}

struct Box {
    double x, y, h, width, item;
};
Box BoxOf(CInstance* self) {
    return {NumberField(self, "x"_held), NumberField(self, "y"_held), NumberField(self, "h"_held),
            NumberField(self, "item_width"_held), NumberField(self, "item_height"_held)};
}

double Dropdown(CInstance* self, int i) { return Number(Element(FieldOf(self, "dropdown"_held), i)); }
void SetDropdown(CInstance* self, int i, double v) {
    ZVRValue d = FieldOf(self, "dropdown"_held);
    SetElement(d, i, Num(v));
    Set(self, "dropdown", d);
}

void Expand(CInstance* self, int i, double top, bool all) {
    const Box b = BoxOf(self);
    RunScript(ktl_Script_sc_course_editor_activate, self, {Num(i), Num(top + b.item)});
    const RowArrays a(self);
    const RowWidgets w = ResolveRow(a, i);
    if (!all) FocusField(w.title);
    SetDropdown(self, i, NumberField(self, "dropdown_height"_held));
    double height = NumberField(self, "dropdown_height"_held) + NumberField(w.description, "h") +
                    NumberField(w.tasks, "h") - Number(Global("event_height_max"_held)) -
                    NumberField(self, "default_ob_ce_list_of_tasks_height"_held);
    if (w.due && NumberField(w.due, "mode") > 0)
        height += NumberField(w.due, "h_gap") + NumberField(w.due, "h") + kDateGap;
    if (height != Dropdown(self, i)) SetDropdown(self, i, height);
    const double bottom = top + b.item + Dropdown(self, i);
    if (!all && bottom > b.y + b.h) {
        const double off = NumberField(self, "draw_y_offset"_held);
        Set(self, "draw_y_offset",
            Num(Clamp(off - (bottom - (b.y + b.h)), b.h - NumberField(self, "surface_total_h"_held) - Dropdown(self, i),
                      0)));
    }
}

void Collapse(CInstance* self, int i) {
    const Box b = BoxOf(self);
    Set(self, "draw_y_offset",
        Num(Clamp(NumberField(self, "draw_y_offset"_held),
                  b.h - NumberField(self, "surface_total_h"_held) + Dropdown(self, i), 0)));
    SetDropdown(self, i, 0);
    RunScript(ktl_Script_sc_course_editor_deactivate, self, {Num(i)});
}

// "Delete item" sits at the right of the detail area's last line.
bool OnDelete(CInstance* self, int i, double top) {
    const Box b = BoxOf(self);
    const double d = Dropdown(self, i);
    if (d <= 0) return false;
    SetDrawFont(Global("font_main"_held), self);
    const double width = Number(Call(g_Func_string_width, {Text(kDeleteItem)}, self));
    return Mouse(self, "mouse_x") >= b.x + b.width - width - kDeleteMargin &&
           Mouse(self, "mouse_y") >= top + b.item + d - Number(Global("event_height_max"_held)) &&
           tovarin::ui::PointerOnWidget(self);
}

}  // namespace

// User event 11: a click (or Expand All / Collapse All).
ZVRValue& ktl_Object_ob_course_editor_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    const bool ea = Pressed(tabs, "expand_all_button_id"), ca = Pressed(tabs, "collapse_all_button_id");
    const bool all = ea || ca;
    const Box b = BoxOf(self);
    const double mx = Mouse(self, "mouse_x"), my = Mouse(self, "mouse_y");
    if (!all && !(mx >= b.x && mx <= b.x + b.width && my >= b.y && my <= b.y + b.h)) return result;
    double top = b.y + NumberField(self, "draw_y_offset"_held);
    bool deleted = false;
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        if (all || (my >= top && my <= top + b.item + Dropdown(self, i))) {
            Set(self, "selected", Num(i));
            if (all || (mx >= b.x + b.width - b.item && my <= top + b.item)) {
                const bool open = all ? ea : Dropdown(self, i) == 0;
                if (open)
                    Expand(self, i, top, ea);
                else
                    Collapse(self, i);
            } else if (OnDelete(self, i, top)) {
                deleted = true;
                break;
            }
            if (ea)
                SetAlarm(self, 0, 1);
            else
                Set(self, "update", Bool(true));
        }
        top += b.item + Dropdown(self, i);
    }
    if (!deleted) return result;
    Call(g_Func_event_user, {Num(kEventDelete)}, self);
    const int rows = Length(FieldOf(self, "list"_held));
    Set(self, "selected", Num(std::min(NumberField(self, "selected"_held), double(rows - 1))));
    Set(self, "draw_y_offset",
        Num(Clamp(NumberField(self, "draw_y_offset"_held), b.h - NumberField(self, "surface_total_h"_held), 0)));
    return result;
}

// User event 13: a press on a header left of the expand buttons starts a drag.
ZVRValue& ktl_Object_ob_course_editor_Other_23(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* gestures = FirstInstance(kObjectGestures);
    if (!gestures) return result;
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    const Box b = BoxOf(self);
    if (px < b.x || px > b.x + b.width - b.item || py < b.y || py > b.y + b.h) return result;
    double top = b.y + NumberField(self, "draw_y_offset"_held);
    for (int i = 0; i < Length(FieldOf(self, "list"_held)); ++i) {
        if (py >= top && py <= top + b.item) {
            Set(self, "selected", Num(i));
            Set(self, "dragging", Bool(true));
            Set(self, "y_offset", Num(top - py));
            return result;
        }
        top += b.item + Dropdown(self, i);
    }
    return result;
}

// User event 14: the dragged row changes place with the row whose header
// top is within half a header of its own; one place per exchange.
ZVRValue& ktl_Object_ob_course_editor_Other_24(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "dragging"_held)) return result;
    const Box b = BoxOf(self);
    const double g = Mouse(self, "mouse_y") + NumberField(self, "y_offset"_held);
    double top = b.y + NumberField(self, "draw_y_offset"_held);
    int target = -1;
    ZVRValue list = FieldOf(self, "list"_held);
    for (int i = 0; i < Length(list); ++i) {
        if (g >= top - b.item / 2 && g <= top + b.item / 2) {
            target = i;
            break;
        }
        top += b.item + Dropdown(self, i);
    }
    if (target < 0) return result;
    RunScript(ktl_Script_sc_show_debug_message, self, {Num(target)});
    const int selected = int(NumberField(self, "selected"_held));
    if (target == selected || selected < 0 || selected >= Length(list)) return result;
    const ZVRValue moved = Element(list, target);
    SetElement(list, target, Element(list, selected));
    SetElement(list, selected, moved);
    Set(self, "list", list);
    Call(g_Func_event_user, {Num(kEventBuild)}, self);
    const double d = Dropdown(self, target);
    SetDropdown(self, target, Dropdown(self, selected));
    SetDropdown(self, selected, d);
    Set(self, "selected", Num(target));
    return result;
}

// User event 15: the drop ends the drag; the order stays in the working copy.
ZVRValue& ktl_Object_ob_course_editor_Other_25(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "dragging"_held)) return result;
    Set(self, "dragging", Bool(false));
    Set(self, "update", Bool(true));
    return result;
}
