// The dialog window's layout in a running program (E = 15, M = 20): the foot
// buttons, every control of the preferences' six pages computed here from
// the window's rectangle and the controls' own sizes, the school-time
// pickers pushing the rows below them down, and the other rooms' controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;
using apptest::Builtin;

// Object indices handed to Make, for the two kinds of control that only these tests create.
constexpr int kScrollbar = 57, kTextLine = 64;

// A scroll bar for a list that has none yet (a short list makes none).
void GiveScrollbar(const ZVRValue& list) {
    // A list that already has a live bar keeps it, so calling this twice never leaves two bars for
    // one list.
    if (InstanceOf(Field(list, "scrollbar_id"))) return;
    const ZVRValue bar = Make(kScrollbar, "la_10");
    // The link goes both ways: the bar names its list and the list names its bar. The tests later
    // find the bar through the list's scrollbar_id.
    Put(bar, "parent_id", list);
    Put(list, "scrollbar_id", bar);
}

// Only writes the window's four fields; no control moves until LayOut runs. A test that reads a
// control between the two sees the place from the previous pass.
void SetWindow(double x, double y, double w, double h) {
    const ZVRValue win = Window();
    Put(win, "x", Num(x)), Put(win, "y", Num(y)), Put(win, "w", Num(w)), Put(win, "h", Num(h));
}
// Runs the window's user event 3 directly, with the window as the calling instance. The pass is
// finished when this returns, so places can be read on the next line without running a frame.
void LayOut() { Call(g_Func_event_user, {Num(3)}, InstanceOf(Window())); }
ZVRValue Ctl(const char* field) { return Field(Window(), field); }
// These four readers go through FieldNumber, whose fallback is -999, so a missing control or field
// shows up as an absurd place rather than as a plausible 0.
double X(const ZVRValue& c) { return FieldNumber(c, "x"); }
double Y(const ZVRValue& c) { return FieldNumber(c, "y"); }
double W(const ZVRValue& c) { return FieldNumber(c, "w"); }
double H(const ZVRValue& c) { return FieldNumber(c, "h"); }
// The width of one line of text in the main font. It leaves the main font set, so a caller that
// needs another font during a pass must set it after its last Measure.
double Measure(const std::string& text) {
    Builtin("draw_set_font", {Global("font_main")});
    return Number(Builtin("string_width", {Text(text)}));
}

// Placed from the right edge inwards: Cancel ends 5 short of the edge and OK ends 10 before
// Cancel. In the first case the edge is 100 + 500 = 600, so Cancel stands at 600 - 5 - 60 = 535
// and OK at 535 - 10 - 80 = 445.
TEST(DialogLayout, FootButtonsStandAtTheBottomRightTenApart) {
    struct Case {
        double x, w, okW, cancelW, okX, cancelX;
    };
    const Case cases[] = {{100, 500, 80, 60, 445, 535}, {40, 600, 70, 90, 465, 545}};
    for (const Case& c : cases) {
        SaveArea area;
        // The results start at -1, which no expected place equals, so a run that never reaches the
        // reads fails the checks below.
        double okX = -1, cancelX = -1, okY = -1, cancelY = -1, bottom = -1;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignedIn(false);
            Open(frames, kRoomBlankDialog);
            // Fixed widths replace those the buttons opened with, so the expected places do not
            // depend on how wide the labels are.
            Put(Ctl("button_0"), "w", Num(c.okW));
            Put(Ctl("button_1"), "w", Num(c.cancelW));
            SetWindow(c.x, 30, c.w, 300);
            LayOut();
            okX = X(Ctl("button_0")), cancelX = X(Ctl("button_1"));
            okY = Y(Ctl("button_0")) + H(Ctl("button_0")), cancelY = Y(Ctl("button_1")) + H(Ctl("button_1"));
            bottom = 30 + 300;
        });
        EXPECT_EQ(okX, c.okX);
        EXPECT_EQ(cancelX, c.cancelX);
        EXPECT_EQ(okY, bottom - 5);
        EXPECT_EQ(cancelY, bottom - 5);
    }
}

