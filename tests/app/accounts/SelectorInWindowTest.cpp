// The account selector's header as a signed-in person meets it at the
// default window: a full name a little too wide for the header is drawn
// whole and smaller, never cut off mid-word ("Ada Lovel"); a name that fits
// is drawn whole at its size; a name far too wide is still cut to end
// before the picture. Opened, its panel is one piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/harness/MainWindow.h"

namespace {
namespace SelectorInWindowTestLocal {

using namespace mainwindow;

struct Drawn {
    std::string text;
    double scale = 1;
};

// The texts the frame drew with draw_text and draw_text_transformed.
std::vector<Drawn> TextsDrawn(const HarnessFrames& frames) {
    apptest::BuiltinSpy plain("draw_text", true), transformed("draw_text_transformed", true);
    frames(1);
    std::vector<Drawn> out;
    // "x,y,text" and "x,y,text,xscale,yscale,angle".
    for (const std::string& call : plain.Calls()) {
        const size_t second = call.find(',', call.find(',') + 1);
        if (second != std::string::npos) out.push_back({call.substr(second + 1), 1});
    }
    for (const std::string& call : transformed.Calls()) {
        const size_t second = call.find(',', call.find(',') + 1);
        const size_t angle = call.rfind(','), yscale = call.rfind(',', angle - 1), xscale = call.rfind(',', yscale - 1);
        if (second == std::string::npos || xscale <= second) continue;
        out.push_back({call.substr(second + 1, xscale - second - 1), std::stod(call.substr(xscale + 1))});
    }
    return out;
}

TEST(SelectorInWindow, ANameIsDrawnWholeAndSmallerRatherThanCutMidWord) {
    struct Case {
        const char* name;
        bool smaller;
    } const cases[] = {{"Ada Lovelace", true}, {"Bo Li", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            SignIn(c.name, "ada@x.org", false);
            Enter(frames, kRoomMonth);
            Pointer().MoveTo(600, 600, 2);
            Picture(std::string("selector_in_window_") + (c.smaller ? "smaller" : "whole"));
            int found = 0;
            for (const Drawn& d : TextsDrawn(frames)) {
                EXPECT_NE(d.text, "Ada Lovel");
                if (d.text != c.name) continue;
                ++found;
                if (c.smaller) {
                    EXPECT_LT(d.scale, 1);
                    EXPECT_GE(d.scale, 0.7);
                } else {
                    EXPECT_EQ(d.scale, 1);
                }
            }
            EXPECT_EQ(found, 1) << "the name is drawn once, whole";
        });
    }
}

// The open panel's body is painted in two boxes, one above and one below the
// middle of the header's height; the lower one started a row below where
// the upper one's fill ends, leaving that row to the translucent backdrop,
// and the sidebar showed through it as a line across the panel beside the
// picture.
TEST(SelectorInWindow, TheOpenPanelIsOnePieceUnderItsHeader) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Sam Reed", "sam@x.org", true);
        Enter(frames, kRoomMonth);
        CInstance* selector = First(0);
        const double x = Field(selector, "x"), y = Field(selector, "y"), w = Field(selector, "w"),
                     h = Field(selector, "h");
        Pointer pointer;
        pointer.Click(x + w / 2, y + h / 2);
        ASSERT_TRUE(tovarin::rt::FlagField(selector, "dropdown"));
        frames(30);
        const HarnessFrame frame = Picture("selector_in_window_open");
        // A column left of the picture, from just under the header to a
        // header's height below it: the panel's own colour all the way.
        const std::optional<uint32_t> panel = frame.At(x + 3, y + h + 2);
        ASSERT_TRUE(panel);
        for (int row = int(y + h + 2); row <= int(y + 2 * h); ++row) {
            EXPECT_EQ(frame.At(x + 3, row), panel) << "row " << row << " (header " << y << " + " << h << ")";
        }
    });
}

}  // namespace SelectorInWindowTestLocal
}  // namespace
