// The dialog window's step: what the preferences apply while they are open
// (accent, dark mode, example font, the course word, weekdays, the school
// day, the permissions, the share link), About's update check, and the
// add-student window following its welcome text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;

// Sets the fields of a dialog's controls by hand, steps a frame and checks what the window's step
// made of them. The preferences tests go through OnPage, which signs in, opens the room, switches
// to a page and hands the window to the test's body while the run is alive. Many tests write a
// value and then raise the control's `change` or `pressed` flag, which the step acts on and
// clears; the accent test moves a real pointer instead. Requests are answered by the test through
// Harness_Answer, so no service is needed.
ZVRValue Yes() { return ZVRValue::Bool(true); }
ZVRValue No() { return ZVRValue::Bool(false); }

// The preferences of a teacher with one calendar in the sidebar, opened on
// `page` (its switch taken in by a frame).
void OnPage(const std::string& page, const std::function<void()>& set,
            const std::function<void(const ZVRValue& window, const HarnessFrames&)>& body) {
    // Declared before the run so that it outlives it.
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Put(Controller(), "temp_list_of_ccs_ordered", Array({Array({Text("Home"), Num(0), Make(kCalendar)})}));
        // Runs after the sign-in but before the room opens, so globals set here are what the
        // window reads when it is created.
        if (set) set();
        Open(frames, kRoomPreferences);
        const ZVRValue w = Window();
        const ZVRValue list = Field(w, "navigation_id");
        const Texts items = TextsOf(Field(list, "items"));
        // A caption that matches nothing leaves the selection as it was, so `page` must be spelled
        // exactly as in the list.
        for (int i = 0; i < int(items.size()); ++i)
            if (items[i] == page) Put(list, "selected", Num(i));
        Put(list, "change", Yes());
        frames(1);
        body(w, frames);
    });
}

// Writes the picker's fields as a 12-hour time with a padded minute: hour 5, minute 0 and pm give
// \"5:00 PM\".
std::string Clock(const ZVRValue& picker) {
    const int minute = int(FieldNumber(picker, "minute"));
    return std::to_string(int(FieldNumber(picker, "hour"))) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute) +
           (FieldFlag(picker, "pm") ? " PM" : " AM");
}

// Raises no change flag, as the step takes the new time from the fields alone. Hours are on the
// 12-hour clock, so midnight is 12 with pm false.
void SetClock(const ZVRValue& picker, double hour, double minute, bool pm) {
    Put(picker, "hour", Num(hour));
    Put(picker, "minute", Num(minute));
    Put(picker, "pm", ZVRValue::Bool(pm));
}

// Cuts the coordinates to whole pixels and writes them as the JSON pair that a pointer action
// takes.
std::string Point(double x, double y) { return "[" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + "]"; }

TEST(DialogStep, DraggingTheAccentPickerRecoloursInEveryStepUntilRelease) {
    OnPage("User interface", nullptr, [&](const ZVRValue& w, const HarnessFrames&) {
        const ZVRValue picker = Field(w, "accent_color_id");
        // The picker's place is read once, and all pointer positions below are fractions of its
        // width at half its height.
        const double x = FieldNumber(picker, "x"), y = FieldNumber(picker, "y"), pw = FieldNumber(picker, "w");
        const double h = FieldNumber(picker, "h");
        std::vector<double> accents, windowColours;
        // Called after each step of the drag: records both colours and checks that window,
        // controller and controls already agree, so a change applied a step late fails here.
        const auto take = [&] {
            const double accent = Number(Global("accent"));
            accents.push_back(accent);
            windowColours.push_back(FieldNumber(Controller(), "window_color"));
            EXPECT_EQ(FieldNumber(w, "color"), windowColours.back());
            // The window colour: the accent's hue at the theme's saturation and value.
            EXPECT_EQ(windowColours.back(),
                      Number(Call(g_Func_make_color_hsv, {Call(g_Func_colour_get_hue, {Num(accent)}),
                                                          Global("accent_saturation"), Global("accent_value")})));
            // The accented controls follow at once.
            EXPECT_EQ(FieldNumber(Field(w, "font_size_id"), "color_accent"), accent);
            // The controls fall into two groups: the counter takes the raw accent, the checkbox
            // the window colour derived from it.
            EXPECT_EQ(FieldNumber(Field(w, "gamify_id"), "color_accent"), windowColours.back());
        };
        const double before = Number(Global("accent"));
        // The pointer rests on the picker for one step before the button goes down, so the press
        // starts inside it.
        Harness_Act(R"([{"pointer": )" + Point(x + 2, y + h / 2) +
                    R"(}, {"steps": 1}, {"button_down": "left"}, {"steps": 1}])");
        take();
        // The button is still held from the action above, so these moves belong to one drag.
        for (const double at : {0.3, 0.6}) {
            Harness_Act(R"([{"pointer": )" + Point(x + at * pw, y + h / 2) + R"(}, {"steps": 1}])");
            take();
        }
        Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])");
        // Read after the release has had its step; it is the value the later move must leave
        // alone.
        const double released = Number(Global("accent"));
        Harness_Act(R"([{"pointer": )" + Point(x + 0.9 * pw, y + h / 2) + R"(}, {"steps": 2}])");
        EXPECT_NE(accents[0], before);
        EXPECT_NE(accents[1], accents[0]);
        EXPECT_NE(accents[2], accents[1]);
        EXPECT_NE(windowColours[2], windowColours[1]);
        EXPECT_EQ(Number(Global("accent")), released);  // moves after the release change nothing
    });
}