// About has no foot buttons: a button its window held would not be moved.
TEST(DialogLayout, AboutPlacesOnlyItsCentredUpdateButton) {
    SaveArea area;
    double strayX = -1, updateX = -1, updateY = -1, updateW = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAbout);
        // A button slipped into the field where other rooms keep Cancel, with x = 7 as a marker:
        // had the pass handled foot buttons in this room, it would have overwritten the 7.
        const ZVRValue stray = Make(kButton, "la_10");
        Put(Window(), "button_1", stray);
        Put(stray, "x", Num(7));
        SetWindow(50, 40, 300, 400);
        LayOut();
        strayX = X(stray);
        const ZVRValue update = Ctl("updates_check_id");
        updateX = X(update), updateY = Y(update), updateW = W(update);
    });
    EXPECT_EQ(strayX, 7);
    EXPECT_EQ(updateX, std::floor(50 + (300 - updateW) / 2));
    // Two lines and 5 above the bottom edge: 40 + 400 - 30 - 5 = 405.
    EXPECT_EQ(updateY, 40 + 400 - 2 * kLine - 5);
}

// One control's place as read after the pass (x, y) beside the place computed for it. The name
// labels a failure and is also searched by the tests, by whole name or by prefix, so renaming an
// entry can break them.
struct Place {
    std::string name;
    double x, y, wantX, wantY;
};

