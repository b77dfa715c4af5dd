// The smart-text chip in running frames: its editor of two counters for each
// kind of code and the code they rewrite, the preview, clicks inside and
// outside, its place over the placeholder in both kinds of field, detaching
// and linking again, its end with its field, and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {
namespace SmartTextChipTestLocal {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;
using tovarin::rt::Array;
using tovarin::rt::TextOf;

// Drives real fields and chips through running frames and compares what they hold or draw with
// expected values. Every chip but one comes from converting a stored text: the multi-line test
// builds its chip by hand. A frame has to pass before a chip is clicked or measured, since its
// Step links it to a field and its Draw gives it its place. Results are gathered inside the run,
// largely in a json array, and for the most part compared after it ends.
constexpr int kChip = 60, kCounter = 15, kTextLine = 64, kMultiline = 66;
constexpr double kFieldX = 100, kFieldY = 100, kFieldW = 400;
constexpr const char* kRecorder = R"({"recorder": true})";

// string_width measures in the font currently set, so the font is chosen first on each call. It
// stays set afterwards.
double Width(const std::string& text) {
    Call(g_Func_draw_set_font, {Global("font_main")});
    return Number(Call(g_Func_string_width, {Text(text)}));
}

ZVRValue Field(double x = kFieldX, double y = kFieldY) {
    return Make(kTextLine, x, y, {{"w", Num(kFieldW)}, {"h", Num(20)}}, "la_10");
}

// The stored text converted for the field: its chip (the first of the room).
ZVRValue Fill(const ZVRValue& field, const std::string& stored) {
    // The conversion creates the chip and returns the text with a placeholder in place of the
    // code. The result goes into text_actual as well, the text in which the chip looks for its
    // placeholder.
    const ZVRValue text = apptest::Script(ktl_Script_sc_convert_to_smart_text, {field, Text(stored)});
    SetFields(field, {{"text_actual", text}, {"text", text}});
    // Index 0 is the new chip only while the room holds no other, so a run calls this once.
    return Call(g_Func_instance_find, {Num(kChip), Num(0)});
}

// Counts the counters of the whole room, so 0 also shows that a closed editor left none behind.
int Counters() { return int(Number(Call(g_Func_instance_number, {Num(kCounter)}))); }
// Valid only while the editor is open, because closing it empties `objects`. The namespace is
// spelled out because the Field above, which builds a text field, hides the reader of the same
// name.
ZVRValue CounterOf(const ZVRValue& chip, int i) { return tovarin::rt::Element(widgettest::Field(chip, "objects"), i); }

void Play(const std::vector<Frame>& frames) { Harness_Act(json(uitest::Play(frames)).dump()); }

// Opened by a click on the chip, as the dispatcher delivers it.
void Open(const ZVRValue& chip) {
    // Two pixels inside the chip's top left corner, at the place it has now, so a frame must have
    // placed it first. The same click on an open chip closes it.
    UserClickAt(chip, int(NumberOfField(chip, "x") + 2), int(NumberOfField(chip, "y") + 2));
}

TEST(SmartTextChip, ItsEditorHasTwoCountersForEachKindAndRewritesTheCode) {
    struct Case {
        const char* code;
        // The numbers the counters should take from the code. For the loop they are its first and
        // last arguments, 1 and 2; the n and a between them must survive the rewriting.
        double first, second;
        const char* label;
        const char* raised;
    } const cases[] = {
        {"<basic,2,n,3>", 2, 3, "Counting by: ", "<basic,2,n,4>"},
        {"<loop,1,n,a,2>", 1, 2, "Loop size: ", "<loop,1,n,a,3>"},
        {"<range,3,5>", 3, 5, "# of pages: ", "<range,3,6>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        json got;
        std::vector<std::string> texts;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            // The pointer rests well away from the field, which covers x 100 to 500 and y 100 to
            // 120.
            PointerAt(700, 700);
            const ZVRValue field = Field();
            const ZVRValue chip = Fill(field, std::string("Read ") + c.code + " now");
            frames(1);
            Open(chip);
            // Set up only after the opening click, so the calls copied below come from a single
            // frame with the editor open.
            apptest::BuiltinSpy spy("draw_text", true);
            frames(1);
            texts = spy.Calls();
            const ZVRValue first = CounterOf(chip, 0), second = CounterOf(chip, 1);
            // The panel's height is two lines and three gaps of 5: the labels start 5 and E + 10
            // below the box, and another 5 follows the second, which gives 2E + 15.
            got["editor"] = {TruthOf(chip, "dropdown"),
                             Counters(),
                             NumberOfField(first, "number"),
                             NumberOfField(second, "number"),
                             NumberOfField(first, "number_min"),
                             NumberOfField(chip, "h_dropdown") == 2 * Number(Global("event_height_max")) + 15};
            // The second counter's up half, pressed for real: a click inside the
            // panel, which the chip leaves to its counter.
            SetFields(field, {{"change", ZVRValue::Bool(false)}});
            // Three pixels in from the right edge and two down from the top, which falls on the
            // button's upper half.
            const int x = int(NumberOfField(second, "x") + NumberOfField(second, "w") - 3);
            const int y = int(NumberOfField(second, "y") + 2);
            Play({{0, x, y, Left::Down}, {100, x, y, Left::Up}});
            // One more frame for the chip to take over the counter's new number.
            frames(1);
            // `change` was cleared just before the press because the conversion had already set
            // it; true here therefore comes from the edit.
            got["after"] = {TextOf(widgettest::Field(chip, "code")), TruthOf(field, "change"),
                            TruthOf(chip, "dropdown"), Counters()};
        });
        // json compares integers and floating-point numbers by value, so the plain 2 and 1 match
        // doubles read from the fields.
        EXPECT_EQ(got["editor"], json({true, 2, c.first, c.second, 1, true}));
        EXPECT_EQ(got["after"], json({c.raised, true, true, 2}));
        // A recorded call holds the coordinates before the string, so only its end is compared.
        // The size test comes first because the unsigned subtraction would wrap for a call shorter
        // than the label.
        auto drawn = [&](const std::string& label) {
            return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.size() >= label.size() && t.compare(t.size() - label.size(), label.size(), label) == 0;
            });
        };
        EXPECT_TRUE(drawn("Starting at: "));
        EXPECT_TRUE(drawn(c.label));
    }
}

