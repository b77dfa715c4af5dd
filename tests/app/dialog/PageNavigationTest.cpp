// The preferences' pages: the page list shows one page's controls at a time
// (the window's frame, the gesture dispatcher and the persistent records
// always awake), and the recolouring gives every control the palette's
// colours while the weekday grid keeps the ticks the user set.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;

// Compares the set of awake instances with the set a page should wake, and reads back the colours
// written by a recolouring. InPreferences opens the dialog and hands the live window to a test's
// body, so these expectations are made inside the run. A page is changed either by Show, which
// calls the window's user event 1 directly, or by setting the list's fields and letting a frame
// notice them; user event 2 recolours alone. The sets hold instance ids, so the order in which
// controls were made does not matter.
constexpr int kGestures = 40, kInfo = 44;

double Id(const ZVRValue& instance) { return Number(instance, -1); }

// The ids of the awake instances that are not persistent.
std::set<double> AwakeIds() {
    // -3 stands for all instances, and a loop over them passes by those put to sleep, which is
    // what makes this a list of the awake ones. Persistent instances are awake on every page and
    // would have to be named in each expected set.
    std::set<double> out;
    ForEachWith(Num(-3), [&](CInstance* i) {
        if (!Truthy(BuiltinVariable("persistent", i))) out.insert(Number(BuiltinVariable("id", i)));
    });
    return out;
}

// The frame that stays on every page: the window, its page list, its two
// buttons and the gesture dispatcher.
std::set<double> Frame(const ZVRValue& w) {
    return {Id(w), Id(Field(w, "navigation_id")), Id(Field(w, "button_0")), Id(Field(w, "button_1")),
            Id(First(kGestures))};
}

// Adds the instances held in the named fields. A field may hold one control or an array of them:
// grades_id adds one id, break_enabled_id one for each element. The set is taken by value, so the
// caller's stays as it was; without fields it comes back unchanged.
std::set<double> With(std::set<double> ids, const ZVRValue& w, const std::vector<const char*>& fields) {
    for (const char* f : fields) {
        const ZVRValue v = Field(w, f);
        if (Length(v) > 0) {
            for (int i = 0; i < Length(v); ++i) ids.insert(Id(Element(v, i)));
        } else {
            ids.insert(Id(v));
        }
    }
    return ids;
}

// Wakes and sleeps take effect when the runtime processes its queue, in
// the frame that follows.
void Show(const HarnessFrames& frames, const ZVRValue& w, const std::string& page) {
    // Shows the page by its place in the list, as the window goes by the selected item. The event
    // is called on the window itself, so no pointer input is needed.
    const ZVRValue list = Field(w, "navigation_id");
    const Texts items = TextsOf(Field(list, "items"));
    int at = 0;
    while (at < int(items.size()) && items[at] != page) ++at;
    // A name that is not listed takes the place of the first item, which makes the window meet an
    // unknown page. The list stays changed afterwards, so a test must show such a page last: the
    // first page's own name is gone from it.
    if (at == int(items.size())) {
        ZVRValue changed = Field(list, "items");
        SetElement(changed, 0, Text(page));
        Put(list, "items", changed);
        at = 0;
    }
    Put(list, "selected", Num(at));
    Call(g_Func_event_user, {Num(1)}, InstanceOf(w));
    frames(1);
}

// The preferences of a teacher with one calendar in the sidebar (so that
// every page is offered).
void InPreferences(const std::function<void(const ZVRValue& window, const HarnessFrames&)>& body) {
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        const ZVRValue calendar = Make(kCalendar);
        // Stored before Open, because the list of pages is made during the opening and needs the
        // row to offer Share Calendar.
        Put(Controller(), "temp_list_of_ccs_ordered", Array({Array({Text("Home"), Num(0), calendar})}));
        Open(frames, kRoomPreferences);
        body(Window(), frames);
    });
}

TEST(PageNavigation, EachPageWakesOnlyItsControlsBesideTheWindowsFrame) {
    struct Case {
        const char* page;
        std::vector<const char*> controls;
    };
    // The names are fields of the window, some of them arrays. The unknown page comes last, as
    // Show overwrites the list's first item for it, and it is expected to leave just the frame
    // awake.
    const Case cases[] = {
        {"User interface",
         {"accent_color_id", "font_size_id", "gamify_id", "dark_mode_id", "terminology_id", "terminology_info_id"}},
        {"Global time settings",
         {"weekday_id", "min_time_slot_id", "min_time_slot_info_id", "break_enabled_id", "break_duration_id",
          "break_start_time_id", "school_start_time_id", "school_end_time_id", "school_time_info_id"}},
        {"Skew workload", {"skew_path_year_id", "skew_path_course_id", "skew_path_week_id", "skew_path_info_id"}},
        {"Grading", {"grades_id"}},
        {"Share Calendar", {"share_calendar_ids", "share_calendar_button_id"}},
        {"Student Permissions", {"permissions_id"}},
        {"No such page", {}},
    };
    InPreferences([&](const ZVRValue& w, const HarnessFrames& frames) {
        // The window opens on the first page.
        EXPECT_EQ(AwakeIds(), With(Frame(w), w, cases[0].controls));
        // The pages are shown one after another in the same window, so the equality checks both
        // halves of a switch: a control of the page before that stays awake fails it as much as
        // one that does not wake.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page);
            Show(frames, w, c.page);
            std::set<double> expected = With(Frame(w), w, c.controls);
            // The grade editor's rows wake with it.
            if (std::string(c.page) == "Grading") {
                // The rows hang from the grade editor and not from the window, so With does not
                // reach them. Each row holds three controls, and the count is asserted first
                // because an empty list would let the loop pass without checking a row.
                const ZVRValue rows = Field(Field(w, "grades_id"), "array_of_ranges_ids");
                ASSERT_GT(Length(rows), 0);
                for (int i = 0; i < Length(rows); ++i)
                    for (int k = 0; k < 3; ++k) expected.insert(Id(Element(Element(rows, i), k)));
            }
            EXPECT_EQ(AwakeIds(), expected);
        }
    });
}

