// The single-line text field's keyboard: every step in which a key goes
// down, a focused field carries out at most one command of the four flags
// (set by a Command shortcut or by the context menu), then at most one input
// (typed text, Backspace, Delete, Left, Right, in that order of precedence),
// keeps the caret inside the field by scrolling, cuts the text to its
// length limit, restarts the blink when text or caret moved, and redraws.
// Editing keys are tested as held, so the key down at the moment another key
// goes down acts too.
//
// A read-only field (which only a right press can focus) keeps its text:
// typed text, Paste, Cut, Backspace and Delete change neither the text, the
// positions nor `change`; Copy, Select All and the arrows act as usual.
#include <algorithm>
#include <cmath>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

constexpr double kBlinkAlarm = 0;

// Text removed left of the view moves the text right by its width, never past 0.
void ScrollBack(CInstance* self, const ZVRValue& removed) {
    const double textX = NumberField(self, "text_x"_held);
    if (ZVNumbersLess(textX, 0)) Set(self, "text_x"_held, Num(std::min(textX + TextWidth(removed), 0.0)));
}

// The leading part of a text that fits when the selection is replaced.
ZVRValue CutToRoom(CInstance* self, const ZVRValue& text) {
    const double room = NumberField(self, "maximum_characters"_held) + ReadCaret(self).Selected() -
                        TextLength(FieldOf(self, "text_actual"_held));
    return Prefix(text, std::min(TextLength(text), room));
}

void SelectAll(CInstance* self) {
    WriteCaret(self, {0, TextLength(FieldOf(self, "text_drawn"_held))});
    SetKeyboardString(Text(""));
}

// The clipboard gets the selection as drawn (asterisks in a password field).
void Cut(CInstance* self, bool readonly) {
    const Caret c = ReadCaret(self);
    if (c.HasSelection() && !readonly) {
        Call(g_Func_clipboard_set_text, {Selection(FieldOf(self, "text_drawn"_held), c)}, self);
        ClearKey(self, kKeyX);
        const ZVRValue text = FieldOf(self, "text_actual"_held);
        ScrollBack(self, Selection(text, c));
        Set(self, "text_actual"_held, TextDelete(text, c.Lo() + 1, c.Selected()));
        WriteCaret(self, {c.Lo(), c.Lo()});
        MarkChanged(self);
    }
    SetKeyboardString(Text(""));
}

// The clipboard's text as one line becomes the typed text of this press.
void Paste(CInstance* self, bool readonly) {
    if (!RepeatGatePasses(self) || readonly) return;
    ZVRValue text = Call(g_Func_clipboard_get_text, {}, self);
    for (const char* lineEnd : {"\r\n", "\r", "\n"})
        text = Call(g_Func_string_replace_all, {text, Text(lineEnd), Text(" ")}, self);
    SetKeyboardString(CutToRoom(self, text));
    ClearKey(self, kKeyV);
    MarkChanged(self);
}

void RunCommand(CInstance* self, bool readonly) {
    if (FlagField(self, "select_all"_held))
        SelectAll(self);
    else if (FlagField(self, "cut"_held))
        Cut(self, readonly);
    else if (FlagField(self, "copy"_held))
        CopySelection(self, FieldOf(self, "text_drawn"_held));
    else if (FlagField(self, "paste"_held))
        Paste(self, readonly);
    for (const char* flag : {"cut", "copy", "paste", "select_all"}) Set(self, flag, ZVRValue::Bool(false));
}

// With the caret right after a placeholder, the placeholder becomes the
// selection; then the selection, or the character before the caret, goes.
void Backspace(CInstance* self) {
    Caret c = ReadCaret(self);
    if (!c.HasSelection() && ZVNumbersGreater(c.anchor, 0)) {
        const double p = std::max(c.anchor - 1, 0.0);
        if (!ZVNumbersEqual(SkipSmartText(self, p), p)) c.anchor -= kPlaceholderLength;
    }
    ZVRValue text = FieldOf(self, "text_actual"_held);
    if (c.HasSelection()) {
        ScrollBack(self, Selection(text, c));
        text = TextDelete(text, c.Lo() + 1, c.Selected());
        c.anchor = c.Lo();
    } else if (ZVNumbersGreater(c.anchor, 0)) {
        ScrollBack(self, TextCopy(text, c.anchor, 1));
        text = TextDelete(text, c.anchor, 1);
        c.anchor = std::max(c.anchor - 1, 0.0);
    }
    Set(self, "text_actual"_held, text);
    WriteCaret(self, {c.anchor, c.anchor});
    ClearKey(self, kKeyBackspace);
    MarkChanged(self);
}

