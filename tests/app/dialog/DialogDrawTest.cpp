// The dialog window's Draw event in a running program: the texts it builds
// (version, catch-up note, grading warning) and the frame as drawn: veil,
// body, header, outline, close square under the pointer and the grip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/dialog/DialogDrawing.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;
using apptest::Builtin;

// The first four characters are the year and the later ones single figures, each set off by a
// point: "202641" gives "2026.4.1". With nothing after the year its point still stands, so "1234"
// gives "1234.".
TEST(DialogDraw, TheVersionLineSetsPointsAfterTheYearAndTheNextFigure) {
    struct Case {
        const char* version;
        const char* text;
    };
    const Case cases[] = {{"123456", "1234.5.6"}, {"12345", "1234.5"}, {"1234", "1234."}, {"202641", "2026.4.1"}};
    for (const Case& c : cases) EXPECT_EQ(tovarin::dialog::VersionText(c.version), c.text) << c.version;
}

// Both texts are built inside one run and compared after it, so a mismatch never interrupts the
// running program.
TEST(DialogDraw, TheCatchUpNoteAndTheGradingWarning) {
    struct Warning {
        // Each row is a lower and an upper bound; the loop below adds the grade text "A", which
        // the warning does not show.
        std::vector<std::vector<double>> rows;
        std::string lines;
    };
    // A shared bound already counts as a conflict: 50 ends the first row and starts the second.
    // The later row is named first. In the third case 10 - 20 lies within 0 - 50 but is held only
    // against 60 - 100, so no line appears.
    const Warning warnings[] = {
        {{{0, 50}, {50, 100}}, "The range 50 - 100 is in conflict with 0 - 50\n"},
        {{{60, 80}, {80, 95}}, "The range 80 - 95 is in conflict with 60 - 80\n"},
        {{{0, 50}, {60, 100}, {10, 20}}, ""},  // compared only with the row before
        {{{40, 60}, {0, 100}}, ""},            // enclosing the row before is no conflict
        {{{0, 50}, {40, 60}, {55, 90}},
         "The range 40 - 60 is in conflict with 0 - 50\nThe range 55 - 90 is in conflict with 40 - 60\n"},
        {{{0, 50}}, ""},
        {{}, ""},
    };
    std::vector<std::string> notes, got;
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        // 0, 1 and 2 each have a wording of their own; 7 and 9 stand for the general form with the
        // number in it.
        for (double n : {0, 1, 2, 7, 9}) notes.push_back(tovarin::dialog::CatchUpNote(n));
        for (const Warning& w : warnings) {
            std::vector<ZVRValue> rows;
            for (const auto& r : w.rows) rows.push_back(Array({Num(r[0]), Num(r[1]), Text("A")}));
            ZVRValue list = Array({});
            // With no rows this loop does nothing and the list stays empty, which is the last
            // case.
            for (size_t i = 0; i < rows.size(); ++i) SetElement(list, int(i), rows[i]);
            got.push_back(tovarin::dialog::GradingWarning(nullptr, list));
        }
    });
    EXPECT_EQ(notes, (std::vector<std::string>{" (Don't get back on track)", " (Get back on track today)",
                                               " (Get back on track by tomorrow)", " (Get back on track in 7 days)",
                                               " (Get back on track in 9 days)"}));
    // The heading is expected even where no row conflicts, so a clean list yields "Warning:" and a
    // line break, not an empty text.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], "Warning:\n" + warnings[i].lines) << i;
}

uint32_t Colour(const char* name) { return uint32_t(Number(Global(name))); }

// Three frames of one dialog that differ only in where the pointer is, with the geometry and
// colours read from the window while the program ran. The checks can then work after the run has
// ended.
struct Shot {
    HarnessFrame frame, hover, outside;
    double x = 0, y = 0, w = 0, h = 0, header = 0;
    uint32_t primary = 0, colour = 0;
    bool resizable = false;
};

// The braces become the JSON text [{"pointer":[x,y]},{"steps":1}]. The step after the move lets
// the program react before the next frame is taken. Fractions of a pixel are cut off.
void PointerAt(double x, double y) {
    Harness_Act(nlohmann::json::array({{{"pointer", {int(x), int(y)}}}, {{"steps", 1}}}).dump());
}

