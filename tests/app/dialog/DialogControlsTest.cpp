// The controls each dialog starts with: the preferences' six pages from the
// current settings (breaks, clock times, workload curves, the course word,
// shared calendars, permissions), the overdue rows of "back on track", and
// the print, student, calendar, course editor and About controls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;
using apptest::Script;

// Object numbers that a control's object_index is compared with further down. A single-line box
// and a multi-line box answer to much the same fields, so the number is what tells them apart.
constexpr int kCounter = 15, kTimePicker = 67, kCheckboxes = 11, kColourPicker = 13, kTextLine = 64,
              kTextMultiline = 66;

// Runs `set` before the preferences open, then `read` with the window.
void InPreferences(const std::function<void()>& set, const std::function<void(const ZVRValue&)>& read) {
    // The save area is made before the run and outlives it, so each call starts with its own.
    // `read` is called inside the run while the dialog is open. Tests that assert after the run
    // therefore copy what they need into plain C++ values first.
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        // The order matters: sign-in comes first so that the values from `set` are the last ones
        // written before the room opens, which is when the controls take their starting values.
        // `set` may be empty, and then the dialog opens on what sign-in left.
        SignedIn(false);
        if (set) set();
        Open(frames, kRoomPreferences);
        read(Window());
    });
}

// Writes a picker as text, so one comparison covers hour, minute and half of day. The hour is
// printed as the picker holds it, with no conversion, so a picker holding 0 for midnight would
// show as "0:" and fail against "12:". The minute is padded: 12, 5 and pm give "12:05 PM".
std::string Clock(const ZVRValue& picker) {
    const int minute = int(FieldNumber(picker, "minute"));
    return std::to_string(int(FieldNumber(picker, "hour"))) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute) +
           (FieldFlag(picker, "pm") ? " PM" : " AM");
}

// What one break row shows. `minutes` is the length of the break and `start` its clock time as
// Clock writes it.
struct Break {
    bool ticked;
    double minutes;
    std::string start;
};
// Gathers three parallel arrays of controls into rows: index i of the tick boxes, the durations
// and the start pickers all belong to the same break.
std::vector<Break> Breaks(const ZVRValue& window) {
    std::vector<Break> out;
    // The count is fixed at three because the page has three rows however many breaks are stored.
    // Rows without a stored break must still show their defaults.
    for (int i = 0; i < 3; ++i)
        out.push_back({FieldFlag(Element(Field(window, "break_enabled_id"), i), "value"),
                       FieldNumber(Element(Field(window, "break_duration_id"), i), "number"),
                       Clock(Element(Field(window, "break_start_time_id"), i))});
    return out;
}

TEST(PreferencesControls, BreaksStartFromTheStoredBreaksOrTheirDefaults) {
    // The stored breaks as numbers: the array is made inside the run, where
    // the built-ins exist.
    struct Case {
        const char* what;
        // A flat list of start and end pairs in minutes after midnight, so break i sits at 2i and
        // 2i + 1. 750 and 795 read as 12:30 PM to 1:15 PM, which the controls show as a start and
        // a length of 45.
        std::vector<double> breaks;
        std::vector<Break> expected;
    };
    // With one stored pair, rows two and three keep their own defaults and stay unticked. The last
    // case ends with the pair 0 and 5: a start of zero is midnight and counts as a stored break,
    // so it must be ticked and read "12:00 AM" and not fall back to 2:15 PM.
    const Case cases[] = {
        {"no breaks", {}, {{false, 30, "10:15 AM"}, {false, 60, "12:00 PM"}, {false, 30, "2:15 PM"}}},
        {"one break", {750, 795}, {{true, 45, "12:30 PM"}, {false, 60, "12:00 PM"}, {false, 30, "2:15 PM"}}},
        {"three breaks",
         {540, 560, 600, 690, 0, 5},
         {{true, 20, "9:00 AM"}, {true, 90, "10:00 AM"}, {true, 5, "12:00 AM"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Break> got;
        InPreferences(
            [&] {
                ZVRValue breaks = Array({});
                for (size_t i = 0; i < c.breaks.size(); ++i) SetElement(breaks, int(i), Num(c.breaks[i]));
                SetGlobal("breaks", breaks);
            },
            [&](const ZVRValue& w) { got = Breaks(w); });
        // `got` is filled by the callback and stays empty if that never ran. The assert stops the
        // test before the loop below indexes it.
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].ticked, c.expected[i].ticked);
            EXPECT_EQ(got[i].minutes, c.expected[i].minutes);
            EXPECT_EQ(got[i].start, c.expected[i].start);
        }
    }
}

