// Item editing: inserting a row (its place and name, open and focused,
// scrolled into view), deleting the selected one, saving the rows as the
// widgets show them into the record and the course file, the scratch copy
// and an editor built again from it, and no widget left behind by a
// rebuild or by the editor's end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace ItemEditingTestLocal {

using namespace editortest;
using json = nlohmann::json;

std::vector<std::string> ListedNames(const ZVRValue& editor) {
    std::vector<std::string> names;
    for (int i = 0; i < Length(Field(editor, "list")); ++i) names.push_back(TextOf(Element(Row(editor, i), 0)));
    return names;
}

// Top of row i as the rows stand (room y).
double RowTop(const ZVRValue& editor, int i) {
    double top = FieldNumber(editor, "y") + FieldNumber(editor, "draw_y_offset");
    for (int j = 0; j < i; ++j)
        top += FieldNumber(editor, "item_height") + Number(Element(Field(editor, "dropdown"), j));
    return top;
}

TEST(ItemEditing, AnInsertGoesAfterTheSelectedRowNamedByItsPlaceOpenAndFocused) {
    struct Case {
        int selected;
        int index;
        std::vector<std::string> names;
    } const cases[] = {
        {-1, 0, {"Assignment 1", "A", "B", "C"}},
        {1, 2, {"A", "B", "Assignment 3", "C"}},
        {2, 3, {"A", "B", "C", "Assignment 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        std::vector<std::string> names;
        double open = 0, expectedOpen = 0, selectedAfter = 0, activeIndex = -1, cursor1 = -1, cursor2 = -1;
        bool focused = false, isActiveInstance = false;
        std::vector<int> widgets;
        std::vector<double> row;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            OpenCourse(frames, Rows({Row("A"), Row("B"), Row("C")}));
            const ZVRValue editor = Make(kCourseEditor);
            Put(editor, "selected", Num(c.selected));
            UserEvent(editor, 1);
            names = ListedNames(editor);
            open = Number(Element(Field(editor, "dropdown"), c.index));
            expectedOpen = FieldNumber(editor, "dropdown_height");
            selectedAfter = FieldNumber(editor, "selected");
            activeIndex = FieldNumber(editor, "active_index");
            const ZVRValue title = Widget(editor, "title_id", c.index);
            isActiveInstance = Field(editor, "active_instance") == title;
            focused = Truthy(Field(title, "active"));
            cursor1 = FieldNumber(title, "cursor_position_1");
            cursor2 = FieldNumber(title, "cursor_position_2");
            for (const char* a :
                 {"title_id", "description_id", "weight_time_id", "weight_mark_id", "due_date_id", "tasks_id"})
                widgets.push_back(Length(Field(editor, a)));
            const ZVRValue r = Row(editor, c.index);
            for (int s : {2, 3, 4, 6, 7, 9, 11, 12, 13}) row.push_back(Number(Element(r, s), -99));
        });
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(open, expectedOpen);
        EXPECT_EQ(selectedAfter, c.index);
        EXPECT_EQ(activeIndex, c.index);
        EXPECT_TRUE(isActiveInstance);
        EXPECT_TRUE(focused);
        EXPECT_EQ(cursor1, 0);
        EXPECT_EQ(cursor2, double(c.names[size_t(c.index)].size()));
        EXPECT_EQ(widgets, std::vector<int>(6, 4));
        // Est. time and mark weight from the defaults; no dates, no grade, not planned.
        EXPECT_EQ(row[1], -1);
        EXPECT_EQ(std::vector<double>(row.begin() + 3, row.end()), (std::vector<double>{-1, 0, -1, 0, 0, 0}));
    }
}

