// The view tabs' polling of the course room's pages: edits reach the
// course editor, the date pickers are bounded by the due dates, a course
// keeps a weekday, the destructive actions ask first (or act at once on an
// empty course), the share buttons push the course one press per frame,
// and the end-date text follows the settings it depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace editortest;
using nlohmann::json;

// These are object indices: the preview and the scrollable panel are looked up with First, while
// students are created with Make.
constexpr int kCoursePreview = 19, kStudent = 62, kScrollable = 63;

// The tabs are looked up again at each call instead of being kept, so a caller gets the instance
// of the room that is current at that moment.
ZVRValue Tabs() { return First(kViewPicker); }
// The tabs instance holds the page widgets in its fields, so a widget is reached by field name,
// and the result can be passed straight to Put or Field.
ZVRValue TabWidget(const char* field) { return Field(Tabs(), field); }

// Changes page without a pointer click. The page being left has to be stored before selection is
// overwritten: going from page 0 to page 3 leaves selection_was at 0 and selection at 3. User
// event 1 is then fired by hand to carry out the switch.
void SwitchTo(int page) {
    const ZVRValue tabs = Tabs();
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(page));
    UserEvent(tabs, 1);
}

// Each widget gets a value and its raised flag, as if the user had just edited it, and the tabs'
// polling must carry the value to the editor and lower the flag. Results are copied into locals
// during the run and mostly compared after it.
TEST(PageActions, TheEditPagesWidgetsReachTheEditor) {
    std::string name, description, type;
    double perDay = 0, back = 0, start = 0, end = 0, fieldH = 0, expectedH = 0;
    std::vector<bool> flags;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        const ZVRValue editor = TabWidget("course_editor_id");
        Put(TabWidget("course_name_id"), "text_actual", Text("Chemistry"));
        Put(TabWidget("course_name_id"), "change", Bool(true));
        // The text has to wrap in the field, otherwise the height check below would pass for a
        // field that stays one line high. The line count is checked to be above 1 for the same
        // reason.
        const std::string longText = "A description long enough to wrap over more than one line of the field";
        Put(TabWidget("course_description_id"), "text", Text(longText));
        Put(TabWidget("course_description_id"), "change", Bool(true));
        Put(TabWidget("course_assignments_per_day_id"), "number", Num(4));
        Put(TabWidget("course_assignments_per_day_id"), "change", Bool(true));
        Put(TabWidget("back_on_track_id"), "number", Num(7));
        Put(TabWidget("back_on_track_id"), "change", Bool(true));
        Put(TabWidget("course_start_id"), "date", Num(46002));
        Put(TabWidget("course_start_id"), "change", Bool(true));
        Put(TabWidget("course_end_id"), "date", Num(46040));
        Put(TabWidget("course_end_id"), "change", Bool(true));
        Put(TabWidget("toggle_schedule_manual_id"), "pressed", Bool(true));
        // A single frame must be enough for all seven edits, because every flag was raised before
        // it.
        frames(1);
        name = TextOf(Field(editor, "course_name"));
        description = TextOf(Field(editor, "course_description"));
        type = TextOf(Field(editor, "schedule_type"));
        perDay = FieldNumber(editor, "course_assignments_per_day");
        back = FieldNumber(editor, "days_to_get_back_on_track");
        start = FieldNumber(editor, "course_start");
        end = FieldNumber(editor, "course_end");
        const ZVRValue d = TabWidget("course_description_id");
        fieldH = FieldNumber(d, "h");
        // The field is expected to grow with its text: the height of one line, measured on "M",
        // times the number of wrapped lines. With a line height of 20 and three lines that would
        // be 60.
        expectedH = Number(Builtin("string_height", {Text("M")})) * Length(Field(d, "line"));
        EXPECT_GT(Length(Field(d, "line")), 1);
        // Six change flags and one pressed flag are gathered, which gives the seven false values
        // compared at the end.
        for (const char* f : {"course_name_id", "course_description_id", "course_assignments_per_day_id",
                              "back_on_track_id", "course_start_id", "course_end_id"})
            flags.push_back(Truthy(Field(TabWidget(f), "change")));
        flags.push_back(Truthy(Field(TabWidget("toggle_schedule_manual_id"), "pressed")));
    });
    EXPECT_EQ(name, "Chemistry");
    EXPECT_EQ(description, "A description long enough to wrap over more than one line of the field");
    EXPECT_EQ(type, "manual");
    EXPECT_EQ(perDay, 4);
    EXPECT_EQ(back, 7);
    EXPECT_EQ(start, 46002);
    EXPECT_EQ(end, 46040);
    EXPECT_EQ(fieldH, expectedH);
    EXPECT_EQ(flags, std::vector<bool>(7, false)) << "every flag is cleared";
}