TEST(PreferencesControls, SchoolTimesFollowTheTwelveHourClock) {
    // Minutes after midnight, picked at the edges of the twelve-hour clock. 59 is in hour 0, shown
    // as 12 AM; 725 is 12 * 60 + 5, where the hour stays 12 but turns PM; 960 is 16:00, shown as 4
    // PM; 1381 is 23:01, shown as 11:01 PM.
    const std::pair<std::pair<double, double>, std::pair<const char*, const char*>> cases[] = {
        {{59, 960}, {"12:59 AM", "4:00 PM"}},
        {{725, 1381}, {"12:05 PM", "11:01 PM"}},
    };
    for (const auto& [minutes, texts] : cases) {
        SCOPED_TRACE(texts.first);
        std::string start, end;
        // `minutes` is a structured binding, which a C++17 lambda may not capture directly, so the
        // capture list makes a reference to it under the same name.
        InPreferences(
            [&, &minutes = minutes] {
                SetGlobal("school_start_time_default", Num(minutes.first));
                SetGlobal("school_end_time_default", Num(minutes.second));
            },
            [&](const ZVRValue& w) {
                start = Clock(Field(w, "school_start_time_id"));
                end = Clock(Field(w, "school_end_time_id"));
            });
        EXPECT_EQ(start, texts.first);
        EXPECT_EQ(end, texts.second);
    }
}

using Points = std::vector<std::pair<double, double>>;
// Reads a curve's grid row by row: column 0 holds x and column 1 holds y. The number of rows comes
// from `points_max`, so unused rows are returned too, and the caller can check that they were left
// alone.
Points PointsOf(const ZVRValue& path) {
    Points out;
    const ZVRValue grid = Field(path, "points");
    const int rows = int(FieldNumber(path, "points_max"));
    for (int i = 0; i < rows; ++i)
        out.push_back({Number(Call(g_Func_ds_grid_get, {grid, Num(0), Num(i)})),
                       Number(Call(g_Func_ds_grid_get, {grid, Num(1), Num(i)}))});
    return out;
}

TEST(PreferencesControls, CurvesAreStretchedToTheGraphOrStartFlat) {
    // The three curves cover three kinds of stored value: year is a plain number and not an array,
    // course is a usable curve over 0 to 100, and week is a curve whose last x is 0.
    Points year, course, week;
    double w = -1, expectedW = -1, courseW = -1, weekW = -1;
    InPreferences(
        [] {
            SetGlobal("skew_year", Num(0));  // never set
            SetGlobal("skew_course",
                      Array({Array({Num(0), Num(10)}), Array({Num(50), Num(-20)}), Array({Num(100), Num(5)})}));
            SetGlobal("skew_week", Array({Array({Num(0), Num(3)}), Array({Num(0), Num(7)})}));
        },
        [&](const ZVRValue& window) {
            const ZVRValue list = Field(window, "navigation_id");
            // The graph takes the window's width less the navigation list and a margin of 4 *
            // kLine + 20. The sum is rebuilt from the live window, so the test does not depend on
            // a fixed window size.
            expectedW = FieldNumber(window, "w") - (FieldNumber(list, "w") + 4 * kLine + 20);
            w = FieldNumber(Field(window, "skew_path_year_id"), "w");
            courseW = FieldNumber(Field(window, "skew_path_course_id"), "w");
            weekW = FieldNumber(Field(window, "skew_path_week_id"), "w");
            year = PointsOf(Field(window, "skew_path_year_id"));
            course = PointsOf(Field(window, "skew_path_course_id"));
            week = PointsOf(Field(window, "skew_path_week_id"));
        });
    EXPECT_EQ(w, expectedW);
    EXPECT_EQ(courseW, w);
    EXPECT_EQ(weekW, w);
    // The flat curve needs a first and a last row with something between them. This size, carried
    // over to `course` by the later assert, also makes the indexing of course[0] to course[2]
    // valid.
    ASSERT_GE(year.size(), 3u);
    EXPECT_EQ(year.front(), std::make_pair(0.0, 0.0));
    // The flat line ends in the last row of the grid, not in row 1. The rows between hold x = -1,
    // which marks them as having no point.
    EXPECT_EQ(year.back(), std::make_pair(w, 0.0));
    for (size_t i = 1; i + 1 < year.size(); ++i) EXPECT_EQ(year[i].first, -1) << i;
    ASSERT_EQ(course.size(), year.size());
    // Only x is stretched, by the graph width over the last stored x. With the last x at 100, the
    // stored 50 lands at w / 2 and 100 at w, while the heights 10, -20 and 5 come through
    // unchanged.
    EXPECT_EQ(course[0], std::make_pair(0.0, 10.0));
    EXPECT_EQ(course[1], std::make_pair(w / 2, -20.0));
    EXPECT_EQ(course[2], std::make_pair(w, 5.0));
    for (size_t i = 3; i < course.size(); ++i) EXPECT_EQ(course[i].first, -1) << i;  // left as made
    // A last point at x = 0 gives no scale: the points stay as stored.
    EXPECT_EQ(week[0], std::make_pair(0.0, 3.0));
    EXPECT_EQ(week[1], std::make_pair(0.0, 7.0));
}

