// The two toolbars as a signed-in person meets them in the main rooms at the
// default window: the icon squares stand in the menu bar's row right of the
// menu titles and show their pictures, the header below the bar is left
// whole (no strip drawn over the navigation row, no rule across it), and a
// click on a menu title opens that menu and nothing else; a click on a
// square runs its entry. Stray input (clicks on no control, double clicks,
// keys under an open message window) changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/harness/MainWindow.h"

namespace {
namespace ToolbarsInWindowTestLocal {

using namespace mainwindow;

constexpr int kIconToolbar = 68, kMenuBar = 69, kViewPicker = 71, kMonth = 51;
constexpr uint32_t kLightGrey = 0xC0C0C0;

struct RoomCase {
    const char* name;
    double room, days;
};
constexpr RoomCase kRooms[] = {{"month", kRoomMonth, 7},
                               {"week", kRoomDays, 7},
                               {"day", kRoomDays, 1},
                               {"year", kRoomYear, 7},
                               {"dashboard", kRoomDashboard, 7}};

// The right end of the menu bar's last title cell.
double TitlesEnd() {
    CInstance* bar = First(kMenuBar);
    apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
    double end = Field(bar, "x");
    const ZVRValue menus = tovarin::rt::FieldOf(bar, "menu");
    for (int i = 0; i < tovarin::rt::Length(menus); ++i)
        end += tovarin::rt::Number(
                   apptest::Builtin("string_width", {tovarin::rt::Element(tovarin::rt::Element(menus, i), 0)})) +
               20;
    return end;
}

double SquareLeft(CInstance* strip, int i) {
    const double slot = tovarin::rt::Number(tovarin::rt::Element(tovarin::rt::FieldOf(strip, "menu_x"), i));
    const double x = Field(strip, "x"), w = Field(strip, "w"), h = Field(strip, "h");
    return slot > 0 ? x + (h + 10) * (slot - 1) : x + w - (h + 10) * -slot;
}

TEST(ToolbarsInWindow, TheSquaresShowTheirPicturesInTheMenuRowAndTheHeaderStaysWhole) {
    for (const RoomCase& c : kRooms) {
        SCOPED_TRACE(c.name);
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            SignIn("Ada Lovelace", "ada@x.org", false);
            Enter(frames, c.room, c.days);
            Pointer().MoveTo(600, 600, 2);
            const HarnessFrame frame = Picture(std::string("toolbars_") + c.name);
            CInstance* strip = First(kIconToolbar);
            CInstance* bar = First(kMenuBar);
            ASSERT_NE(strip, nullptr);
            const double primary = Global("primary"), e = Global("event_height_max");
            EXPECT_EQ(Field(strip, "y"), Field(bar, "y"));
            EXPECT_EQ(Field(strip, "h"), Field(bar, "h"));
            const double h = Field(strip, "h");
            for (int i = 0; i < 6; ++i) {
                const double left = SquareLeft(strip, i);
                // Never under a title, never past the room's right edge.
                EXPECT_GT(left, TitlesEnd()) << i;
                EXPECT_LE(left + h, 1024) << i;
                // The square shows its picture: ink inside, clear of its edges.
                const auto ink = frame.BoundingBox(
                    {int(left) + 2, int(Field(strip, "y")) + 2, int(left + h) - 2, int(Field(strip, "y") + h) - 2},
                    uint32_t(primary));
                EXPECT_TRUE(ink.has_value()) << "square " << i << " draws nothing";
            }
            // Between the bar's rule and the view picker's top edge nothing
            // of the toolbars is drawn: at the old strip's rule (2 rows of
            // text down) the gap between the title and the view picker is
            // the background, not a grey line.
            const double gapX = Field(First(kViewPicker), "x") - 12;
            EXPECT_EQ(frame.At(gapX, 2 * e), uint32_t(primary)) << "a rule crosses the header";
            EXPECT_NE(frame.At(gapX, 2 * e), kLightGrey);
        });
    }
}

// The navigation row's buttons are whole: their top rows show the button's
// fill, not a band of the background.
TEST(ToolbarsInWindow, TheMonthHeadersButtonsAreNotCoveredByABand) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Ada Lovelace", "ada@x.org", false);
        Enter(frames, kRoomMonth);
        Pointer().MoveTo(600, 600, 2);
        const HarnessFrame frame = Picture("toolbars_month_header");
        const ZVRValue today = tovarin::rt::FieldOf(First(kMonth), "today_id");
        const double x = Field(today, "x"), y = Field(today, "y"), w = Field(today, "w");
        // The caption is centred: the corners show the fill.
        for (const double dy : {2.0, 6.0, 10.0})
            EXPECT_EQ(frame.At(x + 3, y + dy), uint32_t(Global("accent"))) << "row " << dy;
        EXPECT_EQ(frame.At(x + w - 4, y + 2), uint32_t(Global("accent")));
    });
}