// The Generate page's count sets how many assignments the preview shows.
TEST(PageActions, TheCountRebuildsTheGeneratorsPreview) {
    // The starting values differ from the expected ones (0 against 5, true against false), so a
    // run that never reaches the reads cannot pass.
    double itemCount = 0, rows = 0;
    bool change = true;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        SwitchTo(1);
        frames(1);
        const ZVRValue count = TabWidget("assignment_count_id");
        Put(count, "number", Num(5));
        Put(count, "change", Bool(true));
        frames(1);
        // The number of rows in the preview's list is read as well as item_count, so a count that
        // changes without the list being rebuilt is caught.
        const ZVRValue preview = TabWidget("assignment_preview_id");
        itemCount = FieldNumber(preview, "item_count");
        rows = Length(Field(preview, "list"));
        change = Truthy(Field(count, "change"));
    });
    EXPECT_EQ(itemCount, 5);
    EXPECT_EQ(rows, 5);
    EXPECT_FALSE(change);
}

// The pickers' limits when they open: the start never past a due date,
// the end never before one.
TEST(PageActions, TheDatePickersAreBoundedByTheDueDates) {
    // Dates are whole day numbers, so the difference of two is a number of days: kMar10 is kMar1 +
    // 9.
    constexpr double kMar1 = 46082, kMar10 = 46091, kMar20 = 46101, kMar25 = 46106, kMar31 = 46112;
    struct Case {
        const char* type;
        std::vector<double> dues;
        // dateMax is the expected upper limit of the start picker and dateMin the expected lower
        // limit of the end picker.
        double start, end, dateMax, dateMin;
    };
    // A due of -1 is a row without a date and must be left out: {kMar20, kMar10, -1} bounds the
    // start by the 10th and the end by the 20th. With no dates at all, an automatic course falls
    // back on its own ends, 46111 for the start and 46083 for the end, while a manual one has -1
    // as its start limit. In the last case the start, March 25, is later than both dues, so the
    // end is bounded by start + 1, 46107, and not by the latest due.
    const std::vector<Case> cases = {
        {"automatic", {kMar20, kMar10, -1}, kMar1, kMar31, kMar10, kMar20},
        {"automatic", {-1}, kMar1, kMar31, kMar31 - 1, kMar1 + 1},
        {"manual", {-1}, kMar1, kMar31, -1, kMar1 + 1},
        {"advanced", {kMar20, kMar10}, kMar1, kMar31, kMar10, kMar20},
        {"manual", {kMar10, kMar20}, kMar25, kMar31, kMar10, kMar25 + 1},
    };
    for (const Case& c : cases) {
        double dateMax = 0, dateMin = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            std::vector<ZVRValue> rows;
            for (double due : c.dues) rows.push_back(Row("A", due));
            EnterCourseRoom(frames, Rows(rows), c.start, c.end);
            Put(TabWidget("course_editor_id"), "schedule_type", Text(c.type));
            // The limits are worked out when a picker opens, so both pickers are flagged as just
            // opened, after the schedule type is in place, and the limits are read one frame
            // later.
            Put(TabWidget("course_start_id"), "dropdown_changed_to_down", Bool(true));
            Put(TabWidget("course_end_id"), "dropdown_changed_to_down", Bool(true));
            frames(1);
            dateMax = FieldNumber(TabWidget("course_start_id"), "date_max");
            dateMin = FieldNumber(TabWidget("course_end_id"), "date_min");
        });
        EXPECT_EQ(dateMax, c.dateMax) << c.type << " start " << c.start;
        EXPECT_EQ(dateMin, c.dateMin) << c.type << " start " << c.start;
    }
}

