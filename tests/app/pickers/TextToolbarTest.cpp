// The text toolbar in the rooms that place it: its menus by room and
// settings, how presses open, switch and close the lists, the entries'
// actions (switching users, forgetting the account, the overlay pages, the
// find and replace panel), modality, and its picture with a list open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/storage/StoredFiles.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/pickers/WidgetScene.h"

namespace {

using namespace widgettest;
using apptest::Builtin;
using uitest::Left;
using Menus = std::vector<std::vector<std::string>>;

constexpr int kIconToolbar = 68, kTextToolbar = 69, kFindReplace = 32, kCalendar = 8, kDaysView = 29, kButton = 4,
              kCheckbox = 10;

ZVRValue Row(const char* name, bool student) {
    return tovarin::rt::Array(
        {ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(student), Text(name), Text("pw"), ZVRValue::Bool(true)});
}
void SignIn(const char* name, bool student = false) {
    tovarin::rt::SetGlobal("accounts", tovarin::rt::Array({Row(name, student)}));
}

// Enters the room; the icon toolbar, placed at the same corner, is taken
// away so that presses on the bar reach this toolbar alone.
ZVRValue EnterRoom(const HarnessFrames& frames, double room) {
    Builtin("room_goto", {Num(room)});
    frames(2);
    Builtin("instance_destroy", {Num(kIconToolbar)});
    ZVRValue bar = FirstOf(kTextToolbar);
    if (tovarin::rt::Number(bar, -1) < 0) bar = Make(kTextToolbar, 0, 0);
    return bar;
}

Menus MenusOf(const ZVRValue& bar) {
    Menus out;
    const ZVRValue menus = Get(bar, "menu");
    for (int i = 0; i < tovarin::rt::Length(menus); ++i) {
        out.emplace_back();
        const ZVRValue menu = tovarin::rt::Element(menus, i);
        for (int j = 0; j < tovarin::rt::Length(menu); ++j)
            out.back().push_back(tovarin::rt::TextOf(tovarin::rt::Element(menu, j)));
    }
    return out;
}

double Width(const std::string& text) {
    Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
    return tovarin::rt::Number(Builtin("string_width", {Text(text)}));
}

// The left edge of title i's cell.
double TitleLeft(const ZVRValue& bar, int i) {
    const Menus menus = MenusOf(bar);
    double x = Real(bar, "x");
    for (int k = 0; k < i; ++k) x += Width(menus[size_t(k)][0]) + 20;
    return x;
}

// A press on title i, or on entry j of the open list.
void PressTitle(const ZVRValue& bar, int i, double ms) {
    ClickAt(ms, int(TitleLeft(bar, i) + 5), int(Real(bar, "y") + 3));
}
void PressEntry(const ZVRValue& bar, int j, double ms) {
    const double top = Real(bar, "y") + j * Real(bar, "h");
    ClickAt(ms, int(Real(bar, "xx2") + 5), int(top + Real(bar, "h") / 2));
}

std::vector<std::string> Names(const ZVRValue& accounts) {
    std::vector<std::string> out;
    for (int i = 0; i < tovarin::rt::Length(accounts); ++i)
        out.push_back(tovarin::rt::TextOf(tovarin::rt::Element(tovarin::rt::Element(accounts, i), 3)));
    return out;
}

TEST(TextToolbar, TheMenusFollowTheRoomAndTheSettings) {
    const Menus main{{"File", "Print (coming soon)", "Switch Users", "Forget Account"},
                     {"Tools", "Export account (Backup)", "Import account", "Preferences"},
                     {"Help", "About"}};
    struct Case {
        const char* name;
        double room;
        bool browser, fromTeacher, dark;
        Menus menus;
    } const cases[] = {
        {"days view", 4, false, false, false, main},
        {"month view, dark", 6, false, false, true, main},
        {"year view", 7, false, false, false, main},
        {"dashboard, in a student's account",
         9,
         false,
         true,
         false,
         {{"File", "Print (coming soon)", "Switch Users"},
          {"Tools", "Export account (Backup)", "Import account", "Preferences"},
          {"Help", "About"}}},
        {"month view in a browser",
         6,
         true,
         false,
         false,
         {{"File", "Switch Users", "Forget Account"}, {"Tools", "Preferences"}, {"Help", "About"}}},
        {"course editor", 8, false, false, false, {{"File", "Import Unit", "Export Unit"}, {"Edit", "Find & Replace"}}},
        {"course editor in a browser", 8, true, false, false, {{"File"}, {"Edit", "Find & Replace"}}},
        {"login", 11, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menus menus;
        std::vector<double> widths, expected;
        double accent = -1, w = -1, roomWidth = -2, h = -1, line = -2, open = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn("ann@x.org");
            EnterRoom(frames, c.room);
            // A bar made now reads the settings as they are (entering a room
            // may reset some of them).
            Builtin("instance_destroy", {Num(kTextToolbar)});
            tovarin::rt::SetGlobal("not_a_browser", ZVRValue::Bool(!c.browser));
            tovarin::rt::SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(c.fromTeacher));
            tovarin::rt::SetGlobal("terminology_course", Text("Unit"));
            tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(c.dark));
            const ZVRValue bar = Make(kTextToolbar, 0, 0);
            frames(1);
            menus = MenusOf(bar);
            const ZVRValue w2 = Get(bar, "w2");
            for (int i = 0; i < tovarin::rt::Length(w2); ++i)
                widths.push_back(tovarin::rt::Number(tovarin::rt::Element(w2, i)));
            for (const auto& menu : menus) {
                double widest = 0;
                for (const std::string& s : menu) widest = std::max(widest, Width(s) + 20);
                expected.push_back(widest);
            }
            accent = Real(bar, "color_accent");
            w = Real(bar, "w");
            h = Real(bar, "h");
            roomWidth = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
            line = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
            open = Real(bar, "selected_1");
            if (c.menus.empty()) {
                EXPECT_EQ(Real(bar, "w2"), 0);
            }
        });
        EXPECT_EQ(menus, c.menus);
        EXPECT_EQ(widths, expected);
        EXPECT_EQ(accent, c.dark ? 0x404040 : 0xC0C0C0);
        EXPECT_EQ(w, roomWidth);
        EXPECT_EQ(h, line);
        EXPECT_EQ(open, -1);
    }
}

