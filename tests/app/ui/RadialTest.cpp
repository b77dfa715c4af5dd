// The radio group: a click selects exactly one option (anywhere in its
// square), every entry then holds a boolean and `change` is true; open
// message windows do not matter to it; a read-only group takes no click and
// shows no highlight. Its pictures: circles, the dot of the selected option,
// labels and the highlight, drawn straight into the room every frame.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {
namespace RadialTestLocal {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;
using tovarin::rt::Array;
using tovarin::rt::Element;

constexpr double kH = 20;

// Three options at (100, 100), diameter 20, 10 apart: option i's square
// spans x = 100 + 30i to 120 + 30i, its centre at (110 + 30i, 110).
ZVRValue Group(const ZVRValue& low = ZVRValue::Bool(false), const ZVRValue& mid = ZVRValue::Bool(false),
               uint32_t colour = kBlack) {
    const ZVRValue options = Array({Array({low, Text("L"), Num(colour)}), Array({mid, Text("M"), Num(colour)}),
                                    Array({ZVRValue::Bool(false), Text("H"), Num(colour)})});
    return Make(kRadial, 100, 100, {{"h", Num(kH)}, {"option", options}});
}

// The selection as "010", and whether every entry 0 is a boolean.
std::string Selection(const ZVRValue& group, bool* booleans = nullptr) {
    std::string s;
    const ZVRValue options = Field(group, "option");
    for (int i = 0; i < tovarin::rt::Length(options); ++i) {
        const ZVRValue flag = Element(Element(options, i), 0);
        s += Truthy(flag) ? '1' : '0';
        if (booleans) *booleans = *booleans && IsBool(flag);
    }
    return s;
}

TEST(RadialClicks, AClickInAnOptionsSquareSelectsExactlyThatOne) {
    struct Case {
        const char* name;
        int x, y;
        const char* selection;
        bool change;
    } const cases[] = {
        {"the middle option's centre", 140, 110, "010", true},
        {"the middle square's corner, outside its circle", 131, 101, "010", true},
        {"the last square's bottom right edge", 180, 120, "001", true},
        {"the gap between two squares", 125, 110, "100", false},  // the 2 left as it was
        {"below the squares", 110, 121, "100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string selection;
        bool booleans = true, change = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue group = Group(Num(2));  // entry 0 holds 2 until a click
            Harness_Act(json(Play(Click(0, c.x, c.y))).dump());
            selection = Selection(group, &booleans);
            change = NumberOfField(group, "change") == 1;
        });
        EXPECT_EQ(selection, c.selection);
        EXPECT_EQ(booleans, c.change) << "after a click every entry is a boolean";
        EXPECT_EQ(change, c.change);
    }
}

// A click on the selected option keeps it and still raises `change`, which
// the group never lowers; with a question open the click still counts.
TEST(RadialClicks, ClickingTheSelectedOptionKeepsItAndStillSetsChange) {
    std::vector<std::string> selections;
    std::vector<double> changes;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue group = Group();
        changes.push_back(NumberOfField(group, "change"));
        UserClickAt(group, 140, 110);
        selections.push_back(Selection(group));
        changes.push_back(NumberOfField(group, "change"));
        SetFields(group, {{"change", ZVRValue::Bool(false)}});  // the owner's poll
        Make(kQuestion, 600, 400);
        frames(1);
        UserClickAt(group, 135, 115);
        selections.push_back(Selection(group));
        changes.push_back(NumberOfField(group, "change"));
    });
    EXPECT_EQ(selections, (std::vector<std::string>{"010", "010"}));
    EXPECT_EQ(changes, (std::vector<double>{-1, 1, 1}));
}

// The default group: one empty option, not selected until clicked.
TEST(RadialClicks, TheDefaultSingleOptionIsUnselectedUntilClicked) {
    std::vector<std::string> selections;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue group = Make(kRadial, 100, 100, {{"h", Num(kH)}});
        selections.push_back(Selection(group));
        UserClickAt(group, 110, 110);
        selections.push_back(Selection(group));
    });
    EXPECT_EQ(selections, (std::vector<std::string>{"0", "1"}));
}

TEST(RadialClicks, AReadOnlyGroupTakesNoClick) {
    std::string selection;
    double change = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue group = Group();
        SetFields(group, {{"readonly", ZVRValue::Bool(true)}});
        UserClickAt(group, 140, 110);
        selection = Selection(group);
        change = NumberOfField(group, "change");
    });
    EXPECT_EQ(selection, "000");
    EXPECT_EQ(change, -1);
}

// The second option chosen: its dot (radius h/2 - 2) filled at its centre,
// the first circle's centre empty although its entry holds 2 (only 1 is
// selected for the drawing); each label centred under its circle.
TEST(RadialDraw, TheChosenOptionHasItsDotAndTheOthersAreEmpty) {
    HarnessFrame f;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Group(Num(2), ZVRValue::Bool(true), kRed);
        PointerAt(600, 400);
        frames(1);
        f = Shot("radial_second");
    });
    EXPECT_EQ(f.At(140, 110), kRed);
    EXPECT_EQ(f.At(140 + kH / 2 - 4, 110), kRed);  // inside the dot's rim
    EXPECT_EQ(f.At(110, 110), kWhite);
    EXPECT_EQ(f.At(170, 110), kWhite);
    EXPECT_TRUE(InkNear(f, 100, 110, kRed, 1));  // the first circle's outline
    for (int i = 0; i < 3; ++i) {
        const int left = 100 + 30 * i;
        const std::optional<HarnessBox> label = f.BoundingBox({left - 10, 121, left + 30, 145}, kWhite);
        ASSERT_TRUE(label.has_value()) << i;
        EXPECT_NEAR((label->x1 + label->x2) / 2.0, left + kH / 2, 1.5) << i;
    }
}

// The option under the pointer is lit in its colour, also with a question
// open; a read-only group lights nothing.
TEST(RadialDraw, TheHoveredOptionIsLitEvenWithAQuestionOpenButNotWhenReadOnly) {
    std::vector<std::optional<uint32_t>> lit;
    uint32_t want = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue group = Group(ZVRValue::Bool(false), ZVRValue::Bool(false), kRed);
        // The window is there for the hover gate; hidden, it dims nothing the picture reads.
        Make(kQuestion, 600, 400, {{"visible", ZVRValue::Bool(false)}});
        PointerAt(135, 105);  // the middle square's corner: lit as a whole circle
        frames(1);
        const HarnessFrame f = Shot("radial_hover");
        lit = {f.At(140, 110), f.At(110, 110)};
        SetFields(group, {{"readonly", ZVRValue::Bool(true)}});
        frames(1);
        lit.push_back(Shot("radial_readonly").At(140, 110));
        want = Merge(kWhite, kRed, Number(Global("alpha_highlight")));
    });
    EXPECT_EQ(lit[0], want);
    EXPECT_EQ(lit[1], kWhite);
    EXPECT_EQ(lit[2], kWhite);
}

}  // namespace RadialTestLocal
}  // namespace
