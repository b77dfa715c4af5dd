// The multi-line text field's pointer: every field receives every press and
// decides by itself whether it holds the focus afterwards (a press elsewhere
// takes it away and puts both positions back to 0); a left press on the
// field places the caret on the wrapped lines, or with Shift moves only the
// caret so the selection runs from the anchor; holding the button drags the
// caret anywhere, clamped to the lines; a double click selects the run of
// characters between spaces and line feeds; a right press focuses the field
// (also a read-only one), keeps a selection it lands in or moves the caret,
// and opens the context menu.
//
// Presses that belong elsewhere change nothing: on a chip's open drop-down,
// while a context menu is open, and for left presses while a message window
// is open or on a read-only field. A read-only field focused by a right
// press does lose the focus to a left press that is not on it, so that one
// field at most keeps the focus.
#include <algorithm>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/MultilineField.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
bool MenuOpen() { return Exists(Num(kObjectContextMenu)); }

bool NoVirtualKeyboard() { return Truthy(Global("not_a_virtual_keyboard"_held)); }

// Hands the text and the selection to the on-screen keyboard, which only
// builds without a hardware keyboard have; here its hook is the runtime's stub.
void TellVirtualKeyboard(CInstance* self, double from, double to) {
    Call(g_Func_extension_stubfunc_string, {FieldOf(self, "text"_held), Num(from), Num(to), Bool(true)}, self);
}

bool Separator(const ZVRValue& c) { return c == Text(" ") || c == Text("\n"); }

}  // namespace

ZVRValue& ktl_Object_ob_text_multiline_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || MenuOpen() || MessageWindowOpen()) return result;
    if (FlagField(self, "readonly"_held)) {
        if (FlagField(self, "active"_held) && !PointerOnField(self, false)) Unfocus(self);
        return result;
    }
    const bool was = FlagField(self, "active"_held);
    const bool active = PointerOnField(self, false);
    Set(self, "active"_held, Bool(active));
    if (!active) {
        if (was) Unfocus(self);
        return result;
    }
    SetKeyboardString(Text(""));
    if (KeyHeld(kKeyShift) && NoVirtualKeyboard()) {
        Set(self, "cursor_position_2"_held, Num(PositionOnLines(self)));
    } else {
        const double position = PositionOnLines(self);
        Set(self, "cursor_position_1"_held, Num(position));
        Set(self, "cursor_position_2"_held, Num(position));
        if (!NoVirtualKeyboard()) TellVirtualKeyboard(self, position, position);
    }
    Set(self, "update"_held, Bool(true));
    return result;
}

// Also runs in the step of the press itself, after or before it: either way
// the caret ends under the pointer.
ZVRValue& ktl_Object_ob_text_multiline_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || MenuOpen() || !FlagField(self, "active"_held)) return result;
    const double caret = PositionOnLines(self);
    Set(self, "cursor_position_2"_held, Num(caret));
    if (!NoVirtualKeyboard()) {
        const double anchor = NumberField(self, "cursor_position_1"_held);
        TellVirtualKeyboard(self, std::min(anchor, caret), std::max(anchor, caret));
    }
    Set(self, "update"_held, Bool(true));
    return result;
}

// The search starts from the anchor the double click's press placed: the
// anchor goes back to the run's start, the caret forward to its end.
ZVRValue& ktl_Object_ob_text_multiline_Other_22(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || !FlagField(self, "active"_held) || !tovarin::ui::PointerOnWidget(self))
        return result;
    const ZVRValue text = FieldOf(self, "text"_held);
    const double length = TextLength(text);
    const auto charAt = [&](double i) { return Call(g_Func_string_char_at, {text, Num(i)}); };
    double start = std::clamp(NumberField(self, "cursor_position_1"_held), 0.0, length);
    while (start > 0 && !Separator(charAt(start))) --start;
    double end = start;
    while (end < length && !Separator(charAt(end + 1))) ++end;
    Set(self, "cursor_position_1"_held, Num(start));
    Set(self, "cursor_position_2"_held, Num(end));
    Set(self, "column_ideal"_held, Num(ColumnOf(self, end)));
    Set(self, "update"_held, Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_text_multiline_Mouse_54(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ChipDropdownUnderPointer(self) || MenuOpen()) return result;
    const bool was = FlagField(self, "active"_held);
    const bool active = PointerOnField(self, false);
    Set(self, "active"_held, Bool(active));
    if (!active) {
        if (was) Unfocus(self);
        return result;
    }

    const ZVRValue column = FieldOf(self, "column_ideal"_held);
    const double anchor = NumberField(self, "cursor_position_1"_held),
                 caret = NumberField(self, "cursor_position_2"_held);
    Call(g_Func_event_perform, {Num(kEventMouse), Num(kMouseGlobalLeftPress)}, self);
    const double placed = NumberField(self, "cursor_position_1"_held);
    const double lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    if (!ZVNumbersEqual(anchor, caret) && ZVNumbersLessEqual(lo, placed) && ZVNumbersLessEqual(placed, hi)) {
        Set(self, "column_ideal"_held, column);
        Set(self, "cursor_position_1"_held, Num(anchor));
        Set(self, "cursor_position_2"_held, Num(caret));
    }
    OpenContextMenu(self);
    return result;
}