// Presses on titles open, close and switch the lists at once; any other
// press leaves the list open for the rest of its step and closes it in the
// next. The row y + h belongs to the titles.
TEST(TextToolbar, PressesOpenSwitchAndCloseTheLists) {
    struct Press {
        enum Kind { Title, Away, BarEnd, TitleBottomRow } kind;
        int title = 0;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        double afterPress, nextStep;
    } const cases[] = {
        {"a title opens its list", {{Press::Title, 0}}, 0, 0},
        {"the open title closes it at once", {{Press::Title, 0}, {Press::Title, 0}}, -1, -1},
        {"another title switches", {{Press::Title, 0}, {Press::Title, 1}}, 1, 1},
        {"a press elsewhere closes it a step later", {{Press::Title, 2}, {Press::Away}}, 2, -1},
        {"a press on the bar past the titles too", {{Press::Title, 1}, {Press::BarEnd}}, 1, -1},
        {"the row y + h is the title's", {{Press::Title, 0}, {Press::TitleBottomRow, 0}}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double afterPress = -2, nextStep = -2, chosen = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn("ann@x.org");
            const ZVRValue bar = EnterRoom(frames, 4);
            const double y = Real(bar, "y"), h = Real(bar, "h");
            double ms = 0;
            for (const Press& p : c.presses) {
                const double x = TitleLeft(bar, p.title) + 5;
                const bool last = &p == &c.presses.back();
                std::vector<uitest::Frame> play;
                switch (p.kind) {
                    case Press::Title:
                        play = {{ms, int(x), int(y + 3), Left::Down}};
                        break;
                    case Press::Away:
                        play = {{ms, 700, 500, Left::Down}};
                        break;
                    case Press::BarEnd:
                        play = {{ms, 900, int(y + 3), Left::Down}};
                        break;
                    case Press::TitleBottomRow:
                        play = {{ms, int(x), int(y + h), Left::Down}};
                        break;
                }
                PlayFrames(play);
                if (last) afterPress = Real(bar, "selected_1");
                PlayFrames({{ms + 100, play[0].x, play[0].y, Left::Up}});
                if (last) nextStep = Real(bar, "selected_1");
                ms += 1000;
            }
            chosen = Real(bar, "selected_2");
        });
        EXPECT_EQ(afterPress, c.afterPress);
        EXPECT_EQ(nextStep, c.nextStep);
        EXPECT_EQ(chosen, -1);
    }
}

