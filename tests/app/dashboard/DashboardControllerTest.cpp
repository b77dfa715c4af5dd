// The dashboard screen's controller: the waiting state, the first layout,
// switching views by buttons and by user event 0, the first filter of the
// assignments view, the day navigation, the refresh and the grade write-back.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/LocalDate.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/dashboard/DashboardScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dashscene;
using tovarin::core::LocalDate;
using tovarin::core::LocalDateOf;

// The draw font is global state and string_width measures in whichever font is current, so the
// font is switched for the measurement and font_main is put back. Without the last step, whatever
// measures or draws next would do so in the caption font.
double TextWidth(const char* font, const char* text) {
    apptest::Builtin("draw_set_font", {Global(font)});
    const double w = Number(apptest::Builtin("string_width", {Text(text)}));
    apptest::Builtin("draw_set_font", {Global("font_main")});
    return w;
}

// The view shown once the press made by `button` is taken by a frame.
std::string Press(const HarnessFrames& frames, const ZVRValue& button) {
    // The press is written straight into the button's member instead of being clicked, so no
    // pointer position matters. It does nothing until a step reads it, hence the single frame
    // before the view is read.
    Set(button, "pressed", B(true));
    frames(1);
    return Str(Panel(), "version");
}

// The before and after counts start at different values (-1 and -2), so a run whose body never got
// that far fails the comparison and cannot pass on equal defaults.
TEST(DashboardController, WaitsTurningOnlyTheSpinnerUntilTheFirstLayout) {
    StandIns standIns;
    double angle = -1, angleAfter = -1, progress = 0;
    int panelsBefore = -1, panelsAfter = -2, buttonsBefore = -1, buttonsAfter = -2;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        // Counted after the room is entered, so whatever the room itself places is part of the
        // baseline and only additions made while waiting would show.
        panelsBefore = Count(kPanel), buttonsBefore = Count(kButton);
        SetGlobal("angle_increment", N(4));
        // Starting just below the wrap makes the first frame cross it: 363 + 4 = 367, less 365 is
        // 2. The second frame then shows a plain step to 6.
        SetGlobal("angle", N(363));
        frames(1);
        angle = Number(Global("angle"));
        frames(1);
        angleAfter = Number(Global("angle"));
        progress = Num(Screen(), "progress_button_id");
        panelsAfter = Count(kPanel), buttonsAfter = Count(kButton);
    });
    EXPECT_EQ(angle, 2);  // 363 + 4 passes 365 and wraps by 365
    EXPECT_EQ(angleAfter, 6);
    // -4 is GameMaker's noone: before the first layout there is no view button to refer to.
    EXPECT_EQ(progress, -4);
    EXPECT_EQ(panelsAfter, panelsBefore);
    EXPECT_EQ(buttonsAfter, buttonsBefore);
    // None of the recorded scripts ran, so waiting gathers no data for any view.
    EXPECT_TRUE(g_calls.empty());
}