Shot Draw(int room, const char* name) {
    Shot s;
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, room, "Window title");
        frames(3);
        const ZVRValue win = Window();
        s.x = FieldNumber(win, "x"), s.y = FieldNumber(win, "y"), s.w = FieldNumber(win, "w");
        s.h = FieldNumber(win, "h"), s.header = FieldNumber(win, "header_h");
        s.primary = Colour("primary"), s.colour = uint32_t(FieldNumber(win, "color"));
        s.resizable = FieldFlag(win, "resizable");
        // Parks the pointer in the room's corner, away from the close square, so that the first
        // frame shows the square at rest.
        PointerAt(1, 1);
        s.frame = Harness_Frame();
        std::cout << "frame written to " << s.frame.SavePNG(name) << "\n";
        // The hover and outside positions enclose the left edge of the square's hot area. With x
        // 100, w 400 and header 30 the pointer stands at 470, which must highlight, and then at
        // 468, which must not.
        PointerAt(s.x + s.w - s.header, s.y + 2);
        s.hover = Harness_Frame();
        PointerAt(s.x + s.w - s.header - 2, s.y + 2);
        s.outside = Harness_Frame();
    });
    return s;
}

TEST(DialogDraw, EveryDialogHasItsBodyHeaderOutlineAndCloseSquare) {
    constexpr uint32_t kRed = 200;
    for (const int room : {kRoomAbout, kRoomAddCalendars, kRoomAddStudent, kRoomBlankDialog, kRoomCourseEditor,
                           kRoomBackOnTrack, kRoomPreferences, kRoomPrint}) {
        SCOPED_TRACE(room);
        const std::string name = "dialog_" + std::to_string(room);
        const Shot s = Draw(room, name.c_str());
        const HarnessFrame& f = s.frame;
        // A failed ASSERT leaves the whole test, so the rooms after this one are not tried either.
        ASSERT_FALSE(f.Empty());
        EXPECT_EQ(f.At(s.x + s.w - s.header - 3, s.y + 2), s.colour) << "the header strip";
        // Near the bottom-left corner, inside the outline and clear of the controls.
        EXPECT_EQ(f.At(s.x + 2, s.y + s.h - 3), room == kRoomBackOnTrack ? kRed : s.primary) << "the body";
        // Read one row below the window's top, clear of the cross, which sits around the square's
        // centre.
        EXPECT_EQ(f.At(s.x + s.w - s.header / 2, s.y + 1), s.colour) << "the close square, not under the pointer";
        // The pointer is at the square's left edge but the pixel read is near its right edge, so a
        // pass shows that the highlight spans the square and not just the spot under the pointer.
        EXPECT_EQ(s.hover.At(s.x + s.w - 2, s.y + 2), kRed) << "the close square under the pointer";
        EXPECT_NE(s.outside.At(s.x + s.w - 2, s.y + 2), kRed) << "the pointer one pixel left of the square";
        // The outline on its own column x, nothing of it left of that.
        EXPECT_EQ(f.At(s.x, s.y + s.h / 2), s.colour) << "the outline";
        EXPECT_NE(f.At(s.x - 1, s.y + s.h / 2), s.colour) << "left of the outline";
        // The title's ink starts 5 in. (Middle alignment centres the font's
        // line box, descender room included, not the ink; the packed-font
        // drawing test pins where aligned text lands.)
        const std::optional<HarnessBox> title = f.BoundingBox(
            {int(s.x) + 1, int(s.y) + 1, int(s.x + s.w - s.header) - 1, int(s.y + s.header) - 1}, s.colour);
        // The colour passed to BoundingBox is the background: the box encloses whatever differs
        // from the header colour. No value means no title ink, so this must hold before the box is
        // read.
        ASSERT_TRUE(title.has_value());
        EXPECT_NEAR(title->x1, s.x + 5, 2);
        EXPECT_GT(title->y1, s.y);
    }
}

}  // namespace

