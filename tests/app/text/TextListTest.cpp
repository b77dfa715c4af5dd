// The text list: which press selects a row (the rows' height bounds it, not
// `h`; the selected row and message windows take none), and its pictures:
// the accent bar and readable text of the selected row, the frame of `w` by
// `h`, the surface that keeps its first size and shows changes only after
// `update`.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/ui/Widgets.h"

namespace {
namespace TextListTestLocal {

using json = nlohmann::json;
using namespace widgettest;
using tovarin::rt::Array;

constexpr double kRow = 20;

// Three rows at (100, 100), 200 wide and 20 high: row i spans y = 100 + 20i
// to 120 + 20i; the frame is 100 high.
ZVRValue Pages(Fields more = {}) {
    const ZVRValue list =
        Make(kTextList, 100, 100,
             {{"w", Num(200)},
              {"h", Num(100)},
              {"item_height", Num(kRow)},
              {"items", Array({Text("User interface"), Text("Calendar"), Text("Student Permissions")})}});
    SetFields(list, more);
    return list;
}

// The global left press at the pointer, as the runtime runs it for the list.
void PressAt(const ZVRValue& list, int x, int y) {
    PointerAt(x, y);
    ZVRValue result;
    CInstance* self = tovarin::rt::InstanceOf(list);
    ktl_Object_ob_text_list_Mouse_53(self, self, result, 0, nullptr);
}

TEST(TextListPresses, APressOnAnotherRowSelectsIt) {
    struct Case {
        const char* name;
        int x, y;
        Fields fields;
        double selected;
        bool moves;
    } const cases[] = {
        {"row 1", 150, 125, {}, 1, true},
        {"row 2's top edge", 150, 140, {}, 2, true},  // floor((140 - 100) / 20)
        {"the right edge, x + w", 300, 125, {}, 1, true},
        {"one pixel right of it", 301, 125, {}, 0, false},
        {"the selected row", 150, 105, {}, 0, false},
        {"the last row's bottom edge, y + count x item_height", 150, 160, {}, 0, false},
        {"inside the frame below the rows", 150, 180, {}, 0, false},
        {"a row below a frame too short for it", 150, 150, {{"h", Num(40)}}, 2, true},
        {"items that are no array", 150, 105, {{"items", Num(3)}, {"selected", Num(-1)}}, -1, false},
        {"rows of no height", 150, 100, {{"item_height", Num(0)}, {"selected", Num(-1)}}, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double selected = -2;
        bool change = false, update = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue list = Pages(c.fields);
            frames(1);  // drawn once: `update` is down
            PressAt(list, c.x, c.y);
            selected = NumberOfField(list, "selected");
            change = TruthOf(list, "change");
            update = TruthOf(list, "update");
        });
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(change, c.moves);
        EXPECT_EQ(update, c.moves);
    }
}

// Played as real input: the list answers the runtime's own global press;
// with a question or a statement open it answers none; `change` stays up
// until the owner clears it.
TEST(TextListPresses, ThePressComesFromTheRuntimeAndIsIgnoredUnderAWindow) {
    std::vector<double> selected;
    std::vector<bool> changes;
    auto press = [](int y) {
        Harness_Act(json::array({{{"pointer", {150, y}}},
                                 {{"button_down", "left"}},
                                 {{"steps", 1}},
                                 {{"button_up", "left"}},
                                 {{"steps", 1}}})
                        .dump());
    };
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue list = Pages();
        for (int window : {kQuestion, kStatement}) {
            const ZVRValue open = Make(window, 600, 400);
            press(125);
            selected.push_back(NumberOfField(list, "selected"));
            Call(g_Func_instance_destroy, {open});
            frames(1);
        }
        press(125);
        selected.push_back(NumberOfField(list, "selected"));
        press(145);
        selected.push_back(NumberOfField(list, "selected"));
        changes.push_back(TruthOf(list, "change"));
        SetFields(list, {{"change", ZVRValue::Bool(false)}});  // the owner's poll
        press(145);
        changes.push_back(TruthOf(list, "change"));
    });
    EXPECT_EQ(selected, (std::vector<double>{0, 0, 1, 2}));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Row 1 selected: its bar in the accent colour, its text in the colour that
