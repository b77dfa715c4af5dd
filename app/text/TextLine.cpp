/*
 * Supplies the steps that a text field's events are built from: gates for presses and keys,
 * cutting and measuring of text, caret and selection upkeep, set-up and clean-up. The state lies
 * in the field instance's variables, the runtime's keyboard string and the current draw font.
 * Caret positions count from 0 while the string built-ins index from 1, hence the + 1 where a
 * position becomes an index. Widths follow the current font, so measuring for a field belongs
 * inside the lifetime of a FieldFont.
 */
#include "app/text/TextLine.h"

#include <cmath>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace tovarin::text {

namespace {

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

}  // namespace

bool Exists(const ZVRValue& what) { return InstanceExists(what); }

double TextLength(const ZVRValue& text) { return Number(Call(g_Func_string_length, {text})); }

ZVRValue TextCopy(const ZVRValue& text, double index, double count) {
    return Call(g_Func_string_copy, {text, Num(index), Num(count)});
}

ZVRValue Prefix(const ZVRValue& text, double count) { return TextCopy(text, 1, count); }

ZVRValue TextDelete(const ZVRValue& text, double index, double count) {
    return Call(g_Func_string_delete, {text, Num(index), Num(count)});
}

ZVRValue TextInsert(const ZVRValue& part, const ZVRValue& text, double index) {
    return Call(g_Func_string_insert, {part, text, Num(index)});
}

double TextWidth(const ZVRValue& text) { return Number(Call(g_Func_string_width, {text})); }

bool IsEmptyText(const ZVRValue& text) { return text == Text(""); }

ZVRValue KeyboardString() { return BuiltinVariable("keyboard_string"_held); }

void SetKeyboardString(const ZVRValue& text) {
    // The built-in setter takes a pointer to a mutable value, so it is given a local copy.
    ZVRValue copy = text;
    Variable_SetBuiltIn_Direct(g_pGlobal, Code_Variable_Find("keyboard_string"), ARRAY_INDEX_NONE, &copy);
}

bool KeyHeld(double key) { return Truthy(Call(g_Func_keyboard_check, {Num(key)})); }

bool HostedByQuestionWindow(CInstance* self) {
    const ZVRValue host = FieldOf(self, "draw_to_surface"_held);
    if (!Exists(host)) return false;
    CInstance* window = InstanceOf(host);
    return window && window->i_objectindex == kObjectWindowQuestion;
}

bool WindowGatePasses(CInstance* self) {
    // While either window is open, only a field hosted by a question window passes; one hosted by
    // a statement window does not.
    const bool modal = Exists(Num(kObjectWindowQuestion)) || Exists(Num(kObjectWindowStatement));
    return !modal || HostedByQuestionWindow(self);
}

// The drop-down of an open chip runs from the chip's x to x + `w_dropdown`
// and from its y + h to y + h + `h_dropdown`, edges included.
bool ChipDropdownUnderPointer(CInstance* self) {
    const double mx = MouseX(self), my = MouseY(self);
    bool under = false;
    ForEachInstance(kObjectSmartText, [&](const ZVRValue& id) {
        CInstance* chip = InstanceOf(id);
        // The walk goes on after a hit, so `under` is tested first to keep a later chip from
        // overwriting a true result.
        if (under || !chip || !FlagField(chip, "dropdown"_held)) return;
        // With y 100, h 20 and `h_dropdown` 60, the area runs from 120 to 180; the chip's own box
        // above it does not count.
        const double x = NumberField(chip, "x"_held), top = NumberField(chip, "y"_held) + NumberField(chip, "h"_held);
        under = ZVNumbersLessEqual(x, mx) && ZVNumbersLessEqual(mx, x + NumberField(chip, "w_dropdown"_held)) &&
                ZVNumbersLessEqual(top, my) && ZVNumbersLessEqual(my, top + NumberField(chip, "h_dropdown"_held));
    });
    return under;
}

