// The text fields' context menu: its layout, the hover wait that opens
// submenus, presses on and off its panels, and the numbering entries that
// put a placeholder and a smart-text chip into the owning field. Played
// through the harness's real pointer input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/harness/SurfaceFrame.h"
#include "tests/app/text/TextLineInput.h"

namespace {
namespace ContextMenuTestLocal {

using namespace textline;

constexpr int kTextMultiline = 66;
constexpr double kMenuX = 101, kMenuY = 101;

using Tree = std::vector<std::vector<std::string>>;
const Tree kEditing = {{"", "Cut", "Copy", "Paste", "Select All"}};
const Tree kGenerator = {
    {"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"},
    {"Add Incrementing Text", "Basic", "Looping", "Page Ranges"},
    {"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."},
    {"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."},
};

double Eh() { return Number(Global("event_height_max")); }

void UserEvent(const ZVRValue& menu) { Call(g_Func_event_user, {Num(0)}, InstanceOf(menu)); }

// A menu as the fields open one: its parent, its tree, its layout.
ZVRValue OpenMenu(const Tree& tree, const ZVRValue& parent = Num(-4), double x = kMenuX, double y = kMenuY) {
    const ZVRValue menu = Make(kContextMenu, x, y, "la_10");
    Put(menu, "parent", parent);
    const ZVRValue rows = Get(menu, "context_menu");
    for (const auto& menuRows : tree) {
        ZVRValue row = Array({});
        for (size_t i = 0; i < menuRows.size(); ++i) SetElement(row, int(i), Text(menuRows[i]));
        Call(g_Func_array_push, {rows, row});
    }
    UserEvent(menu);
    return menu;
}

struct Rect {
    double x, y, w, h;
};
Rect PanelOf(const ZVRValue& menu, int index) {
    const ZVRValue r = Element(Get(menu, "context_menu_path_sizes"), index);
    return {Number(Element(r, 0)), Number(Element(r, 1)), Number(Element(r, 2)), Number(Element(r, 3))};
}
// The middle of row `row` (from 1) of menu `index`.
std::pair<double, double> RowMiddle(const ZVRValue& menu, int index, int row) {
    const Rect p = PanelOf(menu, index);
    return {p.x + 10, p.y + (row - 0.5) * Eh()};
}
std::vector<int> Path(const ZVRValue& menu, const char* name = "context_menu_path") {
    std::vector<int> out;
    const ZVRValue path = Get(menu, name);
    for (int i = 0; i < Length(path); ++i) out.push_back(int(Number(Element(path, i))));
    return out;
}
void SetPath(const ZVRValue& menu, std::vector<int> path) {
    ZVRValue array = Array({});
    for (size_t i = 0; i < path.size(); ++i) SetElement(array, int(i), Num(path[i]));
    Put(menu, "context_menu_path", array);
    Put(menu, "context_menu_path_new", array);
}
void PointAt(std::pair<double, double> at, int steps = 1) {
    Act(json::array({{{"pointer", {at.first, at.second}}}, {{"steps", steps}}}));
}
void Press(std::pair<double, double> at, const char* button = "left") {
    Act(json::array({{{"pointer", {at.first, at.second}}}, {{"button_down", button}}, {{"steps", 1}}}));
}
void Release(const char* button = "left") { Act(json::array({{{"button_up", button}}, {{"steps", 1}}})); }
double Menus() { return Number(Call(g_Func_instance_number, {Num(kContextMenu)})); }
bool Alive(const ZVRValue& i) { return Truthy(Call(g_Func_instance_exists, {i})); }

double TextWidth(const std::string& text) { return Width(text); }

// ---- layout ----------------------------------------------------------------------------

TEST(ContextMenu, LayoutGivesRightColumnsWidthsAndSubmenusBesideTheirOpeners) {
    std::vector<std::vector<std::string>> right;
    std::vector<Rect> panels;
    double eh = 0, w0 = 0, w1 = 0, w2 = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue menu = OpenMenu(kGenerator);
        eh = Eh();
        const ZVRValue r = Get(menu, "context_menu_right");
        for (int i = 0; i < Length(r); ++i) {
            right.emplace_back();
            for (int j = 0; j < Length(Element(r, i)); ++j) right.back().push_back(TextOf(Element(Element(r, i), j)));
        }
        for (int i = 0; i < 4; ++i) panels.push_back(PanelOf(menu, i));
        w0 = std::max({TextWidth("Cut") + eh + TextWidth("     Ctrl+X"),
                       TextWidth("Copy") + eh + TextWidth("     Ctrl+C"),
                       TextWidth("Paste") + eh + TextWidth("     Ctrl+V"),
                       TextWidth("Select All") + eh + TextWidth("     Ctrl+A"),
                       TextWidth("Add Incrementing Text") + eh + TextWidth("     >")});
        w1 = std::max({TextWidth("Basic") + eh + TextWidth("     >"), TextWidth("Looping") + eh + TextWidth("     >"),
                       TextWidth("Page Ranges") + eh});
        w2 = 0;
        for (const char* l : {"1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."})
            w2 = std::max(w2, TextWidth(l) + eh);
    });
    const std::vector<std::vector<std::string>> wantRight = {
        {"", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A", ">"},
        {">", ">", ">", ""},
        {">", "", "", "", "", ""},
        {">", "", "", "", ""},
    };
    EXPECT_EQ(right, wantRight);
    ASSERT_EQ(panels.size(), 4u);
    EXPECT_EQ(panels[0].x, kMenuX);
    EXPECT_EQ(panels[0].y, kMenuY);
    EXPECT_EQ(panels[0].w, w0);
    EXPECT_EQ(panels[0].h, 5 * eh);
    // "Add Incrementing Text" is row 5 of the top menu.
    EXPECT_EQ(panels[1].x, kMenuX + w0);
    EXPECT_EQ(panels[1].y, kMenuY + 4 * eh);
    EXPECT_EQ(panels[1].w, w1);
    EXPECT_EQ(panels[1].h, 3 * eh);
    EXPECT_EQ(panels[2].x, kMenuX + w0 + w1);
    EXPECT_EQ(panels[2].y, kMenuY + 4 * eh);
    EXPECT_EQ(panels[2].w, w2);
    EXPECT_EQ(panels[3].x, kMenuX + w0 + w1);
    EXPECT_EQ(panels[3].y, kMenuY + 5 * eh);
}

// Nothing is clamped at the window's edge, and a menu without entries has
// no panel to hit: a press anywhere closes it.
TEST(ContextMenu, EdgesAreNotClampedAndAnEmptyMenuCannotBeHit) {
    Rect far{}, empty{};
    double afterPress = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        far = PanelOf(OpenMenu(kEditing, Num(-4), 5000, 5000), 0);
        Call(g_Func_instance_destroy, {Num(kContextMenu)});
        Steps(1);
        const ZVRValue menu = OpenMenu({{""}}, Num(-4), 200, 200);
        empty = PanelOf(menu, 0);
        Press({200, 200});
        afterPress = Menus();
        Release();
    });
    EXPECT_EQ(far.x, 5000);
    EXPECT_EQ(far.y, 5000);
    EXPECT_GT(far.w, 0);
    EXPECT_EQ(empty.w, 0);
    EXPECT_EQ(empty.h, 0);
    EXPECT_EQ(afterPress, 0);
}