// reads on the accent, the other rows in the page's text colour; the frame
// in that colour at x and x + w; nothing beyond (x + w, y + h).
TEST(TextListDraw, TheSelectedRowIsOnTheAccentBarInsideTheFrame) {
    HarnessFrame f;
    uint32_t accent = 0, onAccent = 0, ink = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pages({{"selected", Num(1)}});
        PointerAt(600, 400);
        frames(1);
        f = Shot("text_list_selected");
        accent = GlobalColour("accent");
        ink = GlobalColour("primary_inverse");
        onAccent = Colour(apptest::Script(ktl_Script_sc_text_color, {Global("accent")}));
    });
    EXPECT_NE(onAccent, ink);
    EXPECT_EQ(f.At(280, 125), accent);  // row 1, right of its text
    EXPECT_EQ(f.At(280, 105), kWhite);  // row 0
    // Row 1's text: inked in the readable colour, every pixel a blend of it
    // and the accent (no other colour's ink).
    bool inked = false;
    for (int y = 121; y < 140; ++y)
        for (int x = 105; x < 170; ++x) {
            const uint32_t c = *f.At(x, y);
            inked = inked || c == onAccent;
            for (int shift : {0, 8, 16}) {
                const int lo = std::min(Channel(accent, shift), Channel(onAccent, shift));
                const int hi = std::max(Channel(accent, shift), Channel(onAccent, shift));
                EXPECT_TRUE(lo <= Channel(c, shift) && Channel(c, shift) <= hi) << x << ", " << y;
            }
        }
    EXPECT_TRUE(inked);
    EXPECT_TRUE(f.BoundingBox({105, 101, 250, 118}, kWhite).has_value());  // row 0's text
    // The frame's sides: outlines drawn into a surface (the room's too) land
    // on their edge pixel or the one left of it.
    EXPECT_TRUE(f.At(100, 110) == ink || f.At(99, 110) == ink);
    EXPECT_TRUE(f.At(300, 110) == ink || f.At(299, 110) == ink);
    const std::optional<HarnessBox> all = f.BoundingBox({80, 80, 400, 260}, kWhite);
    ASSERT_TRUE(all.has_value());
    EXPECT_GE(all->x1, 99);
    EXPECT_GE(all->y1, 99);
    EXPECT_LE(all->x2, 300);
    EXPECT_LE(all->y2, 200);
}

// A new size after the first Draw moves the frame, while the surface keeps
// its first size; `selected` and `items` set from outside show only after
// `update`.
TEST(TextListDraw, LaterChangesShowOnlyAsTheirPartsSay) {
    std::vector<double> sizes;
    std::vector<std::optional<uint32_t>> bars, frameEdges;
    uint32_t ink = 0, accent = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue list = Pages();
        PointerAt(600, 400);  // a frame: the first Draw makes the surface
        ink = GlobalColour("primary_inverse");
        accent = GlobalColour("accent");
        SetFields(list, {{"w", Num(250)}, {"h", Num(150)}, {"selected", Num(2)}});
        frames(1);
        HarnessFrame f = Shot("text_list_resized");
        sizes = {Number(Call(g_Func_surface_get_width, {Field(list, "surface")})),
                 Number(Call(g_Func_surface_get_height, {Field(list, "surface")}))};
        frameEdges = {f.At(350, 170), f.At(349, 170), f.At(200, 250), f.At(200, 249)};
        bars.push_back(f.At(280, 145));
        SetFields(list, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        bars.push_back(Shot("text_list_updated").At(280, 145));
    });
    EXPECT_EQ(sizes, (std::vector<double>{200, 100}));
    EXPECT_TRUE(frameEdges[0] == ink || frameEdges[1] == ink);
    EXPECT_TRUE(frameEdges[2] == ink || frameEdges[3] == ink);
    EXPECT_EQ(bars[0], kWhite);
    EXPECT_EQ(bars[1], accent);
}

// With no rows (items that are no array) the list shows its page colour,
// the frame and the bar of row 0.
TEST(TextListDraw, ItemsThatAreNoArrayShowAnEmptyList) {
    std::optional<uint32_t> bar, below;
    uint32_t accent = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pages({{"items", Text("User interface")}});
        PointerAt(600, 400);
        frames(1);
        const HarnessFrame f = Shot("text_list_no_items");
        bar = f.At(150, 110);
        below = f.At(150, 150);
        accent = GlobalColour("accent");
    });
    EXPECT_EQ(bar, accent);
    EXPECT_EQ(below, kWhite);
}

// Rows that do not fit in `h` are cut off with the surface: the bar of a
// selected row below the frame is not drawn.
TEST(TextListDraw, RowsBelowTheFrameAreNotDrawn) {
    std::optional<uint32_t> cut, inside;
    uint32_t accent = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue list = Pages({{"h", Num(40)}, {"selected", Num(2)}});
        PointerAt(600, 400);
        frames(1);
        cut = Shot("text_list_cut").At(280, 150);
        SetFields(list, {{"selected", Num(1)}, {"update", ZVRValue::Bool(true)}});
        frames(1);
        inside = Shot("text_list_cut_row_1").At(280, 130);
        accent = GlobalColour("accent");
    });
    EXPECT_EQ(cut, kWhite);
    EXPECT_EQ(inside, accent);
}

}  // namespace TextListTestLocal
}  // namespace