// Every page shown is laid out (a page taller than the window opens
// scrolled to its top), and the grade editor's rows wake with it.
TEST(PageNavigation, GradingWakesEveryRowAndEveryPageIsLaidOutWhenShown) {
    InPreferences([&](const ZVRValue& w, const HarnessFrames& frames) {
        const ZVRValue grades = Field(w, "grades_id");
        const ZVRValue a = Make(kInfo, "la_10"), b = Make(kInfo, "la_10"), c = Make(kInfo, "la_10");
        // One known row takes the place of those made at the opening. These are no longer in the
        // field, so the Grading page has to leave them asleep.
        Put(grades, "array_of_ranges_ids", Array({Array({a, b, c})}));

        // A marker no layout is expected to give. The grade editor does not belong to the page
        // shown next, so a changed x proves that controls of other pages are placed as well.
        Put(grades, "x", Num(-999));
        Show(frames, w, "Skew workload");
        EXPECT_NE(FieldNumber(grades, "x"), -999);

        // Marked again, since the first layout has already overwritten it; now the editor's own
        // page is the one shown.
        Put(grades, "x", Num(-999));
        Show(frames, w, "Grading");
        std::set<double> expected = Frame(w);
        for (const ZVRValue& i : {grades, a, b, c}) expected.insert(Id(i));
        EXPECT_EQ(AwakeIds(), expected);
        EXPECT_NE(FieldNumber(grades, "x"), -999);
    });
}

TEST(PageNavigation, PickingAPageInTheListShowsItAndRecolours) {
    InPreferences([&](const ZVRValue& w, const HarnessFrames& frames) {
        // Sets what a pick leaves behind, the selected item and the change flag, and leaves it to
        // the window's own frame to notice; Show would go around that path.
        const ZVRValue list = Field(w, "navigation_id");
        Put(list, "selected", Num(1));  // "Global time settings"
        Put(list, "change", ZVRValue::Bool(true));
        // Ticks changed before the switch survive its recolour, whatever the
        // stored days are: OK pressed on another page saves them.
        SetGlobal("weekday_off_default",
                  Array({ZVRValue::Bool(true), ZVRValue::Bool(false), ZVRValue::Bool(false), ZVRValue::Bool(false),
                         ZVRValue::Bool(false), ZVRValue::Bool(false), ZVRValue::Bool(true)}));
        const ZVRValue grid = Field(w, "weekday_id");
        ZVRValue boxes = Field(grid, "boxes");
        // Ticks days 0, 2, 4 and 6, a pattern that differs from the stored days and from their
        // reverse, so that a grid filled again from the stored days would show.
        for (int d = 0; d < 7; ++d) {
            ZVRValue day = Element(boxes, d);
            SetElement(day, 0, ZVRValue::Bool(d % 2 == 0));
            // Written back at each level, day into boxes and boxes into the grid, so that the
            // change holds whether reading an element gives a copy or the array itself.
            SetElement(boxes, d, day);
        }
        Put(grid, "boxes", boxes);
        frames(1);
        // The flag has to be cleared by the frame that handled it, or the same pick would be
        // handled again in the next one.
        EXPECT_FALSE(FieldFlag(list, "change"));
        EXPECT_EQ(AwakeIds(), With(Frame(w), w,
                                   {"weekday_id", "min_time_slot_id", "min_time_slot_info_id", "break_enabled_id",
                                    "break_duration_id", "break_start_time_id", "school_start_time_id",
                                    "school_end_time_id", "school_time_info_id"}));
        std::string ticks;
        // Joined into one text, so that a failure shows the whole week at once.
        for (int d = 0; d < 7; ++d) ticks += Truthy(Element(Element(Field(grid, "boxes"), d), 0)) ? "x" : ".";
        EXPECT_EQ(ticks, "x.x.x.x");
    });
}