TEST(PreferencesControls, TheCourseWordNamesThePermissionsAndTheCourseGraph) {
    Texts permissions, axes, values;
    InPreferences(
        [] {
            SetGlobal("terminology_course", Text("Unit"));
            ZVRValue flags = Array({});
            // Ticks 0, 3, 6 and 9. The uneven pattern makes a box that reads its neighbour's flag
            // show up in `values`.
            for (int i = 0; i < 10; ++i) SetElement(flags, i, ZVRValue::Bool(i % 3 == 0));
            SetGlobal("permissions", flags);
        },
        [&](const ZVRValue& window) {
            const ZVRValue boxes = Field(window, "permissions_id");
            // The loop runs over as many boxes as the page made, so the comparison with the ten
            // expected captions also checks their number.
            for (int i = 0; i < Length(boxes); ++i) {
                permissions.push_back(FieldText(Element(boxes, i), "text"));
                values.push_back(FieldFlag(Element(boxes, i), "value") ? "1" : "0");
            }
            for (const char* path : {"skew_path_year_id", "skew_path_course_id", "skew_path_week_id"}) {
                const ZVRValue p = Field(window, path);
                axes.push_back(FieldText(p, "x_axis_start") + "|" + FieldText(p, "x_axis_middle") + "|" +
                               FieldText(p, "x_axis_end") + "|" + std::to_string(int(FieldNumber(p, "x_axis_ticks"))));
            }
            EXPECT_EQ(FieldText(Field(window, "terminology_id"), "text_actual"), "Unit");
        });
    // The stored word is "Unit", but within these captions it appears in lower case, also where it
    // stands mid-sentence, as in the last one. Captions that do not mention a course keep their
    // fixed text.
    EXPECT_EQ(permissions, (Texts{"Add unit", "Edit unit", "Change due dates", "Global time settings", "Skew workload",
                                  "Edit/create No School events", "Edit/create notes", "Add/delete calendars",
                                  "Change unit order", "Show/hide a calendar or unit or partial due dates"}));
    EXPECT_EQ(values, (Texts{"1", "0", "0", "1", "0", "0", "1", "0", "0", "1"}));
    // The course graph's ends use the word with its capital, as stored. The year and week graphs
    // have labels of their own that the word must not touch, with 12 and 7 ticks against the
    // course's 2.
    EXPECT_EQ(axes,
              (Texts{"January|June/July|December|12", "Unit start|Middle|Unit end|2", "Sunday|Wednesday|Saturday|7"}));
}

