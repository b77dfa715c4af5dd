// The view tabs of the calendar rooms: which views are offered, a click
// saves before it changes room, the current view and an open question do
// nothing, and a click on the boundary of two tabs picks the left one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/graphics/Texture.h"
#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/RepaintChecks.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace editortest;
using nlohmann::json;

constexpr int kDayEvent = 24, kMonthEvent = 48, kMonthDayWindow = 47;
constexpr const char* kViewFile = "ann@x.org/view.info";

void SignIn(bool student) {
    SetGlobal("accounts",
              Array({Array({Bool(false), Text("Ann"), Bool(student), Text("ann@x.org"), Text("pw"), Bool(false)})}));
}

std::vector<std::string> Menu(const ZVRValue& picker) {
    std::vector<std::string> labels;
    const ZVRValue menu = Field(picker, "menu");
    for (int i = 0; i < Length(menu); ++i) labels.push_back(TextOf(Element(menu, i)));
    return labels;
}

// The left and right edges of every tab, as the row lays them out.
std::vector<std::pair<double, double>> Edges(const ZVRValue& picker) {
    Builtin("draw_set_font", {Global("font_button")});
    std::vector<std::pair<double, double>> edges;
    double edge = FieldNumber(picker, "x");
    for (const std::string& label : Menu(picker)) {
        const double w = Number(Builtin("string_width", {Text(label)})) + FieldNumber(picker, "gap");
        edges.push_back({edge, edge + w});
        edge += w;
    }
    Builtin("draw_set_font", {Global("font_main")});
    return edges;
}

void Click(double x, double y) {
    Harness_Act(
        json::array(
            {{{"pointer", {x, y}}}, {{"button_down", "left"}}, {{"steps", 1}}, {{"button_up", "left"}}, {{"steps", 2}}})
            .dump());
}

// The days room showing `days` days, a teacher signed in, the view saved
// nowhere yet.
ZVRValue EnterDays(const HarnessFrames& frames, int days) {
    SignIn(false);
    Put(Controller(), "days", Num(days));
    Put(Controller(), "view_room", Num(kRoomDays));
    Builtin("room_goto", {Num(kRoomDays)});
    frames(2);
    return First(kViewPicker);
}

// The middle of the tab with the label.
std::pair<double, double> TabMiddle(const ZVRValue& picker, const std::string& label) {
    const std::vector<std::string> menu = Menu(picker);
    const auto edges = Edges(picker);
    for (size_t i = 0; i < menu.size(); ++i)
        if (menu[i] == label)
            return {(edges[i].first + edges[i].second) / 2, FieldNumber(picker, "y") + FieldNumber(picker, "h") / 2};
    ADD_FAILURE() << "no tab " << label;
    return {-100, -100};
}

TEST(ViewTabs, TheCalendarViewsOfferedFollowTheWindowWidthAndTheAccount) {
    struct Case {
        bool wide, student;
        std::vector<std::string> menu;
    };
    const std::vector<Case> cases = {
        {true, false, {"Day", "Week", "Month", "Year", "Students"}},
        {false, false, {"Day", "Week", "Month", "Students"}},
        {true, true, {"Day", "Week", "Month", "Year"}},
        {false, true, {"Day", "Week", "Month"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> menu;
        double w = 0, expectedW = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            EnterDays(frames, 1);
            SignIn(c.student);
            const double roomWidth = Number(BuiltinVariable("room_width"));
            SetGlobal("calendar_view_picker_show_year_room_width", Num(c.wide ? roomWidth : roomWidth + 1));
            const ZVRValue picker = Make(kViewPicker);
            menu = Menu(picker);
            w = FieldNumber(picker, "w");
            const auto edges = Edges(picker);
            const double gap = FieldNumber(picker, "gap");
            expectedW = edges.back().second - edges.front().first - gap / 2;
        });
        EXPECT_EQ(menu, c.menu) << c.wide << c.student;
        EXPECT_EQ(w, expectedW) << "the drawn row is gap / 2 wider than w";
    }
}

