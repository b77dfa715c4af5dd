// The editor's Step: widget edits reach the working copy and wake the
// activation pass; an opened due-date picker is bounded by the rows above
// and below and the course's dates; the publish button asks once; the
// insert button adds a row; nothing acts while the tab bar is about to
// remove the editor.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"

namespace {

using namespace editortest;

// Runs the editor's Step script directly, with no frame passing, so a test decides how many Steps
// happen and no other event comes between its setup and its reads.
void Step(const ZVRValue& editor) { RunScript(ktl_Object_ob_course_editor_Step_0, InstanceOf(editor)); }

// An editor whose rows are collapsed, laid out once, with no redraw pending.
ZVRValue QuietEditor(const HarnessFrames& frames, const ZVRValue& rows) {
    // The course has to be open before the editor is made, because the editor builds its list and
    // widgets from it. The two frames then let it lay itself out.
    OpenCourse(frames, rows);
    const ZVRValue editor = Make(kCourseEditor);
    frames(2);
    // Cleared last, after the layout frames, so that whatever a test sees afterwards comes from
    // its own Step and not from a redraw left over from creation.
    Put(editor, "update", Bool(false));
    return editor;
}

// Both cases set the same new text and differ in the widget's change flag, so the flag alone
// decides whether the list takes the text.
TEST(EditorStep, ANameEditReachesTheListAndRunsTheActivationPass) {
    struct Case {
        const char* name;
        bool change;
        std::string listed;
        bool asleep;
    } const cases[] = {{"no change", false, "A", false}, {"renamed", true, "Renamed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string listed;
        bool asleep = false, cleared = false;
        // Each case builds its editor in its own run. The outcomes are copied into plain locals
        // there and compared after the run ends.
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = QuietEditor(frames, Rows({Row("A")}));
            const ZVRValue title = Widget(editor, "title_id", 0);
            // Awake although collapsed: only an activation pass puts it to sleep.
            RunScript(ktl_Script_sc_course_editor_activate, InstanceOf(editor), {Num(0), Num(100)});
            // Set even in the "no change" case: the list must still say "A" there, which shows
            // that Step goes by the flag and does not compare texts.
            Put(title, "text_actual", Text("Renamed"));
            Put(title, "change", Bool(c.change));
            Step(editor);
            listed = TextOf(Element(Row(editor, 0), 0));
            // instance_exists is false for a deactivated instance, so this reads as asleep without
            // waking the widget, which counting with AllOf would do.
            asleep = !Truthy(Call(g_Func_instance_exists, {title}));
            cleared = !Truthy(Field(title, "change"));
        });
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(asleep, c.asleep);
        EXPECT_TRUE(cleared);
    }
}

// The bounds come from the nearest rows above and below that have a due date, held inside the
// course's dates, and the viewed date is clamped to them. In the first case row 2 is opened: row 1
// has no date and is skipped, row 0 gives 46009, row 3 gives 46019, and the view of 46025 drops to
// 46019. In the last case 45990 and 46040 lie outside the course, so 46000 and 46030 apply and
// 46015 stays.
TEST(EditorStep, AnOpenedPickerOffersTheDatesBetweenItsNeighboursInsideTheCourse) {
    constexpr double kNone = -1, kStart = 46000, kEnd = 46030;
    struct Case {
        const char* name;
        std::vector<double> dues;
        int row;
        double view, min, max, viewAfter;
    } const cases[] = {
        {"rows 0 and 3 due, row 1 not", {46009, kNone, kNone, 46019}, 2, 46025, 46009, 46019, 46019},
        {"no neighbours: the course's dates", {kNone, kNone, kNone}, 1, 45990, kStart, kEnd, kStart},
        {"neighbours outside the course", {45990, kNone, 46040}, 1, 46015, kStart, kEnd, 46015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double min = 0, max = 0, view = 0;
        bool cleared = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            std::vector<ZVRValue> rows;
            for (double d : c.dues) rows.push_back(Row("R", d));
            const ZVRValue editor = QuietEditor(frames, Rows(rows));
            // The opened picker belongs to row c.row, so that row's widgets are the ones woken;
            // waking row 0 would not serve a case that opens row 1 or 2.
            RunScript(ktl_Script_sc_course_editor_activate, InstanceOf(editor), {Num(c.row), Num(100)});
            const ZVRValue picker = Widget(editor, "due_date_id", c.row);
            Put(picker, "view_date", Num(c.view));
            Put(picker, "dropdown_changed_to_down", Bool(true));
            Step(editor);
            min = FieldNumber(picker, "date_min");
            max = FieldNumber(picker, "date_max");
            view = FieldNumber(picker, "view_date");
            cleared = !Truthy(Field(picker, "dropdown_changed_to_down"));
        });
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(view, c.viewAfter);
        EXPECT_TRUE(cleared);
    }
}