TEST(PageActions, AWeekdayToggleReachesTheCourseAndMondayStaysWhenAllAreOff) {
    struct Case {
        const char* name;
        std::vector<bool> courseFlags;  // true: no course work that day
        int toggled;
        // The boxes and the flags have opposite senses: a ticked box means a day with course work,
        // whose flag is false.
        std::vector<bool> ticked, flags;
    };
    const std::vector<bool> allDays(7, false);
    const std::vector<bool> onlyMonday = {true, false, true, true, true, true, true};
    // Day 0 is Sunday, so Wednesday is index 3 and Monday index 1. In the second case Monday is
    // the one day left; unticking it would leave no weekday, so its box must come back ticked and
    // the flags must stay as they were.
    const std::vector<Case> cases = {
        {"Wednesday off",
         allDays,
         3,
         {true, true, true, false, true, true, true},
         {false, false, false, true, false, false, false}},
        {"the last day off", onlyMonday, 1, {false, true, false, false, false, false, false}, onlyMonday},
    };
    for (const Case& c : cases) {
        std::vector<bool> ticked, flags;
        double change = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignInAnn();
            const ZVRValue course = MakeOpenCourse(Rows({Row("A")}), 46000, 46030);
            ZVRValue courseFlags = Array({});
            for (int i = 0; i < 7; ++i) SetElement(courseFlags, i, Bool(c.courseFlags[size_t(i)]));
            // The flags are set on the open course before the room is entered, so that the boxes
            // start from them. The "last day off" case depends on this, since it needs Monday to
            // be the one ticked box.
            Put(course, "course_weekdays", courseFlags);
            Builtin("room_goto", {Num(kRoomCourseEditor)});
            frames(2);
            // The user unticks the box, as the row of boxes does.
            const ZVRValue days = TabWidget("course_weekdays_id");
            // The box, the row of boxes and the widget's field are each written back in turn, so
            // the edit arrives whether the getters hand out copies or references.
            ZVRValue boxes = Field(days, "boxes");
            ZVRValue box = Element(boxes, c.toggled);
            SetElement(box, 0, Bool(false));
            SetElement(boxes, c.toggled, box);
            Put(days, "boxes", boxes);
            // Here change carries the index of the toggled day and not a true or false; once
            // handled it must be back at -1, because 0 is a valid day.
            Put(days, "change", Num(c.toggled));
            frames(1);
            const ZVRValue after = Field(days, "boxes");
            for (int i = 0; i < 7; ++i) ticked.push_back(Truthy(Element(Element(after, i), 0)));
            const ZVRValue editorFlags = Field(TabWidget("course_editor_id"), "course_weekdays");
            for (int i = 0; i < 7; ++i) flags.push_back(Truthy(Element(editorFlags, i)));
            change = FieldNumber(days, "change");
        });
        EXPECT_EQ(ticked, c.ticked) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(change, -1) << c.name;
    }
}

// The window and its amount field are each packed into one JSON array, which allows text, numbers
// and booleans to be compared in a single check. JSON numbers compare by value, so a field read as
// 4.0 matches the literal 4.
TEST(PageActions, TheShiftButtonOpensTheShiftWindowWithItsAmountField) {
    json window, field;
    double expectedW = 0, fieldW = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A", 46010)}));
        Put(TabWidget("course_shift_button_id"), "pressed", Bool(true));
        frames(1);
        const ZVRValue q = First(kQuestion);
        // A failed ASSERT leaves the lambda but not the test, so window and field stay null and
        // the comparisons after the run fail too.
        ASSERT_TRUE(InstanceOf(q));
        window = {TextOf(Field(q, "title")), TextOf(Field(q, "type")), TextOf(Field(q, "text")), FieldNumber(q, "w")};
        expectedW = Number(Global("event_height_max")) * 22;
        const ZVRValue amount = Field(q, "shift_amount_id");
        field = {FieldNumber(amount, "maximum_characters"),
                 TextOf(Field(amount, "type")),
                 TextOf(Field(amount, "type_specific")),
                 Truthy(Field(amount, "select_all_on_active")),
                 TextOf(Field(amount, "text_initial")),
                 TextOf(Field(amount, "text_actual")),
                 FieldNumber(amount, "digits_max"),
                 Truthy(Field(amount, "active")),
                 FieldNumber(amount, "draw_to_surface") == FieldNumber(q, "id")};
        // The expected width is subtracted here because the global is read during the run, so 0
        // means an exact match. The floor matters for odd heights: 25 gives 62, not 62.5.
        fieldW = FieldNumber(amount, "w") - std::floor(Number(Global("event_height_max")) * 2.5);
    });
    EXPECT_EQ(window, json({"Shift all dates", "shift_course",
                            "How many days would you like to shift the course (including due dates)? Negative "
                            "numbers shift it back in time.",
                            expectedW}));
    EXPECT_EQ(field, json({4, "all", "negative_digits", true, "Days", "", 999, true, true}));
    EXPECT_EQ(fieldW, 0);
}

