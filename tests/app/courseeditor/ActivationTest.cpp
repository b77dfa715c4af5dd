// Waking a row's widgets places them top to bottom under the row's header;
// putting a row to sleep takes every one of its widgets out, task items
// included.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"

namespace {

using namespace editortest;

struct Box {
    double x, y, w, h;
};
Box BoxOf(const ZVRValue& i) {
    return {FieldNumber(i, "x"), FieldNumber(i, "y"), FieldNumber(i, "w"), FieldNumber(i, "h")};
}

void Activate(const ZVRValue& editor, int row, double top) {
    RunScript(ktl_Script_sc_course_editor_activate, InstanceOf(editor), {Num(row), Num(top)});
}
void Deactivate(const ZVRValue& editor, int row) {
    RunScript(ktl_Script_sc_course_editor_deactivate, InstanceOf(editor), {Num(row)});
}
// Counts these five kinds over the whole room, not for one row, so a test has to compare two
// counts taken in the same run.
int Awake() {
    std::vector<int> counts;
    for (int object : {kTextLine, kTextMultiline, kCounter, kDatePicker, kChecklist})
        counts.push_back(int(Count(object)));
    return std::accumulate(counts.begin(), counts.end(), 0);
}

TEST(Activation, EachWidgetIsPlacedBelowTheOneAboveItAsItStandsAfterItsLayout) {
    double line = 0;
    Box title{}, description{}, tasks{}, time{}, mark{}, due{};
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({Row("A")}));
        const ZVRValue editor = Make(kCourseEditor);
        Put(editor, "x", Num(30));
        Put(editor, "item_width", Num(500));
        Put(Widget(editor, "due_date_id", 0), "w_min", Num(100));
        line = Number(Global("event_height_max"));
        Activate(editor, 0, 200);
        title = BoxOf(Widget(editor, "title_id", 0));
        description = BoxOf(Widget(editor, "description_id", 0));
        tasks = BoxOf(Widget(editor, "tasks_id", 0));
        time = BoxOf(Widget(editor, "weight_time_id", 0));
        mark = BoxOf(Widget(editor, "weight_mark_id", 0));
        due = BoxOf(Widget(editor, "due_date_id", 0));
    });
    // The fixed numbers below hold only for this line height, so a different one stops the test
    // here.
    ASSERT_EQ(line, kLine);
    // The fields keep 5 clear on both sides: 30 + 5 = 35 and 500 - 10 = 490. The title starts 10
    // below the given top of 200.
    EXPECT_EQ(title.x, 35);
    EXPECT_EQ(title.y, 210);
    EXPECT_EQ(title.w, 490);
    EXPECT_EQ(description.x, 35);
    // The title's top at 210, its one line of 16 and a gap of 10.
    EXPECT_EQ(description.y, 236);
    EXPECT_EQ(description.w, 490);
    EXPECT_EQ(tasks.x, 35);
    // 490 - 16 - 5: the list is narrower than the fields above by one line and a gap of 5.
    EXPECT_EQ(tasks.w, 469);
    // From here each position is worked out from the measured height of the widget above, since
    // the description's height comes from its own layout.
    EXPECT_EQ(tasks.y, 236 + description.h + 10);
    // One task: half a line, 5, the task's line and its 10 below.
    EXPECT_EQ(tasks.h, 8 + 5 + 16 + 10);
    EXPECT_EQ(time.x, 35);
    EXPECT_EQ(time.y, tasks.y + tasks.h + 10);
    EXPECT_EQ(mark.x, 35);
    EXPECT_EQ(mark.y, time.y + time.h + 10);
    // 30 + (500 - 100) / 2, which centres a width of 100 in the item.
    EXPECT_EQ(due.x, 230);
    EXPECT_EQ(due.y, mark.y + mark.h + 10);
}

TEST(Activation, ARowWithTwoTasksSleepsAsEightInstancesAndWakesAsThem) {
    int before = 0, asleep = 0, awake = 0, again = 0;
    double movedX = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ZVRValue row = Row("A");
        // Slot 10 holds the task names and slot 5 their flags, one flag for each name in the same
        // order.
        SetElement(row, 10, ListText({Text("Read"), Text("Write")}));
        SetElement(row, 5, ListText({Bool(false), Bool(true)}));
        OpenCourse(frames, Rows({row, Row("B")}));
        const ZVRValue editor = Make(kCourseEditor);
        Activate(editor, 0, 100);
        before = Awake();
        Deactivate(editor, 0);
        asleep = Awake();
        Activate(editor, 0, 100);
        awake = Awake();
        // Waking an awake row only lays it out again.
        Put(editor, "x", Num(60));
        Activate(editor, 0, 100);
        again = Awake();
        movedX = FieldNumber(Widget(editor, "title_id", 0), "x");
    });
    // Title, description, checklist, time, mark and due date make six, and the two task items
    // bring it to eight. Taking the difference leaves out whatever else is awake.
    EXPECT_EQ(before - asleep, 8);
    EXPECT_EQ(awake, before);
    // Waking a row that is already awake must not make a second set of widgets, yet the title has
    // to follow the editor to 60 + 5 = 65.
    EXPECT_EQ(again, before);
    EXPECT_EQ(movedX, 65);
}

}  // namespace