// ---- hover and timing ------------------------------------------------------------------

TEST(ContextMenu, RestingOnASubmenuRowOpensItAfterTheDelay) {
    double delay = 0;
    std::vector<int> pendingAtOnce, openSoon, openLater, afterPaste, basicToLooping, loopingLater, clicked;
    bool aliveAfterClick = false;
    Harness_Run("{}", [&](const HarnessFrames&) {
        ZVRValue menu = OpenMenu(kGenerator);
        delay = Real(menu, "delay");
        PointAt(RowMiddle(menu, 0, 5));
        pendingAtOnce = Path(menu, "context_menu_path_new");
        Steps(int(delay) - 3);
        openSoon = Path(menu);
        Steps(4);
        openLater = Path(menu);

        // Reaching "Paste" before the wait is over cancels it.
        Call(g_Func_instance_destroy, {menu});
        Steps(1);
        menu = OpenMenu(kGenerator);
        PointAt(RowMiddle(menu, 0, 5), 5);
        PointAt(RowMiddle(menu, 0, 3), int(delay) + 5);
        afterPaste = Path(menu);

        // From "Basic" to "Looping" restarts the wait.
        SetPath(menu, {0, 1});
        PointAt(RowMiddle(menu, 1, 1), int(delay) - 5);
        PointAt(RowMiddle(menu, 1, 2), int(delay) - 5);
        basicToLooping = Path(menu);
        Steps(7);
        loopingLater = Path(menu);

        // A click on "Basic" opens it at the next step.
        SetPath(menu, {0, 1});
        PointAt(RowMiddle(menu, 1, 1));
        Press(RowMiddle(menu, 1, 1));
        Release();
        clicked = Path(menu);
        aliveAfterClick = Alive(menu);
    });
    EXPECT_EQ(delay, 15);  // a quarter second at 60 steps a second
    EXPECT_EQ(pendingAtOnce, (std::vector<int>{0, 1}));
    EXPECT_EQ(openSoon, (std::vector<int>{0}));
    EXPECT_EQ(openLater, (std::vector<int>{0, 1}));
    EXPECT_EQ(afterPaste, (std::vector<int>{0}));
    EXPECT_EQ(basicToLooping, (std::vector<int>{0, 1}));
    EXPECT_EQ(loopingLater, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(clicked, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(aliveAfterClick);
}

// ---- presses -----------------------------------------------------------------------------

struct PressCase {
    const char* name;
    const char* button;
    int row;                // row of the top panel, or 0: outside every panel
    double duringPress;     // menus right after the press
    double afterRelease;    // menus after the release
    std::string clipboard;  // what the clipboard holds afterwards
    std::string fieldText;  // the field's text afterwards
};

TEST(ContextMenu, PressesOnAndOffThePanels) {
    const std::vector<PressCase> cases = {
        {"left outside closes at once and sends nothing", "left", 0, 0, 0, "before", "hello world"},
        {"left on Copy copies during the press, closes at the release", "left", 2, 1, 0, "hello", "hello world"},
        {"left on Cut", "left", 1, 1, 0, "hello", " world"},
        {"right inside keeps it open", "right", 3, 1, 1, "before", "hello world"},
        {"right outside closes it", "right", 0, 0, 0, "before", "hello world"},
        {"middle inside keeps it open", "middle", 3, 1, 1, "before", "hello world"},
        {"middle outside closes it", "middle", 0, 0, 0, "before", "hello world"},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        double during = -1, after = -1;
        std::string clipboard, text;
        Harness_Run(R"({"clipboard": "before"})", [&](const HarnessFrames&) {
            const ZVRValue field = Field(100, 300, "hello world", true);
            Caret(field, 0, 5);
            Steps(1);
            const ZVRValue menu = OpenMenu(kEditing, field);
            const std::pair<double, double> at = c.row ? RowMiddle(menu, 0, c.row) : std::pair{600.0, 20.0};
            Press(at, c.button);
            during = Menus();
            Release(c.button);
            after = Menus();
            clipboard = TextOf(Call(g_Func_clipboard_get_text, {}));
            text = Str(field, "text_actual");
        });
        EXPECT_EQ(during, c.duringPress);
        EXPECT_EQ(after, c.afterRelease);
        EXPECT_EQ(clipboard, c.clipboard);
        EXPECT_EQ(text, c.fieldText);
    }
}

// A right press inside cancels a close a left press left pending.
TEST(ContextMenu, APressInsideCancelsAPendingClose) {
    double menus = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(100, 300, "hello", true);
        const ZVRValue menu = OpenMenu(kEditing, field);
        Press(RowMiddle(menu, 0, 2));  // Copy: the close is pending
        Press(RowMiddle(menu, 0, 3), "right");
        Release();
        Release("right");
        menus = Menus();
    });
    EXPECT_EQ(menus, 1);
}

