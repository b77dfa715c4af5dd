// The grade ranges editor: the preferences block that edits `grade_ranges`
// in place. Each table row is one line: a remove icon, the lowest counter,
// " -", the highest counter, " =", the letter field and an insert icon that
// adds a row below; an add icon on top adds a row above the first. Edits
// reach the global table at once (clicks) or in the step after a widget
// reports them (typing and stepping).
//
// Invariants: `array_of_ranges_ids` and `grade_ranges` hold the same rows in
// the same order; the editor never empties the table (removing the last row
// resets it to 0-100 ""); after every step each row's lowest is at or below
// its highest, the bound just changed winning. The dialog window receives a
// copy of the table at creation, row by row, so that later edits of the
// global table cannot reach what Cancel puts back.
#include <algorithm>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kLowest = 0, kHighest = 1, kLetter = 2;
constexpr double kPercentMin = 0, kPercentMax = 100;
constexpr double kGap = 5, kRowGap = 10;
constexpr double kRed = 255;
constexpr double kLit = 1, kDim = 0.5;
constexpr double kLayOut = 0;

double Line() { return Number(Global("event_height_max"_held)); }
ZVRValue Flag(bool on) { return ZVRValue::Bool(on); }

ZVRValue Widgets(CInstance* self) { return FieldOf(self, "array_of_ranges_ids"_held); }
CInstance* Widget(const ZVRValue& widgets, int row, int column) {
    return InstanceOf(Element(Element(widgets, row), column));
}

// A table row copied into a fresh array, so that a write into one of the two
// never shows in the other.
ZVRValue RowCopy(const ZVRValue& row) {
    return Array({Element(row, kLowest), Element(row, kHighest), Element(row, kLetter)});
}

ZVRValue TableCopy(const ZVRValue& table) {
    ZVRValue copy = Array({});
    for (int i = 0; i < Length(table); ++i) SetElement(copy, i, RowCopy(Element(table, i)));
    return copy;
}

// Writes one value of row i of the global table.
void SetTableCell(int row, int column, const ZVRValue& value) {
    ZVRValue table = Global("grade_ranges"_held);
    if (KIND_OF(&table) != KIND_ARRAY) return;
    ZVRValue cells = RowCopy(Element(table, row));
    SetElement(cells, column, value);
    SetElement(table, row, cells);
    SetGlobal("grade_ranges", table);
}

// The array with an empty entry (undefined) at `at`.
ZVRValue InsertedAt(const ZVRValue& array, int at) {
    ZVRValue out = Array({});
    const int n = Length(array);
    for (int i = 0, k = 0; i <= n; ++i) {
        if (i == at) {
            SetElement(out, i, ZVRValue{});
            continue;
        }
        SetElement(out, i, Element(array, k++));
    }
    return out;
}

ZVRValue DeletedAt(const ZVRValue& array, int at) {
    ZVRValue out = Array({});
    for (int i = 0, k = 0; i < Length(array); ++i)
        if (i != at) SetElement(out, k++, Element(array, i));
    return out;
}

void InsertEmptyRow(CInstance* self, int at) {
    Set(self, "array_of_ranges_ids", InsertedAt(Widgets(self), at));
    SetGlobal("grade_ranges", InsertedAt(Global("grade_ranges"_held), at));
}

double TableNumber(int row, int column) { return Number(Element(Element(Global("grade_ranges"_held), row), column)); }

void AddRow(CInstance* self, int row, double low, double high) {
    RunScript(ktl_Script_sc_grade_array_add_row, self, {Num(row), Num(low), Num(high), Text("")});
}

void LayOut(CInstance* self) { Call(g_Func_event_user, {Num(kLayOut)}, self); }

// Destroys a widget even while the preferences page has it asleep.
void DestroyWidget(CInstance* self, CInstance* widget) {
    if (!widget) return;
    const ZVRValue id = Me(widget);
    Call(g_Func_instance_activate_object, {id}, self);
    Call(g_Func_instance_destroy, {id}, self);
}

CInstance* DialogWindow() { return FirstInstance(kObjectDialogWindow); }

double EditorWidth(CInstance* self) {
    CInstance* window = DialogWindow();
    if (!window) return NumberField(self, "w"_held);
    return NumberField(window, "x"_held) + NumberField(window, "w"_held) - NumberField(self, "x"_held);
}

// One icon: its top-left corner and what a click on it does.
enum class IconKind { kAdd, kInsert, kRemove };
struct Icon {
    IconKind kind;
    int row;  // -1 for the add icon
    double left, top;
};