// A click on "File" or "Tools" opens that menu and runs no square: no save
// panel, no room change. A click on a square runs its entry.
TEST(ToolbarsInWindow, TitlesOpenTheirMenusAndSquaresRunTheirEntries) {
    double afterFile = -1, afterTools = -1, roomAfterTitles = -1, roomAfterSettings = -1;
    int panelsAfterTitles = -1, panelsAfterPrint = -1;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Ada Lovelace", "ada@x.org", false);
        Enter(frames, kRoomMonth);
        CInstance* bar = First(kMenuBar);
        CInstance* strip = First(kIconToolbar);
        const double row = Field(bar, "y") + Field(bar, "h") / 2;
        Pointer p;
        apptest::BuiltinSpy panel("get_save_filename");
        apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
        const double fileCell = tovarin::rt::Number(apptest::Builtin("string_width", {Text("File")})) + 20;
        p.Click(Field(bar, "x") + fileCell / 2, row);  // "File"
        afterFile = Field(bar, "selected_1");
        p.Click(Field(bar, "x") + fileCell + 10, row);  // "Tools"
        afterTools = Field(bar, "selected_1");
        p.Click(600, 600);  // closes the list
        frames(3);
        roomAfterTitles = Room();
        panelsAfterTitles = int(panel.Calls().size());
        p.Click(SquareLeft(strip, 0) + Field(strip, "h") / 2, row);  // "Print"
        panelsAfterPrint = int(panel.Calls().size());
        p.Click(SquareLeft(strip, 1) + Field(strip, "h") / 2, row);  // "Settings"
        frames(3);
        roomAfterSettings = Room();
    });
    EXPECT_EQ(afterFile, 0);
    EXPECT_EQ(afterTools, 1);
    EXPECT_EQ(roomAfterTitles, kRoomMonth);
    EXPECT_EQ(panelsAfterTitles, 0);
    EXPECT_EQ(panelsAfterPrint, 1);
    EXPECT_EQ(roomAfterSettings, kRoomPreferences);
}

// Clicks where no control is, a double click on the menu row and on a
// square, and keys typed while a statement window is open: the room, the
// account, the sidebar's rows and the menus stay as they were, and the
// window still takes its own button.
TEST(ToolbarsInWindow, StrayInputChangesNothing) {
    double room = -1, rowsBefore = -1, rowsAfter = -1, open = -2, windows = -1;
    std::string account;
    int panels = -1;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Ada Lovelace", "ada@x.org", false);
        Enter(frames, kRoomMonth);
        CInstance* bar = First(kMenuBar);
        CInstance* strip = First(kIconToolbar);
        rowsBefore = tovarin::rt::Length(tovarin::rt::FieldOf(First(6), "list"));
        apptest::BuiltinSpy panel("get_save_filename");
        const double row = Field(bar, "y") + Field(bar, "h") / 2;
        // Between the titles and the squares, and in the gap between two
        // squares: no control.
        const double gap = SquareLeft(strip, 0) - 5, between = SquareLeft(strip, 1) - 5;
        const int64_t t = 1767268950000000;
        Harness_Act(R"([{"pointer": [)" + std::to_string(gap) + "," + std::to_string(row) + R"(]},
            {"clock": )" +
                    std::to_string(t) +
                    R"(}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1},
            {"clock": )" +
                    std::to_string(t + 100000) +
                    R"(}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1},
            {"pointer": [)" +
                    std::to_string(between) + "," + std::to_string(row) + R"(]},
            {"clock": )" +
                    std::to_string(t + 2000000) +
                    R"(}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1},
            {"clock": )" +
                    std::to_string(t + 2100000) +
                    R"(}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1},
            {"steps": 3}])");
        open = Field(bar, "selected_1");
        // A statement window: keys go nowhere else, the window closes on Enter.
        const ZVRValue statement = apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_11"), Num(73)});
        tovarin::rt::SetInstanceVariable(statement, "title", Text("Note"));
        tovarin::rt::SetInstanceVariable(statement, "text", Text("Saved."));
        frames(2);
        Harness_Act(R"([{"key_down": {"key": 65, "char": "a"}}, {"steps": 1}, {"key_up": 65}, {"steps": 1},
            {"key_down": 17}, {"key_down": 80}, {"steps": 1}, {"key_up": 80}, {"key_up": 17}, {"steps": 1},
            {"key_down": 27}, {"steps": 1}, {"key_up": 27}, {"steps": 1},
            {"key_down": 13}, {"steps": 1}, {"key_up": 13}, {"steps": 3}])");
        windows = tovarin::rt::Number(apptest::Builtin("instance_number", {Num(73)}));
        room = Room();
        rowsAfter = tovarin::rt::Length(tovarin::rt::FieldOf(First(6), "list"));
        account =
            tovarin::rt::TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), 3));
        panels = int(panel.Calls().size());
    });
    EXPECT_EQ(room, kRoomMonth);
    EXPECT_EQ(open, -1);
    EXPECT_EQ(rowsAfter, rowsBefore);
    EXPECT_EQ(account, "ada@x.org");
    EXPECT_EQ(windows, 0) << "Enter closes the statement window";
    // Ctrl+P prints under a message window too, as the toolbar's Ctrl key
    // event does not look for one: one print, one save panel, no room change.
    EXPECT_EQ(panels, 1);
}

}  // namespace ToolbarsInWindowTestLocal
}  // namespace