// Edges: x + w belongs to the panel, a row's bottom edge to the next row,
// the panel's bottom edge to nothing.
TEST(ContextMenu, EdgesOfPanelsAndRows) {
    struct Edge {
        const char* name;
        double dx, rows;   // from the panel's corner: pixels right, rows down
        bool addW;         // dx counts from the right edge
        const char* flag;  // the field flag the press sets, or nullptr: the menu closed at once
    };
    const std::vector<Edge> edges = {
        {"the right edge is inside", 0, 0.5, true, "cut"},
        {"one past the right edge is outside", 1, 0.5, true, nullptr},
        {"a row's bottom edge is the next row", 10, 1, false, "copy"},
        {"the panel's bottom edge is outside", 10, 4, false, nullptr},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        bool cut = false, copy = false, gone = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue field = Make(kTextMultiline, 100, 300);  // keeps its flags: no key handler
            const ZVRValue menu = OpenMenu(kEditing, field);
            const Rect p = PanelOf(menu, 0);
            const double x = p.x + (e.addW ? p.w : 0) + e.dx;
            const double y = p.y + e.rows * Eh();
            Press({x, y});
            cut = Flag(field, "cut"), copy = Flag(field, "copy");
            gone = Menus() == 0;
            Release();
        });
        EXPECT_EQ(cut, e.flag && std::string(e.flag) == "cut");
        EXPECT_EQ(copy, e.flag && std::string(e.flag) == "copy");
        EXPECT_EQ(gone, e.flag == nullptr);
    }
}