TEST(DialogStep, DarkModeAppliesAtOnceAndTheSizeOnlyReachesTheExample) {
    OnPage("User interface", nullptr, [&](const ZVRValue& w, const HarnessFrames& frames) {
        const double size = Number(Global("font_size"));
        const ZVRValue counter = Field(w, "font_size_id");
        // The number and the flag go together: without `change` the step would not take in the new
        // size.
        Put(counter, "number", Num(15));
        Put(counter, "change", Yes());
        const ZVRValue box = Field(w, "dark_mode_id");
        Put(box, "value", Yes());
        Put(box, "change", Yes());
        frames(1);
        // Size 15 is row 5 of the font table. The example gets that font, while the program's own
        // font and size stay as they were until the preferences are confirmed.
        EXPECT_EQ(FieldNumber(w, "font_temp"), Number(Element(Element(Global("fonts"), 5), 0)));
        EXPECT_NE(FieldNumber(w, "font_temp"), Number(Global("font_main")));
        EXPECT_EQ(Number(Global("font_size")), size);
        // A cleared flag means the change is handled once and not again in every later step.
        EXPECT_FALSE(FieldFlag(counter, "change"));
        EXPECT_FALSE(FieldFlag(box, "change"));
        EXPECT_TRUE(Truthy(Global("dark_mode")));
        EXPECT_EQ(Number(Global("primary")), 2236962);
        EXPECT_EQ(Number(Global("accent_value")), 164);  // the default hue, readable on the dark page
        EXPECT_EQ(FieldNumber(w, "color"), FieldNumber(Controller(), "window_color"));
        EXPECT_EQ(FieldNumber(Field(w, "terminology_id"), "color"), 2236962);
    });
}

TEST(DialogStep, TheCourseWordIsCapitalisedAndRenamesPermissionsAndTheCourseAxis) {
    struct Case {
        const char* typed;
        const char* word;
    };
    // The three words cover lowering the rest of a word, falling back to \"Course\" for an empty
    // field, and a word with no second letter.
    for (const Case& c : {Case{"sCIENCE", "Science"}, Case{"", "Course"}, Case{"x", "X"}}) {
        SCOPED_TRACE(c.typed);
        OnPage("User interface", nullptr, [&](const ZVRValue& w, const HarnessFrames& frames) {
            const ZVRValue field = Field(w, "terminology_id");
            Put(field, "text_actual", Text(c.typed));
            Put(field, "change", Yes());
            frames(1);
            const std::string word = c.word;
            std::string lower = word;
            // The cast is required, since tolower is undefined for a negative char.
            for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(FieldText(w, "terminology_course"), word);
            // Labels use the word in lower case after a verb, but capitalised at the start of the
            // axis texts: \"Add science\", \"Science start\".
            EXPECT_EQ(FieldText(Element(Field(w, "permissions_id"), 0), "text"), "Add " + lower);
            EXPECT_EQ(FieldText(Element(Field(w, "permissions_id"), 1), "text"), "Edit " + lower);
            EXPECT_EQ(FieldText(Field(w, "skew_path_course_id"), "x_axis_start"), word + " start");
            EXPECT_EQ(FieldText(Field(w, "skew_path_course_id"), "x_axis_end"), word + " end");
            EXPECT_EQ(Global("terminology_course"), Text("Course"));  // stored only on OK
        });
    }
}

TEST(DialogStep, UntickingTheOnlySchoolDayTicksMonday) {
    OnPage("Global time settings", nullptr, [&](const ZVRValue& w, const HarnessFrames& frames) {
        const ZVRValue grid = Field(w, "weekday_id");
        ZVRValue boxes = Field(grid, "boxes");
        for (int d = 0; d < 7; ++d) {
            ZVRValue box = Element(boxes, d);
            // Each changed box is written back into the array and the array into the grid, so the
            // new state reaches the window.
            SetElement(box, 0, No());
            SetElement(boxes, d, box);
        }
        Put(grid, "boxes", boxes);
        // For this grid `change` is the index of the box that was clicked, not a flag, and -1
        // means none.
        Put(grid, "change", Num(3));
        frames(1);
        std::string ticks;
        for (int d = 0; d < 7; ++d) ticks += Truthy(Element(Element(Field(grid, "boxes"), d), 0)) ? "x" : ".";
        // Index 0 is Sunday, so the x in second place is Monday.
        EXPECT_EQ(ticks, ".x.....");
        EXPECT_EQ(FieldNumber(grid, "change"), -1);
    });
}