// Every control of the six pages, read and computed in one frame.
std::vector<Place> PreferencesPlaces(const std::function<void()>& before = {}) {
    std::vector<Place> out;
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPreferences);
        // The half pixel in x makes rounding visible: the page list is expected at 35, the floor
        // of 30.5 + 5, and an unrounded pass would give 35.5.
        SetWindow(30.5, 20, 900, 560);
        // Runs between resizing and laying out, so whatever it changes (an open picker, added
        // boxes, another font) is input to the pass being checked.
        if (before) before();
        LayOut();
        const double e = kLine, top = 20 + kMid + 5;
        // Most expected places are built from the places read for neighbouring controls, not from
        // a fixed grid. A misplaced control is therefore reported where the error arises, and the
        // rows below it are judged by their distance to it.
        auto at = [&](const std::string& name, const ZVRValue& c, double x, double y) {
            out.push_back({name, X(c), Y(c), x, y});
        };
        const ZVRValue list = Ctl("navigation_id");
        at("navigation_id", list, 35, top);
        // Left edge of the page's column, 5 right of the list. It is not rounded here, because
        // some controls stand at n itself and others at its floor; the difference matters when the
        // list's width is fractional.
        const double n = X(list) + W(list) + 5;
        const ZVRValue accent = Ctl("accent_color_id"), size = Ctl("font_size_id"), gamify = Ctl("gamify_id"),
                       dark = Ctl("dark_mode_id"), word = Ctl("terminology_id");
        at("accent_color_id", accent, std::floor(n), Y(list) + 3 * e);
        at("font_size_id", size, X(accent), Y(accent) + H(accent) + e + 5);
        at("gamify_id", gamify, X(accent), std::floor(Y(size) + H(size) + 10));
        at("dark_mode_id", dark, X(accent), std::floor(Y(gamify) + H(gamify) + 10));
        at("terminology_id", word, X(accent), Y(dark) + H(dark) + e + 5);
        at("terminology_info_id", Ctl("terminology_info_id"), std::floor(X(word) + W(word) + 5), Y(word));

        const ZVRValue days = Ctl("weekday_id"), start = Ctl("school_start_time_id"), end = Ctl("school_end_time_id"),
                       slot = Ctl("min_time_slot_id");
        at("weekday_id", days, n, Y(list) + 4 * e);
        // A time picker's x lies half its w_min right of the column's edge, unlike the boxes and
        // fields, whose x is the edge itself. The break pickers below follow the same rule.
        at("school_start_time_id", start, std::floor(n + FieldNumber(start, "w_min") / 2),
           Y(days) + H(days) + 2 * e + 5);
        at("school_end_time_id", end, X(start) + FieldNumber(start, "w_min") + Measure(" - "), Y(start));
        at("school_time_info_id", Ctl("school_time_info_id"), std::floor(X(end) + FieldNumber(end, "w_min") + 5),
           Y(end));
        // Either picker being open is enough, and the space added is the end picker's gap and
        // height even when only the start picker is open.
        const bool open = FieldNumber(start, "mode") > 0 || FieldNumber(end, "mode") > 0;
        at("min_time_slot_id", slot, n,
           Y(end) + FieldNumber(end, "h_min") + (open ? FieldNumber(end, "h_gap") + H(end) : 0) + e + 5);
        at("min_time_slot_info_id", Ctl("min_time_slot_info_id"), std::floor(X(slot) + W(slot) + 5), Y(slot));
        // A break column is an open clock face wide, or its widest label or
        // control when wider (at this text size "Duration (minutes):" is),
        // plus 10.
        const double labels = std::max(Measure("Duration (minutes):"), Measure("Break time:"));
        // Offset of the current break's column from n. It grows by the widest part of each column
        // plus 10, so if the first column's widest part were 120, the second would start at n +
        // 130.
        double d = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string k = std::to_string(i);
            const ZVRValue box = Element(Ctl("break_enabled_id"), i), length = Element(Ctl("break_duration_id"), i),
                           picker = Element(Ctl("break_start_time_id"), i);
            at("break_enabled_id " + k, box, n + d, Y(slot) + H(slot) + e + 5);
            at("break_duration_id " + k, length, n + d, Y(box) + H(box) + e + 5);
            at("break_start_time_id " + k, picker, n + d + FieldNumber(picker, "w_min") / 2,
               Y(length) + H(length) + e + 5);
            d += std::max({W(picker), labels, W(box), W(length)}) + 10;
        }

        const ZVRValue year = Ctl("skew_path_year_id"), course = Ctl("skew_path_course_id");
        at("skew_path_year_id", year, std::floor(X(list) + W(list) + 10 + Measure("+50%")), std::floor(top + 10 * e));
        at("skew_path_course_id", course, X(year), Y(year) + H(year) + 2 * e + 10);
        at("skew_path_week_id", Ctl("skew_path_week_id"), X(year), Y(course) + H(course) + 2 * e + 10);
        at("skew_path_info_id", Ctl("skew_path_info_id"), X(year) + W(year) + 5, Y(year));
        at("grades_id", Ctl("grades_id"), n, std::floor(top));

        // An empty array adds no entries, and the button is then left out too, since its place
        // hangs on the last box. With two boxes the rows are at 45 + 75 = 120 and 140, and the
        // button at 170.
        const ZVRValue shares = Ctl("share_calendar_ids");
        for (int i = 0; i < Length(shares); ++i)
            at("share " + std::to_string(i), Element(shares, i), n, std::floor(top + 5 * e + (e + 5) * i));
        if (Length(shares) > 0)
            at("share_calendar_button_id", Ctl("share_calendar_button_id"), n,
               Y(Element(shares, Length(shares) - 1)) + 2 * e);
        const ZVRValue permissions = Ctl("permissions_id");
        // Rows 1 and 2 are indented by one line's height, 15; the others stand at the column's
        // edge. The rows are 20 apart from 45 + 60 = 105.
        for (int i = 0; i < Length(permissions); ++i)
            at("permission " + std::to_string(i), Element(permissions, i), n + (i == 1 || i == 2 ? e : 0),
               std::floor(top + 4 * e + (e + 5) * i));
    });
    return out;
}