TEST(ItemEditing, AnInsertedRowIsScrolledIntoView) {
    struct Case {
        const char* name;
        int selected;
        double offset;
    } const cases[] = {{"below the visible band", 4, 0}, {"above it", -1, -600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double top = 0, bottom = 0, y = 0, h = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            OpenCourse(frames, Rows({Row("A"), Row("B"), Row("C"), Row("D"), Row("E")}));
            const ZVRValue editor = Make(kCourseEditor);
            Put(editor, "y", Num(50));
            Put(editor, "h", Num(300));
            Put(editor, "dropdown", Array({Num(200), Num(200), Num(200), Num(200), Num(200)}));
            Put(editor, "draw_y_offset", Num(c.offset));
            Put(editor, "selected", Num(c.selected));
            UserEvent(editor, 1);
            const int index = c.selected + 1;
            top = RowTop(editor, index);
            bottom = top + FieldNumber(editor, "item_height") + Number(Element(Field(editor, "dropdown"), index));
            y = FieldNumber(editor, "y");
            h = FieldNumber(editor, "h");
        });
        if (c.selected < 0)
            EXPECT_EQ(top, y);  // the header at the top edge
        else
            EXPECT_EQ(bottom, y + h);  // the detail area's end at the bottom edge
    }
}

TEST(ItemEditing, ADeleteKeepsTheOthersInOrderAndRebuildsTheirWidgets) {
    std::vector<std::string> names, shown;
    std::vector<double> heights;
    std::vector<int> counts;
    double selected = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({Row("A"), Row("B"), Row("C"), Row("D")}));
        const ZVRValue editor = Make(kCourseEditor);
        Put(editor, "dropdown", Array({Num(0), Num(100), Num(0), Num(120)}));
        Put(editor, "selected", Num(1));
        UserEvent(editor, 2);
        names = ListedNames(editor);
        for (int i = 0; i < 3; ++i) shown.push_back(TextOf(Field(Widget(editor, "title_id", i), "text_actual")));
        for (int i = 0; i < 3; ++i) heights.push_back(Number(Element(Field(editor, "dropdown"), i)));
        selected = FieldNumber(editor, "selected");
        counts = WidgetCounts();
    });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(shown, names);
    EXPECT_EQ(heights, (std::vector<double>{0, 0, 120}));
    EXPECT_EQ(selected, 1);
    // Names, descriptions with one task field each, two counters, pickers, checklists.
    EXPECT_EQ(counts, (std::vector<int>{3, 6, 6, 3, 3}));
}

// The save: rows as the widgets show them, due dates cut to the course's
// dates, empty task names dropped, and the completed date by the rule.
struct Saved {
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<bool>> flags;
    std::vector<double> due, completed;
    std::vector<std::string> titles;
    std::string fileName0;
    double fileDue0 = 0;
    bool uninitiated = false;
};

Saved SaveCourse(const SaveArea& area, bool allowPast) {
    Saved s;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        auto row = [](const std::string& name, std::vector<ZVRValue> tasks, std::vector<ZVRValue> done,
                      double completed, double planned) {
            ZVRValue r = Row(name, 46010);
            SetElement(r, 10, ListText(tasks));
            SetElement(r, 5, ListText(done));
            SetElement(r, 6, Num(completed));
            SetElement(r, 11, Num(planned));
            return r;
        };
        const ZVRValue rows = Rows({
            // all done, no completed date: the planned date
            row("Done", {Text("A"), Text(""), Text("B")}, {Bool(true), Bool(true), Bool(true)}, -1, 46012),
            // all done, completed already: kept
            row("Kept", {Text("A")}, {Bool(true)}, 46003, 46012),
            // a task open
            row("Open", {Text("A"), Text(""), Text("B")}, {Bool(true), Bool(false), Bool(false)}, 46004, 46012),
            // every name empty: the first kept, with its flag
            row("Blank", {Text(""), Text("")}, {Bool(true), Bool(false)}, -1, 46013),
        });
        // The account's data holder, made first: it loads the account's courses.
        const ZVRValue holder = Count(kPersistentEvents) == 0 ? Make(kPersistentEvents) : First(kPersistentEvents);
        const ZVRValue course = OpenCourse(frames, rows, 46000, 46030);
        // An automatic course: its end is a limit the due dates keep to.
        Put(course, "schedule_type", Text("automatic"));
        Put(holder, "uninitiated", Bool(false));
        const ZVRValue editor = Make(kCourseEditor);
        // Edits the Step has not copied yet: the save reads the widgets.
        Put(Widget(editor, "title_id", 0), "text_actual", Text("Done (edited)"));
        Put(Widget(editor, "due_date_id", 0), "date", Num(45990));
        Put(Widget(editor, "due_date_id", 1), "date", Num(46050));
        Put(Widget(editor, "due_date_id", 2), "allow_no_date_value", Bool(true));
        if (allowPast) {
            const ZVRValue box = Make(kCheckbox);
            Put(box, "value", Bool(true));
            Put(First(kViewPicker), "course_change_past_id", box);
        }
        UserEvent(editor, 0);
        const ZVRValue content = Field(First(kCourse), "course_content");
        for (int i = 0; i < Length(content); ++i) {
            const ZVRValue r = Element(content, i);
            s.titles.push_back(TextOf(Element(r, 0)));
            s.names.push_back(Names(Element(r, 10)));
            s.flags.push_back(Flags(Element(r, 5)));
            s.due.push_back(Number(Element(r, 3)));
            s.completed.push_back(Number(Element(r, 6)));
        }
        s.uninitiated = Truthy(Field(First(kPersistentEvents), "uninitiated"));
    });
    const json file = json::parse(area.Read(std::string(kAccount) + "/" + kCourseId + ".course"));
    s.fileName0 = file["content"]["0"][0].get<std::string>();
    s.fileDue0 = file["content"]["0"][3].get<double>();
    return s;
}

