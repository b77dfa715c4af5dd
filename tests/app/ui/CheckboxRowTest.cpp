// The check-box row: which box a click toggles (edges, gaps, the first box
// that holds the pointer), `change` as the owner sees it, the rows that take
// no click, and its pictures: outlines and ticks in the surface, labels and
// the highlight drawn every frame, boxes past `w` clipped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;
using tovarin::rt::Array;

constexpr double kH = 20, kGap = 5;
const char* const kLetters[] = {"S", "M", "T", "W", "T", "F", "S"};

// Seven weekday boxes at (100, 100), side 20, 5 apart: box i spans
// x = 100 + 25i to 120 + 25i; `ticked` lists the ticked ones.
ZVRValue Week(std::initializer_list<int> ticked = {}, uint32_t colour = kBlack) {
    ZVRValue boxes = Array({});
    for (int i = 0; i < 7; ++i) {
        bool on = false;
        for (int t : ticked) on = on || t == i;
        tovarin::rt::SetElement(boxes, i, Array({ZVRValue::Bool(on), Text(kLetters[i]), Num(colour)}));
    }
    return Make(kCheckboxes, 100, 100, {{"h", Num(kH)}, {"boxes", boxes}});
}

ZVRValue Entry(const ZVRValue& row, int box, int index) {
    return tovarin::rt::Element(tovarin::rt::Element(Field(row, "boxes"), box), index);
}

// Which boxes are ticked, as "0100000".
std::string Ticks(const ZVRValue& row) {
    std::string s;
    for (int i = 0; i < tovarin::rt::Length(Field(row, "boxes")); ++i) s += Truthy(Entry(row, i, 0)) ? '1' : '0';
    return s;
}

TEST(CheckboxRowClicks, AClickTogglesTheBoxUnderThePointerEdgesIncluded) {
    struct Case {
        const char* name;
        int x, y;
        double change;
        const char* ticks;
    } const cases[] = {
        {"box 0's left edge", 100, 110, 0, "1000000"},           {"box 0's right edge", 120, 110, 0, "1000000"},
        {"the gap after box 0", 122, 110, -1, "0000000"},        {"box 1's left edge", 125, 110, 1, "0100000"},
        {"box 6's bottom right corner", 270, 120, 6, "0000001"}, {"below the row", 110, 121, -1, "0000000"},
        {"past the last box", 271, 110, -1, "0000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double change = -2;
        std::string ticks;
        bool booleans = true;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue row = Week();
            Harness_Act(json(Play(Click(0, c.x, c.y))).dump());
            change = NumberOfField(row, "change");
            ticks = Ticks(row);
            if (c.change >= 0) booleans = IsBool(Entry(row, int(c.change), 0));
        });
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_TRUE(booleans) << "a click stores a boolean";
    }
}

// `change` names the last toggled box until the owner sets it back to -1.
TEST(CheckboxRowClicks, ChangeHoldsTheLastToggledBoxUntilTheOwnerResetsIt) {
    std::vector<double> changes;
    std::string ticks;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue row = Week({3});
        Harness_Act(json(Play(Click(0, 180, 110))).dump());  // box 3
        changes.push_back(NumberOfField(row, "change"));
        frames(2);
        changes.push_back(NumberOfField(row, "change"));
        Harness_Act(json(Play(Click(1000, 255, 110))).dump());  // box 6, before the owner looked
        changes.push_back(NumberOfField(row, "change"));
        SetFields(row, {{"change", Num(-1)}});
        frames(1);
        changes.push_back(NumberOfField(row, "change"));
        ticks = Ticks(row);
    });
    EXPECT_EQ(changes, (std::vector<double>{3, 3, 6, -1}));
    EXPECT_EQ(ticks, "0000001");
}

// A read-only row, one whose host hides the pointer, and one with no boxes
// take no click.
TEST(CheckboxRowClicks, ARowThatCannotBeSeenOrChangedTakesNoClick) {
    enum class Boxes { Week, Empty, NoArray };
    struct Case {
        const char* name;
        bool readonly = false, hostHides = false;
        Boxes boxes = Boxes::Week;
    };
    const Case cases[] = {
        {.name = "read-only", .readonly = true},
        {.name = "outside its host's box", .hostHides = true},
        {.name = "no boxes", .boxes = Boxes::Empty},
        {.name = "boxes that are no array", .boxes = Boxes::NoArray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double change = 0;
        Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
            const ZVRValue row = Week();
            if (c.readonly) SetFields(row, {{"readonly", ZVRValue::Bool(true)}});
            if (c.hostHides) SetFields(row, {{"draw_to_surface", Host(0, 0, 400, 105, kWhite)}});
            if (c.boxes == Boxes::Empty) SetFields(row, {{"boxes", Array({})}});
            if (c.boxes == Boxes::NoArray) SetFields(row, {{"boxes", Num(7)}});
            frames(1);
            UserClickAt(row, 110, 110);
            change = NumberOfField(row, "change");
        });
        EXPECT_EQ(change, -1);
    }
}