// A failed ASSERT here ends only this helper, and the calling test goes on with its own checks.
void ExpectPlaced(const std::vector<Place>& places) {
    // Guards against passing on an empty list. 27 entries are added whatever the arrays hold, so
    // the share and permission rows are not needed to get past 25.
    ASSERT_GT(places.size(), 25u);
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_NEAR(p.x, p.wantX, 1e-4);  // instance positions are single precision
        EXPECT_NEAR(p.y, p.wantY, 1e-4);
    }
}

TEST(DialogLayout, EveryPreferencesControlStandsWhereItsRowPutsIt) {
    const std::vector<Place> places = PreferencesPlaces([] {
        // Two share boxes, so that the column and its button are placed.
        Put(Window(), "share_calendar_ids", Array({Make(kCheckbox, "la_10"), Make(kCheckbox, "la_10")}));
    });
    ExpectPlaced(places);
    int permissions = 0, shares = 0;
    for (const Place& p : places) {
        // rfind with position 0 matches only at the start of the name. The trailing space keeps
        // "share_calendar_button_id" out of the count of share boxes.
        permissions += p.name.rfind("permission ", 0) == 0;
        shares += p.name.rfind("share ", 0) == 0;
    }
    // Three rows at least, so that both indented ones have been checked.
    EXPECT_GE(permissions, 3);
    EXPECT_EQ(shares, 2);
}

// A pass run while another font is set measures in the main font all the
// same, and sets the font it found back.
TEST(DialogLayout, TheLayoutMeasuresInTheMainFontAndKeepsTheFontItFound) {
    double fontAfter = -1, bold = -2, mainDash = -1, boldDash = -1;
    // The order matters: Measure sets the main font, so the bold font has to be set after it to be
    // the one in force when the pass starts. The expected places are measured in the main font
    // afterwards, so a pass measuring in bold would miss them.
    const std::vector<Place> places = PreferencesPlaces([&] {
        mainDash = Measure(" - +50%");
        Builtin("draw_set_font", {Global("font_button_bold")});
        boldDash = Number(Builtin("string_width", {Text(" - +50%")}));
    });
    ASSERT_NE(mainDash, boldDash) << "the fonts must measure differently for this test to tell";
    ExpectPlaced(places);
    SaveArea area;
    // A run of its own, because PreferencesPlaces measures after its pass and so replaces the font
    // that has to be read here. Nothing may set a font between LayOut and draw_get_font.
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPreferences);
        Builtin("draw_set_font", {Global("font_button_bold")});
        LayOut();
        fontAfter = Number(Builtin("draw_get_font"));
        bold = Number(Global("font_button_bold"));
    });
    EXPECT_EQ(fontAfter, bold);
}

// An open school-time clock face pushes the slot row and the breaks down by
// the end picker's gap and face height; closed, they move back.
TEST(DialogLayout, AnOpenSchoolPickerPushesTheSlotRowAndTheBreaksDown) {
    const auto yOf = [](const std::vector<Place>& places, const std::string& name) {
        for (const Place& p : places)
            if (p.name == name) return p.y;
        // A name that is not found gives -1 on both sides. The comparison below still fails then,
        // since drop is greater than 0.
        return -1.0;
    };
    double drop = -1;
    const std::vector<Place> closed = PreferencesPlaces();
    // Each picker is opened alone, which shows that the start picker by itself also makes room.
    for (const char* which : {"school_start_time_id", "school_end_time_id"}) {
        SCOPED_TRACE(which);
        const std::vector<Place> open = PreferencesPlaces([&] {
            Put(Ctl(which), "mode", Num(1));
            const ZVRValue end = Ctl("school_end_time_id");
            drop = FieldNumber(end, "h_gap") + H(end);
        });
        ExpectPlaced(open);
        ASSERT_GT(drop, 0);
        for (const char* name :
             {"min_time_slot_id", "break_enabled_id 0", "break_duration_id 2", "break_start_time_id 1"})
            EXPECT_EQ(yOf(open, name), yOf(closed, name) + drop) << name;
        // The row of the pickers themselves stays put; only what lies below it moves.
        EXPECT_EQ(yOf(open, "school_end_time_id"), yOf(closed, "school_end_time_id"));
    }
}

