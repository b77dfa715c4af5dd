// The course editor window's layout in a running program: the worked
// example of every tab (E = 16, so M = 21, the window at 168, 120, 944 x 560),
// resizing, the scheduling method's label, the library table's first
// column, a student list without scroll bar and a tab outside the four.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace CourseEditorLayoutTestLocal {

using namespace editortest;

constexpr int kDataViewer = 22, kScrollable = 63;
constexpr double kMid = 21;

ZVRValue Window() { return First(kDialogWindow); }

void SetWindow(double x, double y, double w, double h) {
    const ZVRValue win = Window();
    Put(win, "x", Num(x)), Put(win, "y", Num(y)), Put(win, "w", Num(w)), Put(win, "h", Num(h));
}
void LayOut() { UserEvent(Window(), 3); }

void SwitchTo(const ZVRValue& tabs, int page) {
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(page));
    UserEvent(tabs, 1);
}

// A control's x, y, w, h (-999 for no control).
struct Box {
    double x = -999, y = -999, w = -999, h = -999;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "(" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
}
Box BoxOf(const ZVRValue& id) {
    if (!InstanceOf(id)) return {};
    Builtin("instance_activate_object", {id});
    return {FieldNumber(id, "x"), FieldNumber(id, "y"), FieldNumber(id, "w"), FieldNumber(id, "h")};
}
Box TabControl(const char* field) { return BoxOf(Field(First(kViewPicker), field)); }
Box Bar(const ZVRValue& list) { return BoxOf(Field(list, "scrollbar_id")); }
double Width(const std::string& text) { return Number(Builtin("string_width", {Text(text)})); }

// Every control of the open tab, by its field on the tab bar.
std::map<std::string, Box> Snapshot() {
    std::map<std::string, Box> all;
    const ZVRValue tabs = First(kViewPicker);
    all["tabs"] = BoxOf(tabs);
    for (const char* f :
         {"course_editor_id", "expand_all_button_id", "collapse_all_button_id", "add_item_button_id", "course_name_id",
          "course_description_id", "course_weekdays_id", "back_on_track_id", "toggle_schedule_manual_id",
          "toggle_schedule_automatic_id", "course_start_id", "course_end_id", "course_shift_button_id",
          "course_assignments_per_day_id", "publish_button_id", "course_change_past_id", "course_delete_button_id"})
        all[f] = BoxOf(Field(tabs, f));
    return all;
}