// The icons in the order a click tests them: the add icon, then per row its
// insert icon before its remove icon.
std::vector<Icon> Icons(CInstance* self) {
    const double e = Line();
    const ZVRValue widgets = Widgets(self);
    std::vector<Icon> icons;
    CInstance* first = Widget(widgets, 0, kLetter);
    if (first)
        icons.push_back({IconKind::kAdd, -1, NumberField(first, "x"_held) + kGap + NumberField(first, "w"_held),
                         NumberField(self, "y"_held)});
    for (int i = 0; i < Length(widgets); ++i) {
        CInstance* field = Widget(widgets, i, kLetter);
        if (!field) continue;
        const double fx = NumberField(field, "x"_held), fy = NumberField(field, "y"_held);
        icons.push_back({IconKind::kInsert, i, fx + kGap + NumberField(field, "w"_held),
                         fy + NumberField(field, "h"_held) - e / 2 + kGap});
        icons.push_back({IconKind::kRemove, i, NumberField(self, "x"_held), fy});
    }
    return icons;
}

bool PointerOver(CInstance* self, const Icon& icon) {
    const double e = Line();
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    return ZVNumbersGreaterEqual(mx, icon.left) && ZVNumbersLessEqual(mx, icon.left + e) &&
           ZVNumbersGreaterEqual(my, icon.top) && ZVNumbersLessEqual(my, icon.top + e);
}

void AddOnTop(CInstance* self) {
    InsertEmptyRow(self, 0);
    const double low = std::min(TableNumber(1, kHighest) + 1, kPercentMax);
    AddRow(self, 0, low, kPercentMax);
    LayOut(self);
}

void InsertBelow(CInstance* self, int row) {
    const double above = TableNumber(row, kLowest);
    InsertEmptyRow(self, row + 1);
    const bool last = row + 2 >= Length(Global("grade_ranges"_held));
    const double low = last ? kPercentMin : std::min(TableNumber(row + 2, kHighest) + 1, kPercentMax);
    const double high = std::max(above - 1, kPercentMin);
    AddRow(self, row + 1, low, high);
    LayOut(self);
}

void Remove(CInstance* self, int row) {
    const ZVRValue widgets = Widgets(self);
    if (Length(widgets) == 1) {
        // A counter repaints its face only when asked to.
        if (CInstance* low = Widget(widgets, 0, kLowest)) {
            Set(low, "number", Num(kPercentMin));
            Set(low, "update", Flag(true));
        }
        if (CInstance* high = Widget(widgets, 0, kHighest)) {
            Set(high, "number", Num(kPercentMax));
            Set(high, "update", Flag(true));
        }
        if (CInstance* field = Widget(widgets, 0, kLetter)) Set(field, "text_actual", Text(""));
        SetGlobal("grade_ranges", Array({Array({Num(kPercentMin), Num(kPercentMax), Text("")})}));
    } else {
        for (int column : {kLowest, kHighest, kLetter}) DestroyWidget(self, Widget(widgets, row, column));
        Set(self, "array_of_ranges_ids", DeletedAt(widgets, row));
        SetGlobal("grade_ranges", DeletedAt(Global("grade_ranges"_held), row));
    }
    LayOut(self);
}

// Clears a widget's change flag; whether it was set.
bool TakeChange(CInstance* widget) {
    if (!widget || !FlagField(widget, "change"_held)) return false;
    Set(widget, "change", Flag(false));
    return true;
}

void DrawIcon(CInstance* self, const Icon& icon, double sprite, const ZVRValue& colour) {
    const double e = Line();
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(sprite), Num(0), Num(icon.left), Num(icon.top), Num(e), Num(e), colour,
          Num(PointerOver(self, icon) ? kLit : kDim)},
         self);
}

}  // namespace

ZVRValue& ktl_Object_ob_grade_ranges_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w", Num(EditorWidth(self)));
    Set(self, "h", Num(Line()));
    Set(self, "array_of_ranges_ids", Array({}));
    const ZVRValue table = Global("grade_ranges"_held);
    for (int i = 0; i < Length(table); ++i) {
        const ZVRValue row = Element(table, i);
        RunScript(ktl_Script_sc_grade_array_add_row, self,
                  {Num(i), Element(row, kLowest), Element(row, kHighest), Element(row, kLetter)});
    }
    if (CInstance* window = DialogWindow()) Set(window, "grade_ranges", TableCopy(Global("grade_ranges"_held)));
    return result;
}

ZVRValue& ktl_Object_ob_grade_ranges_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue widgets = Widgets(self);
    for (int i = 0; i < Length(widgets); ++i)
        for (int column : {kLowest, kHighest, kLetter}) DestroyWidget(self, Widget(widgets, i, column));
    return result;
}