// "Switch Users" closes the account, reloads `accounts` from the folders and
// enters the login room.
TEST(TextToolbar, SwitchUsersReloadsTheAccountsAndEntersTheLoginRoom) {
    SaveArea area;
    std::vector<std::string> names;
    double room = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn("bob@x.org");
        apptest::Script(ktl_Script_sc_save_account);
        SignIn("ann@x.org");
        apptest::Script(ktl_Script_sc_save_account);
        tovarin::rt::SetGlobal("accounts", tovarin::rt::Array({Row("ann@x.org", false), Row("ghost@x.org", false)}));
        const ZVRValue bar = EnterRoom(frames, 4);
        PressTitle(bar, 0, 0);
        PressEntry(bar, 2, 1000);  // "Switch Users"
        names = Names(tovarin::rt::Global("accounts"));
        frames(1);
        room = Room();
    });
    EXPECT_EQ(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), "bob@x.org"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ann@x.org"), names.end());
    EXPECT_EQ(room, 11);
}

// "Forget Account" leaves the marker, and the account's folder with its
// index entries is gone; the other account stays and the login room comes.
// When the marker cannot be written (here a folder stands where it goes),
// or the account's name would leave the save area, the failure is reported
// and nothing is forgotten.
TEST(TextToolbar, ForgetAccountRemovesTheAccountsFolderOrReportsWhyNot) {
    struct Case {
        const char* name;
        const char* account;
        bool blocked;
        std::vector<std::string> names;
        double room;
        const char* message;
    } const cases[] = {
        {"forgotten", "ann@x.org", false, {"bob@x.org"}, 11, nullptr},
        {"the marker cannot be written",
         "ann@x.org",
         true,
         {"ann@x.org"},
         4,
         "The calendar data is corrupt: failed forget account event"},
        {"a name outside the save area",
         "../ann@x.org",
         false,
         {"../ann@x.org"},
         4,
         "The calendar data is corrupt: refused path ../ann@x.org/delete.info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        std::vector<std::string> names, messages, index;
        double room = -1;
        Harness_Run(R"({"debug": true})", [&](const HarnessFrames& frames) {
            SignIn("bob@x.org");
            apptest::Script(ktl_Script_sc_save_account);
            SignIn("ann@x.org");
            apptest::Script(ktl_Script_sc_save_account);
            if (c.blocked) std::filesystem::create_directories(area.Path("ann@x.org/delete.info"));
            SignIn(c.account);
            const ZVRValue bar = EnterRoom(frames, 4);
            PressTitle(bar, 0, 0);
            apptest::BuiltinSpy shown("show_message");
            PressEntry(bar, 3, 1000);  // "Forget Account"
            messages = shown.Calls();
            names = Names(tovarin::rt::Global("accounts"));
            index = tovarin::storage::IndexEntries();
            frames(1);
            room = Room();
        });
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(room, c.room);
        EXPECT_EQ(messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        const bool gone = !c.blocked && !c.message;
        EXPECT_EQ(area.Has("ann@x.org"), !gone);
        EXPECT_EQ(area.Has("ann@x.org/account.info"), !gone);
        EXPECT_TRUE(area.Has("bob@x.org/account.info"));
        bool annIndexed = false;
        for (const std::string& e : index) annIndexed = annIndexed || e.rfind("ann@x.org/", 0) == 0;
        EXPECT_EQ(annIndexed, !gone);
        EXPECT_FALSE(area.Has("elsewhere"));
    }
}

// "Preferences" hands the sidebar's rows (none in the dashboard) and the
// last course date to the controller and asks for the preferences room;
// "About" asks for room 0.
TEST(TextToolbar, PreferencesAndAboutOpenTheirOverlayPages) {
    struct Case {
        const char* name;
        double room;
        int menu, entry;
        const char* title;
        int rows;
        double overlay, latest;
    } const cases[] = {
        {"preferences from the days view", 4, 1, 3, "Preferences", 2, 12, 46000},
        {"preferences from the dashboard", 9, 1, 3, "Preferences", 0, 12, 46000},
        {"about", 4, 2, 1, "About", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title;
        double colour = -1, accent = -2, latest = -1, room = -1;
        int rows = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn("ann@x.org");
            const ZVRValue store = Make(kEventsStore, 0, 0);
            Put(store, "latest_course_date", 46000);
            // Already planned: entering the days view re-plans only after a load.
            tovarin::rt::SetInstanceVariable(store, "uninitiated", ZVRValue::Bool(false));
            // Two sidebar rows, each [name, kind, calendar record].
            ZVRValue twoRows = tovarin::rt::Array({});
            for (int i = 0; i < 2; ++i)
                tovarin::rt::SetElement(twoRows, i, tovarin::rt::Array({Text("c"), Num(0), Make(kCalendar, 0, 0)}));
            const ZVRValue bar = EnterRoom(frames, c.room);
            tovarin::rt::SetGlobal("accent", Num(0x2080F0));
            Put(FirstOf(kSidebar), "list", twoRows);
            PressTitle(bar, c.menu, 0);
            PressEntry(bar, c.entry, 1000);
            const ZVRValue controller = FirstOf(kController);
            title = tovarin::rt::TextOf(Get(controller, "window_title"));
            colour = Real(controller, "window_color");
            accent = tovarin::rt::Number(tovarin::rt::Global("accent"));
            latest = Real(controller, "latest_course_date");
            const ZVRValue list = Get(controller, "temp_list_of_ccs_ordered");
            rows = tovarin::rt::Truthy(Builtin("is_array", {list})) ? tovarin::rt::Length(list) : -1;
            frames(3);
            room = Room();
        });
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(colour, accent);
        EXPECT_EQ(latest, c.latest);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(room, c.overlay);
    }
}

// "Find & Replace" opens one panel however often it is chosen, and leaves
// the list open; "Print (coming soon)" does nothing and leaves it open too.
// The backup entries run their scripts, which ask for a file (cancelled here).
TEST(TextToolbar, EntriesWithoutAnOverlayKeepOrCloseTheListAsTheyShould) {
    struct Case {
        const char* name;
        double room;
        int menu, entry, times;
        double open;
        int panels;
        const char* trace;
    } const cases[] = {
        {"find and replace, twice", 8, 1, 1, 2, 1, 1, nullptr},
        {"print (coming soon)", 4, 0, 1, 1, 0, 0, nullptr},
        {"export account", 4, 1, 1, 1, -1, 0, "Export account (Backup)"},
        {"import account", 4, 1, 2, 1, -1, 0, "Import account"},
    };
    static const FilePanels cancelled{
        [](const char*, const char*, const char*, const char*, std::string*) { return false; },
        [](const char*, const char*, const char*, const char*, std::string*) { return false; }};
    FileDialogs_SetPanels(&cancelled);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double open = -2, room = -1;
        int panels = -1;
        std::vector<std::string> traces;
        Harness_Run(R"({"debug": true})", [&](const HarnessFrames& frames) {
            SignIn("ann@x.org");
            const ZVRValue bar = EnterRoom(frames, c.room);
            PressTitle(bar, c.menu, 0);
            apptest::BuiltinSpy trace("show_debug_message", true);
            for (int t = 0; t < c.times; ++t) PressEntry(bar, c.entry, 1000.0 * (t + 1));
            frames(1);
            traces = trace.Calls();
            open = Real(bar, "selected_1");
            panels = int(tovarin::rt::Number(Builtin("instance_number", {Num(kFindReplace)})));
            room = Room();
        });
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(panels, c.panels);
        EXPECT_EQ(room, c.room);
        if (c.trace) {
            EXPECT_NE(std::find(traces.begin(), traces.end(), c.trace), traces.end());
            EXPECT_EQ(std::count_if(traces.begin(), traces.end(),
                                    [](const std::string& t) { return t.rfind("not built yet", 0) == 0; }),
                      0);
        }
    }
    FileDialogs_SetPanels(nullptr);
}

