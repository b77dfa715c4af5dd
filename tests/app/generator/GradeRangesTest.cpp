// The grade ranges editor on the preferences' Grading page, in a running
// Tovarin: adding, inserting and removing rows through clicks on the icons,
// the range rule of the step, the table handed to the window for Cancel,
// and the block as drawn.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace GradeRangesTestLocal {

using namespace tovarin::rt;
using apptest::Builtin;
using apptest::Script;
using Texts = std::vector<std::string>;

// Every test goes through OnGradingPage, which starts a Harness_Run, builds the preferences
// window, selects its Grading entry and passes the editor to the test's body. The body acts
// through Click or by writing fields of a widget, and advances the room with frames. It then
// compares two views of the same rows: Table reads the global grade_ranges and Shown reads the
// widgets, both as "low-high=letter" texts. A click alters the table at once, while checks on
// edited widgets, repaired ranges and moved rows come after frames(1).
constexpr int kCalendar = 8, kCounter = 15, kGradeRanges = 43, kPersistent = 54, kWindow = 74;
// Must stay equal to m_height in kFonts, since the expected positions are built from it: rows
// repeat every 15 + 10 = 25.
constexpr double kLine = 15;  // E, the control height with these fonts
constexpr const char* kFonts = R"({"m_height": 15, "tz": "UTC0"})";
// Highest range first: row 0 is A+, row 1 is A and row 11 is F, and the tests address rows by
// these positions. Each whole percentage from 0 to 100 is in exactly one row.
const Texts kDefault = {"90-100=A+", "85-89=A", "80-84=A-", "77-79=B+", "73-76=B", "70-72=B-",
                        "67-69=C+",  "63-66=C", "60-62=C-", "55-59=D+", "50-54=D", "0-49=F"};

ZVRValue First(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }
// The fallback -999 is far from any position or size expected here, so a field that yields no
// number stands out in a failed comparison.
double Get(const ZVRValue& i, const char* name) { return Number(FieldOf(InstanceOf(i), name), -999); }
void Put(const ZVRValue& i, const char* name, const ZVRValue& v) { SetInstanceVariable(i, name, v); }
std::string Num2Text(const ZVRValue& v) { return TextOf(Call(g_Func_string, {v})); }

// Numbers are formatted by the runtime's own string function, which gives "90" where
// std::to_string on a double would give "90.000000".
std::string RowText(const ZVRValue& low, const ZVRValue& high, const ZVRValue& letter) {
    return Num2Text(low) + "-" + Num2Text(high) + "=" + TextOf(letter);
}

// The global table as "low-high=letter" rows.
Texts Table() {
    Texts rows;
    const ZVRValue table = Global("grade_ranges");
    for (int i = 0; i < Length(table); ++i) {
        const ZVRValue r = Element(table, i);
        rows.push_back(RowText(Element(r, 0), Element(r, 1), Element(r, 2)));
    }
    return rows;
}

// Column 0 is the counter of the lowest percentage, 1 that of the highest and 2 the letter field.
// The ids are read afresh on each call, because adding or removing a row changes which widgets a
// row index refers to.
ZVRValue Widget(const ZVRValue& editor, int row, int column) {
    return Element(Element(FieldOf(InstanceOf(editor), "array_of_ranges_ids"), row), column);
}
int WidgetRows(const ZVRValue& editor) { return Length(FieldOf(InstanceOf(editor), "array_of_ranges_ids")); }

// What the widgets show, row by row.
Texts Shown(const ZVRValue& editor) {
    Texts rows;
    for (int i = 0; i < WidgetRows(editor); ++i)
        rows.push_back(RowText(FieldOf(InstanceOf(Widget(editor, i, 0)), "number"),
                               FieldOf(InstanceOf(Widget(editor, i, 1)), "number"),
                               FieldOf(InstanceOf(Widget(editor, i, 2)), "text_actual")));
    return rows;
}