// The destructive buttons of the three pages: a question over a course
// with rows, the action at once over an empty one, nothing for an import
// with no course in the preview.
TEST(PageActions, DestructiveButtonsAskFirstOrActAtOnceOnAnEmptyCourse) {
    struct Case {
        const char* name;
        int page;
        const char* button;
        bool rows, previewLoaded;
        // The question's title and type, or "" when none opens.
        std::string title, type;
        double pageAfter, rowsAfter;  // the page shown and the course's rows afterwards
    };
    // Over a course with rows the page and the two rows must stay untouched while the question
    // waits. On an empty course the action runs at once and returns to page 0: generating leaves
    // 20 rows, and importing leaves the single previewed row. The library question has an empty
    // type, the same as when no question opens, so its title is what tells the two apart.
    const std::vector<Case> cases = {
        {"delete", 0, "course_delete_button_id", true, false, "Delete course", "delete_course", 0, 2},
        {"generate over rows", 1, "assignment_generate_id", true, false, "Generate assignments", "generate_assignments",
         1, 2},
        {"generate on an empty course", 1, "assignment_generate_id", false, false, "", "", 0, 20},
        {"import over rows", 2, "import_button_id", true, true, "Import Course", "import_course", 2, 2},
        {"import on an empty course", 2, "import_button_id", false, true, "", "", 0, 1},
        {"import with nothing previewed", 2, "import_button_id", true, false, "", "", 2, 2},
        {"remove from the library", 2, "delete_button_id", true, false, "Remove published course", "", 2, 2},
    };
    for (const Case& c : cases) {
        // The title starts as "none" because "" is a real expected result here, meaning that no
        // question opened.
        std::string title = "none", type, yes, no;
        double pageAfter = -1, rowsAfter = -1;
        bool pressedAfter = true;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            EnterCourseRoom(frames, c.rows ? Rows({Row("A"), Row("B")}) : Rows({}));
            // The controller's course_content is set as well, since it is the list whose length is
            // checked after the press.
            Put(Controller(), "course_content", c.rows ? Rows({Row("A"), Row("B")}) : Rows({}));
            if (c.page != 0) SwitchTo(c.page);
            frames(1);
            // The preview is filled after the page switch has had its frame and just before the
            // press, so the import finds exactly one row.
            if (c.previewLoaded) {
                ZVRValue row = Row("From the library");
                Put(First(kCoursePreview), "list", Rows({row}));
            }
            const ZVRValue button = TabWidget(c.button);
            Put(button, "pressed", Bool(true));
            frames(1);
            // The press must be consumed in every case, including the import that does nothing; a
            // flag left raised would be seen again on the next frame.
            pressedAfter = Truthy(Field(button, "pressed"));
            const ZVRValue q = First(kQuestion);
            if (InstanceOf(q)) {
                title = TextOf(Field(q, "title"));
                type = TextOf(Field(q, "type"));
                yes = TextOf(Field(Field(q, "button_0"), "text"));
                no = TextOf(Field(Field(q, "button_1"), "text"));
            } else {
                title = "";
            }
            pageAfter = FieldNumber(Tabs(), "selection");
            rowsAfter = Length(Field(Controller(), "course_content"));
        });
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        // The button texts can be checked only where a question is expected; otherwise yes and no
        // are never filled.
        if (!c.title.empty()) {
            EXPECT_EQ(yes, "Yes") << c.name;
            EXPECT_EQ(no, "No") << c.name;
        }
        EXPECT_EQ(pageAfter, c.pageAfter) << c.name;
        EXPECT_FALSE(pressedAfter) << c.name;
        EXPECT_EQ(rowsAfter, c.rowsAfter) << c.name;
    }
}