namespace {

// The texts one run of the window's Draw event writes (draw_text and
// draw_text_ext, arguments joined by ","), the title first.
std::vector<std::string> DrawnTexts() {
    // Both spies must exist before the event runs. The event is called directly on the window, so
    // texts that other objects draw in their own events are not collected.
    apptest::BuiltinSpy text("draw_text"), wrapped("draw_text_ext");
    RunScript(ktl_Object_ob_window_Draw_0, InstanceOf(Window()));
    std::vector<std::string> all = text.Calls();
    // The two lists are appended one after the other, so the order between draw_text and
    // draw_text_ext calls is lost; tests may only look for texts or count them.
    all.insert(all.end(), wrapped.Calls().begin(), wrapped.Calls().end());
    return all;
}
// Looks for a part, not the whole, because each entry also carries the coordinates and other
// arguments of its call.
bool Has(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Sets only the list's selection, without firing an event, which is enough for the Draw event run
// afterwards. If no entry equals the page name, the selection stays as it was.
void ShowPage(const char* page) {
    const ZVRValue list = Field(Window(), "navigation_id");
    const ZVRValue items = Field(list, "items");
    for (int i = 0; i < Length(items); ++i)
        if (TextOf(Element(items, i)) == page) Put(list, "selected", Num(i));
}

TEST(DialogDraw, PreferencesTextsFollowThePageAndTheCourseWord) {
    SaveArea area;
    std::vector<std::string> skew, times, unknown;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPreferences);
        // The word is given with a capital, yet the texts expected below have "class" in lower
        // case in mid-sentence.
        Put(Window(), "terminology_course", Text("Class"));
        ShowPage("Skew workload");
        skew = DrawnTexts();
        ShowPage("Global time settings");
        times = DrawnTexts();
        const ZVRValue list = Field(Window(), "navigation_id");
        ZVRValue items = Field(list, "items");
        // The selected index stays the same and only the entry's text changes, so the result shows
        // that the page is chosen by its text and not by its position.
        SetElement(items, int(FieldNumber(list, "selected")), Text("No such page"));
        Put(list, "items", items);
        unknown = DrawnTexts();
    });
    EXPECT_TRUE(Has(skew, "Skew the workload over each class:"));
    EXPECT_TRUE(Has(times, "per-class basis when you edit a class."));
    EXPECT_TRUE(Has(times, "Break time:"));
    EXPECT_EQ(unknown.size(), 1u) << "only the title";
}

TEST(DialogDraw, TheEditTabSwapsItsDateLabelsWithTheSchedulingMethod) {
    SaveArea area;
    std::vector<std::string> automatic, manual, import;
    // The two starting values differ on purpose: if the label is never found, or the run stops
    // early, the comparison at the end fails instead of matching by chance.
    double daysLabelX = -1, wantDaysLabelX = -2;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        // An open course, so that the Edit tab builds its list.
        OpenBiologyCourse();
        Open(frames, kRoomCourseEditor);
        const ZVRValue tabs = First(kViewPicker);
        // Within the lambda a failed ASSERT leaves only the lambda; the checks after the run still
        // execute, on empty lists.
        ASSERT_EQ(FieldNumber(tabs, "selection"), 0) << "a saved course opens on the Edit tab";
        const ZVRValue editor = Field(tabs, "course_editor_id");
        Put(editor, "schedule_type", Text("automatic"));
        // The editor's labels take the word from this global, whereas the preferences test sets it
        // in a field of the window.
        SetGlobal("terminology_course", Text("Course"));
        Put(Window(), "end_date_text", Text("Jun 1, 2026"));
        automatic = DrawnTexts();
        Put(editor, "schedule_type", Text("manual"));
        manual = DrawnTexts();
        // string_width measures in the current font, so the label's font has to be set first.
        Builtin("draw_set_font", {Global("font_main")});
        const ZVRValue days = Field(tabs, "course_weekdays_id");
        // The label ends where the weekday control begins. With the control at 300 and a measured
        // width of 80.5 the label starts at floor(219.5) = 219.
        wantDaysLabelX = std::floor(FieldNumber(days, "x") - Number(Builtin("string_width", {Text("School days: ")})));
        // Each entry begins with the x argument, and stod stops at the first comma:
        // "219,140,School days:" gives 219.
        for (const std::string& t : automatic)
            if (t.find("School days:") != std::string::npos) daysLabelX = std::stod(t);
        SetGlobal("terminology_course", Text("Unit"));
        // The old tab must be stored before the selection is overwritten. User event 1 then
        // carries out the switch, here from 0 (Edit) to 2 (Import).
        Put(tabs, "selection_was", Field(tabs, "selection"));
        Put(tabs, "selection", Num(2));
        Call(g_Func_event_user, {Num(1)}, InstanceOf(tabs));
        frames(1);
        import = DrawnTexts();
    });
    EXPECT_TRUE(Has(automatic, "Course dates:"));
    // The dash between the dates is a text of its own that begins with a blank. The blank also
    // tells it from a negative coordinate, which would read ",-".
    EXPECT_TRUE(Has(automatic, ", -"));
    EXPECT_FALSE(Has(automatic, "Course start:"));
    EXPECT_FALSE(Has(automatic, "(Last day:"));
    EXPECT_TRUE(Has(manual, "Course start:"));
    EXPECT_TRUE(Has(manual, "Assignments per day: "));
    EXPECT_TRUE(Has(manual, "(Last day: Jun 1, 2026)"));
    EXPECT_FALSE(Has(manual, "Course dates:"));
    EXPECT_EQ(daysLabelX, wantDaysLabelX) << "measured with one blank more than drawn";
    EXPECT_TRUE(Has(import, "Import units generously published by other users:"));
}

