// The course event details panel: opening on a chip with its five children,
// closing (a press outside, the close box, a day change), the header drag,
// completion, grade and the edit button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/courseevents/CourseEventDetails.h"
#include "tests/app/courseevents/Counting.h"
#include "tests/app/courseevents/CourseEventScene.h"

namespace {
namespace PanelTestLocal {

using namespace eventscene;
using tovarin::rt::Element;

// First(kController) gives the one instance these tests read and write for ban_create_new_event,
// today_last and the fields the course editor takes over.
constexpr int kController = 54;
// A marker and not a day: the number of today is known just once the month room has been entered,
// so OpenScene swaps it in. It must differ from -1, which the tests pass for an item with no
// completion date.
constexpr double kToday = -2;  // a completion date of today
// The order matters: the opening test compares its list of active children place by place, with
// the checklist first, the three widgets of the completion row next and the edit button last.
const char* const kHandles[] = {"tasks_id", "completed_date_id", "completed_time_id", "grade_id", "edit_id"};

// What a test needs after opening: the course to read cells back from, the chip to reopen on or
// inspect, and the day number the item's dates were counted from.
struct Scene {
    ZVRValue course, chip;
    double today = 0;
};

// The month room with one planned item of the tasks, its panel open.
Scene OpenScene(const HarnessFrames& frames, std::vector<bool> tasks, double completedTime = 0,
                double completedDate = -1, double startFromToday = -5) {
    Scene s;
    EnterMonthPlanner(frames);
    s.today = GlobalNum("today");
    // Swaps the marker for the real day; other values, -1 included, go through as they are.
    const double completed = completedDate == kToday ? s.today : completedDate;
    s.course = MakeCourse({Named("Essay")
                               .Text("Read chapter 4")
                               .Due(s.today + 3)
                               .Tasks(std::move(tasks))
                               .Grade(60, 5)
                               .Completed(completed)},
                          s.today + startFromToday, s.today + 20);
    // The completion time goes straight into column 7 of the item's row. Row and content are both
    // stored back, so the course holds the new time whether or not reading an element shares its
    // storage. This has to come before Replan, which builds the chip the panel is opened on.
    ZVRValue content = Get(s.course, "course_content");
    ZVRValue row = Element(content, 0);
    tovarin::rt::SetElement(row, 7, N(completedTime));
    tovarin::rt::SetElement(content, 0, row);
    Set(s.course, "course_content", content);
    Replan(frames);
    s.chip = ChipOfRow(0);
    // Zeroed after the set-up's own re-plan and before the opening, so a test that reads the tally
    // without another reset counts what the opening itself causes.
    g_tally = {};
    OpenOn(frames, s.chip, 300, 200);
    return s;
}

// Reads from row 0, the single item OpenScene makes. The tests use column 6 for the completion
// date, 7 for the completion time in minutes and 9 for the grade.
double Cell(const ZVRValue& course, int column) { return blockscene::Cell(course, 0, column); }

// A left press (and release) at a room point, as real input.
void Press(const HarnessFrames& frames, double x, double y) {
    // The pointer gets a frame at its new place before the button goes down, so hover state is up
    // to date when the press arrives. Press and release take a step apiece, so both edges are
    // seen.
    PointerAt(x, y);
    frames(1);
    Harness_Act(R"([{"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1}])");
    frames(1);
}