// "Month" from the days room: the view stored and saved, then the month
// room.
TEST(ViewTabs, AViewClickSavesTheViewThenChangesRoom) {
    SaveArea area;
    double room = 0, viewRoom = 0;
    std::string saved;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue picker = EnterDays(frames, 1);
        const auto [mx, my] = TabMiddle(picker, "Month");
        std::filesystem::remove(area.Path(kViewFile));
        Click(mx, my);
        saved = area.Has(kViewFile) ? area.Read(kViewFile) : "";
        room = Number(BuiltinVariable("room"));
        viewRoom = FieldNumber(Controller(), "view_room");
    });
    EXPECT_EQ(room, kRoomMonth);
    EXPECT_EQ(viewRoom, kRoomMonth);
    ASSERT_FALSE(saved.empty()) << "the view is saved before the room changes";
    EXPECT_EQ(json::parse(saved)["view"][0], "rm_calendar_month");
}

// The save before a view change writes the event boxes' edits back into
// the event table; the month day window's copies are not written.
TEST(ViewTabs, TheSaveWritesTheShownEventBoxesBackIntoTheTable) {
    SaveArea area;
    std::vector<std::vector<std::string>> rows;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterDays(frames, 1);
        // The account's data holder loads the account's view as it is made,
        // which enters the days room again.
        const ZVRValue holder = Count(kPersistentEvents) > 0 ? First(kPersistentEvents) : Make(kPersistentEvents);
        frames(2);
        const ZVRValue picker = First(kViewPicker);
        auto row = [](const char* title) {
            return Array(
                {Num(46000), Num(46000), Num(600), Num(660), Text(title), Text("d"), Num(0), Bool(false), Bool(true)});
        };
        Put(holder, "calendar_event", Array({row("old 0"), row("old 1"), row("old 2")}));
        const char* columns[] = {"start_date",  "end_date", "start_time", "end_time", "title",
                                 "description", "calendar", "recover",    "save"};
        const ZVRValue values[] = {Num(46001),    Num(46002), Num(700),   Num(760),   Text("moved"),
                                   Text("notes"), Num(3),     Bool(true), Bool(false)};
        auto make = [&](int object, const char* title, int index) {
            const ZVRValue box = Make(object);
            for (int c = 0; c < 9; ++c) Put(box, columns[c], values[c]);
            Put(box, "title", Text(title));
            Put(box, "calendar_event_index", Num(index));
        };
        make(kDayEvent, "moved", 1);
        make(kMonthEvent, "bar", 2);
        make(kMonthDayWindow, "copy", 0);
        UserEvent(picker, 0);
        const ZVRValue events = Field(holder, "calendar_event");
        for (int i = 0; i < Length(events); ++i) {
            std::vector<std::string> texts;
            for (int c = 0; c < 9; ++c) texts.push_back(TextOf(Builtin("string", {Element(Element(events, i), c)})));
            rows.push_back(texts);
        }
    });
    const std::vector<std::string> old0 = {"46000", "46000", "600", "660", "old 0", "d", "0", "0", "1"};
    const std::vector<std::string> moved = {"46001", "46002", "700", "760", "moved", "notes", "3", "1", "0"};
    std::vector<std::string> bar = moved;
    bar[4] = "bar";
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{old0, moved, bar}));
}

// Clicks that must change nothing: no save, no room change.
TEST(ViewTabs, TheCurrentViewAndAnyTabUnderAQuestionDoNothing) {
    struct Case {
        const char* name;
        int days;
        const char* tab;
        bool question;
    };
    const std::vector<Case> cases = {
        {"Week while showing a week", 7, "Week", false},
        {"Day while showing a day", 1, "Day", false},
        {"Month under a question window", 1, "Month", true},
    };
    for (const Case& c : cases) {
        SaveArea area;
        double room = 0, days = 0;
        bool saved = true;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue picker = EnterDays(frames, c.days);
            if (c.question) Make(kQuestion, "la_11");
            std::filesystem::remove(area.Path(kViewFile));
            const auto [mx, my] = TabMiddle(picker, c.tab);
            Click(mx, my);
            room = Number(BuiltinVariable("room"));
            days = FieldNumber(Controller(), "days");
            saved = area.Has(kViewFile);
        });
        EXPECT_EQ(room, kRoomDays) << c.name;
        EXPECT_EQ(days, c.days) << c.name;
        EXPECT_FALSE(saved) << c.name;
    }
}