TEST(PageNavigation, RecolouringGivesEachControlThePalettesColours) {
    InPreferences([&](const ZVRValue& w, const HarnessFrames&) {
        // Distinct colours for every role, so that a swapped role shows.
        const double primary = 111, inverse = 222, accent = 255 + 256 * 40, windowColour = 777, own = 888;
        SetGlobal("primary", Num(primary));
        SetGlobal("primary_inverse", Num(inverse));
        SetGlobal("accent", Num(accent));
        // Saturation and value are given separately and differ from those of the accent itself,
        // which are 255 each. The picker must therefore take these two from the globals and only
        // its hue from the accent.
        SetGlobal("accent_saturation", Num(150));
        SetGlobal("accent_value", Num(95));
        Put(Controller(), "window_color", Num(windowColour));
        Put(w, "color", Num(own));
        const ZVRValue a = Make(kInfo, "la_10"), b = Make(kInfo, "la_10"), c = Make(kInfo, "la_10");
        Put(Field(w, "grades_id"), "array_of_ranges_ids", Array({Array({a, b, c})}));
        // The event runs to its end within the call, so the colours are read without a frame in
        // between. The window is still on its first page, which means that most controls in the
        // table are asleep while they are recoloured.
        Call(g_Func_event_user, {Num(2)}, InstanceOf(w));

        const double none = -999;  // a field the row does not write
        struct Row {
            ZVRValue control;
            const char* name;
            double color, accentColour, text;
        };
        // Gives one element of a field that holds an array of controls.
        const auto at = [&](const char* field, int i) { return Element(Field(w, field), i); };
        // The columns are the expected color, color_accent and color_text. Where a row says none
        // the field is not compared, so the table makes no claim about it. The third control of a
        // grade row has its text colour checked in addition to the colours it shares with the
        // first.
        const std::vector<Row> rows = {
            {Field(w, "button_0"), "button_0", own, none, none},
            {Field(w, "button_1"), "button_1", own, none, none},
            {Field(w, "navigation_id"), "navigation_id", none, accent, none},
            {Field(w, "font_size_id"), "font_size_id", primary, accent, none},
            {Field(w, "gamify_id"), "gamify_id", inverse, windowColour, none},
            {Field(w, "dark_mode_id"), "dark_mode_id", inverse, windowColour, none},
            {Field(w, "terminology_id"), "terminology_id", primary, accent, inverse},
            {Field(w, "terminology_info_id"), "terminology_info_id", accent, none, none},
            {Field(w, "school_start_time_id"), "school_start_time_id", primary, own, none},
            {Field(w, "school_time_info_id"), "school_time_info_id", accent, none, none},
            {Field(w, "min_time_slot_id"), "min_time_slot_id", primary, accent, none},
            {at("break_enabled_id", 2), "break_enabled_id[2]", inverse, own, none},
            {at("break_duration_id", 1), "break_duration_id[1]", primary, accent, none},
            {at("break_start_time_id", 0), "break_start_time_id[0]", primary, own, none},
            {Field(w, "skew_path_week_id"), "skew_path_week_id", none, accent, none},
            {Field(w, "skew_path_info_id"), "skew_path_info_id", accent, none, none},
            {a, "grade row 0, 0", primary, accent, none},
            {c, "grade row 0, 2", primary, accent, inverse},
            {at("share_calendar_ids", 0), "share_calendar_ids[0]", inverse, none, none},
            {Field(w, "share_calendar_button_id"), "share_calendar_button_id", accent, none, none},
            {at("permissions_id", 9), "permissions_id[9]", inverse, own, none},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            if (r.color != none) {
                EXPECT_EQ(FieldNumber(r.control, "color"), r.color);
            }
            if (r.accentColour != none) {
                EXPECT_EQ(FieldNumber(r.control, "color_accent"), r.accentColour);
            }
            if (r.text != none) {
                EXPECT_EQ(FieldNumber(r.control, "color_text"), r.text);
            }
        }
        const ZVRValue picker = Field(w, "accent_color_id");
        // The picker keeps its colours in fields of other names, so it is checked outside the
        // table.
        EXPECT_EQ(FieldNumber(picker, "color_background"), primary);
        EXPECT_EQ(FieldNumber(picker, "selection_color"), inverse);
        EXPECT_EQ(FieldNumber(picker, "hue"), Number(Call(g_Func_colour_get_hue, {Num(accent)})));
        EXPECT_EQ(FieldNumber(picker, "saturation"), 150);
        EXPECT_EQ(FieldNumber(picker, "value"), 95);
        const ZVRValue sunday = Element(Field(Field(w, "weekday_id"), "boxes"), 0);
        // A day of the grid is an array: element 0 is the tick, which a recolouring must leave
        // alone, and element 2 the colour it writes.
        EXPECT_EQ(Number(Element(sunday, 2)), windowColour);
        // The sleeping controls of other pages are marked for redrawing too.
        EXPECT_TRUE(FieldFlag(Field(w, "min_time_slot_id"), "update"));
        EXPECT_TRUE(FieldFlag(at("permissions_id", 0), "update"));
    });
}

}  // namespace
