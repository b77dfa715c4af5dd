// The multi-line text field's keyboard: every step in which a key goes down,
// a focused field with no message window open carries out at most one
// request of the four flags (set by a Command shortcut or by the context
// menu), then at most one input (typed or pasted text, Backspace, Delete,
// Return, Left, Right, Up, Down, in that order of precedence), cuts the text
// to its length limit, restarts the blink when text or caret moved, and
// redraws. Editing keys are tested as held, so the key down at the moment
// another key goes down acts again. Placeholders of smart-text chips are
// stepped over and deleted as one 13-character unit.
//
// `column_ideal` is a column within the caret's display line; Up and Down
// keep it and place the caret at that column of the row above or below.
//
// A read-only field (which only a right press can focus) keeps its text:
// typed text, Paste, Cut, Backspace, Delete and Return change neither the
// text, the positions nor `change`; Copy, Select All and the arrows act as
// usual.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/MultilineField.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

constexpr int kBlinkAlarm = 0;

ZVRValue FieldText(CInstance* self) { return FieldOf(self, "text"_held); }
double FieldLength(CInstance* self) { return TextLength(FieldText(self)); }
void DeleteSelection(CInstance* self, const Caret& c) {
    Set(self, "text"_held, TextDelete(FieldText(self), c.Lo() + 1, c.Selected()));
}

// The first `count` characters of a text; none for a count of 0 or less.
ZVRValue Leading(const ZVRValue& text, double count) {
    return count > 0 ? Prefix(text, std::min(TextLength(text), count)) : Text("");
}

// The room left under the limit, counted on the whole text: a selection
// about to be replaced makes no room.
double Room(CInstance* self) { return NumberField(self, "maximum_characters"_held) - FieldLength(self); }

// The position lies inside a chip's placeholder.
bool InsidePlaceholder(CInstance* self, double p) { return !ZVNumbersEqual(SkipSmartText(self, p), p); }

// ---- requests ------------------------------------------------------------------------------

void Cut(CInstance* self, bool readonly) {
    const Caret c = ReadCaret(self);
    if (c.HasSelection() && !readonly) {
        Call(g_Func_clipboard_set_text, {Selection(FieldText(self), c)}, self);
        ClearKey(self, kKeyX);
        Set(self, "column_ideal"_held, Num(ColumnOf(self, c.Lo())));
        DeleteSelection(self, c);
        WriteCaret(self, {c.Lo(), c.Lo()});
        MarkChanged(self);
    }
    SetKeyboardString(Text(""));
}

// The clipboard's text, with its line ends made line feeds and cut to the
// room left, becomes the typed text of this press.
void Paste(CInstance* self, bool readonly) {
    if (readonly) {
        SetKeyboardString(Text(""));
        return;
    }
    ZVRValue text = Call(g_Func_clipboard_get_text, {}, self);
    text = Call(g_Func_string_replace_all, {text, Text("\r\n"), Text("\n")}, self);
    text = Call(g_Func_string_replace_all, {text, Text("\r"), Text("\n")}, self);
    SetKeyboardString(Leading(text, Room(self)));
    ClearKey(self, kKeyV);
    MarkChanged(self);
}

void ServeRequest(CInstance* self, bool readonly) {
    if (FlagField(self, "select_all"_held)) {
        WriteCaret(self, {0, FieldLength(self)});
        SetKeyboardString(Text(""));
    } else if (FlagField(self, "cut"_held)) {
        Cut(self, readonly);
    } else if (FlagField(self, "copy"_held)) {
        CopySelection(self, FieldText(self));
    } else if (FlagField(self, "paste"_held)) {
        Paste(self, readonly);
    }
    for (const char* flag : {"cut", "copy", "paste", "select_all"}) Set(self, flag, ZVRValue::Bool(false));
}

// ---- editing keys --------------------------------------------------------------------------

// With the caret right after a placeholder, the placeholder becomes the
// selection; then the selection, or the character before the caret, goes.
void Backspace(CInstance* self) {
    Caret c = ReadCaret(self);
    if (!c.HasSelection() && ZVNumbersGreater(c.anchor, 0) && InsidePlaceholder(self, std::max(c.anchor - 1, 0.0)))
        c.anchor -= kPlaceholderLength;
    if (c.HasSelection()) {
        DeleteSelection(self, c);
        c.anchor = c.Lo();
    } else if (ZVNumbersGreater(c.anchor, 0)) {
        Set(self, "text"_held, TextDelete(FieldText(self), c.anchor, 1));
        c.anchor = std::max(c.anchor - 1, 0.0);
    }
    WriteCaret(self, {c.anchor, c.anchor});
    ClearKey(self, kKeyBackspace);
    MarkChanged(self);
}

