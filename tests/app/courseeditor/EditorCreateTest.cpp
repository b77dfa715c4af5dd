// The editor's working copy at creation: from the course record (rows
// completed to 14 values, the row to open expanded) or from the
// controller's scratch copy (rows, heights, settings and the course's
// colour); a course without rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"

namespace {

using namespace editortest;

// Values that do not read as a number, such as the row's name, become -99, so comparing two
// results checks the numeric values and the row's length but not its texts.
std::vector<double> Numbers(const ZVRValue& row) {
    std::vector<double> v;
    for (int i = 0; i < Length(row); ++i) v.push_back(Number(Element(row, i), -99));
    return v;
}

// Three rows of 11, 14 and 12 values go in together, so completion is checked for a short, a full
// and a partly filled row in one creation. No frame is run after the editor is made, so everything
// read here is what creation itself left.
TEST(EditorCreate, RowsFromTheRecordAreCompletedToFourteenValuesAndTheChosenRowOpens) {
    std::vector<int> lengths;
    std::vector<double> shortRow, fullRow, original;
    std::vector<bool> open;
    std::string name, type, firstText;
    std::vector<size_t> widgets;
    bool resizable = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ZVRValue eleven = Array({});
        const ZVRValue full = Row("Full", 46010);
        for (int i = 0; i < 11; ++i) SetElement(eleven, i, Element(Row("Short", 46005), i));
        ZVRValue twelve = Array({});
        for (int i = 0; i < 12; ++i) SetElement(twelve, i, Element(full, i));
        // Indices 0 to 11 are filled, so creation has only 12 and 13 to add to this row.
        SetElement(twelve, 11, Num(46007));
        ZVRValue fourteen = Row("Full", 46010);
        // Nonzero values in 11 to 13 make any overwriting with the default 0 show up when the row
        // is compared with its original.
        SetElement(fourteen, 11, Num(46009));
        SetElement(fourteen, 12, Num(600));
        SetElement(fourteen, 13, Num(660));
        const ZVRValue course = OpenCourse(frames, Rows({eleven, fourteen, twelve}));
        Put(course, "schedule_type", Text("automatic"));
        // Row index, counted from 0: the 14-value row is the one opened. It has to be set before
        // the editor is made, because creation reads it.
        Put(Controller(), "course_event_expand", Num(1));
        const ZVRValue editor = Make(kCourseEditor);
        resizable = Truthy(Field(First(kDialogWindow), "resizable"));
        const ZVRValue list = Field(editor, "list");
        for (int i = 0; i < Length(list); ++i) lengths.push_back(Length(Element(list, i)));
        shortRow = Numbers(Element(list, 0));
        fullRow = Numbers(Element(list, 1));
        original = Numbers(fourteen);
        const ZVRValue dropdown = Field(editor, "dropdown");
        for (int i = 0; i < Length(dropdown); ++i) open.push_back(Truthy(Element(dropdown, i)));
        name = TextOf(Field(editor, "course_name"));
        type = TextOf(Field(editor, "schedule_type"));
        firstText = TextOf(Field(Widget(editor, "title_id", 0), "text_actual"));
        for (const char* a :
             {"title_id", "description_id", "weight_time_id", "weight_mark_id", "due_date_id", "tasks_id"})
            widgets.push_back(size_t(Length(Field(editor, a))));
    });
    EXPECT_EQ(lengths, (std::vector<int>{14, 14, 14}));
    // Values 11 to 13 of the 11-value row are 0.
    EXPECT_EQ(std::vector<double>(shortRow.begin() + 11, shortRow.end()), (std::vector<double>{0, 0, 0}));
    // The due date sits at index 3, before the added values, so completing a row must append
    // without shifting what was there.
    EXPECT_EQ(shortRow[3], 46005);
    EXPECT_EQ(fullRow, original);
    EXPECT_EQ(open, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(name, "Biology");
    EXPECT_EQ(type, "automatic");
    EXPECT_EQ(firstText, "Short");
    // Six arrays with three entries each, one widget per row; the parentheses matter, as braces
    // would mean the two values 6 and 3.
    EXPECT_EQ(widgets, (std::vector<size_t>(6, 3)));
    EXPECT_TRUE(resizable);
}