// The picker holds 46012 in both cases, yet with allow_no_date_value set the list gets -1, the
// mark for no due date. The row starts at 46003, so neither expected value can be a leftover.
TEST(EditorStep, APickedDateOrNoDueDateReachesTheList) {
    struct Case {
        const char* name;
        bool noDate;
        double listed;
    } const cases[] = {{"a date", false, 46012}, {"No due date", true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double listed = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = QuietEditor(frames, Rows({Row("A", 46003)}));
            RunScript(ktl_Script_sc_course_editor_activate, InstanceOf(editor), {Num(0), Num(100)});
            const ZVRValue picker = Widget(editor, "due_date_id", 0);
            Put(picker, "date", Num(46012));
            Put(picker, "allow_no_date_value", Bool(c.noDate));
            Put(picker, "change", Bool(true));
            Step(editor);
            // Element 3 of a row is its due date, in the order that Row builds.
            listed = Number(Element(Row(editor, 0), 3));
        });
        EXPECT_EQ(listed, c.listed);
    }
}

TEST(EditorStep, ThePublishButtonAsksOnceWithTheCourseWordInLowerCase) {
    struct Case {
        bool published;
        std::string title, text;
    } const cases[] = {
        {true, "Update published course", "Are you sure you want to update this published course for others to use?"},
        {false, "Publish course",
         "Are you sure you want to publish this course for others to use? All course content will be saved and made "
         "public including the first part of your email address. You may update or delete the published course at "
         "any time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        double windows = 0;
        std::string title, text, yes, no, type;
        bool stillPressed = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = QuietEditor(frames, Rows({Row("A")}));
            Put(Controller(), "is_in_library", Bool(c.published));
            const ZVRValue publish = Make(kButton);
            Put(publish, "pressed", Bool(true));
            // Step finds the button through the view picker's field, so a plain button stored
            // there stands for the one the tab bar would have made.
            Put(First(kViewPicker), "publish_button_id", publish);
            Step(editor);
            // The press is still set for this second Step, and the count of 1 below shows that it
            // does not open another window over the first.
            Step(editor);
            windows = Count(kQuestion);
            const ZVRValue q = First(kQuestion);
            title = TextOf(Field(q, "title"));
            text = TextOf(Field(q, "text"));
            type = TextOf(Field(q, "type"));
            yes = TextOf(Field(Field(q, "button_0"), "text"));
            no = TextOf(Field(Field(q, "button_1"), "text"));
            stillPressed = Truthy(Field(publish, "pressed"));
        });
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(type, "");
        EXPECT_EQ(yes, "Yes");
        EXPECT_EQ(no, "No");
        EXPECT_TRUE(stillPressed);
    }
}

// The new row goes in at the top: the list grows from one row to two and index 0 becomes
// "Assignment 1" in place of "A". Unlike the publish press, this one is cleared by Step, so a
// single click adds a single row.
TEST(EditorStep, TheInsertButtonAddsARowAndRefreshesTheEndDateText) {
    int rows = 0;
    bool cleared = false;
    std::string first;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = QuietEditor(frames, Rows({Row("A")}));
        const ZVRValue add = Make(kButton);
        Put(add, "pressed", Bool(true));
        Put(First(kViewPicker), "add_item_button_id", add);
        // A marker text that no refresh would produce, so any rewrite by Step shows. The test
        // checks that it was replaced, not what the new text says.
        Put(First(kDialogWindow), "end_date_text", Text("stale"));
        Step(editor);
        rows = Length(Field(editor, "list"));
        first = TextOf(Element(Row(editor, 0), 0));
        cleared = !Truthy(Field(add, "pressed"));
        // The text is the planning preview's; it is no longer the stale one.
        EXPECT_NE(TextOf(Field(First(kDialogWindow), "end_date_text")), "stale");
    });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(first, "Assignment 1");
    EXPECT_TRUE(cleared);
}