// With the caret right before a placeholder, the placeholder becomes the
// selection; then the selection, or the character after the caret, goes.
void Delete(CInstance* self) {
    Caret c = ReadCaret(self);
    const double length = FieldLength(self);
    if (!c.HasSelection() && !ZVNumbersEqual(c.anchor, length) && InsidePlaceholder(self, c.anchor + 1))
        c.caret = c.anchor + kPlaceholderLength;
    if (c.HasSelection()) {
        DeleteSelection(self, c);
        c.anchor = c.caret = c.Lo();
    } else if (!ZVNumbersEqual(c.anchor, length)) {
        Set(self, "text"_held, TextDelete(FieldText(self), c.anchor + 1, 1));
    }
    WriteCaret(self, c);
    ClearKey(self, kKeyDelete);
    MarkChanged(self);
}

// A line feed replaces the selection; a full field takes none and keeps
// its selection.
void Return(CInstance* self) {
    if (!ZVNumbersLess(FieldLength(self), NumberField(self, "maximum_characters"_held))) return;
    Caret c = ReadCaret(self);
    if (c.HasSelection()) {
        DeleteSelection(self, c);
        c.anchor = c.caret = c.Lo();
    }
    Set(self, "text"_held, TextInsert(Text("\n"), FieldText(self), c.anchor + 1));
    c.anchor += 1;
    WriteCaret(self, {c.anchor, c.anchor});
    ClearKey(self, kKeyReturn);
    MarkChanged(self);
}

// A debug line with the column a horizontal move left behind.
void ReportColumn(CInstance* self, const char* mark) {
    const std::string text = mark + TextOf(Call(g_Func_string, {FieldOf(self, "column_ideal"_held)}, self));
    RunScript(ktl_Script_sc_show_debug_message, self, {Text(text)});
}

// With Shift the caret moves and the anchor stays; without, a selection
// collapses to its start, else the caret moves one character (or one
// placeholder) left.
void Left(CInstance* self) {
    Caret c = ReadCaret(self);
    if (KeyHeld(kKeyShift)) {
        const double step = InsidePlaceholder(self, std::max(c.caret - 1, 0.0)) ? kPlaceholderLength : 1;
        c.caret = std::max(c.caret - step, 0.0);
    } else {
        if (!c.HasSelection() && InsidePlaceholder(self, std::max(c.Lo() - 1, 0.0))) c.anchor -= kPlaceholderLength;
        c.anchor = c.HasSelection() ? c.Lo() : std::max(c.Lo() - 1, 0.0);
        c.caret = c.anchor;
    }
    WriteCaret(self, c);
    // The first row whose characters hold the caret; past every row, the last.
    const std::vector<Row> rows = Rows(self);
    int k = 0;
    while (k < int(rows.size()) && !(ZVNumbersLessEqual(rows[size_t(k)].start, c.caret) &&
                                     ZVNumbersLess(c.caret, rows[size_t(k)].start + rows[size_t(k)].length)))
        ++k;
    k = std::clamp(k, 0, std::max(int(rows.size()) - 1, 0));
    Set(self, "column_ideal"_held, Num(rows.empty() ? c.caret : c.caret - rows[size_t(k)].start));
    ReportColumn(self, "A ");
    ClearKey(self, kKeyLeft);
}

void Right(CInstance* self) {
    Caret c = ReadCaret(self);
    const double length = FieldLength(self);
    if (KeyHeld(kKeyShift)) {
        const double step = InsidePlaceholder(self, std::min(c.caret + 1, length)) ? kPlaceholderLength : 1;
        c.caret = std::min(c.caret + step, length);
    } else {
        if (!c.HasSelection() && InsidePlaceholder(self, std::min(c.Hi() + 1, length))) c.anchor += kPlaceholderLength;
        c.anchor = c.HasSelection() ? c.Hi() : std::min(c.Hi() + 1, length);
        c.caret = c.anchor;
    }
    WriteCaret(self, c);
    Set(self, "column_ideal"_held, Num(ColumnOf(self, c.caret)));
    ReportColumn(self, "B ");
    ClearKey(self, kKeyRight);
}

// The row of the position that Up and Down start from (the caret with
// Shift, the anchor without): the last row that starts at or before it.
int StartRow(const std::vector<Row>& rows, double p) {
    int k = 0;
    for (int i = 0; i < int(rows.size()); ++i)
        if (ZVNumbersLessEqual(rows[size_t(i)].start, p)) k = i;
    return k;
}