TEST(DialogDraw, OtherDialogsTexts) {
    SaveArea area;
    std::vector<std::string> student, print, blank;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAddStudent);
        student = DrawnTexts();
        Open(frames, kRoomPrint);
        print = DrawnTexts();
        Open(frames, kRoomBlankDialog);
        blank = DrawnTexts();
    });
    EXPECT_TRUE(Has(student, "they can login as ann@example.org#username."));
    EXPECT_TRUE(Has(student, "(optional) Send a custom welcome message"));
    // The count covers only what the window's own Draw event writes; labels that controls draw
    // themselves are not in it.
    EXPECT_EQ(print.size(), 1u) << "only the title";
    EXPECT_EQ(blank.size(), 1u) << "only the title";
}

// A statement window open: the close square is not red under the pointer,
// but the cross is still drawn; the grip shows only on a resizable window.
TEST(DialogDraw, AStatementWindowStopsTheHighlightAndOnlyAResizableWindowHasAGrip) {
    constexpr int kStatement = 73;
    SaveArea area;
    std::optional<uint32_t> square, cross, strip;
    uint32_t colour = 0;
    std::vector<std::string> fixedGrip, resizableGrip;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomBlankDialog);
        const ZVRValue win = Window();
        const double x = FieldNumber(win, "x"), y = FieldNumber(win, "y"), w = FieldNumber(win, "w"),
                     header = FieldNumber(win, "header_h");
        colour = uint32_t(FieldNumber(win, "color"));
        // The statement has to exist before the pointer moves into the square, since its presence
        // is what holds the highlight back.
        Make(kStatement, "la_11");
        Harness_Act(nlohmann::json::array({{{"pointer", {int(x + w - 2), int(y + 2)}}}, {{"steps", 1}}}).dump());
        const HarnessFrame f = Harness_Frame();
        // Read at the square's right edge, level with the cross but beside it, so that this pixel
        // is background and the one at the centre is ink.
        square = f.At(x + w - 2, y + header / 2);
        strip = f.At(x + w - header - 3, y + 2);
        cross = f.At(x + w - header / 2, y + header / 2);
        Put(win, "resizable", ZVRValue::Bool(false));
        {
            // The block ends this spy before the second one starts, so each list holds the lines
            // of a single Draw run.
            apptest::BuiltinSpy lines("draw_line");
            RunScript(ktl_Object_ob_window_Draw_0, InstanceOf(win));
            fixedGrip = lines.Calls();
        }
        Put(win, "resizable", ZVRValue::Bool(true));
        apptest::BuiltinSpy lines("draw_line");
        RunScript(ktl_Object_ob_window_Draw_0, InstanceOf(win));
        resizableGrip = lines.Calls();
    });
    // The message window veils the room: the square reads as the strip beside it.
    EXPECT_EQ(square, strip) << "not highlighted while a message window is open";
    EXPECT_NE(cross, strip) << "the cross's ink at the square's centre";
    // The blank dialog draws no other draw_line, not even for the cross, so the number of calls is
    // the number of grip strokes.
    EXPECT_EQ(fixedGrip.size(), 0u);
    EXPECT_EQ(resizableGrip.size(), 2u);
}

}  // namespace