// A field destroyed under an open menu: its entries do nothing, and the menu
// still closes at the release.
TEST(ContextMenu, AVanishedFieldMakesTheEntriesDoNothing) {
    double during = -1, after = -1;
    std::string clipboard;
    Harness_Run(R"({"clipboard": "before"})", [&](const HarnessFrames&) {
        const ZVRValue field = Field(100, 300, "hello", true);
        Caret(field, 0, 5);
        const ZVRValue menu = OpenMenu(kEditing, field);
        Call(g_Func_instance_destroy, {field});
        Steps(1);
        Press(RowMiddle(menu, 0, 2));
        during = Menus();
        Release();
        after = Menus();
        clipboard = TextOf(Call(g_Func_clipboard_get_text, {}));
    });
    EXPECT_EQ(during, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(clipboard, "before");
}

// The menu's end tells its field to redraw; a field already gone is skipped.
TEST(ContextMenu, ItsEndRedrawsTheField) {
    bool update = false, survived = false;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(100, 300, "hello", true);
        Steps(1);
        Put(field, "update", ZVRValue::Bool(false));
        Call(g_Func_instance_destroy, {OpenMenu(kEditing, field)});
        update = Flag(field, "update");
        const ZVRValue gone = Field(100, 400, "x");
        const ZVRValue orphan = OpenMenu(kEditing, gone);
        Call(g_Func_instance_destroy, {gone});
        Call(g_Func_instance_destroy, {orphan});
        Steps(1);
        survived = true;
    });
    EXPECT_TRUE(update);
    EXPECT_TRUE(survived);
}

// Opening a menu closes the chips' open drop-downs.
TEST(ContextMenu, OpeningClosesChipDropdowns) {
    bool open = true;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue chip = Chip(Placeholder(1));
        PutFlag(chip, "dropdown", true);
        OpenMenu(kEditing);
        open = Flag(chip, "dropdown");
    });
    EXPECT_FALSE(open);
}

}  // namespace ContextMenuTestLocal
}  // namespace