// The range rule: the bound just changed wins and the other follows it.
ZVRValue& ktl_Object_ob_grade_ranges_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue widgets = Widgets(self);
    for (int i = 0; i < Length(widgets); ++i) {
        CInstance* low = Widget(widgets, i, kLowest);
        CInstance* high = Widget(widgets, i, kHighest);
        CInstance* field = Widget(widgets, i, kLetter);
        if (!low || !high) continue;
        if (TakeChange(low)) {
            const ZVRValue value = FieldOf(low, "number"_held);
            if (ZVNumbersGreater(Number(value), NumberField(high, "number"_held))) {
                Set(high, "number", value);
                SetTableCell(i, kHighest, value);
                Set(high, "update", Flag(true));
            }
            SetTableCell(i, kLowest, value);
        }
        if (TakeChange(high)) {
            const ZVRValue value = FieldOf(high, "number"_held);
            if (ZVNumbersLess(Number(value), NumberField(low, "number"_held))) {
                Set(low, "number", value);
                SetTableCell(i, kLowest, value);
                Set(low, "update", Flag(true));
            }
            SetTableCell(i, kHighest, value);
        }
        if (TakeChange(field)) SetTableCell(i, kLetter, FieldOf(field, "text_actual"_held));
    }
    return result;
}

// Layout: rows one control height plus 10 apart, half a control height and
// 5 below the top, which leaves the add icon its line.
ZVRValue& ktl_Object_ob_grade_ranges_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double e = Line();
    Set(self, "w", Num(EditorWidth(self)));
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double dash = Number(Call(g_Func_string_width, {Text(" - ")}, self));
    const double equals = Number(Call(g_Func_string_width, {Text(" = ")}, self));
    double offset = e / 2 + kGap;
    const ZVRValue widgets = Widgets(self);
    for (int i = 0; i < Length(widgets); ++i) {
        CInstance* low = Widget(widgets, i, kLowest);
        CInstance* high = Widget(widgets, i, kHighest);
        CInstance* field = Widget(widgets, i, kLetter);
        if (!low || !high || !field) continue;
        Set(low, "x", Num(x + kGap + e));
        Set(low, "y", Num(y + offset));
        Set(low, "update", Flag(true));
        Set(high, "x", Num(NumberField(low, "x"_held) + NumberField(low, "w"_held) + dash));
        Set(high, "y", FieldOf(low, "y"_held));
        Set(high, "update", Flag(true));
        Set(field, "x", Num(NumberField(high, "x"_held) + NumberField(high, "w"_held) + equals));
        Set(field, "y", FieldOf(low, "y"_held));
        Set(field, "w", Num((x + w) - (NumberField(field, "x"_held) + kGap) - e - kGap));
        Set(field, "update", Flag(true));
        offset += e + kRowGap;
    }
    Set(self, "h", Num(offset));
    return result;
}

// A click: the first icon under the pointer acts, and nothing else.
ZVRValue& ktl_Object_ob_grade_ranges_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    for (const Icon& icon : Icons(self)) {
        if (!PointerOver(self, icon)) continue;
        switch (icon.kind) {
            case IconKind::kAdd:
                AddOnTop(self);
                break;
            case IconKind::kInsert:
                InsertBelow(self, icon.row);
                break;
            case IconKind::kRemove:
                Remove(self, icon.row);
                break;
        }
        return result;
    }
    return result;
}

ZVRValue& ktl_Object_ob_grade_ranges_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue accent = Global("accent"_held);
    Call(g_Func_draw_set_colour, {accent}, self);
    const ZVRValue widgets = Widgets(self);
    const Icon* insert = nullptr;
    const std::vector<Icon> icons = Icons(self);
    for (const Icon& icon : icons) {
        if (icon.kind == IconKind::kAdd) DrawIcon(self, icon, kSpriteAdd, accent);
        if (icon.kind == IconKind::kInsert) insert = &icon;
        if (icon.kind != IconKind::kRemove) continue;
        // Per row: the remove icon, the two separators, the insert icon.
        DrawIcon(self, icon, kSpriteRemove, Num(kRed));
        CInstance* low = Widget(widgets, icon.row, kLowest);
        CInstance* high = Widget(widgets, icon.row, kHighest);
        const ZVRValue top = FieldOf(Widget(widgets, icon.row, kLetter), "y");
        if (low)
            Call(g_Func_draw_text, {Num(NumberField(low, "x"_held) + NumberField(low, "w"_held)), top, Text(" -")},
                 self);
        if (high)
            Call(g_Func_draw_text, {Num(NumberField(high, "x"_held) + NumberField(high, "w"_held)), top, Text(" =")},
                 self);
        if (insert) DrawIcon(self, *insert, kSpriteAdd, accent);
    }
    return result;
}