// The caret goes to `column_ideal` of the row above, kept off that row's
// last position; from the first row to the text's start.
void Up(CInstance* self, const std::vector<Row>& rows) {
    const bool shift = KeyHeld(kKeyShift);
    Caret c = ReadCaret(self);
    double q = 0;
    if (StartRow(rows, shift ? c.caret : c.anchor) > 0) {
        // The row whose span up to the next row's start holds the caret.
        const double length = FieldLength(self);
        int k = -1;
        for (int i = 0; i < int(rows.size()); ++i) {
            const double end = i + 1 < int(rows.size()) ? rows[size_t(i) + 1].start : length;
            if (ZVNumbersLessEqual(rows[size_t(i)].start, c.caret) && ZVNumbersLessEqual(c.caret, end)) k = i;
        }
        if (k < 0) k = int(rows.size()) - 1;
        const Row& target = rows[size_t(std::clamp(k - 1, 0, int(rows.size()) - 1))];
        const double column = NumberField(self, "column_ideal"_held);
        q = SkipSmartText(self, target.start + std::max(0.0, std::min(column, target.length - 1)));
    }
    c.caret = q;
    if (!shift) c.anchor = q;
    WriteCaret(self, c);
    ClearKey(self, kKeyUp);
}

// The caret goes to `column_ideal` of the row below, at most that row's
// length (without Shift, before the next row's start); from the last row to
// the text's end.
void Down(CInstance* self, const std::vector<Row>& rows) {
    const bool shift = KeyHeld(kKeyShift);
    Caret c = ReadCaret(self);
    const int last = int(rows.size()) - 1;
    double q = 0;
    if (StartRow(rows, shift ? c.caret : c.anchor) == last) {
        q = rows[size_t(last)].start + rows[size_t(last)].length;
    } else {
        const int target = std::clamp(RowHolding(rows, c.caret) + 1, 0, last);
        const Row& row = rows[size_t(target)];
        q = row.start + std::min(NumberField(self, "column_ideal"_held), row.length);
        if (!shift && target < last) q = std::min(q, rows[size_t(target) + 1].start - 1);
        q = SkipSmartText(self, q);
    }
    c.caret = q;
    if (!shift) c.anchor = q;
    WriteCaret(self, c);
    ClearKey(self, kKeyDown);
}

// The first input that applies: typed (or pasted) text, else the first held
// editing key, if its repeat gate passes.
void TakeInput(CInstance* self, bool readonly) {
    if (TakeTyped(self, readonly, [](CInstance* field, const ZVRValue& typed) { return Leading(typed, Room(field)); }))
        return;
    static constexpr EditKey kKeys[] = {{kKeyBackspace, true, Backspace}, {kKeyDelete, true, Delete},
                                        {kKeyReturn, true, Return},       {kKeyLeft, false, Left},
                                        {kKeyRight, false, Right},        {kKeyUp, false, nullptr},
                                        {kKeyDown, false, nullptr}};
    for (const auto& k : kKeys) {
        if (!KeyHeld(k.key)) continue;
        if (!RepeatGatePasses(self) || (k.edits && readonly)) return;
        if (k.act) {
            k.act(self);
            return;
        }
        std::vector<Row> rows = Rows(self);
        if (rows.empty()) rows.push_back({Text(""), 0, 0});
        if (ZVNumbersEqual(k.key, kKeyUp))
            Up(self, rows);
        else
            Down(self, rows);
        return;
    }
}

}  // namespace

ZVRValue& ktl_Object_ob_text_multiline_KeyPress_1(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen() || !FlagField(self, "active"_held)) return result;
    const bool readonly = FlagField(self, "readonly"_held);
    const ZVRValue text = FieldText(self);
    const Caret before = ReadCaret(self);

    TakeShortcut(self);
    ServeRequest(self, readonly);
    TakeInput(self, readonly);
    // A read-only field's text is its owner's, whatever its length.
    if (!readonly) Set(self, "text"_held, Prefix(FieldText(self), NumberField(self, "maximum_characters"_held)));

    const Caret after = ReadCaret(self);
    if (FieldText(self) != text || !ZVNumbersEqual(after.anchor, before.anchor) ||
        !ZVNumbersEqual(after.caret, before.caret)) {
        Set(self, "cursor"_held, ZVRValue::Bool(true));
        SetAlarm(self, kBlinkAlarm, NumberField(self, "cursor_speed"_held));
    }
    Set(self, "update"_held, ZVRValue::Bool(true));
    return result;
}