// The icons' top-left corners, as the editor places them.
struct Point {
    double x, y;
};
// Right of the first row's letter field by 5, but level with the top of the editor instead of with
// the row, so it needs at least one row to exist.
Point AddIcon(const ZVRValue& editor) {
    const ZVRValue t = Widget(editor, 0, 2);
    return {Get(t, "x") + 5 + Get(t, "w"), Get(editor, "y")};
}
// With a field 15 high the icon starts 12.5 below the field's top and ends at 27.5. Its centre, at
// 20, is the middle of the gap between this row (ending at 15) and the next one (starting at 25).
Point InsertIcon(const ZVRValue& editor, int row) {
    const ZVRValue t = Widget(editor, row, 2);
    return {Get(t, "x") + 5 + Get(t, "w"), Get(t, "y") + Get(t, "h") - kLine / 2 + 5};
}
// At the editor's left edge, level with the row; the counters start 5 to the right of it.
Point RemoveIcon(const ZVRValue& editor, int row) { return {Get(editor, "x"), Get(Widget(editor, row, 2), "y")}; }

// A click at a room point, as the application's click handling raises it.
void Click(Point p) {
    // The position travels inside the event, and std::to_string keeps six decimals, so the half
    // units of icon corners and centres are preserved.
    Harness_Act(R"([{"user_event": {"object": "ob_grade_ranges", "event": 11, "mouse_x": )" + std::to_string(p.x) +
                R"(, "mouse_y": )" + std::to_string(p.y) + "}}]");
}
// The centre of an icon whose sides are kLine long, well away from the edges that the no-icon test
// probes.
Point Inside(Point p) { return {p.x + kLine / 2, p.y + kLine / 2}; }

// The preferences opened on the Grading page with this table (the default
// one when empty); the body gets the editor the window made.
void OnGradingPage(const std::function<void(const ZVRValue& editor, const HarnessFrames&)>& body,
                   const std::function<void()>& table = nullptr) {
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false),
                                            Text("ann@example.org"), Text("pw"), ZVRValue::Bool(false)})}));
        const ZVRValue calendar = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kCalendar)});
        const ZVRValue controller = First(kPersistent);
        // The calendar created above is referenced from this list, so it has to exist first.
        Put(controller, "temp_list_of_ccs_ordered", Array({Array({Text("Home"), Num(0), calendar})}));
        // Runs before the room change, so that the window and its editor are built from the test's
        // table and not from the default one.
        if (table) table();
        Put(controller, "window_title", Text("Preferences"));
        Put(controller, "window_color", Num(255));
        // The title and colour are set on the persistent controller before this, and the window is
        // looked up only after the frame that follows, once the new room has created it.
        Call(g_Func_room_goto, {Num(kRoomPreferences)});
        frames(1);
        const ZVRValue window = First(kWindow);
        const ZVRValue list = FieldOf(InstanceOf(window), "navigation_id");
        const ZVRValue items = FieldOf(InstanceOf(list), "items");
        // The entry is found by its text, so the tests don't depend on the order of the navigation
        // list. Without a match the index ends equal to the length, which the assertion catches.
        int at = 0;
        while (at < Length(items) && TextOf(Element(items, at)) != "Grading") ++at;
        ASSERT_LT(at, Length(items));
        // The selection is written first because the window's user event acts on it, as a click on
        // the list entry would.
        Put(list, "selected", Num(at));
        Call(g_Func_event_user, {Num(1)}, InstanceOf(window));
        frames(2);
        const ZVRValue editor = FieldOf(InstanceOf(window), "grades_id");
        // A failed assertion leaves only this lambda: the body is skipped, and the test goes on
        // after OnGradingPage with a recorded failure.
        ASSERT_NE(InstanceOf(editor), nullptr);
        body(editor, frames);
    });
}