// The file panel of "Import account" opens over a picture without the list:
// the entry closes the list, a frame is drawn, and only then is the panel
// asked for (the panel shows over the last frame drawn).
HarnessFrame g_behindPanel;
double g_openWhenAsked = -2;
ZVRValue g_bar;

TEST(TextToolbar, AFilePanelOpensOverAPictureWithoutTheList) {
    static const FilePanels asked{
        [](const char*, const char*, const char*, const char*, std::string*) {
            g_behindPanel = Harness_Frame();
            g_openWhenAsked = Real(g_bar, "selected_1");
            return false;
        },
        [](const char*, const char*, const char*, const char*, std::string*) { return false; }};
    FileDialogs_SetPanels(&asked);
    HarnessFrame listOpen, afterwards;
    HarnessBox list;
    g_behindPanel = {};
    g_openWhenAsked = -2;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn("ann@x.org");
        g_bar = EnterRoom(frames, 4);
        PressTitle(g_bar, 1, 0);
        frames(1);
        const double y = Real(g_bar, "y"), h = Real(g_bar, "h"), left = Real(g_bar, "xx2");
        const double width = tovarin::rt::Number(tovarin::rt::Element(Get(g_bar, "w2"), 1));
        list = {int(left), int(y + h + 1), int(left + width), int(y + 4 * h)};
        listOpen = Harness_Frame();
        PressEntry(g_bar, 2, 1000);
        frames(3);
        afterwards = Harness_Frame();
        g_bar = ZVRValue();
    });
    FileDialogs_SetPanels(nullptr);
    ASSERT_FALSE(g_behindPanel.Empty()) << "the panel was asked for";
    EXPECT_EQ(g_openWhenAsked, -1);
    int listed = 0, behind = 0;
    for (int y = list.y1; y <= list.y2; ++y)
        for (int x = list.x1; x <= list.x2; ++x) {
            listed += listOpen.At(x, y) != afterwards.At(x, y);
            behind += g_behindPanel.At(x, y) != afterwards.At(x, y);
        }
    EXPECT_GT(listed, 0) << "the list was drawn before the press";
    EXPECT_EQ(behind, 0) << "the picture behind the panel still shows the list";
}