TEST(CourseEditorLayout, TheWorkedExampleOfEveryTab) {
    SaveArea area;
    Box list, listBar, types, preview, table, search, students;
    std::map<std::string, Box> editBoxes;
    double column = -1, publishY = -1, nameX = -1, expected = -1, itemWidth = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A"), Row("B")}));
        const ZVRValue tabs = First(kViewPicker);
        SwitchTo(tabs, 0);
        SetWindow(168, 120, 944, 560);
        LayOut();
        list = TabControl("course_editor_id");
        listBar = Bar(Field(tabs, "course_editor_id"));
        editBoxes = Snapshot();
        editBoxes.erase("course_name_id");  // stretched to the right edge by its own rule
        editBoxes.erase("course_description_id");
        itemWidth = FieldNumber(Field(tabs, "course_editor_id"), "item_width");
        publishY = TabControl("publish_button_id").y;
        nameX = TabControl("course_name_id").x;
        Builtin("draw_set_font", {Global("font_main")});
        column = 670;
        expected = column + Width(TextOf(Global("terminology_course")) + " name: ");

        SwitchTo(tabs, 1);
        frames(1);
        SetWindow(168, 120, 944, 560);
        LayOut();
        types = TabControl("assignment_generator_id");
        preview = TabControl("assignment_preview_id");

        SwitchTo(tabs, 2);
        frames(1);
        // The library table's least form has no search field yet: give it one.
        Put(First(kDataViewer), "search_id", Make(kTextLine));
        SetWindow(168, 120, 944, 560);
        LayOut();
        table = BoxOf(First(kDataViewer));
        search = BoxOf(Field(First(kDataViewer), "search_id"));

        SwitchTo(tabs, 3);
        frames(1);
        SetWindow(168, 120, 944, 560);
        LayOut();
        students = BoxOf(First(kScrollable));
    });
    // Half the window (472) at most: with these fonts the right-hand column's
    // widest row needs more than the other half, so the list gives way and
    // the column starts 25 right of the list's scroll bar edge.
    EXPECT_EQ(list.x, 173);
    EXPECT_EQ(list.y, 172);
    EXPECT_EQ(list.h, 472);
    EXPECT_LE(list.w, 472);
    EXPECT_GE(list.w, 8 * kLine);
    EXPECT_EQ(itemWidth, list.w);
    EXPECT_EQ(listBar.x, 173 + list.w);
    EXPECT_EQ(listBar.y, 172);
    EXPECT_EQ(listBar.h, 472);
    EXPECT_EQ(nameX, expected - 472 + list.w) << "the right-hand column starts 25 right of the list";
    for (const auto& [name, box] : editBoxes) EXPECT_LE(box.x + box.w, 168 + 944) << name << " past the window";
    EXPECT_EQ(publishY, 564);
    // The Generate tab's hint and the Share tab's text are wider than the
    // room left of the tab bar: they stand under it, and what follows them
    // moves down by the bar's height and 5 (26).
    constexpr double kUnderBar = kMid + 5;
    EXPECT_EQ(types.x, 173);
    EXPECT_EQ(types.y, 167 + kUnderBar);
    EXPECT_NEAR(types.w, 566.4, 1e-4);
    EXPECT_EQ(types.h, 508 - kUnderBar);
    // Instance positions are single precision.
    EXPECT_NEAR(preview.x, 764.4, 1e-4);
    EXPECT_EQ(preview.y, 198 + kUnderBar);
    EXPECT_NEAR(preview.w, 322.6, 1e-4);
    EXPECT_EQ(preview.h, 404 - kUnderBar);
    EXPECT_EQ(table, (Box{173, 199, 592, 476}));
    EXPECT_EQ(search.y, 166);
    EXPECT_EQ(search.x, 173);
    EXPECT_EQ(search.w, 592);
    EXPECT_EQ(students, (Box{173, 199 + kUnderBar, 918, 450 - kUnderBar}));
}

// After a resize the course list keeps at most half the width and the bottom stack
// follows the bottom edge; a second run changes nothing.
TEST(CourseEditorLayout, ResizingMovesTheBottomStackAndASecondRunChangesNothing) {
    SaveArea area;
    std::map<std::string, Box> first, second;
    Box list, publish, past, remove;
    double pastH = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        SwitchTo(First(kViewPicker), 0);
        SetWindow(100, 50, 1000, 700);
        LayOut();
        first = Snapshot();
        LayOut();
        second = Snapshot();
        list = TabControl("course_editor_id");
        publish = TabControl("publish_button_id");
        past = TabControl("course_change_past_id");
        remove = TabControl("course_delete_button_id");
        pastH = past.h;
    });
    EXPECT_EQ(first, second);
    EXPECT_LE(list.w, 500);  // half, or less for the right-hand column's widest row
    EXPECT_EQ(list.h, 700 - 2 * kMid - 10 - kMid - 15);
    EXPECT_EQ(publish.y, 50 + 700 - 6 * kLine - 20);
    EXPECT_EQ(publish.x, 1100 - publish.w - 5);
    EXPECT_EQ(past.y, publish.y + kMid + 5);
    EXPECT_EQ(past.x, 1100 - past.w - 5) << "the check box, which paints its whole width, ends 5 from the edge";
    EXPECT_GT(pastH, 0);
    EXPECT_EQ(remove.y, past.y + kMid + 5);
    EXPECT_EQ(remove.x, 1100 - remove.w - 5);
}