TEST(ItemEditing, TheSaveWritesTheRowsAsTheWidgetsShowThemIntoTheRecordAndItsFile) {
    SaveArea area;
    const Saved s = SaveCourse(area, false);
    EXPECT_EQ(s.titles, (std::vector<std::string>{"Done (edited)", "Kept", "Open", "Blank"}));
    EXPECT_EQ(s.due, (std::vector<double>{46000, 46030, -1, 46010}));
    EXPECT_EQ(s.names[0], (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.flags[0], (std::vector<bool>{true, true}));
    EXPECT_EQ(s.names[2], (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.flags[2], (std::vector<bool>{true, false}));
    EXPECT_EQ(s.names[3], (std::vector<std::string>{""}));
    EXPECT_EQ(s.flags[3], (std::vector<bool>{true}));
    // All done: the planned date, or the completed date kept; a task open: none.
    EXPECT_EQ(s.completed, (std::vector<double>{46012, 46003, -1, 46013}));
    EXPECT_TRUE(s.uninitiated);
    EXPECT_EQ(s.fileName0, "Done (edited)");
    EXPECT_EQ(s.fileDue0, 46000);
}

TEST(ItemEditing, WithChangesToCompletedAssignmentsAllowedEveryCompletedDateIsCleared) {
    SaveArea area;
    const Saved s = SaveCourse(area, true);
    EXPECT_EQ(s.completed, (std::vector<double>{-1, -1, -1, -1}));
}

// A manual course's saved end is what planning made of it: the planning
// range shortens an empty new course's end to a few days ahead, so a due
// date picked past it must survive both the scratch copy (a page change)
// and the save; an automatic course's end does limit it. The start limits both.
TEST(ItemEditing, OnlyAnAutomaticCoursesEndCutsAPickedDueDate) {
    struct Case {
        const char* schedule;
        int event;  // 4: the scratch copy of a page change; 0: the save
        double picked, kept;
    };
    const Case cases[] = {
        {"manual", 4, 46010, 46010},    {"manual", 0, 46010, 46010},    {"manual", 0, 45990, 46000},
        {"automatic", 4, 46010, 46005}, {"automatic", 0, 46010, 46005}, {"automatic", 0, 45990, 46000},
    };
    for (const Case& c : cases) {
        SaveArea area;
        double kept = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue course = OpenCourse(frames, Rows({Row("Lab report", 46001)}), 46000, 46005);
            Put(course, "schedule_type", Text(c.schedule));
            const ZVRValue editor = Make(kCourseEditor);
            Put(Widget(editor, "due_date_id", 0), "date", Num(c.picked));
            UserEvent(editor, c.event);
            const ZVRValue rows =
                c.event == 4 ? Field(Controller(), "course_content") : Field(course, "course_content");
            kept = Number(Element(Element(rows, 0), 3));
        });
        EXPECT_EQ(kept, c.kept) << c.schedule << " course, user event " << c.event << ", picked " << c.picked;
    }
}