TEST(DashboardController, TheFirstLayoutBuildsTheScreenAndOpensOnTheSchedule) {
    StandIns standIns;
    std::vector<std::string> captions;
    std::vector<double> widths, expectedWidths;
    std::string versionBefore, version;
    bool todayPressed = false, todaySelected = false, othersUnselected = false, infoPrimary = false;
    double shown = -1, today = -2, angle = -1, navigation = -1, panels = -1;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        // A non-zero angle is planted so that the 0 expected later shows a reset and not merely a
        // spinner that never moved.
        SetGlobal("angle", N(100));
        Layout();
        const double row = Number(Global("event_height_max"));
        for (int i = 0; i < 4; ++i) {
            captions.push_back(Str(ViewButton(i), "text"));
            widths.push_back(Num(ViewButton(i), "w"));
            // The expected width is worked out from the caption as the button holds it: its width
            // in the button font plus two row heights. A changed caption therefore moves both
            // sides of the comparison, and only the separate caption check notices it.
            expectedWidths.push_back(TextWidth("font_button", captions.back().c_str()) + 2 * row);
        }
        // Read before any frame runs: the layout only marks the Schedule button as pressed, and
        // the view itself opens when the next frame takes that press. That is why the version is
        // still empty here and "today" after frames(1).
        versionBefore = Str(Panel(), "version");
        todayPressed = Number(Get(ViewButton(2), "pressed")) != 0;
        infoPrimary = Num(Get(Screen(), "dashboard_info_id"), "color") == Number(Global("primary"));
        frames(1);
        version = Str(Panel(), "version");
        shown = Num(Screen(), "date_showing"), today = Number(Global("today"));
        todaySelected = Selected(ViewButton(2));
        othersUnselected = Unselected(ViewButton(0)) && Unselected(ViewButton(1)) && Unselected(ViewButton(3));
        angle = Number(Global("angle"));
        navigation = Length(Get(Screen(), "navigation_buttons_array"));
        panels = Count(kPanel);
    });
    EXPECT_EQ(captions, (std::vector<std::string>{"Progress", "Grades", "Schedule", "Assignments"}));
    EXPECT_EQ(widths, expectedWidths);
    EXPECT_EQ(versionBefore, "");
    EXPECT_TRUE(todayPressed);
    EXPECT_TRUE(infoPrimary);
    EXPECT_EQ(version, "today");
    EXPECT_EQ(shown, today);
    EXPECT_TRUE(todaySelected);
    EXPECT_TRUE(othersUnselected);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(navigation, 3);
    EXPECT_EQ(panels, 1);
    // Exactly one gathering: opening the view through the pressed button must not load the day a
    // second time on top of the layout.
    EXPECT_EQ(Calls("sc_dashboard_today_data"), 1);
}

// What one button press left on the screen, copied into plain values so that the checks can run
// after Harness_Run has returned.
struct Visit {
    std::string view;
    int panels = 0, buttons = 0, navigation = 0, filters = 0;
    bool infoDisabled = false, selected = false;
    std::string description;
    double infoWidth = 0;
};

TEST(DashboardController, SwitchingKeepsOnePanelAndOneButtonGroup) {
    StandIns standIns;
    // The order includes leaving assignments and coming back (3, 2, 3) and pressing the button of
    // the view already shown (0, 0). It ends on grades, which is the view the repeated layouts
    // below are expected to keep.
    const std::vector<int> order = {0, 1, 3, 2, 3, 0, 0, 1};  // buttons: progress, grades, today, assignments
    const char* const names[] = {"progress", "grades", "today", "assignments"};
    std::vector<Visit> visits;
    std::vector<std::string> afterLayouts;
    int baseButtons = -1, panelsAfterLayouts = -1, buttonsAfterLayouts = -1;
    std::string clicked;
    double row = 0;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        baseButtons = Count(kButton);
        Layout();
        frames(1);
        row = Number(Global("event_height_max"));
        for (int i : order) {
            Visit v;
            v.view = Press(frames, ViewButton(i));
            v.panels = Count(kPanel);
            v.buttons = Count(kButton);
            v.navigation = Length(Get(Screen(), "navigation_buttons_array"));
            v.filters = Length(Get(Screen(), "filter_buttons_array"));
            const ZVRValue info = Get(Screen(), "dashboard_info_id");
            v.infoDisabled = Number(Get(info, "disabled")) != 0;
            v.description = Str(info, "description");
            v.infoWidth = Num(info, "w");
            v.selected = Selected(ViewButton(i));
            visits.push_back(v);
        }
        // New files: the shown view is gathered again, nothing is doubled.
        for (int i = 0; i < 3; ++i) {
            Layout();
            // No frame runs between the layout and this read. Unlike the first layout, a later one
            // has the shown view open again by the time it returns.
            afterLayouts.push_back(Str(Panel(), "version"));
        }
        panelsAfterLayouts = Count(kPanel);
        buttonsAfterLayouts = Count(kButton);
        // A real click on "Schedule".
        const ZVRValue schedule = ViewButton(2);
        // The middle of the button, reckoned from x and y as its top left corner.
        const double x = Num(schedule, "x") + Num(schedule, "w") / 2, y = Num(schedule, "y") + Num(schedule, "h") / 2;
        // Pointer move, button down and button up each get a step of their own, so the screen sees
        // them as separate states. The two steps at the end leave time for the click to become a
        // press and for the press to be taken.
        Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) +
                    "]}, {\"steps\": 1}, {\"button_down\": \"left\"}, {\"steps\": 1}, {\"button_up\": \"left\"}, "
                    "{\"steps\": 2}]");
        clicked = Str(Panel(), "version");
    });
    // Checked with ASSERT because the loop below indexes visits by the positions of order.
    ASSERT_EQ(visits.size(), order.size());
    const std::string description =
        "The numeric percentage indicates time spent out of total time\n"
        "The lighter shaded part represents the day range only some assignments have been completed";
    for (size_t k = 0; k < order.size(); ++k) {
        const Visit& v = visits[k];
        const std::string view = names[order[k]];
        SCOPED_TRACE(view);
        EXPECT_EQ(v.view, view);
        EXPECT_EQ(v.panels, 1);
        EXPECT_EQ(v.navigation, view == "today" ? 3 : 0);
        EXPECT_EQ(v.filters, view == "assignments" ? 5 : 0);
        // Instances are counted as well as array lengths, since a group that was dropped from its
        // array but never destroyed would show only here. For "today" the sum is the base + 4 + 3,
        // for "assignments" the base + 4 + 5, and for the other two views the base + 4.
        EXPECT_EQ(v.buttons, baseButtons + 4 + v.navigation + v.filters);  // the refresh button, then views, group
        EXPECT_EQ(v.infoDisabled, view != "progress");
        EXPECT_TRUE(v.selected);
        // The hint's text and width are compared only for progress, the one view in which the info
        // button is enabled.
        if (view == "progress") {
            EXPECT_EQ(v.description, description);
            EXPECT_EQ(v.infoWidth, 20 * row);
        }
    }
    EXPECT_EQ(afterLayouts, (std::vector<std::string>{"grades", "grades", "grades"}));
    EXPECT_EQ(panelsAfterLayouts, 1);
    EXPECT_EQ(buttonsAfterLayouts, baseButtons + 4);
    EXPECT_EQ(clicked, "today");
}