TEST(PreferencesControls, ShareBoxesFollowTheSidebarRowsAndTheLinkButtonIsAlwaysThere) {
    // Two rows check the mapping from sidebar to boxes. Zero rows check that the share list is
    // then an empty array and that the link button is still made.
    for (const int rows : {2, 0}) {
        SCOPED_TRACE(rows);
        Texts boxes;
        std::string button;
        // The width and its expected value start out different, so the comparison fails if the
        // callback never fills them.
        double buttonW = -1, expectedW = -2, grades = -1, gradesMade = -1;
        InPreferences(
            [&] {
                ZVRValue list = Array({});
                for (int i = 0; i < rows; ++i) {
                    const ZVRValue calendar = Make(kCalendar);
                    Put(calendar, "share", ZVRValue::Bool(i == 0));
                    Put(calendar, "color", Num(100 + i));
                    // A sidebar row carries the name at index 0 and the calendar instance at index
                    // 2. The box takes its caption from the row, but its tick and accent colour
                    // from the calendar, hence "Cal 0|on|100".
                    SetElement(list, i, Array({Text("Cal " + std::to_string(i)), Num(0), calendar}));
                }
                Put(Controller(), "temp_list_of_ccs_ordered", list);
            },
            [&](const ZVRValue& window) {
                const ZVRValue share = Field(window, "share_calendar_ids");
                EXPECT_TRUE(Truthy(Call(g_Func_is_array, {share})));
                for (int i = 0; i < Length(share); ++i) {
                    const ZVRValue box = Element(share, i);
                    boxes.push_back(FieldText(box, "text") + "|" + (FieldFlag(box, "value") ? "on" : "off") + "|" +
                                    std::to_string(int(FieldNumber(box, "color_accent"))));
                }
                const ZVRValue link = Field(window, "share_calendar_button_id");
                button = FieldText(link, "text");
                buttonW = FieldNumber(link, "w");
                // string_width measures in the font currently set, so the button font has to be
                // chosen before the text is measured. The main font is put back afterwards so that
                // later drawing and measuring are not affected.
                Call(g_Func_draw_set_font, {Global("font_button")});
                expectedW = Number(Call(g_Func_string_width, {Text("Copy Calendar Link")})) + kMid;
                Call(g_Func_draw_set_font, {Global("font_main")});
                // The first page is shown, so the Grading page's editor sleeps:
                // it is found by its id, not counted among the awake.
                CInstance* editor = InstanceOf(Field(window, "grades_id"));
                grades = editor ? Number(BuiltinVariable("object_index", editor)) == kGradeRanges : 0;
                // Kept apart from `grades` so that a failure tells an editor that was not made
                // from one of the wrong kind.
                gradesMade = InstanceOf(Field(window, "grades_id")) ? 1 : 0;
            });
        EXPECT_EQ(boxes, rows ? (Texts{"Cal 0|on|100", "Cal 1|off|101"}) : Texts{});
        EXPECT_EQ(button, "Copy Calendar Link");
        EXPECT_EQ(buttonW, expectedW);
        EXPECT_EQ(grades, 1);
        EXPECT_EQ(gradesMade, 1);
    }
}

