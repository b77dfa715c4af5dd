// The task checklist's icons under real presses: inserting at the top and
// below a task, removing one (and emptying the last), the icons' edges, a
// question window that blocks them, chips' codes and typed text kept, and
// the layout's `change` only when the height moved.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"

namespace {

using namespace editortest;
using nlohmann::json;

constexpr double kListX = 100, kListY = 120, kListW = 300;

// A checklist at (kListX, kListY) drawing into an empty course's editor
// that covers the room, holding the names and flags.
ZVRValue MakeChecklist(const HarnessFrames& frames, const std::vector<ZVRValue>& names,
                       const std::vector<ZVRValue>& flags) {
    OpenCourse(frames, Rows({}));
    const ZVRValue owner = Make(kCourseEditor);
    for (auto [k, v] : {std::pair{"x", 0.0}, {"y", 0.0}, {"w", 1000.0}, {"h", 700.0}}) Put(owner, k, Num(v));
    const ZVRValue list = Make(kChecklist);
    Put(list, "x", Num(kListX));
    Put(list, "y", Num(kListY));
    Put(list, "w", Num(kListW));
    Put(list, "color", Global("accent"));
    Put(list, "draw_to_surface", owner);
    Put(list, "ds_list_string", ListText(names));
    Put(list, "ds_progress_string", ListText(flags));
    // Builds the task fields from the two strings, so it has to come after every Put above; Task()
    // can be used only from here on.
    UserEvent(list, 1);
    return list;
}

double Line() { return Number(Global("event_height_max")); }
// Looks the field up afresh each time, so after an insert or a removal the same index can mean
// another task.
ZVRValue Task(const ZVRValue& list, int j) { return Element(Field(list, "ds_list_ids"), j); }

// Room positions of the icons' top-left corners.
struct Point {
    double x, y;
};
// The add icons stand right of the fields. With a line of 16 a field begins at 100 + 16 + 5 = 121,
// and the icon 5 past the field's right end.
Point TopAdd(const ZVRValue& list) { return {kListX + Line() + 5 + FieldNumber(Task(list, 0), "w") + 5, kListY}; }
// The icon's middle lies 5 below the field's bottom, in the gap before the next task. With a line
// of 16, a field at y 133 and 16 high gives a top of 133 + 16 - 8 + 5 = 146.
Point AddBelow(const ZVRValue& list, int j) {
    const ZVRValue t = Task(list, j);
    return {kListX + Line() + 5 + FieldNumber(t, "w") + 5, FieldNumber(t, "y") + FieldNumber(t, "h") - Line() / 2 + 5};
}
// The remove icon is at the list's left edge, level with the top of its field.
Point Remove(const ZVRValue& list, int j) { return {kListX, FieldNumber(Task(list, j), "y")}; }

// Button down and button up each get a step of their own, so the program sees them as two events,
// and the release has been handled by the time this returns.
void Press(double x, double y) {
    Harness_Act(
        json::array(
            {{{"pointer", {x, y}}}, {{"button_down", "left"}}, {{"steps", 1}}, {{"button_up", "left"}}, {{"steps", 1}}})
            .dump());
}

// Reads the texts from the field instances, not from the stored ds_list_string, so a test can
// check that the two agree.
std::vector<std::string> ShownNames(const ZVRValue& list) {
    std::vector<std::string> names;
    for (int j = 0; j < Length(Field(list, "ds_list_ids")); ++j) names.push_back(TextOf(Field(Task(list, j), "text")));
    return names;
}

// Each case runs in a fresh harness and checks four things after one press: the stored names, the
// names in the fields, the flags and the focus. An inserted task is blank, unflagged and focused,
// and the flags of the others move along with their names. Removing the only task leaves one
// blank, unflagged task, so the list is never empty.
TEST(TaskChecklist, AnIconInsertsOrRemovesATaskWithItsFlag) {
    enum Icon { kTop, kBelow, kRemove };
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<bool> flags;
        Icon icon;
        int task;
        std::vector<std::string> namesAfter;
        std::vector<bool> flagsAfter;
        int focused;  // -1: no field has the focus
    } const cases[] = {
        {"top add", {"A", "B"}, {true, false}, kTop, 0, {"", "A", "B"}, {false, true, false}, 0},
        {"add below the last", {"A", "B"}, {true, true}, kBelow, 1, {"A", "B", ""}, {true, true, false}, 2},
        {"add below the first", {"A", "B"}, {true, true}, kBelow, 0, {"A", "", "B"}, {true, false, true}, 1},
        {"remove the first", {"A", "B", "C"}, {false, true, false}, kRemove, 0, {"B", "C"}, {true, false}, -1},
        {"remove the middle", {"A", "B", "C"}, {true, false, true}, kRemove, 1, {"A", "C"}, {true, true}, -1},
        {"remove the only", {"A"}, {true}, kRemove, 0, {""}, {false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names, shown;
        std::vector<bool> flags;
        std::vector<bool> active;
        bool sameField = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            std::vector<ZVRValue> n, f;
            for (const std::string& s : c.names) n.push_back(Text(s));
            for (bool b : c.flags) f.push_back(Bool(b));
            const ZVRValue list = MakeChecklist(frames, n, f);
            // Kept to tell whether the first field is still the same instance after the press; the
            // answer is checked only where the only task is removed.
            const ZVRValue before = Task(list, 0);
            const Point p = c.icon == kTop     ? TopAdd(list)
                            : c.icon == kBelow ? AddBelow(list, c.task)
                                               : Remove(list, c.task);
            // Two pixels in from the corner is well inside the icon, so edge rules play no part
            // here.
            Press(p.x + 2, p.y + 2);
            names = Names(Field(list, "ds_list_string"));
            flags = Flags(Field(list, "ds_progress_string"));
            shown = ShownNames(list);
            for (int j = 0; j < Length(Field(list, "ds_list_ids")); ++j)
                active.push_back(Truthy(Field(Task(list, j), "active")));
            sameField = Task(list, 0) == before;
        });
        EXPECT_EQ(names, c.namesAfter);
        EXPECT_EQ(shown, c.namesAfter);
        EXPECT_EQ(flags, c.flagsAfter);
        std::vector<bool> expected(c.namesAfter.size(), false);
        // With -1 the list stays all false, which demands that no field has the focus; the test
        // also keeps -1 from being turned into a huge index.
        if (c.focused >= 0) expected[size_t(c.focused)] = true;
        EXPECT_EQ(active, expected);
        if (c.names.size() == 1 && c.icon == kRemove) {
            EXPECT_TRUE(sameField) << "the last field stays";
        }
    }
}