TEST(GradeRangesEditor, OpensWithOneWidgetRowPerTableRowLaidOutEvenly) {
    OnGradingPage([&](const ZVRValue& editor, const HarnessFrames&) {
        EXPECT_EQ(Table(), kDefault);
        EXPECT_EQ(Shown(editor), kDefault);
        const double top = Get(editor, "y");
        for (int i = 0; i < WidgetRows(editor); ++i) {
            SCOPED_TRACE(i);
            const ZVRValue low = Widget(editor, i, 0), high = Widget(editor, i, 1), field = Widget(editor, i, 2);
            // Row 0 starts 7.5 + 5 = 12.5 below the editor's top, which leaves room for the add
            // icon, and row 1 at 37.5.
            EXPECT_EQ(Get(low, "y"), top + kLine / 2 + 5 + i * (kLine + 10));
            EXPECT_EQ(Get(low, "x"), Get(editor, "x") + 5 + kLine);
            // Strictly greater, because the dash is drawn in the gap between the two counters and
            // the equals sign in the gap before the field.
            EXPECT_GT(Get(high, "x"), Get(low, "x") + Get(low, "w"));
            EXPECT_GT(Get(field, "x"), Get(high, "x") + Get(high, "w"));
            // The field leaves the insert icon its room inside the block.
            EXPECT_EQ(Get(field, "x") + Get(field, "w") + 5 + kLine + 5, Get(editor, "x") + Get(editor, "w"));
        }
        // For twelve rows this is 12.5 + 12 * 25 = 312.5.
        EXPECT_EQ(Get(editor, "h"), kLine / 2 + 5 + 12 * (kLine + 10));
        const ZVRValue window = First(kWindow);
        EXPECT_EQ(Get(editor, "x") + Get(editor, "w"), Get(window, "x") + Get(window, "w"));
    });
}