// Under a question window every press is ignored: the open list stays open
// and its entries do nothing.
TEST(TextToolbar, PressesUnderAQuestionWindowAreIgnored) {
    double open = -2, room = -1, chosen = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn("ann@x.org");
        const ZVRValue bar = EnterRoom(frames, 4);
        PressTitle(bar, 0, 0);
        OpenQuestion();
        PressEntry(bar, 2, 1000);  // "Switch Users"
        ClickAt(2000, 700, 500);
        frames(2);
        open = Real(bar, "selected_1");
        chosen = Real(bar, "selected_2");
        room = Room();
    });
    EXPECT_EQ(open, 0);
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(room, 4);
}

// With the pointer outside the window no title under it is lit, unless its
// list is open; the open list stays drawn with its title lit.
TEST(TextToolbar, OutsideTheWindowOnlyTheOpenTitleIsLit) {
    struct Case {
        const char* name;
        bool outside, open;
        bool lit;
    } const cases[] = {
        {"inside, hovered", false, false, true},
        {"outside, hovered", true, false, false},
        {"outside, its list open", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool lit = false;
        double xx2 = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn("ann@x.org");
            const ZVRValue bar = EnterRoom(frames, 4);
            Act(json::array({{{"pointer", {5, 3}}}, {{"steps", 1}}}));
            if (c.open) Put(bar, "selected_1", 0);
            // The controller recomputes `out_of_window` before every frame
            // while a bar exists, so the bar's Draw End is run here directly.
            tovarin::rt::SetGlobal("out_of_window", ZVRValue::Bool(c.outside));
            apptest::BuiltinSpy rectangles("draw_rectangle");
            RunEvent(bar, ktl_Object_ob_toolbar_text_Draw_73);
            const std::string cell =
                "0,0," + std::to_string(int(Width("File") + 20)) + "," + std::to_string(int(Real(bar, "h"))) + ",0";
            for (const std::string& call : rectangles.Calls()) lit = lit || call == cell;
            xx2 = Real(bar, "xx2");
        });
        EXPECT_EQ(lit, c.lit);
        EXPECT_EQ(xx2, c.lit ? 0 : -1);
    }
}

// The cells are measured again once what their widths are made of changed
// between two frames: the font of the bar or a title's text (the bar of
// another language). The hovered first cell and the second title's lit cell
// (its list open) must span the new widths.
TEST(TextToolbar, TheCellsFollowAChangedFontOrTitle) {
    struct Case {
        const char* name;
        const char* font;   // the bar's font after the change
        const char* title;  // the first title after the change
    } const cases[] = {
        {"the font changed", "font_button_bold", "File"},
        {"the title changed", "font_main", "Fichier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> hovered, lit;
        std::string hoveredCell, litCell;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn("ann@x.org");
            const ZVRValue bar = EnterRoom(frames, 4);
            Act(json::array({{{"pointer", {5, 3}}}, {{"steps", 1}}}));
            const double before = Width("File");
            RunEvent(bar, ktl_Object_ob_toolbar_text_Draw_73);
            tovarin::rt::SetGlobal("font_main", tovarin::rt::Global(c.font));
            ZVRValue menus = Get(bar, "menu"), file = tovarin::rt::Element(menus, 0);
            tovarin::rt::SetElement(file, 0, Text(c.title));
            tovarin::rt::SetElement(menus, 0, file);
            Put(bar, "menu", menus);
            const double first = Width(c.title) + 20, second = Width("Tools") + 20;
            ASSERT_NE(first, before + 20) << "the change must move the cells";
            const std::string h = std::to_string(int(Real(bar, "h")));
            hoveredCell = "0,0," + std::to_string(int(first)) + "," + h + ",0";
            litCell = std::to_string(int(first)) + ",0," + std::to_string(int(first + second)) + "," + h + ",0";
            {
                apptest::BuiltinSpy rectangles("draw_rectangle");
                RunEvent(bar, ktl_Object_ob_toolbar_text_Draw_73);
                hovered = rectangles.Calls();
            }
            // The second title's list open, the pointer away from the bar.
            Put(bar, "selected_1", 1);
            Act(json::array({{{"pointer", {1200, 600}}}, {{"steps", 1}}}));
            apptest::BuiltinSpy rectangles("draw_rectangle");
            RunEvent(bar, ktl_Object_ob_toolbar_text_Draw_73);
            lit = rectangles.Calls();
        });
        EXPECT_EQ(std::count(hovered.begin(), hovered.end(), hoveredCell), 1) << hoveredCell;
        EXPECT_EQ(std::count(lit.begin(), lit.end(), litCell), 1) << litCell;
    }
}