TEST(Panel, AnItemWithAnOpenTaskOpensWithFiveChildrenAndTheCompletionRowAsleep) {
    std::vector<bool> exists, active;
    double listW = 0, panelW = 0, ehm = 0, buttonW = 0, buttonH = 0, sprite = 0, grade = 0, gradeMax = 0;
    bool image = false, percent = false, open = false;
    std::string description;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        OpenScene(frames, {false, true});
        const ZVRValue panel = Panel();
        ehm = GlobalNum("event_height_max");
        open = Truthy(Get(panel, "open"));
        // Must run before the loop below, which wakes the children: a sleeping instance does not
        // count as alive here, and that is how the completion row is told from the awake checklist
        // and button.
        for (const char* h : kHandles) active.push_back(Alive(Get(panel, h)));
        for (const char* h : kHandles) {
            // Once activated, a child that was merely asleep reads as alive while a destroyed one
            // still does not, so this separates sleeping from missing.
            apptest::Builtin("instance_activate_object", {Get(panel, h)});
            exists.push_back(Alive(Get(panel, h)));
        }
        listW = Num(Get(panel, "tasks_id"), "w"), panelW = Num(panel, "w");
        const ZVRValue button = Get(panel, "edit_id");
        buttonW = Num(button, "w"), buttonH = Num(button, "h"), sprite = Num(button, "sprite");
        image = Truthy(Get(button, "image"));
        const ZVRValue counter = Get(panel, "grade_id");
        grade = Num(counter, "number"), gradeMax = Num(counter, "number_max");
        percent = Truthy(Get(counter, "percent"));
        description = TextOf(Get(panel, "description"));
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(exists, std::vector<bool>(5, true));
    EXPECT_EQ(active, std::vector<bool>({true, false, false, false, true}));
    // Sizes follow from the event height: with a height of 20 the panel would be 460 wide and its
    // checklist 430.
    EXPECT_EQ(panelW, 23 * ehm);
    EXPECT_EQ(listW, panelW - 30);
    EXPECT_EQ(buttonW, ehm);
    EXPECT_EQ(buttonH, ehm);
    EXPECT_EQ(sprite, 10);
    EXPECT_TRUE(image);
    EXPECT_EQ(grade, 60);
    EXPECT_EQ(gradeMax, 100);
    EXPECT_TRUE(percent);
    EXPECT_EQ(description, "Description: Read chapter 4");
}

// Closing destroys every child (the sleeping ones too), bans the month
// view's next new event and saves; a press on the border keeps it open.
TEST(Panel, ClosingByAPressOutsideTheCloseBoxOrADayChange) {
    enum How { kOutside, kBorder, kCloseBox, kDayChange };
    const struct {
        const char* name;
        How how;
        bool closes;
    } cases[] = {{"one pixel outside", kOutside, true},
                 {"on the border", kBorder, false},
                 {"the close box", kCloseBox, true},
                 {"a day change", kDayChange, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the counts of one way of closing do not run into the next.
        CountingScope counting;
        bool open = false, banned = false, chipUpdate = false, dragging = true;
        int events = -1;
        std::vector<bool> alive;
        int saves = -1;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const Scene s = OpenScene(frames, {false});
            const ZVRValue panel = Panel();
            std::vector<ZVRValue> children;
            // The handles are kept now because the panel's own fields may no longer lead to the
            // children once it has closed.
            for (const char* h : kHandles) children.push_back(Get(panel, h));
            // The three flags start at the opposite of what closing should leave or at a known
            // value, so a result seen afterwards comes from the closing and not from the opening.
            // In particular dragging is on, and closing has to end it.
            Set(First(kController), "ban_create_new_event", B(false));
            Set(s.chip, "update", B(false));
            Set(panel, "dragging", B(true));
            const double x = Num(panel, "x"), y = Num(panel, "y"), w = Num(panel, "w"), h = Num(panel, "h");
            const double hm = GlobalNum("height_mid");
            g_tally = {};
            switch (c.how) {
                case kOutside:
                    // The panel's right edge is inclusive. With x 100 and w 460, a press at 560 is
                    // still on the panel and keeps it open, while 561 is outside and closes it.
                    Press(frames, x + w + 1, y + h / 2);
                    break;
                case kBorder:
                    Press(frames, x + w, y + h / 2);
                    break;
                case kCloseBox:
                    // The close box is a square of side hm at the right end of the header, so this
                    // aims at its middle.
                    Press(frames, x + w - hm / 2, y + hm / 2);
                    break;
                case kDayChange:
                    // With yesterday as the last day seen, the alarm finds that the day has
                    // changed. It is run directly, so no waiting for its countdown is needed.
                    Set(First(kController), "today_last", N(s.today - 1));
                    tovarin::rt::RunScript(ktl_Object_ob_persistent_Alarm_6,
                                           tovarin::rt::InstanceOf(First(kController)));
                    break;
            }
            saves = g_tally.saves;
            // Both signs must agree before the panel counts as open: the flag, and an active event
            // other than -4.
            open = Truthy(Get(panel, "open")) && Num(panel, "active_event") != -4;
            banned = Truthy(Get(First(kController), "ban_create_new_event"));
            events = Length(Get(Holder(), "calendar_event"));
            // The chip's repaint request is taken by its own drawing in the
            // closing frame; what stays is a live chip whose pointer state
            // lets it paint (a chip under the pointer would keep asking).
            chipUpdate = Alive(s.chip) && !Truthy(Get(s.chip, "update")) && !Truthy(Get(s.chip, "mouse_hover"));
            dragging = Truthy(Get(panel, "dragging"));
            for (const ZVRValue& child : children) {
                // Sleeping children are woken first; otherwise the completion row, asleep for this
                // open task, would pass for destroyed even in the border case, where all five must
                // survive.
                apptest::Builtin("instance_activate_object", {child});
                alive.push_back(Alive(child));
            }
        });
        EXPECT_EQ(open, !c.closes);
        EXPECT_EQ(alive, std::vector<bool>(5, !c.closes));
        // The month view consumes the ban at the closing press itself.
        if (c.how == kDayChange) {
            EXPECT_TRUE(banned);
        }
        EXPECT_EQ(events, 0) << "the closing press makes no event";
        if (c.closes) {
            // A lower bound that holds for the day change too, whose alarm may save for its own
            // reasons. The exact count is asked further down of the two closing presses.
            EXPECT_GE(saves, 1);
            EXPECT_FALSE(dragging);
        }
        if (c.how == kOutside || c.how == kCloseBox) {
            EXPECT_EQ(saves, 1);
            EXPECT_TRUE(chipUpdate) << "the chip has redrawn";
        }
    }
}