TEST(GradeRangesEditor, TheIconsAddInsertAndRemoveRows) {
    struct Case {
        const char* what;
        std::function<Point(const ZVRValue&)> icon;
        // Two neighbouring rows starting at atRow. The two lists differ only where the step
        // repairs a reversed range.
        Texts clicked, stepped;  // the first rows after the click, and after a step
        size_t rows;
        int atRow;  // where `clicked`/`stepped` start
    };
    // An inserted row takes its lowest from the row above and its highest from the row below.
    // Between 90-100 and 85-89 that gives 90-89, which the next step turns into 90-90. Below the
    // last row there is no highest to take, and the new row is 0-0.
    const Case cases[] = {
        {"add on top", AddIcon, {"100-100=", "90-100=A+"}, {"100-100=", "90-100=A+"}, 13, 0},
        {"insert below A+",
         [](const ZVRValue& e) { return InsertIcon(e, 0); },
         {"90-89=", "85-89=A"},
         {"90-90=", "85-89=A"},
         13,
         1},
        {"insert below F",
         [](const ZVRValue& e) { return InsertIcon(e, 11); },
         {"0-49=F", "0-0="},
         {"0-49=F", "0-0="},
         13,
         11},
        {"remove A",
         [](const ZVRValue& e) { return RemoveIcon(e, 1); },
         {"90-100=A+", "80-84=A-"},
         {"90-100=A+", "80-84=A-"},
         11,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnGradingPage([&](const ZVRValue& editor, const HarnessFrames& frames) {
            // Taken before the click, since the checks below need the number of counters and the
            // widgets as they were with twelve rows.
            const double counters = Number(Builtin("instance_number", {Num(kCounter)}));
            const ZVRValue belowRemoved = Widget(editor, 2, 0);
            const double secondRowY = Get(Widget(editor, 1, 0), "y");
            Click(Inside(c.icon(editor)));
            Texts table = Table();
            // Guards the iterator arithmetic that follows: with atRow 11 the two compared rows are
            // 11 and 12, which exist only in a table of 13.
            ASSERT_EQ(table.size(), c.rows);
            EXPECT_EQ(Texts(table.begin() + c.atRow, table.begin() + c.atRow + 2), c.clicked);
            EXPECT_EQ(WidgetRows(editor), int(c.rows));
            // Two counters per row: 13 rows give +2, and 11 rows give -2, so a removed row must
            // also destroy its counters. The cast to int keeps 11 - 12 from wrapping around as an
            // unsigned value.
            EXPECT_EQ(Number(Builtin("instance_number", {Num(kCounter)})), counters + 2.0 * (int(c.rows) - 12));
            frames(1);
            table = Table();
            EXPECT_EQ(Texts(table.begin() + c.atRow, table.begin() + c.atRow + 2), c.stepped);
            EXPECT_EQ(Shown(editor), table);
            // The layout ran: the last row sits one row below the one before.
            const int last = WidgetRows(editor) - 1;
            EXPECT_EQ(Get(Widget(editor, last, 0), "y") - Get(Widget(editor, last - 1, 0), "y"), kLine + 10);
            if (c.rows == 11) {
                // The widget that was in row 2 is now in row 1 under the same id, so the rows
                // below are moved and not created again.
                EXPECT_EQ(Number(Widget(editor, 1, 0)), Number(belowRemoved)) << "the rows below move up";
                EXPECT_EQ(Get(belowRemoved, "y"), secondRowY);
            }
        });
    }
}

TEST(GradeRangesEditor, AddingOnTopGivesTheTopPercentagesTheEmptyLetter) {
    OnGradingPage([&](const ZVRValue& editor, const HarnessFrames& frames) {
        Click(Inside(AddIcon(editor)));
        frames(1);
        // The new 100-100 row comes before 90-100, and the first row that holds the percentage
        // decides, so 100 loses its A+ while 95 keeps it.
        EXPECT_EQ(TextOf(Script(ktl_Script_sc_grade_letter, {Num(100)})), "");
        EXPECT_EQ(TextOf(Script(ktl_Script_sc_grade_letter, {Num(95)})), "A+");
    });
}

TEST(GradeRangesEditor, RemovingTheLastRowResetsIt) {
    OnGradingPage(
        [&](const ZVRValue& editor, const HarnessFrames& frames) {
            // Kept to show that the reset reuses the row's widgets. The table never becomes empty:
            // its only row turns into 0-100 without a letter.
            const ZVRValue low = Widget(editor, 0, 0);
            Click(Inside(RemoveIcon(editor, 0)));
            EXPECT_EQ(Table(), Texts{"0-100="});
            for (int column : {0, 1})
                EXPECT_TRUE(Truthy(FieldOf(InstanceOf(Widget(editor, 0, column)), "update")))
                    << "the counter repaints its reset number, column " << column;
            frames(1);
            EXPECT_EQ(Table(), Texts{"0-100="});
            EXPECT_EQ(Shown(editor), Texts{"0-100="});
            EXPECT_EQ(Number(Widget(editor, 0, 0)), Number(low)) << "the row's widgets stay";
        },
        [] {
            // A single row whose bounds and letter all differ from the reset values, so that each
            // part of the reset is visible.
            SetGlobal("grade_ranges", Array({Array({Num(40), Num(60), Text("Pass")})}));
        });
}

TEST(GradeRangesEditor, AClickOnNoIconChangesNothing) {
    OnGradingPage([&](const ZVRValue& editor, const HarnessFrames& frames) {
        const Point add = AddIcon(editor), remove = RemoveIcon(editor, 3), insert = InsertIcon(editor, 3);
        // Each point misses by a small step: 1 left of the add icon, 1 right of a remove icon (the
        // counters start 4 further on), 1 below an insert icon (the next one starts 9 lower), and
        // 1 left of the editor.
        for (const Point p : {Point{add.x - 1, add.y + 1}, Point{remove.x + kLine + 1, remove.y + 1},
                              Point{insert.x + 2, insert.y + kLine + 1}, Point{Get(editor, "x") - 1, remove.y}}) {
            Click(p);
            frames(1);
            EXPECT_EQ(Table(), kDefault) << p.x << "," << p.y;
            EXPECT_EQ(WidgetRows(editor), 12);
        }
        // Edges count: the icon's far corner is on it.
        Click({remove.x + kLine, remove.y + kLine});
        // This click comes last because it does remove row 3, which would spoil the comparisons
        // with the default table.
        EXPECT_EQ(Table().size(), 11u);
    });
}

TEST(GradeRangesEditor, TheBoundJustChangedWinsAndTheOtherFollows) {
    struct Case {
        // Each case starts from 85-89. Raising the lowest to 95 passes 89 and drags the highest
        // along to 95; lowering the highest to 70 passes 85 and drags the lowest down to 70.
        // Changes that keep the order leave the other bound alone.
        const char* what;
        int column;
        double number;
        const char* row;
    } const cases[] = {
        {"lowest raised above the highest", 0, 95, "95-95=A"},
        {"lowest raised within the range", 0, 86, "86-89=A"},
        {"highest lowered below the lowest", 1, 70, "70-70=A"},
        {"highest raised", 1, 92, "85-92=A"},
    };
    OnGradingPage([&](const ZVRValue& editor, const HarnessFrames& frames) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Puts row 1 back to 85-89, since the previous case left its own range there. Both
            // counters are flagged as changed so that the step takes over both numbers.
            Put(Widget(editor, 1, 0), "number", Num(85));
            Put(Widget(editor, 1, 1), "number", Num(89));
            Put(Widget(editor, 1, 0), "change", ZVRValue::Bool(true));
            Put(Widget(editor, 1, 1), "change", ZVRValue::Bool(true));
            frames(1);
            ASSERT_EQ(Table()[1], "85-89=A");
            Put(Widget(editor, 1, c.column), "number", Num(c.number));
            // Only the edited counter is flagged; the flag tells the step which bound wins, and
            // the step clears it again.
            Put(Widget(editor, 1, c.column), "change", ZVRValue::Bool(true));
            frames(1);
            EXPECT_EQ(Table()[1], c.row);
            EXPECT_EQ(Shown(editor)[1], c.row);
            EXPECT_FALSE(Truthy(FieldOf(InstanceOf(Widget(editor, 1, c.column)), "change")));
            // Row 1 reaches 95 and 92 in two of the cases and then overlaps 90-100, yet row 0
            // keeps its bounds.
            EXPECT_EQ(Table()[0], "90-100=A+") << "other rows are never compared";
        }
        // A letter edit leaves the bounds alone: 85-92 is what the last case above left in the
        // row.
        Put(Widget(editor, 1, 2), "text_actual", Text("Very good"));
        Put(Widget(editor, 1, 2), "change", ZVRValue::Bool(true));
        frames(1);
        EXPECT_EQ(Table()[1], "85-92=Very good");
    });
}

