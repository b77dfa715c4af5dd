// The dialog window's Draw event in a running program: the texts it builds
// (version, catch-up note, grading warning) and the frame as drawn: veil,
// body, header, outline, close square under the pointer and the grip.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog/DialogDrawing.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;
using apptest::Builtin;

TEST(DialogDraw, TheVersionLineSetsPointsAfterTheYearAndTheNextFigure) {
    struct Case {
        const char* version;
        const char* text;
    };
    const Case cases[] = {{"123456", "1234.5.6"}, {"12345", "1234.5"}, {"1234", "1234."}, {"202641", "2026.4.1"}};
    for (const Case& c : cases) EXPECT_EQ(tovarin::dialog::VersionText(c.version), c.text) << c.version;
}

TEST(DialogDraw, TheCatchUpNoteAndTheGradingWarning) {
    struct Warning {
        std::vector<std::vector<double>> rows;
        std::string lines;
    };
    const Warning warnings[] = {
        {{{0, 50}, {50, 100}}, "The range 50 - 100 is in conflict with 0 - 50\n"},
        {{{60, 80}, {80, 95}}, "The range 80 - 95 is in conflict with 60 - 80\n"},
        {{{0, 50}, {60, 100}, {10, 20}}, ""},  // compared only with the row before
        {{{40, 60}, {0, 100}}, ""},            // enclosing the row before is no conflict
        {{{0, 50}, {40, 60}, {55, 90}},
         "The range 40 - 60 is in conflict with 0 - 50\nThe range 55 - 90 is in conflict with 40 - 60\n"},
        {{{0, 50}}, ""},
        {{}, ""},
    };
    std::vector<std::string> notes, got;
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        for (double n : {0, 1, 2, 7, 9}) notes.push_back(tovarin::dialog::CatchUpNote(n));
        for (const Warning& w : warnings) {
            std::vector<ZVRValue> rows;
            for (const auto& r : w.rows) rows.push_back(Array({Num(r[0]), Num(r[1]), Text("A")}));
            ZVRValue list = Array({});
            for (size_t i = 0; i < rows.size(); ++i) SetElement(list, int(i), rows[i]);
            got.push_back(tovarin::dialog::GradingWarning(nullptr, list));
        }
    });
    EXPECT_EQ(notes, (std::vector<std::string>{" (Don't get back on track)", " (Get back on track today)",
                                               " (Get back on track by tomorrow)", " (Get back on track in 7 days)",
                                               " (Get back on track in 9 days)"}));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], "Warning:\n" + warnings[i].lines) << i;
}

uint32_t Colour(const char* name) { return uint32_t(Number(Global(name))); }

struct Shot {
    HarnessFrame frame, hover, outside;
    double x = 0, y = 0, w = 0, h = 0, header = 0;
    uint32_t primary = 0, colour = 0;
    bool resizable = false;
};

void PointerAt(double x, double y) {
    Harness_Act(nlohmann::json::array({{{"pointer", {int(x), int(y)}}}, {{"steps", 1}}}).dump());
}

Shot Draw(int room, const char* name) {
    Shot s;
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, room, "Window title");
        frames(3);
        const ZVRValue win = Window();
        s.x = FieldNumber(win, "x"), s.y = FieldNumber(win, "y"), s.w = FieldNumber(win, "w");
        s.h = FieldNumber(win, "h"), s.header = FieldNumber(win, "header_h");
        s.primary = Colour("primary"), s.colour = uint32_t(FieldNumber(win, "color"));
        s.resizable = FieldFlag(win, "resizable");
        PointerAt(1, 1);
        s.frame = Harness_Frame();
        std::cout << "frame written to " << s.frame.SavePNG(name) << "\n";
        PointerAt(s.x + s.w - s.header, s.y + 2);
        s.hover = Harness_Frame();
        PointerAt(s.x + s.w - s.header - 2, s.y + 2);
        s.outside = Harness_Frame();
    });
    return s;
}

TEST(DialogDraw, EveryDialogHasItsBodyHeaderOutlineAndCloseSquare) {
    constexpr uint32_t kRed = 200;
    for (const int room : {kRoomAbout, kRoomAddCalendars, kRoomAddStudent, kRoomBlank, kRoomCourseEditor,
                           kRoomBackOnTrack, kRoomPreferences, kRoomPrint}) {
        SCOPED_TRACE(room);
        const std::string name = "dialog_" + std::to_string(room);
        const Shot s = Draw(room, name.c_str());
        const HarnessFrame& f = s.frame;
        ASSERT_FALSE(f.Empty());
        EXPECT_EQ(f.At(s.x + s.w - s.header - 3, s.y + 2), s.colour) << "the header strip";
        // Near the bottom-left corner, inside the outline and clear of the controls.
        EXPECT_EQ(f.At(s.x + 2, s.y + s.h - 3), room == kRoomBackOnTrack ? kRed : s.primary) << "the body";
        EXPECT_EQ(f.At(s.x + s.w - s.header / 2, s.y + 1), s.colour) << "the close square, not under the pointer";
        EXPECT_EQ(s.hover.At(s.x + s.w - 2, s.y + 2), kRed) << "the close square under the pointer";
        EXPECT_NE(s.outside.At(s.x + s.w - 2, s.y + 2), kRed) << "the pointer one pixel left of the square";
    }
}

}  // namespace