// The values of items 1 to 3, cut to what fits w - one line in the field's font.
TEST(SmartTextChip, ThePreviewIsTheStartOfTheFirstThreeValuesThatFits) {
    std::vector<std::string> texts;
    double w = 0, line = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        const ZVRValue chip = Fill(Field(), "Read <basic,2,n,3> now");
        frames(1);
        apptest::BuiltinSpy spy("draw_text", true);
        frames(1);
        w = NumberOfField(chip, "w");
        line = Number(Global("event_height_max"));
        // The preview is the text drawn at half the chip's width and y 0. With w 81 its call
        // starts with "40,0,", and what follows that is the string itself.
        for (const std::string& t : spy.Calls())
            if (t.rfind(std::to_string(int(w / 2)) + ",0,", 0) == 0) texts.push_back(t.substr(t.find(",0,") + 3));
        // Start 2 and step 3 give 2, 5 and 8.
        const std::string full = "2, 5, 8...";
        // Guards the texts[0] below; on failure it leaves only this lambda, and the test goes on
        // after the run.
        ASSERT_EQ(texts.size(), 1u);
        const std::string& shown = texts[0];
        EXPECT_EQ(full.rfind(shown, 0), 0u) << shown;
        EXPECT_LE(Width(shown), w - line);
        // A cut preview must also be the longest that fits: with one character more it would be
        // too wide.
        if (shown.size() < full.size()) {
            EXPECT_GT(Width(full.substr(0, shown.size() + 1)), w - line);
        }
        // An empty string would pass both the prefix and the width checks.
        EXPECT_FALSE(shown.empty());
    });
}

TEST(SmartTextChip, ClicksInsideThePanelChangeNothingAndOutsideCloseIt) {
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        const ZVRValue field = Field();
        const ZVRValue chip = Fill(field, "Read <basic,2,n,3> now");
        frames(1);
        Open(chip);
        frames(1);
        const double x = NumberOfField(chip, "x"), y = NumberOfField(chip, "y"), h = NumberOfField(chip, "h");
        // Three pixels below the box, so already in the panel.
        UserClickAt(chip, int(x + 2), int(y + h + 3));  // between the labels and the counters
        got["inside"] = {TruthOf(chip, "dropdown"), Counters()};
        // The second counter edited, then a click far away.
        SetFields(CounterOf(chip, 1), {{"number", Num(7)}, {"change", ZVRValue::Bool(true)}});
        // The chip takes over the edited number in this frame, before the click outside removes
        // the counters.
        frames(1);
        UserClickAt(chip, 700, 700);
        got["outside"] = {TruthOf(chip, "dropdown"), Counters(),
                          tovarin::rt::Length(widgettest::Field(chip, "objects"))};
        Open(chip);
        frames(1);
        // The counters are built anew from the chip's code, so the 7 shows that the edit reached
        // the code before closing.
        got["reopened"] = {Counters(), NumberOfField(CounterOf(chip, 0), "number"),
                           NumberOfField(CounterOf(chip, 1), "number")};
        Open(chip);
        got["toggled"] = {TruthOf(chip, "dropdown"), Counters()};
    });
    EXPECT_EQ(got["inside"], json({true, 2}));
    EXPECT_EQ(got["outside"], json({false, 0, 0}));
    EXPECT_EQ(got["reopened"], json({2, 2, 7}));
    EXPECT_EQ(got["toggled"], json({false, 0}));
}

