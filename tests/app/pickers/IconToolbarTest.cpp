// The icon toolbar in the rooms that place it: its entries by room, which
// square a press lands on, the actions of the entries, Ctrl+P, and the tint
// under the pointer. The toolbar asks for `sc_print` by name; each print
// begins by asking for the save panel, whose calls the tests count (the
// panel answers nothing, so no print goes further).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/harness/CourseRoomPage.h"
#include "tests/app/pickers/WidgetScene.h"

namespace {

using namespace widgettest;
using apptest::Builtin;
using uitest::Frame;
using uitest::Left;
using Labels = std::vector<std::string>;

constexpr int kIconToolbar = 68, kTextToolbar = 69, kCourse = 20;
constexpr double kBarY = 100;

void SignIn(bool student = false) {
    tovarin::rt::SetGlobal(
        "accounts", tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(student),
                                                            Text("ann@x.org"), Text("pw"), ZVRValue::Bool(true)})}));
}

// Enters the room and moves its icon toolbar (made there when the room
// places none) to (0, kBarY); the text toolbar, placed at the top, stays.
// The course room's page, laid out where the bar is put, is taken down.
ZVRValue EnterRoom(const HarnessFrames& frames, double room) {
    SignIn();
    Builtin("room_goto", {Num(room)});
    frames(2);
    if (room == kRoomCourseEditor) apptest::TakeDownCoursePage(frames);
    ZVRValue bar = FirstOf(kIconToolbar);
    if (tovarin::rt::Number(bar, -1) < 0) bar = Make(kIconToolbar, 0, 0);
    Put(bar, "y", kBarY);
    return bar;
}

Labels TextsOf(const ZVRValue& array) {
    Labels out;
    for (int i = 0; i < tovarin::rt::Length(array); ++i)
        out.push_back(tovarin::rt::TextOf(tovarin::rt::Element(array, i)));
    return out;
}

int Count(const std::vector<std::string>& calls, const std::string& text) {
    int n = 0;
    for (const std::string& call : calls) n += call == text;
    return n;
}

// The left edge of a slot's square, as the toolbar places it.
double SquareLeft(const ZVRValue& bar, double slot) {
    const double h = Real(bar, "h");
    return slot > 0 ? Real(bar, "x") + (h + 10) * (slot - 1) : Real(bar, "x") + Real(bar, "w") - (h + 10) * -slot;
}

TEST(IconToolbar, TheEntriesExistInTheFourMainRoomsOnly) {
    const Labels labels{"Print", "Settings", "Sync", "Report bug", "Help", "About"};
    for (double room : {4, 6, 7, 9, 8}) {
        SCOPED_TRACE(room);
        Labels names;
        std::vector<double> slots;
        double count = -1, x = 0, w = 0, h = 0, roomWidth = 0, line = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue bar = EnterRoom(frames, room);
            names = TextsOf(Get(bar, "menu_name"));
            for (int i = 0; i < tovarin::rt::Length(Get(bar, "menu_x")); ++i)
                slots.push_back(tovarin::rt::Number(tovarin::rt::Element(Get(bar, "menu_x"), i)));
            count = tovarin::rt::Length(Get(bar, "menu"));
            x = Real(bar, "x");
            w = Real(bar, "w");
            h = Real(bar, "h");
            roomWidth = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
            line = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        });
        const bool main = room != 8;
        EXPECT_EQ(names, main ? labels : Labels{});
        const std::vector<double> mainSlots{1, 2, 3, -1, -2, -3};
        EXPECT_EQ(slots, main ? mainSlots : std::vector<double>());
        EXPECT_EQ(count, main ? 6 : 0);
        // The main rooms' layout gives the strip the menu bar's row up to the
        // room's right edge; elsewhere it keeps the size its Create gave it.
        if (main) {
            EXPECT_DOUBLE_EQ(x + w, roomWidth);
            EXPECT_EQ(h, line);
        } else {
            EXPECT_DOUBLE_EQ(w, roomWidth * 2 / 3);
            EXPECT_EQ(h, 2 * line);
        }
    }
}