struct FilterCase {
    int needsMarking, overdue;
    const char* expected;
};

TEST(DashboardController, TheFirstVisitOfAssignmentsChoosesItsFilterFromTheCounts) {
    // Work to mark wins over overdue work when both exist (2, 1), overdue work is chosen only when
    // nothing needs marking (0, 3), and with neither the view shows everything.
    const FilterCase cases[] = {{2, 1, "needs_marking"}, {2, 0, "needs_marking"}, {0, 3, "overdue"}, {0, 0, "all"}};
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case has a run of its own, because the counts decide the filter only on the first
        // visit; a second visit in the same run would keep the earlier choice.
        StandIns standIns;
        g_needsMarking = c.needsMarking, g_overdue = c.overdue;
        std::string filter;
        std::vector<bool> selected;
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            EnterDashboard(frames);
            Layout();
            frames(1);
            Press(frames, ViewButton(3));
            frames(1);  // the filter button's press, as the view made it
            filter = Str(Screen(), "filter");
            const ZVRValue buttons = Get(Screen(), "filter_buttons_array");
            // A button counts only if it looks selected and its version equals the screen's
            // filter, so the sum of 1 checked below means the chosen filter's own button is the
            // marked one.
            for (int i = 0; i < Length(buttons); ++i)
                selected.push_back(Selected(Element(buttons, i)) && Str(Element(buttons, i), "version") == filter);
        });
        EXPECT_EQ(filter, c.expected);
        int chosen = 0;
        for (bool s : selected) chosen += s;
        EXPECT_EQ(chosen, 1);
    }
}