namespace {

// The two separators between the break columns reach past each open clock
// face beside them.
TEST(DialogDraw, BreakSeparatorsGrowWithTheOpenPickersBesideThem) {
    struct Case {
        int open;  // -1: none
        bool first, second;
    };
    // The first separator stands between columns 0 and 1, the second between 1 and 2. An open
    // picker in the middle column therefore lengthens both, and one at either end only the one
    // next to it.
    const Case cases[] = {{-1, false, false}, {0, true, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        SaveArea area;
        std::vector<std::string> lines;
        double bottom = -1, grow = -1;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignedIn(false);
            Open(frames, kRoomPreferences);
            ShowPage("Global time settings");
            const ZVRValue pickers = Field(Window(), "break_start_time_id");
            // A mode above 0 means the clock face is open; -1 leaves all three pickers closed.
            if (c.open >= 0) Put(Element(pickers, c.open), "mode", Num(1));
            const ZVRValue first = Element(pickers, 0);
            // Both lengths come from picker 0 whichever one is open. With y 200, h_min 30, h_gap 5
            // and h 150 a separator ends at 230 beside closed pickers and at 385 beside an open
            // one.
            bottom = FieldNumber(first, "y") + FieldNumber(first, "h_min");
            grow = FieldNumber(first, "h_gap") + FieldNumber(first, "h");
            apptest::BuiltinSpy spy("draw_line");
            RunScript(ktl_Object_ob_window_Draw_0, InstanceOf(Window()));
            lines = spy.Calls();
        });
        // The separators must be the first two lines the event draws; later ones are ignored.
        ASSERT_GE(lines.size(), 2u);
        // The end's y is the last argument, so "310,180,310,385" gives 385.
        const auto endY = [](const std::string& call) { return std::stod(call.substr(call.rfind(',') + 1)); };
        EXPECT_EQ(endY(lines[0]), bottom + (c.first ? grow : 0));
        EXPECT_EQ(endY(lines[1]), bottom + (c.second ? grow : 0));
    }
}

// A label wider than an open clock face (at this text size "Duration
// (minutes):") widens its column: it ends before the separator that follows
// it, and the separator stands before the next column's first label.
TEST(DialogDraw, ABreakLabelEndsBeforeTheSeparatorBesideIt) {
    SaveArea area;
    std::vector<std::string> lines;
    double labelWidth = -1, faceWidth = -1;
    std::vector<double> columns;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPreferences);
        ShowPage("Global time settings");
        for (int i = 0; i < 3; ++i)
            columns.push_back(FieldNumber(Element(Field(Window(), "break_duration_id"), i), "x"));
        faceWidth = FieldNumber(Element(Field(Window(), "break_start_time_id"), 0), "w");
        apptest::Builtin("draw_set_font", {Global("font_main")});
        labelWidth = Number(apptest::Builtin("string_width", {Text("Duration (minutes):")}));
        apptest::BuiltinSpy spy("draw_line");
        RunScript(ktl_Object_ob_window_Draw_0, InstanceOf(Window()));
        lines = spy.Calls();
    });
    // With a label no wider than the face, the columns would be far enough apart anyway and the
    // checks below would prove nothing.
    ASSERT_GT(labelWidth, faceWidth) << "the label must be the wider for this test to tell";
    ASSERT_GE(lines.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The x of the line's start is the text before the first comma. Two separators are checked
        // against three columns, so i + 1 stays within the list.
        const double separator = std::stod(lines[size_t(i)].substr(0, lines[size_t(i)].find(',')));
        EXPECT_LT(columns[size_t(i)] + labelWidth, separator) << "column " << i;
        EXPECT_LT(separator, columns[size_t(i) + 1]) << "column " << i + 1;
    }
}

}  // namespace

namespace {

// The room behind the window shows through the veil: `primary` at half
// opacity over the white room, here with a dark `primary`.
TEST(DialogDraw, TheVeilDimsTheRoomWithPrimaryAtHalfOpacity) {
    // The three channels of the dark colour differ (0x10, 0x20, 0x30), so a mix-up between them
    // would show.
    constexpr uint32_t kDark = 0x302010, kWhite = 0xFFFFFF;
    SaveArea area;
    std::optional<uint32_t> outside, body;
    uint32_t want = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomBlankDialog);
        SetGlobal("primary", Num(kDark));
        frames(1);
        const ZVRValue win = Window();
        const double x = FieldNumber(win, "x"), y = FieldNumber(win, "y"), h = FieldNumber(win, "h");
        const HarnessFrame f = Harness_Frame();
        // Ten pixels left of the window only the veil lies over the room. The point must still be
        // inside the room, which the has_value check confirms.
        outside = f.At(x - 10, y + h / 2);
        body = f.At(x + 2, y + h - 3);
        // Halfway between white and the dark colour, the lowest channel is (255 + 16) / 2 = 135.5.
        // Drawing and merging may round this differently, hence the tolerance of 2.
        want = uint32_t(Number(Call(g_Func_merge_colour, {Num(kWhite), Num(kDark), Num(0.5)})));
    });
    ASSERT_TRUE(outside.has_value());
    // Compared channel by channel, because a difference of 1 in the highest channel would change
    // the packed number by 65536.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((*outside >> shift) & 0xFF), int((want >> shift) & 0xFF), 2) << shift;
    EXPECT_EQ(body, kDark) << "the body is primary, not veiled";
}

}  // namespace