TEST(PreferencesControls, TheUserInterfaceAndTimePagesStartFromTheSettings) {
    InPreferences(
        [] {
            // 14 lies strictly inside the range 10 to 16 checked below, so a counter that started
            // at either limit would be noticed.
            SetGlobal("font_size", Num(14));
            SetGlobal("gamify", ZVRValue::Bool(true));
            SetGlobal("dark_mode", ZVRValue::Bool(false));
            SetGlobal("min_time_slot", Num(25));
            // These flags mark days off, here the first and the last of the week. The boxes on the
            // page mean the opposite, so a true here must come out as an unticked box.
            SetGlobal("weekday_off_default",
                      Array({ZVRValue::Bool(true), ZVRValue::Bool(false), ZVRValue::Bool(false), ZVRValue::Bool(false),
                             ZVRValue::Bool(false), ZVRValue::Bool(false), ZVRValue::Bool(true)}));
        },
        [](const ZVRValue& window) {
            const ZVRValue size = Field(window, "font_size_id");
            EXPECT_EQ(FieldNumber(size, "number"), 14);
            EXPECT_EQ(FieldNumber(size, "number_min"), 10);
            EXPECT_EQ(FieldNumber(size, "number_max"), 16);
            EXPECT_TRUE(FieldFlag(size, "change"));
            const ZVRValue picker = Field(window, "accent_color_id");
            EXPECT_EQ(Number(Call(g_Func_instance_exists, {picker})), 1);
            EXPECT_EQ(FieldNumber(picker, "w"), 12 * kLine);
            EXPECT_EQ(FieldNumber(picker, "h"), kLine + 5);
            const ZVRValue gamify = Field(window, "gamify_id");
            EXPECT_TRUE(FieldFlag(gamify, "value"));
            EXPECT_EQ(FieldNumber(gamify, "color_accent"), 255);
            EXPECT_EQ(FieldNumber(gamify, "w"),
                      Number(Call(g_Func_string_width, {Text("Celebrate on task completion")})) + 2 * kLine);
            EXPECT_FALSE(FieldFlag(Field(window, "dark_mode_id"), "value"));
            const ZVRValue slot = Field(window, "min_time_slot_id");
            EXPECT_EQ(FieldNumber(slot, "number"), 25);
            EXPECT_EQ(FieldNumber(slot, "increment"), 5);
            const ZVRValue days = Field(window, "weekday_id");
            Texts boxes;
            for (int i = 0; i < 7; ++i) {
                const ZVRValue box = Element(Field(days, "boxes"), i);
                // Each box is itself a small array, with its tick at index 0 and a colour at index
                // 2. The sign and the day's letter are joined into one string, and the checks
                // below look at the sign alone.
                boxes.push_back(std::string(Truthy(Element(box, 0)) ? "+" : "-") +
                                TextOf(Element(Global("weekday_letter"), i)));
                EXPECT_EQ(Number(Element(box, 2)), 255);
            }
            EXPECT_EQ(boxes[0][0], '-');
            EXPECT_EQ(boxes[1][0], '+');
            EXPECT_EQ(boxes[6][0], '-');
            EXPECT_EQ(FieldText(Field(window, "terminology_info_id"), "description"),
                      "Course, Subject, Curriculum, etc.");
        });
}

// ---- the other dialogs -----------------------------------------------------------

struct Track {
    // The vectors run in parallel, one entry per overdue row in the order of the controller's id
    // list. Everything is copied out as plain values because the checks happen after the run has
    // ended.
    Texts titles;
    std::vector<double> orders, courses, items, weights;
    std::vector<bool> changed;
    // The starting values are ones the dialog should not produce, and `courseId` differs from the
    // rest, so a field that was not filled does not match by chance.
    double ids = -1, panels = -1, panelW = -1, panelH = -1, panelY = -1, windowY = -1, windowW = -1, windowH = -1,
           courseId = -2;
    std::string version, dateText, drag;
};

// Opens "back on track" with the overdue list `items` makes from the course.
Track BackOnTrack(const std::function<ZVRValue(const ZVRValue& course)>& items, bool dragSecond = false) {
    SaveArea area;
    Track t;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        const ZVRValue course = Make(kCourse);
        Put(course, "course_name", Text("Biology"));
        // Builds one item of a course as its array of eleven entries. The name, the notes and the
        // minutes at index 2 vary; the rest are zeros and empty texts to give the array its full
        // length.
        const auto row = [](const char* name, double minutes) {
            return Array({Text(name), Text(std::string(name) + " notes"), Num(minutes), Num(0), Num(0), Text(""),
                          Num(0), Num(0), Num(0), Num(0), Text("")});
        };
        Put(course, "course_content", Array({row("Lab", 40), row("Essay", 90)}));
        // Dates, percents and due dates are matched to the content by index, so each list needs
        // one entry per item. The percents are nested, one array for each item.
        Put(course, "course_ai_dates", Array({Num(46010), Num(46011)}));
        Put(course, "course_ai_percents", Array({Array({Num(0.5)}), Array({Num(0.25)})}));
        Put(course, "course_dates_was_due", Array({Num(46000), Num(46001)}));
        t.courseId = Number(Field(course, "id"));
        // The program's own script writes the date, so the expected title follows its format
        // instead of repeating it here. 46001 is the due date of item 1, the essay.
        t.dateText = TextOf(Script(ktl_Script_sc_date_to_text, {Num(46001)}));
        Put(Controller(), "list_of_tasks_to_get_back_on_track", items(course));
        // A drag names an item by course id and item index, here item 1. An empty array means that
        // nothing is being dragged.
        SetGlobal("course_drag", dragSecond ? Array({Field(course, "id"), Num(1)}) : Array({}));
        Open(frames, kRoomBackOnTrack);
        const ZVRValue ids = Field(Controller(), "list_of_tasks_to_get_back_on_track_ids");
        // -1 stands for an id list that is not an array, which keeps it distinct from an empty
        // list with length 0.
        t.ids = Truthy(Call(g_Func_is_array, {ids})) ? Length(ids) : -1;
        for (int i = 0; i < Length(ids); ++i) {
            const ZVRValue r = Element(ids, i);
            t.titles.push_back(FieldText(r, "title"));
            t.orders.push_back(FieldNumber(r, "draw_order"));
            t.courses.push_back(FieldNumber(r, "course"));
            t.items.push_back(FieldNumber(r, "course_item"));
            t.weights.push_back(FieldNumber(r, "time_weight"));
            t.changed.push_back(FieldFlag(r, "change"));
        }
        t.panels = Count(kScrollable);
        const ZVRValue panel = First(kScrollable);
        t.version = FieldText(panel, "version");
        t.panelW = FieldNumber(panel, "w"), t.panelH = FieldNumber(panel, "h"), t.panelY = FieldNumber(panel, "y");
        t.windowW = FieldNumber(Window(), "w"), t.windowH = FieldNumber(Window(), "h");
        t.windowY = FieldNumber(Window(), "y");
        // Read after the room has opened, so "0" means that the dialog emptied the drag while
        // building its rows.
        t.drag = std::to_string(Length(Global("course_drag")));
    });
    return t;
}