// Two "Add to student's account" presses in one frame: the first row in
// the list goes in that frame, the other in the next.
TEST(PageActions, TwoSharePressesInOneFrameAreHandledInTwoFrames) {
    SaveArea area;
    // The file on disk has no content while the open course has one row. A copy of the file would
    // hold 0 rows and the working copy holds 1, which is how the checks at the end tell them
    // apart.
    const std::string course = R"({"content":{},"settings":{"main":["Biology"]}})";
    area.Write(std::string(kAccount) + "/c1.course", course);
    std::vector<std::string> afterOne, afterTwo;
    std::vector<bool> disabled;
    std::string pushed, queue;
    std::vector<std::string> courses;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        // The students are made in the opposite order to their order values, so "bo" with 0 must
        // be listed first and be handled first although "al" was made earlier.
        for (const auto& [name, order] : {std::pair{"al", 1.0}, std::pair{"bo", 0.0}}) {
            const ZVRValue s = Make(kStudent, "la_9");
            Put(s, "username", Text(name));
            Put(s, "password", Text("pw"));
            Put(s, "order", Num(order));
        }
        EnterCourseRoom(frames, Rows({Row("A")}));
        SwitchTo(3);
        const ZVRValue panel = First(kScrollable);
        // Reads the state text of every row afresh at each call. A share row is an array of the
        // student, the button and the state text, at indices 0, 1 and 2.
        auto states = [&] {
            std::vector<std::string> s;
            const ZVRValue share = Field(panel, "share_id");
            for (int i = 0; i < Length(share); ++i) s.push_back(TextOf(Element(Element(share, i), 2)));
            return s;
        };
        const ZVRValue share = Field(panel, "share_id");
        // Both buttons are pressed before any frame runs. The second press has to stay pending
        // through the first frame, or the second row would never become shared.
        for (int i = 0; i < 2; ++i) Put(Element(Element(share, i), 1), "pressed", Bool(true));
        frames(1);
        afterOne = states();
        frames(1);
        afterTwo = states();
        for (int i = 0; i < 2; ++i) disabled.push_back(Truthy(Field(Element(Element(share, i), 1), "disabled")));
        const ZVRValue bo = Element(Element(share, 0), 0);
        for (int i = 0; i < Length(Field(bo, "courses")); ++i)
            courses.push_back(TextOf(Element(Field(bo, "courses"), i)));
        const ZVRValue uploads = Field(Controller(), "upload_array");
        // Each entry is closed with a semicolon, so the search below matches the end of an entry
        // and not just the start of a longer file name.
        for (int i = 0; i < Length(uploads); ++i) queue += TextOf(Element(uploads, i)) + ";";
    });
    EXPECT_EQ(afterOne, (std::vector<std::string>{"Shared", "Not shared"}));
    EXPECT_EQ(afterTwo, (std::vector<std::string>{"Shared", "Shared"}));
    EXPECT_EQ(disabled, (std::vector<bool>{true, true}));
    EXPECT_EQ(courses, std::vector<std::string>{"c1.course"});
    // Each student has the open course (its working copy), not a copy of
    // the teacher's file.
    for (const char* copy : {"bo/c1.course", "al/c1.course"}) {
        // The file must exist before it is read, because parsing empty text would throw instead of
        // reporting a plain failure.
        ASSERT_TRUE(area.Has(copy)) << copy;
        EXPECT_EQ(json::parse(area.Read(copy))["settings"]["main"][0], "Biology") << copy;
        EXPECT_EQ(json::parse(area.Read(copy))["content"].size(), 1u) << copy;
    }
    EXPECT_NE(queue.find("bo(pw)/c1.course;"), std::string::npos) << queue;
}

// A student whose account name would lead out of its folder gets no copy:
// the row is not claimed shared.
TEST(PageActions, AShareThatCopiesNothingLeavesTheRowUnshared) {
    SaveArea area;
    std::string state;
    // All of these start at values the checks reject, so each expected result has to come from the
    // run itself.
    bool disabled = true, pressed = true;
    double listed = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue s = Make(kStudent, "la_9");
        Put(s, "username", Text("../al"));
        EnterCourseRoom(frames, Rows({Row("A")}));
        SwitchTo(3);
        const ZVRValue row = Element(Field(First(kScrollable), "share_id"), 0);
        Put(Element(row, 1), "pressed", Bool(true));
        frames(1);
        state = TextOf(Element(Element(Field(First(kScrollable), "share_id"), 0), 2));
        disabled = Truthy(Field(Element(row, 1), "disabled"));
        // The press is used up although nothing was shared, and the button stays enabled, so the
        // user can press it again.
        pressed = Truthy(Field(Element(row, 1), "pressed"));
        listed = Length(Field(s, "courses"));
    });
    EXPECT_EQ(state, "Not shared");
    EXPECT_FALSE(disabled);
    EXPECT_FALSE(pressed);
    EXPECT_EQ(listed, 0);
    EXPECT_FALSE(std::filesystem::exists(area.Path("../al/c1.course")));
}