// The days view with "Tools" open and the pointer on "Preferences", in the
// light theme: the bar in the page colour with its grey bottom rule, the
// "Tools" cell grey, the list box in the page colour outlined in grey, the
// hovered row grey, and every entry's ink inside the box.
TEST(TextToolbarDraw, ToolsOpenWithPreferencesHovered) {
    HarnessFrame f;
    double y = 0, h = 0, left = 0, width = 0, toolsLeft = 0, toolsWidth = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn("ann@x.org");
        const ZVRValue bar = EnterRoom(frames, 4);
        // The days view's header and its controls, the sidebar and the
        // account selector stand aside: the scan below reads the toolbar's ink alone.
        constexpr int kEventStrip = 28, kCourseWorkArea = 27, kAccountSelector = 0;
        for (int object : {kDaysView, kButton, kCheckbox, kEventStrip, kCourseWorkArea, kSidebar, kAccountSelector})
            Builtin("instance_destroy", {Num(object)});
        Put(bar, "y", 40);
        PressTitle(bar, 1, 0);
        y = Real(bar, "y");
        h = Real(bar, "h");
        toolsLeft = TitleLeft(bar, 1);
        toolsWidth = Width("Tools") + 20;
        left = Real(bar, "xx2");
        width = tovarin::rt::Number(tovarin::rt::Element(Get(bar, "w2"), 1));
        Act(json::array({{{"pointer", {left + width - 4, y + 3 * h + h / 2}}}, {{"steps", 2}}}));
        f = Shot("text_toolbar_tools_open");
    });
    const uint32_t kGrey = 0xC0C0C0, kWhite = 0xFFFFFF;
    ASSERT_EQ(left, toolsLeft);
    const double bottom = y + 4 * h;
    EXPECT_EQ(f.At(900, y + 2), kWhite);
    EXPECT_EQ(f.At(900, y + h), kGrey);
    EXPECT_EQ(f.At(toolsLeft + 2, y + 2), kGrey);
    EXPECT_EQ(f.At(toolsLeft + toolsWidth - 2, y + 2), kGrey);
    EXPECT_EQ(f.At(left + width - 3, y + h + h / 2), kWhite);      // "Export account (Backup)" row
    EXPECT_EQ(f.At(left + width - 3, y + 3 * h + h / 2), kGrey);   // the hovered row
    EXPECT_EQ(f.At(left + width - 3, y + 2 * h + h / 2), kWhite);  // "Import account" row
    // The outline: the box's left and bottom edges.
    EXPECT_EQ(f.At(left, y + 2 * h), kGrey);
    EXPECT_EQ(f.At(left + 10, bottom), kGrey);
    EXPECT_EQ(f.At(left + 10, bottom + 2), kWhite);
    // The ink (dark pixels) below the bar lies inside the box.
    int inked = 0;
    for (int py = int(y + h + 1); py < int(bottom + 3 * h); ++py)
        for (int px = 0; px < int(left + width + 200); ++px) {
            const uint32_t c = *f.At(px, py);
            if (Channel(c, 0) > 0x80 || Channel(c, 8) > 0x80 || Channel(c, 16) > 0x80) continue;
            ++inked;
            EXPECT_TRUE(px >= left && px <= left + width && py >= y + h && py <= bottom) << px << ", " << py;
        }
    EXPECT_GT(inked, 50);
}

}  // namespace