TEST(OtherDialogControls, BackOnTrackWithNothingOverdueShowsOnlyTheEmptyPanel) {
    for (const bool array : {true, false}) {
        SCOPED_TRACE(array);
        // The overdue list may be an empty array or a plain number. Both must give an empty id
        // list and one panel, without an attempt to index the number.
        const Track t = BackOnTrack([&](const ZVRValue&) { return array ? Array({}) : Num(0); });
        EXPECT_EQ(t.ids, 0);
        EXPECT_TRUE(t.titles.empty());
        EXPECT_EQ(t.panels, 1);
        EXPECT_EQ(t.version, "back_on_track");
        // As the layout leaves it after the build: E + 10 narrower than the
        // window, ending 15 + M above its bottom edge.
        EXPECT_EQ(t.panelW, t.windowW - kLine - 10);
        EXPECT_EQ(t.panelY + t.panelH, t.windowY + t.windowH - 15 - kMid);
    }
}

TEST(OtherDialogControls, BackOnTrackMakesARowPerOverdueItemAndHandsTheDragOnOnce) {
    const Track t = BackOnTrack(
        [](const ZVRValue& c) {
            const ZVRValue id = Field(c, "id");
            // Item 1 is listed twice on purpose. Entries are not merged, so this gives three rows,
            // two of which match the drag.
            return Array({Array({id, Num(0)}), Array({id, Num(1)}), Array({id, Num(1)})});
        },
        true);
    ASSERT_EQ(t.ids, 3);
    EXPECT_EQ(t.orders, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(t.courses, (std::vector<double>{t.courseId, t.courseId, t.courseId}));
    EXPECT_EQ(t.items, (std::vector<double>{0, 1, 1}));
    // The weight is the item's minutes times its percent: 40 * 0.5 = 20 for the lab and 90 * 0.25
    // = 22.5 for both essay rows.
    EXPECT_EQ(t.weights, (std::vector<double>{20, 22.5, 22.5}));
    EXPECT_EQ(t.titles[1], "Essay (Biology) Was due on " + t.dateText);
    // The saved date text belongs to the essay, so the lab's title is compared just up to where
    // its own date begins.
    EXPECT_EQ(t.titles[0].rfind("Lab (Biology) Was due on ", 0), 0u);
    // Rows 1 and 2 both match the dragged item, but the first match uses the drag up, so row 2
    // stays unmarked.
    EXPECT_EQ(t.changed, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(t.drag, "0");
}

TEST(OtherDialogControls, EachDialogMakesItsOwnControls) {
    SaveArea area;
    // All four start with different values, so `printId` and `firstPrint` cannot agree unless the
    // run has set them.
    double prints = -1, printId = -2, firstPrint = -3, pickers = -1;
    std::string contentKind;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPrint);
        prints = Count(kPrint);
        printId = FieldNumber(Window(), "print_id");
        firstPrint = Number(First(kPrint));
        Put(Controller(), "new_course", ZVRValue::Bool(true));
        // A number is planted where the editor needs a list. With `new_course` set, opening the
        // room must replace it with an array, which `contentKind` records.
        Put(Controller(), "course_content", Num(7));
        Open(frames, kRoomCourseEditor);
        pickers = Count(kViewPicker);
        contentKind = Truthy(Call(g_Func_is_array, {Field(Controller(), "course_content")})) ? "array" : "other";
    });
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(printId, firstPrint);
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(contentKind, "array");
}