// The record and the scratch copy hold different rows, so the names read back tell which of the
// two the editor was filled from.
TEST(EditorCreate, TheScratchCopyGivesRowsHeightsSettingsAndTheRecordsColour) {
    std::vector<std::string> names;
    std::vector<double> heights;
    double colour = 0, start = 0, perDay = 0;
    std::string name;
    bool flag = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue course = OpenCourse(frames, Rows({Row("Saved")}));
        Put(course, "color", Num(12345));
        const ZVRValue c = Controller();
        Put(c, "load_course_from_temporary", Bool(true));
        Put(c, "course_content", Rows({Row("One"), Row("Two")}));
        // One entry per scratch row: the first closed, the second open at a height of 150, which
        // must come through as that number.
        Put(c, "dropdown", Array({Num(0), Num(150)}));
        Put(c, "course_name", Text("Scratch"));
        Put(c, "course_start", Num(46100));
        Put(c, "course_assignments_per_day", Num(3));
        Put(c, "course_color", Num(255));
        const ZVRValue editor = Make(kCourseEditor);
        const ZVRValue list = Field(editor, "list");
        for (int i = 0; i < Length(list); ++i) names.push_back(TextOf(Element(Element(list, i), 0)));
        const ZVRValue dropdown = Field(editor, "dropdown");
        for (int i = 0; i < Length(dropdown); ++i) heights.push_back(Number(Element(dropdown, i)));
        name = TextOf(Field(editor, "course_name"));
        start = FieldNumber(editor, "course_start");
        perDay = FieldNumber(editor, "course_assignments_per_day");
        // Read from the course record, not the editor: the scratch colour 255 has to replace the
        // 12345 stored there before creation.
        colour = FieldNumber(course, "color");
        flag = Truthy(Field(c, "load_course_from_temporary"));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(heights, (std::vector<double>{0, 150}));
    EXPECT_EQ(name, "Scratch");
    EXPECT_EQ(start, 46100);
    EXPECT_EQ(perDay, 3);
    EXPECT_EQ(colour, 255);
    EXPECT_TRUE(flag);  // Creating does not clear it.
}

// At creation the row to open is only marked with true; the first step turns that mark into a
// height in pixels.
TEST(EditorCreate, TheRowToOpenHoldsItsDetailHeightAfterTheFirstStep) {
    double height = 0, expected = 0, closed = -1;
    bool wasTrue = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({Row("A"), Row("B"), Row("C")}));
        Put(Controller(), "course_event_expand", Num(2));
        const ZVRValue editor = Make(kCourseEditor);
        // Must be read before the frame below, which replaces the mark.
        wasTrue = Element(Field(editor, "dropdown"), 2) == Bool(true);
        frames(1);
        height = Number(Element(Field(editor, "dropdown"), 2));
        closed = Number(Element(Field(editor, "dropdown"), 0));
        // A one-line description and a one-task checklist: the base height.
        expected = FieldNumber(editor, "dropdown_height");
    });
    EXPECT_TRUE(wasTrue);
    EXPECT_EQ(height, expected);
    // Checked against the formula as well, since the row and the field could otherwise be wrong
    // together. With a line of 16 it gives 96 + 60 + (8 + 5 + 16 + 10) = 195.
    EXPECT_EQ(expected, kLine * 6 + 60 + (kLine / 2 + 5 + kLine + 10));
    EXPECT_EQ(closed, 0);
}

// The starting values are the opposite of what is expected or impossible as counts, so a result
// that was never assigned fails the test.
TEST(EditorCreate, ACourseWithoutRowsMakesNoWidgetsAndItsStepsPollNothing) {
    std::vector<int> counts;
    int rows = -1, heights = -1;
    bool firstStep = true, bar = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Array({}));
        const ZVRValue editor = Make(kCourseEditor);
        // Lets the step code run on empty arrays, the first step as well as an ordinary one after
        // it.
        frames(2);
        rows = Length(Field(editor, "list"));
        heights = Length(Field(editor, "dropdown"));
        firstStep = Truthy(Field(editor, "first_step"));
        bar = Truthy(Call(g_Func_instance_exists, {Field(editor, "scrollbar_id")}));
        counts = WidgetCounts();
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(heights, 0);
    EXPECT_FALSE(firstStep);
    // The scrollbar does not depend on rows and is there even for an empty list.
    EXPECT_TRUE(bar);
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 0, 0}));
}

}  // namespace