TEST(DashboardController, AChosenFilterSurvivesAVisitToGrades) {
    StandIns standIns;
    // The count stays at 4 for the whole run, so choosing afresh on the return to assignments
    // would give "needs_marking" again. Ending on "marked" therefore proves that the choice was
    // kept.
    g_needsMarking = 4;
    std::string first, chosen, back;
    double offset = -1;
    bool markedSelected = false, othersUnselected = false;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        Press(frames, ViewButton(3));
        frames(1);
        first = Str(Screen(), "filter");
        // The panel is scrolled away from 0 first, otherwise the reset by the new filter could not
        // be seen.
        Set(Panel(), "draw_y_offset", N(-40));
        Set(Element(Get(Screen(), "filter_buttons_array"), 2), "pressed", B(true));  // "marked"
        frames(1);
        chosen = Str(Screen(), "filter");
        offset = Num(Panel(), "draw_y_offset");
        Press(frames, ViewButton(1));
        Press(frames, ViewButton(3));
        // Returning rebuilds the view and its filter buttons, so this extra frame lets a press
        // made by the view be taken before the filter is read. The button array is fetched again
        // afterwards for the same reason.
        frames(1);
        back = Str(Screen(), "filter");
        const ZVRValue buttons = Get(Screen(), "filter_buttons_array");
        markedSelected = Selected(Element(buttons, 2));
        othersUnselected = true;
        for (int i : {0, 1, 3, 4}) othersUnselected &= Unselected(Element(buttons, i));
    });
    EXPECT_EQ(first, "needs_marking");
    EXPECT_EQ(chosen, "marked");
    EXPECT_EQ(offset, 0);  // a new filter scrolls back to the top
    EXPECT_EQ(back, "marked");
    EXPECT_TRUE(markedSelected);
    EXPECT_TRUE(othersUnselected);
    // Each filter press rebuilds the captions once more.
    EXPECT_GE(Calls("sc_dashboard_assignments_button_titles"), 4);
}

TEST(DashboardController, TheDayButtonsMoveTheShownDayAndReloadOnlyOnAChange) {
    StandIns standIns;
    std::vector<LocalDate> days;
    std::vector<int> reloads;
    double today = -1, back = -2;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        // The handles are fetched once and serve all five presses, which relies on a change of day
        // reloading the data without replacing these buttons.
        const ZVRValue nav = Get(Screen(), "navigation_buttons_array");
        const ZVRValue todayButton = Element(nav, 0), backward = Element(nav, 1), forward = Element(nav, 2);
        // Each press records the day shown and the running total of gatherings, so a reload is
        // seen as a rise from one entry to the next.
        auto press = [&](const ZVRValue& button) {
            Set(button, "pressed", B(true));
            frames(1);
            days.push_back(LocalDateOf(Num(Screen(), "date_showing")));
            reloads.push_back(Calls("sc_dashboard_today_data"));
        };
        // Starting on 1 January 2026 the presses lead to the 2nd, the 3rd, back to the 1st, the
        // 1st again, and then 31 December 2025. The totals 2, 3, 4, 4, 5 stand still only at the
        // second "Today".
        press(forward);
        press(forward);
        press(todayButton);
        press(todayButton);
        today = Number(Global("today"));
        back = Num(Screen(), "date_showing");
        press(backward);
    });
    ASSERT_EQ(days.size(), 5u);
    EXPECT_EQ(days[0], (LocalDate{2026, 1, 2}));
    EXPECT_EQ(days[1], (LocalDate{2026, 1, 3}));
    EXPECT_EQ(days[2], (LocalDate{2026, 1, 1}));
    EXPECT_EQ(days[3], (LocalDate{2026, 1, 1}));
    EXPECT_EQ(back, today);
    EXPECT_EQ(days[4], (LocalDate{2025, 12, 31}));  // from the 1st to the month before
    // One gathering when the view opened, then one per change; "Today" on today reloads nothing.
    EXPECT_EQ(reloads, (std::vector<int>{2, 3, 4, 4, 5}));
    // The day's data is gathered on the panel with the dashboard as the other instance.
    ASSERT_EQ(g_others.size(), g_calls.size());
    for (size_t i = 0; i < g_calls.size(); ++i) {
        if (g_calls[i].name == "sc_dashboard_today_data") {
            EXPECT_TRUE(g_others[i]);
        }
    }
}

// Counts every such request recorded so far, not just the new ones, so callers compare totals
// taken at different moments.
int DownloadRequests() {
    int n = 0;
    for (const HarnessRequest& r : Harness_Requests())
        n += r.body.find("action=download_student_files") != std::string::npos;
    return n;
}