// The back-on-track panel wraps the message at its build width - 10 on the
// first run and at its laid-out width - 10 later; a panel without scroll
// bar is still placed and marked for redrawing.
TEST(DialogLayout, TheBackOnTrackPanelWrapsAtItsWidthBeforeTheRun) {
    SaveArea area;
    double firstY = -1, wantFirstY = -1, laterY = -1, wantLaterY = -1, bottom = -1, wantBottom = -1, barX = -1,
           wantBarX = -1, redraw = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Put(Controller(), "list_of_tasks_to_get_back_on_track", Array({}));
        SetGlobal("message_to_get_back_on_track",
                  Text("Some work is overdue. Choose how each piece gets back on track, or leave it as it is "
                       "and let the planner spread it over the coming days as it sees fit."));
        Open(frames, kRoomBackOnTrack);
        const ZVRValue panel = First(kScrollable);
        const std::string message = TextOf(Global("message_to_get_back_on_track"));
        auto wrapped = [&](double width) {
            Builtin("draw_set_font", {Global("font_main")});
            return Number(Builtin("string_height_ext", {Text(message), Num(-1), Num(width)}));
        };
        // Gives the panel a bar whatever its content's length, so that the bar's place can be read
        // after the second pass.
        GiveScrollbar(panel);
        // A narrow panel as built: the message wraps into more lines.
        Put(panel, "w", Num(200));
        SetWindow(10, 20, 600, 500);
        LayOut();
        // The first pass still sees the width of 200 set above, so the text wraps at 190. The
        // panel then starts at 20 + 20 + 5 + 5 = 50 plus the text's height.
        firstY = Y(panel), wantFirstY = std::floor(20 + kMid + 5 + wrapped(190) + 5);
        LayOut();
        // The first pass has widened the panel to 600 - 15 - 10 = 575, so the second wraps the
        // text at 565.
        laterY = Y(panel), wantLaterY = std::floor(20 + kMid + 5 + wrapped(std::floor(600 - kLine - 10) - 10) + 5);
        bottom = Y(panel) + H(panel), wantBottom = 20 + 500 - 15 - kMid;
        barX = X(Field(panel, "scrollbar_id")), wantBarX = X(panel) + W(panel);
        // From here on the pass runs without a bar. Clearing update first means a set flag can
        // only come from that pass, and moving the window to 40 keeps the old x of 15 from being
        // taken for the new 45.
        Put(panel, "scrollbar_id", Num(-4));
        Put(panel, "update", Num(0));
        SetWindow(40, 20, 600, 500);
        LayOut();
        // Folds two checks into one number: the panel's x counts only if the flag was set,
        // otherwise the result is -1.
        redraw = FieldFlag(panel, "update") ? X(panel) : -1;
    });
    EXPECT_EQ(firstY, wantFirstY);
    EXPECT_EQ(laterY, wantLaterY);
    EXPECT_LT(laterY, firstY) << "the wider wrap takes fewer lines";
    EXPECT_EQ(bottom, wantBottom);
    EXPECT_EQ(barX, wantBarX);
    EXPECT_EQ(redraw, 45);
}

// The preview draws after the foot buttons: it ends 5 above them.
TEST(DialogLayout, ThePrintPreviewEndsAboveTheFootButtons) {
    SaveArea area;
    double x = -1, y = -1, w = -1, bottom = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPrint);
        SetWindow(12, 34, 700, 480);
        LayOut();
        const ZVRValue preview = Ctl("print_id");
        x = X(preview), y = Y(preview), w = W(preview), bottom = Y(preview) + H(preview);
    });
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 34 + kMid + 5);
    EXPECT_EQ(w, 690);
    // 34 + 480 - 20 - 10 = 484, while the foot buttons' top is at 514 - 5 - 20 = 489.
    EXPECT_EQ(bottom, 34 + 480 - kMid - 10);
}