// "Week" while one day is shown switches to seven and re-enters the days
// room; on the boundary of "Day" and "Week" the left tab, "Day", is hit.
TEST(ViewTabs, WeekSwitchesToSevenDaysAndTheBoundaryBelongsToTheLeftTab) {
    SaveArea area;
    double daysAfterWeek = 0, daysAfterBoundary = 0, room = 0;
    std::string saved;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ZVRValue picker = EnterDays(frames, 1);
        const auto [mx, my] = TabMiddle(picker, "Week");
        std::filesystem::remove(area.Path(kViewFile));
        Click(mx, my);
        daysAfterWeek = FieldNumber(Controller(), "days");
        picker = First(kViewPicker);
        const double boundary = Edges(picker)[0].second;
        Click(boundary, my);
        daysAfterBoundary = FieldNumber(Controller(), "days");
        room = Number(BuiltinVariable("room"));
        saved = area.Read(kViewFile);
    });
    EXPECT_EQ(daysAfterWeek, 7);
    EXPECT_EQ(daysAfterBoundary, 1);
    EXPECT_EQ(room, kRoomDays);
    EXPECT_EQ(json::parse(saved)["view"][1], 1);
}

}  // namespace

namespace {

int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > 2) return false;
    return true;
}

// The days room showing a week, the pointer over "Month": the current tab
// filled, the hovered one tinted, the others on the background, each label
// from its tab's left edge plus half the gap and centred on the row.
TEST(ViewTabs, ThePictureShowsTheCurrentTabFilledAndTheHoveredTabTinted) {
    HarnessFrame f;
    uint32_t accent = 0, tint = 0;
    std::vector<std::pair<double, double>> edges;
    double y = 0, h = 0, gap = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue picker = EnterDays(frames, 7);
        const auto [mx, my] = TabMiddle(picker, "Month");
        Harness_Act(json::array({{{"pointer", {mx, my}}}, {{"steps", 2}}}).dump());
        edges = Edges(picker);
        y = FieldNumber(picker, "y"), h = FieldNumber(picker, "h"), gap = FieldNumber(picker, "gap");
        accent = uint32_t(Number(Global("accent")));
        f = Harness_Frame();
        std::cout << "frame written to " << f.SavePNG("view_tabs") << "\n";
        const uint32_t background = *f.At(edges[0].first + 1, y + 1);
        tint = uint32_t(Number(Call(g_Func_merge_colour, {Num(background), Num(accent), Global("alpha_highlight")})));
    });
    ASSERT_EQ(edges.size(), 5u);
    const auto [dayLeft, dayRight] = edges[0];
    const auto [weekLeft, weekRight] = edges[1];
    const auto [monthLeft, monthRight] = edges[2];
    const uint32_t background = *f.At(dayLeft + 1, y + 1);
    EXPECT_EQ(*f.At(weekLeft + 2, y + 2), accent);
    EXPECT_EQ(*f.At(weekRight - 2, y + h - 2), accent);
    const uint32_t hovered = *f.At(monthLeft + 2, y + 2);
    EXPECT_NE(hovered, accent);
    EXPECT_NE(hovered, background);
    EXPECT_TRUE(Near(hovered, tint)) << std::hex << hovered << " " << tint;
    EXPECT_EQ(*f.At(dayRight - 2, y + h - 2), background);
    EXPECT_EQ(*f.At((dayLeft + dayRight) / 2, y + 2), background) << "the Day tab is not filled";
    // Each label starts half a gap into its tab and spans the row's middle
    // (the menu bar's rule crosses the row's top, on the row after a third of
    // the tab's height, so the ink is read below it).
    const struct {
        double left, right;
        uint32_t fill;
    } tabs[] = {{dayLeft, dayRight, background}, {weekLeft, weekRight, accent}, {monthLeft, monthRight, hovered}};
    for (const auto& tab : tabs) {
        const auto ink =
            f.BoundingBox({int(tab.left + 1), int(y + h / 3) + 2, int(tab.right - 1), int(y + h - 1)}, tab.fill);
        ASSERT_TRUE(ink.has_value());
        EXPECT_NEAR(ink->x1, std::floor(tab.left + gap / 2), 1);
        EXPECT_LE(ink->y1, y + h / 2);
        EXPECT_GE(ink->y2, y + h / 2);
    }
    // Nothing of the row is drawn below it.
    EXPECT_FALSE(f.BoundingBox({int(dayLeft), int(y + h + 1), int(edges.back().second), int(y + h + 6)}, background)
                     .has_value());
}