// A push copies the course file and its generator file into the student's
// own folder, and nowhere else.
TEST(PageActions, APushWritesOnlyIntoTheStudentsOwnFolder) {
    struct Case {
        const char* username;
        bool pushed;
        const char* courseFile;  // where the copy lands, "" for nowhere
    };
    // The username becomes a folder name. "../outside" would climb one level up, and an empty name
    // would turn "/c1.course" into a path at the root of the file system; both places are checked
    // after every case.
    const std::vector<Case> cases = {
        {"bo", true, "bo/c1.course"},
        {"../outside", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own save area, so files copied for one student cannot satisfy the
        // checks of the next.
        SaveArea area;
        area.Write(std::string(kAccount) + "/c1.course", "{\"content\":{}}");
        area.Write(std::string(kAccount) + "/c1.ag", "{\"sizes\":[1,20,false]}");
        // Starts as the opposite of the expected result, so the comparison fails if the script's
        // answer is never stored.
        bool pushed = !c.pushed;
        Harness_Run(kFonts, [&](const HarnessFrames&) {
            SignInAnn();
            const ZVRValue s = Make(kStudent, "la_9");
            Put(s, "username", Text(c.username));
            // The script is called directly with the course's file name and the student, so no
            // room has to be entered and no frame has to pass.
            pushed = Truthy(RunScript(ktl_Script_sc_push_course_to_student, nullptr, {Text("c1.course"), s}));
        });
        EXPECT_EQ(pushed, c.pushed) << c.username;
        if (c.pushed) {
            EXPECT_TRUE(json::parse(area.Read(c.courseFile))["content"].empty());
            // The generator file is compared as text, so it has to arrive unchanged and under the
            // same base name as the course.
            EXPECT_EQ(area.Read(std::string(c.username) + "/c1.ag"), "{\"sizes\":[1,20,false]}");
        }
        EXPECT_FALSE(std::filesystem::exists(area.Path("../outside/c1.course"))) << c.username;
        EXPECT_FALSE(std::filesystem::exists("/c1.course")) << c.username;
    }
}

// The end-date text depends on the start, the per-day count, the weekdays,
// the back-on-track days and the schedule type, not on the end date.
TEST(PageActions, TheEndDateTextFollowsTheSettingsItDependsOn) {
    struct Case {
        const char* widget;
        const char* flag;
        bool refreshed;
    };
    // The end date is the counter-example: changing it must leave the text alone, which shows that
    // the refresh is tied to particular widgets and not to any edit.
    const std::vector<Case> cases = {
        {"course_start_id", "change", true},
        {"course_assignments_per_day_id", "change", true},
        {"course_weekdays_id", "change", true},
        {"back_on_track_id", "change", true},
        {"toggle_schedule_manual_id", "pressed", true},
        {"course_end_id", "change", false},
    };
    for (const Case& c : cases) {
        std::string text;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            EnterCourseRoom(frames, Rows({Row("A")}));
            // A marker that the app would not produce is planted first. Any other text afterwards
            // counts as a refresh, so the test does not depend on the wording or on the computed
            // date.
            Put(First(kDialogWindow), "end_date_text", Text("stale"));
            const ZVRValue w = TabWidget(c.widget);
            // The weekday row's change holds a day index, so it gets 3 (Wednesday), while the
            // other widgets take a plain true.
            Put(w, c.flag, std::string(c.widget) == "course_weekdays_id" ? Num(3) : Bool(true));
            frames(1);
            text = TextOf(Field(First(kDialogWindow), "end_date_text"));
        });
        EXPECT_EQ(text != "stale", c.refreshed) << c.widget;
    }
}

}  // namespace