// A drag from the close box does not start; from the header the grab point
// stays under the pointer and the panel stays inside the month view.
TEST(Panel, TheHeaderDragsThePanelWithinTheMonthView) {
    double startX = 0, startY = 0, movedX = 0, movedY = 0, grabX = 0, grabY = 0;
    double half = 0;
    double closeX = 0, closeY = 0, edgeX = 0, edgeY = 0, monthRight = 0, monthBottom = 0, w = 0, h = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        OpenScene(frames, {false});
        const ZVRValue panel = Panel(), month = First(kMonthView);
        const double hm = GlobalNum("height_mid");
        // The pointer travels by way of the midpoint, with two frames at each stop, so the panel
        // follows a movement with the button held and not a single jump. A drag from (100, 50) to
        // (40, 90) stops at (70, 70). The release at the end leaves the next drag to start fresh.
        auto drag = [&](double fx, double fy, double tx, double ty) {
            PointerAt(fx, fy);
            frames(1);
            Harness_Act(R"([{"button_down": "left"}, {"steps": 1}])");
            PointerAt((fx + tx) / 2, (fy + ty) / 2);
            frames(2);
            PointerAt(tx, ty);
            frames(2);
            Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])");
            frames(1);
        };
        // From the close box: nothing moves.
        startX = Num(panel, "x"), startY = Num(panel, "y");
        w = Num(panel, "w");
        // The pointer moves by 60 and 40 here as well, so a drag that wrongly started would show
        // in the position.
        drag(startX + w - hm / 2, startY + hm / 2, startX + w - hm / 2 - 60, startY + hm / 2 + 40);
        closeX = Num(panel, "x"), closeY = Num(panel, "y");
        // From the header: the grab point follows the pointer.
        half = std::floor(hm / 2);
        const double gx = closeX + 30, gy = closeY + half;
        drag(gx, gy, gx - 60, gy + 40);
        movedX = Num(panel, "x"), movedY = Num(panel, "y");
        // The pointer ends at closeX + 30 - 60. If the panel has moved to closeX - 60, the
        // difference is 30 again, the offset at which it was grabbed.
        grabX = gx - 60 - movedX, grabY = gy + 40 - movedY;
        // Far past the month view's corner: clamped.
        drag(movedX + 30, movedY + hm / 2, 5000, 5000);
        // Read after the last drag, so the clamp is measured against the panel height and month
        // view of that moment.
        edgeX = Num(panel, "x"), edgeY = Num(panel, "y"), h = Num(panel, "h");
        monthRight = Num(month, "x") + Num(month, "w"), monthBottom = Num(month, "y") + Num(month, "h");
    });
    EXPECT_EQ(closeX, startX);
    EXPECT_EQ(closeY, startY);
    EXPECT_EQ(movedX, closeX - 60);
    EXPECT_EQ(movedY, closeY + 40);
    EXPECT_EQ(grabX, 30);
    EXPECT_EQ(grabY, half);
    // Instance positions are single precision.
    EXPECT_NEAR(edgeX, monthRight - w, 0.01);
    EXPECT_NEAR(edgeY, monthBottom - h, 0.01);
}

