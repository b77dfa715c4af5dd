// The grade table in a running Tovarin: the letter of a percentage with the
// default table and with tables that overlap, run backwards or are no
// table at all, and a row added to the grade ranges editor with its three
// widgets.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace GradeTableTestLocal {

using namespace tovarin::rt;
using apptest::Builtin;
using apptest::Script;

// The tests exercise two scripts inside a Harness_Run. Letter calls sc_grade_letter, which reads
// the global grade_ranges, so the lookup tests replace that global between calls. AddRow runs
// sc_grade_array_add_row on a bare editor and copies what it finds into an AddedRow, because the
// instances and globals are read while the harness is running and the checks are made afterwards.
constexpr int kCounter = 15, kGradeRanges = 43, kTextLine = 64, kPersistent = 54;

std::string Letter(const ZVRValue& percentage) { return TextOf(Script(ktl_Script_sc_grade_letter, {percentage})); }

ZVRValue Range(double low, double high, const char* letter) { return Array({Num(low), Num(high), Text(letter)}); }

TEST(GradeLetter, TheDefaultTable) {
    // Bounds are inclusive and compared with a small tolerance: 84.99995 counts as 85 and gets A,
    // and 100.00005 still gets A+. A value clearly between two rows, such as 89.5 between 85-89
    // and 90-100, has no letter.
    struct Case {
        double percentage;
        const char* letter;
    } const cases[] = {
        {100, "A+"}, {90, "A+"}, {89, "A"}, {85, "A"},         {84, "A-"},      {77, "B+"}, {76, "B"},
        {62, "C-"},  {55, "D+"}, {50, "D"}, {49, "F"},         {0, "F"},        {89.5, ""}, {101, ""},
        {120, ""},   {-1, ""},   {-5, ""},  {100.00005, "A+"}, {84.99995, "A"},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) EXPECT_EQ(Letter(Num(c.percentage)), c.letter) << c.percentage;
        // A percentage that is not a number matches no row.
        EXPECT_EQ(Letter(Text("90")), "");
        EXPECT_EQ(Letter(ZVRValue{}), "");
    });
}

TEST(GradeLetter, TheFirstRowThatHoldsThePercentageWins) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        // 85 lies in both rows and gets the letter of the first, although the second is the
        // narrower range; 39 lies below both.
        SetGlobal("grade_ranges", Array({Range(40, 100, "P"), Range(70, 100, "H")}));
        EXPECT_EQ(Letter(Num(85)), "P");
        EXPECT_EQ(Letter(Num(39)), "");
        // In the row 100 to 0 a percentage would have to be at least 100 and at most 0. Both 50
        // and 101 fail that and fall through to the next row.
        SetGlobal("grade_ranges", Array({Range(100, 0, "X"), Range(0, 120, "Wide")}));
        EXPECT_EQ(Letter(Num(50)), "Wide") << "a reversed row never matches";
        EXPECT_EQ(Letter(Num(101)), "Wide");
        // The text "0" is not converted to a number. If it were, 50 would lie in the row and get
        // its letter.
        SetGlobal("grade_ranges", Array({Array({Text("0"), Num(100), Text("Text bound")})}));
        EXPECT_EQ(Letter(Num(50)), "");
        // A global that is no array, or an empty one, gives the empty letter instead of an error.
        for (const ZVRValue& table : {Num(5), Text("A+"), Array({})}) {
            SetGlobal("grade_ranges", table);
            EXPECT_EQ(Letter(Num(90)), "");
        }
    });
}

// The defaults are chosen so that a run that stops early cannot pass: mins and maxes start at -1,
// fieldChange at true, and accent and windowColour at different values.
struct AddedRow {
    double counters = 0, fields = 0;
    double numbers[2] = {0, 0}, mins[2] = {-1, -1}, maxes[2] = {-1, -1}, widths[2] = {0, 0}, expectedWidth = 0;
    bool changes[2] = {false, false}, fieldChange = true, atOrigin = false;
    std::string text, placeholder, type, tableRow;
    double maxChars = 0, accent = -1, windowColour = -2;
    int widgetRows = 0, tableRows = 0;
};