TEST(DashboardController, ARefreshStartsOneDownloadAndHoldsPressesUntilItEnds) {
    StandIns standIns;
    int atStart = -1, afterPress = -1, afterSecond = -1;
    bool refreshing = false, stillRefreshing = false, refreshPressCleared = false, viewPressKept = false, ended = false;
    std::string viewDuring, viewAfter;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        // The stub and the account are both in place before the room is entered, because entering
        // already sends the first download request.
        apptest::BuiltinStub network("os_is_network_connected", B(true));
        SetGlobal("accounts",
                  Array({Array({B(false), Text("T"), B(false), Text("teacher@example.org"), Text("pw"), B(false)})}));
        EnterDashboard(frames);
        atStart = DownloadRequests();  // the room's start asked once
        Layout();
        frames(1);
        const ZVRValue refresh = Get(Screen(), "refresh_id");
        Set(refresh, "pressed", B(true));
        frames(1);
        refreshing = Number(Get(Screen(), "refresh")) != 0;
        afterPress = DownloadRequests();
        // Both presses fall into the same frame while the refresh is running, and they are treated
        // differently: the refresh press is cleared without a second request, while the view press
        // stays set.
        Set(refresh, "pressed", B(true));
        Set(ViewButton(1), "pressed", B(true));
        frames(1);
        afterSecond = DownloadRequests();
        stillRefreshing = Number(Get(Screen(), "refresh")) != 0;
        refreshPressCleared = Number(Get(refresh, "pressed")) == 0;
        viewPressKept = Number(Get(ViewButton(1), "pressed")) != 0;
        viewDuring = Str(Panel(), "version");
        // The script that ends a download is run directly on the persistent instance, so the end
        // of the refresh comes at a known point and does not depend on a server's reply.
        tovarin::rt::RunScript(ktl_Script_sc_done_downloading, tovarin::rt::InstanceOf(First(kPersistent)));
        ended = Number(Get(Screen(), "refresh")) == 0;
        // Nothing is pressed again here; the one frame only gives the screen the chance to take
        // the press left over from before.
        frames(1);
        viewAfter = Str(Panel(), "version");
    });
    // The totals are one request from entering the room, a second from the first refresh press,
    // and still two after the press made during the refresh.
    EXPECT_EQ(atStart, 1);
    EXPECT_TRUE(refreshing);
    EXPECT_EQ(afterPress, 2);
    EXPECT_EQ(afterSecond, 2);
    EXPECT_TRUE(stillRefreshing);
    EXPECT_TRUE(refreshPressCleared);
    EXPECT_TRUE(viewPressKept);
    EXPECT_EQ(viewDuring, "today");
    EXPECT_TRUE(ended);
    EXPECT_EQ(viewAfter, "grades");  // the held press is taken once the refresh ends
}

// One assignment row's widgets on the panel: a grade field and a check box.
struct Row {
    ZVRValue field, box;
};

// Row 0 becomes course event 10 of student "s0", row 1 event 11 of "s1", so a mixed-up row shows
// in the pushed arguments. The widgets are not yet known to the panel: the caller puts them at the
// same index of the panel's two widget arrays.
Row MakeRow(int index) {
    Row r{Make(kTextLine), Make(kCheckbox)};
    Set(r.field, "course_file", Text("s" + std::to_string(index) + "/c.course"));
    Set(r.field, "course_event_index", N(10 + index));
    Set(r.field, "username_connected", Text("s" + std::to_string(index)));
    Set(r.field, "change", B(false));
    Set(r.box, "change", B(false));
    return r;
}

// One edit and its result. fieldChanged and boxChanged say which of the two widgets the teacher
// touched, and so which one must follow the other.
struct GradeCase {
    const char* name;
    const char* text;  // the field's text before the step
    bool fieldChanged;
    bool ticked;  // the box's value before the step
    bool boxChanged;
    const char* textAfter;
    bool tickedAfter;
    const char* pushed;  // the grade written, or "" for none
};

