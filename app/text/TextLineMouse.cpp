// The single-line text field's mouse: every field receives every left press
// and decides by itself whether it holds the focus afterwards (a press
// elsewhere takes it away and puts the caret back to 0); a press on the field
// places the caret, or with Shift extends the selection; holding the button
// drags the selection and scrolls the text while the pointer is past an
// edge; a double click selects the word at the caret (a run of characters
// other than the space).
//
// Presses that belong elsewhere change nothing: on a chip's open drop-down,
// while a context menu is open, on a disabled field, on a read-only one, or
// while a message window is open (unless the field lies in a question
// window). A read-only or disabled field focused by a right press does lose
// the focus to a left press that is not on it, so that one field at most
// keeps the focus.
#include <algorithm>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
bool MenuOpen() { return Exists(Num(kObjectContextMenu)); }

// Pixels the text moves in one step while dragging past an edge: one at the
// game's speed, more when frames are dropped. Before the first second has
// been measured the frame rate reads 0 and the game's speed stands in.
double AutoScrollStep(CInstance* self) {
    const double target = Number(Call(g_Func_game_get_speed, {Num(kFramesPerSecond)}, self));
    const double measured = Number(BuiltinVariable("fps"_held, self));
    return measured > 0 ? target / measured : 1;
}

// A focused read-only or disabled field that the press missed lets go of the focus.
void DropFocusOfUnusableField(CInstance* self) {
    if (FlagField(self, "active"_held) && !PointerOnField(self, FlagField(self, "overrule_mouse_in_surface"_held)))
        Unfocus(self);
}

}  // namespace

ZVRValue& ktl_Object_ob_text_line_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || MenuOpen()) return result;
    if (FlagField(self, "disabled"_held)) {
        DropFocusOfUnusableField(self);
        return result;
    }
    const bool windowOpen = !WindowGatePasses(self);
    const bool handled = (!windowOpen && !FlagField(self, "readonly"_held)) || HostedByQuestionWindow(self);
    if (!handled) {
        if (!windowOpen) DropFocusOfUnusableField(self);
        return result;
    }

    const FieldFont font(self);
    const bool was = FlagField(self, "active"_held);
    const bool active = PointerOnField(self, FlagField(self, "overrule_mouse_in_surface"_held));
    Set(self, "active"_held, Bool(active));
    if (!active) {
        if (was) Unfocus(self);
        return result;
    }
    if (!was && FlagField(self, "select_all_on_active"_held)) {
        SetKeyboardString(Text(""));
        Set(self, "cursor_position_1"_held, Num(0));
        Set(self, "cursor_position_2"_held, Num(TextLength(FieldOf(self, "text_drawn"_held))));
        return result;
    }
    SetKeyboardString(Text(""));
    const double position = PositionUnderPointer(self);
    const bool noVirtualKeyboard = Truthy(Global("not_a_virtual_keyboard"_held));
    if (KeyHeld(kKeyShift) && noVirtualKeyboard) {
        Set(self, "cursor_position_2"_held, Num(position));
    } else {
        Set(self, "cursor_position_1"_held, Num(position));
        Set(self, "cursor_position_2"_held, Num(position));
        if (!noVirtualKeyboard)
            Call(g_Func_extension_stubfunc_string,
                 {FieldOf(self, "text_actual"_held), Num(position), Num(position), Bool(false)}, self);
    }
    Set(self, "update"_held, Bool(true));
    return result;
}

// Past the right edge the text moves left until its end meets the edge;
// past the left edge it moves right back to 0. The caret follows the pointer.
ZVRValue& ktl_Object_ob_text_line_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || MenuOpen() || !FlagField(self, "active"_held)) return result;
    const FieldFont font(self);
    const double step = AutoScrollStep(self);
    const double mouseX = Number(BuiltinVariable("mouse_x"_held, self));
    const double x = NumberField(self, "x"_held), w = NumberField(self, "w"_held);
    const double textX = NumberField(self, "text_x"_held);
    if (ZVNumbersGreater(mouseX, x + w)) {
        const double end = std::min(w - TextWidth(FieldOf(self, "text_drawn"_held)), 0.0);
        Set(self, "text_x"_held, Num(std::max(textX - step, end)));
    } else if (ZVNumbersLess(mouseX, x)) {
        Set(self, "text_x"_held, Num(std::min(textX + step, 0.0)));
    }
    Set(self, "cursor_position_2"_held, Num(PositionUnderPointer(self)));
    Set(self, "update"_held, Bool(true));
    return result;
}

// The double click: the anchor goes back to the word's start, the caret to its end.
ZVRValue& ktl_Object_ob_text_line_Other_22(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || !FlagField(self, "active"_held) || !tovarin::ui::PointerOnWidget(self))
        return result;
    const ZVRValue drawn = FieldOf(self, "text_drawn"_held);
    const ZVRValue space = Text(" ");
    const double length = TextLength(drawn);
    const auto charAt = [&](double i) { return Call(g_Func_string_char_at, {drawn, Num(i)}); };
    double start = NumberField(self, "cursor_position_1"_held);
    while (start > 0 && charAt(start) != space) --start;
    double end = start;
    while (end < length && charAt(end + 1) != space) ++end;
    Set(self, "cursor_position_1"_held, Num(start));
    Set(self, "cursor_position_2"_held, Num(end));
    Set(self, "update"_held, Bool(true));
    return result;
}