// The editor adds row `index` (70-79 "C") to a two-row table; the
// editor's widget rows are as many as the table's.
AddedRow AddRow(int index) {
    AddedRow out;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SetGlobal("grade_ranges", Array({Range(90, 100, "A"), Range(0, 89, "B")}));
        const ZVRValue editor = Builtin("instance_create_layer", {Num(0), Num(0), Text("la_10"), Num(kGradeRanges)});
        const ZVRValue none = Array({Num(-4), Num(-4), Num(-4)});
        // Both arrays start with two rows, so index 1 replaces a row in each and index 3 lies past
        // the end of each.
        SetInstanceVariable(editor, "array_of_ranges_ids", Array({none, none}));
        // Counted before the script runs, so that the results are differences and counters or
        // fields that already exist do not matter.
        const double counters = Number(Builtin("instance_number", {Num(kCounter)}));
        const double fields = Number(Builtin("instance_number", {Num(kTextLine)}));
        // The editor is passed as the instance the script runs on, since the new widgets go into
        // that instance's array_of_ranges_ids.
        RunScript(ktl_Script_sc_grade_array_add_row, InstanceOf(editor), {Num(index), Num(70), Num(79), Text("C")});
        out.counters = Number(Builtin("instance_number", {Num(kCounter)})) - counters;
        out.fields = Number(Builtin("instance_number", {Num(kTextLine)})) - fields;
        const ZVRValue widgets = InstanceVariable(editor, "array_of_ranges_ids");
        out.widgetRows = Length(widgets);
        const ZVRValue row = Element(widgets, index);
        out.atOrigin = true;
        for (int k = 0; k < 2; ++k) {
            CInstance* counter = InstanceOf(Element(row, k));
            // Ends the lambda only; AddRow still returns the partly filled result, and its
            // defaults make the checks fail.
            ASSERT_NE(counter, nullptr);
            out.numbers[k] = NumberField(counter, "number");
            out.mins[k] = NumberField(counter, "number_min");
            out.maxes[k] = NumberField(counter, "number_max");
            out.widths[k] = NumberField(counter, "w");
            out.changes[k] = FlagField(counter, "change");
            // Stays true only if both counters are at 0, 0: the script creates the widgets there
            // and does not lay them out.
            out.atOrigin = out.atOrigin && NumberField(counter, "x") == 0 && NumberField(counter, "y") == 0;
        }
        CInstance* field = InstanceOf(Element(row, 2));
        ASSERT_NE(field, nullptr);
        out.text = TextOf(FieldOf(field, "text_actual"));
        out.placeholder = TextOf(FieldOf(field, "text_initial"));
        out.type = TextOf(FieldOf(field, "type"));
        out.maxChars = NumberField(field, "maximum_characters");
        out.accent = NumberField(field, "color_accent");
        out.fieldChange = FlagField(field, "change");
        out.windowColour =
            NumberField(InstanceOf(Builtin("instance_find", {Num(kPersistent), Num(0)})), "window_color");
        // Read from the running application, so the expected width follows its fonts instead of
        // being a fixed number.
        out.expectedWidth = 3 * Number(Global("event_height_max"));
        const ZVRValue table = Global("grade_ranges");
        out.tableRows = Length(table);
        const ZVRValue written = Element(table, index);
        out.tableRow = TextOf(Call(g_Func_string, {Element(written, 0)})) + "-" +
                       TextOf(Call(g_Func_string, {Element(written, 1)})) + "=" + TextOf(Element(written, 2));
    });
    return out;
}

TEST(GradeRow, AddingARowMakesItsTwoNumberWidgetsAndItsLetterFieldAndWritesTheTable) {
    const AddedRow added = AddRow(1);
    EXPECT_EQ(added.counters, 2);
    EXPECT_EQ(added.fields, 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(added.mins[k], 0) << k;
        EXPECT_EQ(added.maxes[k], 100) << k;
        EXPECT_EQ(added.widths[k], added.expectedWidth) << k;
        // Both counters start out as changed, so the editor's next step looks at the range of the
        // new row.
        EXPECT_TRUE(added.changes[k]) << k;
    }
    // Widths and expectedWidth both default to 0, so without this check the width comparison could
    // hold for a run that measured nothing.
    EXPECT_GT(added.expectedWidth, 0);
    EXPECT_EQ(added.numbers[0], 70);
    EXPECT_EQ(added.numbers[1], 79);
    EXPECT_TRUE(added.atOrigin);
    EXPECT_EQ(added.text, "C");
    EXPECT_EQ(added.placeholder, "Grade text");
    EXPECT_EQ(added.type, "all");
    EXPECT_EQ(added.maxChars, 20);
    EXPECT_EQ(added.accent, added.windowColour);
    // Unlike the counters, the field starts unchanged: its letter already stands in the table row
    // that the script wrote.
    EXPECT_FALSE(added.fieldChange);
    EXPECT_EQ(added.tableRow, "70-79=C");
    // Index 1 held 0-89 "B", which the new row overwrites; nothing is shifted down.
    EXPECT_EQ(added.tableRows, 2) << "the row is written in place";
    EXPECT_EQ(added.widgetRows, 2);
}

// Index 3 in a table of two rows makes it four long, in the table and in the widget rows alike.
// Row 2, which nobody wrote, is not examined.
TEST(GradeRow, ARowPastTheEndExtendsTheTableAndTheWidgetRows) {
    const AddedRow added = AddRow(3);
    EXPECT_EQ(added.tableRows, 4);
    EXPECT_EQ(added.widgetRows, 4);
    EXPECT_EQ(added.tableRow, "70-79=C");
    EXPECT_EQ(added.counters, 2);
}

}  // namespace GradeTableTestLocal
}  // namespace