// Both counters of a new row start changed, so the lowest wins: the
// highest is raised to it.
TEST(GradeRangesEditor, AReversedRowIsRepairedInTheFirstStep) {
    OnGradingPage(
        [&](const ZVRValue& editor, const HarnessFrames&) {
            // No further frame is needed, because OnGradingPage has already run two frames with
            // the editor present: 80-70 has become 80-80.
            EXPECT_EQ(Table(), (Texts{"90-100=A", "80-80=B"}));
            EXPECT_EQ(Shown(editor), Table());
        },
        [] {
            SetGlobal("grade_ranges",
                      Array({Array({Num(90), Num(100), Text("A")}), Array({Num(80), Num(70), Text("B")})}));
        });
}

TEST(GradeRangesEditor, CancellingThePreferencesRestoresTheTableHandedOverAtCreation) {
    for (const char* how : {"cancel", "ok"}) {
        SCOPED_TRACE(how);
        // Filled inside the run and checked after it. If the body stops early it remains empty,
        // and both branches below then fail.
        Texts after;
        OnGradingPage([&](const ZVRValue& editor, const HarnessFrames& frames) {
            // A typed letter first (a write into the table as it stands), then
            // a new row.
            Put(Widget(editor, 0, 2), "text_actual", Text("Top"));
            Put(Widget(editor, 0, 2), "change", ZVRValue::Bool(true));
            // The step must carry the letter into the table before the click inserts a row, so
            // that Cancel has to undo two kinds of change: an edited row and an added one.
            frames(1);
            Click(Inside(InsertIcon(editor, 0)));
            frames(1);
            ASSERT_EQ(Table().size(), 13u);
            ASSERT_EQ(Table()[0], "90-100=Top");
            const ZVRValue window = First(kWindow);
            // The window's click event finds the button through this flag, so it is set
            // beforehand; the mouse position in the event can then stay at 0, 0.
            Put(FieldOf(InstanceOf(window), std::string(how) == "cancel" ? "button_1" : "button_0"), "pressed",
                ZVRValue::Bool(true));
            Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
            after = Table();
        });
        if (std::string(how) == "cancel") {
            // Both the letter "Top" and the thirteenth row must be gone, so neither may have
            // reached the table that was handed to the window.
            EXPECT_EQ(after, kDefault);
        } else {
            ASSERT_EQ(after.size(), 13u);
            EXPECT_EQ(after[0], "90-100=Top");
        }
    }
}