// The weekday row: box i's outline at x + i(h + 5), ticks in the boxes
// ticked, each letter centred under its box; the hovered box lit.
TEST(CheckboxRowDraw, SevenWeekdayBoxesWithTheirLettersCentredUnderThem) {
    HarnessFrame f;
    uint32_t lit = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Week({1, 3});
        PointerAt(230, 110);  // box 5
        frames(1);
        f = Shot("checkbox_row_week");
        lit = Merge(kWhite, kBlack, Number(Global("alpha_highlight")));
    });
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const int left = 100 + i * int(kH + kGap);
        // The outline's left side, a pixel in from the box's edge (or on it).
        EXPECT_TRUE(f.At(left + 1, 110) == kBlack || f.At(left, 110) == kBlack);
        EXPECT_EQ(f.At(left - 2, 110), kWhite);
        const bool ticked = i == 1 || i == 3;
        EXPECT_EQ(InkNear(f, left + 0.3 * kH, 100 + 0.7 * kH, kBlack, 1), ticked);
        // The letter: its ink centred under the box, from the box's bottom down.
        const std::optional<HarnessBox> letter = f.BoundingBox({left, 121, left + int(kH), 145}, kWhite);
        ASSERT_TRUE(letter.has_value());
        EXPECT_NEAR((letter->x1 + letter->x2) / 2.0, left + kH / 2, 1.5);
    }
    EXPECT_EQ(f.At(230, 106), lit);
    EXPECT_EQ(f.At(205, 106), kWhite);
}

// Boxes past `w` are cut off in the surface, while their labels and their
// highlight are still drawn in the room.
TEST(CheckboxRowDraw, BoxesPastTheWidthAreClippedButKeepTheirLabelsAndHighlight) {
    HarnessFrame f;
    uint32_t lit = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue row = Week({0, 1, 2, 3, 4, 5, 6}, kRed);
        SetFields(row, {{"w", Num(80)}});  // boxes 0-2 whole, box 3 from x = 175, past 180
        PointerAt(255, 110);               // box 6
        frames(1);
        f = Shot("checkbox_row_clipped");
        lit = Merge(kWhite, kRed, Number(Global("alpha_highlight")));
    });
    EXPECT_TRUE(InkNear(f, 125 + 0.3 * kH, 100 + 0.7 * kH, kRed, 1));      // box 1's tick
    EXPECT_FALSE(InkNear(f, 250 + 0.3 * kH, 100 + 0.7 * kH, kRed, 1));     // box 6's, clipped
    EXPECT_EQ(f.At(252, 106), lit);                                        // box 6's highlight
    EXPECT_TRUE(f.BoundingBox({250, 121, 270, 145}, kWhite).has_value());  // box 6's letter
}

// A new label shows at once; a new tick only after `update`.
TEST(CheckboxRowDraw, ANewLabelShowsAtOnceAndANewTickAfterUpdate) {
    std::vector<bool> labels, ticks;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue row = Make(kCheckboxes, 100, 100, {{"h", Num(kH)}});  // the default single box
        PointerAt(600, 400);
        auto look = [&](const char* name) {
            const HarnessFrame f = Shot(name);
            labels.push_back(f.BoundingBox({95, 121, 125, 145}, kWhite).has_value());
            ticks.push_back(InkNear(f, 100 + 0.3 * kH, 100 + 0.7 * kH, kBlack, 1));
        };
        look("checkbox_row_default");
        SetFields(row, {{"boxes", Array({Array({ZVRValue::Bool(true), Text("M"), Num(kBlack)})})}});
        frames(1);
        look("checkbox_row_new_label");
        SetFields(row, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        look("checkbox_row_new_tick");
    });
    EXPECT_EQ(labels, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(ticks, (std::vector<bool>{false, false, true}));
}

// No boxes: the surface is cleared (to the row's background) and nothing else.
TEST(CheckboxRowDraw, ARowWithNoBoxesDrawsOnlyItsClearedSurface) {
    std::optional<HarnessBox> drawn;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Make(kCheckboxes, 100, 100,
             {{"h", Num(kH)}, {"w", Num(60)}, {"boxes", Num(0)}, {"color_background", Num(kRed)}});
        PointerAt(110, 110);
        frames(1);
        drawn = Shot("checkbox_row_empty").BoundingBox({50, 50, 300, 200}, kWhite);
    });
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(*drawn, (HarnessBox{100, 100, 160, 120}));
}

}  // namespace