namespace {
namespace ContextMenuTestLocal {

using apptest::SurfaceFrame;

constexpr uint32_t kRed = 0x0000FF;

// "Add Incrementing Text" and "Basic" open over a red page, the pointer away.
TEST(ContextMenu, DrawnPanelsFollowTheOpenPath) {
    HarnessFrame f;
    Rect p0{}, p1{}, p2{};
    uint32_t primary = 0, accent = 0, ink = 0;
    double eh = 0;
    constexpr int kW = 700, kH = 300;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Field(20, 20, "hello", true);
        const ZVRValue menu = OpenMenu(kGenerator, field, 21, 21);
        SetPath(menu, {0, 1, 2});
        PointAt({1000, 700});
        eh = Eh();
        p0 = PanelOf(menu, 0), p1 = PanelOf(menu, 1), p2 = PanelOf(menu, 2);
        primary = uint32_t(Number(Global("primary")));
        ink = uint32_t(Number(Global("primary_inverse")));
        accent = uint32_t(Real(menu, "color_accent"));
        const ZVRValue surface = Call(g_Func_surface_create, {Num(kW), Num(kH)});
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {Num(kRed)});
        Call(g_Func_event_perform, {Num(8), Num(74)}, InstanceOf(menu));
        Call(g_Func_surface_reset_target, {});
        f = SurfaceFrame(surface, kW, kH);
        std::cout << "menu written to " << f.SavePNG("context_menu_open") << "\n";
    });
    ASSERT_LT(p2.x + p2.w + 4, kW);
    // The top panel's fill left of a plain row's label, its grey frame, and
    // the opener's row highlighted.
    EXPECT_EQ(f.At(p0.x + 3, p0.y + 1.5 * eh), primary);
    const auto grey = [&](double x, double y) { return f.At(x, y) == 0x808080u; };
    EXPECT_TRUE(grey(p0.x, p0.y + 2.5 * eh));
    EXPECT_TRUE(grey(p0.x + 20, p0.y));
    EXPECT_EQ(f.At(p0.x + 3, p0.y + 4.5 * eh), accent);
    EXPECT_EQ(f.At(p1.x + 3, p1.y + 0.5 * eh), accent);  // "Basic", whose panel is open
    EXPECT_EQ(f.At(p1.x + 3, p1.y + 1.5 * eh), primary);
    // "Basic"'s panel starts at the top panel's right edge and at its opener's row.
    EXPECT_EQ(p2.x, p1.x + p1.w);
    EXPECT_EQ(p2.y, p1.y);
    EXPECT_EQ(f.At(p2.x + 3, p2.y + 0.5 * eh), primary);
    EXPECT_EQ(f.At(p2.x + 3, p2.y - 3), kRed);
    // Label ink inside the panel, starting at the margin; nothing right of the last panel.
    const std::optional<HarnessBox> cut =
        f.BoundingBox({int(p0.x) + 2, int(p0.y) + 2, int(p0.x + p0.w) - 2, int(p0.y + eh) - 1}, primary);
    ASSERT_TRUE(cut.has_value());
    EXPECT_GE(cut->x1, int(p0.x + std::floor(eh / 2)) - 1);
    bool inkSeen = false;
    for (int y = cut->y1; y <= cut->y2; ++y)
        for (int x = cut->x1; x <= cut->x2; ++x) inkSeen = inkSeen || f.At(x, y) == ink;
    EXPECT_TRUE(inkSeen);
    EXPECT_FALSE(f.BoundingBox({int(p2.x + p2.w) + 2, 0, kW - 1, kH - 1}, kRed).has_value());
    EXPECT_FALSE(f.BoundingBox({0, int(p0.y + p0.h) + 2, int(p1.x) - 2, kH - 1}, kRed).has_value());
}

}  // namespace ContextMenuTestLocal
}  // namespace