TEST(CompletionTime, EveryMinuteOfTheDaySurvivesThePicker) {
    int broken = 0;
    // Encoding must undo decoding for all 1440 minutes, and the hour must stay within 1 to 12.
    // Failures are counted, so a broken conversion gives one message and not hundreds.
    for (int t = 0; t < 1440; ++t) {
        double hour = 0, minute = 0;
        bool pm = false;
        tovarin::courseevents::DecodeTime(t, &hour, &minute, &pm);
        broken += !(hour >= 1 && hour <= 12 && tovarin::courseevents::EncodeTime(hour, minute, pm) == t);
    }
    EXPECT_EQ(broken, 0);
    double hour = 0, minute = 0;
    // Starts as true so that decoding midnight has to clear it. Minute 0 reads as 12:00 before
    // noon, and 750, which is 12 * 60 + 30, as 12:30 after noon: the two places where the hour 12
    // does not follow from a plain division.
    bool pm = true;
    tovarin::courseevents::DecodeTime(0, &hour, &minute, &pm);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 0);
    EXPECT_FALSE(pm);
    tovarin::courseevents::DecodeTime(750, &hour, &minute, &pm);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 30);
    EXPECT_TRUE(pm);
}

// Ticking the last task shows the completion row at today (clamped into the
// course), the time now and 75, written with a re-plan each; unticking
// clears the date and time (two re-plans) and keeps the grade.
TEST(Panel, CompletionFollowsTheTicks) {
    // The first course began five days ago, so today lies inside it. The second begins tomorrow,
    // so today is before its start and the completion date must be moved up to today + 1.
    for (double start : {-5.0, 1.0}) {
        SCOPED_TRACE(start);
        CountingScope counting;
        double date = 0, expectedDate = 0, time = 0, grade = 0, clearedDate = 0, clearedTime = -1, keptGrade = 0;
        int replans = -1, replansUntick = -1;
        bool shown = false, hidden = false;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const Scene s = OpenScene(frames, {true, false}, 0, -1, start);
            expectedDate = start > 0 ? s.today + start : s.today;
            // Box 0 is the open task although it was given second, because ticked tasks are listed
            // after open ones. Ticking it completes the item.
            Tick(Checklist(), 0);
            // Reset between the tick and the frames, so the count covers the re-plans made as the
            // panel takes up the change.
            g_tally = {};
            frames(2);
            replans = g_tally.replans;
            const ZVRValue panel = Panel();
            shown = Alive(Get(panel, "completed_date_id")) && Alive(Get(panel, "completed_time_id")) &&
                    Alive(Get(panel, "grade_id"));
            date = Cell(s.course, 6), time = Cell(s.course, 7), grade = Cell(s.course, 9);
            // Fetched again after the tick, with both tasks now done; unticking either one makes
            // the item incomplete.
            const ZVRValue list = Checklist();
            Tick(list, 1);
            g_tally = {};
            frames(2);
            replansUntick = g_tally.replans;
            clearedDate = Cell(s.course, 6), clearedTime = Cell(s.course, 7), keptGrade = Cell(s.course, 9);
            hidden = !Alive(Get(panel, "completed_date_id")) && !Alive(Get(panel, "completed_time_id")) &&
                     !Alive(Get(panel, "grade_id"));
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(date, expectedDate);
        // The clock stands a few frames after noon.
        EXPECT_EQ(time, 720);
        EXPECT_EQ(grade, 75);
        // Three cells change but two re-plans are expected; the grade is the one that is written
        // without a re-plan, as the grade test below also checks.
        EXPECT_EQ(replans, 2);
        EXPECT_TRUE(hidden);
        EXPECT_EQ(clearedDate, -1);
        // Zero is a valid time as well, namely midnight, so it is the date of -1 that marks the
        // item as not completed.
        EXPECT_EQ(clearedTime, 0);
        EXPECT_EQ(keptGrade, 75);
        EXPECT_EQ(replansUntick, 2);
    }
}