// The tabs' layout is kept from frame to frame: after each change of what
// it is made of, the next frame is the one a layout made afresh gives (a
// texture's new pixels make every kept picture and layout start over).
TEST(ViewTabs, AfterEachChangeTheTabsAreLaidOutAfresh) {
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue picker = EnterDays(frames, 7);
        Harness_Act(json::array({{{"pointer", {600, 600}}}, {{"steps", 2}}}).dump());
        const auto relabel = [&](int i, const char* label) {
            ZVRValue menu = Field(picker, "menu");
            SetElement(menu, i, Text(label));
            Put(picker, "menu", menu);
            frames(2);
        };
        const std::vector<apptest::FrameChange> changes = {
            {"the pointer onto a tab",
             [&] {
                 const auto [mx, my] = TabMiddle(picker, "Month");
                 Harness_Act(json::array({{{"pointer", {mx, my}}}, {{"steps", 2}}}).dump());
             }},
            {"a label made longer", [&] { relabel(0, "Daily"); }},
            {"a label made shorter", [&] { relabel(2, "Mo"); }},
            {"the gap grows",
             [&] {
                 Put(picker, "gap", Num(FieldNumber(picker, "gap") + 6));
                 frames(2);
             }},
            {"the row moves left",
             [&] {
                 Put(picker, "x", Num(FieldNumber(picker, "x") - 30));
                 frames(2);
             }},
            {"a larger text size",
             [&] {
                 SetGlobal("font_size", Num(Number(Global("font_size")) + 2));
                 apptest::Script(ktl_Script_sc_fonts_set);
                 frames(2);
             }},
        };
        const auto fresh = [&] {
            Texture_PixelsChanged();
            frames(1);
            return Harness_Frame();
        };
        apptest::ExpectEachChangePaintedAgain(changes, fresh, "view_tabs_", "the tabs kept their old layout");
    });
}

}  // namespace

namespace {

// The course editor room's tabs as Create makes them.
struct EditorTabs {
    std::vector<std::string> menu;
    double selection = -1, w = 0, expectedW = 0, generatorWidth = 0, previewWidth = 0;
};

EditorTabs MakeEditorTabs(bool student, bool newCourse) {
    EditorTabs t;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({Row("A")}));
        SignIn(student);
        Put(Controller(), "new_course", Bool(newCourse));
        SetGlobal("default_tiers", Num(3));
        const ZVRValue picker = Make(kViewPicker);
        t.menu = Menu(picker);
        t.selection = FieldNumber(picker, "selection");
        t.w = FieldNumber(picker, "w");
        const auto edges = Edges(picker);
        t.expectedW = edges.back().second - edges.front().first - FieldNumber(picker, "gap");
        t.generatorWidth = FieldNumber(picker, "assignment_generator_width");
        t.previewWidth = FieldNumber(picker, "assignment_preview_width");
        const double line = Number(Global("event_height_max"));
        const double typeWidth = Number(Builtin("string_width", {Text("Type 8 name:")}));
        EXPECT_EQ(t.generatorWidth, typeWidth + 2 * line + 300);
        EXPECT_EQ(t.previewWidth, 15 * line + 2 * line);
    });
    return t;
}

TEST(ViewTabs, TheEditorPagesFollowTheAccountAndANewCourseOpensOnImport) {
    const EditorTabs teacher = MakeEditorTabs(false, false);
    EXPECT_EQ(teacher.menu, (std::vector<std::string>{"Edit", "Generate", "Import", "Share with Students"}));
    EXPECT_EQ(teacher.selection, 0);
    EXPECT_EQ(teacher.w, teacher.expectedW) << "the drawn row is one gap wider than w";
    const EditorTabs student = MakeEditorTabs(true, true);
    EXPECT_EQ(student.menu, (std::vector<std::string>{"Edit", "Generate", "Import"}));
    EXPECT_EQ(student.selection, 2);
}

// A page click records the page it leaves; the current page's tab changes
// nothing.
TEST(ViewTabs, APageClickSwitchesAndTheCurrentPageDoesNothing) {
    std::vector<std::pair<double, double>> seen;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        const ZVRValue picker = First(kViewPicker);
        Put(picker, "x", Num(100));
        Put(picker, "y", Num(300));
        for (const char* tab : {"Generate", "Generate", "Import", "Edit"}) {
            const auto [mx, my] = TabMiddle(picker, tab);
            Click(mx, my);
            seen.push_back({FieldNumber(picker, "selection"), FieldNumber(picker, "selection_was")});
        }
    });
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{1, 0}, {1, 0}, {2, 1}, {0, 2}}));
}