// Switching between "automatic" and "manual" moves the start picker to
// follow its label, and with it only the end picker and the shift button;
// the controls the method deactivates are still placed.
TEST(CourseEditorLayout, TheSchedulingMethodMovesOnlyTheDatePickersAndTheShiftButton) {
    SaveArea area;
    std::map<std::string, Box> automatic, manual;
    double datesLabel = -1, startLabel = -1, dash = -1, endWmin = -1;
    bool endAsleep = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        const ZVRValue tabs = First(kViewPicker);
        SwitchTo(tabs, 0);
        const ZVRValue editor = Field(tabs, "course_editor_id");
        Put(editor, "schedule_type", Text("automatic"));
        UserEvent(tabs, 2);
        LayOut();
        automatic = Snapshot();
        Put(editor, "schedule_type", Text("manual"));
        UserEvent(tabs, 2);
        endAsleep = !Truthy(Builtin("instance_exists", {Field(tabs, "course_end_id")}));
        // The window moved while the end picker sleeps: it still follows.
        LayOut();
        manual = Snapshot();
        Builtin("draw_set_font", {Global("font_main")});
        const std::string word = TextOf(Global("terminology_course"));
        datesLabel = Width(word + " dates: ");
        startLabel = Width(word + " start: ");
        dash = Width(" - ");
        endWmin = FieldNumber(Field(tabs, "course_start_id"), "w_min");
    });
    ASSERT_NE(datesLabel, startLabel);
    EXPECT_TRUE(endAsleep) << "manual scheduling puts the end picker to sleep";
    const double shift = startLabel - datesLabel;
    for (const auto& [name, box] : automatic) {
        SCOPED_TRACE(name);
        const bool moves = name == "course_start_id" || name == "course_end_id" || name == "course_shift_button_id";
        EXPECT_EQ(manual[name].y, box.y);
        if (moves)
            EXPECT_NEAR(manual[name].x, box.x + shift, 1e-9);
        else
            EXPECT_EQ(manual[name].x, box.x);
    }
    EXPECT_NEAR(manual["course_end_id"].x, manual["course_start_id"].x + endWmin + dash, 1e-9);
}

// The first column of the library table takes what the other two leave,
// never less than 50; a value that is no array is left alone.
TEST(CourseEditorLayout, TheLibraryTablesFirstColumnTakesTheRestButNeverLessThan50) {
    SaveArea area;
    struct Case {
        std::vector<double> columns;  // empty: not an array
        double first;
    };
    const Case cases[] = {{{10, 100, 200}, 592 - 300}, {{10, 400, 300}, 50}, {{}, -1}};
    for (const Case& c : cases) {
        double first = -2;
        std::string notArray;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            EnterCourseRoom(frames, Rows({Row("A")}));
            SwitchTo(First(kViewPicker), 2);
            frames(1);
            SetWindow(168, 120, 944, 560);
            const ZVRValue table = First(kDataViewer);
            if (c.columns.empty())
                Put(table, "columns_width", Text("kept"));
            else
                Put(table, "columns_width", Array({Num(c.columns[0]), Num(c.columns[1]), Num(c.columns[2])}));
            LayOut();
            const ZVRValue columns = Field(table, "columns_width");
            first = Number(Element(columns, 0), -1);
            notArray = c.columns.empty() ? TextOf(columns) : "";
        });
        EXPECT_EQ(first, c.first);
        if (c.columns.empty()) {
            EXPECT_EQ(notArray, "kept");
        }
    }
}

// A student list without scroll bar is still placed and redrawn; a tab
// outside 0-3 moves only the tab bar.
TEST(CourseEditorLayout, AStudentListWithoutBarAndATabOutsideTheFour) {
    SaveArea area;
    Box students, tabsBox, listBefore, listAfter;
    double update = -1, tabsW = -1, gap = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        const ZVRValue tabs = First(kViewPicker);
        SwitchTo(tabs, 3);
        frames(1);
        const ZVRValue panel = First(kScrollable);
        Put(panel, "scrollbar_id", Num(-4));
        Put(panel, "update", Num(0));
        SetWindow(168, 120, 944, 560);
        LayOut();
        students = BoxOf(panel);
        update = FieldNumber(panel, "update");

        SwitchTo(tabs, 0);
        frames(1);
        LayOut();
        listBefore = TabControl("course_editor_id");
        Put(tabs, "selection", Num(7));
        SetWindow(200, 130, 944, 560);
        LayOut();
        listAfter = TabControl("course_editor_id");
        tabsBox = BoxOf(tabs);
        tabsW = FieldNumber(tabs, "w"), gap = FieldNumber(tabs, "gap");
    });
    // Under the tab bar, as its text is wider than the room left of the bar.
    EXPECT_EQ(students, (Box{173, 199 + kMid + 5, 918, 450 - kMid - 5}));
    EXPECT_EQ(update, 1);
    EXPECT_EQ(listAfter, listBefore);
    EXPECT_EQ(tabsBox.x, 200 + 944 - tabsW - gap - 5);
    EXPECT_EQ(tabsBox.y, 130 + kMid + 5);
}

}  // namespace CourseEditorLayoutTestLocal
}  // namespace