// A single-line field at x 100 whose text is scrolled by `text_x`.
TEST(SmartTextChip, InASingleLineFieldItLiesOverThePlaceholderCutToTheField) {
    struct Case {
        const char* name;
        double textX;  // how far the text is scrolled
        bool hidden;
    } const cases[] = {{"unscrolled", 0, false}, {"partly past the left edge", -50, false}, {"wholly out", -400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json got, want;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            const ZVRValue field = Field();
            const ZVRValue chip = Fill(field, "Read <basic,1,n,1> now");
            SetFields(field, {{"text_x", Num(c.textX)}});
            frames(1);
            const double full = NumberOfField(chip, "w_original");
            // Where the placeholder starts on screen. If "Read " were 30 wide, a scroll of -50
            // would give 80: the chip then stays at the field's edge, 100, and loses the 20 that
            // lie outside. Scrolled out entirely, it is parked at y -100 with width 1.
            const double start = kFieldX + c.textX + Width("Read ");
            got = {NumberOfField(chip, "x"), NumberOfField(chip, "y"), NumberOfField(chip, "w")};
            if (c.hidden)
                want = {kFieldX, -100, 1};
            else if (start < kFieldX)
                want = {kFieldX, kFieldY, full - (kFieldX - start)};
            else
                want = {start, kFieldY, full};
        });
        EXPECT_EQ(got, want);
    }
}

// Lines of a multi-line field: a placeholder whose leading blank ended the
// line above starts the next line and loses that blank's width.
TEST(SmartTextChip, InAMultiLineFieldItFollowsTheWrappedLines) {
    // `before` is the text up to the end of the title's leading blank, if the line still has that
    // blank. "now  " ends with it, so its width is taken off again to find the chip's x; in the
    // second case the chip starts at the field's own x.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int line;
        bool blankTaken;
        const char* before;
    } const cases[] = {
        {"within a line", {"Read", "now  SmCoDe[001]  more"}, 1, false, "now  "},
        {"its blank ended the line above", {"Read ", "SmCoDe[001]  more"}, 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json got, want;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            const ZVRValue field = Make(kMultiline, 50, 60, {}, "la_10");
            ZVRValue lines = Array({});
            for (size_t i = 0; i < c.lines.size(); ++i)
                tovarin::rt::SetElement(lines, int(i), Array({Text(c.lines[i]), Num(0)}));
            SetFields(field, {{"line", lines}, {"x", Num(50)}, {"y", Num(60)}});
            // No conversion runs here, so the chip gets its title, code and full width by hand.
            // Its parent is left out, as finding the field is part of what is tested.
            const ZVRValue chip = Make(kChip, 0, 0, {}, "la_10");
            const std::string title = " SmCoDe[001] ";
            SetFields(chip,
                      {{"title", Text(title)}, {"code", Text("<basic,1,n,1>")}, {"w_original", Num(Width(title))}});
            frames(1);  // linked by the Step, placed by the Draw
            const double blank = Width(" "), full = Width(title), line = Number(Global("event_height_max"));
            got = {NumberOfField(chip, "parent") == NumberOfField(field, "id"), NumberOfField(chip, "x"),
                   NumberOfField(chip, "y"), NumberOfField(chip, "w")};
            want = {true, 50 + Width(c.before) - (c.blankTaken ? 0 : blank), 60 + line * c.line,
                    c.blankTaken ? full - blank : full};
        });
        EXPECT_EQ(got, want);
    }
}

TEST(SmartTextChip, ADeletedPlaceholderDetachesItAndPastedAnywhereItLinksAgain) {
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        const ZVRValue field = Field();
        const ZVRValue chip = Fill(field, "Read <basic,1,n,1> now");
        // Kept so that the very same placeholder can be put into another field later.
        const std::string title = TextOf(widgettest::Field(chip, "title"));
        frames(1);
        Open(chip);
        frames(1);
        SetFields(field, {{"text_actual", Text("Read now")}});
        frames(1);
        // -4 is the runtime's `noone`. A detached chip is parked just like one scrolled out of
        // view, and its editor closes with it.
        got["detached"] = {NumberOfField(chip, "parent"), NumberOfField(chip, "y"), NumberOfField(chip, "w"),
                           TruthOf(chip, "dropdown"), Counters()};
        const ZVRValue other = Field(100, 300);
        // `change` starts as false so that true afterwards shows that linking marks the receiving
        // field as edited. The y of 300 tells this field from the first one.
        SetFields(other, {{"text_actual", Text("Also" + title + "here")}, {"change", ZVRValue::Bool(false)}});
        frames(1);
        got["linked"] = {NumberOfField(chip, "parent") == NumberOfField(other, "id"), TruthOf(other, "change"),
                         NumberOfField(chip, "y")};
    });
    EXPECT_EQ(got["detached"], json({-4, -100, 1, false, 0}));
    EXPECT_EQ(got["linked"], json({true, true, 300}));
}