TEST(ItemEditing, TheScratchCopyBuildsTheSameEditorAgain) {
    std::vector<std::string> names, names2;
    std::vector<double> heights, heights2, due2;
    std::string setting, setting2;
    std::vector<std::string> taskNames2;
    double recordEnd = 0, colour = 0, recordColour = 0;
    bool flag = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ZVRValue first = Row("A", 46010);
        SetElement(first, 10, ListText({Text("Read"), Text(""), Text("Write")}));
        SetElement(first, 5, ListText({Bool(false), Bool(false), Bool(true)}));
        const ZVRValue course = OpenCourse(frames, Rows({first, Row("B", 46020)}), 46000, 46030);
        const ZVRValue editor = Make(kCourseEditor);
        Put(editor, "dropdown", Array({Num(0), Num(150)}));
        Put(editor, "course_name", Text("Unsaved name"));
        Put(editor, "course_start", Num(45900));  // unsaved: the saved start still limits
        Put(Widget(editor, "title_id", 1), "text_actual", Text("B (edited)"));
        Put(Widget(editor, "due_date_id", 1), "date", Num(45950));
        UserEvent(editor, 4);
        flag = Truthy(Field(Controller(), "load_course_from_temporary"));
        colour = FieldNumber(Controller(), "course_color");
        recordColour = FieldNumber(course, "color");
        names = ListedNames(editor);
        Call(g_Func_instance_destroy, {editor});
        const ZVRValue again = Make(kCourseEditor);
        names2 = ListedNames(again);
        for (int i = 0; i < 2; ++i) heights2.push_back(Number(Element(Field(again, "dropdown"), i)));
        for (int i = 0; i < 2; ++i) due2.push_back(Number(Element(Row(again, i), 3)));
        taskNames2 = Names(Field(Widget(again, "tasks_id", 0), "ds_list_string"));
        setting2 = TextOf(Field(again, "course_name"));
        recordEnd = FieldNumber(course, "course_end");
        const ZVRValue saved = Field(course, "course_content");
        setting = TextOf(Element(Element(saved, 1), 0));
    });
    EXPECT_TRUE(flag);
    EXPECT_EQ(colour, recordColour);
    EXPECT_EQ(names2, (std::vector<std::string>{"A", "B (edited)"}));
    EXPECT_EQ(heights2, (std::vector<double>{0, 150}));
    EXPECT_EQ(due2, (std::vector<double>{46010, 46000}));
    EXPECT_EQ(taskNames2, (std::vector<std::string>{"Read", "Write"}));
    EXPECT_EQ(setting2, "Unsaved name");
    // The record is untouched until a save.
    EXPECT_EQ(setting, "B");
    EXPECT_EQ(recordEnd, 46030);
}

TEST(ItemEditing, TheEndDatePreviewWorksOnAnUnsavedEdit) {
    std::string text;
    double savedEnd = 0;
    std::string savedName;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue course = OpenCourse(frames, Rows({Row("A", -1)}), 46000, 46030);
        const ZVRValue editor = Make(kCourseEditor);
        Put(Widget(editor, "title_id", 0), "text_actual", Text("Unsaved"));
        Put(editor, "course_end", Num(46040));
        text = TextOf(apptest::Script(ktl_Script_sc_get_manual_end_date_text_for_ce));
        savedEnd = FieldNumber(course, "course_end");
        savedName = TextOf(Element(Element(Field(course, "course_content"), 0), 0));
    });
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(savedEnd, 46030);
    EXPECT_EQ(savedName, "A");
}

TEST(ItemEditing, NoWidgetIsLeftByARebuildWithSleepingRowsOrByTheEditorsEnd) {
    std::vector<int> afterRebuild, afterEnd;
    double bars = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({Row("A"), Row("B"), Row("C")}));
        Put(Controller(), "course_event_expand", Num(1));
        const ZVRValue editor = Make(kCourseEditor);
        frames(2);  // rows 0 and 2 collapsed: their widgets sleep
        UserEvent(editor, 3);
        frames(2);
        afterRebuild = WidgetCounts();
        Call(g_Func_instance_destroy, {editor});
        frames(1);
        afterEnd = WidgetCounts();
        bars = Count(kScrollbar);
    });
    EXPECT_EQ(afterRebuild, (std::vector<int>{3, 6, 6, 3, 3}));
    EXPECT_EQ(afterEnd, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(bars, 0);
}

}  // namespace ItemEditingTestLocal
}  // namespace