TEST(DialogStep, TheSchoolDayStaysAtLeastAQuarterHourInsideTheDay) {
    // Stored times are minutes from midnight, so 8:00 is 480, and the last minute of the day is
    // 1439. The moved picker is given on the 12-hour clock, and the other end gives way to keep 15
    // minutes between them.
    struct Case {
        const char* what;
        double start, end;  // stored before
        bool moveStart;     // else the end picker moves
        double hour, minute;
        bool pm;
        double wantStart, wantEnd;
        const char* startClock;
        const char* endClock;
    };
    // 11:50 PM is 1430, and 15 more would pass 1439, so the end stops there and the start falls
    // back to 1424. 12:10 AM is 10, which leaves no quarter hour before it, so the start becomes 0
    // and the end 15. 11:30 PM is 1410, which pushes the end from 1380 to 1425.
    const Case cases[] = {
        {"start 11:50 PM, day ends 23:00", 480, 1380, true, 11, 50, true, 1424, 1439, "11:44 PM", "11:59 PM"},
        {"end 12:10 AM, day starts 8:00", 480, 1020, false, 12, 10, false, 0, 15, "12:00 AM", "12:15 AM"},
        {"end 12:05 AM, day starts 9:00", 540, 1020, false, 12, 5, false, 0, 15, "12:00 AM", "12:15 AM"},
        {"start 11:30 PM, day ends 23:00", 480, 1380, true, 11, 30, true, 1410, 1425, "11:30 PM", "11:45 PM"},
        {"start 12:30 AM", 480, 1020, true, 12, 30, false, 30, 1020, "12:30 AM", "5:00 PM"},
        {"start 12:30 PM", 480, 1020, true, 12, 30, true, 750, 1020, "12:30 PM", "5:00 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnPage(
            "Global time settings",
            [&] {
                // Set before the window opens, so that both pickers start from these times.
                SetGlobal("school_start_time_default", Num(c.start));
                SetGlobal("school_end_time_default", Num(c.end));
            },
            [&](const ZVRValue& w, const HarnessFrames& frames) {
                const ZVRValue start = Field(w, "school_start_time_id"), end = Field(w, "school_end_time_id");
                SetClock(c.moveStart ? start : end, c.hour, c.minute, c.pm);
                frames(1);
                // The globals change in the same step, without an OK.
                EXPECT_EQ(Number(Global("school_start_time_default")), c.wantStart);
                EXPECT_EQ(Number(Global("school_end_time_default")), c.wantEnd);
                // Both pickers are checked, because the one that was not touched must show its
                // corrected time too.
                EXPECT_EQ(Clock(start), c.startClock);
                EXPECT_EQ(Clock(end), c.endClock);
            });
    }
}

TEST(DialogStep, PermissionZeroNeedsOneAndTwo) {
    // `before` holds the three boxes ahead of the click, `toggled` the box clicked, and `after`
    // all three once the step has run.
    struct Case {
        const char* what;
        bool before[3];
        int toggled;
        bool after[3];
    };
    // Ticking 0 ticks 1 and 2 as well, and unticking either of those clears 0 but leaves the
    // other. Unticking 0 leaves both, since the rule binds only box 0.
    const Case cases[] = {
        {"tick 0", {false, false, false}, 0, {true, true, true}},
        {"untick 1", {true, true, true}, 1, {false, false, true}},
        {"untick 2", {true, true, true}, 2, {false, true, false}},
        {"untick 0", {true, true, true}, 0, {false, true, true}},
        {"tick 1 alone", {false, false, false}, 1, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnPage("Student Permissions", nullptr, [&](const ZVRValue& w, const HarnessFrames& frames) {
            const ZVRValue boxes = Field(w, "permissions_id");
            // The starting state is written without change flags, so the step sees just the
            // toggled box as clicked.
            for (int i = 0; i < 3; ++i) Put(Element(boxes, i), "value", ZVRValue::Bool(c.before[i]));
            Put(Element(boxes, c.toggled), "value", ZVRValue::Bool(c.after[c.toggled]));
            Put(Element(boxes, c.toggled), "change", Yes());
            frames(1);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(FieldFlag(Element(boxes, i), "value"), c.after[i]);
                EXPECT_FALSE(FieldFlag(Element(boxes, i), "change"));
            }
        });
    }
}