// With the caret right before a placeholder, the placeholder becomes the
// selection; then the selection, or the character after the caret, goes.
// The view does not move.
void Delete(CInstance* self) {
    Caret c = ReadCaret(self);
    ZVRValue text = FieldOf(self, "text_actual"_held);
    const double length = TextLength(text);
    if (!c.HasSelection() && !ZVNumbersEqual(c.anchor, length)) {
        const double p = c.anchor + 1;
        if (!ZVNumbersEqual(SkipSmartText(self, p), p)) c.caret = c.anchor + kPlaceholderLength;
    }
    if (c.HasSelection()) {
        text = TextDelete(text, c.Lo() + 1, c.Selected());
        c.anchor = c.caret = c.Lo();
    } else if (!ZVNumbersEqual(c.anchor, length)) {
        text = TextDelete(text, c.anchor + 1, 1);
    }
    Set(self, "text_actual"_held, text);
    WriteCaret(self, c);
    ClearKey(self, kKeyDelete);
    MarkChanged(self);
}

// With Shift the caret moves and the anchor stays; without, a selection
// collapses to its left end, else the caret moves one character (or one
// placeholder) left.
void Left(CInstance* self) {
    Caret c = ReadCaret(self);
    if (KeyHeld(kKeyShift)) {
        const double p = std::max(c.caret - 1, 0.0);
        const double step = ZVNumbersEqual(SkipSmartText(self, p), p) ? 1 : kPlaceholderLength;
        c.caret = std::max(c.caret - step, 0.0);
    } else {
        if (!c.HasSelection()) {
            const double p = std::max(c.Lo() - 1, 0.0);
            if (!ZVNumbersEqual(SkipSmartText(self, p), p)) c.anchor -= kPlaceholderLength;
        }
        c.anchor = c.HasSelection() ? c.Lo() : std::max(c.Lo() - 1, 0.0);
        c.caret = c.anchor;
    }
    WriteCaret(self, c);
    ClearKey(self, kKeyLeft);
}

void Right(CInstance* self) {
    Caret c = ReadCaret(self);
    const double length = TextLength(FieldOf(self, "text_actual"_held));
    if (KeyHeld(kKeyShift)) {
        const double p = std::min(c.caret + 1, length);
        const double step = ZVNumbersEqual(SkipSmartText(self, p), p) ? 1 : kPlaceholderLength;
        c.caret = std::min(c.caret + step, length);
    } else {
        if (!c.HasSelection()) {
            const double p = std::min(c.Hi() + 1, length);
            if (!ZVNumbersEqual(SkipSmartText(self, p), p)) c.anchor += kPlaceholderLength;
        }
        c.anchor = c.HasSelection() ? c.Hi() : std::min(c.Hi() + 1, length);
        c.caret = c.anchor;
    }
    WriteCaret(self, c);
    ClearKey(self, kKeyRight);
}

// The first input that applies: typed (or pasted) text through the input
// filters, else the first held editing key whose repeat gate passes.
void TakeInput(CInstance* self, bool readonly) {
    if (TakeTyped(self, readonly, CutToRoom)) return;
    static constexpr EditKey kKeys[] = {{kKeyBackspace, true, Backspace},
                                        {kKeyDelete, true, Delete},
                                        {kKeyLeft, false, Left},
                                        {kKeyRight, false, Right}};
    for (const auto& k : kKeys) {
        if (!KeyHeld(k.key)) continue;
        if (RepeatGatePasses(self) && !(k.edits && readonly)) k.act(self);
        return;
    }
}

// Measured on the text of the last redraw: a caret left of the view makes
// the character before it the first one shown; a caret right of it sits at
// the right edge.
void KeepCaretInView(CInstance* self) {
    const ZVRValue drawn = FieldOf(self, "text_drawn"_held);
    const double caret = NumberField(self, "cursor_position_2"_held);
    const double upToCaret = TextWidth(Prefix(drawn, caret));
    double textX = NumberField(self, "text_x"_held);
    if (ZVNumbersLess(textX + upToCaret, 1)) textX = -TextWidth(Prefix(drawn, caret - 1));
    const double w = NumberField(self, "w"_held);
    if (ZVNumbersGreater(textX + upToCaret, w)) textX = w - upToCaret;
    Set(self, "text_x"_held, Num(textX));
}

}  // namespace

ZVRValue& ktl_Object_ob_text_line_KeyPress_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, "disabled"_held) || !WindowGatePasses(self) || !FlagField(self, "active"_held)) return result;
    const FieldFont font(self);
    const bool readonly = FlagField(self, "readonly"_held);
    const ZVRValue text = FieldOf(self, "text_actual"_held);
    const Caret before = ReadCaret(self);

    TakeShortcut(self);
    RunCommand(self, readonly);
    TakeInput(self, readonly);
    KeepCaretInView(self);
    // A read-only field's text is its owner's, whatever its length.
    if (!readonly)
        Set(self, "text_actual"_held,
            Prefix(FieldOf(self, "text_actual"_held), NumberField(self, "maximum_characters"_held)));

    const Caret after = ReadCaret(self);
    if (FieldOf(self, "text_actual"_held) != text || !ZVNumbersEqual(after.anchor, before.anchor) ||
        !ZVNumbersEqual(after.caret, before.caret)) {
        Set(self, "cursor"_held, ZVRValue::Bool(true));
        SetAlarm(self, int(kBlinkAlarm), NumberField(self, "cursor_speed"_held));
    }
    Set(self, "update"_held, ZVRValue::Bool(true));
    return result;
}