// A long account name lengthens the explanation above the e-mail field
// and pushes the field and the welcome text down.
TEST(DialogLayout, ALongAccountNamePushesTheStudentFieldsDown) {
    // The expected places are kept beside the read ones because they are computed from live
    // controls and must be taken inside the run.
    struct Read {
        double email = -1, welcome = -1, wantEmail = -1, wantWelcome = -1;
    };
    auto run = [](const std::string& name) {
        Read r;
        SaveArea area;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignedIn(false);
            Open(frames, kRoomAddStudent);
            SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false), Text(name),
                                                Text("pw"), ZVRValue::Bool(false)})}));
            SetWindow(20, 30, 480, 300);
            LayOut();
            // Stands in for the text the pass measures, with the account's name in it. Its wording
            // has to stay in step with the window's, since a different text can wrap to a
            // different height.
            const std::string s =
                "Your student can log in with this email address. A password will also be send to their email when "
                "their account is created.\nA username can be used instead of an email address. If you do this they "
                "can login as " +
                name + "#username.";
            Builtin("draw_set_font", {Global("font_main")});
            // Wrapped at the window's width less 5 on each side: 480 - 10 = 470.
            const double text = Number(Builtin("string_height_ext", {Text(s), Num(-1), Num(470)}));
            const ZVRValue box = Ctl("email_to_student_suppress_id"), email = Ctl("email_id");
            r.email = Y(email), r.welcome = Y(Ctl("welcome_id"));
            r.wantEmail = std::floor(Y(box) + H(box) + text + 5);
            r.wantWelcome = std::floor(Y(email) + H(email) + 3 * kLine + 10);
        });
        return r;
    };
    const Read shortName = run("ann");
    const Read longName = run(std::string(60, 'w') + "@example.org");
    EXPECT_EQ(shortName.email, shortName.wantEmail);
    EXPECT_EQ(longName.email, longName.wantEmail);
    EXPECT_EQ(longName.welcome, longName.wantWelcome);
    // The equalities above would also hold if both names wrapped to the same number of lines;
    // these two checks show that the long name really takes more.
    EXPECT_GT(longName.email, shortName.email);
    EXPECT_GT(longName.welcome, shortName.welcome);
}

TEST(DialogLayout, AddCalendarsStacksTheAddressTheSearchAndTheList) {
    SaveArea area;
    double address = -1, list = -1, listBottom = -1, search = -1, searchW = -1, listW = -1, bar = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAddCalendars);
        const ZVRValue viewer = Ctl("calendar_data_viewer_id");
        // The viewer may have opened without a search field, so one is made for the pass to place.
        if (!InstanceOf(Field(viewer, "search_id"))) Put(viewer, "search_id", Make(kTextLine, "la_10"));
        GiveScrollbar(viewer);
        SetWindow(10, 20, 450, 285);
        LayOut();
        address = Y(Ctl("google_ical_id"));
        list = Y(viewer), listW = W(viewer), listBottom = Y(viewer) + H(viewer);
        search = Y(Field(viewer, "search_id")), searchW = W(Field(viewer, "search_id"));
        bar = X(Field(viewer, "scrollbar_id"));
    });
    EXPECT_EQ(address, 20 + kMid + 5 + kLine);
    // With the address at 20 + 20 + 5 + 15 = 60, the list starts at 60 + 75 + 5 = 140 and the
    // search field two lines above it, at 110.
    EXPECT_EQ(list, address + 5 * kLine + 5);
    EXPECT_EQ(listW, 420);
    EXPECT_EQ(listBottom, 20 + 285 - kMid - 10);
    EXPECT_EQ(search, list - 2 * kLine);
    EXPECT_EQ(searchW, 420);
    // The bar starts where the list ends: the list's left edge is 10 + 5 = 15 and its width 420.
    EXPECT_EQ(bar, 15 + 420);
}

}  // namespace