TEST(EditorStep, WhileTheTabBarIsAboutToRemoveTheEditorNothingActs) {
    std::string listed;
    // Starts at -1 so that a run that never reached the count could not pass for zero windows.
    double windows = -1;
    bool changePending = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = QuietEditor(frames, Rows({Row("A")}));
        const ZVRValue tabs = First(kViewPicker);
        const ZVRValue publish = Make(kButton);
        Put(publish, "pressed", Bool(true));
        Put(tabs, "publish_button_id", publish);
        RunScript(ktl_Script_sc_course_editor_activate, InstanceOf(editor), {Num(0), Num(100)});
        const ZVRValue title = Widget(editor, "title_id", 0);
        Put(title, "text_actual", Text("Renamed"));
        Put(title, "change", Bool(true));
        // A running alarm 0 on the tab bar is what marks the editor's coming removal. No frame
        // passes before Step, so the alarm is still pending when Step looks.
        SetAlarm(InstanceOf(tabs), 0, 5);
        Step(editor);
        listed = TextOf(Element(Row(editor, 0), 0));
        windows = Count(kQuestion);
        // The edit must be left waiting and not swallowed: the flag stays set while the list keeps
        // "A".
        changePending = Truthy(Field(title, "change"));
    });
    EXPECT_EQ(listed, "A");
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(changePending);
}

// The list shows y 40 to 240. Going forwards from offset 0, row 1's header stands at 340 plus
// item_height, below the view, and the alarm must scroll until the field's bottom is at 235. Going
// backwards from offset -400, its top must end at 45.
TEST(EditorFocus, TheFocusAlarmGivesTheFieldTheFocusAndBringsItIntoView) {
    struct Case {
        const char* name;
        bool backwards;
        double offset;
    } const cases[] = {{"forwards: its bottom 5 above the list's end", false, 0},
                       {"backwards: its top 5 below the list's top", true, -400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double top = 0, bottom = 0, y = 0, h = 0;
        bool focused = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = QuietEditor(frames, Rows({Row("A"), Row("B"), Row("C")}));
            Put(editor, "y", Num(40));
            Put(editor, "h", Num(200));
            // Open heights per row: row 0's 300 pushes row 1 down, and the header position
            // computed below counts on the same number.
            Put(editor, "dropdown", Array({Num(300), Num(300), Num(0)}));
            Put(editor, "draw_y_offset", Num(c.offset));
            const ZVRValue field = Widget(editor, "description_id", 1);
            // The instance and the index must name the same row, here the description of row 1.
            Put(editor, "active_instance", field);
            Put(editor, "active_index", Num(1));
            Put(editor, "shift_action", Bool(c.backwards));
            RunScript(ktl_Object_ob_course_editor_Alarm_1, InstanceOf(editor));
            // Where the field stands once laid out again with the new offset.
            const double off = FieldNumber(editor, "draw_y_offset");
            // Row 1's header lies below the editor's top, the scroll offset, row 0's header and
            // row 0's open height. The 40 and 300 repeat the values put above and must change with
            // them.
            const double headerTop = 40 + off + FieldNumber(editor, "item_height") + 300;
            // The alarm changes the offset, but the field's own y follows when the activation pass
            // places it, so the pass is run before the position is read.
            RunScript(ktl_Script_sc_course_editor_activate, InstanceOf(editor),
                      {Num(1), Num(headerTop + FieldNumber(editor, "item_height"))});
            top = FieldNumber(field, "y");
            bottom = top + FieldNumber(field, "h");
            y = FieldNumber(editor, "y");
            h = FieldNumber(editor, "h");
            focused = Truthy(Field(field, "active"));
        });
        EXPECT_TRUE(focused);
        if (c.backwards)
            EXPECT_EQ(top, y + 5);
        else
            EXPECT_EQ(bottom, y + h - 5);
    }
}

}  // namespace