TEST(TaskChecklist, AnIconsFarEdgesCountAndOnePixelFurtherDoesNot) {
    struct Case {
        double dx, dy;
        // One task left means the press removed one, two that it missed. With a line of 16 the
        // icon starts at x 100: a press at 116 still counts, one at 117 doesn't, and the field
        // begins only at 121. The same holds downwards.
        size_t tasks;
    } const cases[] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        size_t tasks = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue list = MakeChecklist(frames, {Text("A"), Text("B")}, {Bool(false), Bool(false)});
            // The remove icon of task 0: its right and bottom edges, then
            // one pixel beyond either (which is no other icon: the gap is
            // wider than a pixel).
            const Point p = Remove(list, 0);
            Press(p.x + Line() + c.dx, p.y + Line() + c.dy);
            tasks = Names(Field(list, "ds_list_string")).size();
        });
        EXPECT_EQ(tasks, c.tasks);
    }
}

TEST(TaskChecklist, AQuestionWindowBlocksThePresses) {
    std::vector<std::string> names;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue list = MakeChecklist(frames, {Text("A"), Text("B")}, {Bool(false), Bool(false)});
        // The press below is the one that removes the first task in the cases above, so the names
        // can stay whole only because of this window.
        Make(kQuestion, "la_11");
        const Point p = Remove(list, 0);
        Press(p.x + 2, p.y + 2);
        names = Names(Field(list, "ds_list_string"));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST(TaskChecklist, ChipCodesAndTypedTextSurviveOtherEdits) {
    std::vector<std::string> afterRemove, afterInsert;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        // The chip's code has commas and angle brackets of its own, which must come through the
        // list's storing and reading unchanged.
        const ZVRValue list = MakeChecklist(frames, {Text("Read <range,1,10> pages"), Text("B"), Text("C")},
                                            {Bool(false), Bool(false), Bool(false)});
        const Point r = Remove(list, 1);
        Press(r.x + 2, r.y + 2);
        afterRemove = Names(Field(list, "ds_list_string"));
        // Text typed into the last field, not written back yet.
        Put(Task(list, 1), "text", Text("C typed"));
        const Point a = TopAdd(list);
        Press(a.x + 2, a.y + 2);
        afterInsert = Names(Field(list, "ds_list_string"));
    });
    EXPECT_EQ(afterRemove, (std::vector<std::string>{"Read <range,1,10> pages", "C"}));
    EXPECT_EQ(afterInsert, (std::vector<std::string>{"", "Read <range,1,10> pages", "C typed"}));
}

TEST(TaskChecklist, TheLayoutRaisesChangeOnlyWhenTheHeightMoves) {
    double before = 0, grown = 0, e = 0;
    // Both start as the opposite of what is expected, so a run that never reached the reads fails.
    bool changedByWrap = false, changedAgain = true;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue list = MakeChecklist(frames, {Text("A")}, {Bool(false)});
        e = Line();
        before = FieldNumber(list, "h");
        // Cleared because the layout done while building the list may have raised it already.
        Put(list, "change", Bool(false));
        std::string longText;
        // 200 characters, too many for one line of a list 300 wide.
        for (int i = 0; i < 40; ++i) longText += "word ";
        Put(Task(list, 0), "text", Text(longText));
        UserEvent(list, 0);
        grown = FieldNumber(list, "h");
        changedByWrap = Truthy(Field(list, "change"));
        // Cleared again, and the text is left alone, so the second layout finds the same height
        // and must not raise it.
        Put(list, "change", Bool(false));
        UserEvent(list, 0);
        changedAgain = Truthy(Field(list, "change"));
    });
    EXPECT_GT(grown, before);
    // The list grows by whole lines only. No growth at all would pass this check too, so the one
    // above is needed with it.
    EXPECT_EQ(std::fmod(grown - before, e), 0);
    EXPECT_TRUE(changedByWrap);
    EXPECT_FALSE(changedAgain);
}

}  // namespace