// A press selects the square it lands on: its left column and bottom row
// included, the column x + h and the 10 px gaps not.
TEST(IconToolbar, APressSelectsTheSquareUnderIt) {
    // The pointer at (left + xh * h + dx, y + yh * h + dy) of the slot's square.
    struct Case {
        const char* name;
        double slot, xh, dx, yh, dy;
        const char* selected;
    } const cases[] = {
        {"Sync's top-left corner", 3, 0, 0, 0, 0, "Sync"},
        {"Sync's bottom row", 3, 0, 5, 1, 0, "Sync"},
        {"Sync's last column", 3, 1, -1, 0, 5, "Sync"},
        {"the column x + h of Sync", 3, 1, 0, 0, 5, ""},
        {"the gap after Sync", 3, 1, 5, 0, 5, ""},
        {"below the strip", 3, 0, 5, 1, 1, ""},
        {"Help", -2, 0, 5, 0, 5, "Help"},
        {"Report bug", -1, 0, 5, 0, 5, "Report bug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string selected = "?";
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue bar = EnterRoom(frames, 4);
            const double h = Real(bar, "h");
            const double x = SquareLeft(bar, c.slot) + c.xh * h + c.dx, y = kBarY + c.yh * h + c.dy;
            PlayFrames({{0, int(x), int(y), Left::Down}, {100, int(x), int(y), Left::Up}});
            selected = tovarin::rt::TextOf(Get(bar, "selected"));
        });
        EXPECT_EQ(selected, c.selected);
    }
}