TEST(SmartTextChip, DestroyingTheFieldDestroysTheChipAndItsCounters) {
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        const ZVRValue field = Field();
        const ZVRValue chip = Fill(field, "Read <range,1,10> now");
        frames(1);
        Open(chip);
        frames(1);
        got["open"] = Counters();
        Call(g_Func_instance_destroy, {field});
        // The check waits for one frame, so it does not require the chip to vanish within the
        // destroy call itself.
        frames(1);
        got["after"] = {Truthy(Call(g_Func_instance_exists, {chip})), Counters()};
    });
    EXPECT_EQ(got["open"], 2);
    EXPECT_EQ(got["after"], json({false, 0}));
}

// The chip's surface shown at its place, as the generator shows it: the box
// over the placeholder (tinted while the editor is open), the preview's ink
// inside it, the panel below in `primary` with an `accent` frame, and the
// two labels' ink from (5, h + 5) and (5, h + E + 10).
TEST(SmartTextChip, ItsPictureWithTheEditorOpen) {
    HarnessFrame f;
    json chipAt;
    uint32_t accent = 0, primary = 0, box = 0;
    double line = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        const ZVRValue field = Field();
        const ZVRValue chip = Fill(field, "Read <basic,1,n,1> now");
        // Only the chip is shown: the field's own picture would cover the box.
        SetFields(field, {{"visible", ZVRValue::Bool(false)}});
        frames(1);
        Open(chip);
        // The chip is captured by value, and its surface and position are read anew at each draw,
        // so the picture follows the chip if it moves.
        HarnessRecorderDraw draw([chip](CInstance* self) {
            Call(g_Func_draw_surface,
                 {widgettest::Field(chip, "surface"), widgettest::Field(chip, "x"), widgettest::Field(chip, "y")},
                 self);
        });
        Make(ObjectNamed("ob_harness_recorder"), 0, 0, {}, "la_10");
        frames(3);
        f = Shot("smart_text_chip");
        // The order must match the unpacking by index after the run.
        chipAt = {NumberOfField(chip, "x"), NumberOfField(chip, "y"),          NumberOfField(chip, "w"),
                  NumberOfField(chip, "h"), NumberOfField(chip, "w_dropdown"), NumberOfField(chip, "h_dropdown")};
        accent = GlobalColour("accent");
        primary = GlobalColour("primary");
        box = Merge(accent, primary, 2 * Number(Global("alpha_highlight")));
        line = Number(Global("event_height_max"));
    });
    const double x = chipAt[0], y = chipAt[1], w = chipAt[2], h = chipAt[3], wd = chipAt[4], hd = chipAt[5];
    // Probes near two opposite corners, clear of the preview's text in the middle.
    EXPECT_EQ(*f.At(x + 2, y + 4), box) << "the box";
    EXPECT_EQ(*f.At(x + w - 3, y + h - 4), box);
    // Finds the pixels that differ from the box colour. The searched area is inset to keep the
    // edges out, and ink touching its left or right side would mean a preview running into the
    // border.
    const std::optional<HarnessBox> preview =
        f.BoundingBox({int(x + 1), int(y + 2), int(x + w - 3), int(y + h - 3)}, box);
    ASSERT_TRUE(preview.has_value()) << "the preview's ink";
    EXPECT_GT(preview->x1, x + 1);
    EXPECT_LT(preview->x2, x + w - 2);
    // Near the right edge, because the labels stand at the left.
    EXPECT_EQ(*f.At(x + wd - 5, y + h + 3), primary) << "the panel";
    EXPECT_TRUE(InkNear(f, int(x + 1), int(y + h + hd / 2), accent, 1)) << "the panel's frame";
    // Each label is searched in a band of its own. With a line of 20 the first covers h + 3 to h +
    // 24 and the second h + 28 to h + 49, so neither finds the other's ink. Starting at x + 3
    // leaves out the frame.
    const std::optional<HarnessBox> first =
        f.BoundingBox({int(x + 3), int(y + h + 3), int(x + 60), int(y + h + 5 + line - 1)}, primary);
    const std::optional<HarnessBox> second =
        f.BoundingBox({int(x + 3), int(y + h + line + 8), int(x + 60), int(y + h + 2 * line + 9)}, primary);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    // A glyph's ink need not begin exactly at its drawing position, hence the tolerance of 2.
    EXPECT_NEAR(first->x1, x + 5, 2);
    EXPECT_NEAR(second->x1, x + 5, 2);
}

}  // namespace SmartTextChipTestLocal
}  // namespace