TEST(DashboardController, AChangedGradeOrTickIsWrittenToTheStudent) {
    // A box already holds its new value when its change flag is set, so "ticked" with boxChanged
    // is the state after the click. Whichever widget empties the grade, -1 is what gets written,
    // and a tick without a grade counts as 100.
    const GradeCase cases[] = {
        {"a typed grade ticks the box", "88", true, false, false, "88", true, "88"},
        {"a cleared grade unticks it", "", true, true, false, "", false, "-1"},
        {"ticking an empty row gives 100", "", false, true, true, "100", true, "100"},
        {"unticking empties the grade", "75", false, false, true, "", false, "-1"},
        {"nothing changed, nothing written", "60", false, true, false, "60", true, ""},
    };
    StandIns standIns;
    struct Seen {
        std::string text;
        bool ticked = false, boxRedrawn = false, fieldRedrawn = false, panelRedrawn = false;
        std::vector<NamedCall> pushes;
        double stored = -999;
    };
    std::vector<Seen> seen;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        for (const GradeCase& c : cases) {
            const Row r = MakeRow(0);
            const ZVRValue panel = Panel();
            // The field, the box and the assignments row belong together by index alone. The row's
            // member 9 is the grade, and it starts at -5, a value no case writes, so an untouched
            // row can be told from one set to -1.
            Set(panel, "assignments_grade_id_array", Array({r.field}));
            Set(panel, "assignments_completed_id_array", Array({r.box}));
            Set(panel, "assignments_array",
                Array({Array({N(0), N(1), N(2), N(3), N(4), N(5), N(6), N(7), N(8), N(-5)})}));
            // The update flags of the panel, field and box are cleared beforehand, so any that is
            // set afterwards was set by this step.
            Set(panel, "update", B(false));
            Set(r.field, "text_actual", Text(c.text));
            Set(r.field, "change", B(c.fieldChanged));
            Set(r.field, "update", B(false));
            Set(r.box, "value", B(c.ticked));
            Set(r.box, "change", B(c.boxChanged));
            Set(r.box, "update", B(false));
            // Drops the calls made by the layout and by earlier cases, leaving only the pushes of
            // this step.
            g_calls.clear();
            Step();
            Seen s;
            s.text = Str(r.field, "text_actual");
            s.ticked = Number(Get(r.box, "value")) != 0;
            s.boxRedrawn = Number(Get(r.box, "update")) != 0;
            s.fieldRedrawn = Number(Get(r.field, "update")) != 0;
            s.panelRedrawn = Number(Get(panel, "update")) != 0;
            for (const NamedCall& call : g_calls)
                if (call.name == "sc_push_grade_to_student") s.pushes.push_back(call);
            s.stored = Number(Element(Element(Get(panel, "assignments_array"), 0), 9), -999);
            s.stored = s.stored;
            seen.push_back(s);
            // The test made these widgets, so it also removes them. The panel's arrays still name
            // them at this point, which is harmless only because no step runs before the next case
            // replaces the arrays or the lines after the loop empty them.
            apptest::Builtin("instance_destroy", {r.field});
            apptest::Builtin("instance_destroy", {r.box});
        }
        Set(Panel(), "assignments_grade_id_array", Array({}));
        Set(Panel(), "assignments_completed_id_array", Array({}));
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const GradeCase& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.text, c.textAfter);
        EXPECT_EQ(s.ticked, c.tickedAfter);
        // With no change flag set the step must leave everything alone: no push, the stored grade
        // still -5 and no redraw of the panel.
        if (std::string(c.pushed).empty()) {
            EXPECT_TRUE(s.pushes.empty());
            EXPECT_EQ(s.stored, -5);
            EXPECT_FALSE(s.panelRedrawn);
            continue;
        }
        ASSERT_EQ(s.pushes.size(), 1u);
        // The arguments are the course file, the event's index in it, the grade and the student's
        // username.
        EXPECT_EQ(s.pushes[0].args, (std::vector<std::string>{"s0/c.course", "10", c.pushed, "s0"}));
        EXPECT_EQ(s.stored, std::stod(c.pushed));
        EXPECT_TRUE(s.panelRedrawn);
        // Only the widget that had to follow is redrawn through this path: a typed grade marks the
        // box, and a click on the box marks the field.
        EXPECT_EQ(s.boxRedrawn, c.fieldChanged);
        EXPECT_EQ(s.fieldRedrawn, c.boxChanged);
    }
}