TEST(DialogStep, CopyCalendarLinkPutsThePublicAddressOnTheClipboardWithABanner) {
    std::string clipboard, banner, address;
    double alarm = -1, speed = -1;
    OnPage("Share Calendar", nullptr, [&](const ZVRValue& w, const HarnessFrames& frames) {
        Put(Field(w, "share_calendar_button_id"), "pressed", Yes());
        frames(1);
        clipboard = TextOf(Call(g_Func_clipboard_get_text, {}));
        banner = FieldText(Controller(), "notification_text");
        // Alarm 10 belongs to the controller and times the banner. It is read in the frame that
        // set it, before it has counted down.
        alarm = Alarm(InstanceOf(Controller()), 10);
        speed = Number(Call(g_Func_game_get_speed, {Num(0)}));
        address = tovarin::core::PublicCalendarAddress();
        EXPECT_FALSE(FieldFlag(Field(w, "share_calendar_button_id"), "pressed"));
    });
    // "ann@example.org" in Base64 is "YW5uQGV4YW1wbGUub3Jn".
    EXPECT_EQ(clipboard, address + "/public_calendars/YW5uQGV4YW1wbGUub3Jn.ics");
    EXPECT_EQ(banner, "The URL has been copied to the clipboard");
    // Alarms count steps and the speed is steps per second, so the banner lasts five seconds; at
    // 60 steps a second that is 300.
    EXPECT_EQ(alarm, 5 * speed);
}

TEST(DialogStep, AboutChecksForUpdatesAndSaysOnceWhenThereAreNone) {
    SaveArea area;
    std::vector<HarnessRequest> posts;
    std::string service;
    bool waiting = false, after = true;
    Texts statements;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAbout);
        service = tovarin::core::ServiceAddress();
        // The start's own check went out before the press.
        const size_t before = Harness_Requests().size();
        Put(Field(Window(), "updates_check_id"), "pressed", Yes());
        frames(1);
        // Set while the pressed check waits for its answer, and read again at the end to see that
        // the announcement cleared it.
        waiting = Truthy(Global("show_update_result"));
        // Looks only at requests sent since the press and keeps those to the update page, as
        // others may go out in the same frame.
        for (size_t i = before; i < Harness_Requests().size(); ++i)
            if (Harness_Requests()[i].url.find("/php/update.php") != std::string::npos)
                posts.push_back(Harness_Requests()[i]);
        // The guard avoids indexing an empty list; the count itself is asserted after the run.
        if (!posts.empty()) Harness_Answer(posts[0].id, {200, 0, "UPDATE:NONE"});
        // Two frames, for the reply to be taken in and the statement window to appear.
        frames(2);
        ForEachInstance(
            73, [&](const ZVRValue& s) { statements.push_back(FieldText(s, "title") + "/" + FieldText(s, "text")); });
        after = Truthy(Global("show_update_result"));
    });
    // Must be an ASSERT, because posts[0] is read below; more than one would mean that a single
    // press asked twice.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].url, service + "/php/update.php?");
    EXPECT_EQ(posts[0].body,
              "action=update_check&version=202641&os=macosx&key=" + std::string(tovarin::shared::kServiceAccessKey));
    EXPECT_TRUE(waiting);
    // Compares the whole list, so a second statement would fail as well as a missing one.
    EXPECT_EQ(statements, Texts{"Updates/There are no updates at this time"});
    EXPECT_FALSE(after);
}

TEST(DialogStep, AWelcomeTextOnAFurtherLineMakesTheStudentWindowALineTaller) {
    SaveArea area;
    double h0 = -1, h1 = -1, okY0 = -1, okY1 = -1, lines = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAddStudent);
        // Lets the window settle in its opening size before the first measurements.
        frames(1);
        const ZVRValue w = Window();
        h0 = FieldNumber(w, "h"), okY0 = FieldNumber(Field(w, "button_0"), "y");
        const ZVRValue welcome = Field(w, "welcome_id");
        // Long enough to wrap once at the field's width; a change of font or width may call for
        // another text.
        Put(welcome, "text", Text("Welcome to the class, where we will read a great many books together this year"));
        Put(welcome, "change", Yes());
        frames(1);
        h1 = FieldNumber(w, "h"), okY1 = FieldNumber(Field(w, "button_0"), "y");
        // Checked apart from the heights, so a failure shows whether the wrapping or the layout
        // went wrong.
        lines = Length(Field(welcome, "line"));
    });
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(h1 - h0, kLine);
    // The OK button moves down by as much as the window grows, which keeps its distance from the
    // lower edge.
    EXPECT_EQ(okY1 - okY0, kLine);
}

}  // namespace