bool PointerOnField(CInstance* self, bool overrule) {
    if (!tovarin::ui::PointerOnWidget(self)) return false;
    return overrule || Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

double PositionUnderPointer(CInstance* self) {
    const ZVRValue drawn = FieldOf(self, "text_drawn"_held);
    // `text_x` is zero or negative, so subtracting it adds the part of the text scrolled out on
    // the left.
    const double d = MouseX(self) - NumberField(self, "x"_held) - NumberField(self, "text_x"_held);
    const double length = TextLength(drawn);
    double p = 0;
    for (; p < length; ++p) {
        // With characters 10 wide the middles lie at 5, 15, 25; a pointer at 24 stops at p = 2.
        // Right of the last middle, the loop runs out and p is the text's length.
        const double middle =
            TextWidth(Prefix(drawn, p)) + TextWidth(Call(g_Func_string_char_at, {drawn, Num(p + 1)})) / 2;
        if (ZVNumbersGreater(middle, d)) break;
    }
    return SkipSmartText(self, p);
}

double SkipSmartText(CInstance* self, double position) {
    // The position given is also the fallback when the script's result is not a number.
    return Number(RunScript(ktl_Script_sc_skip_smart_text, self, {Num(position)}), position);
}

ZVRValue CheckSmartTextDuplicates(CInstance* self, const ZVRValue& text) {
    return RunScript(ktl_Script_sc_smart_text_check_for_duplicates, self, {text});
}

FieldFont::FieldFont(CInstance* self) : m_self(self) { SetDrawFont(FieldOf(self, "font"_held), self); }

// Restores the main font, not whichever was set before, so when one FieldFont is nested in
// another, the end of the inner one leaves the outer scope measuring in the main font.
FieldFont::~FieldFont() { SetDrawFont(Global("font_main"_held), m_self); }

Caret ReadCaret(CInstance* self) {
    return {NumberField(self, "cursor_position_1"_held), NumberField(self, "cursor_position_2"_held)};
}

void WriteCaret(CInstance* self, const Caret& c) {
    Set(self, "cursor_position_1"_held, Num(c.anchor));
    Set(self, "cursor_position_2"_held, Num(c.caret));
}

void ClearKey(CInstance* self, double key) { Call(g_Func_keyboard_clear, {Num(key)}, self); }

void MarkChanged(CInstance* self) { Set(self, "change"_held, ZVRValue::Bool(true)); }

// Works whichever way the selection was made: anchor 5 and caret 2 copy three characters from
// index 3, as anchor 2 and caret 5 do.
ZVRValue Selection(const ZVRValue& text, const Caret& c) { return TextCopy(text, c.Lo() + 1, c.Selected()); }

void CopySelection(CInstance* self, const ZVRValue& shown) {
    const Caret c = ReadCaret(self);
    if (c.HasSelection()) {
        Call(g_Func_clipboard_set_text, {Selection(shown, c)}, self);
        // The C key is cleared only after a copy; with nothing selected it still counts as held.
        ClearKey(self, kKeyC);
    }
    SetKeyboardString(Text(""));
}

ZVRValue DropSelection(CInstance* self, const char* field, double& anchor) {
    ZVRValue text = FieldOf(self, field);
    anchor = NumberField(self, "cursor_position_1"_held);
    const double caret = NumberField(self, "cursor_position_2"_held);
    if (!ZVNumbersEqual(anchor, caret)) {
        // With anchor 6 and caret 2, four characters go from index 3 on and the anchor becomes 2.
        // `cursor_position_2` is not written here, so placing the caret in the shortened text is
        // left to the caller.
        const double lo = std::min(anchor, caret);
        text = TextDelete(text, lo + 1, std::abs(caret - anchor));
        anchor = lo;
        Set(self, field, text);
        Set(self, "cursor_position_1"_held, Num(anchor));
    }
    return text;
}

bool TakeTyped(CInstance* self, bool readonly, ZVRValue (*fit)(CInstance* self, const ZVRValue& typed)) {
    const ZVRValue typed = KeyboardString();
    if (IsEmptyText(typed)) return false;
    if (readonly) {
        SetKeyboardString(Text(""));
        // True although nothing was inserted: the typed text has been used up.
        return true;
    }
    // The fitted text is stored before the insert event is performed, so the event meets the
    // shortened string. The event and the change mark follow even if `fit` leaves nothing.
    SetKeyboardString(fit(self, typed));
    Call(g_Func_event_user, {Num(kUserInsert)}, self);
    MarkChanged(self);
    return true;
}

bool RepeatGatePasses(CInstance* self) {
    // The count goes up on the desktop too, though only the browser rule reads it. This function
    // never sets it back.
    const double timer = NumberField(self, "key_timer"_held) + 1;
    Set(self, "key_timer"_held, Num(timer));
    if (Truthy(Global("not_a_browser"_held))) return true;
    // With a delay of 20 and a rate of 2, the gate opens at counts 1, 22, 24 and so on; 20 is not
    // yet past the delay.
    return ZVNumbersEqual(timer, 1) || (ZVNumbersGreater(timer, NumberField(self, "key_delay"_held)) &&
                                        ZVNumbersEqual(std::fmod(timer, NumberField(self, "key_rate"_held)), 0));
}

void TakeShortcut(CInstance* self) {
    if (!KeyHeld(kKeyCommand) && !KeyHeld(kKeyControl)) return;
    static constexpr struct {
        double key;
        const char* flag;
    } kShortcuts[] = {{kKeyA, "select_all"}, {kKeyX, "cut"}, {kKeyC, "copy"}, {kKeyV, "paste"}};
    for (const auto& s : kShortcuts) {
        // One flag at most is raised per call, so the table's order decides: with A and C both
        // held, only `select_all` is set.
        if (!KeyHeld(s.key)) continue;
        Set(self, s.flag, ZVRValue::Bool(true));
        return;
    }
}

void Unfocus(CInstance* self) {
    Set(self, "active"_held, ZVRValue::Bool(false));
    // Both positions go to 0 together, which drops the selection as well as the caret's place; the
    // text is untouched.
    Set(self, "cursor_position_1"_held, Num(0));
    Set(self, "cursor_position_2"_held, Num(0));
    Set(self, "update"_held, ZVRValue::Bool(true));
    SetKeyboardString(Text(""));
}

void SetEditCommandsAtStart(CInstance* self) {
    // Presses before a held key repeats in a browser, and every how many it acts then.
    constexpr double kKeyDelay = 20;
    constexpr double kKeyRate = 2;
    Set(self, "draw_rule"_held, Text(""));
    Set(self, "cut"_held, ZVRValue::Bool(false));
    Set(self, "copy"_held, ZVRValue::Bool(false));
    Set(self, "paste"_held, ZVRValue::Bool(false));
    Set(self, "select_all"_held, ZVRValue::Bool(false));
    Set(self, "key_timer"_held, Num(0));
    Set(self, "key_delay"_held, Num(kKeyDelay));
    Set(self, "key_rate"_held, Num(kKeyRate));
    // kNoInstance stands for no open menu until OpenContextMenu stores an id.
    Set(self, "context_menu_id"_held, Num(kNoInstance));
}

void DestroyChipsAndSurface(CInstance* self) {
    const ZVRValue me = Me(self);
    // The chips are gathered first and destroyed afterwards, so that no instance goes away while
    // ForEachInstance is still walking them.
    std::vector<ZVRValue> chips;
    ForEachInstance(kObjectSmartText, [&](const ZVRValue& chip) {
        if (InstanceVariable(chip, "parent"_held) == me) chips.push_back(chip);
    });
    for (const ZVRValue& chip : chips) Call(g_Func_instance_destroy, {chip}, self);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
}

}  // namespace tovarin::text