TEST(OtherDialogControls, AddStudentAndAddCalendarsStartWithEmptyFields) {
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAddStudent);
        // This window belongs to the student dialog, so its checks are finished before the next
        // room opens. Window() is then asked again for the calendar dialog.
        const ZVRValue w = Window();
        const double width = FieldNumber(w, "w");
        const ZVRValue box = Field(w, "email_to_student_suppress_id");
        EXPECT_EQ(FieldText(box, "text"), "Don't send email to student");
        EXPECT_FALSE(FieldFlag(box, "value"));
        const ZVRValue email = Field(w, "email_id");
        EXPECT_EQ(Number(Field(email, "object_index")), kTextLine);
        EXPECT_EQ(FieldText(email, "text_initial"), "Email address/username");
        EXPECT_EQ(FieldNumber(email, "maximum_characters"), 200);
        EXPECT_EQ(FieldNumber(email, "w"), width - 10);
        const ZVRValue welcome = Field(w, "welcome_id");
        EXPECT_EQ(Number(Field(welcome, "object_index")), kTextMultiline);
        EXPECT_TRUE(FieldFlag(welcome, "change"));
        EXPECT_EQ(FieldText(welcome, "text_initial"), "Welcome message");
        EXPECT_EQ(FieldNumber(welcome, "w"), width - 10);

        Open(frames, kRoomAddCalendars);
        const ZVRValue c = Window();
        const ZVRValue address = Field(c, "google_ical_id");
        EXPECT_EQ(FieldText(address, "text_initial"), "Google Calendar public iCal address");
        // The prompt lives in `text_initial` and what the user has typed in `text_actual`, so an
        // untouched field has a prompt and an empty actual text.
        EXPECT_EQ(FieldText(address, "text_actual"), "");
        EXPECT_EQ(FieldNumber(address, "w"), FieldNumber(c, "w") - 10);
        EXPECT_EQ(FieldNumber(address, "color_accent"), 255);
        EXPECT_EQ(Number(Field(Field(c, "calendar_data_viewer_id"), "object_index")), kDataViewer);
    });
}

TEST(OtherDialogControls, AboutOffersTheUpdateCheckOnlyOnTheDesktop) {
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop);
        SaveArea area;
        double buttons = -1, buttonW = -1, expectedW = -2;
        std::string text;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignedIn(false);
            // Set after sign-in and before the room opens, as the dialog decides while opening
            // whether to make the button.
            SetGlobal("not_a_browser", ZVRValue::Bool(desktop));
            Open(frames, kRoomAbout);
            buttons = Count(kButton);
            const ZVRValue button = Field(Window(), "updates_check_id");
            // Without the desktop flag there is no button instance to read from, so its fields are
            // skipped and `text` and `buttonW` keep their starting values.
            if (InstanceOf(button)) {
                text = FieldText(button, "text");
                buttonW = FieldNumber(button, "w");
                Call(g_Func_draw_set_font, {Global("font_button")});
                // The expected width is measured from the button's own caption, so it holds for
                // whatever text is there. The wording is checked separately after the run.
                expectedW = Number(Call(g_Func_string_width, {Text(text)})) + kMid;
                Call(g_Func_draw_set_font, {Global("font_main")});
            }
        });
        EXPECT_EQ(buttons, desktop ? 1 : 0);
        if (desktop) {
            EXPECT_EQ(text, "Check for updates");
            EXPECT_EQ(buttonW, expectedW);
        }
    }
}

}  // namespace