TEST(DashboardController, TwoChangedRowsGoOutInTwoStepsTheLowerFirst) {
    StandIns standIns;
    std::vector<std::vector<std::string>> perStep;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        const Row a = MakeRow(0), b = MakeRow(1);
        const ZVRValue panel = Panel();
        Set(panel, "assignments_grade_id_array", Array({a.field, b.field}));
        Set(panel, "assignments_completed_id_array", Array({a.box, b.box}));
        // These rows start empty, since this test looks only at what is pushed and never at the
        // stored grades.
        Set(panel, "assignments_array", Array({Array({}), Array({})}));
        // The second row's edit is set up before the first row's, so the order of the pushes comes
        // from the row index and not from which edit was made first.
        Set(b.field, "text_actual", Text("91.5"));
        Set(b.field, "change", B(true));
        Set(a.box, "value", B(true));
        Set(a.box, "change", B(true));
        // One push per step: step 0 takes row 0, row 1 keeps its change flag until step 1, and
        // step 2 finds nothing. A flag left set after its push would show as a repeated entry.
        for (int step = 0; step < 3; ++step) {
            g_calls.clear();
            Step();
            std::vector<std::string> pushed;
            for (const NamedCall& call : g_calls)
                if (call.name == "sc_push_grade_to_student") pushed.push_back(call.args[3] + ":" + call.args[2]);
            perStep.push_back(pushed);
        }
        Set(panel, "assignments_grade_id_array", Array({}));
        Set(panel, "assignments_completed_id_array", Array({}));
    });
    // The typed "91.5" is pushed as a number, and the record writes a fraction with six decimals,
    // while the whole 100 appears without any.
    EXPECT_EQ(perStep, (std::vector<std::vector<std::string>>{{"s0:100"}, {"s1:91.500000"}, {}}));
}

// With the real write-back: ticking a row's box puts 100 into that row of
// the student's course file and queues the file under the student.
TEST(DashboardController, ATickReachesTheStudentsCourseFile) {
    SaveArea area;
    const std::string path = "kid@school.org/c7.course";
    // Only row "1" is ungraded, with -1 at index 9; row "0" holds 60. Ticking the second row shows
    // that the event index picks the row, which a test on row 0 could not tell from a default.
    area.Write(path, R"({"sync_time":[202500000001],"share":[false],"content":{)"
                     R"("0":["Lab 1","",30,46010,2,"p",46012,1,"x",60,"t",3,4,5],)"
                     R"("1":["Lab 2","",30,46010,2,"p",46012,1,"x",-1,"t",3,4,5]},)"
                     R"("settings":{"main":["Biology","",46000,46030,2,"manual",4]}})");
    std::vector<std::string> queued;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        // The queue entry carries the student's password, which the row's widgets do not have, so
        // a student instance with the same username must exist for it to come from.
        const ZVRValue student = Make(kStudent);
        Set(student, "username", Text("kid@school.org"));
        Set(student, "password", Text("pw9"));
        Row r{Make(kTextLine), Make(kCheckbox)};
        Set(r.field, "course_file", Text(path));
        Set(r.field, "course_event_index", N(1));
        Set(r.field, "username_connected", Text("kid@school.org"));
        Set(r.field, "text_actual", Text(""));
        Set(r.field, "change", B(false));
        Set(r.box, "value", B(true));
        Set(r.box, "change", B(true));
        Set(Panel(), "assignments_grade_id_array", Array({r.field}));
        Set(Panel(), "assignments_completed_id_array", Array({r.box}));
        Step();
        // The upload queue lives on the persistent instance, not on the dashboard; its entries are
        // copied out as text while the run is still going.
        const ZVRValue queue = Get(First(kPersistent), "upload_array");
        for (int i = 0; i < Length(queue); ++i) queued.push_back(TextOf(Element(queue, i)));
        Set(Panel(), "assignments_grade_id_array", Array({}));
        Set(Panel(), "assignments_completed_id_array", Array({}));
    });
    // The course file is read back from the save area after the run, so the check covers what was
    // really written and not a value held in memory.
    const nlohmann::json after = nlohmann::json::parse(area.Read(path));
    EXPECT_EQ(after["content"]["1"][9], 100);
    EXPECT_EQ(after["content"]["0"][9], 60);  // the other row keeps its grade
    // An empty queue stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(queued.empty());
    EXPECT_NE(queued.back().find("kid@school.org(pw9)"), std::string::npos) << queued.back();
}

}  // namespace
