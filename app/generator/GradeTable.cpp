// The grade table `grade_ranges`: rows of [lowest, highest, letter], read
// in order. `sc_grade_letter` turns a percentage into the letter of the
// first row that holds it (both bounds inclusive within the comparison
// tolerance); `sc_grade_array_add_row` gives the grade ranges editor one
// row: its two number widgets and its letter field, and the row's values
// in the table.
//
// Invariants: the lookup changes nothing; a table that is not an array, a
// percentage or bound that is not a number, and a row whose bounds are
// reversed match nothing, so their answer is "". A row added at an index
// past the end extends both the table and the editor's widget rows.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kLowest = 0, kHighest = 1, kLetter = 2;
constexpr double kPercentMin = 0, kPercentMax = 100;
constexpr double kCounterWidthInControls = 3;
constexpr double kLetterLength = 20;
constexpr const char* kWidgetLayer = "la_10";

// Whether the row holds the percentage, as the runtime's comparisons decide.
bool Holds(const ZVRValue& row, double percentage) {
    double low = 0, high = 0;
    if (!NumberOf(Element(row, kLowest), &low) || !NumberOf(Element(row, kHighest), &high)) return false;
    return ZVNumbersGreaterEqual(percentage, low) && ZVNumbersLessEqual(percentage, high);
}

// Entry [row][column] of an array of rows, the row made when missing.
void SetCell(ZVRValue& rows, int row, int column, const ZVRValue& value) {
    ZVRValue cells = Element(rows, row);
    if (KIND_OF(&cells) != KIND_ARRAY) cells = Array({});
    SetElement(cells, column, value);
    SetElement(rows, row, cells);
}

ZVRValue MakeWidget(CInstance* self, int object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kWidgetLayer), Num(object)}, self);
}

ZVRValue MakeCounter(CInstance* self, const ZVRValue& number) {
    const ZVRValue counter = MakeWidget(self, kObjectCounter);
    SetInstanceVariable(counter, "number", number);
    SetInstanceVariable(counter, "number_min", Num(kPercentMin));
    SetInstanceVariable(counter, "number_max", Num(kPercentMax));
    SetInstanceVariable(counter, "w", Num(kCounterWidthInControls * Number(Global("event_height_max"_held))));
    // Set, so that the editor's next step checks the new row's range.
    SetInstanceVariable(counter, "change", ZVRValue::Bool(true));
    return counter;
}

}  // namespace

// Argument: a percentage. Result: the letter of the first row holding it,
// or "".
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_grade_letter) {
    (void)self, (void)other;
    double percentage = 0;
    if (!NumberOf(Argument(argc, args, 0), &percentage)) return Return(result, Text(""));
    for (int i = 0; i < Length(Global("grade_ranges"_held)); ++i) {
        const ZVRValue row = Element(Global("grade_ranges"_held), i);
        if (Holds(row, percentage)) return Return(result, Element(row, kLetter));
    }
    return Return(result, Text(""));
}
TOVARIN_GLOBAL_SCRIPT(sc_grade_letter)

// Arguments: the row index, the lowest and highest percentages and the
// letter. Runs on the grade ranges editor.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_grade_array_add_row) {
    (void)other;
    if (!self) return result;
    double index = -1;
    if (!NumberOf(Argument(argc, args, 0), &index) || index < 0) return result;
    const int row = int(index);
    const ZVRValue low = Argument(argc, args, 1), high = Argument(argc, args, 2), letter = Argument(argc, args, 3);

    ZVRValue widgets = FieldOf(self, "array_of_ranges_ids"_held);
    if (KIND_OF(&widgets) != KIND_ARRAY) widgets = Array({});
    SetCell(widgets, row, kLowest, MakeCounter(self, low));
    SetCell(widgets, row, kHighest, MakeCounter(self, high));
    const ZVRValue field = MakeWidget(self, kObjectTextLine);
    SetInstanceVariable(field, "text_actual", letter);
    SetInstanceVariable(field, "text_initial", Text("Grade text"));
    SetInstanceVariable(field, "type", Text("all"));
    SetInstanceVariable(field, "maximum_characters", Num(kLetterLength));
    if (CInstance* controller = FirstInstance(kObjectPersistent))
        SetInstanceVariable(field, "color_accent", FieldOf(controller, "window_color"_held));
    SetCell(widgets, row, kLetter, field);
    Set(self, "array_of_ranges_ids", widgets);

    ZVRValue table = Global("grade_ranges"_held);
    if (KIND_OF(&table) != KIND_ARRAY) table = Array({});
    SetCell(table, row, kLowest, low);
    SetCell(table, row, kHighest, high);
    SetCell(table, row, kLetter, letter);
    SetGlobal("grade_ranges", table);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_grade_array_add_row)