// The block as drawn, the pointer on the second row's remove icon: the lit
// icon is full red, the separators sit in the gaps between the row's
// widgets, and the editor draws nothing outside its rectangle (a frame with
// the editor hidden differs only inside it).
TEST(GradeRangesEditor, TheBlockAsDrawn) {
    OnGradingPage([&](const ZVRValue& editor, const HarnessFrames& frames) {
        // Remove icons are 15 high and 25 apart, so the two areas counted below do not overlap.
        const Point hovered = RemoveIcon(editor, 1), dim = RemoveIcon(editor, 0);
        Harness_Act(R"([{"pointer": [)" + std::to_string(int(hovered.x + kLine / 2)) + ", " +
                    std::to_string(int(hovered.y + kLine / 2)) + R"(]}, {"steps": 2}])");
        frames(1);
        const HarnessFrame frame = Harness_Frame();
        std::cout << "frame written to " << frame.SavePNG("grade_ranges") << "\n";
        ASSERT_FALSE(frame.Empty());
        // Counts pixels of exactly this colour, so a half-transparent icon, blended with what lies
        // behind it, contributes none.
        const auto redPixels = [&](Point icon) {
            int red = 0;
            for (int y = int(icon.y); y < int(icon.y + kLine); ++y)
                for (int x = int(icon.x); x < int(icon.x + kLine); ++x) red += frame.At(x, y) == 0x0000FFu;
            return red;
        };
        EXPECT_GT(redPixels(hovered), 10) << "the icon under the pointer is drawn at full alpha";
        EXPECT_EQ(redPixels(dim), 0) << "the others at half alpha";

        // A pixel in the last 5 columns of the block, to the right of the icons, where only the
        // background shows.
        const uint32_t background = *frame.At(Get(editor, "x") + Get(editor, "w") - 1, Get(editor, "y") + 1);
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const ZVRValue low = Widget(editor, row, 0), high = Widget(editor, row, 1), field = Widget(editor, row, 2);
            const int top = int(Get(field, "y")), bottom = int(Get(field, "y") + kLine - 1);
            // Searches the strip from the right edge of one counter to just before the next for
            // pixels that differ from the background; no box means that nothing was drawn there.
            const std::optional<HarnessBox> dash = frame.BoundingBox(
                {int(Get(low, "x") + Get(low, "w")), top, int(Get(high, "x")) - 1, bottom}, background);
            const std::optional<HarnessBox> equals = frame.BoundingBox(
                {int(Get(high, "x") + Get(high, "w")), top, int(Get(field, "x")) - 1, bottom}, background);
            EXPECT_TRUE(dash.has_value()) << "\" -\" between the counters";
            EXPECT_TRUE(equals.has_value()) << "\" =\" between the highest counter and the letter field";
            if (row > 0) {
                EXPECT_EQ(Get(low, "y") - Get(Widget(editor, row - 1, 0), "y"), kLine + 10);
            }
        }

        // Only the editor is hidden, so a pixel that differs between the two frames belongs to its
        // own drawing.
        Put(editor, "visible", ZVRValue::Bool(false));
        frames(1);
        const HarnessFrame hidden = Harness_Frame();
        ASSERT_EQ(hidden.width, frame.width);
        const double x1 = Get(editor, "x"), y1 = Get(editor, "y");
        const double x2 = x1 + Get(editor, "w"), y2 = y1 + Get(editor, "h");
        // Without this flag an editor that draws nothing would pass, as the two frames would then
        // be equal.
        bool drewInside = false;
        for (int y = 0; y < int(frame.roomHeight); ++y) {
            for (int x = 0; x < int(frame.roomWidth); ++x) {
                if (frame.At(x, y) == hidden.At(x, y)) continue;
                const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
                drewInside = drewInside || inside;
                // Stops at the first stray pixel instead of reporting each one.
                ASSERT_TRUE(inside) << "drawn outside the block at " << x << "," << y;
            }
        }
        EXPECT_TRUE(drewInside);
    });
}

}  // namespace GradeRangesTestLocal
}  // namespace