// "Settings" hands the accent and its title to the dialog window, carries
// the last course date over, saves the courses and asks for the
// preferences room; "About" does the same for room 0 without the date; the
// other entries only trace their label.
TEST(IconToolbar, TheEntriesOpenTheirPagesOrOnlyTrace) {
    struct Case {
        const char* label;
        double slot;
        const char* title;
        double room, latest;
        bool saved;
    } const cases[] = {
        {"Settings", 2, "Settings", 12, 46000, true}, {"About", -3, "About", 0, 0, true}, {"Sync", 3, "", 4, 0, false},
        {"Report bug", -1, "", 4, 0, false},          {"Help", -2, "", 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string title;
        double colour = -1, accent = -2, latest = -1, room = -1;
        bool saved = false;
        std::vector<std::string> traces;
        Harness_Run(R"({"debug": true})", [&](const HarnessFrames& frames) {
            // The account's records (persistent) come before the room: a new
            // events store has the view entered again.
            const ZVRValue store = Make(kEventsStore, 0, 0);
            Put(store, "latest_course_date", 46000);
            // Already planned: entering the days view re-plans only after a load.
            tovarin::rt::SetInstanceVariable(store, "uninitiated", ZVRValue::Bool(false));
            Put(Make(kCourse, 0, 0), "unique_id", Text("c1"));
            const ZVRValue bar = EnterRoom(frames, 4);
            tovarin::rt::SetGlobal("accent", Num(0x2080F0));
            const double x = SquareLeft(bar, c.slot) + 5;
            apptest::BuiltinSpy trace("show_debug_message", true);
            PlayFrames({{0, int(x), int(kBarY + 5), Left::Down}, {100, int(x), int(kBarY + 5), Left::Up}});
            traces = trace.Calls();
            const ZVRValue controller = FirstOf(kController);
            title = tovarin::rt::TextOf(Get(controller, "window_title"));
            colour = Real(controller, "window_color");
            accent = tovarin::rt::Number(tovarin::rt::Global("accent"));
            latest = Real(controller, "latest_course_date");
            saved = tovarin::rt::Truthy(Builtin("file_exists", {Text("ann@x.org/c1.course")}));
            frames(3);
            room = Room();
        });
        EXPECT_EQ(Count(traces, c.label), 1);
        EXPECT_EQ(title, c.title);
        if (c.saved) {
            EXPECT_EQ(colour, accent);
        }
        EXPECT_EQ(latest, c.latest);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(room, c.room);
    }
}

// "Print" and Ctrl+P: held three steps, Ctrl+P prints three times, also
// under a question window, where a press on "Print" is ignored. In the
// course editor room neither prints.
TEST(IconToolbar, CtrlPPrintsEveryStepItIsHeldAndAPressOnPrintPrintsOnce) {
    struct Case {
        const char* name;
        double room;
        bool question;
        int pressPrints, keyPrints;
    } const cases[] = {
        {"days view", 4, false, 1, 3},
        {"under a question window", 4, true, 0, 3},
        {"course editor", 8, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pressPrints = -1, keyPrints = -1;
        Harness_Run(R"({"debug": true})", [&](const HarnessFrames& frames) {
            const ZVRValue bar = EnterRoom(frames, c.room);
            if (c.question) OpenQuestion();
            {
                apptest::BuiltinSpy panel("get_save_filename");
                const int print = int(SquareLeft(bar, 1)) + 5;
                PlayFrames({{0, print, int(kBarY + 5), Left::Down}, {100, print, int(kBarY + 5), Left::Up}});
                pressPrints = int(panel.Calls().size());
            }
            apptest::BuiltinSpy panel("get_save_filename");
            Act(json::array({{{"pointer", {600, 600}}},
                             {{"key_down", 17}},
                             {{"key_down", 80}},
                             {{"steps", 3}},
                             {{"key_up", 80}},
                             {{"steps", 1}},
                             {{"key_up", 17}},
                             {{"steps", 1}}}));
            keyPrints = int(panel.Calls().size());
        });
        EXPECT_EQ(pressPrints, c.pressPrints);
        EXPECT_EQ(keyPrints, c.keyPrints);
    }
}

// The square under the pointer is tinted with the accent at the highlight's
// opacity; not while the pointer is outside the window, nor in a room
// without entries.
TEST(IconToolbar, TheSquareUnderThePointerIsTintedWhileThePointerIsInTheWindow) {
    struct Case {
        const char* name;
        double room;
        bool outside;
        bool tinted;
    } const cases[] = {
        {"days view", 4, false, true},
        {"pointer outside the window", 4, true, false},
        {"course editor", 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t inside = 0, tint = 0, between = 0, rule = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue bar = EnterRoom(frames, c.room);
            // Without a text toolbar the controller leaves `out_of_window` as set;
            // the sidebar, which draws where the test puts the strip, stands aside.
            Builtin("instance_destroy", {Num(kTextToolbar)});
            Builtin("instance_destroy", {Num(kSidebar)});
            tovarin::rt::SetGlobal("out_of_window", ZVRValue::Bool(c.outside));
            tovarin::rt::SetGlobal("accent", Num(0x2080F0));
            const double h = Real(bar, "h"), left = SquareLeft(bar, 3);
            Act(json::array({{{"pointer", {left + 5, kBarY + 5}}}, {{"steps", 2}}}));
            const HarnessFrame f = Shot(c.room == 8 ? "icon_toolbar_room8" : "icon_toolbar_sync");
            inside = *f.At(left + h / 2, kBarY + h / 2);
            between = *f.At(left - 5, kBarY + h / 2);
            // The rule at y + h lands on that row or the one above it.
            rule = *f.At(700, kBarY + h) == 0xFFFFFFu ? *f.At(700, kBarY + h - 1) : *f.At(700, kBarY + h);
            tint = Merge(uint32_t(tovarin::rt::Number(tovarin::rt::Global("primary"))), 0x2080F0,
                         tovarin::rt::Number(tovarin::rt::Global("alpha_highlight")));
        });
        EXPECT_EQ(between, 0xFFFFFFu);
        EXPECT_EQ(rule, 0xC0C0C0u);
        EXPECT_TRUE(c.tinted ? Near(inside, tint, 2) : inside == 0xFFFFFFu) << std::hex << inside;
    }
}

}  // namespace