// Opening a completed item writes nothing back whatever its stored time;
// one whose date was never stored gets today, with one re-plan.
TEST(Panel, OpeningACompletedItemWritesNothingBack) {
    // The times sit at the turns of the twelve-hour clock: midnight and the minute after, both
    // sides of noon, half past twelve and the last minute of the day. A time altered by the
    // pickers would be written back and show up as a re-plan or a different cell.
    for (double t : {0.0, 1.0, 719.0, 720.0, 750.0, 1439.0}) {
        SCOPED_TRACE(t);
        CountingScope counting;
        int replans = -1;
        double stored = -1;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const Scene s = OpenScene(frames, {true}, t, kToday);
            frames(1);
            replans = g_tally.replans;
            stored = Cell(s.course, 7);
        });
        EXPECT_EQ(replans, 0);
        EXPECT_EQ(stored, t);
    }
    CountingScope counting;
    int replans = -1;
    double date = 0, today = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        // The time of 600 is stored but the date is not, so the date is the one thing to fill in,
        // which accounts for the single re-plan.
        const Scene s = OpenScene(frames, {true}, 600, -1);
        frames(1);
        replans = g_tally.replans;
        date = Cell(s.course, 6), today = s.today;
    });
    EXPECT_EQ(replans, 1);
    EXPECT_EQ(date, today);
}

// The counter's face, pixel by pixel.
std::vector<double> Face(const ZVRValue& counter) {
    std::vector<double> pixels;
    // Reads the counter's own surface, not the screen, so two counters at different places can be
    // compared. The counter must have drawn itself at least once before this.
    const ZVRValue surface = Get(counter, "surface");
    for (int y = 0; y < int(Num(counter, "h")); ++y)
        for (int x = 0; x < int(Num(counter, "w")); ++x)
            pixels.push_back(Number(apptest::Builtin("surface_getpixel", {surface, N(x), N(y)})));
    return pixels;
}

// Unticked and ticked again, the item is given the grade 75 once more: the
// stepper, asleep in between with the face of the grade it had, shows 75
// as a counter made with 75 does.
TEST(Panel, ATickAfterAnUntickShowsTheGradeItGives) {
    std::vector<double> shown, fresh, before;
    double grade = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const Scene s = OpenScene(frames, {true}, 600, kToday);
        frames(1);
        const ZVRValue counter = Get(Panel(), "grade_id");
        // Taken while the counter still shows the item's own grade of 60, to prove later that the
        // two faces can be told apart at all.
        before = Face(counter);
        // The first tick call clears the only task and puts the counter to sleep; the second
        // completes the item again and wakes it. The frames after each let the panel react.
        Tick(Checklist(), 0);
        frames(2);
        Tick(Checklist(), 0);
        frames(2);
        grade = Cell(s.course, 9);
        const ZVRValue reference = Make(kCounter);
        // The number and the percent flag are set before the frame in which the new counter draws,
        // so its face is made with 75 from the start.
        Set(reference, "number", N(75));
        Set(reference, "percent", B(true));
        frames(1);
        shown = Face(counter);
        fresh = Face(reference);
    });
    EXPECT_EQ(grade, 75);
    // Two empty faces would compare equal and prove nothing.
    ASSERT_FALSE(fresh.empty());
    EXPECT_NE(before, fresh) << "the item's own grade (60) looks different";
    EXPECT_EQ(shown, fresh);
}

// A grade change is written at once without a re-plan; closing saves it.
TEST(Panel, AGradeChangeIsWrittenAndSavedOnClosing) {
    CountingScope counting;
    double grade = 0;
    int replans = -1, saves = -1;
    bool banned = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const Scene s = OpenScene(frames, {true}, 600, kToday);
        const ZVRValue counter = Get(Panel(), "grade_id");
        // Stands in for a click on the stepper: the new number together with the change flag is
        // what the panel picks up in the next frame.
        Set(counter, "number", N(88));
        Set(counter, "change", B(true));
        g_tally = {};
        frames(1);
        grade = Cell(s.course, 9);
        replans = g_tally.replans;
        // Cleared just before closing, so the ban read afterwards was set by the closing event.
        // The tally is not reset here, so the single save expected covers the grade change and the
        // closing together.
        Set(First(kController), "ban_create_new_event", B(false));
        UserEvent(Panel(), 0);
        saves = g_tally.saves;
        banned = Truthy(Get(First(kController), "ban_create_new_event"));
    });
    EXPECT_EQ(grade, 88);
    EXPECT_EQ(replans, 0);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(banned);
}