// User event 2 shows the editor's schedule type: the chosen toggle filled,
// the other outlined, and only the controls that type uses awake.
TEST(ViewTabs, TheScheduleTypeSetsTheTogglesAndWhichControlsAreAwake) {
    struct Case {
        const char* type;
        bool automatic, manual, start, end, shift, perDay;
    };
    const std::vector<Case> cases = {
        {"automatic", true, false, true, true, true, false},
        {"manual", false, true, true, false, false, true},
        {"advanced", false, false, false, false, false, false},
    };
    constexpr const char* kControls[] = {"course_start_id", "course_end_id", "course_shift_button_id",
                                         "course_assignments_per_day_id"};
    for (const Case& c : cases) {
        std::vector<bool> awake;
        std::vector<double> automatic, manual;
        double accent = 0, primary = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            OpenCourse(frames, Rows({Row("A")}));
            const ZVRValue picker = Make(kViewPicker);
            const ZVRValue editor = Make(kCourseEditor);
            Put(editor, "schedule_type", Text(c.type));
            Put(picker, "course_editor_id", editor);
            Put(picker, "toggle_schedule_automatic_id", Make(kButton));
            Put(picker, "toggle_schedule_manual_id", Make(kButton));
            // The controls start the other way round from what the type wants.
            const bool want[] = {c.start, c.end, c.shift, c.perDay};
            for (int i = 0; i < 4; ++i) {
                const ZVRValue control = Make(kButton);
                Put(picker, kControls[i], control);
                if (want[i]) Builtin("instance_deactivate_object", {control});
            }
            UserEvent(picker, 2);
            for (const char* id : kControls) awake.push_back(Truthy(Builtin("instance_exists", {Field(picker, id)})));
            for (const char* f : {"color", "outline", "color_background"}) {
                automatic.push_back(FieldNumber(Field(picker, "toggle_schedule_automatic_id"), f));
                manual.push_back(FieldNumber(Field(picker, "toggle_schedule_manual_id"), f));
            }
            accent = Number(Global("accent"));
            primary = Number(Global("primary"));
        });
        EXPECT_EQ(awake, (std::vector<bool>{c.start, c.end, c.shift, c.perDay})) << c.type;
        const std::vector<double> chosen = {accent, -1, -1}, other = {primary, accent, accent};
        EXPECT_EQ(automatic, c.automatic ? chosen : other) << c.type;
        EXPECT_EQ(manual, c.manual ? chosen : other) << c.type;
    }
}

// Any other type leaves the toggles and the controls as they are.
TEST(ViewTabs, AnUnknownScheduleTypeChangesNothing) {
    bool startAwake = false, endAwake = true;
    double colour = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({Row("A")}));
        const ZVRValue picker = Make(kViewPicker);
        const ZVRValue editor = Make(kCourseEditor);
        Put(editor, "schedule_type", Text("weekly"));
        Put(picker, "course_editor_id", editor);
        const ZVRValue toggle = Make(kButton);
        Put(toggle, "color", Num(12345));
        Put(picker, "toggle_schedule_automatic_id", toggle);
        const ZVRValue start = Make(kButton), end = Make(kButton);
        Builtin("instance_deactivate_object", {end});
        Put(picker, "course_start_id", start);
        Put(picker, "course_end_id", end);
        UserEvent(picker, 2);
        startAwake = Truthy(Builtin("instance_exists", {start}));
        endAwake = Truthy(Builtin("instance_exists", {end}));
        colour = FieldNumber(toggle, "color");
    });
    EXPECT_TRUE(startAwake);
    EXPECT_FALSE(endAwake);
    EXPECT_EQ(colour, 12345);
}

}  // namespace

namespace {

// Without a dashboard layout of its own the dashboard's tabs stand at the
// room's right under the menu bar, not over the menu at the origin.
TEST(ViewTabs, TheDashboardTabsStandClearOfTheMenuBar) {
    double x = 0, y = 0, expectedX = 0, expectedY = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Builtin("room_goto", {Num(9)});
        frames(2);
        const ZVRValue picker = First(kViewPicker);
        x = FieldNumber(picker, "x"), y = FieldNumber(picker, "y");
        expectedX = Number(BuiltinVariable("room_width")) - FieldNumber(picker, "w") - Number(Global("height_mid")) / 2;
        expectedY = Number(Global("event_height_max")) + 5;
    });
    EXPECT_EQ(x, expectedX);
    EXPECT_EQ(y, expectedY);
}

}  // namespace