TEST(Panel, TheEditButtonNeedsThePermissionOrAStudentOpenedByTheirTeacher) {
    const struct {
        bool permission, fromTeacher, disabled;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    // Either condition alone enables the button, and with neither it is disabled; the table takes
    // these three combinations.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.permission) + std::to_string(c.fromTeacher));
        // Starts at the wrong answer, so a run that ends before reading the button fails.
        bool disabled = !c.disabled;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            ZVRValue permissions = tovarin::rt::Global("permissions");
            tovarin::rt::SetElement(permissions, 1, B(c.permission));
            tovarin::rt::SetGlobal("permissions", permissions);
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(c.fromTeacher));
            const Scene s = OpenScene(frames, {false});
            // The account's start set the globals again: set them once more and reopen.
            tovarin::rt::SetGlobal("permissions", permissions);
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(c.fromTeacher));
            // Lets go of the event and closes the panel, so that OpenOn builds it again, with an
            // edit button that is judged by the globals just restored.
            Set(Panel(), "active_event", N(-4));
            UserEvent(Panel(), 0);
            OpenOn(frames, s.chip, 300, 200);
            disabled = Truthy(Get(Get(Panel(), "edit_id"), "disabled"));
        });
        EXPECT_EQ(disabled, c.disabled);
    }
}

TEST(Panel, ThePressedEditButtonHandsTheItemToTheCourseEditor) {
    CountingScope counting;
    bool sameCourse = false, pressed = true, fromTemporary = true, isNew = true, screenshot = false;
    double colour = 0, expand = -1, room = -1;
    std::string title;
    std::vector<double> order;
    double courseId = 0;
    int saves = -1;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const Scene s = OpenScene(frames, {false});
        const ZVRValue panel = Panel(), button = Get(panel, "edit_id"), controller = First(kController);
        // Both flags start on and must come out off, as the editor is to load this existing course
        // and neither a temporary nor a new one.
        Set(controller, "load_course_from_temporary", B(true));
        Set(controller, "new_course", B(true));
        Set(button, "pressed", B(true));
        g_tally = {};
        // One step of the panel is run directly and not through a whole frame, so the hand-over
        // can be read before other objects act on it.
        tovarin::rt::ForEachWith(
            panel, [](CInstance* p) { tovarin::rt::RunScript(ktl_Object_ob_course_event_details_Step_0, p); });
        saves = g_tally.saves;
        // The step takes the press as it handles it; left set, it would trigger the hand-over
        // again in the next step.
        pressed = Truthy(Get(button, "pressed"));
        sameCourse = Number(Get(controller, "course_id")) == Number(s.course);
        colour = Num(controller, "window_color");
        title = TextOf(Get(controller, "window_title"));
        expand = Num(controller, "course_event_expand");
        fromTemporary = Truthy(Get(controller, "load_course_from_temporary"));
        isNew = Truthy(Get(controller, "new_course"));
        order = Numbers(Get(controller, "list_of_courses_in_order"));
        courseId = Number(s.course);
        screenshot = Truthy(tovarin::rt::Global("get_screenshot"));
        room = Number(tovarin::rt::Global("screenshot_room"));
        // The request has been read by now, and is withdrawn so that it does not stay pending
        // after the check.
        tovarin::rt::SetGlobal("get_screenshot", B(false));
    });
    EXPECT_FALSE(pressed);
    EXPECT_TRUE(sameCourse);
    EXPECT_EQ(colour, kColour);
    EXPECT_EQ(title, "Biology");
    EXPECT_EQ(expand, 0);
    EXPECT_FALSE(fromTemporary);
    EXPECT_FALSE(isNew);
    // The editor's course list holds this one course and nothing else.
    EXPECT_EQ(order, std::vector<double>({courseId}));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(screenshot);
    EXPECT_EQ(room, 8);
}

}  // namespace PanelTestLocal
}  // namespace
